#pragma once
// UTF-8 as the workbook files take and give it: only well-formed sequences count (no overlong
// forms, no encoded surrogates, nothing past U+10FFFF), and a broken one stands for U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>

struct Utf8Sequence {
    size_t length;  // bytes taken: the whole sequence, or the broken part of one (at least 1)
    bool wellFormed;
    char32_t code;  // U+FFFD when broken
};

// The sequence at s[i] (i < s.size()). A broken one takes the longest start of a sequence
// that could still have been well-formed, so that "E2 82 41" is one U+FFFD and then "A".
inline Utf8Sequence Utf8At(std::string_view s, size_t i) {
    const unsigned char lead = s[i];
    if (lead < 0x80) return {1, true, lead};
    size_t length;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong below U+10000
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return {1, false, 0xFFFD};  // a continuation byte, C0, C1 or F5..FF
    }
    char32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = i + k < s.size() ? s[i + k] : 0;
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {k, false, 0xFFFD};
        code = code << 6 | (b & 0x3F);
    }
    return {length, true, code};
}

inline bool IsWellFormedUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const Utf8Sequence q = Utf8At(s, i);
        if (!q.wellFormed) return false;
        i += q.length;
    }
    return true;
}

inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
