/*
 * Converts between UTF-8 and a single-byte code page in which bytes below 0x80 pass through
 * unchanged and the rest map through one 128-entry table of code points. Decoding never fails, as
 * every byte has an entry; encoding searches the same table linearly and writes '?' for any code
 * point it lacks and for each malformed UTF-8 sequence.
 */
#include "common/cp1251.h"

#include <cstdint>

namespace {

// Code points of bytes 0x80..0xFF.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Only one- to three-byte forms are needed: inputs are ASCII or char16_t table entries.
void putUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Returns the index of the first matching entry plus 0x80.
char toCp1251(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Bytes from the table take two or three UTF-8 bytes each, so this reserve is a starting size,
    // not a bound.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        putUtf8(out, b < 0x80 ? char32_t{b} : char32_t{kHigh[b - 0x80]});
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int len;
        char32_t c;
        char32_t min;
        // 0xC0, 0xC1 and 0xF5 and above fall to the else branch: they can only start overlong or
        // out-of-range sequences.
        if (lead >= 0xC2 && lead <= 0xDF) {
            len = 2, c = lead & 0x1F, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            len = 3, c = lead & 0x0F, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // Four-byte sequences decode fully but lie beyond any char16_t entry, so they end as
            // '?'.
            len = 4, c = lead & 0x07, min = 0x10000;
        } else {
            out.push_back('?');  // stray continuation byte or invalid lead
            ++i;
            continue;
        }
        int k = 1;
        // A byte that is not a continuation ends the sequence early and is read again as a new
        // lead: E2 82 41 gives '?' then 'A'.
        while (k < len && i + static_cast<std::size_t>(k) < n && (at(i + static_cast<std::size_t>(k)) & 0xC0) == 0x80) {
            c = (c << 6) | (at(i + static_cast<std::size_t>(k)) & 0x3F);
            ++k;
        }
        i += static_cast<std::size_t>(k);
        // Truncated, overlong, surrogate or beyond Unicode: one '?' for the whole sequence.
        if (k < len || c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            out.push_back('?');
        else
            out.push_back(toCp1251(c));
    }
    return out;
}
