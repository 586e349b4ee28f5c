#include "console/probebussession.h"

#include <algorithm>
#include <iterator>

#include "platform/errorguard.h"
#include "platform/serial.h"

ProbeBusSession::ProbeBusSession(QObject* parent) : QObject(parent) {
    link_ = new ProbeBusLink(this);
    connect(link_, &ProbeBusLink::lineLogged, this, &ProbeBusSession::logLine);
    connect(link_, &ProbeBusLink::reported, this, &ProbeBusSession::report);
    connect(link_, &ProbeBusLink::lost, this, &ProbeBusSession::linkLost);
    // A reply or a tick that fails frees what the link holds before its error is shown.
    GuardedConnect(link_, &ProbeBusLink::replyReceived, this, [this](const TShortFrame& frame) {
        const EndsIfUnwound end([this] { link_->endReply(); });
        HandleProbeReply(frame);
    });
    GuardedConnect(link_, &ProbeBusLink::cycleDue, this, [this] {
        const EndsIfUnwound end([this] { link_->endCycle(); });
        Timer3Timer();
    });
}

ProbeBusSession::~ProbeBusSession() = default;

void ProbeBusSession::SetDefaults() {
    CurrentProbe = 0;
    ProbeScanning = false;
    SowCalibrating = false;
    SowSendPending = false;
}

// ---------------------------------------------------------------------------
// Requests and the cycle

void ProbeBusSession::SendProbeCommand(uint8_t cmd, uint8_t addr, const ProbePayload& payload) {
    link_->sendProbe(cmd, addr, payload);
}

void ProbeBusSession::SendModuleCommand(uint8_t cmd, uint8_t device, uint8_t addr, const ProbePayload& payload) {
    link_->sendModule(cmd, device, addr, payload);
}

void ProbeBusSession::Timer3Timer() {
    // Each step runs only while the port the cycle began on is still open: after a disconnect
    // or a lost port the rest of the tick would only be refused, one box per request.
    const int gen = link_->generation();
    auto going = [&] { return link_->isOpen() && link_->generation() == gen; };
    if (going() && AutoRefresh) SendProbeCommand(pcReadData, CurrentProbe);
    if (going() && ModuleAutoRefresh) SendModuleCommand(mcRead, DevLeakModule, CurrentModule);
    if (going() && ProbeScanning) ProbeScanStep();
    if (going() && ModuleScanning) ModuleScanStep();
    if (going() && SowCalibrating) SowCalibrationStep();
    if (going() && SowSendPending) SendNextSowDigit(SowAckCode);
    if (going() && ModuleScanning) ModuleScanStep();
}

// ---------------------------------------------------------------------------
// Replies

void ProbeBusSession::HandleProbeReply(const TShortFrame& frame) {
    using R = MarvaneBusReply;
    const R r = DecodeMarvaneReply(frame);
    switch (r.kind) {
    case R::Measurement:
        Sensor1Value = r.measurement.sensor1;
        Sensor2Value = r.measurement.sensor2;
        emit measured(r);
        if (SowCalibrating) AddSowSample(SowSamples, SowSampleCount, Sensor1Value);
        break;
    case R::Identify:
        if (ProbeScanning) Probes[r.address].Present = 1;
        break;
    case R::AddressSet:
        // The box waits for the user: requests made meanwhile (a tick's auto refresh) must be
        // able to go out, or they would wait for a line that only this handler frees.
        link_->freeLine();
        emit report(rcAddressSet);
        break;
    case R::Period:
        emit report(rcProbeAck);
        emit probeReplied(r);
        break;
    case R::MeasureError: emit report(rcMeasureError); break;
    case R::VolumeLevel: emit probeReplied(r); break;
    case R::Sensors:
        emit probeReplied(r);
        emit report(rcProbeAck);
        break;
    case R::Serial:
        Probes[r.address].SerialNo = r.serial;
        emit probeReplied(r);
        break;
    case R::SowDigits: emit probeReplied(r); break;
    case R::SowAck:
        SowAckCode = r.code;
        SowSendPending = true;
        break;
    case R::ProbeCrcError: emit report(rcProbeCrcError); break;
    case R::ModuleData: emit moduleRead(r); break;
    case R::ModuleCrcError: emit report(rcModuleCrcError); break;
    case R::ForeignDevice: emit report(rcBadMessage); break;
    case R::Ignored: break;
    }
}

// ---------------------------------------------------------------------------
// "Probe Config" page

void ProbeBusSession::SetCurrentProbe(uint8_t addr) {
    CurrentProbe = uint8_t(addr & 15);
    emit currentProbeChanged(CurrentProbe);
}

void ProbeBusSession::UseProbe(uint8_t addr) {
    SetCurrentProbe(addr);
    SendProbeCommand(pcGetSerial, CurrentProbe);
    QueryCurrentProbe();
}

void ProbeBusSession::QueryCurrentProbe() {
    SendProbeCommand(pcQuery90, CurrentProbe);
    SendProbeCommand(pcQuery61, CurrentProbe);
}

void ProbeBusSession::RefreshProbe() { SendProbeCommand(pcReadData, CurrentProbe); }

void ProbeBusSession::SetProbeAddress(uint8_t addr) { SendProbeCommand(pcSetAddress, CurrentProbe, {addr}); }

void ProbeBusSession::SetVolumeLevel(uint8_t level) { SendProbeCommand(pcSetVolumeLevel, CurrentProbe, {level}); }

void ProbeBusSession::SetPeriod(bool twentyMs) {
    SendProbeCommand(pcSetPeriod, CurrentProbe, {uint8_t(twentyMs ? 1 : 0)});
}

void ProbeBusSession::SetSensors(uint8_t count) { SendProbeCommand(pcSetSensors, CurrentProbe, {count}); }

void ProbeBusSession::SetSow() {
    const std::string text = std::to_string(speedOfWireField());
    SendProbeCommand(pcSowDigit1, CurrentProbe, {uint8_t(text[0])});
}

void ProbeBusSession::SendNextSowDigit(uint8_t ackCode) {
    // The acknowledgement of digit n asks for digit n + 1, read from the field as it is now;
    // a text too short for it, and the fourth acknowledgement, send nothing.
    const std::string text = std::to_string(speedOfWireField());
    if (ackCode >= prSowAck1 && ackCode <= prSowAck3) {
        const std::size_t next = std::size_t(ackCode - prSowAck1) + 1;
        if (next < text.size()) SendProbeCommand(uint8_t(pcSowDigit1 + next), CurrentProbe, {uint8_t(text[next])});
    }
    SowSendPending = false;
}

// ---------------------------------------------------------------------------
// Leak read modules

void ProbeBusSession::UseModule(uint8_t addr) { CurrentModule = uint8_t(addr & 15); }

void ProbeBusSession::RefreshModule() { SendModuleCommand(mcRead, DevLeakModule, CurrentModule); }

void ProbeBusSession::SwitchRelay(uint8_t cmd, bool on) {
    SendModuleCommand(cmd, DevLeakModule, CurrentModule, {uint8_t(on ? 0xFF : 0x00)});
}

// ---------------------------------------------------------------------------
// Probe scan

bool ProbeBusSession::PortOpenOrReported() {
    if (link_->isOpen()) return true;
    emit report(rcNotConnected);
    return false;
}

bool ProbeBusSession::StartProbeScan() {
    if (!PortOpenOrReported()) return false;
    ScanAddr = 0;
    ScanTry = 0;
    for (probetype& p : Probes) p.Present = 0;
    ProbeScanning = true;
    ProbeScanOpen = true;
    return true;
}

void ProbeBusSession::ProbeScanStep() {
    // A window closed while an earlier request of this tick waited for the line has ended the
    // scan.
    if (!ProbeScanOpen) return;
    emit probeScanProgress(ScanAddr * 3 + ScanTry);
    if (ScanTry < 2 && ScanAddr < 16) {
        ++ScanTry;
        SendProbeCommand(pcIdentify, ScanAddr);
        return;
    }
    if (ScanAddr < 16) {
        // Both presence requests are out; their replies have been applied by now.
        const uint8_t addr = ScanAddr;
        ++ScanAddr;
        ScanTry = 0;
        if (Probes[addr].Present) {
            emit probeFound(addr);
            SendProbeCommand(pcGetSerial, addr);
        }
        return;
    }
    ProbeScanning = false;
    emit probeScanEnded();
}

void ProbeBusSession::ProbeScanClosed() { ProbeScanOpen = false; }

void ProbeBusSession::EndProbeScan() {
    ProbeScanOpen = false;
    ProbeScanning = false;
}

// ---------------------------------------------------------------------------
// Module scan

bool ProbeBusSession::StartModuleScan() {
    if (!PortOpenOrReported()) return false;
    ModuleScanAddr = 0;
    ModuleScanTry = 0;
    ModuleScanning = true;
    ModuleScanOpen = true;
    return true;
}

void ProbeBusSession::ModuleScanStep() {
    if (!ModuleScanOpen) return;
    emit moduleScanProgress(ModuleScanAddr * 3 + ModuleScanTry);
    if (ModuleScanTry < 2 && ModuleScanAddr < 16) {
        ++ModuleScanTry;
        SendModuleCommand(mcRead, DevLeakModule, ModuleScanAddr);
        return;
    }
    if (ModuleScanAddr < 16) {
        // Presence shows in the grid rows that the replies filled.
        ++ModuleScanAddr;
        ModuleScanTry = 0;
        return;
    }
    ModuleScanning = false;
    emit moduleScanEnded();
}

void ProbeBusSession::ModuleScanClosed() { ModuleScanOpen = false; }

void ProbeBusSession::EndModuleScan() {
    ModuleScanOpen = false;
    ModuleScanning = false;
}

// ---------------------------------------------------------------------------
// Speed-of-wire calibration

void ProbeBusSession::StartSowCalibration() { SowCalibrating = true; }

void ProbeBusSession::SetSowMeasuring(bool measuring) {
    // A point is made of readings that came after its measuring began: nothing read while the
    // wizard waited for the user, nor in an earlier run or an abandoned point, counts.
    if (measuring && !SowMeasuring) {
        SowSampleCount = 0;
        std::fill(std::begin(SowSamples), std::end(SowSamples), 0);
    }
    SowMeasuring = measuring;
}

void ProbeBusSession::SowCalibrationStep() {
    if (!SowMeasuring) return;
    if (SowSampleCount < 16) {
        // The reply adds the sample; so does any other measurement reply meanwhile.
        SendProbeCommand(pcReadData, CurrentProbe);
        return;
    }
    const int32_t value = SowPointValue(SowSamples);
    SowSampleCount = 0;
    emit pointMeasured(value);
}

void ProbeBusSession::EndSowCalibration() {
    SowMeasuring = false;
    SowCalibrating = false;
}
