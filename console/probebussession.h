#pragma once
// The console program's probe-bus session, no window: the probe-bus link and what the probe and
// module operations keep from a request to its reply: the probes found and their serials, the
// current probe and module, the scans' progress, the speed-of-wire samples and digit chain, the
// last readings. Every reply is applied here (HandleProbeReply) and the 500 ms cycle runs here
// (Timer3Timer). The main window, the scan dialogs and the speed-of-wire wizard are handed the
// session and call it; what they must show they learn from its signals.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "common/probepayload.h"
#include "common/tankcfgtypes.h"
#include "console/probebuslink.h"

class ProbeBusSession : public QObject {
    Q_OBJECT
public:
    explicit ProbeBusSession(QObject* parent = nullptr);
    ~ProbeBusSession() override;

    // The link: its port, its line, its timers and sequence nibbles.
    ProbeBusLink& link() { return *link_; }
    const ProbeBusLink& link() const { return *link_; }

    // At start: probe 0 is current; nothing scans or calibrates; no digit is due.
    void SetDefaults();

    // Requests: the sequence nibble advances, then the frame waits for the line (refused with
    // report 100 while the port is closed). Nothing waits for the reply.
    void SendProbeCommand(uint8_t cmd, uint8_t addr, const ProbePayload& payload = {});
    void SendModuleCommand(uint8_t cmd, uint8_t device, uint8_t addr, const ProbePayload& payload = {});
    // One tick of the cycle, in this order: probe auto refresh, module auto refresh, probe scan
    // step, module scan step, speed-of-wire step, next speed-of-wire digit, module scan step
    // again. A step runs only while the port the tick began on is still open.
    void Timer3Timer();
    // Applies a decoded reply by its device byte and code alone.
    void HandleProbeReply(const TShortFrame& frame);

    // What the cycle reads from the pages, each at its own step: the two "Auto Refresh" boxes,
    // and the speed-of-wire field (cm/s) as it reads now, also while it is being typed.
    void setAutoRefresh(bool on) { AutoRefresh = on; }
    void setModuleAutoRefresh(bool on) { ModuleAutoRefresh = on; }
    void setSpeedOfWireField(std::function<int32_t()> read) { speedOfWireField_ = std::move(read); }

    // The "Probe Config" page. UseProbe: addr becomes the current probe, which is asked for its
    // serial, then 0x90 and 0x61; QueryCurrentProbe asks the last two alone.
    void SetCurrentProbe(uint8_t addr);
    void UseProbe(uint8_t addr);
    void QueryCurrentProbe();
    void RefreshProbe();
    void SetProbeAddress(uint8_t addr);
    void SetVolumeLevel(uint8_t level);
    // Data 1 asks for the 20 ms period, 0 for 40 ms.
    void SetPeriod(bool twentyMs);
    void SetSensors(uint8_t count);
    // The first digit of the speed-of-wire field; each acknowledgement has the next one sent by
    // the next tick (SendNextSowDigit), read from the field as it is then.
    void SetSow();
    void SendNextSowDigit(uint8_t ackCode);

    // The "Others" page: the current leak read module, its read and its relays.
    void UseModule(uint8_t addr);
    void RefreshModule();
    void SwitchRelay(uint8_t cmd, bool on);

    // The probe scan: started (refused with report 100 while the port is closed), one step per
    // tick while its window is open, ended once the window has gone. ProbeScanClosed: the window
    // has closed, so no step runs any more, not even in the tick now running.
    bool StartProbeScan();
    void ProbeScanStep();
    void ProbeScanClosed();
    void EndProbeScan();
    // The module scan, the same way; two steps a tick.
    bool StartModuleScan();
    void ModuleScanStep();
    void ModuleScanClosed();
    void EndModuleScan();
    // The speed-of-wire wizard: open from start to end; SetSowMeasuring tells whether one of its
    // points is being measured. A point's readings start when its measuring begins.
    void StartSowCalibration();
    void SetSowMeasuring(bool measuring);
    void SowCalibrationStep();
    void EndSowCalibration();

    // Narrow views.
    uint8_t currentProbe() const { return CurrentProbe; }
    uint8_t currentModule() const { return CurrentModule; }
    std::string probeSerial(int addr) const { return Probes[addr & 15].SerialNo; }
    bool probePresent(int addr) const { return Probes[addr & 15].Present != 0; }
    bool probeScanning() const { return ProbeScanning; }
    bool moduleScanning() const { return ModuleScanning; }
    bool sowCalibrating() const { return SowCalibrating; }
    int32_t sowSampleCount() const { return SowSampleCount; }
    int32_t sensor1Value() const { return Sensor1Value; }
    int32_t sensor2Value() const { return Sensor2Value; }

signals:
    // A line for the traffic log (a frame sent, a line read, the DSR notice, a port gone).
    void logLine(const std::string& text, const char* prefix);
    // A numbered report, to be shown and logged.
    void report(int code);
    // A probe's measurement; its raw readings are stored, its levels are the page's to show.
    void measured(const MarvaneBusReply& reply);
    // A probe's period, volume level, sensors, serial or speed-of-wire digits.
    void probeReplied(const MarvaneBusReply& reply);
    // A leak read module's data.
    void moduleRead(const MarvaneBusReply& reply);
    // The current probe changed (its serial is shown when it comes).
    void currentProbeChanged(uint8_t addr);
    // The probe scan: its gauge, an address found, all addresses asked.
    void probeScanProgress(int value);
    void probeFound(int addr);
    void probeScanEnded();
    // The module scan: its gauge, all addresses asked.
    void moduleScanProgress(int value);
    void moduleScanEnded();
    // The averaged value of the speed-of-wire point being measured.
    void pointMeasured(int32_t value);
    // The port went away; the link has closed.
    void linkLost();

private:
    // A scan starts only on an open port; otherwise report 100.
    bool PortOpenOrReported();
    int32_t speedOfWireField() const { return speedOfWireField_ ? speedOfWireField_() : 0; }

    ProbeBusLink* link_ = nullptr;
    std::function<int32_t()> speedOfWireField_;
    bool AutoRefresh = false;
    bool ModuleAutoRefresh = false;

    bool ProbeScanning = false;
    bool ModuleScanning = false;
    bool SowCalibrating = false;
    bool SowSendPending = false;
    uint8_t SowAckCode = 0;
    probetype Probes[16];
    int32_t SowSamples[17] = {};  // slots 1..17 at indexes 0..16
    uint8_t CurrentProbe = 0;
    uint8_t CurrentModule = 0;
    int32_t Sensor1Value = 0;
    int32_t Sensor2Value = 0;
    int32_t SowSampleCount = 0;
    // Progress of the probe scan and the module scan: the address under test (16 when all are
    // done) and the requests already sent to it.
    uint8_t ScanAddr = 0;
    uint8_t ScanTry = 0;
    uint8_t ModuleScanAddr = 0;
    uint8_t ModuleScanTry = 0;
    // The scans' windows are open, and a speed-of-wire point is being measured: a step runs only
    // then. A window closed inside a tick's wait for the line ends its steps at once, before the
    // window's own loop has returned.
    bool ProbeScanOpen = false;
    bool ModuleScanOpen = false;
    bool SowMeasuring = false;
};
