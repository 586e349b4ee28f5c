/*
 * Builds the probe scan dialog and lets the probe-bus session drive it: the session's progress,
 * found and ended signals update the gauge, the address list and the result texts, and the
 * dialog's finished signal tells the session its window has closed. PrepareScan resets the widgets
 * before each scan. CloseScClick fixes the address handed back before accepting, so
 * SelectedAddress outlives the scan.
 */
#include "console/probecfg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "console/probebussession.h"
#include "platform/errorguard.h"
#include "platform/formkit.h"

namespace {
constexpr int kGaugeMax = 47;
}

Tprobeconfig::Tprobeconfig(ProbeBusSession& session, QWidget* parent)
    : PlainDialog("probeconfig", "Probe config", parent) {
    using FormKit::Named;
    ScanProgres = Named(new TGauge(this), "ScanProgres", QStringLiteral("Scan progress"));
    ScanProgres->setMax(kGaugeMax);
    ScanProgres->setTextVisible(false);
    QPalette p = ScanProgres->palette();
    p.setColor(QPalette::Highlight, Qt::blue);
    ScanProgres->setPalette(p);
    auto* Label1 = Named(new QLabel(QStringLiteral("Probe Addres :"), this), "Label1");
    ProbesList = Named(new QComboBox(this), "ProbesList");
    Label1->setBuddy(ProbesList);
    // The list is announced by the label's own text, so the two names cannot drift apart.
    ProbesList->setAccessibleName(Label1->text().trimmed());
    Selprobe = Named(new QLabel(QStringLiteral("Probe SN:XXXXXXXXXXXX"), this), "Selprobe");
    ScanResult = Named(new QLabel(this), "ScanResult");
    CloseSc = FormKit::Button(this, "CloseSc", QStringLiteral("Cancel"));

    auto* g = new QGridLayout(this);
    g->addWidget(ScanProgres, 0, 0, 1, 2);
    g->addWidget(Label1, 1, 0);
    g->addWidget(ProbesList, 1, 1);
    g->addWidget(Selprobe, 2, 0, 1, 2);
    g->addWidget(ScanResult, 3, 0, 1, 2);
    g->addWidget(CloseSc, 4, 1, Qt::AlignRight);
    FormKit::TabInReadingOrder(this);
    GuardedConnect(CloseSc, &QPushButton::clicked, this, [this] { CloseScClick(); });
    GuardedConnect(&session, &ProbeBusSession::probeScanProgress, this, [this](int v) { ShowProgress(v); });
    GuardedConnect(&session, &ProbeBusSession::probeFound, this, [this](int addr) { AddFoundAddress(addr); });
    // The serial is that of SelectedAddress: the first listed address, or the one kept from an
    // earlier scan when none was found. The mask keeps the index within the session's 16 probes.
    GuardedConnect(&session, &ProbeBusSession::probeScanEnded, this,
                   [this, &session] { ShowScanEnd(FormKit::Q(session.probeSerial(SelectedAddress & 15))); });
    // Emitted on accept, reject or a window close alike, so any way out stops the session's scan
    // steps.
    GuardedConnect(this, &QDialog::finished, &session, [&session] { session.ProbeScanClosed(); });
}

void Tprobeconfig::PrepareScan() {
    CloseSc->setText(QStringLiteral("Cancel"));
    CloseSc->setAccessibleName(CloseSc->text());
    // Clearing also leaves no current item, so a Cancel before anything is found hands back 0.
    ProbesList->clear();
    ScanProgres->setPosition(0);
    setWindowTitle(QStringLiteral("Scan Probe Net"));
    ScanResult->setText(QStringLiteral("Scaning Probe Net..."));
    Selprobe->setText(QStringLiteral("Probe SN:XXXXXXXXXXXX"));
}

void Tprobeconfig::ShowProgress(int value) {
    // The last step asks for 48, which the gauge holds at its maximum.
    ScanProgres->setPosition(value);
}

void Tprobeconfig::AddFoundAddress(int addr) {
    // Kept sorted as text: "10" comes before "2".
    const QString text = QString::number(addr);
    int at = 0;
    while (at < ProbesList->count() && ProbesList->itemText(at) <= text) ++at;
    ProbesList->insertItem(at, text);
    // Each find moves the selection back to the first item, undoing any choice the user made
    // meanwhile.
    ProbesList->setCurrentIndex(0);
    SelectedAddress = ProbesList->itemText(0).toInt();
}

int Tprobeconfig::foundCount() const { return ProbesList->count(); }

void Tprobeconfig::ShowScanEnd(const QString& serial) {
    CloseSc->setText(QStringLiteral("Ok"));
    CloseSc->setAccessibleName(CloseSc->text());
    const int n = ProbesList->count();
    if (n > 0) {
        Selprobe->setText(QStringLiteral("Probe SN:") + serial);
        ScanResult->setText(QString::number(n) + QStringLiteral(" Probes detected on Net."));
    } else {
        ScanResult->setText(QStringLiteral("No Probes detected on Net."));
    }
}

void Tprobeconfig::CloseScClick() {
    const int i = ProbesList->currentIndex();
    SelectedAddress = i >= 0 ? (ProbesList->itemText(i).toInt() & 15) : 0;
    accept();
}
