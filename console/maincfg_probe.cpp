// The probe bus on the main window: the connect button, the requests, the cycle and the replies
// handed to the probe-bus session, what the replies show, and the "Probe Config" page's
// operations.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

#include "common/numtext.h"
#include "common/probepayload.h"
#include "console/maincfg.h"
#include "console/probebussession.h"
#include "platform/formkit.h"
#include "platform/services.h"
#include "platform/wait.h"

namespace {
using FormKit::Q;

// A spin edit's value as its text reads now, also while it is being typed; a text that is not
// a whole number reads as the minimum.
int spinValue(const QSpinBox* s) {
    int v = 0;
    return TryParseInt(s->cleanText().toStdString(), v) ? v : s->minimum();
}

// A measuring period as the page shows it: " 20" or " 40".
QString periodText(int ms) { return QStringLiteral(" %1").arg(ms); }

void setCell(QTableWidget* g, int r, int c, const QString& text) {
    if (QTableWidgetItem* it = g->item(r, c))
        it->setText(text);
    else
        g->setItem(r, c, new QTableWidgetItem(text));
}
}  // namespace

// ---------------------------------------------------------------------------
// Link

void TMainConfig::ProbeConnectClick() {
    if (!ProbeConnect->isChecked()) {
        probeBus_->close();
        setStatusColour(prconstat, false);
        ProbeConnect->setText(QStringLiteral("Connect"));
        return;
    }
    if (probeBus_->isOpen()) {
        ReportCode(rcProbeNetOpen);
        return;
    }
    // A port that cannot be opened throws here: the button stays down with its caption, the
    // status stays red and the cycle off, so the next click takes the disconnect path.
    probeBus_->open(portsel->currentIndex() + 1);
    setStatusColour(prconstat, true);
    ProbeConnect->setText(QStringLiteral("Disconnect"));
}

void TMainConfig::ProbeLinkLost() {
    {
        const QSignalBlocker quiet(ProbeConnect);  // the port is closed already
        ProbeConnect->setChecked(false);
    }
    setStatusColour(prconstat, false);
    ProbeConnect->setText(QStringLiteral("Connect"));
    AddLogLine(PortGoneText(probeBus_->port()->comNumber()).toStdString(), LogPrefixError);
}

void TMainConfig::SendProbeCommand(uint8_t cmd, uint8_t addr, const ProbePayload& payload) {
    probeSession_.SendProbeCommand(cmd, addr, payload);
}

void TMainConfig::SendModuleCommand(uint8_t cmd, uint8_t device, uint8_t addr, const ProbePayload& payload) {
    probeSession_.SendModuleCommand(cmd, device, addr, payload);
}

void TMainConfig::Timer3Timer() { probeSession_.Timer3Timer(); }

uint8_t TMainConfig::currentProbe() const { return probeSession_.currentProbe(); }

std::string TMainConfig::probeSerial(int addr) const { return probeSession_.probeSerial(addr); }

int32_t TMainConfig::SpeedOfWireField() const { return spinValue(PrSpdOfWire); }

// ---------------------------------------------------------------------------
// Replies

void TMainConfig::HandleProbeReply(const TShortFrame& frame) { probeSession_.HandleProbeReply(frame); }

void TMainConfig::ShowProbeReply(const MarvaneBusReply& r) {
    using R = MarvaneBusReply;
    switch (r.kind) {
    case R::Period: vMPer->setText(periodText(r.periodMs)); break;
    case R::VolumeLevel: PrVolLevel->setValue(std::clamp<int>(r.volumeLevel, 1, 99)); break;
    case R::Sensors: Sensor2->setVisible(r.sensor2Shown); break;
    case R::Serial:
        iProbeSn->setText(QStringLiteral("Probe SN: ") + Q(probeSession_.probeSerial(probeSession_.currentProbe())));
        break;
    case R::SowDigits: PrSpdOfWire->setValue(std::clamp(r.speedOfWire, 200000, 400000)); break;
    default: break;
    }
}

void TMainConfig::ShowMeasurement(const MarvaneBusReply& r) {
    const ProbeMeasurement& m = r.measurement;
    vSensval1->setText(QString::number(m.sensor1));
    vSensval2->setText(QString::number(m.sensor2));
    // The field is read again for each level, as it reads while being typed.
    vSenslev1->setText(Q(FloatToFixed(MarvaneLevelMm(m.sensor1, spinValue(PrSpdOfWire)))));
    vSenslev2->setText(Q(FloatToFixed(MarvaneLevelMm(m.sensor2, spinValue(PrSpdOfWire)))));
    PrVolLevel->setValue(std::clamp<int>(r.volumeLevel, 1, 99));
    vMPer->setText(periodText(r.periodMs));
    vTmpr->setText(isLM35->isChecked() ? QString::number(m.lm75Degrees) : Q(FormatFloatF(m.temperature, 4, 2)));
    vStatus->setText(Q(ByteToBits(m.status)));
}

void TMainConfig::ShowModuleData(const MarvaneBusReply& r) {
    const ModuleReading& m = r.module;
    const int row = r.address + 1;
    const QString temp = QString::number(m.temperature);
    LRMTV->setText(temp);
    setCell(LRMState, row, 1, temp);
    const QString analog = QString::number(m.analog);
    LRMAin1VD->setText(analog);
    setCell(LRMState, row, 2, QLatin1Char(' ') + analog);
    LRMAin1VH->setText(Q(ByteToHex(m.analog)));
    for (int i = 0; i < 5; ++i) {
        const QString bit = Q(m.inputs[std::size_t(i)]);
        LRMDiV[i]->setText(bit);
        setCell(LRMState, row, 5 + i, QLatin1Char(' ') + bit);
    }
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = i ? LRMR2 : LRMR1;
        const bool on = m.relays[std::size_t(i)];
        b->setEnabled(true);
        {
            // Shown, not clicked: the toggle sends a relay command only when the user moves it.
            const QSignalBlocker shown(b);
            b->setChecked(on);
        }
        b->setText(QStringLiteral("%1 Relay %2").arg(on ? QStringLiteral("Reset") : QStringLiteral("Set")).arg(i + 1));
        setCell(LRMState, row, 3 + i, on ? QStringLiteral(" ON") : QStringLiteral(" OFF"));
    }
}

// ---------------------------------------------------------------------------
// "Probe Config" page

void TMainConfig::ChgProbeClick() { probeSession_.UseProbe(uint8_t(std::clamp(SlProbe->currentIndex(), 0, 15))); }

void TMainConfig::SlProbeChange() {
    const int addr = std::clamp(SlProbe->currentIndex(), 0, 15);
    ProbeCInfo->setText(probeSession_.probePresent(addr)
                            ? QStringLiteral("Info - SN: ") + Q(probeSession_.probeSerial(addr))
                            : QStringLiteral("Info - Not Detected"));
}

void TMainConfig::proberefreshClick() { probeSession_.RefreshProbe(); }

void TMainConfig::SetAddresClick() {
    // There is no way out but a valid address: Cancel gives back the preset "X", which asks
    // again. Only the end of the program ends the question, and then nothing is sent.
    int addr = 16;
    while (addr > 15) {
        if (AppQuitting()) return;
        const QString answer = Services::prompts().inputBox(
            QStringLiteral("Change address of Probe "), QStringLiteral("Enter new address between \"0\" and \"15\":"),
            QStringLiteral("X"));
        int v = 0;
        addr = TryParseInt(answer.toStdString(), v) && v >= 0 && v <= 15 ? v : 16;
    }
    probeSession_.SetProbeAddress(uint8_t(addr));
}

void TMainConfig::ApplyToProbeClick() { probeSession_.SetVolumeLevel(uint8_t(PrVolLevel->value())); }

void TMainConfig::ChangeClick() {
    // Each press asks for the other period.
    probeSession_.SetPeriod(ParseInt(vMPer->text().toStdString()) >= 30);
}

void TMainConfig::use1srClick() { probeSession_.SetSensors(1); }
void TMainConfig::use2srClick() { probeSession_.SetSensors(2); }

void TMainConfig::SetSowClick() { probeSession_.SetSow(); }

void TMainConfig::SendNextSowDigit(uint8_t ackCode) { probeSession_.SendNextSowDigit(ackCode); }
