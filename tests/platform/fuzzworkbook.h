#pragma once
// What every workbook a reader gives back must hold, and what its refusal must say, whatever
// the bytes were.
#include <cstdint>
#include <string>

#include "platform/workbookfile.h"
#include "tests/common/fuzzcheck.h"

// Well-formed UTF-8, told by the code points it spells: each sequence is taken as long as its
// lead byte says, and its value must need that length and be no surrogate and at most U+10FFFF.
inline bool FuzzValidUtf8(const std::string& s) {
    static const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = s[i];
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > s.size()) return false;
        uint32_t code = len == 1 ? c : c & (0xFFu >> (len + 1));
        for (size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
            code = code << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (code < shortest[len] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return false;
        i += len;
    }
    return true;
}

// `textLimit`: the UTF-8 bytes that all texts together may hold, by the size of the input
// they came from: a reader allocates nothing beyond what the bytes at hand can fill.
inline void FuzzCheckCells(const WorkbookCells& cells, size_t textLimit) {
    size_t text = 0;
    for (const auto& [pos, cell] : cells) {
        FUZZ_CHECK(pos.first >= 1 && pos.first <= MaxSheetRows && pos.second >= 1 && pos.second <= MaxSheetCols);
        FUZZ_CHECK(cell.kind != CellValue::Empty);
        if (cell.kind == CellValue::Text) FUZZ_CHECK(!cell.text.empty() && FuzzValidUtf8(cell.text));
        text += cell.text.size();
    }
    FUZZ_CHECK(text <= textLimit);
}
// A refusal names the file first, as the error box shows it.
inline void FuzzCheckRefusal(const WorkbookError& e, const std::string& path) {
    const std::string what = e.what();
    const std::string head = "Cannot open \"" + path + "\": ";
    FUZZ_CHECK(what.size() > head.size() && what.compare(0, head.size(), head) == 0);
}
