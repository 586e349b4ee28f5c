// The terminal link's requests and replies at their byte offsets, from known answers.

#include <QTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/errors.h"
#include "common/terminalpayload.h"

namespace {

// Allocates the config on the heap and clears every byte with memset, so that byte-for-byte
// comparisons of the whole record, as in shortOrMisnumberedRepliesStoreNothing, start from a known
// all-zero image.
std::unique_ptr<TConsoleConfig> blankConfig() {
    auto c = std::make_unique<TConsoleConfig>();
    std::memset(c.get(), 0, sizeof *c);
    return c;
}

// Copies exactly Len bytes from the frame's Data, so a frame with Len 0 yields an empty array and
// bytes past Len are never compared.
QByteArray dataOf(const TLongFrame& f) { return QByteArray(reinterpret_cast<const char*>(f.Data), f.Len); }

// Passes the reply's size as a signed 32-bit length together with a pointer into the array, which
// must outlive the call.
TerminalReplyEffect apply(TConsoleConfig& c, uint8_t code, const QByteArray& data) {
    return ApplyTerminalReply(c, code, int32_t(data.size()), reinterpret_cast<const uint8_t*>(data.constData()));
}

// Latin-1 maps each byte to exactly one character, so a byte such as 0x7E or 0x00 stays one
// character when compared.
QString text(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Every field of the tank payload gets a value of its own, so that any two swapped show.
void fillTank(TTankRecord& t) {
    // Starts from the record's defaults; the expected bytes in tankRequestBytes, such as the float
    // fields and RoFuel's 037A, come from these defaults plus the three fields set below.
    SetTankDefaults(t);
    t.ProbeAddress = 0x0B;
    t.TwoSensors = 1;
    t.ProductName.assign("DIESEL");
}

}  // namespace

class TestTerminalPayload : public QObject {
    Q_OBJECT
private slots:
    void globalRequestBytes();
    void tankRequestBytes();
    void tankRequestNameAndSensors();
    void mdiRequestBytes();
    void requestsRefuseNumbersOutsideTheRecords();
    void calibrationTableFrames();
    void roFuelWord();
    void globalReplyFields();
    void tankReplyFields();
    void tankReplyRoFuelLowByteFirst();
    void mdiReplyFields();
    void shortOrMisnumberedRepliesStoreNothing();
    void acknowledgements();
    void frameCheckFailuresAskForAResend();
    void receiveAreaTakesAtMost2052();
};

// The payload is one byte each for tank count, language, units, save time and reference
// temperature, then six bytes of terminal id, then the MDI count, as the expected hex shows: 60 is
// 3C and 15 is 0F.
void TestTerminalPayload::globalRequestBytes() {
    auto c = blankConfig();
    c->TankCount = 3;
    c->Language = 2;
    c->Units = 1;
    c->DbSaveTime = 60;
    c->RefTemp = 15;
    c->TerminalId.assign("012345");
    c->TerminalId.assign("AB12");  // positions 5 and 6 keep "45"
    c->MdiCount = 4;
    const TLongFrame f = GlobalRequest(*c);
    QCOMPARE(int(f.Code), 0x02);
    // The id bytes 41 42 31 32 34 35 spell "AB12" followed by the "45" left over from the longer
    // first assignment.
    QCOMPARE(dataOf(f).toHex().toUpper(), QByteArray("0302013C0F414231323435"
                                                     "04"));
}

void TestTerminalPayload::tankRequestBytes() {
    auto c = blankConfig();
    fillTank(c->Tanks[2]);
    // Tank numbers are one-based here: number 3 sends Tanks[2], and byte 7 of the payload carries
    // the 3.
    const TLongFrame f = TankRequest(*c, 3);
    QCOMPARE(int(f.Code), 0x04);
    const QByteArray d = dataOf(f);
    // 59 fixed bytes plus seven for "DIESEL" and its 0 terminator.
    QCOMPARE(d.size(), 66);
    struct At {
        int offset;
        const char* hex;
        const char* field;
    };
    const At expected[] = {
        {0, "0123456789AB", "ProbeId"},
        {6, "0B", "ProbeAddress"},
        {7, "03", "tank number"},
        {8, "02", "two sensors"},
        {9, "453B8000", "SpeedOfWire"},
        {13, "41A00000", "ProbeDistance"},
        {17, "46ABE000", "Capacity"},
        {21, "42B40000", "MaxFuel"},
        {25, "41C80000", "LowFuel"},
        {29, "41900000", "FuelAlarm"},
        {33, "41200000", "WaterAlarm"},
        {37, "3F7FBE77", "TkFuel"},
        {41, "40F66666", "AuxValue"},
        {45, "3FC00000", "Sensor1Distance"},
        {49, "3FCCCCCD", "Sensor2Distance"},
        {53, "432A0000", "Diameter"},
        {57, "037A", "RoFuel, high byte first"},
        {59, "44494553454C00", "ProductName"},
    };
    for (const At& a : expected) {
        const QByteArray want = QByteArray::fromHex(a.hex);
        // Each field is checked at its own offset, so a wrong offset reports the field's name
        // rather than a bare mismatch.
        QVERIFY2(d.mid(a.offset, want.size()) == want, a.field);
    }
}

void TestTerminalPayload::tankRequestNameAndSensors() {
    auto c = blankConfig();
    TTankRecord& t = c->Tanks[0];
    fillTank(t);
    t.TwoSensors = 0;
    struct Case {
        const char* name;
        int len;
        QByteArray tail;
    };
    // Each case gives the name, the expected frame length and the bytes from offset 59 on: the
    // name is cut at 20 bytes, and gets a 0 terminator only when it is shorter than 20, so 25 or
    // 20 characters give 59 + 20 = 79, 19 characters give 59 + 19 + 1 = 79, "DIESL" gives 59 + 6 =
    // 65 and an empty name gives 60.
    for (const Case& k : {Case{"ABCDEFGHIJKLMNOPQRSTUVWXY", 79, "ABCDEFGHIJKLMNOPQRST"},
                          Case{"ABCDEFGHIJKLMNOPQRST", 79, "ABCDEFGHIJKLMNOPQRST"},
                          Case{"ABCDEFGHIJKLMNOPQRS", 79, QByteArray("ABCDEFGHIJKLMNOPQRS\0", 20)},
                          Case{"DIESL", 65, QByteArray("DIESL\0", 6)}, Case{"", 60, QByteArray(1, '\0')}}) {
        t.ProductName.assign(k.name);
        const TLongFrame f = TankRequest(*c, 1);
        QCOMPARE(f.Len, k.len);
        QCOMPARE(dataOf(f).mid(59), k.tail);
        // With TwoSensors cleared, byte 8 carries 1; the full request above sends 02 when
        // TwoSensors is 1.
        QCOMPARE(int(f.Data[8]), 1);
    }
}

void TestTerminalPayload::mdiRequestBytes() {
    auto c = blankConfig();
    c->Mdi[2].Address = 7;
    c->Mdi[2].Name.assign("Gate");
    const TLongFrame f = MdiRequest(*c, 3);
    QCOMPARE(int(f.Code), 0x08);
    // An MDI payload is its one-based number, its address, then the name and a 0 terminator, so
    // "Gate" makes seven bytes.
    QCOMPARE(dataOf(f), QByteArray("\x03\x07Gate\0", 7));
    c->Mdi[0].Name.assign("");
    // An empty name still sends its terminator, giving three bytes.
    QCOMPARE(dataOf(MdiRequest(*c, 1)), QByteArray("\x01\x00\x00", 3));
    // ShortRequest sends the code with only the listed bytes; 16 goes out as the single byte 0x10.
    const TLongFrame g = ShortRequest(tcGetTank, {16});
    QCOMPARE(int(g.Code), 0x05);
    QCOMPARE(dataOf(g), QByteArray("\x10"));
}

void TestTerminalPayload::requestsRefuseNumbersOutsideTheRecords() {
    auto c = blankConfig();
    // Tank and MDI numbers 1 to 16 are valid, so 0, 17 and -1 fall outside the sixteen records and
    // throw instead of reading past them.
    for (int n : {0, 17, -1}) {
        QVERIFY_THROWS_EXCEPTION(RangeError, TankRequest(*c, n));
        QVERIFY_THROWS_EXCEPTION(RangeError, MdiRequest(*c, n));
    }
    // A double that no float holds (a loaded file's) overflows; the float maximum goes as it is.
    c->Tanks[0].Diameter = 3.5e38;
    // 3.5e38 lies above FLT_MAX, about 3.4028e38, so narrowing the double to a float fails with
    // AppError instead of sending an infinity.
    QVERIFY_THROWS_EXCEPTION(AppError, TankRequest(*c, 1));
    c->Tanks[0].Diameter = -double(FLT_MAX);
    // Minus FLT_MAX is exactly representable and goes out big-endian as FF7FFFFF at the Diameter
    // offset 53.
    QCOMPARE(dataOf(TankRequest(*c, 1)).mid(53, 4), QByteArray::fromHex("FF7FFFFF"));
}

void TestTerminalPayload::calibrationTableFrames() {
    auto c = blankConfig();
    TCalTable& t = c->Tanks[2].CalTable;
    // An all-zero table checks to 0, and setting only Points[0] leaves the checksum at the same
    // 0x9F61 that Points[1] alone gives.
    QCOMPARE(int(TableChecksum(t)), 0);
    t.Points[1].Value = 1.0f;
    t.Points[0].Value = 5.0f;  // the origin point is not sent
    QCOMPARE(int(TableChecksum(t)), 0x9F61);

    // A ramp table whose point i holds i, with a step of 1 mm: 0.1 cm, 3D CC CC CD.
    t.Step = 1.0f;
    t.Count = 10;  // the points past Count go as they stand
    for (int i = 0; i <= MaxCalPoints; ++i) t.Points[i].Value = float(i);
    t.Crc = 0xA1B2;
    const TLongFrame h = TableHeaderRequest(3, t);
    QCOMPARE(int(h.Code), int(tcTableHeader));
    // The header is the tank number, the block count 007D (125, the blocks numbered 0 to 124
    // below), 20 for 32 points per block, the step as a big-endian float and the stored CRC sent
    // unchanged.
    QCOMPARE(dataOf(h), QByteArray::fromHex("03 007D 20 3DCCCCCD A1B2"));

    auto single = [](float v) {
        const auto b = SingleToBE(v);
        return QByteArray(reinterpret_cast<const char*>(b.data()), 4);
    };
    for (int b : {0, 1, 124}) {
        const TLongFrame f = TableBlockRequest(3, t, b);
        QCOMPARE(int(f.Code), int(tcTableBlock));
        const QByteArray d = dataOf(f);
        QCOMPARE(d.size(), 131);
        // Each block starts with the tank number and a two-byte block number, high byte first, so
        // block 124 starts 03 00 7C.
        QCOMPARE(d.left(3), QByteArray::fromHex("03 00") + char(b));
        // Block b carries points 32b+1 to 32b+32 as big-endian floats; with the ramp, block 1
        // starts with 33.0 and 34.0, and the origin point 0 never appears.
        QCOMPARE(d.mid(3, 8), single(float(32 * b + 1)) + single(float(32 * b + 2)));
        QCOMPARE(d.right(4), single(float(32 * b + 32)));
        // 3 header bytes plus 32 points of 4 bytes make the 131 data bytes; the encoded frame
        // comes to 270 bytes.
        QCOMPARE(int(EncodeLongFrame(f).Len), 270);
    }
    // Blocks run from 0 to 124 only, so -1 and 125 both throw.
    QVERIFY_THROWS_EXCEPTION(RangeError, TableBlockRequest(3, t, -1));
    QVERIFY_THROWS_EXCEPTION(RangeError, TableBlockRequest(3, t, 125));
}

void TestTerminalPayload::roFuelWord() {
    // RoFuel goes as thousandths in a 16-bit word: 0.89 times 1000 is 890.
    QCOMPARE(RoFuelWord(0.89), uint16_t(890));
    QCOMPARE(RoFuelWord(0.8999), uint16_t(899));  // truncated, not rounded
    // 65.537 gives 65537, which is 0x10001, and keeping the low 16 bits leaves 1.
    QCOMPARE(RoFuelWord(65.537), uint16_t(1));    // only the low 16 bits travel
    // Negative values truncate toward zero to -1, which wraps to 0xFFFF in 16 bits.
    QCOMPARE(RoFuelWord(-0.001), uint16_t(0xFFFF));
    QCOMPARE(RoFuelWord(-0.0019), uint16_t(0xFFFF));  // toward zero
    // NaN and infinity both give 0 rather than an undefined conversion.
    QCOMPARE(RoFuelWord(std::nan("")), uint16_t(0));
    QCOMPARE(RoFuelWord(INFINITY), uint16_t(0));
}

void TestTerminalPayload::globalReplyFields() {
    auto c = blankConfig();
    c->TerminalId.assign("ABCDEFGHIJKL");
    // Bytes 1E and 14 give the save time 30 and the reference temperature 20; the six id bytes
    // follow, and the twelfth byte gives the MDI count 7.
    const auto e = apply(*c, trGlobal, QByteArray::fromHex("05 01 00 1E 14 61 20 31 42 7E 5A 07"));
    QCOMPARE(e.kind, TerminalReplyEffect::Stored);
    QCOMPARE(int(c->TankCount), 5);
    QCOMPARE(int(c->Language), 1);
    QCOMPARE(int(c->Units), 0);
    QCOMPARE(int(c->DbSaveTime), 30);
    QCOMPARE(int(c->RefTemp), 20);
    // As the two replies show, id bytes below '0' come back as '<' and those above 'Z' as '>', so
    // 61, 20 and 7E become '>', '<' and '>', and the stored id holds just these six characters.
    QCOMPARE(text(c->TerminalId.str()), QStringLiteral("><1B>Z"));
    QCOMPARE(int(c->MdiCount), 7);
    // "0" and "Z" themselves stand.
    apply(*c, trGlobal, QByteArray::fromHex("01 00 01 01 01 30 2F 5A 5B 39 3A 00"));
    QCOMPARE(text(c->TerminalId.str()), QStringLiteral("0<Z>9:"));
    QCOMPARE(int(c->Units), 1);
}

void TestTerminalPayload::tankReplyFields() {
    auto c = blankConfig();
    const QByteArray reply = QByteArray::fromHex(
                                 "112233445566 0D 04 02"
                                 "3F800000 40000000 40400000 40800000 40A00000 40C00000"
                                 "40E00000 41000000 41100000 41200000 41300000 41400000"
                                 "7A03") +
                             QByteArray("GAS\0junk", 8);
    QCOMPARE(reply.size(), 67);
    // Byte 7 holds 04, so the reply lands in Tanks[3].
    const auto e = apply(*c, trTank, reply);
    QCOMPARE(e.kind, TerminalReplyEffect::Stored);
    const TTankRecord& t = c->Tanks[3];
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(t.ProbeId), 6), QByteArray::fromHex("112233445566"));
    QCOMPARE(int(t.ProbeAddress), 13);
    QCOMPARE(int(t.TwoSensors), 1);
    const double floats[12] = {t.SpeedOfWire, t.ProbeDistance,   t.Capacity,        t.MaxFuel,
                               t.LowFuel,     t.FuelAlarm,       t.WaterAlarm,      t.TkFuel,
                               t.AuxValue,    t.Sensor1Distance, t.Sensor2Distance, t.Diameter};
    for (int i = 0; i < 12; ++i) QCOMPARE(floats[i], double(i + 1));
    // RoFuel arrives low byte first: 7A 03 is 0x037A, which is 890, divided by 1000 gives 0.89.
    QCOMPARE(t.RoFuel, 0.89);
    QCOMPARE(text(t.ProductName.str()), QStringLiteral("GAS"));
    // Only tank 4 was written.
    const TTankRecord zero{};
    for (int n : {0, 1, 2, 4, 15}) QVERIFY(std::memcmp(&c->Tanks[n], &zero, sizeof zero) == 0);

    // Byte 8 above 1 means two sensors; 1 and 0 mean one.
    QByteArray r = reply;
    // Byte 8 maps to TwoSensors as greater than 1, so the 02 a request sends means two sensors
    // while 1 and 0 mean one.
    for (int b8 : {3, 1, 0}) {
        r[8] = char(b8);
        apply(*c, trTank, r);
        QCOMPARE(bool(t.TwoSensors), b8 > 1);
    }
    // A name runs to the end of the data when it has no 0 byte, and stops at 20 characters.
    apply(*c, trTank, reply.left(59) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QCOMPARE(text(t.ProductName.str()), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    apply(*c, trTank, reply.left(59));
    QCOMPARE(text(t.ProductName.str()), QString());
}

void TestTerminalPayload::tankReplyRoFuelLowByteFirst() {
    auto c = blankConfig();
    fillTank(c->Tanks[0]);
    // The request's own bytes (high byte first) read back as another value.
    const TLongFrame request = TankRequest(*c, 1);
    apply(*c, trTank, dataOf(request));
    // The request writes 890 high byte first as 03 7A; read low byte first that is 0x7A03, 31235,
    // so RoFuel becomes 31.235 while one-byte fields such as ProbeAddress survive the round trip.
    QCOMPARE(c->Tanks[0].RoFuel, 31.235);
    QCOMPARE(int(c->Tanks[0].ProbeAddress), 0x0B);
}

void TestTerminalPayload::mdiReplyFields() {
    auto c = blankConfig();
    // The MDI reply is number, address and name; number 2 fills Mdi[1], and the 'x' after the
    // terminator is dropped.
    auto e = apply(*c, trMdi, QByteArray("\x02\x04Pump\0x", 7));
    QCOMPARE(e.kind, TerminalReplyEffect::Stored);
    QCOMPARE(int(c->Mdi[1].Address), 4);
    QCOMPARE(text(c->Mdi[1].Name.str()), QStringLiteral("Pump"));
    // Number 0x10 is the last valid record, and a 30-byte name without a terminator is cut to 20
    // characters.
    apply(*c, trMdi, QByteArray("\x10\x0F") + QByteArray(30, 'n'));
    QCOMPARE(int(c->Mdi[15].Address), 15);
    QCOMPARE(c->Mdi[15].Name.str(), std::string(20, 'n'));
}

void TestTerminalPayload::shortOrMisnumberedRepliesStoreNothing() {
    auto c = blankConfig();
    const QByteArray before(reinterpret_cast<const char*>(c.get()), sizeof *c);
    auto same = [&] { return QByteArray(reinterpret_cast<const char*>(c.get()), sizeof *c) == before; };
    // 59 bytes is the shortest tank reply that is read at all; 0x55 fills every field so that any
    // stored value would show.
    QByteArray tank(59, '\x55');
    for (int n : {0, 17, 255}) {
        tank[7] = char(n);
        // A tank number outside 1 to 16 still reports Stored, but leaves every byte of the config
        // unchanged.
        QCOMPARE(apply(*c, trTank, tank).kind, TerminalReplyEffect::Stored);
        QVERIFY(same());
    }
    tank[7] = 1;
    // One byte short of the 59-byte minimum.
    apply(*c, trTank, tank.left(58));
    // A global reply needs twelve bytes, so eleven store nothing.
    apply(*c, trGlobal, QByteArray(11, '\x09'));
    apply(*c, trMdi, QByteArray(1, '\x01'));
    // MDI numbers 17 and 0 are both outside the records and are dropped.
    apply(*c, trMdi,
          QByteArray("\x11\x03"
                     "AB",
                     4));
    apply(*c, trMdi,
          QByteArray("\x00\x03"
                     "AB",
                     4));
    QVERIFY(same());
    // A negative length reads nothing.
    QCOMPARE(ApplyTerminalReply(*c, trTank, -5, reinterpret_cast<const uint8_t*>(tank.constData())).kind,
             TerminalReplyEffect::Stored);
    QVERIFY(same());
}

void TestTerminalPayload::acknowledgements() {
    auto c = blankConfig();
    struct Case {
        uint8_t code;
        QByteArray data;
        TerminalReplyEffect::Kind kind;
        bool ok;
    };
    // Each case pairs a reply code and data with the expected kind and ok flag: a global ack is ok
    // only on a single 0 byte, a tank ack needs two bytes with a 0 second byte, an MDI ack a 0
    // first byte, a table header ack a 0 second byte, and an unknown code such as 0x90 gives Other
    // with ok false.
    const Case cases[] = {
        {trGlobalAck, QByteArray(1, '\0'), TerminalReplyEffect::Ack, true},
        {trGlobalAck, QByteArray(1, '\1'), TerminalReplyEffect::Ack, false},
        {trGlobalAck, QByteArray(), TerminalReplyEffect::Ack, false},
        {trTankAck, QByteArray("\x03\x00", 2), TerminalReplyEffect::Ack, true},
        {trTankAck, QByteArray("\x00\x03", 2), TerminalReplyEffect::Ack, false},
        {trTankAck, QByteArray(1, '\0'), TerminalReplyEffect::Ack, false},
        {trMdiAck, QByteArray("\x00\x05", 2), TerminalReplyEffect::Ack, true},
        {trMdiAck, QByteArray("\x02\x00", 2), TerminalReplyEffect::Ack, false},
        {trTableHeaderAck, QByteArray("\x02\x00", 2), TerminalReplyEffect::TableHeader, true},
        {trTableHeaderAck, QByteArray("\x00\x01", 2), TerminalReplyEffect::TableHeader, false},
        {trTableHeaderAck, QByteArray(1, '\0'), TerminalReplyEffect::TableHeader, false},
        {0x90, QByteArray(1, '\0'), TerminalReplyEffect::Other, false},
    };
    for (const Case& k : cases) {
        const auto e = apply(*c, k.code, k.data);
        QCOMPARE(e.kind, k.kind);
        QCOMPARE(e.ok, k.ok);
        QCOMPARE(int(e.code), int(k.code));
    }
    // Bytes 1 and 2 form the block number high byte first, 0x0102 = 258, and the 0 in byte 3 makes
    // it ok.
    auto e = apply(*c, trTableBlockAck, QByteArray::fromHex("02 01 02 00"));
    QVERIFY(e.kind == TerminalReplyEffect::TableBlock && e.ok && e.hasBlock);
    QCOMPARE(int(e.block), 258);
    // Three bytes still yield the block number 7, but without a status byte the ack is not ok.
    e = apply(*c, trTableBlockAck, QByteArray::fromHex("02 00 07"));
    QVERIFY(!e.ok && e.hasBlock);
    QCOMPARE(int(e.block), 7);
    // A nonzero status byte makes the ack not ok.
    e = apply(*c, trTableBlockAck, QByteArray::fromHex("02 00 07 05"));
    QVERIFY(!e.ok);
    // Two bytes are too few to hold a block number, so hasBlock stays false.
    e = apply(*c, trTableBlockAck, QByteArray::fromHex("02 00"));
    QVERIFY(!e.ok && !e.hasBlock);
}

void TestTerminalPayload::frameCheckFailuresAskForAResend() {
    auto c = blankConfig();
    // Both framing failures ask for a resend whatever the data.
    QCOMPARE(apply(*c, FrameInvalid, {}).kind, TerminalReplyEffect::Resend);
    QCOMPARE(apply(*c, FrameBadEnds, {}).kind, TerminalReplyEffect::Resend);
}

void TestTerminalPayload::receiveAreaTakesAtMost2052() {
    TLineBuffer line{};
    TLongFrame reply{};
    // A line runs from carriage return to line feed, and all 10 bytes are consumed and decoded
    // into a one-byte global ack reply.
    const std::string good = "\r820063F1\n";
    QCOMPARE(TakeTerminalLine(reinterpret_cast<const uint8_t*>(good.data()), good.size(), line, reply), good.size());
    QCOMPARE(line.Len, 10);
    QCOMPARE(int(reply.Code), int(trGlobalAck));
    QCOMPARE(reply.Len, 1);
    QCOMPARE(int(reply.Data[0]), 0);
    // Ending with a carriage return instead of a line feed is reported as FrameBadEnds.
    const std::string badEnd = "\r820063F1\r";
    TakeTerminalLine(reinterpret_cast<const uint8_t*>(badEnd.data()), badEnd.size(), line, reply);
    QCOMPARE(int(reply.Code), int(FrameBadEnds));
    // A run with no complete line is cut off once the line buffer holds 2052 bytes; the rest stays
    // unread and the reply is marked invalid.
    const std::string flood(3000, '\n');
    QCOMPARE(TakeTerminalLine(reinterpret_cast<const uint8_t*>(flood.data()), flood.size(), line, reply),
             std::size_t(2052));
    QCOMPARE(line.Len, 2052);
    QCOMPARE(int(reply.Code), int(FrameInvalid));
    // With no input nothing is consumed, the line buffer restarts at length 0 and the reply code
    // keeps FrameInvalid.
    QCOMPARE(TakeTerminalLine(nullptr, 0, line, reply), std::size_t(0));
    QCOMPARE(line.Len, 0);
    QCOMPARE(int(reply.Code), int(FrameInvalid));
}

QTEST_APPLESS_MAIN(TestTerminalPayload)
#include "tst_terminalpayload.moc"
