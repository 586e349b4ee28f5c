#pragma once
// The two layers of an .xls file, each taking bytes a technician's file may have made up:
// the compound document that holds the workbook stream, and the BIFF5/BIFF8 records of that
// stream. Every length and offset is checked before it is used, and nothing is allocated
// beyond what the bytes at hand can fill.
#include <cstdint>
#include <string>

#include "platform/workbookfile.h"

// Why the bytes cannot be read, as the error box says it after the file's name.
struct XlsFault {
    std::string why;
};

inline constexpr char XlsDamaged[] = "the file is damaged or truncated";

// Little-endian numbers at a byte offset the caller has checked.
inline uint16_t XlsLe16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
inline uint32_t XlsLe32(const std::string& s, size_t at) { return XlsLe16(s, at) | uint32_t(XlsLe16(s, at + 2)) << 16; }

// The "Workbook" (BIFF8) or "Book" (BIFF5) stream of a compound document. Throws XlsFault.
std::string WorkbookStreamOf(const std::string& file);

// The text that cells may be given, in UTF-8 bytes for each byte of the stream: a byte of a
// cell's own text gives at most 3, and a shared string named by many cells is copied into each.
inline constexpr size_t XlsTextPerStreamByte = 16;

// The cells of the first worksheet (by the order of the sheet list) of a workbook stream; the
// texts of an Excel 5 stream through `decode`. Throws XlsFault, also when the cells' texts
// would pass XlsTextPerStreamByte.
WorkbookCells ReadBiffStream(const std::string& stream, CodePageDecoder decode);
