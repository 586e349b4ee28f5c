// The windows of the probe-bus cycle on the main window: the probe scan, the leak read modules
// with their scan, and the speed-of-wire wizard. Each window is modal; its steps are the
// probe-bus session's and run from the 500 ms cycle while it is shown.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <functional>
#include <memory>

#include "console/calsow1.h"
#include "console/fscanlrm.h"
#include "console/maincfg.h"
#include "console/probebussession.h"
#include "console/probecfg.h"
#include "platform/clock.h"
#include "platform/errorguard.h"
#include "platform/formkit.h"
#include "platform/serial.h"
#include "platform/services.h"
#include "platform/wait.h"

namespace {
using FormKit::Q;

// A window opened from a click that was handled inside a tick's wait for the line would see no
// tick at all: the cycle's timer does not fire again while its own slot runs, and ticks do not
// nest. While such a window is shown, a stand-in timer drives the cycle at the same interval.
class CyclesUnderModal {
public:
    explicit CyclesUnderModal(ProbeBusLink& link) : link_(link), was_(link.reopenCycle()) {
        if (!was_) return;
        standIn_.reset(Services::clock().createTimer(nullptr, link.cycleTimer()->interval()));
        GuardedConnect(standIn_.get(), &ProgramTimer::timeout, &link, [&link] { link.cycle(); });
        standIn_->start();
    }
    ~CyclesUnderModal() {
        standIn_.reset();
        link_.restoreCycle(was_);
    }
    CyclesUnderModal(const CyclesUnderModal&) = delete;
    CyclesUnderModal& operator=(const CyclesUnderModal&) = delete;

private:
    ProbeBusLink& link_;
    bool was_;
    std::unique_ptr<ProgramTimer> standIn_;
};

// Shows a window of the cycle modally; its steps run from the ticks meanwhile. A port that goes
// away cannot bring the replies the window waits for: close() then ends it, and lost says so,
// for the caller to tell the user once the window has gone.
int ShowCycleWindow(ProbeBusLink& link, QDialog& window, const std::function<void()>& close, bool& lost) {
    lost = false;
    const auto connection = GuardedConnect(link.port(), &SerialLink::lost, &window, [&lost, &close] {
        lost = true;
        close();
    });
    struct Disconnect {
        const QMetaObject::Connection& c;
        ~Disconnect() { QObject::disconnect(c); }
    } disconnectAtEnd{connection};
    CyclesUnderModal cycles(link);
    return window.exec();
}
}  // namespace

// ---------------------------------------------------------------------------
// Probe scan

void TMainConfig::ProbeScanClick() {
    if (!probeSession_.StartProbeScan()) return;
    probeconfig->PrepareScan();
    bool lost = false;
    // A lost port ends the scan as "Cancel" does: what was found so far stays.
    ShowCycleWindow(
        *probeBus_, *probeconfig, [this] { probeconfig->CloseScClick(); }, lost);
    probeSession_.EndProbeScan();
    if (AppQuitting()) {
        probeconfig->hide();
        return;
    }
    probeSession_.SetCurrentProbe(uint8_t(probeconfig->selectedAddress() & 15));
    iProbeSn->setText(QStringLiteral("Probe SN: ") + Q(probeSession_.probeSerial(probeSession_.currentProbe())));
    if (lost) {
        // Told once; the two queries would only be refused, a box each.
        ReportCode(rcNotConnected);
        return;
    }
    probeSession_.QueryCurrentProbe();
}

void TMainConfig::ProbeScanStep() { probeSession_.ProbeScanStep(); }

// ---------------------------------------------------------------------------
// Leak read modules

void TMainConfig::LRMBuseClick() { probeSession_.UseModule(uint8_t(std::clamp(LRMChB->currentIndex(), 0, 15))); }

void TMainConfig::LRMBRefrClick() { probeSession_.RefreshModule(); }

void TMainConfig::LRMR1Click() { RelayClick(LRMR1, mcRelay1); }
void TMainConfig::LRMR2Click() { RelayClick(LRMR2, mcRelay2); }

void TMainConfig::RelayClick(QPushButton* relay, uint8_t cmd) {
    // The click has already moved the button: down switches the relay on. The button waits,
    // disabled, for the next module data, also when the request was refused.
    struct Disable {
        QPushButton* b;
        ~Disable() { b->setEnabled(false); }
    } disable{relay};
    probeSession_.SwitchRelay(cmd, relay->isChecked());
}

void TMainConfig::LRMBscanClick() {
    if (!probeSession_.StartModuleScan()) return;
    ResetModuleView();
    ScanfLrm->PrepareScan(this);
    // Nobody can close the window but the scan: a port that closes or goes away under it, and
    // so stops the cycle, closes it too (the program's end leaves its loop by itself).
    const auto closed = GuardedConnect(ProbeConnect, &QAbstractButton::toggled, ScanfLrm, [this] {
        if (!probeBus_->isOpen()) ScanfLrm->Finish();
    });
    bool lost = false;
    ShowCycleWindow(
        *probeBus_, *ScanfLrm, [this] { ScanfLrm->Finish(); }, lost);
    disconnect(closed);
    probeSession_.EndModuleScan();
    ScanfLrm->Finish();
    if (lost && !AppQuitting()) ReportCode(rcNotConnected);
}

void TMainConfig::ModuleScanStep() { probeSession_.ModuleScanStep(); }

// ---------------------------------------------------------------------------
// Speed-of-wire wizard

void TMainConfig::CalibrateSowClick() {
    CalSoW->Open();
    probeSession_.StartSowCalibration();
    bool lost = false;
    // A lost port ends the wizard without a result.
    const int result = ShowCycleWindow(
        *probeBus_, *CalSoW, [this] { CalSoW->CancelClick(); }, lost);
    probeSession_.EndSowCalibration();
    if (AppQuitting()) {
        CalSoW->hide();
        return;
    }
    if (lost) {
        ReportCode(rcNotConnected);
        return;
    }
    // Only "Update" takes the result; Cancel and a close by the window frame leave the field.
    // The spin edit holds it within its range.
    if (result == TCalSoW::ResultUpdate) PrSpdOfWire->setValue(CalSoW->speedOfWire());
}

void TMainConfig::SowCalibrationStep() { probeSession_.SowCalibrationStep(); }
