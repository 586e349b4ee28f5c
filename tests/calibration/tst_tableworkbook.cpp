// The calibration table's workbook import and export: the calls in their order, the cells, the
// point counts, the resampling, text files, cell kinds, bad files and refused tables.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <tuple>

#include "calibration/tableworkbook.h"
#include "common/numtext.h"
#include "sim/testenv.h"
#include "tests/platform/xlrdsheet.h"

namespace {

// Builds a path inside the test data folder from a file name. The result always contains a slash,
// which badFilesChangeNothing uses to tell these files apart from names it places in a temporary
// folder.
QString data(const char* name) { return QStringLiteral(TANKCFG_TEST_DATA "/") + QLatin1String(name); }

// A smooth volume curve that is not a polynomial, because of its sine term. Interpolation
// therefore leaves a small error to measure. Example: curve(0.5) = 1.5 + 0.0005 + 50·sin(0.001667)
// ≈ 1.5838.
double curve(double h) { return 3 * h + 0.002 * h * h + 50 * std::sin(h / 300); }

// Levels from `first` by `spacing`, volumes on the curve.
TCalTable curveTable(int count, double spacing = 0.5, double first = 0.5, uint8_t mode = 1) {
    // Value-initialised, so Points[0], the origin point, and every point past count are zero.
    TCalTable t{};
    t.Count = uint16_t(count);
    t.Mode = mode;
    // Step is the spacing as given, not a value derived from the points.
    t.Step = float(spacing);
    for (int i = 1; i <= count; ++i) {
        // Point i lies at first + (i−1)·spacing. With the defaults and count 3 that gives levels
        // 0.5, 1.0 and 1.5; curveTable(11, 1.5, 1.5) gives 1.5 up to 16.5.
        const double h = first + (i - 1) * spacing;
        // The brace order is volume, then level: Value comes first and Arg second, as the checks
        // on Points[i].Arg and Points[i].Value elsewhere show.
        t.Points[i] = {float(curve(h)), float(h)};
    }
    return t;
}

// A table that shows when anything of it changed: every point, the origin point included.
TCalTable marked() {
    // Every field is set to a value that an import would not produce, so a field the import takes
    // over from the current table can be told apart from one read from the file.
    TCalTable t{};
    t.Count = 7;
    t.Mode = 1;
    t.Step = 7;
    // A non-zero CRC lets roundTripIsBitIdentical check that an import carries the checksum over
    // from the working table.
    t.Crc = 0x1234;
    // Fills every slot up to MaxCalPoints inclusive, so Points holds MaxCalPoints + 1 entries.
    // Slot i gets volume −i and level −2i; slot 4000, for example, is {−4000, −8000}, which
    // fullOrUnticked looks for.
    for (int i = 0; i <= MaxCalPoints; ++i) t.Points[i] = {float(-i), float(-2 * i)};
    // The origin point is put back to zero, which is the level the interpolation checks compare
    // against.
    t.Points[0] = {0, 0};
    return t;
}

// Compares the raw bytes, so it also tells −0 from 0 and matches a NaN with an identical NaN,
// which a field-by-field == would not.
bool same(const TCalTable& a, const TCalTable& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The workbook layout, as another program would hold it.
WorkbookCells layout(const QVariant& b3, const QVariant& b4, const QVariant& b5, const QVariant& b6, int points,
                     double spacing = 0.5) {
    // An invalid QVariant gives an empty cell. A QString gives a text cell, and any other variant
    // is taken as a number. This lets a test put either kind into B3 to B6.
    auto cell = [](const QVariant& v) {
        if (!v.isValid()) return CellValue{};
        return v.typeId() == QMetaType::QString ? CellValue::ofText(v.toString().toStdString())
                                                : CellValue::ofNumber(v.toDouble());
    };
    WorkbookCells c;
    // Cell keys are {row, column}, with column 1 being A and column 2 being B. So {3, 2} is B3,
    // the step.
    c[{3, 2}] = cell(b3);
    c[{4, 2}] = cell(b4);
    c[{5, 2}] = cell(b5);
    c[{6, 2}] = cell(b6);
    // B7, the maximum volume, is always the number 1. The import reads it, but none of the checks
    // here depend on its value.
    c[{7, 2}] = CellValue::ofNumber(1);
    for (int i = 1; i <= points; ++i) {
        // Rows 8 and 9 stay empty. Point i sits in row 9 + i at level i·spacing. For points = 11
        // and spacing 0.5, rows 10 to 20 hold levels 0.5 to 5.5, which is why callers pass 5.5 as
        // B6.
        c[{9 + i, 1}] = CellValue::ofNumber(i * spacing);
        // The volume is rounded to a float before it is stored as a double, matching what an
        // exported table would hold.
        c[{9 + i, 2}] = CellValue::ofNumber(float(curve(i * spacing)));
    }
    return c;
}

// Each call gets a fresh fake application, so every import's call log starts with "create".
std::optional<TableImport> import(SimEnv& env, const QString& file, const TCalTable& current, bool interpolate = true) {
    auto app = env.workbooks.create();
    // Only the interpolation flag is set. The other option member is left empty, so no layout
    // check runs.
    return ImportCalTable(*app, file, current, {interpolate, {}});
}

// The message of the error an import ends with; empty when it ends without one.
QString importError(SimEnv& env, const QString& file, const TCalTable& current) {
    // The result, including an empty optional from a refused import, is discarded. Only an
    // AppError's text is returned; any other exception passes on to the test.
    try {
        import(env, file, current);
    } catch (const AppError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

// Each slot drives the workbook functions through the fake application in SimEnv. That fake logs
// every call into env.workbooks.calls and keeps the files it writes in env.workbooks.files. Only
// RealWorkbooks writes actual files on disk.
class TableWorkbookTest : public QObject {
    Q_OBJECT
private slots:
    void exportWritesTheCellsInOrder();
    void importReadsInOrder();
    void roundTripIsBitIdentical();
    // QtTest runs pointCounts once per row added here. The same holds for the other _data slots.
    void pointCounts_data();
    void pointCounts();
    void resamplesShortLevelTables();
    void volumeToLevelTableKeepsItsMode();
    void fullOrUnticked();
    void textFileGivesTheSameTable();
    void cellKinds();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void refusesTablesThatCannotBeInterpolated_data();
    void refusesTablesThatCannotBeInterpolated();
    void computedNumbersBeyondAFloatAreRefused();
    void failureMidwayClosesAndQuits();
    void layoutCheckComesFirst();
    void workbookSavedByCalc();
    void exportClampsTheCount();
};

void TableWorkbookTest::exportWritesTheCellsInOrder() {
    SimEnv env;
    // Two points at levels 0.5 and 1.0, so B6 is expected to be 1 and B7 the second volume. Mode 0
    // makes B5 the text "0".
    TCalTable t = curveTable(2);
    t.Mode = 0;
    t.Step = 0.5f;
    ExportCalTable(*env.workbooks.create(), QStringLiteral("data/t.xls"), t);
    // The export makes the application visible, whereas the import works hidden ("visible 0").
    // Counts go out as integers, levels and volumes as floats, and the pointer, version and mode
    // as texts.
    const QStringList want = {
        QStringLiteral("create"),
        QStringLiteral("visible 1"),
        QStringLiteral("add"),
        QStringLiteral("activate 1"),
        QStringLiteral("write A1 text Pointer"),
        QStringLiteral("write B1 text 10"),
        QStringLiteral("write A2 text Version"),
        QStringLiteral("write B2 text 10"),
        QStringLiteral("write A3 text Step"),
        QStringLiteral("write B3 float 0.5"),
        QStringLiteral("write A4 text Points"),
        QStringLiteral("write B4 integer 2"),
        QStringLiteral("write A5 text 1- l/mm 0 - mm/l"),
        QStringLiteral("write B5 text 0"),
        QStringLiteral("write A6 text Max level"),
        QStringLiteral("write B6 float 1"),
        QStringLiteral("write A7 text Max Volume"),
        QStringLiteral("write B7 float ") + QString::fromStdString(FormatGeneral(t.Points[2].Value)),
        QStringLiteral("write A10 float 0.5"),
        QStringLiteral("write B10 float ") + QString::fromStdString(FormatGeneral(t.Points[1].Value)),
        QStringLiteral("write A11 float 1"),
        QStringLiteral("write B11 float ") + QString::fromStdString(FormatGeneral(t.Points[2].Value)),
        QStringLiteral("saveas data/t.xls"),
        QStringLiteral("close"),
        QStringLiteral("quit"),
        QStringLiteral("release")};
    // The whole sequence has to match, including close, quit and release after the save.
    QCOMPARE(env.workbooks.calls, want);
    // Level-to-volume writes "1"; rows 8 and 9 stay empty.
    t.Mode = 1;
    // This second export is stored under its own name in the fake file store, so its cells can be
    // inspected directly.
    ExportCalTable(*env.workbooks.create(), QStringLiteral("u.xls"), t);
    const WorkbookCells& c = env.workbooks.files.at(QStringLiteral("u.xls"));
    QVERIFY(c.at({5, 2}) == CellValue::ofText("1"));
    QVERIFY(!c.count({8, 1}) && !c.count({9, 2}));
}

void TableWorkbookTest::importReadsInOrder() {
    SimEnv env;
    // B3 is given as the text "0.5", B4 as the number 11, B5 as the text "1", B6 as the number
    // 5.5, and there are 11 points.
    env.workbooks.files[QStringLiteral("t.xls")] = layout(QStringLiteral("0.5"), 11, QStringLiteral("1"), 5.5, 11);
    const auto r = import(env, QStringLiteral("t.xls"), marked(), false);
    QVERIFY(r);
    // The import reads B4 to B7 first and the step in B3 last, then each row's level and volume in
    // turn. With interpolation off, nothing is read after the last point.
    QStringList want = {QStringLiteral("create"),     QStringLiteral("visible 0"), QStringLiteral("open t.xls"),
                        QStringLiteral("activate 1"), QStringLiteral("text B4"),   QStringLiteral("text B5"),
                        QStringLiteral("number B6"),  QStringLiteral("number B7"), QStringLiteral("text B3")};
    for (int i = 1; i <= 11; ++i)
        want << QStringLiteral("number A%1").arg(9 + i) << QStringLiteral("number B%1").arg(9 + i);
    want << QStringLiteral("close") << QStringLiteral("quit") << QStringLiteral("release");
    QCOMPARE(env.workbooks.calls, want);
    // fileStep is the B3 text as read, not the step of the resulting table.
    QCOMPARE(r->fileStep, QStringLiteral("0.5"));
}

void TableWorkbookTest::roundTripIsBitIdentical() {
    SimEnv env;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xls"));
    TCalTable t = marked();
    t.Count = 4000;
    t.Mode = 1;
    t.Step = 0.1f;
    for (int i = 1; i <= 4000; ++i) t.Points[i] = {float(curve(i * 0.1) / 3.0), float(i * 0.1)};  // no short forms
    // This writes a real .xls file, so the check below runs against the bytes actually written
    // rather than the fake's cells.
    RealWorkbooks real;
    ExportCalTable(*real.create(), path, t);

    {  // The whole sheet, as xlrd reads it.
        // An independent reader of the file checks the sheet cell by cell.
        const XlrdSheet x(path);
        QVERIFY2(x.ok, qPrintable(x.error));
        // No cell of any other kind is present in the sheet.
        QCOMPARE(x.others, 0);
        const char* a[] = {"Pointer", "Version", "Step", "Points", "1- l/mm 0 - mm/l", "Max level", "Max Volume"};
        for (int r = 1; r <= 7; ++r) {
            QVERIFY(x.cells.at({r, 1}) == CellValue::ofText(a[r - 1]));
        }
        // These are the expected B column numbers. Each float is widened to a double, and the
        // cells are compared over their 8 bytes, so the exported double must be exactly the float.
        const double b[] = {0, 0, double(0.1f), 4000, 0, double(t.Points[4000].Arg), double(t.Points[4000].Value)};
        for (int r = 1; r <= 7; ++r) {
            const CellValue& v = x.cells.at({r, 2});
            // B1 and B2 are the text "10" and B5 is the text "1". The other B cells are numbers.
            if (r == 1 || r == 2 || r == 5) {
                QVERIFY(v == CellValue::ofText(r == 5 ? "1" : "10"));
            } else {
                QCOMPARE(v.kind, CellValue::Number);
                QVERIFY(std::memcmp(&v.number, &b[r - 1], 8) == 0);
            }
        }
        for (int i = 1; i <= 4000; ++i) {
            const CellValue& level = x.cells.at({9 + i, 1});
            const CellValue& volume = x.cells.at({9 + i, 2});
            QCOMPARE(level.kind, CellValue::Number);
            QCOMPARE(volume.kind, CellValue::Number);
            const double want[] = {double(t.Points[i].Arg), double(t.Points[i].Value)};
            QVERIFY(std::memcmp(&level.number, &want[0], 8) == 0 && std::memcmp(&volume.number, &want[1], 8) == 0);
        }
        // There are 14 header cells (A1 to B7) and 2 cells per point for 4000 points, so no other
        // cell exists.
        QCOMPARE(x.cells.size(), size_t(14 + 8000));
    }

    // Interpolation is on, but a full table of 4000 points is taken as it is.
    const auto r = import(env, path, marked());
    QVERIFY(r);
    QVERIFY(!r->resampled);
    QCOMPARE(r->table.Count, uint16_t(4000));
    QCOMPARE(r->table.Mode, uint8_t(1));
    QVERIFY(std::memcmp(&r->table.Points[1], &t.Points[1], 4000 * sizeof(TCalPoint)) == 0);
    // The B3 double 0.1f, printed to 15 significant digits.
    QCOMPARE(r->fileStep, QStringLiteral("0.100000001490116"));
    // The table's step comes from the first two levels read, 0.2f − 0.1f, not from B3.
    QCOMPARE(r->table.Step, t.Points[2].Arg - t.Points[1].Arg);
    QVERIFY(r->table.Points[0].Value == 0 && r->table.Points[0].Arg == 0);
    // The checksum comes from the current table, not from the file.
    QCOMPARE(r->table.Crc, uint16_t(0x1234));
}

void TableWorkbookTest::pointCounts_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    // The box speaks of 10 to 4000 points, but 10 is refused and 11 is accepted.
    QTest::newRow("10") << 10 << false;
    QTest::newRow("11") << 11 << true;
    QTest::newRow("4000") << 4000 << true;
    QTest::newRow("4001") << 4001 << false;
    // A negative count writes no point rows, because layout gets max(count, 0).
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-11") << -11 << false;
}

void TableWorkbookTest::pointCounts() {
    QFETCH(int, count);
    QFETCH(bool, accepted);
    SimEnv env;
    // Only a refused count shows the box, which is answered once with OK.
    if (!accepted) env.prompts.queue(PromptAnswer::ok());
    // B3 is 1, B5 is mode "1" and B6 is 2000. With interpolation on, every accepted count is
    // resampled to 4000 points.
    env.workbooks.files[QStringLiteral("t.xls")] = layout(1, count, QStringLiteral("1"), 2000, std::max(count, 0));
    const auto r = import(env, QStringLiteral("t.xls"), marked());
    QCOMPARE(bool(r), accepted);
    if (accepted) {
        QVERIFY(env.prompts.shown.isEmpty());
        QCOMPARE(r->table.Count, uint16_t(4000));
        return;
    }
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.shown[0].caption, QStringLiteral("Error"));
    QCOMPARE(env.prompts.shown[0].text, QStringLiteral("Error : Number of points must between 10 and 4000 !"));
    QCOMPARE(env.prompts.shown[0].buttons, int(MbOk));
    // Closed and ended before the box, and nothing more read.
    QCOMPARE(env.workbooks.calls.mid(4), (QStringList{QStringLiteral("text B4"), QStringLiteral("close"),
                                                      QStringLiteral("quit"), QStringLiteral("release")}));
}

void TableWorkbookTest::resamplesShortLevelTables() {
    SimEnv env;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xls"));
    TCalTable t = curveTable(3999);  // levels 0.5 .. 1999.5
    RealWorkbooks real;
    ExportCalTable(*real.create(), path, t);
    // B6 says 2000: the resampled table reaches that level.
    env.workbooks.files[path] = ReadWorkbookFile(path.toStdString(), DecodeCodePage);
    env.workbooks.files[path][{6, 2}] = CellValue::ofNumber(2000);
    const TCalTable current = marked();
    const auto r = import(env, path, current);
    QVERIFY(r);
    QVERIFY(r->resampled);
    const TCalTable& n = r->table;
    QCOMPARE(n.Count, uint16_t(4000));
    QCOMPARE(n.Mode, uint8_t(1));
    QVERIFY(n.Points[0].Arg == 0 && n.Points[0].Value == 0);
    QCOMPARE(n.Points[4000].Arg, 2000.0f);
    // 2000 over 4000 points gives a step of 0.5.
    QCOMPARE(n.Step, 0.5f);
    // step is the text of the new table's step. It is separate from fileStep, the B3 text.
    QCOMPARE(r->step, QStringLiteral("0.5"));
    // The source: the points as read, Count n, the origin point as it was.
    QCOMPARE(r->source.Count, uint16_t(3999));
    QVERIFY(std::memcmp(&r->source.Points[1], &t.Points[1], 3999 * sizeof(TCalPoint)) == 0);
    QVERIFY(std::memcmp(&r->source.Points[0], &current.Points[0], sizeof(TCalPoint)) == 0);
    // worst collects the gap from the true curve at levels covered by the points read. Level 2000
    // is extrapolated and is checked on its own below.
    double worst = 0;
    for (int i = 1; i <= 4000; ++i) {
        const double x = i * 0.5;
        QCOMPARE(n.Points[i].Arg, float(x));
        // Each new point is the interpolation over the source table at that level, rounded to a
        // float.
        QCOMPARE(n.Points[i].Value, float(LagrangeInterpolate(x, r->source)));
        if (i < 4000) worst = std::max(worst, std::fabs(n.Points[i].Value - curve(x)));
    }
    // Between the points read the polynomial error is far below the singles' rounding (half a
    // unit, 0.0005 near 14000), so that rounding is all there is.
    QVERIFY2(worst < 2e-3, qPrintable(QString::number(worst)));
    // Level 2000 lies one spacing past the last point: the extrapolation weighs the six points'
    // rounding by up to 63 (1 + 6 + 15 + 20 + 15 + 6).
    QVERIFY(std::fabs(n.Points[4000].Value - curve(2000)) < 63 * 0.0005 + 2e-3);
    // The caller's table is its own: only the result holds the new one.
    QVERIFY(same(current, marked()));
}

void TableWorkbookTest::volumeToLevelTableKeepsItsMode() {
    SimEnv env;
    // Mode "0" with 3999 points, one short of full.
    env.workbooks.files[QStringLiteral("v.xls")] = layout(1, 3999, QStringLiteral("0"), 2000, 3999);
    const auto r = import(env, QStringLiteral("v.xls"), marked(), true);
    QVERIFY(r);
    // Interpolation is asked for, yet the volume-to-level table is not resampled, unlike the
    // level-to-volume one in resamplesShortLevelTables.
    QVERIFY(!r->resampled);
    QCOMPARE(r->table.Count, uint16_t(3999));
    QCOMPARE(r->table.Mode, uint8_t(0));
    QCOMPARE(r->table.Points[3999].Arg, float(3999 * 0.5));
    // Written back as a volume-to-level table.
    ExportCalTable(*env.workbooks.create(), QStringLiteral("w.xls"), r->table);
    // The mode is written back as the text "0".
    QVERIFY(env.workbooks.files[QStringLiteral("w.xls")].at({5, 2}) == CellValue::ofText("0"));
}

void TableWorkbookTest::fullOrUnticked() {
    SimEnv env;
    env.workbooks.files[QStringLiteral("s.xls")] = layout(1, 3999, QStringLiteral("1"), 2000, 3999);
    // Interpolation is off, so the short table is taken as it is.
    auto r = import(env, QStringLiteral("s.xls"), marked(), false);
    QVERIFY(r && !r->resampled);
    QCOMPARE(r->table.Count, uint16_t(3999));
    // Without resampling the source table stays all zero.
    QVERIFY(same(r->source, TCalTable{}));
    // The points past the file's count and the origin carry over from the working table.
    QCOMPARE(r->table.Points[4000].Arg, -8000.0f);
    env.workbooks.files[QStringLiteral("f.xls")] = layout(1, 4000, QStringLiteral("1"), 2000, 4000);
    // A full table is not resampled even with interpolation on.
    r = import(env, QStringLiteral("f.xls"), marked(), true);
    QVERIFY(r && !r->resampled);
}

void TableWorkbookTest::textFileGivesTheSameTable() {
    SimEnv env;
    QTemporaryDir dir;
    // Eleven points at levels 1.5 to 16.5, spacing 1.5.
    const TCalTable t = curveTable(11, 1.5, 1.5);
    const QString xls = dir.filePath(QStringLiteral("t.xls"));
    RealWorkbooks real;
    // The .xls file and the hand-written text file must lead to byte-identical imports.
    ExportCalTable(*real.create(), xls, t);
    // The same cells as a text file: CR LF, the blank rows 8 and 9, trailing tabs, a quoted mode.
    QByteArray text = "Pointer\t10\t\r\nVersion\t10\r\nStep\t1.5\t\t\r\nPoints\t11\r\n1- l/mm 0 - mm/l\t\"1\"\r\n";
    text += "Max level\t" + QByteArray::fromStdString(FormatGeneral(t.Points[11].Arg)) + "\r\n";
    // "\r\n\r\n\t\r\n" ends row 7 and then adds row 8, empty, and row 9, holding only a tab.
    text += "Max Volume\t" + QByteArray::fromStdString(FormatGeneral(t.Points[11].Value)) + "\r\n\r\n\t\r\n";
    for (int i = 1; i <= 11; ++i)
        text += QByteArray::fromStdString(FormatGeneral(t.Points[i].Arg)) + '\t' +
                QByteArray::fromStdString(FormatGeneral(t.Points[i].Value)) + "\t\r\n";
    const QString txt = dir.filePath(QStringLiteral("t.txt"));
    QFile f(txt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const auto a = import(env, xls, marked());
    const auto b = import(env, txt, marked());
    QVERIFY(a && b);
    // Both files are short level-to-volume tables, so both are resampled.
    QVERIFY(a->resampled && b->resampled);
    QVERIFY(same(a->table, b->table));
    QVERIFY(same(a->source, b->source));
    QCOMPARE(a->fileStep, b->fileStep);
    QCOMPARE(a->step, b->step);
}

void TableWorkbookTest::cellKinds() {
    SimEnv env;
    // Numbers where texts are read and texts where numbers are read.
    env.workbooks.files[QStringLiteral("n.xls")] = layout(0.5, 11.0, 1.0, QStringLiteral("5.5"), 11);
    env.workbooks.files[QStringLiteral("t.xls")] =
        layout(QStringLiteral("0.5"), QStringLiteral(" 11"), QStringLiteral("1"), 5.5, 11);
    // Row 12 is point 3, at level 1.5. Its volume is put in as the text std::to_string gives.
    env.workbooks.files[QStringLiteral("t.xls")][{12, 2}] = CellValue::ofText(std::to_string(float(curve(1.5))));
    const auto a = import(env, QStringLiteral("n.xls"), marked(), false);
    const auto b = import(env, QStringLiteral("t.xls"), marked(), false);
    QVERIFY(a && b);
    QCOMPARE(a->fileStep, QStringLiteral("0.5"));
    QCOMPARE(a->table.Mode, uint8_t(1));
    // Both files must give the same table whatever kind their cells hold.
    QVERIFY(same(a->table, b->table));
    // B5 as the number 0 reads "0".
    env.workbooks.files[QStringLiteral("z.xls")] = layout(0.5, 11, 0.0, 5.5, 11);
    QCOMPARE(import(env, QStringLiteral("z.xls"), marked())->table.Mode, uint8_t(0));
    // An empty point cell reads 0; an empty mode is "not 0".
    env.workbooks.files[QStringLiteral("e.xls")] = layout(0.5, 11, QVariant(), 5.5, 11);
    env.workbooks.files[QStringLiteral("e.xls")].erase({15, 2});
    const auto e = import(env, QStringLiteral("e.xls"), marked(), false);
    QVERIFY(e);
    QCOMPARE(e->table.Points[6].Value, 0.0f);
    QCOMPARE(e->table.Mode, uint8_t(1));
    // A count that is not an integer, and a point that is not a number.
    env.workbooks.files[QStringLiteral("c.xls")] = layout(0.5, 11.5, QStringLiteral("1"), 5.5, 11);
    QCOMPARE(importError(env, QStringLiteral("c.xls"), marked()),
             QStringLiteral("'11.5' is not a valid integer value"));
    env.workbooks.files[QStringLiteral("p.xls")] = layout(0.5, 11, QStringLiteral("1"), 5.5, 11);
    // A13 is the level of point 4.
    env.workbooks.files[QStringLiteral("p.xls")][{13, 1}] = CellValue::ofText("1,5 mm");
    QCOMPARE(importError(env, QStringLiteral("p.xls"), marked()),
             QStringLiteral("'1,5 mm' is not a valid floating point value"));
    // Even when the import ends in an error, it still closes, quits and releases.
    QCOMPARE(env.workbooks.calls.mid(env.workbooks.calls.size() - 3),
             (QStringList{QStringLiteral("close"), QStringLiteral("quit"), QStringLiteral("release")}));
    // A number beyond a single's range does not become infinity.
    env.workbooks.files[QStringLiteral("o.xls")] = layout(0.5, 11, QStringLiteral("1"), 5.5, 11);
    // B13 is point 4's volume. 1e300 fits a double but not a float.
    env.workbooks.files[QStringLiteral("o.xls")][{13, 2}] = CellValue::ofNumber(1e300);
    QCOMPARE(importError(env, QStringLiteral("o.xls"), marked()), QStringLiteral("Floating point overflow"));
    // A number beyond the double range is refused: in a text file as its text, in a binary one
    // as the infinity or NaN it holds, wherever the table reads a number.
    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("big.txt"));
    QFile f(txt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each line starting with a tab fills only column B. So B3 is 0.5, B4 is 11, B5 is 1, B6 is
    // 5.5 and B7 is 1; after two empty rows, row 10 holds level 1 and volume 1e999.
    f.write("\t\r\n\t\r\n\t0.5\r\n\t11\r\n\t1\r\n\t5.5\r\n\t1\r\n\r\n\r\n1\t1e999\r\n");
    f.close();
    QCOMPARE(importError(env, txt, marked()), QStringLiteral("'1e999' is not a valid floating point value"));
    const QString xls = dir.filePath(QStringLiteral("big.xls"));
    // These are B13 (point 4's volume), A10 (point 1's level) and B6 (the max level). The message
    // shows each value's text form.
    const std::tuple<std::pair<int, int>, double, const char*> special[] = {
        {{13, 2}, HUGE_VAL, "'INF'"}, {{10, 1}, std::nan(""), "'NAN'"}, {{6, 2}, -HUGE_VAL, "'-INF'"}};
    for (const auto& [cell, x, text] : special) {
        WorkbookCells c = layout(0.5, 11, QStringLiteral("1"), 5.5, 11);
        c[cell] = CellValue::ofNumber(x);
        // Writes a real binary sheet, since these doubles cannot be given as text.
        WriteXlsFile(xls.toStdString(), c);
        QCOMPARE(importError(env, xls, marked()), QLatin1String(text) + " is not a valid floating point value");
    }
}

void TableWorkbookTest::badFilesChangeNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // Names without a slash are placed in a temporary folder. The data() files keep their own
    // path.
    QTest::newRow("missing") << "none.xls"
                             << "the file does not exist";
    QTest::newRow("empty") << "empty.xls"
                           << "the file is empty";
    QTest::newRow("xlsx") << data("calc_table_xlsx.xls") << "it is an Excel 2007 or later workbook (.xlsx)";
    QTest::newRow("password") << data("calc_password.xls") << "the workbook is protected by a password";
    QTest::newRow("truncated") << "cut.xls"
                               << "the file is damaged or truncated";
}

void TableWorkbookTest::badFilesChangeNothing() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    SimEnv env;
    QTemporaryDir dir;
    if (!file.contains(QLatin1Char('/'))) file = dir.filePath(file);
    // Opening the file for writing leaves a file of zero bytes.
    if (file.endsWith(QLatin1String("empty.xls"))) QFile(file).open(QIODevice::WriteOnly);
    if (file.endsWith(QLatin1String("cut.xls"))) {
        RealWorkbooks real;
        ExportCalTable(*real.create(), file, curveTable(4000));
        // A full export cut to a third of its size.
        QFile::resize(file, QFileInfo(file).size() / 3);
    }
    const QString error = importError(env, file, marked());
    QVERIFY2(error.contains(message), qPrintable(error));
    // After the failed open, the import closes, quits and releases without reading any cell.
    QCOMPARE(env.workbooks.calls,
             (QStringList{QStringLiteral("create"), QStringLiteral("visible 0"), QStringLiteral("open ") + file,
                          QStringLiteral("close"), QStringLiteral("quit"), QStringLiteral("release")}));
    // The fake counts no application still alive.
    QCOMPARE(env.workbooks.live, 0);
}

void TableWorkbookTest::refusesTablesThatCannotBeInterpolated_data() {
    QTest::addColumn<double>("maxLevel");
    QTest::addColumn<int>("badRow");
    QTest::addColumn<QString>("message");
    // badRow 0 means that no point row is changed.
    QTest::newRow("max level 0") << 0.0 << 0 << "max level (cell B6) must be above 0";
    QTest::newRow("max level negative") << -5.0 << 0 << "max level (cell B6) must be above 0";
    QTest::newRow("level repeated") << 100.0 << 15 << "the levels must increase from row to row, and row 15 does not";
    QTest::newRow("level below origin") << 100.0 << 10 << "the level in row 10 lies below the origin point's level";
}

void TableWorkbookTest::refusesTablesThatCannotBeInterpolated() {
    QFETCH(double, maxLevel);
    QFETCH(int, badRow);
    QFETCH(QString, message);
    SimEnv env;
    WorkbookCells c = layout(0.5, 20, QStringLiteral("1"), maxLevel, 20);
    // Row 15 repeats row 14's level, so the levels stop increasing.
    if (badRow == 15) c[{15, 1}] = c[{14, 1}];
    // Row 10 is the first point. Level −1 lies below the origin point's level, 0.
    if (badRow == 10) c[{10, 1}] = CellValue::ofNumber(-1);
    env.workbooks.files[QStringLiteral("t.xls")] = c;
    const QString error = importError(env, QStringLiteral("t.xls"), marked());
    QVERIFY2(error.startsWith(QStringLiteral("The table cannot be interpolated: ")), qPrintable(error));
    QVERIFY2(error.endsWith(message), qPrintable(error));
    // The same table is taken as it is without the interpolation.
    QVERIFY(import(env, QStringLiteral("t.xls"), marked(), false));
    // A table starting at level 0, on the origin point's level, is fine.
    c = layout(0.5, 20, QStringLiteral("1"), 10, 20);
    // A first point at level 0 and volume 0 coincides with the origin point and is still accepted.
    c[{10, 1}] = CellValue::ofNumber(0);
    c[{10, 2}] = CellValue::ofNumber(0);
    env.workbooks.files[QStringLiteral("z.xls")] = c;
    QVERIFY(import(env, QStringLiteral("z.xls"), marked()));
}

void TableWorkbookTest::computedNumbersBeyondAFloatAreRefused() {
    // Numbers the import computes from cells within a float's range become 32-bit floats that
    // the terminal gets: beyond the range they would reach it as infinity.
    SimEnv env;
    // Levels spread up to a max level beyond the range.
    env.workbooks.files[QStringLiteral("l.xls")] = layout(0.5, 20, QStringLiteral("1"), 1e39, 20);
    QCOMPARE(importError(env, QStringLiteral("l.xls"), marked()), QStringLiteral("Floating point overflow"));
    // Volumes at the largest float, alternating in sign, overshoot it between the points.
    WorkbookCells c = layout(0.5, 20, QStringLiteral("1"), 10.0, 20);
    // Odd rows get +FLT_MAX and even rows −FLT_MAX, so the curve between the points swings beyond
    // the largest float.
    for (int i = 1; i <= 20; ++i) c[{9 + i, 2}] = CellValue::ofNumber(i % 2 ? FLT_MAX : -FLT_MAX);
    env.workbooks.files[QStringLiteral("v.xls")] = c;
    QCOMPARE(importError(env, QStringLiteral("v.xls"), marked()), QStringLiteral("Floating point overflow"));
    // The step between the first two levels.
    c = layout(0.5, 11, QStringLiteral("0"), 5.5, 11);
    c[{10, 1}] = CellValue::ofNumber(-3e38);
    // The step would be 3e38 − (−3e38) = 6e38, above FLT_MAX (about 3.4028e38).
    c[{11, 1}] = CellValue::ofNumber(3e38);
    env.workbooks.files[QStringLiteral("s.xls")] = c;
    QCOMPARE(importError(env, QStringLiteral("s.xls"), marked()), QStringLiteral("Floating point overflow"));
    c[{11, 1}] = CellValue::ofNumber(0.4e38);
    env.workbooks.files[QStringLiteral("s.xls")] = c;
    // Now the step is 0.4e38 + 3e38 ≈ 3.4e38, still within range. The expected value subtracts the
    // float-rounded levels in double, then rounds to a float.
    QCOMPARE(import(env, QStringLiteral("s.xls"), marked())->table.Step, float(double(0.4e38f) - double(-3e38f)));
}

void TableWorkbookTest::failureMidwayClosesAndQuits() {
    SimEnv env;
    env.workbooks.files[QStringLiteral("t.xls")] = layout(0.5, 11, QStringLiteral("1"), 5.5, 11);
    // The fake throws when point 6's level is read and again when closing, yet quit and release
    // still follow.
    env.workbooks.fault = [](const QString& call) {
        if (call == QLatin1String("number A15") || call == QLatin1String("close")) throw WorkbookError("server gone");
    };
    QCOMPARE(importError(env, QStringLiteral("t.xls"), marked()), QStringLiteral("server gone"));
    QCOMPARE(env.workbooks.calls.mid(env.workbooks.calls.size() - 4),
             (QStringList{QStringLiteral("number A15"), QStringLiteral("close"), QStringLiteral("quit"),
                          QStringLiteral("release")}));
    // The export, failing on its save, closes and ends the application as well.
    env.workbooks.clear();
    // env.workbooks.clear() above reset the log, so only the export's calls are compared.
    env.workbooks.fault = [](const QString& call) {
        if (call.startsWith(QLatin1String("saveas"))) throw WorkbookError("refused");
    };
    QVERIFY_THROWS_EXCEPTION(WorkbookError,
                             ExportCalTable(*env.workbooks.create(), QStringLiteral("x.xls"), curveTable(11)));
    QCOMPARE(env.workbooks.calls.mid(env.workbooks.calls.size() - 4),
             (QStringList{QStringLiteral("saveas x.xls"), QStringLiteral("close"), QStringLiteral("quit"),
                          QStringLiteral("release")}));
    // The fake store holds no file after a failed save.
    QVERIFY(!env.workbooks.files.count(QStringLiteral("x.xls")));
}

void TableWorkbookTest::layoutCheckComesFirst() {
    SimEnv env;
    env.workbooks.files[QStringLiteral("t.xls")] = layout(QStringLiteral("abc"), 11, QStringLiteral("0"), 5.5, 11);
    QString seenStep;
    int seenMode = -1;
    TableImportOptions o;
    // The hook receives the B3 text and the mode before any point is read. ParseFloat("abc")
    // throws a ConvertError, which ImportCalTable lets through.
    o.checkLayout = [&](const QString& step, uint8_t mode) {
        seenStep = step;
        seenMode = mode;
        ParseFloat(step.toStdString());
    };
    auto app = env.workbooks.create();
    QVERIFY_THROWS_EXCEPTION(ConvertError, ImportCalTable(*app, QStringLiteral("t.xls"), marked(), o));
    QCOMPARE(seenStep, QStringLiteral("abc"));
    QCOMPARE(seenMode, 0);
    // Refused before any point is read.
    QVERIFY(!env.workbooks.calls.contains(QStringLiteral("number A10")));
    // The last two calls are close and quit. The handle app is still held in this scope, unlike in
    // import(), where it ends with the call.
    QCOMPARE(env.workbooks.calls.mid(env.workbooks.calls.size() - 2),
             (QStringList{QStringLiteral("close"), QStringLiteral("quit")}));
}

void TableWorkbookTest::workbookSavedByCalc() {
    // Shared strings, RK and MULRK numbers, a formula: the table Calc saved.
    SimEnv env;
    // calc_table.xls holds 21 points at levels 0 to 100 in steps of 5, with volume level²/4. Point
    // 8 holds the formula value π instead.
    const auto r = import(env, data("calc_table.xls"), marked(), false);
    QVERIFY(r);
    QCOMPARE(r->table.Count, uint16_t(21));
    QCOMPARE(r->fileStep, QStringLiteral("5"));
    for (int i = 1; i <= 21; ++i) {
        const double level = 5.0 * (i - 1);
        QCOMPARE(r->table.Points[i].Arg, float(level));
        QCOMPARE(r->table.Points[i].Value, float(i == 8 ? 3.14159265358979 : level * level / 4));
    }
    QCOMPARE(r->step, QStringLiteral("5"));
    // The Excel 5 one gives the same; resampled over 0..100 it starts at the origin.
    const auto b = import(env, data("calc_table_biff5.xls"), marked(), false);
    // The same sheet saved in the older binary format must give an identical table.
    QVERIFY(b && same(r->table, b->table));
    const auto s = import(env, data("calc_table.xls"), marked(), true);
    QVERIFY(s && s->resampled);
    // Resampled over 0 to 100, the last point is 100 with volume 100²/4 = 2500.
    QCOMPARE(s->table.Points[4000].Arg, 100.0f);
    QCOMPARE(s->table.Points[4000].Value, 2500.0f);
    // 100 / 4000 = 0.025, as a float printed to 15 significant digits.
    QCOMPARE(s->step, QStringLiteral("0.025000000372529"));
}

void TableWorkbookTest::exportClampsTheCount() {
    SimEnv env;
    TCalTable t = curveTable(4000);
    // A count above the table's capacity.
    t.Count = 5000;
    ExportCalTable(*env.workbooks.create(), QStringLiteral("t.xls"), t);
    const WorkbookCells& c = env.workbooks.files.at(QStringLiteral("t.xls"));
    // B4 is clamped to 4000, and B6 takes the level of point 4000.
    QVERIFY(c.at({4, 2}) == CellValue::ofNumber(4000));
    QVERIFY(c.at({6, 2}) == CellValue::ofNumber(t.Points[4000].Arg));
    // The last row written is 9 + 4000 = 4009, and nothing follows it.
    QVERIFY(c.count({4009, 2}) && !c.count({4010, 1}));
}

TANKCFG_TEST_MAIN(TableWorkbookTest)
#include "tst_tableworkbook.moc"
