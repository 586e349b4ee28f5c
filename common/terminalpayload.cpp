/*
 * Turns the console configuration into terminal request frames, and turns decoded terminal replies
 * back into configuration changes. Each builder starts from a zeroed TLongFrame, sets its code and
 * appends bytes in wire order, mostly through put, which throws RangeError instead of writing past
 * LongFrameMaxData. The tank request and the tank reply walk the same payloadFloats list, so the
 * twelve floats keep one order in both directions. A received line goes through TakeTerminalLine
 * into the receive area and a decoded frame, and ApplyTerminalReply then reads that frame by its
 * code.
 */
#include "common/terminalpayload.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {
// The fixed part of a tank reply: 6 probe ID bytes, then address, tank number and sensor count in
// bytes 6..8, twelve 4-byte floats in 9..56 and the RoFuel word in 57..58.
constexpr int TankReplyMin = 59;  // through the RoFuel word; the name may be empty

void put(TLongFrame& f, uint8_t b) {
    if (f.Len >= LongFrameMaxData) throw RangeError();
    f.Data[f.Len++] = b;
}

// Characters from data[from] up to the first 0 byte or the end of the data, at most 20.
std::string nameFrom(const uint8_t* data, int32_t len, int from) {
    std::string s;
    for (int i = from; i < len && s.size() < 20 && data[i] != 0; ++i) s += char(data[i]);
    return s;
}

// The twelve floats of the tank payload, in their order on the wire from byte 9.
template <class Tank>
auto payloadFloats(Tank& t) {
    // Templated so one list serves both directions: TankRequest gets const double pointers to read
    // through, and ApplyTerminalReply gets plain ones to write through.
    return std::array{&t.SpeedOfWire, &t.ProbeDistance,   &t.Capacity,        &t.MaxFuel,
                      &t.LowFuel,     &t.FuelAlarm,       &t.WaterAlarm,      &t.TkFuel,
                      &t.AuxValue,    &t.Sensor1Distance, &t.Sensor2Distance, &t.Diameter};
}

// A status byte that lies past len counts as a failure, the same as a nonzero one.
bool zeroAt(const uint8_t* data, int32_t len, int i) { return i < len && data[i] == 0; }
}  // namespace

uint16_t RoFuelWord(double roFuel) {
    const double t = std::trunc(roFuel * 1000.0);
    if (!std::isfinite(t)) return 0;
    // fmod keeps the sign of t, so a negative product is wrapped up by 65536: -0.001 gives -1,
    // then 65535; 70.0 gives 70000, then 4464.
    double low = std::fmod(t, 65536.0);
    if (low < 0) low += 65536.0;
    return uint16_t(low);
}

TLongFrame GlobalRequest(const TConsoleConfig& cfg) {
    TLongFrame f{};
    f.Code = tcSetGlobal;
    // Five setting bytes, six ID characters and the MDI count make the 12 bytes that a trGlobal
    // reply must reach before it is stored.
    for (uint8_t b : {cfg.TankCount, cfg.Language, cfg.Units, cfg.DbSaveTime, cfg.RefTemp}) put(f, b);
    // Character positions 1..6 of the field, whatever the identifier's length.
    for (int i = 0; i < 6; ++i) put(f, uint8_t(cfg.TerminalId.Chars[i]));
    put(f, cfg.MdiCount);
    return f;
}

TLongFrame TankRequest(const TConsoleConfig& cfg, int n) {
    if (n < 1 || n > MaxTanks) throw RangeError();
    const TTankRecord& t = cfg.Tanks[n - 1];
    TLongFrame f{};
    f.Code = tcSetTank;
    for (uint8_t b : t.ProbeId) put(f, b);
    put(f, t.ProbeAddress);
    put(f, uint8_t(n));
    put(f, t.TwoSensors ? 2 : 1);
    for (const double* x : payloadFloats(t)) AppendSingleBE(f, *x);
    // High byte first on the way out; the reply carries it the other way round.
    const uint16_t ro = RoFuelWord(t.RoFuel);
    put(f, uint8_t(ro >> 8));
    put(f, uint8_t(ro & 0xFF));
    const std::string name = t.ProductName.str().substr(0, 20);
    for (char c : name) put(f, uint8_t(c));
    // A 20-character name fills the field with no terminating 0.
    if (name.size() < 20) put(f, 0);
    return f;
}

TLongFrame MdiRequest(const TConsoleConfig& cfg, int n) {
    if (n < 1 || n > MaxMdiUnits) throw RangeError();
    const TMdiUnitRecord& u = cfg.Mdi[n - 1];
    TLongFrame f{};
    f.Code = tcSetMdi;
    put(f, uint8_t(n));
    put(f, u.Address);
    for (char c : u.Name.str()) put(f, uint8_t(c));
    put(f, 0);
    return f;
}

TLongFrame ShortRequest(uint8_t code, std::initializer_list<uint8_t> data) {
    TLongFrame f{};
    f.Code = code;
    for (uint8_t b : data) put(f, b);
    return f;
}

uint16_t TableChecksum(const TCalTable& t) {
    uint16_t crc = 0;
    // Point index 0 is left out; each value adds its four big-endian single bytes to a CRC that
    // starts at 0.
    for (int i = 1; i <= MaxCalPoints; ++i)
        for (uint8_t b : SingleToBE(t.Points[i].Value)) crc = Crc16Update(crc, b);
    return crc;
}

TLongFrame TableHeaderRequest(uint8_t n, const TCalTable& t) {
    TLongFrame f{};
    f.Code = tcTableHeader;
    // The block count goes high byte first: 125 gives 0x00, 0x7D.
    for (uint8_t b : {n, uint8_t(TableBlocks >> 8), uint8_t(TableBlocks & 0xFF), uint8_t(ValuesPerBlock)})
        f.Data[f.Len++] = b;
    AppendSingleBE(f, double(t.Step) / 10.0);  // the step in cm
    f.Data[f.Len++] = uint8_t(t.Crc >> 8);
    f.Data[f.Len++] = uint8_t(t.Crc & 0xFF);
    return f;
}

TLongFrame TableBlockRequest(uint8_t n, const TCalTable& t, int b) {
    if (b < 0 || b >= TableBlocks) throw RangeError();
    TLongFrame f{};
    f.Code = tcTableBlock;
    for (uint8_t x : {n, uint8_t(b >> 8), uint8_t(b & 0xFF)}) f.Data[f.Len++] = x;
    // Block b carries points 32b+1 through 32b+32: block 0 sends 1..32 and block 124 sends
    // 3969..4000.
    for (int i = ValuesPerBlock * b + 1; i <= ValuesPerBlock * (b + 1); ++i) AppendSingleBE(f, t.Points[i].Value);
    return f;
}

std::size_t TakeTerminalLine(const uint8_t* waiting, std::size_t n, TLineBuffer& line, TLongFrame& reply) {
    const std::size_t taken = std::min<std::size_t>(n, LineBufferSize);
    line.Len = int32_t(taken);
    if (taken > 0) std::memcpy(line.Data, waiting, taken);
    // Cleared first, so a line the decoder does not fill leaves code 0 and length 0 rather than
    // the previous reply.
    reply.Code = 0;
    reply.Len = 0;
    DecodeLongReply(line, reply);
    return taken;
}

TerminalReplyEffect ApplyTerminalReply(TConsoleConfig& cfg, uint8_t code, int32_t len, const uint8_t* data) {
    // A negative length reads nothing, and a length past the receive area is cut to its size.
    len = std::clamp<int32_t>(len, 0, LineBufferSize);
    TerminalReplyEffect e;
    e.code = code;
    switch (code) {
    case trGlobalAck:
    case trMdiAck:
        e.kind = TerminalReplyEffect::Ack;
        e.ok = zeroAt(data, len, 0);
        break;
    case trTankAck:
        e.kind = TerminalReplyEffect::Ack;
        // The tank acknowledgement carries its status at byte 1; the global and MDI ones carry it
        // at byte 0.
        e.ok = zeroAt(data, len, 1);
        break;
    case trGlobal:
        e.kind = TerminalReplyEffect::Stored;
        if (len >= 12) {
            cfg.TankCount = data[0];
            cfg.Language = data[1];
            cfg.Units = data[2];
            cfg.DbSaveTime = data[3];
            cfg.RefTemp = data[4];
            std::string id;
            // Each ID character below '0' becomes '<' and each one above 'Z' becomes '>', so a
            // space shows as '<' and a lower-case letter as '>'.
            for (int i = 5; i <= 10; ++i) id += data[i] < '0' ? '<' : data[i] > 'Z' ? '>' : char(data[i]);
            cfg.TerminalId.assign(id);
            cfg.MdiCount = data[11];
        }
        break;
    case trTank:
        e.kind = TerminalReplyEffect::Stored;
        if (len >= TankReplyMin && data[7] >= 1 && data[7] <= MaxTanks) {
            TTankRecord& t = cfg.Tanks[data[7] - 1];
            std::memcpy(t.ProbeId, data, 6);
            t.ProbeAddress = data[6];
            t.TwoSensors = data[8] > 1 ? 1 : 0;
            const uint8_t* b = data + 9;
            for (double* x : payloadFloats(t)) {
                *x = BEBytesToSingle(b[0], b[1], b[2], b[3]);
                b += 4;
            }
            // Low byte first in the reply.
            t.RoFuel = (data[57] + 256.0 * data[58]) / 1000.0;
            t.ProductName.assign(nameFrom(data, len, 59));
        }
        break;
    case trMdi:
        e.kind = TerminalReplyEffect::Stored;
        if (len >= 2 && data[0] >= 1 && data[0] <= MaxMdiUnits) {
            TMdiUnitRecord& u = cfg.Mdi[data[0] - 1];
            u.Address = data[1];
            u.Name.assign(nameFrom(data, len, 2));
        }
        break;
    case trTableHeaderAck:
        e.kind = TerminalReplyEffect::TableHeader;
        e.ok = zeroAt(data, len, 1);
        break;
    case trTableBlockAck:
        e.kind = TerminalReplyEffect::TableBlock;
        // The block number in bytes 1..2 is kept even when the status byte at 3 is missing; ok is
        // then false.
        e.ok = zeroAt(data, len, 3);
        if (len >= 3) {
            e.hasBlock = true;
            e.block = uint16_t(data[1] * 256 + data[2]);
        }
        break;
    case FrameBadEnds:
    // Both frame-check failures map to Resend; any other code leaves kind as Other.
    case FrameInvalid: e.kind = TerminalReplyEffect::Resend; break;
    default: break;
    }
    return e;
}
