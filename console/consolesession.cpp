/*
 * Holds the terminal link and drives the terminal operations on the shared ConsoleConfig. Every
 * reply the link decodes comes back through HandleTerminalReply, which lets ApplyTerminalReply
 * change the configuration and then reports acknowledgements as a signal or records them in the
 * table acknowledgement fields. Each operation first checks TerminalOperationRefused, then makes
 * Exchange calls that wait until the reply is handled, so the fields read straight after an
 * Exchange belong to that exchange's reply. Set requests are followed by their read-back and by
 * configChanged.
 */
#include "console/consolesession.h"

#include <algorithm>
#include <memory>

#include "common/terminalpayload.h"
#include "console/terminallink.h"
#include "platform/fileio.h"
#include "platform/errorguard.h"
#include "platform/services.h"
#include "platform/wait.h"

namespace {
void ErrorBox(const QString& text, MsgIcon icon = MsgIcon::None) {
    Services::prompts().messageBox(QStringLiteral("Error"), text, icon, MbOk);
}
}  // namespace

ConsoleSession::ConsoleSession(QObject* parent) : QObject(parent) {
    // The link is a child of the session, so Qt deletes it together with the session.
    trm_ = new TerminalLink(this);
    GuardedConnect(trm_, &TerminalLink::replyReceived, this,
                   [this](const TLongFrame& r) { HandleTerminalReply(r.Code, r.Len, r.Data); });
    GuardedConnect(trm_, &TerminalLink::notConnected, this,
                   [] { ErrorBox(QStringLiteral("Error No:100 - Not Connected !\r Transmision aborted ! ")); });
}

ConsoleSession::~ConsoleSession() = default;

bool ConsoleSession::TerminalOperationRefused() const { return trm_->operationRefused(); }

void ConsoleSession::SetDefaults() {
    CurrentTank = 1;
    ConsoleConfig.TerminalId.assign("012345");
    ConsoleConfig.Language = 0;
    ConsoleConfig.DbSaveTime = 60;
    ConsoleConfig.TankCount = 1;
    ConsoleConfig.RefTemp = 15;
    ConsoleConfig.Units = 0;
    ConsoleConfig.MdiCount = 0;
    for (auto& t : ConsoleConfig.Tanks) t.InUse = 0;
    SetTankDefaults(ConsoleConfig.Tanks[0]);
}

void ConsoleSession::SaveConfigFile(const QString& path) const {
    // The file holds sizeof ConsoleConfig raw bytes of the structure, so its format is the
    // struct's in-memory layout.
    WriteWholeFile(path, &ConsoleConfig, sizeof ConsoleConfig);
}

void ConsoleSession::LoadConfigFile(const QString& path) { ReadFilePrefix(path, &ConsoleConfig, sizeof ConsoleConfig); }

void ConsoleSession::ShowConsoleConfig() { emit configChanged(); }

void ConsoleSession::Exchange(const TLongFrame& frame) { trm_->exchange(frame); }

void ConsoleSession::Exchange(uint8_t code, std::initializer_list<uint8_t> data) { Exchange(ShortRequest(code, data)); }

// ---------------------------------------------------------------------------
// Global, tank and MDI configuration

void ConsoleSession::SyncGlobalConfig() {
    if (TerminalOperationRefused()) return;
    Exchange(GlobalRequest(ConsoleConfig));
    Exchange(tcGetGlobal, {});
    ShowConsoleConfig();
}

void ConsoleSession::SendTankConfig(uint8_t n) {
    // Checking n here keeps TankRequest from throwing RangeError for a number outside 1..16.
    if (TerminalOperationRefused() || n < 1 || n > MaxTanks) return;
    Exchange(TankRequest(ConsoleConfig, n));
    Exchange(tcGetTank, {n});
    ShowConsoleConfig();
}

void ConsoleSession::SendMdiConfig(uint8_t n) {
    if (TerminalOperationRefused() || n < 1 || n > MaxMdiUnits) return;
    Exchange(MdiRequest(ConsoleConfig, n));
    Exchange(tcGetMdi, {n});
    ShowConsoleConfig();
}

void ConsoleSession::SendTanksAndUnits() {
    if (TerminalOperationRefused()) return;
    // The counts as they stand now: each read-back may move them, the loops do not follow.
    const int tanks = std::min<int>(ConsoleConfig.TankCount, MaxTanks);
    for (uint8_t n = 1; n <= tanks; ++n) SendTankConfig(n);
    const int units = std::min<int>(ConsoleConfig.MdiCount, MaxMdiUnits);
    for (uint8_t n = 1; n <= units; ++n) SendMdiConfig(n);
}

void ConsoleSession::GetGlobalConfig() {
    if (TerminalOperationRefused()) return;
    Exchange(tcGetGlobal, {});
    ShowConsoleConfig();
}

void ConsoleSession::GetTanksAndUnits() {
    if (TerminalOperationRefused()) return;
    const int tanks = std::min<int>(ConsoleConfig.TankCount, MaxTanks);
    for (uint8_t n = 1; n <= tanks; ++n) Exchange(tcGetTank, {n});
    const int units = std::min<int>(ConsoleConfig.MdiCount, MaxMdiUnits);
    for (uint8_t n = 1; n <= units; ++n) Exchange(tcGetMdi, {n});
    ShowConsoleConfig();
}

void ConsoleSession::HandleTerminalReply(uint8_t code, int32_t len, const uint8_t* data) {
    const TerminalReplyEffect e = ApplyTerminalReply(ConsoleConfig, code, len, data);
    switch (e.kind) {
    // Stored and Resend replies need nothing more here, because ApplyTerminalReply has already
    // changed the configuration.
    case TerminalReplyEffect::Ack: emit acknowledged(code, e.ok); break;
    case TerminalReplyEffect::TableHeader: TblAckOk = e.ok; break;
    case TerminalReplyEffect::TableBlock:
        TblAckOk = e.ok;
        // A reply too short for a block number leaves the reset value 0 in place.
        if (e.hasBlock) TblAckBlock = e.block;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Calibration table transfer

void ConsoleSession::SendCalibrationTable(uint8_t n) {
    if (n < 1 || n > MaxTanks) return;
    if (TerminalOperationRefused()) {
        ErrorBox(QStringLiteral("The calibration table of tank No: %1 was not sent to the terminal:\r"
                                "another terminal operation is running. Send it again when it has ended.")
                     .arg(n),
                 MsgIcon::Warning);
        return;
    }
    // The table is taken once: a click on the tank grid, a step in the tank window or an
    // Apply in the table editor during the waits below changes nothing sent.
    TCalTable& record = ConsoleConfig.Tanks[n - 1].CalTable;
    // A heap copy of the record; the checksum, the header and every block are taken from this
    // copy.
    const auto table = std::make_unique<TCalTable>(record);
    // The checksum stays in the tank's record, whatever becomes of the transfer.
    table->Crc = TableChecksum(*table);
    record.Crc = table->Crc;
    resetTableAck();

    Exchange(TableHeaderRequest(n, *table));
    // Emitted once the header exchange returns, whether or not the header was acknowledged.
    emit tableTransferStarted();
    // An unacknowledged header ends the transfer without an error box; only a failed block shows
    // one.
    if (!tableAckOk() || AppQuitting()) return;
    for (int b = 0; b < TableBlocks; ++b) {
        resetTableAck();
        Exchange(TableBlockRequest(n, *table, b));
        if (AppQuitting()) return;
        // The acknowledgement must be good and must echo the block just sent: a reply naming block
        // 6 while block 7 went out stops the transfer.
        if (!tableAckOk() || tableAckBlock() != b) {
            ErrorBox(QStringLiteral("Error sending Calibration Tables"));
            return;
        }
        emit tableBlockAccepted(b);
    }
    emit tableTransferDone();
}
