// Arbitrary bytes as a probe bus line for the probe program's decoder and its
// helpers.

#include <cstdint>
#include <cstring>
#include <string>

#include "common/tankcfgtypes.h"
#include "fuzzcheck.h"

// The input is decoded as one probe line. The checks are that the decoder writes only within the
// count it reports, that any valid frame survives an encode and decode round trip in both
// decoders, and that the helpers take arbitrary bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    TShortFrame f;
    // The 0xEE fill marks unwritten bytes, so the loop below can prove nothing was written past
    // f.Count.
    std::memset(&f, 0xEE, sizeof f);
    probeprog::DecodeFrameReply(line, f);

    FUZZ_CHECK(f.Count <= ShortFrameMaxData);
    for (int i = f.Count; i < ShortFrameMaxData; ++i) FUZZ_CHECK(f.Data[i] == 0xEE);

    if (f.Code != FrameInvalid) {
        // Every valid reply code is 0x80 or above.
        FUZZ_CHECK(f.Code >= 0x80);
        const std::string again = EncodeFrame(f);
        TShortFrame g;
        std::memset(&g, 0, sizeof g);
        probeprog::DecodeFrameReply(again, g);
        FUZZ_CHECK(g.Code == f.Code && g.Count == f.Count && std::memcmp(g.Data, f.Data, f.Count) == 0);
        // Both decoders agree on upper-case lines.
        DecodeFrameReply(again, g);
        FUZZ_CHECK(g.Code == f.Code && g.Count == f.Count);
    }

    const std::string stripped = StripFrameEnds(line);
    // Stripping removes exactly two characters, or leaves nothing from a line shorter than two.
    FUZZ_CHECK(stripped.size() == (size < 2 ? 0 : size - 2));
    if (size >= 2) {
        (void)HexPairToByteChecked(line[0], line[1]);
        (void)TempFromRaw(data[0], data[1]);
    }
    if (size >= 4) (void)BEBytesToSingleOrZero(data[0], data[1], data[2], data[3]);
    return 0;
}
