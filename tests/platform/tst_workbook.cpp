// Workbook files: what the BIFF8 writer puts out, read back by xlrd and by our reader;
// workbooks other programs wrote; the records of a workbook stream one by one; text workbooks;
// bad and hostile files; the real application object's calls.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "common/numtext.h"
#include "platform/workbook.h"
#include "platform/xlsread.h"
#include "tests/platform/xlrdsheet.h"

namespace {

// Joins a file name to the test data folder that the build passes in as TANKCFG_TEST_DATA. For
// example, data("calc_table.xls") gives that folder followed by "/calc_table.xls".
QString data(const char* name) { return QStringLiteral(TANKCFG_TEST_DATA "/") + QLatin1String(name); }

// Counts this process's open descriptors by listing /proc/self/fd, so it needs that folder to
// exist. Tests take the count before and after a read or save and require it to be unchanged,
// which shows that every path, failing ones included, closed its file.
int openFiles() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal cells, numbers to the bit.
bool sameCells(const WorkbookCells& a, const WorkbookCells& b) {
    // Both maps are ordered by cell, so once the sizes agree, walking them side by side pairs the
    // same positions. Text and number are both compared whatever the kind, so a stray number
    // behind a text cell also counts as a difference.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.kind != j->second.kind || i->second.text != j->second.text ||
            !sameBits(i->second.number, j->second.number))
            return false;
    }
    return true;
}

// An export as xlrd reads it must hold exactly the cells written.
void checkXlrdReads(const QString& path, const WorkbookCells& want) {
    // The sheet is read as xlrd reads it; ok false means that read failed, and error carries its
    // message.
    const XlrdSheet x(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    QCOMPARE(x.others, 0);
    QVERIFY(sameCells(x.cells, want));
}

// Workbook streams record by record, for the reader's cases that no program we have writes.
struct Biff {
    // The stream built so far. Every helper appends to it low byte first, the byte order of the
    // workbook format.
    std::string s;
    void u8(unsigned v) { s += char(v & 0xFF); }
    void u16(unsigned v) { u8(v), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    // Writes the eight bytes of the double's bit pattern, low word first, so a value such as -0.1
    // is stored exactly as the reader must return it.
    void f64(double x) {
        uint64_t b;
        std::memcpy(&b, &x, 8);
        u32(uint32_t(b)), u32(uint32_t(b >> 32));
    }
    void raw(const std::string& b) { s += b; }
    // A record is its 16-bit type, its 16-bit data length and then the data. Only the low 16 bits
    // of the length are written, so callers keep each record's data under 65536 bytes.
    void rec(unsigned type, const std::string& data) {
        u16(type), u16(unsigned(data.size()));
        s += data;
    }
    static std::string le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
    static std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
    // The common head of a cell record: the zero-based row and column from the one-based ones the
    // tests use, then the format index 15. For example, cell(4, 2) writes row 3 and column 1.
    static std::string cell(int row, int col) { return le16(unsigned(row - 1)) + le16(unsigned(col - 1)) + le16(15); }
    // The data of a BOF record: the version (0x0600 for BIFF8, 0x0500 for BIFF5 here) and the
    // substream kind, padded with twelve zero bytes to sixteen in all.
    static std::string bof(unsigned version, unsigned kind) {
        return le16(version) + le16(kind) + std::string(12, '\0');
    }
    // Globals with one worksheet entry (type 0), then the sheet's BOF: the caller adds the
    // sheet's records and its EOF. `globals` goes before the sheet list, `sst` after it.
    static Biff workbook(bool biff8, const std::string& globals = {}, const std::string& sst = {},
                         const std::string& otherSheets = {}) {
        Biff g;
        const unsigned v = biff8 ? 0x0600 : 0x0500;
        // Kind 0x0005 opens the globals. The sheet's BOF at the end uses 0x0010, a field that
        // damagedStreams later overwrites to try other kinds.
        g.rec(0x0809, bof(v, 0x0005));
        g.raw(globals);
        // Sheet entries passed in otherSheets come before this one in the list, which is how
        // cellRecords puts a chart ahead of the worksheet.
        g.raw(otherSheets);
        // The place of the entry's 4-byte stream position: just past the 4-byte record head of the
        // record written next.
        const size_t entry = g.s.size() + 4;
        // The entry's data is a zero placeholder position, a visibility byte, a type byte of 0 and
        // the name length 5. BIFF8 then adds an option byte of 0 for one-byte characters before
        // "Sheet"; BIFF5 has no such byte.
        g.rec(0x0085, le32(0) + std::string("\0\0\x05", 3) + (biff8 ? std::string("\0", 1) : std::string()) + "Sheet");
        g.raw(sst);
        g.rec(0x000A, {});
        // After the globals' EOF, the stream's size is exactly where the sheet's BOF will start,
        // so that offset is patched into the placeholder. Left at 0, the entry would point at the
        // globals themselves.
        const std::string at = le32(uint32_t(g.s.size()));
        g.s.replace(entry, 4, at);
        g.rec(0x0809, bof(v, 0x0010));
        return g;
    }
    // Appends the sheet's EOF and parses the whole stream with the real code-page decoder. It
    // changes s, so a second call would append a second EOF.
    WorkbookCells read() {
        rec(0x000A, {});
        return ReadBiffStream(s, DecodeCodePage);
    }
};

// A compound document of 512-byte sectors: 0 the FAT, 1 the directory (the root, then
// "Workbook"), 2 the mini FAT, then the stream: in 64-byte pieces of the root's mini stream
// when it is shorter than 4096 bytes, else in sectors of its own.
struct Compound {
    // The whole file: a 512-byte header, then sector n at offset 512 * (n + 1). Sectors 0 to 2
    // therefore sit at the offsets below, and the stream starts at sector 3, offset 2048.
    std::string f;
    static constexpr size_t Fat = 512, Dir = 1024, MiniFat = 1536;
    explicit Compound(const std::string& stream) {
        // The header and the three fixed sectors start out all zero; the stream's sectors are
        // appended after them at the end.
        f.assign(512 + 3 * 512, '\0');
        const std::string magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        f.replace(0, 8, magic);
        // Among the header fields, 0x1E holds 9, the power of two of the 512-byte sector (the
        // "sector size" case sets 10). 0x20 holds 6, for the 64-byte mini pieces.
        put16(0x18, 0x3E), put16(0x1A, 3), put16(0x1C, 0xFFFE), put16(0x1E, 9), put16(0x20, 6);
        // Sets one FAT sector, the directory starting in sector 1, a small-stream limit of 4096,
        // and the mini FAT starting in sector 2 as a single sector.
        put32(0x2C, 1), put32(0x30, 1), put32(0x38, 4096), put32(0x3C, 2), put32(0x40, 1), put32(0x44, 0xFFFFFFFE);
        // The header's FAT list names sector 0 as the only FAT sector; the other 108 slots are
        // marked unused.
        for (size_t i = 0; i < 109; ++i) put32(0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
        // All 128 entries of the FAT and of the mini FAT start as unused, so any entry not set
        // below stays out of every chain.
        for (size_t i = 0; i < 128; ++i) put32(Fat + 4 * i, 0xFFFFFFFF), put32(MiniFat + 4 * i, 0xFFFFFFFF);
        // Sector 0 is marked as holding the FAT. Sectors 1 and 2, the directory and the mini FAT,
        // are each a chain of one sector.
        put32(Fat, 0xFFFFFFFD), put32(Fat + 4, 0xFFFFFFFE), put32(Fat + 8, 0xFFFFFFFE);
        // Entry 0 is the root (type 5) and entry 1 is the stream "Workbook" (type 2). The next
        // line makes entry 1 the root's child.
        entry(0, "Root Entry", 5), entry(1, "Workbook", 2);
        put32(Dir + 0x4C, 1);
        const bool mini = stream.size() < 4096;
        std::string body = stream;
        // Pads to whole sectors: a 1000-byte stream becomes 1024 bytes, which is two sectors.
        body.resize((body.size() + 511) / 512 * 512, '\0');
        const uint32_t sectors = uint32_t(body.size() / 512);
        // Chains the appended sectors 3, 4 and so on, each to the next, and ends the chain at the
        // last one. For 1000 bytes, FAT[3] = 4 and FAT[4] ends the chain. In mini mode these same
        // sectors hold the root's mini stream.
        for (uint32_t i = 0; i < sectors; ++i) put32(Fat + 4 * (3 + i), i + 1 < sectors ? 4 + i : 0xFFFFFFFE);
        // The count of 64-byte mini pieces, rounded up: 1000 bytes take 16.
        const uint32_t pieces = uint32_t((stream.size() + 63) / 64);
        if (mini) {
            for (uint32_t i = 0; i < pieces; ++i) put32(MiniFat + 4 * i, i + 1 < pieces ? i + 1 : 0xFFFFFFFE);
            // The root's start sector 3 and size pieces * 64 make the padded body its mini stream,
            // and "Workbook" starts at mini piece 0 of it.
            put32(Dir + 0x74, 3), put32(Dir + 0x78, pieces * 64);
            put32(Dir + 128 + 0x74, 0);
        } else {
            // Without a mini stream the root points at no sector, and "Workbook" starts directly
            // at sector 3.
            put32(Dir + 0x74, 0xFFFFFFFE);
            put32(Dir + 128 + 0x74, 3);
        }
        // The entry records the stream's true length, not the padded one, so the zero tail of the
        // last sector or piece is not part of the stream.
        put32(Dir + 128 + 0x78, uint32_t(stream.size()));
        f += body;
    }
    void put16(size_t at, unsigned v) { f[at] = char(v & 0xFF), f[at + 1] = char(v >> 8); }
    void put32(size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); }
    // Directory entries are 128 bytes each. The UTF-16 name starts at byte 0, and its byte length
    // counting the terminator sits at 0x40 ("Workbook" gives 18). The type is at 0x42, and the
    // left, right and child links at 0x44, 0x48 and 0x4C all start as none.
    void entry(size_t e, const char* name, int type) {
        const size_t at = Dir + 128 * e;
        size_t n = 0;
        for (; name[n]; ++n) put16(at + 2 * n, uint8_t(name[n]));
        put16(at + 0x40, unsigned(2 * n + 2));
        f[at + 0x42] = char(type);
        put32(at + 0x44, 0xFFFFFFFF), put32(at + 0x48, 0xFFFFFFFF), put32(at + 0x4C, 0xFFFFFFFF);
    }
};

// What a stream that must be refused is refused with.
QString faultOf(const std::string& stream) {
    // Returns the reason of the XlsFault that the stream reader throws. If reading succeeds it
    // returns "<read>", which matches no expected message. Other exception types pass through to
    // the calling test.
    try {
        ReadBiffStream(stream, DecodeCodePage);
    } catch (const XlsFault& f) {
        return QString::fromStdString(f.why);
    }
    return QStringLiteral("<read>");
}

// The table as the fixtures hold it (levels 0..100 by 5, volumes level^2/4, one volume pi).
WorkbookCells fixtureCells(bool stepAsText) {
    WorkbookCells c;
    const char* a[] = {"Pointer", "Version", "Step", "Points", "1- l/mm 0 - mm/l", "Max level", "Max Volume"};
    // Column 1 of rows 1 to 7 holds the labels. Column 2 holds their values, some as text, the way
    // the fixture files store them.
    for (int r = 1; r <= 7; ++r) c[{r, 1}] = CellValue::ofText(a[r - 1]);
    c[{1, 2}] = CellValue::ofText("10");
    c[{2, 2}] = CellValue::ofText("10");
    c[{3, 2}] = stepAsText ? CellValue::ofText("5") : CellValue::ofNumber(5);
    c[{4, 2}] = CellValue::ofNumber(21);
    c[{5, 2}] = CellValue::ofText("1");
    c[{6, 2}] = CellValue::ofNumber(100);
    c[{7, 2}] = CellValue::ofNumber(2500);
    // The levels fill rows 10 to 30. For example, i = 4 gives level 20 in row 14 with volume 20 *
    // 20 / 4 = 100. Row 17 (i = 7) is the exception: it holds pi instead of 306.25.
    for (int i = 0; i < 21; ++i) {
        c[{10 + i, 1}] = CellValue::ofNumber(5 * i);
        c[{10 + i, 2}] = CellValue::ofNumber(i == 7 ? 3.14159265358979 : (5.0 * i) * (5.0 * i) / 4.0);
    }
    return c;
}

}  // namespace

// QtTest runs each private slot as one test, in the order declared. Each _data slot supplies the
// rows for the slot of the same name without the suffix.
class WorkbookTest : public QObject {
    Q_OBJECT
private slots:
    void writtenCellsReadByXlrd();
    void sharedStringsSpanRecords();
    void smallWorkbookOpens();
    void workbookSavedByCalc();
    void excel5Workbook();
    void workbooksSavedByGnumeric();
    void overwrittenCellReadsLast();
    void sharedStringsAcrossContinues();
    void cellRecords();
    void excel5Records();
    void excel5CodePages_data();
    void excel5CodePages();
    void excel5CodePagesAsXlrdReadsThem();
    void textRepeatedByCellsIsBounded();
    void damagedStreams_data();
    void damagedStreams();
    void compoundDocuments_data();
    void compoundDocuments();
    void cellConversions();
    void textWorkbook();
    void textWorkbookQuotesAndEncodings();
    void badFiles_data();
    void badFiles();
    void saveFailureLeavesNoFile();
    void applicationCalls();
};

void WorkbookTest::writtenCellsReadByXlrd() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.xls"));
    WorkbookCells c;
    c[{1, 1}] = CellValue::ofText("Pointer");
    c[{1, 2}] = CellValue::ofText("10");
    c[{2, 1}] = CellValue::ofText("Pointer");       // a shared string used twice
    c[{2, 2}] = CellValue::ofText("Уровень");       // not Latin-1: stored as UTF-16
    c[{3, 2}] = CellValue::ofNumber(double(0.1f));  // would lose bits as a compact RK value
    c[{4, 2}] = CellValue::ofNumber(4000);
    c[{5, 3}] = CellValue::ofNumber(-1.5e-30);
    c[{9, 1}] = CellValue::ofNumber(double(3.4e38f));
    c[{4009, 2}] = CellValue::ofNumber(12345.678);
    // The file is read back twice, once through xlrd and once through this program's own reader,
    // and both results are compared bit for bit.
    WriteXlsFile(path.toStdString(), c);

    const XlrdSheet x(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    // 4009 rows come from the cell at row 4009, and 3 columns from (5, 3). The three distinct
    // texts give three shared strings, because "Pointer" is stored once even though two cells use
    // it.
    QCOMPARE(x.rows, 4009);
    QCOMPARE(x.cols, 3);
    QCOMPARE(x.strings, 3);
    QCOMPARE(x.others, 0);
    QVERIFY(sameCells(x.cells, c));
    QVERIFY(sameCells(ReadWorkbookFile(path.toStdString(), DecodeCodePage), c));

    // Broken UTF-8 is written as U+FFFD, one for each broken sequence, never as U+0000 or as a
    // lone surrogate.
    WriteXlsFile(path.toStdString(), {{{1, 1}, CellValue::ofText("a\xC0\x80z")},
                                      {{2, 1}, CellValue::ofText("\xED\xA0\x80")},
                                      {{3, 1}, CellValue::ofText("\xF4\x90\x80\x80!")},
                                      {{4, 1}, CellValue::ofText("\xE2\x82")},
                                      {{5, 1}, CellValue::ofText("\xF0\x9F\x98\x80")}});
    // The emoji in row 5 is well-formed UTF-8 and must come back unchanged, even though it is
    // stored as two UTF-16 units.
    const WorkbookCells replaced{{{1, 1}, CellValue::ofText("a\uFFFD\uFFFDz")},
                                 {{2, 1}, CellValue::ofText("\uFFFD\uFFFD\uFFFD")},
                                 {{3, 1}, CellValue::ofText("\uFFFD\uFFFD\uFFFD\uFFFD!")},
                                 {{4, 1}, CellValue::ofText("\uFFFD")},
                                 {{5, 1}, CellValue::ofText("\U0001F600")}};
    checkXlrdReads(path, replaced);
    QVERIFY(ReadWorkbookFile(path.toStdString(), DecodeCodePage) == replaced);
}

void WorkbookTest::sharedStringsSpanRecords() {
    // Enough strings for several CONTINUE records, and long ones that break across several.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xls"));
    WorkbookCells c;
    // 3000 distinct strings of about fifteen bytes each overflow a record's 8224 bytes of data
    // several times over, so the table needs many CONTINUE records.
    for (int r = 1; r <= 3000; ++r) c[{r, 1}] = CellValue::ofText("text number " + std::to_string(r));
    std::string wide;
    for (int i = 0; i < 6000; ++i) wide += "Ж";
    // 12000 one-byte characters cannot fit in one record. The 6000 "Ж" need 12000 bytes as UTF-16
    // and also break across records.
    c[{1, 2}] = CellValue::ofText(std::string(12000, 'x'));
    c[{2, 2}] = CellValue::ofText(wide);
    c[{3, 2}] = CellValue::ofText("after the long ones");
    WriteXlsFile(path.toStdString(), c);
    checkXlrdReads(path, c);
    QVERIFY(ReadWorkbookFile(path.toStdString(), DecodeCodePage) == c);

    // Characters past U+FFFF take two code units: a record boundary never falls between them,
    // whichever way the strings line up.
    WorkbookCells pairs;
    std::string faces;
    // Each emoji is one pair of UTF-16 units. The prefixes of one unit, no units and two units
    // shift where the pairs fall against each record boundary.
    for (int i = 0; i < 6000; ++i) faces += "\U0001F600";
    pairs[{1, 1}] = CellValue::ofText("Ж" + faces);
    pairs[{2, 1}] = CellValue::ofText(faces);
    pairs[{3, 1}] = CellValue::ofText("ab" + faces);
    WriteXlsFile(path.toStdString(), pairs);
    checkXlrdReads(path, pairs);
    QVERIFY(ReadWorkbookFile(path.toStdString(), DecodeCodePage) == pairs);
}

void WorkbookTest::smallWorkbookOpens() {
    // A stream below the compound document's small-stream limit is padded past it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.xls"));
    WorkbookCells c;
    c[{1, 1}] = CellValue::ofNumber(1);
    WriteXlsFile(path.toStdString(), c);
    checkXlrdReads(path, c);
    QVERIFY(sameCells(ReadWorkbookFile(path.toStdString(), DecodeCodePage), c));
    // A table with no cells still writes a workbook that both readers open, and both find it
    // empty.
    WorkbookCells none;
    WriteXlsFile(path.toStdString(), none);
    checkXlrdReads(path, none);
    QVERIFY(ReadWorkbookFile(path.toStdString(), DecodeCodePage).empty());
}

void WorkbookTest::workbookSavedByCalc() {
    // Shared strings, RK and MULRK numbers, full numbers, formulas with their results, and a
    // second sheet that is not read.
    const WorkbookCells got = ReadWorkbookFile(data("calc_table.xls").toStdString(), DecodeCodePage);
    // The comparison uses ==, not sameCells, because every value here survives plain equality.
    QVERIFY(got == fixtureCells(false));
}

void WorkbookTest::excel5Workbook() {
    // Excel 5: labels in the code page, RK, MULRK, a formula's number and a formula's text.
    const WorkbookCells got = ReadWorkbookFile(data("calc_table_biff5.xls").toStdString(), DecodeCodePage);
    // The Excel 5 fixture stores the step as the text "5", which is why stepAsText is true.
    QVERIFY(got == fixtureCells(true));
}

void WorkbookTest::workbooksSavedByGnumeric() {
    // Calc's table saved again by gnumeric: as Excel 97 (its own records, a second sheet), and as
    // Excel 95, a file that xlrd refuses.
    for (const char* name : {"gnumeric_table.xls", "gnumeric_table_biff5.xls"}) {
        const WorkbookCells got = ReadWorkbookFile(data(name).toStdString(), DecodeCodePage);
        // The file name is the failure message, so a failing row names the file.
        QVERIFY2(sameCells(got, fixtureCells(false)), name);
    }
    // Texts in several scripts saved again as Excel 95: code page 1200, plain ASCII in one byte a
    // character, the rest in two.
    const WorkbookCells texts = ReadWorkbookFile(data("gnumeric_texts_biff5.xls").toStdString(), DecodeCodePage);
    const WorkbookCells want{{{1, 1}, CellValue::ofText("Pointer")},  {{1, 2}, CellValue::ofNumber(10)},
                             {{2, 1}, CellValue::ofText("Уровень")},  {{2, 2}, CellValue::ofText("Äé")},
                             {{3, 1}, CellValue::ofText("€Ω")},       {{3, 2}, CellValue::ofText("Ж")},
                             {{4, 1}, CellValue::ofText("中文")},     {{4, 2}, CellValue::ofText("a\tb")},
                             {{5, 1}, CellValue::ofText("Résumé 1")}, {{5, 2}, CellValue::ofNumber(5)}};
    QVERIFY(texts == want);
}

void WorkbookTest::overwrittenCellReadsLast() {
    // xlwt keeps the overwritten text in its shared strings, counted but used by no cell.
    const WorkbookCells got = ReadWorkbookFile(data("xlwt_overwritten.xls").toStdString(), DecodeCodePage);
    QVERIFY(sameCells(got, fixtureCells(false)));
}

void WorkbookTest::sharedStringsAcrossContinues() {
    // The table's header counts 9 uses and 6 distinct strings. Each later Biff piece becomes one
    // CONTINUE record, so wherever a piece ends, a record boundary falls.
    Biff sst;
    sst.u32(9), sst.u32(6);
    // 1: "abcdef" begun as bytes, on in two bytes a character, then bytes again.
    sst.u16(6), sst.u8(0), sst.raw("ab");
    // The table record ends after "ab". The first continuation opens with option byte 1, so "Жd"
    // is read at two bytes a character; the next opens with 0, so "ef" is read at one byte each.
    Biff c1;
    c1.u8(1), c1.u16(u'Ж'), c1.u16(u'd');
    Biff c2;
    c2.u8(0), c2.raw("ef");
    // 2: rich text: two formatting runs, split over the next record, then 3: phonetic data.
    c2.u16(3), c2.u8(0x08), c2.u16(2), c2.raw("xyz"), c2.u32(0x00010000);
    Biff c3;
    c3.u32(0x00020001);
    // String 3 sets flag 0x04 and has a 5-byte phonetic block after "pq": 3 bytes sit here and 2
    // in the next record, and all of them are skipped.
    c3.u16(2), c3.u8(0x04), c3.u32(5), c3.raw("pq"), c3.raw("\1\2\3");
    Biff c4;
    c4.raw("\4\5");
    // 4: a string whose header ends its record: its characters come after an option byte.
    c4.u16(2), c4.u8(1);
    Biff c5;
    // Option byte 1 makes "Ω!" two bytes a character.
    c5.u8(1), c5.u16(u'Ω'), c5.u16(u'!');
    // 5: an empty string; 6: a string that starts a record, with no option byte before it.
    c5.u16(0), c5.u8(0);
    Biff c6;
    // "end" begins a record as a new string, so its length comes first with no option byte ahead
    // of it.
    c6.u16(3), c6.u8(0), c6.raw("end");
    Biff globals;
    globals.rec(0x00FC, sst.s);
    // Each piece goes into its own 0x003C record after the table, in order.
    for (const Biff* c : {&c1, &c2, &c3, &c4, &c5, &c6}) globals.rec(0x003C, c->s);
    Biff b = Biff::workbook(true, {}, globals.s);
    // The cell in row i + 1 names string i, so row 5 names the empty string and yields no cell.
    for (int i = 0; i < 6; ++i) b.rec(0x00FD, Biff::cell(i + 1, 1) + Biff::le32(uint32_t(i)));
    const WorkbookCells got = b.read();
    WorkbookCells want;
    want[{1, 1}] = CellValue::ofText("abЖdef");
    want[{2, 1}] = CellValue::ofText("xyz");
    want[{3, 1}] = CellValue::ofText("pq");
    want[{4, 1}] = CellValue::ofText("Ω!");
    want[{6, 1}] = CellValue::ofText("end");  // an empty text is an empty cell
    QVERIFY(got == want);
}

void WorkbookTest::cellRecords() {
    Biff sst;
    // One shared string, "text". Only the last cell uses it, after the chart substream has been
    // passed over.
    sst.u32(1), sst.u32(1), sst.u16(4), sst.u8(0), sst.raw("text");
    Biff g;
    g.rec(0x00FC, sst.s);
    // A chart sheet comes first in the list: the first worksheet is read.
    Biff chartEntry;
    chartEntry.rec(0x0085, Biff::le32(0) + std::string("\0\2\5\0", 4) + "Chart");
    Biff b = Biff::workbook(true, {}, g.s, chartEntry.s);
    // The dimension record spans rows 0 to 65536 and columns 0 to 256, the most a sheet allows, so
    // later cells out to row 65536 and column 256 must still be accepted.
    b.rec(0x0200, Biff::le32(0) + Biff::le32(65536) + Biff::le16(0) + Biff::le16(256) + Biff::le16(0));
    Biff n;
    n.raw(Biff::cell(1, 1)), n.f64(-0.1);
    b.rec(0x0203, n.s);
    // The low two bits are flags. Bit 1 marks a 30-bit integer in the upper bits, and bit 0 marks
    // a division by 100; -12345 shifted left keeps its sign.
    b.rec(0x027E, Biff::cell(1, 2) + Biff::le32((uint32_t(-12345) << 2) | 2));  // integer
    // 123456 with both flags set is an integer divided by 100, which gives 1234.56.
    b.rec(0x027E, Biff::cell(1, 3) + Biff::le32((123456u << 2) | 3));           // integer / 100
    // With bit 1 clear, the upper 30 bits are the high bits of a double whose low 32 bits are
    // zero.
    b.rec(0x027E, Biff::cell(1, 4) + Biff::le32(0x3FF40000));                   // 1.25, high bits
    // 0x405EC000 as the high bits is 123.0, and bit 0 divides it by 100, giving 1.23.
    b.rec(0x027E, Biff::cell(1, 5) + Biff::le32(0x405EC000 | 1));               // 123 / 100
    b.rec(0x027E, Biff::cell(1, 6) + Biff::le32(0xFFF00000));                   // -infinity
    // Row index 1, first column 254, two format and value pairs, last column 255. The values 7 and
    // 8 land in one-based columns 255 and 256.
    b.rec(0x00BD, Biff::le16(1) + Biff::le16(254) + Biff::le16(15) + Biff::le32(7u << 2 | 2) + Biff::le16(15) +
                      Biff::le32(8u << 2 | 2) + Biff::le16(255));  // the sheet's last two columns
    // A value byte is followed by a flag byte. Flag 0 makes the value a boolean, read as the
    // number 1 or 0. Flag 1 makes it an error code, and 7 reads as "#DIV/0!".
    b.rec(0x0205, Biff::cell(3, 1) + std::string("\1\0", 2));
    b.rec(0x0205, Biff::cell(3, 2) + std::string("\0\0", 2));
    b.rec(0x0205, Biff::cell(3, 3) + std::string("\x07\1", 2));
    // A BIFF8 label of 2 characters with option byte 1, so each character takes two bytes.
    b.rec(0x0204, Biff::cell(4, 1) + Biff::le16(2) + std::string("\1", 1) + Biff::le16(u'Я') + Biff::le16(u'z'));
    auto formula = [&](int row, int col, const std::string& result) {
        // Each formula record holds the cell, eight result bytes, 2 option bytes, 4 more bytes and
        // a one-byte expression. Only the result bytes matter to the reader.
        b.rec(0x0006, Biff::cell(row, col) + result + Biff::le16(0) + Biff::le32(0) + Biff::le16(1) + "\x17");
    };
    Biff v;
    v.f64(2500);
    // A result that holds a plain double is the cell's number.
    formula(5, 1, v.s);
    // Result bytes that start with 0 and end in 0xFFFF mark a text result, which the following
    // string record supplies.
    formula(5, 2, std::string("\0\0\0\0\0\0\xFF\xFF", 8));
    // The text result goes on in a CONTINUE record, in two bytes a character there.
    b.rec(0x0207, Biff::le16(5) + std::string("\0", 1) + "mo");
    b.rec(0x003C, std::string("\1", 1) + Biff::le16(u'д') + Biff::le16(u'e') + Biff::le16(u'!'));
    // A lead byte of 1 is a boolean, here true and read as 1. Further down, 2 is an error code
    // (0x2A reads "#N/A"), and 3 is an empty result that leaves (5, 5) without a cell.
    formula(5, 3, std::string("\1\0\1\0\0\0\xFF\xFF", 8));
    formula(5, 4, std::string("\2\0\x2A\0\0\0\xFF\xFF", 8));
    formula(5, 5, std::string("\3\0\0\0\0\0\xFF\xFF", 8));
    // A later record for a cell replaces the earlier one; a blank one empties it.
    b.rec(0x00FD, Biff::cell(6, 1) + Biff::le32(0));
    b.rec(0x027E, Biff::cell(6, 1) + Biff::le32(21u << 2 | 2));
    b.rec(0x00FD, Biff::cell(6, 2) + Biff::le32(0));
    b.rec(0x0201, Biff::cell(6, 2));
    b.rec(0x027E, Biff::cell(6, 3) + Biff::le32(1u << 2 | 2));
    // Blanks columns 3 and 4 of row 6 (zero-based 2 and 3), removing the 1 put in (6, 3) just
    // above.
    b.rec(0x00BE, Biff::le16(5) + Biff::le16(2) + Biff::le16(15) + Biff::le16(15) + Biff::le16(3));
    // An embedded chart's records are passed over, its cells too.
    b.rec(0x0809, Biff::bof(0x0600, 0x0020));
    b.rec(0x027E, Biff::cell(7, 1) + Biff::le32(1u << 2 | 2));
    b.rec(0x000A, {});
    // A cell in the last row a sheet allows (zero-based 65535), naming string 0.
    b.rec(0x00FD, Biff::cell(65536, 1) + Biff::le32(0));
    const WorkbookCells got = b.read();
    WorkbookCells want;
    want[{1, 1}] = CellValue::ofNumber(-0.1);
    want[{1, 2}] = CellValue::ofNumber(-12345);
    want[{1, 3}] = CellValue::ofNumber(1234.56);
    want[{1, 4}] = CellValue::ofNumber(1.25);
    want[{1, 5}] = CellValue::ofNumber(1.23);
    want[{1, 6}] = CellValue::ofNumber(-HUGE_VAL);
    want[{2, 255}] = CellValue::ofNumber(7);
    want[{2, 256}] = CellValue::ofNumber(8);
    want[{3, 1}] = CellValue::ofNumber(1);
    want[{3, 2}] = CellValue::ofNumber(0);
    want[{3, 3}] = CellValue::ofText("#DIV/0!");
    want[{4, 1}] = CellValue::ofText("Яz");
    want[{5, 1}] = CellValue::ofNumber(2500);
    want[{5, 2}] = CellValue::ofText("moдe!");
    want[{5, 3}] = CellValue::ofNumber(1);
    want[{5, 4}] = CellValue::ofText("#N/A");
    want[{6, 1}] = CellValue::ofNumber(21);
    want[{65536, 1}] = CellValue::ofText("text");
    QVERIFY(sameCells(got, want));
}

void WorkbookTest::excel5Records() {
    // Texts are bytes in the workbook's code page: Windows-1251 or, by default, Windows-1252.
    for (const unsigned codePage : {1251u, 1252u}) {
        Biff g;
        // A code page record is written only for 1251. Without one the reader falls back to 1252.
        if (codePage == 1251) g.rec(0x0042, Biff::le16(1251));
        Biff b = Biff::workbook(false, g.s);
        // A BIFF5 label is a length followed by the bytes, with no option byte.
        b.rec(0x0204, Biff::cell(1, 1) + Biff::le16(3) + "\xC4\x80z");
        b.rec(0x0006, Biff::cell(1, 2) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + Biff::le16(0) + Biff::le32(0) +
                          Biff::le16(1) + "\x17");
        // A BIFF5 string record likewise holds a length and then plain bytes.
        b.rec(0x0207, Biff::le16(2) + "\xE9\x9F");
        const WorkbookCells got = b.read();
        QCOMPARE(QString::fromStdString(got.at({1, 1}).text),
                 codePage == 1251 ? QStringLiteral("ДЂz") : QStringLiteral("Ä€z"));
        QCOMPARE(QString::fromStdString(got.at({1, 2}).text),
                 codePage == 1251 ? QStringLiteral("йџ") : QStringLiteral("éŸ"));
    }
}

void WorkbookTest::excel5CodePages_data() {
    // Each row gives a code page number, a label's bytes and the text those bytes must decode to.
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // empty: the page is refused
    QTest::newRow("Central European") << 1250 << QByteArray("\x8A\xE8\xF8\xB9\xBE") << QStringLiteral("Ščřąľ");
    QTest::newRow("Greek") << 1253 << QByteArray("\xC1\xE8\xDE\xED\xE1") << QStringLiteral("Αθήνα");
    QTest::newRow("Mac Roman") << 10000 << QByteArray("\x80\x8E\xA5\xD0\xDB") << QStringLiteral("Äé•–€");
    QTest::newRow("Mac Roman, old number") << 32768 << QByteArray("\x80\x8E") << QStringLiteral("Äé");
    QTest::newRow("Windows Latin 1, old number") << 32769 << QByteArray("\x80\x8A\x9F") << QStringLiteral("€ŠŸ");
    QTest::newRow("Thai, with the euro sign") << 874 << QByteArray("\x80\xA1") << QStringLiteral("€ก");
    QTest::newRow("DOS Cyrillic") << 866 << QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2") << QStringLiteral("Привет");
    QTest::newRow("Japanese, two bytes a character") << 932 << QByteArray("\x93\xFA\x96\x7B") << QStringLiteral("日本");
    // UTF-16 as gnumeric writes it into Excel 95 files: two bytes a character, the count giving
    // bytes, but plain ASCII (and anything of an odd count) in one byte a character.
    QTest::newRow("UTF-16") << 1200 << QByteArray("\x23\x04\x40\x04\xAC\x20", 6) << QStringLiteral("Ур€");
    QTest::newRow("UTF-16, Latin-1 in two bytes") << 1200 << QByteArray("\xC4\x00\x31\x00", 4) << QStringLiteral("Ä1");
    QTest::newRow("UTF-16, ASCII in one byte") << 1200 << QByteArray("10\t2") << QStringLiteral("10\t2");
    QTest::newRow("UTF-16, an odd count") << 1200 << QByteArray("\xC4z\xE9") << QStringLiteral("Äzé");
    // Pages the reader cannot decode, 0 and 65535 among them. Their rows carry an empty text,
    // which the test reads as "expect refusal".
    for (const int page : {10079, 1361, 0, 65535})
        QTest::newRow(qPrintable(QStringLiteral("unknown page %1").arg(page)))
            << page << QByteArray("abc") << QString();
}

void WorkbookTest::excel5CodePages() {
    QFETCH(int, page);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    Biff g;
    // The row's page becomes the workbook's code page record.
    g.rec(0x0042, Biff::le16(unsigned(page)));
    Biff b = Biff::workbook(false, g.s);
    const std::string raw = bytes.toStdString();
    b.rec(0x0204, Biff::cell(1, 1) + Biff::le16(unsigned(raw.size())) + raw);
    // A formula's text result is decoded the same way.
    b.rec(0x0006, Biff::cell(1, 2) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + Biff::le16(0) + Biff::le32(0) +
                      Biff::le16(1) + "\x17");
    b.rec(0x0207, Biff::le16(unsigned(raw.size())) + raw);
    // The EOF is appended by hand here, because read() would throw. The fault must name the page
    // number.
    if (text.isEmpty()) {
        b.rec(0x000A, {});
        QCOMPARE(faultOf(b.s), QStringLiteral("its texts are in code page %1, which cannot be read").arg(page));
        return;
    }
    const WorkbookCells got = b.read();
    QCOMPARE(QString::fromStdString(got.at({1, 1}).text), text);
    QCOMPARE(QString::fromStdString(got.at({1, 2}).text), text);
}

void WorkbookTest::excel5CodePagesAsXlrdReadsThem() {
    // Every byte above ASCII that the page defines, one text a byte: xlrd decodes them with
    // Python's own tables.
    struct Page {
        unsigned number;
        std::string undefined;
    };
    for (const Page& p :
         {Page{1250, "\x81\x83\x88\x90\x98"},
          Page{1253, "\x81\x88\x8A\x8C\x8D\x8E\x8F\x90\x98\x9A\x9C\x9D\x9E\x9F\xAA\xD2\xFF"}, Page{10000, ""}}) {
        Biff g;
        g.rec(0x0042, Biff::le16(p.number));
        Biff b = Biff::workbook(false, g.s);
        // Writes one label per byte from 0x80 to 0xFF that the page defines: "a", the byte, then
        // "z", in row byte - 0x7F. So 0x80 lands in row 1 and 0xFF in row 128.
        for (unsigned c = 0x80; c <= 0xFF; ++c)
            if (p.undefined.find(char(c)) == std::string::npos)
                b.rec(0x0204, Biff::cell(int(c) - 0x7F, 1) + Biff::le16(3) + "a" + char(c) + "z");
        b.rec(0x000A, {});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The stream is wrapped in a compound document and written to disk, because xlrd is given
        // a file path.
        const Compound c(b.s);
        f.write(c.f.data(), qint64(c.f.size()));
        f.close();
        const XlrdSheet x(path);
        QVERIFY2(x.ok, qPrintable(x.error));
        const WorkbookCells got = ReadWorkbookFile(path.toStdString(), DecodeCodePage);
        // For 1250, five undefined bytes leave 123 labels; for 10000, all 128 are written.
        QCOMPARE(got.size(), size_t(128 - p.undefined.size()));
        // Equality with xlrd's decoding is the check, so no table of expected characters is
        // needed; the page number labels a failure.
        QVERIFY2(got == x.cells, qPrintable(QString::number(p.number)));
    }
}

void WorkbookTest::textRepeatedByCellsIsBounded() {
    // One shared string, named by many cells: each cell takes a copy, so the copies may not
    // pass what the stream's size allows (XlsTextPerStreamByte bytes of UTF-8 for each byte).
    auto stream = [](size_t length, int cells) {
        Biff sst;
        sst.u32(uint32_t(cells)), sst.u32(1), sst.u16(unsigned(length)), sst.u8(0);
        const std::string chars(length, 'x');
        // A record holds at most 8224 bytes of data. After the 11 header bytes of the table, the
        // first record holds 8213 characters.
        const size_t first = 8224 - sst.s.size();
        sst.raw(chars.substr(0, first));
        Biff globals;
        globals.rec(0x00FC, sst.s);
        // Each continuation holds an option byte of 0 and up to 8223 characters, 8224 bytes in
        // all. 65535 characters need the first record plus 7 of these.
        for (size_t at = first; at < length; at += 8223) globals.rec(0x003C, '\0' + chars.substr(at, 8223));
        Biff b = Biff::workbook(true, {}, globals.s);
        // Cell i goes to row 1 + i / 200 and column 1 + i % 200, so 600 cells fill rows 1 to 3 and
        // the last one is (3, 200).
        for (int i = 0; i < cells; ++i) b.rec(0x00FD, Biff::cell(1 + i / 200, 1 + i % 200) + Biff::le32(0));
        b.rec(0x000A, {});
        return b.s;
    };
    const QString refused = QStringLiteral("its cells repeat more text than a workbook of its size can hold");
    // 190 KB whose 9000 cells would take 590 MB: refused after the first few copies.
    const std::string big = stream(65535, 9000);
    // 9000 cell records of 14 bytes each, plus about 66 KB of text, stay under 200 KB. Yet 9000
    // copies of 65535 bytes would come to about 590 MB.
    QVERIFY(big.size() < 200000);
    QCOMPARE(faultOf(big), refused);
    try {
        // Through the file-level reader the same fault becomes a WorkbookError whose message names
        // the file.
        ReadXlsBytes(XlsCompoundDocument(big), "big.xls", DecodeCodePage);
        QFAIL("read");
    } catch (const WorkbookError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot open \"big.xls\": ") + refused);
    }
    // Right at the limit (the stream padded after the sheet's end) it is read, a byte short
    // of it refused: 600 cells of 1000 characters from a stream of 37500 bytes.
    std::string s = stream(1000, 600);
    // The smallest stream size at which 600 copies of 1000 bytes are allowed. The stream is padded
    // with zeros after its EOF up to exactly that size.
    const size_t limit = 600 * 1000 / XlsTextPerStreamByte;
    QVERIFY(s.size() < limit);
    s.resize(limit, '\0');
    const WorkbookCells got = ReadBiffStream(s, DecodeCodePage);
    QCOMPARE(got.size(), size_t(600));
    QCOMPARE(got.at({3, 200}).text, std::string(1000, 'x'));
    // The bound scales with the whole stream, padding included, so one byte fewer tips the same
    // cells over it.
    s.resize(limit - 1);
    QCOMPARE(faultOf(s), refused);
    // A label of a sound table, its unit in every row, is far from it.
    Biff sst;
    // 4000 cells each repeating the 7-byte "litres." need 28000 bytes of text, far under what a
    // stream of 4000 cell records allows.
    sst.u32(4000), sst.u32(1), sst.u16(7), sst.u8(0), sst.raw("litres.");
    Biff globals;
    globals.rec(0x00FC, sst.s);
    Biff b = Biff::workbook(true, {}, globals.s);
    for (int r = 1; r <= 4000; ++r) b.rec(0x00FD, Biff::cell(r, 3) + Biff::le32(0));
    QCOMPARE(b.read().size(), size_t(4000));
}

void WorkbookTest::damagedStreams_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Most cases expect the general damage message; the four rows added after the loop expect
    // their own reasons.
    const QString damaged = QString::fromLatin1(XlsDamaged);
    for (const char* k : {"record past the end", "no end of sheet", "fewer strings than counted",
                          "string past its records", "half a character", "string index past the table", "column 256",
                          "multiple cells past column 256", "multiple cells miscounted", "sheet of 65537 rows",
                          "sheet list past the end", "sheet list to no sheet", "text past its record", "short number",
                          "text result past its records", "continued by another record", "four billion strings"})
        QTest::newRow(k) << k << damaged;
    QTest::newRow("no workbook") << "no workbook"
                                 << "the file holds no Excel workbook";
    QTest::newRow("password") << "password"
                              << "the workbook is protected by a password";
    QTest::newRow("no worksheet") << "no worksheet"
                                  << "the workbook has no worksheet";
    QTest::newRow("macro sheet") << "macro sheet"
                                 << "the first worksheet cannot be read";
}

void WorkbookTest::damagedStreams() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    auto is = [&](const char* k) { return kind == QLatin1String(k); };
    Biff sst;
    // A sound table of two strings: "one", then "two", whose header ends the record. Its
    // characters follow in a CONTINUE record that opens with option byte 0.
    sst.u32(2), sst.u32(2), sst.u16(3), sst.u8(0), sst.raw("one"), sst.u16(3), sst.u8(1);
    Biff rest;
    rest.u8(0), rest.raw("two");
    Biff strings;
    strings.rec(0x00FC, sst.s);
    strings.rec(0x003C, rest.s);
    Biff b = Biff::workbook(true, {}, strings.s);
    // Row 1 names string 1, "two", so the intact stream reads without a fault.
    b.rec(0x00FD, Biff::cell(1, 1) + Biff::le32(1));  // a sound start that each case spoils
    Biff g;
    if (is("record past the end")) {
        // A number record with its full 14 bytes, then its last byte cut off, so the record runs
        // past the stream's end.
        b.rec(0x0203, std::string(14, '\0'));
        b.s.resize(b.s.size() - 1);
    } else if (is("no end of sheet")) {
        // This case never gets an EOF appended, so the stream stops inside the sheet.
        QCOMPARE(faultOf(b.s), message);
        return;
    } else if (is("fewer strings than counted") || is("four billion strings")) {
        Biff s2;
        // The header counts 3 uses and 3 distinct strings (or 0xFFFFFFFF), but the table holds
        // only "x".
        s2.u32(3), s2.u32(is("four billion strings") ? 0xFFFFFFFF : 3), s2.u16(1), s2.u8(0), s2.raw("x");
        Biff gl;
        gl.rec(0x00FC, s2.s);
        b = Biff::workbook(true, {}, gl.s);
    } else if (is("string past its records") || is("half a character") || is("continued by another record")) {
        Biff s2;
        // Four characters are promised. In the one-byte cases "ab" and the continuation's "c" give
        // only three. In the wide case, "abc" is three bytes, one and a half two-byte characters.
        s2.u32(1), s2.u32(1), s2.u16(4), s2.u8(is("half a character") ? 1 : 0),
            s2.raw(is("half a character") ? "abc" : "ab");
        Biff gl;
        gl.rec(0x00FC, s2.s);
        // In the last case the follow-up is a code page record instead of a continuation, so the
        // string has nowhere to go on.
        gl.rec(is("continued by another record") ? 0x0042 : 0x003C, std::string("\0c", 2));
        b = Biff::workbook(true, {}, gl.s);
    } else if (is("string index past the table")) {
        // Index 2, while the table holds only strings 0 and 1.
        b.rec(0x00FD, Biff::cell(2, 1) + Biff::le32(2));
    } else if (is("column 256")) {
        // Zero-based column 256 is one past the last of a sheet's 256 columns.
        b.rec(0x027E, Biff::le16(0) + Biff::le16(256) + Biff::le16(15) + Biff::le32(2));
    } else if (is("multiple cells past column 256")) {
        // Starts at column 255 with two values, so the second value and the stated last column
        // both fall on 256.
        b.rec(0x00BD, Biff::le16(0) + Biff::le16(255) + Biff::le16(15) + Biff::le32(2) + Biff::le16(15) +
                          Biff::le32(2) + Biff::le16(256));
    } else if (is("multiple cells miscounted")) {
        // Claims columns 0 to 5, six cells, but carries only two values.
        b.rec(0x00BD, Biff::le16(0) + Biff::le16(0) + Biff::le16(15) + Biff::le32(2) + Biff::le16(15) + Biff::le32(2) +
                          Biff::le16(5));
    } else if (is("sheet of 65537 rows")) {
        // An end row of 65537 claims more rows than a sheet can hold.
        b.rec(0x0200, Biff::le32(0) + Biff::le32(65537) + Biff::le16(0) + Biff::le16(2) + Biff::le16(0));
    } else if (is("sheet list past the end") || is("sheet list to no sheet")) {
        // The sheet entry's position field sits 4 bytes past the first 0x85 0x00 record type in
        // the stream. It is pointed either far past the end or at offset 4, inside the globals'
        // BOF, where no BOF starts.
        const size_t entry = b.s.find(std::string("\x85\0", 2)) + 4;
        b.s.replace(entry, 4, Biff::le32(is("sheet list past the end") ? 0x7FFFFFF0 : 4));
    } else if (is("text past its record")) {
        // The label claims 10 characters and holds 5.
        b.rec(0x0204, Biff::cell(2, 1) + Biff::le16(10) + std::string("\0", 1) + "short");
    } else if (is("short number")) {
        // Only 7 bytes follow the cell head, where a double needs 8.
        b.rec(0x0203, Biff::cell(2, 1) + "1234567");
    } else if (is("text result past its records")) {
        // A formula with a text result whose string record promises 9 characters, holds 3 and has
        // no continuation.
        b.rec(0x0006, Biff::cell(2, 1) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + std::string(9, '\0'));
        b.rec(0x0207, Biff::le16(9) + std::string("\0", 1) + "abc");
    } else if (is("no workbook")) {
        // Changing the first byte changes the first record's type, so the stream no longer opens
        // with a BOF.
        b.s[0] = '\x08';
    } else if (is("password")) {
        // A password record in the globals, ahead of the sheet list.
        g.rec(0x002F, std::string(54, '\1'));
        b = Biff::workbook(true, g.s);
    } else if (is("no worksheet")) {
        // Byte 9 of the entry record is its sheet type, after the 4-byte head, the 4-byte position
        // and the visibility byte. Changing it leaves the list with no worksheet.
        b.s.replace(b.s.find(std::string("\x85\0", 2)) + 9, 1, "\1");  // a chart sheet
    } else if (is("macro sheet")) {
        b = Biff::workbook(true);
        // The sheet's BOF is the stream's last 20 bytes. 14 bytes from the end is its second data
        // field, the kind, which is set to 0x0040.
        b.s.replace(b.s.size() - 14, 2, Biff::le16(0x0040));
    }
    // Every case but "no end of sheet" gets the sheet's EOF here.
    b.rec(0x000A, {});
    QCOMPARE(faultOf(b.s), message);
}

void WorkbookTest::compoundDocuments_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString damaged = QString::fromLatin1(XlsDamaged);
    // Rows with an empty message must read; all the others must fail with the given reason.
    QTest::newRow("small stream") << "small"
                                  << "";
    QTest::newRow("large stream") << "large"
                                  << "";
    QTest::newRow("stream name in another case") << "case"
                                                 << "";
    QTest::newRow("chain that loops") << "fat cycle" << damaged;
    QTest::newRow("directory chain that loops") << "dir cycle" << damaged;
    QTest::newRow("chain that loops after the sheet's end") << "tail cycle" << damaged;
    QTest::newRow("link to the sector past a short last one") << "past short end" << damaged;
    QTest::newRow("chain past the FAT") << "fat past" << damaged;
    QTest::newRow("chain that ends early") << "fat short" << damaged;
    QTest::newRow("more FAT sectors than the file") << "fat count" << damaged;
    QTest::newRow("FAT sector past the end") << "fat sector" << damaged;
    QTest::newRow("mini chain that loops") << "mini cycle" << damaged;
    QTest::newRow("mini piece past the mini stream") << "mini past" << damaged;
    QTest::newRow("stream larger than the file") << "huge" << damaged;
    QTest::newRow("entry index past the directory") << "child past" << damaged;
    QTest::newRow("entries that link in a circle") << "sibling cycle" << damaged;
    QTest::newRow("name longer than its field") << "long name"
                                                << "the file holds no Excel workbook";
    QTest::newRow("workbook only in a storage") << "storage"
                                                << "the file holds no Excel workbook";
    QTest::newRow("no root entry") << "no root" << damaged;
    QTest::newRow("sector size 1024") << "sector size" << damaged;
}

void WorkbookTest::compoundDocuments() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    auto is = [&](const char* k) { return kind == QLatin1String(k); };
    Biff b = Biff::workbook(true);
    // These cases need a stream of 4096 bytes or more, so that it lies in sectors of its own. The
    // others stay in the root's mini stream.
    const bool large = is("large") || is("fat cycle") || is("fat past") || is("fat short") || is("huge") ||
                       is("tail cycle") || is("past short end");
    // 400 number records of 18 bytes each make about 7.2 KB; 20 make 360 bytes. Row r holds r *
    // 0.5 in column 2.
    for (int r = 1; r <= (large ? 400 : 20); ++r) {
        Biff n;
        n.raw(Biff::cell(r, 2)), n.f64(r * 0.5);
        b.rec(0x0203, n.s);
    }
    b.rec(0x000A, {});
    if (is("tail cycle")) b.s.resize(b.s.size() + 2048, '\0');  // sectors that hold nothing but padding
    Compound c(b.s);
    // The file is the header plus whole sectors, so the last sector's index is size / 512 - 2. A
    // file of 19 * 512 bytes has sectors 0 to 17.
    const uint32_t lastSector = uint32_t(c.f.size() / 512 - 2);
    const size_t wb = Compound::Dir + 128;
    // A name of the same length in capitals, which the lookup must match regardless of case.
    if (is("case")) c.entry(1, "WORKBOOK", 2);
    // FAT[5] = 4 sends the chain from sector 5 back to sector 4.
    if (is("fat cycle")) c.put32(Compound::Fat + 4 * 5, 4);
    // 5000 lies far past the FAT's 128 entries.
    if (is("fat past")) c.put32(Compound::Fat + 4 * 5, 5000);
    // Ends the chain at sector 5, well short of the stream's stated length.
    if (is("fat short")) c.put32(Compound::Fat + 4 * 5, 0xFFFFFFFE);
    // The directory's sector chains to itself.
    if (is("dir cycle")) c.put32(Compound::Fat + 4 * 1, 1);
    // Makes the next-to-last sector, which holds only padding after the sheet's EOF, point to
    // itself. The loop must be caught even though every cell has already been read.
    if (is("tail cycle")) c.put32(Compound::Fat + 4 * (lastSector - 1), lastSector - 1);
    if (is("past short end")) {  // the stream still ends within the file
        // Cuts the file inside its last sector while keeping all of the stream's bytes.
        c.f.resize(512 + 3 * 512 + b.s.size());
        QVERIFY(c.f.size() % 512);
        // Sector 3 now leads to the sector after the short last one, which the file does not hold
        // at all, and from there back to 4.
        c.put32(Compound::Fat + 4 * 3, lastSector + 1);  // and from there on as before
        c.put32(Compound::Fat + 4 * (lastSector + 1), 4);
    }
    // The header claims 1000 FAT sectors.
    if (is("fat count")) c.put32(0x2C, 1000);
    // The FAT list names sector 77, past the file's end.
    if (is("fat sector")) c.put32(0x4C, 77);
    // Mini piece 3 links back to piece 1.
    if (is("mini cycle")) c.put32(Compound::MiniFat + 4 * 3, 1);
    // Piece 900 lies far past the mini stream's pieces.
    if (is("mini past")) c.put32(Compound::MiniFat + 4 * 3, 900);
    // A workbook size of nearly 2 GB, far beyond the file.
    if (is("huge")) c.put32(wb + 0x78, 0x7FFFFFF0);
    if (is("child past") || is("sibling cycle")) {  // an entry looked at before "Workbook" links badly
        // "Other" becomes the root's child, with "Workbook" as its left sibling. Its right sibling
        // is either 9, past the directory sector's four entries, or 2, itself.
        c.entry(2, "Other", 2);
        c.put32(Compound::Dir + 0x4C, 2);
        c.put32(Compound::Dir + 256 + 0x44, 1);
        c.put32(Compound::Dir + 256 + 0x48, is("child past") ? 9 : 2);
    }
    // 66 bytes exceeds the 64-byte name field.
    if (is("long name")) c.put16(wb + 0x40, 66);
    // A storage "Sub" becomes the root's only child, with "Workbook" beneath it, so the root's own
    // level holds no workbook stream.
    if (is("storage")) c.entry(2, "Sub", 1), c.put32(Compound::Dir + 0x4C, 2), c.put32(Compound::Dir + 256 + 0x4C, 1);
    // The root entry's type byte is set to 1, a storage.
    if (is("no root")) c.f[Compound::Dir + 0x42] = 1;
    if (is("sector size")) c.put16(0x1E, 10);
    try {
        // WorkbookStreamOf takes the stream out of the file and ReadBiffStream parses it; a fault
        // from either is caught below.
        const WorkbookCells got = ReadBiffStream(WorkbookStreamOf(c.f), DecodeCodePage);
        QVERIFY2(message.isEmpty(), "read a damaged document");
        QCOMPARE(int(got.size()), large ? 400 : 20);
        // Row 20 holds 20 * 0.5 = 10 in both sizes.
        QVERIFY(got.at({20, 2}) == CellValue::ofNumber(10));
    } catch (const XlsFault& f) {
        // A case meant to read fails here if it throws, because its expected message is empty.
        QCOMPARE(QString::fromStdString(f.why), message);
    }
}

void WorkbookTest::cellConversions() {
    QCOMPARE(CellAsText(CellValue::ofNumber(4000.0)), QStringLiteral("4000"));
    QCOMPARE(CellAsText(CellValue::ofNumber(0.5)), QStringLiteral("0.5"));
    // A float widened to double shows with 15 significant digits; it is not rounded back to 0.1.
    QCOMPARE(CellAsText(CellValue::ofNumber(double(0.1f))), QStringLiteral("0.100000001490116"));
    // Large numbers are written with an exponent and a capital E.
    QCOMPARE(CellAsText(CellValue::ofNumber(1e20)), QStringLiteral("1E20"));
    QCOMPARE(CellAsText(CellValue{}), QString());
    // An empty cell shows as empty text but reads as the number 0.
    QCOMPARE(CellAsNumber(CellValue{}), 0.0);
    // Surrounding spaces are accepted. A decimal comma, a trailing unit and empty text are all
    // refused.
    QCOMPARE(CellAsNumber(CellValue::ofText(" 12.5 ")), 12.5);
    QVERIFY_THROWS_EXCEPTION(ConvertError, CellAsNumber(CellValue::ofText("12,5 l")));
    QVERIFY_THROWS_EXCEPTION(ConvertError, CellAsNumber(CellValue::ofText("")));
    // A binary workbook's infinities and NaNs show as such, but are no numbers to read.
    const std::pair<double, const char*> special[] = {{HUGE_VAL, "INF"}, {-HUGE_VAL, "-INF"}, {std::nan(""), "NAN"}};
    for (const auto& [x, text] : special) {
        QCOMPARE(CellAsText(CellValue::ofNumber(x)), QLatin1String(text));
        try {
            CellAsNumber(CellValue::ofNumber(x));
            QFAIL(text);
        } catch (const ConvertError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }
    // The largest finite magnitude still reads as itself.
    QCOMPARE(CellAsNumber(CellValue::ofNumber(-DBL_MAX)), -DBL_MAX);
    QCOMPARE(CellName(4, 2), QStringLiteral("B4"));
    // Columns run A to Z, then two letters, so column 27 is "AA".
    QCOMPARE(CellName(9, 27), QStringLiteral("AA9"));
}

void WorkbookTest::textWorkbook() {
    // CR LF and LF rows, blank rows counted, trailing tabs, an empty field in the middle.
    const WorkbookCells c = ParseTextWorkbook("Pointer\t10\r\nVersion\t10\t\t\r\n\r\nStep\t\t0.5\n\nx\n");
    WorkbookCells want;
    want[{1, 1}] = CellValue::ofText("Pointer");
    want[{1, 2}] = CellValue::ofNumber(10);
    want[{2, 1}] = CellValue::ofText("Version");
    want[{2, 2}] = CellValue::ofNumber(10);
    want[{4, 1}] = CellValue::ofText("Step");
    want[{4, 3}] = CellValue::ofNumber(0.5);
    want[{6, 1}] = CellValue::ofText("x");
    QVERIFY(c == want);
    // A lone CR ends a row too; no break at the end is needed.
    QVERIFY(ParseTextWorkbook("a\rb") ==
            (WorkbookCells{{{1, 1}, CellValue::ofText("a")}, {{2, 1}, CellValue::ofText("b")}}));
}

void WorkbookTest::textWorkbookQuotesAndEncodings() {
    const WorkbookCells c =
        ParseTextWorkbook("\"a\tb\"\t\"say \"\"hi\"\"\"\t\"two\r\nlines\"\t\"12\"x\t\"\"\tq\"q\n\"4000\"");
    QCOMPARE(QString::fromStdString(c.at({1, 1}).text), QStringLiteral("a\tb"));
    QCOMPARE(QString::fromStdString(c.at({1, 2}).text), QStringLiteral("say \"hi\""));
    QCOMPARE(QString::fromStdString(c.at({1, 3}).text), QStringLiteral("two\r\nlines"));
    // Text after a closing quote joins the field, and the result stays text.
    QCOMPARE(QString::fromStdString(c.at({1, 4}).text), QStringLiteral("12x"));
    QVERIFY(!c.count({1, 5}));  // "" is an empty cell
    QCOMPARE(QString::fromStdString(c.at({1, 6}).text), QStringLiteral("q\"q"));
    // Quotes do not stop a numeric field from becoming a number.
    QVERIFY(c.at({2, 1}) == CellValue::ofNumber(4000));
    // A BOM is skipped; bytes that are not UTF-8 are Windows-1251.
    QVERIFY(ParseTextWorkbook("\xEF\xBB\xBF"
                              "7") == (WorkbookCells{{{1, 1}, CellValue::ofNumber(7)}}));
    // These bytes are not UTF-8, so they decode as Windows-1251.
    QCOMPARE(QString::fromStdString(ParseTextWorkbook("\xD3\xF0\xEE\xE2\xE5\xED\xFC").at({1, 1}).text),
             QStringLiteral("Уровень"));
    // Only well-formed UTF-8 is UTF-8: an overlong form, an encoded surrogate, a code point past
    // U+10FFFF or a cut sequence make the whole file Windows-1251.
    const std::pair<const char*, QString> notUtf8[] = {
        {"\xC0\x80", QStringLiteral("АЂ")},           {"\xE0\x9F\xBF", QStringLiteral("аџї")},
        {"\xF0\x8F\xBF\xBF", QStringLiteral("рЏїї")}, {"\xED\xA0\x80", QStringLiteral("н\u00A0Ђ")},
        {"\xF4\x90\x80\x80", QStringLiteral("фђЂЂ")}, {"\xF5\x80\x80\x80", QStringLiteral("хЂЂЂ")},
        {"x\xE2\x82", QStringLiteral("xв‚")}};
    // Each case's bytes, ASCII included, then decode as Windows-1251, with the results shown.
    for (const auto& [bytes, text] : notUtf8)
        QCOMPARE(QString::fromStdString(ParseTextWorkbook(bytes).at({1, 1}).text), text);
    // The longest forms that are well-formed stay as they are.
    QCOMPARE(QString::fromStdString(ParseTextWorkbook("\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80").at({1, 1}).text),
             QStringLiteral("\U0010FFFF\uD7FF\uE000"));
    // Behind a BOM as well, when they are not UTF-8 after all.
    QCOMPARE(QString::fromStdString(ParseTextWorkbook("\xEF\xBB\xBF"
                                                      "a\x82\xC0")
                                        .at({1, 1})
                                        .text),
             QStringLiteral("a‚А"));
}

void WorkbookTest::badFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // The kind column either names a case that badFiles builds or gives a data file path under
    // "hostile/".
    QTest::newRow("missing") << "missing"
                             << "the file does not exist";
    QTest::newRow("empty xls") << "empty.xls"
                               << "the file is empty";
    QTest::newRow("empty txt") << "empty.txt"
                               << "the file is empty";
    QTest::newRow("xlsx named xls") << "xlsx"
                                    << "it is an Excel 2007 or later workbook (.xlsx)";
    QTest::newRow("text named xls") << "text.xls"
                                    << "it is not an Excel 97-2003 workbook (.xls)";
    QTest::newRow("password") << "password"
                              << "the workbook is protected by a password";
    QTest::newRow("truncated to the header") << "cut 512"
                                             << "damaged or truncated";
    QTest::newRow("truncated in half") << "cut half"
                                       << "damaged or truncated";
    QTest::newRow("last sector missing") << "cut end"
                                         << "damaged or truncated";
    QTest::newRow("folder") << "folder"
                            << "it is a folder";
    // Damaged workbooks that once crashed the program, and a damaged compound document.
    QTest::newRow("second dimensions record") << "hostile/second-dimensions-record.xls"
                                              << "damaged or truncated";
    QTest::newRow("strings past their record") << "hostile/sst-in-mini-stream.xls"
                                               << "damaged or truncated";
    // What the standard library throws from within the reader says no more than that.
    QTest::newRow("library fault") << "library fault"
                                   << "damaged or truncated";
}

void WorkbookTest::badFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("t.xls"));
    // Every case reads with the real decoder except "library fault", which swaps it out.
    CodePageDecoder decode = DecodeCodePage;
    // Writes to whatever path holds when called, so cases that move path do so first.
    auto writeBytes = [&](const QByteArray& b) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    if (kind == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("none.xls"));
    } else if (kind.startsWith(QLatin1String("empty"))) {
        // The file is named after the kind, so the same message must hold for both extensions.
        path = dir.filePath(kind);
        writeBytes({});
    } else if (kind == QLatin1String("xlsx")) {
        // An .xlsx workbook stored under an .xls name.
        path = data("calc_table_xlsx.xls");
    } else if (kind == QLatin1String("text.xls")) {
        writeBytes("Pointer\t10\r\n");
    } else if (kind == QLatin1String("password")) {
        path = data("calc_password.xls");
    } else if (kind == QLatin1String("folder")) {
        // Hands the temporary folder itself to the reader as the file.
        path = dir.path();
    } else if (kind.startsWith(QLatin1String("hostile/"))) {
        // The kind is itself the data file's relative path.
        path = data(kind.toLatin1().constData());
    } else if (kind == QLatin1String("library fault")) {
        path = data("calc_table_biff5.xls");
        // A decoder that asks std::string::append for a position past the end of bytes, which
        // throws std::out_of_range. The BIFF5 fixture has labels, so the decoder is called.
        decode = [](unsigned, const std::string& bytes, std::string&) -> bool {
            std::string().append(bytes, bytes.size() + 1, 1);
            return false;
        };
    } else {
        // The cut cases write a real 2000-row workbook, then keep its first 512 bytes (the
        // header), half the file, or all but its last 512 bytes.
        WorkbookCells c;
        for (int r = 1; r <= 2000; ++r) c[{r, 1}] = CellValue::ofNumber(r * 0.25);
        WriteXlsFile(path.toStdString(), c);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        f.close();
        const int keep = kind == QLatin1String("cut 512")    ? 512
                         : kind == QLatin1String("cut half") ? whole.size() / 2
                                                             : whole.size() - 512;
        writeBytes(whole.left(keep));
    }
    // Counting descriptors around the failed read checks that the file is closed on every error
    // path.
    const int before = openFiles();
    try {
        ReadWorkbookFile(path.toStdString(), decode);
        QFAIL("read a bad file");
    } catch (const WorkbookError& e) {
        const QString what = QString::fromUtf8(e.what());
        // Every message starts with "Cannot open", then the quoted path and a colon, followed by
        // the reason.
        QVERIFY2(what.startsWith(QStringLiteral("Cannot open \"") + path + QStringLiteral("\": ")), qPrintable(what));
        QVERIFY2(what.contains(message), qPrintable(what));
    }
    QCOMPARE(openFiles(), before);
}

void WorkbookTest::saveFailureLeavesNoFile() {
    QTemporaryDir dir;
    WorkbookCells c{{{1, 1}, CellValue::ofNumber(1)}};
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/t.xls"));
    const int before = openFiles();
    // The folder does not exist. The write throws and leaves neither a file nor an open descriptor
    // behind.
    QVERIFY_THROWS_EXCEPTION(WorkbookError, WriteXlsFile(missing.toStdString(), c));
    QCOMPARE(openFiles(), before);
    QVERIFY(!QFile::exists(missing));
    // Saving over a workbook replaces it, and no temporary file stays beside it.
    const QString path = dir.filePath(QStringLiteral("t.xls"));
    WriteXlsFile(path.toStdString(), c);
    c[{1, 1}] = CellValue::ofNumber(2);
    // The second save replaces the first. The folder must then list only t.xls, so any temporary
    // file used while writing is gone.
    WriteXlsFile(path.toStdString(), c);
    QVERIFY(ReadWorkbookFile(path.toStdString(), DecodeCodePage) == c);
    checkXlrdReads(path, c);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.xls")});
    QCOMPARE(openFiles(), before);
    // A cell the format cannot hold.
    QVERIFY_THROWS_EXCEPTION(WorkbookError,
                             WriteXlsFile(path.toStdString(), {{{MaxSheetRows + 1, 1}, CellValue::ofNumber(1)}}));
}

void WorkbookTest::applicationCalls() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xls"));
    RealWorkbooks server;
    // The application object refuses cell calls until a workbook is open and a sheet is active.
    auto app = server.create();
    app->setVisible(true);
    QVERIFY_THROWS_EXCEPTION(WorkbookError, app->cellText(1, 1));  // nothing open yet
    // add opens a new workbook but activates no sheet.
    app->add();
    QVERIFY_THROWS_EXCEPTION(WorkbookError, app->setCellText(1, 1, QStringLiteral("x")));  // no sheet active
    // Sheet 2 is refused, while sheet 1 is accepted on the next line.
    QVERIFY_THROWS_EXCEPTION(WorkbookError, app->activateSheet(2));
    app->activateSheet(1);
    app->setCellText(1, 1, QStringLiteral("Points"));
    app->setCellInteger(4, 2, 4000);
    // A float is stored as its double value, 0.1f widened, not as 0.1.
    app->setCellFloat(3, 2, 0.1f);
    // Row 0 is refused, since rows count from 1.
    QVERIFY_THROWS_EXCEPTION(WorkbookError, app->setCellFloat(0, 1, 1));
    app->saveAs(path);
    checkXlrdReads(path, {{{1, 1}, CellValue::ofText("Points")},
                          {{3, 2}, CellValue::ofNumber(double(0.1f))},
                          {{4, 2}, CellValue::ofNumber(4000)}});
    // close drops the workbook, so cell reads throw again.
    app->close();
    QVERIFY_THROWS_EXCEPTION(WorkbookError, app->cellText(1, 1));
    // A failed open keeps nothing of the file and the application goes on.
    QVERIFY_THROWS_EXCEPTION(WorkbookError, app->open(dir.filePath(QStringLiteral("none.xls"))));
    app->open(path);
    app->activateSheet(1);
    QCOMPARE(app->cellText(1, 1), QStringLiteral("Points"));
    // A number cell's text is its shortest form, "4000".
    QCOMPARE(app->cellText(4, 2), QStringLiteral("4000"));
    QCOMPARE(app->cellNumber(3, 2), double(0.1f));
    // A cell never written reads as 0.
    QCOMPARE(app->cellNumber(100, 100), 0.0);
    // A text that is no number throws ConvertError.
    QVERIFY_THROWS_EXCEPTION(ConvertError, app->cellNumber(1, 1));
    // After quit, the application refuses any further open.
    app->quit();
    QVERIFY_THROWS_EXCEPTION(WorkbookError, app->open(path));
}

// Runs the slots without a GUI application. The moc include supplies the code that Q_OBJECT needs.
QTEST_GUILESS_MAIN(WorkbookTest)
#include "tst_workbook.moc"
