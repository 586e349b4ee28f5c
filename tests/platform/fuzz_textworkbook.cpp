// The text workbook reader on any bytes: it takes every text, so nothing may be refused. A byte
// gives at most three of UTF-8 (as Windows-1251).
#include <cstdint>

#include "tests/platform/fuzzworkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCheckCells(ParseTextWorkbook(std::string(reinterpret_cast<const char*>(data), size)), 3 * size);
    return 0;
}
