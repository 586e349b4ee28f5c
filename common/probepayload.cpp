/*
 * Decodes bus replies and turns probe readings into levels and speed-of-wire calibration figures.
 * Every reply is read through Bytes, which yields 0 for any position beyond the frame's count.
 * DecodeMarvaneReply passes the frame to decodeProbe or decodeModule by its device byte, and
 * DecodeOstrelReply reads probe frames alone. Each decoder fills a reply whose fields keep their
 * defaults unless the code sets them. The calibration helpers are separate arithmetic over samples
 * the caller has collected.
 */
#include "common/probepayload.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Data byte k of a reply; positions beyond its count read as 0, whatever the frame holds there.
class Bytes {
public:
    // Holds a reference, not a copy, so the frame must outlive the Bytes object, as it does inside
    // each decoder here.
    explicit Bytes(const TShortFrame& f) : f_(f) {}
    uint8_t operator[](int k) const { return k < f_.Count && k < ShortFrameMaxData ? f_.Data[k] : 0; }

    // Bytes from..from+2 as a 24-bit big-endian number.
    int32_t raw24(int from) const { return BEBytesToLongInt(0, (*this)[from], (*this)[from + 1], (*this)[from + 2]); }

    // Six bytes from 0 as two hexadecimal digits each.
    std::string serial() const {
        std::string sn;
        for (int k = 0; k < 6; ++k) sn += ByteToHex((*this)[k]);
        return sn;
    }

    // Reads bytes 0..3 as a big-endian float, with FF FF FF FF giving 0, which the Ostrel speed
    // and length clamps then lift to 2999 and 500.
    double floatOrZero() const { return BEBytesToSingleOrZero((*this)[0], (*this)[1], (*this)[2], (*this)[3]); }

private:
    const TShortFrame& f_;
};

// A zero byte gives 40 ms and any other byte gives 20 ms, e.g. 0x05 gives 20.
int periodOf(uint8_t b) { return b ? 20 : 40; }

void decodeProbe(const TShortFrame& frame, MarvaneBusReply& r) {
    using K = MarvaneBusReply;
    const Bytes d(frame);
    switch (frame.Code) {
    case prData:
        r.kind = K::Measurement;
        r.measurement.sensor1 = d.raw24(0);
        r.measurement.sensor2 = d.raw24(3);
        // Byte 6 is not read.
        r.volumeLevel = d[7];
        r.periodMs = periodOf(d[8]);
        // Byte 10 is passed as the high byte and byte 9 as the low byte.
        r.measurement.temperature = TempFromRaw(d[10], d[9]);
        r.measurement.lm75Degrees = d[10];
        r.measurement.status = d[11];
        break;
    case prIdentify: r.kind = K::Identify; break;
    case prAddressSet: r.kind = K::AddressSet; break;
    case prPeriod1:
    case prPeriod2:
        r.kind = K::Period;
        r.periodMs = periodOf(d[0]);
        break;
    case prMeasureError: r.kind = K::MeasureError; break;
    case prVolumeLevel:
        r.kind = K::VolumeLevel;
        r.volumeLevel = d[0];
        break;
    case prSensors:
        r.kind = K::Sensors;
        r.sensor2Shown = d[0] != 1;
        break;
    case prSerial:
        r.kind = K::Serial;
        r.serial = d.serial();
        break;
    case prSowDigits: {
        r.kind = K::SowDigits;
        std::string digits;
        // Bytes beyond the frame's count join the text as '\0' characters rather than being
        // dropped.
        for (int k = 0; k < 4; ++k) digits += char(d[k]);
        // Four characters cannot make a number whose hundredfold leaves 32 bits.
        r.speedOfWire = 100 * ParseInt(digits);
        break;
    }
    case prSowAck1:
    case prSowAck2:
    case prSowAck3:
    case prSowAck4: r.kind = K::SowAck; break;
    // FrameBadEnds matches no case here, so it falls to default and the kind stays Ignored.
    case FrameInvalid: r.kind = K::ProbeCrcError; break;
    default: break;
    }
}

void decodeModule(const TShortFrame& frame, MarvaneBusReply& r) {
    const Bytes d(frame);
    if (frame.Code == FrameInvalid) {
        r.kind = MarvaneBusReply::ModuleCrcError;
        return;
    }
    if (frame.Code != mrData) return;
    r.kind = MarvaneBusReply::ModuleData;
    ModuleReading& m = r.module;
    // The byte is offset by 25, so 0 gives -25 and 60 gives 35.
    m.temperature = int(d[0]) - 25;
    m.analog = d[2];
    // Bit 2 is not an input.
    for (int i = 0; i < 5; ++i) m.inputs[std::size_t(i)] = BitText(d[1], uint8_t(0x80 >> i));
    m.relays = {(d[1] & 0x01) != 0, (d[1] & 0x02) != 0};
}

}  // namespace

MarvaneBusReply DecodeMarvaneReply(const TShortFrame& frame) {
    MarvaneBusReply r;
    r.code = frame.Code;
    // The high nibble carries the sequence number, so an address byte of 0x3A gives address 10.
    r.address = frame.Addr & 15;
    if (frame.Device == DevProbe)
        decodeProbe(frame, r);
    else if (frame.Device == DevLeakModule)
        decodeModule(frame, r);
    else
        r.kind = MarvaneBusReply::ForeignDevice;
    return r;
}

// The product is formed in double, so no int32 overflow can occur. A speed of 290000 cm/s with raw
// 1000000 gives 2900 mm.
double MarvaneLevelMm(int32_t raw, int32_t speedCmPerS) { return double(speedCmPerS) * raw / 100000000.0; }

OstrelReply DecodeOstrelReply(const TShortFrame& frame) {
    using K = OstrelReply;
    OstrelReply r;
    r.code = frame.Code;
    // Unlike Marvane, a FrameInvalid code is not reported and comes back as Ignored.
    if (frame.Device != DevProbe) return r;
    const Bytes d(frame);
    switch (frame.Code) {
    case rspData:
        r.kind = K::Measurement;
        r.raw1 = d.raw24(0);
        r.raw2 = d.raw24(3);
        // d6..d8 are not used.
        r.temperature = TempFromRaw(d[10], d[9]);
        r.status = d[11];
        break;
    case rspIdentify: r.kind = K::Identify; break;
    case rspStatus:
        r.kind = K::Status;
        r.status = d[11];
        break;
    case rspFloats:
        r.kind = K::Floats;
        r.sensor2Shown = d[0] != 1;
        break;
    case rspTemp:
        // A sensor number other than 1..4 names no field.
        if (d[2] >= 1 && d[2] <= 4) {
            r.kind = K::Temperature;
            r.tempSensor = d[2];
            r.temperature = TempFromRaw(d[1], d[0]);
        }
        break;
    case rspSerial:
        r.kind = K::Serial;
        r.serial = d.serial();
        break;
    case rspSpeed: {
        r.kind = K::Speed;
        const double v = d.floatOrZero();
        // A NaN fails both comparisons and is caught only by isnan. For example, 3600 gives 3000,
        // 2000 gives 2999 and 3200 stays 3200.
        r.wireSpeed = v >= 3500 ? 3000.0 : (v <= 2500 || std::isnan(v)) ? 2999.0 : v;
        break;
    }
    case rspLength: {
        r.kind = K::Length;
        const double v = d.floatOrZero();
        r.probeLength = v >= 8001 ? 8000.0 : (v <= 499 || std::isnan(v)) ? 500.0 : v;
        break;
    }
    case rspDigFilter:
        r.kind = K::DigFilter;
        // A byte of 11 or more gives 0.
        r.digFilter = d[0] <= 10 ? d[0] : 0;
        break;
    default: break;
    }
    return r;
}

double OstrelLevelMm(int32_t raw, double speedMPerS) { return raw * speedMPerS / 1000000.0; }

// ---------------------------------------------------------------------------
// Speed-of-wire calibration

namespace {
bool fits32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }
}  // namespace

// Sorting a copy leaves the caller's samples untouched. With samples 1..16 the sorted indexes
// 4..11 hold 12 down to 5, whose sum of 68 divided by 8 gives 8.
int32_t SowPointValue(const int32_t (&samples)[17]) {
    int32_t sorted[16];
    std::copy_n(samples, 16, sorted);
    std::sort(sorted, sorted + 16, std::greater<int32_t>());
    int64_t sum = 0;
    for (int i = 4; i < 12; ++i) sum += sorted[i];
    // Eight readings of 24 bits each cannot leave 32 bits.
    return int32_t(sum / 8);
}

std::optional<int32_t> SowSpeed(int32_t point1, int32_t point2, int32_t distance) {
    const int64_t diff = int64_t(point2) - int64_t(point1);
    if (!fits32(diff)) return std::nullopt;
    int64_t speed = 0;
    if (diff != 0) {
        // A difference of 1 gives 10^10, which fails fits32. A difference of 4000000 gives 2500,
        // and with a distance of 1000 the result is 25000.
        speed = int64_t(10000000000LL) / diff;
        if (!fits32(speed)) return std::nullopt;
    }
    const int64_t product = speed * int64_t(distance);
    if (!fits32(product)) return std::nullopt;
    return int32_t(product / 100);
}

int32_t OstrelPointSum(std::array<int32_t, 17>& samples) {
    // Slot 0 is left out of the sort, and the caller's array is reordered in place.
    std::sort(samples.begin() + 1, samples.end());
    int32_t sum = 0;
    // Indexes 4..13 are the ten middle values, which skip slots 1..3 and 14..16.
    for (std::size_t i = 4; i <= 13; ++i) sum += samples[i];
    return sum;
}

TwoPointResult TwoPointCalibration(int32_t sum1, int32_t sum2, double p1, double p2) {
    TwoPointResult r;
    r.larger = std::max(sum1, sum2);
    r.smaller = std::min(sum1, sum2);
    // Dividing the sum difference by 10 turns a sum of ten samples into an average reading.
    const double d = (r.larger - r.smaller) / 10.0;
    if (d == 0) return r;
    r.found = true;
    r.speed = (p2 - p1) * (1000000.0 / d);
    // Here smaller / 10 is the average reading, so this is the OstrelLevelMm level of that reading
    // plus p2. For example, sums of 2000000 and 1000000 with p1 = 100 and p2 = 1100 give a speed
    // of 10000 and a length of 2100.
    r.length = r.smaller * r.speed / 10000000.0 + p2;
    return r;
}
