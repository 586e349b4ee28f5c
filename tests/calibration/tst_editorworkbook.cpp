// The editor's "Save to file" and "Load from file": the dialogs, the workbook calls in their
// order, the table, grid, step and boxes after an import, and an editor left exactly as it
// was by every import that fails.
#include <QFile>
#include <QTemporaryDir>

#include "calfixture.h"
#include "calibration/tableworkbook.h"
#include "platform/errorguard.h"

namespace {

// Joins the test data folder, fixed at build time, with a file name; only the row for a real file
// whose content does not match its .xls name uses it.
QString data(const char* name) { return QStringLiteral(TANKCFG_TEST_DATA "/") + QLatin1String(name); }
// The grid shows numbers as FormatGeneral writes them, so expected cell texts are built the same
// way.
QString general(double x) { return QString::fromStdString(FormatGeneral(x)); }

// Volume for level h, rising for every h ≥ 0 because the slope 3 + 0.004h + cos(h/300)/6 stays
// above 2.8; e.g. curve(0) = 0 and curve(300) = 900 + 180 + 50·sin(1) ≈ 1122.07.
double curve(double h) { return 3 * h + 0.002 * h * h + 50 * std::sin(h / 300); }

// A workbook as another program would hold it: `count` levels from `first` by `spacing`,
// volumes on the curve.
WorkbookCells sheet(int count, const char* mode, const char* step, double maxLevel, double spacing = 0.5,
                    double first = 0.5) {
    // Keys are {row, column}: B3 step, B4 point count, B5 mode, B6 max level, B7 a number, then
    // points from row 10 with the level in column A and the volume in column B.
    WorkbookCells c;
    c[{3, 2}] = CellValue::ofText(step);
    c[{4, 2}] = CellValue::ofNumber(count);
    c[{5, 2}] = CellValue::ofText(mode);
    c[{6, 2}] = CellValue::ofNumber(maxLevel);
    c[{7, 2}] = CellValue::ofNumber(1);
    // Point i goes to row 9 + i; e.g. count 3 with first 0.5 and spacing 0.5 fills rows 10..12
    // with levels 0.5, 1 and 1.5.
    for (int i = 1; i <= count; ++i) {
        const double h = first + (i - 1) * spacing;
        // Levels and volumes are rounded to float, the precision of a table point, so a table read
        // back can be compared with the values written.
        c[{9 + i, 1}] = CellValue::ofNumber(float(h));
        c[{9 + i, 2}] = CellValue::ofNumber(float(curve(h)));
    }
    return c;
}

// Everything of the editor that an import may change.
struct EditorState {
    // The three tables are compared byte by byte in difference().
    TCalTable table, src, file;
    QStringList cells;  // every grid cell, row by row
    QString step;
    // The two mode buttons and the "Use interpolation" and "Table from file" boxes.
    bool levelToVolume, volumeToLevel, interpolate, fromFile;
};

// Snapshot taken before and after an action; a failed import must leave every field equal.
EditorState state(const TCalibrationTable* ed) {
    EditorState s{ed->Table,
                  ed->SrcTable,
                  ed->FileTable,
                  {},
                  ed->TblStep->text(),
                  ed->LitOnmm->isChecked(),
                  ed->mmOnLit->isChecked(),
                  ed->Interpchk->isChecked(),
                  ed->ffTableSta->isChecked()};
    // Row 0 is the header, so the layout's column titles are part of the comparison too; each row
    // holds its number, argument and value.
    for (int r = 0; r < ed->RowCount(); ++r)
        for (int c = 0; c < 3; ++c) s.cells << ed->Cell(c, r);
    return s;
}

// Empty when both are alike, else what differs.
QString difference(const EditorState& a, const EditorState& b) {
    // memcmp compares the whole struct, so points beyond Count and the step must match as well,
    // not only the used points.
    auto same = [](const TCalTable& x, const TCalTable& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    // Only the first difference found is reported, in this order, so one message names one part.
    if (!same(a.table, b.table)) return QStringLiteral("Table");
    if (!same(a.src, b.src)) return QStringLiteral("SrcTable");
    if (!same(a.file, b.file)) return QStringLiteral("FileTable");
    if (a.cells != b.cells) return QStringLiteral("grid");
    if (a.step != b.step) return QStringLiteral("step ") + a.step + QStringLiteral(" / ") + b.step;
    if (a.levelToVolume != b.levelToVolume || a.volumeToLevel != b.volumeToLevel) return QStringLiteral("mode buttons");
    if (a.interpolate != b.interpolate || a.fromFile != b.fromFile) return QStringLiteral("check boxes");
    return {};
}

// Both dialogs propose .xls files from the folder "data".
void checkDialog(const PromptRecord& p, PromptRecord::Kind kind, const char* title, const char* filter) {
    // Both dialogs are checked on kind, title, filter, suffix and folder; the caller checks the
    // flags that differ between them.
    QCOMPARE(p.kind, kind);
    QCOMPARE(p.spec.title, QLatin1String(title));
    QCOMPARE(p.spec.filter, QLatin1String(filter));
    QCOMPARE(p.spec.defaultSuffix, QStringLiteral("xls"));
    QCOMPARE(p.spec.initialDir, QStringLiteral("data"));
}

// Adds the two button actions and a busy editor to the shared calibration fixture.
struct WbFixture : CalFixture {
    // "Load from file", choosing `file`.
    void load(const QString& file) {
        // The answer is queued before the click because the dialog opens during the click and
        // takes the next queued answer.
        env.prompts.queue(PromptAnswer::file(file));
        ed->LoadfFile->click();
        // The fake clock is settled so work left pending by the click is done before the caller
        // checks anything.
        env.clock.settle();
    }
    void save(const QString& file) {
        env.prompts.queue(PromptAnswer::file(file));
        ed->SaveTbl2File->click();
        env.clock.settle();
    }
    // An editor with something of everything: a resampled import behind it (source and file
    // tables, "Table from file" ticked), then the "cm on liter" layout with step 2.
    void busy() {
        // 2999 level-to-volume points, levels 0.5..1499.5, on a workbook held in memory only.
        env.workbooks.files[QStringLiteral("prior.xls")] = sheet(2999, "1", "0.5", 1500);
        load(QStringLiteral("prior.xls"));
        // The import was resampled, which is what ticks "Table from file" and fills the source and
        // file tables.
        QVERIFY(ed->ffTableSta->isChecked());
        layout("2", false);
        // The row count the step-2 "cm on liter" layout gives here, asserted so every test starts
        // from the same grid.
        QCOMPARE(ed->RowCount(), 11000);
        // Prompts and workbook calls recorded so far are dropped, so each test counts only its
        // own.
        env.prompts.clear();
        env.workbooks.clear();
    }
};

}  // namespace

class EditorWorkbookTest : public QObject {
    Q_OBJECT
private slots:
    // Saves a table to a real file, puts another table in the tank, loads the file and applies it.
    void roundTripThroughTheButtons();
    // One row per bad workbook: the file chosen, the caption of the box and its text.
    void failedImportsChangeNothing_data();
    void failedImportsChangeNothing();
    void resamplesAShortLevelTable();
    void volumeToLevelTableChecksCmOnLiter();
    void cancelledDialogsDoNothing();
    void callsInTheirOrder();
    void failedExportEndsTheApplication();
};

// Exercises the disk path: the save writes a file and the load reads it back.
void EditorWorkbookTest::roundTripThroughTheButtons() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.xls"));
    WbFixture f;
    TCalTable t{};
    // 4000 points, the most an import accepts, so the table comes back as written and is not
    // resampled.
    t.Count = 4000;
    t.Mode = 1;
    for (int i = 1; i <= 4000; ++i) t.Points[i] = {float(curve(i * 0.1) / 3.0), float(i * 0.1)};
    // Step is the gap between the first two float levels, taken in double as the editor shows it,
    // about 0.1.
    t.Step = float(double(t.Points[2].Arg) - double(t.Points[1].Arg));
    f.tank(1).CalTable = t;
    f.ed->hide();
    // Hiding and showing the editor makes it load the tank's current table.
    f.ed->show();  // takes tank 1's table
    f.env.clock.settle();
    // Without this the save would only be recorded in memory and the file check below would fail.
    f.env.workbooks.writeToDisk = true;
    f.save(path);
    QVERIFY(QFile::exists(path));

    // Another table in the tank, so that only the file can bring the first one back.
    FillTable(f.tank(1).CalTable, 20, 5.0f);
    f.ed->hide();
    f.ed->show();
    f.env.clock.settle();
    // With the in-memory workbooks gone, the load can only read the file written to disk.
    f.env.workbooks.files.clear();  // read from the disk
    f.load(path);
    // Save dialog and open dialog only, so no error box was shown.
    QCOMPARE(f.env.prompts.shown.size(), 2);
    // The whole table, step and unused points included, comes back byte for byte.
    QVERIFY(std::memcmp(&f.ed->Table, &t, sizeof t) == 0);
    QVERIFY(!f.ed->ffTableSta->isChecked());
    QVERIFY(f.ed->LitOnmm->isChecked());
    QCOMPARE(f.ed->TblStep->text(), general(double(t.Points[2].Arg) - double(t.Points[1].Arg)));
    // One header row plus the 4000 points.
    QCOMPARE(f.ed->RowCount(), 4001);
    for (int i = 1; i <= 4000; ++i) {
        QCOMPARE(f.ed->Cell(0, i), QString::number(i));
        QCOMPARE(f.ed->Cell(1, i), general(t.Points[i].Arg));
        QCOMPARE(f.ed->Cell(2, i), general(t.Points[i].Value));
    }
    // Apply copies the editor's table into the tank; it must equal the original, not the 20-point
    // table put there since.
    f.ed->applytable->click();
    QVERIFY(std::memcmp(&f.tank(1).CalTable, &t, sizeof t) == 0);
}

void EditorWorkbookTest::failedImportsChangeNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");  // empty: the standard error box
    QTest::addColumn<QString>("text");     // the box's text, or a part of it
    // The same text for both counts: 10 is rejected as well as 4001.
    const QString countText = QStringLiteral("Error : Number of points must between 10 and 4000 !");
    // A non-empty caption marks the import's own box, whose text must match exactly.
    QTest::newRow("10 points") << "p10.xls"
                               << "Error" << countText;
    QTest::newRow("4001 points") << "p4001.xls"
                                 << "Error" << countText;
    // The standard box shows a longer text, so only a part of it is checked.
    QTest::newRow("xlsx named xls") << data("calc_table_xlsx.xls") << ""
                                    << "it is an Excel 2007 or later workbook (.xlsx)";
    QTest::newRow("missing file") << "none.xls"
                                  << ""
                                  << "the file does not exist";
    QTest::newRow("bad point") << "badpoint.xls"
                               << ""
                               << "'1,5 mm' is not a valid floating point value.";
    QTest::newRow("infinite volume") << "inf.xls"
                                     << ""
                                     << "'INF' is not a valid floating point value.";
    QTest::newRow("level not a number") << "nan.xls"
                                        << ""
                                        << "'NAN' is not a valid floating point value.";
    QTest::newRow("max level minus infinity") << "minf.xls"
                                              << ""
                                              << "'-INF' is not a valid floating point value.";
    // A max level of 0 is rejected; the check only passes values above 0.
    QTest::newRow("max level 0") << "max0.xls"
                                 << ""
                                 << "max level (cell B6) must be above 0";
    QTest::newRow("levels repeat") << "repeat.xls"
                                   << ""
                                   << "the levels must increase from row to row, and row 15 does not";
    QTest::newRow("step 0") << "step0.xls"
                            << ""
                            << "Floating point division by zero.";
}

void EditorWorkbookTest::failedImportsChangeNothing() {
    QFETCH(QString, file);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    WbFixture f;
    // Starts from the busy editor so a failed import has tables, grid, step and boxes it could
    // change.
    f.busy();
    auto& files = f.env.workbooks.files;
    // Max level 5 is the last level of 10 points at 0.5 spacing, and 2000.5 that of 4001, so only
    // the count is wrong.
    files[QStringLiteral("p10.xls")] = sheet(10, "1", "0.5", 5);
    files[QStringLiteral("p4001.xls")] = sheet(4001, "1", "0.5", 2000.5);
    files[QStringLiteral("badpoint.xls")] = sheet(3000, "1", "0.5", 1500);
    // Row 2900, column B: a volume given as text that is not a number.
    files[QStringLiteral("badpoint.xls")][{2900, 2}] = CellValue::ofText("1,5 mm");
    // Infinities and NaNs, as a binary workbook can hold them.
    files[QStringLiteral("inf.xls")] = sheet(3000, "1", "0.5", 1500);
    files[QStringLiteral("inf.xls")][{2900, 2}] = CellValue::ofNumber(HUGE_VAL);
    files[QStringLiteral("nan.xls")] = sheet(3000, "1", "0.5", 1500);
    // Row 10, column A: the first level.
    files[QStringLiteral("nan.xls")][{10, 1}] = CellValue::ofNumber(std::nan(""));
    files[QStringLiteral("minf.xls")] = sheet(3000, "1", "0.5", -HUGE_VAL);
    files[QStringLiteral("max0.xls")] = sheet(3000, "1", "0.5", 0);
    files[QStringLiteral("repeat.xls")] = sheet(3000, "1", "0.5", 1500);
    // Row 15's level copies row 14's, so levels stop increasing at row 15, the row the message
    // names.
    files[QStringLiteral("repeat.xls")][{15, 1}] = files[QStringLiteral("repeat.xls")][{14, 1}];
    // Level-to-volume while "cm on liter" is checked: its layout would run with step 0.
    files[QStringLiteral("step0.xls")] = sheet(3000, "1", "0", 1500);

    // Taken after busy() so only the import under test can cause a difference.
    const EditorState before = state(f.ed);
    f.env.prompts.queue(PromptAnswer::file(file));
    // Dismisses the error box; without it the box would have no answer.
    f.env.prompts.queue(PromptAnswer::ok());
    f.ed->LoadfFile->click();
    f.env.clock.settle();
    // The open dialog and one message box, nothing more.
    QCOMPARE(f.env.prompts.shown.size(), 2);
    const PromptRecord& box = f.env.prompts.shown[1];
    QCOMPARE(box.kind, PromptRecord::Message);
    QCOMPARE(box.caption, caption.isEmpty() ? AppTitle() : caption);
    QVERIFY2(box.text.contains(text), qPrintable(box.text));
    if (!caption.isEmpty()) QCOMPARE(box.text, text);
    const QString diff = difference(state(f.ed), before);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The workbook is closed and the application ended however the import failed.
    QCOMPARE(f.env.workbooks.calls.mid(f.env.workbooks.calls.size() - 3),
             (QStringList{QStringLiteral("close"), QStringLiteral("quit"), QStringLiteral("release")}));
    // No workbook object is still held after the failure.
    QCOMPARE(f.env.workbooks.live, 0);
}

void EditorWorkbookTest::resamplesAShortLevelTable() {
    WbFixture f;
    f.busy();  // "cm on liter": the import checks "Liters on cm" and its layout runs
    // One point short of the 4000 maximum.
    f.env.workbooks.files[QStringLiteral("s.xls")] = sheet(3999, "1", "0.5", 2000);  // levels 0.5 .. 1999.5
    // Without "Use interpolation" the points are taken as they are.
    f.ed->Interpchk->click();
    f.load(QStringLiteral("s.xls"));
    QCOMPARE(f.ed->Table.Count, uint16_t(3999));
    QVERIFY(!f.ed->ffTableSta->isChecked());
    QCOMPARE(f.ed->RowCount(), 4000);
    // A load without resampling keeps the source table of the earlier import.
    QCOMPARE(f.ed->SrcTable.Count, uint16_t(2999));  // the earlier source stays

    f.ed->Interpchk->click();
    f.load(QStringLiteral("s.xls"));
    const TCalTable& t = f.ed->Table;
    // Resampled at the step 0.5 over 0..2000, which gives 2000 / 0.5 = 4000 intervals.
    QCOMPARE(t.Count, uint16_t(4000));
    QCOMPARE(t.Mode, uint8_t(1));
    QCOMPARE(t.Step, 0.5f);
    QVERIFY(t.Points[0].Arg == 0 && t.Points[0].Value == 0);
    // The last point lies at 2000, beyond the last level read, 1999.5.
    QCOMPARE(t.Points[4000].Arg, 2000.0f);
    // Every resampled volume stays within 0.002 of the curve at its level i·0.5.
    for (int i = 1; i < 4000; ++i) QVERIFY(std::fabs(t.Points[i].Value - curve(i * 0.5)) < 2e-3);
    QVERIFY(f.ed->ffTableSta->isChecked());
    QVERIFY(f.ed->LitOnmm->isChecked() && !f.ed->mmOnLit->isChecked());
    QCOMPARE(f.ed->TblStep->text(), QStringLiteral("0.5"));
    // The source and the file table: the points as read.
    QCOMPARE(f.ed->SrcTable.Count, uint16_t(3999));
    QCOMPARE(f.ed->SrcTable.Points[3999].Arg, 1999.5f);
    // The source and the file table hold the same points read from the workbook.
    QVERIFY(std::memcmp(&f.ed->SrcTable, &f.ed->FileTable, sizeof(TCalTable)) == 0);
    // The layout's header, then the resampled points in the grid.
    QCOMPARE(f.ed->Cell(1, 0), QStringLiteral(" [mm]"));
    QCOMPARE(f.ed->Cell(2, 0), QStringLiteral("  [lit]"));
    QCOMPARE(f.ed->RowCount(), 4001);
    QCOMPARE(f.ed->Cell(0, 4000), QStringLiteral("4000"));
    QCOMPARE(f.ed->Cell(1, 1), QStringLiteral("0.5"));
    QCOMPARE(f.ed->Cell(1, 4000), QStringLiteral("2000"));
    QCOMPARE(f.ed->Cell(2, 1234), general(t.Points[1234].Value));
    QCOMPARE(f.env.prompts.shown.size(), 2);
}

void EditorWorkbookTest::volumeToLevelTableChecksCmOnLiter() {
    WbFixture f;
    // Mode "0" makes this a volume-to-level table.
    f.env.workbooks.files[QStringLiteral("v.xls")] = sheet(3999, "0", "0.5", 2000);
    f.env.workbooks.files[QStringLiteral("s.xls")] = sheet(2999, "1", "0.5", 1500);
    // A resampled level table first, so the source and file tables have something to keep.
    f.load(QStringLiteral("s.xls"));
    const TCalTable src = f.ed->SrcTable;
    QVERIFY(f.ed->ffTableSta->isChecked());
    f.load(QStringLiteral("v.xls"));  // "Use interpolation" is checked: still no resampling
    QCOMPARE(f.ed->Table.Count, uint16_t(3999));
    QCOMPARE(f.ed->Table.Mode, uint8_t(0));
    QCOMPARE(f.ed->Table.Points[3999].Arg, 1999.5f);
    QVERIFY(!f.ed->ffTableSta->isChecked());
    // The volume-to-level import leaves the source and file tables of the earlier import.
    QVERIFY(std::memcmp(&src, &f.ed->SrcTable, sizeof src) == 0);
    QVERIFY(std::memcmp(&src, &f.ed->FileTable, sizeof src) == 0);
    // The mode buttons follow the table's mode, and the header columns swap with them.
    QVERIFY(f.ed->mmOnLit->isChecked() && !f.ed->LitOnmm->isChecked());
    QCOMPARE(f.ed->Cell(1, 0), QStringLiteral("  [lit]"));
    QCOMPARE(f.ed->Cell(2, 0), QStringLiteral(" [mm]"));
    QCOMPARE(f.ed->RowCount(), 4000);
    QCOMPARE(f.ed->Cell(1, 3999), QStringLiteral("1999.5"));
    QCOMPARE(f.ed->TblStep->text(), QStringLiteral("0.5"));
    // Saved again, it stays a volume-to-level table.
    f.save(QStringLiteral("w.xls"));
    // Column B of row 5 holds the mode, as sheet() writes it.
    QVERIFY(f.env.workbooks.files.at(QStringLiteral("w.xls")).at({5, 2}) == CellValue::ofText("0"));
    // Two open dialogs and one save dialog.
    QCOMPARE(f.env.prompts.shown.size(), 3);
}

void EditorWorkbookTest::cancelledDialogsDoNothing() {
    WbFixture f;
    f.busy();
    const EditorState before = state(f.ed);
    f.env.prompts.queue(PromptAnswer::cancel());
    f.ed->LoadfFile->click();
    f.env.clock.settle();
    // The load creates the application before its dialog, so a cancel still creates and releases
    // it.
    QCOMPARE(f.env.workbooks.calls, (QStringList{QStringLiteral("create"), QStringLiteral("release")}));
    f.env.workbooks.clear();
    f.env.prompts.queue(PromptAnswer::cancel());
    f.ed->SaveTbl2File->click();
    f.env.clock.settle();
    // The save opens its dialog first, so a cancel makes no workbook call at all.
    QVERIFY(f.env.workbooks.calls.isEmpty());
    // The cancelled save added no workbook.
    QCOMPARE(f.env.workbooks.files.size(), size_t(1));  // the busy editor's own import only
    QCOMPARE(f.env.prompts.shown.size(), 2);
    const QString diff = difference(state(f.ed), before);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void EditorWorkbookTest::callsInTheirOrder() {
    WbFixture f;
    // The writes expected below take these 11 points as levels 1..11 with volumes 2, 4 .. 22.
    FillTable(f.tank(1).CalTable, 11, 2.0f);
    f.tank(1).CalTable.Step = 0.25f;
    f.ed->hide();
    f.ed->show();
    f.env.clock.settle();
    const QString file = QStringLiteral("data/t.xls");

    // Export: the application comes after the dialog.
    PromptAnswer a = PromptAnswer::file(file);
    // A sentinel, so an empty list can only come from the callback having run while the dialog was
    // open.
    QStringList callsWhileOpen{QStringLiteral("-")};
    a.whileOpen = [&] { callsWhileOpen = f.env.workbooks.calls; };
    f.env.prompts.queue(a);
    f.ed->SaveTbl2File->click();
    f.env.clock.settle();
    // No workbook call had been made while the save dialog was open.
    QVERIFY(callsWhileOpen.isEmpty());
    QStringList want = {QStringLiteral("create"), QStringLiteral("visible 1"), QStringLiteral("add"),
                        QStringLiteral("activate 1")};
    // Labels go in A1..A7 and values in B1..B7; the points follow from row 10, as sheet() lays
    // them out.
    const char* heads[] = {"Pointer", "Version", "Step", "Points", "1- l/mm 0 - mm/l", "Max level", "Max Volume"};
    const QString values[] = {QStringLiteral("text 10"),    QStringLiteral("text 10"), QStringLiteral("float 0.25"),
                              QStringLiteral("integer 11"), QStringLiteral("text 1"),  QStringLiteral("float 11"),
                              QStringLiteral("float 22")};
    for (int r = 1; r <= 7; ++r)
        want << QStringLiteral("write A%1 text %2").arg(r).arg(QLatin1String(heads[r - 1]))
             << QStringLiteral("write B%1 ").arg(r) + values[r - 1];
    for (int i = 1; i <= 11; ++i)
        want << QStringLiteral("write A%1 float %2").arg(9 + i).arg(i)
             << QStringLiteral("write B%1 float %2").arg(9 + i).arg(2 * i);
    // The file is saved under the chosen name before the workbook and the application are
    // released.
    want << QStringLiteral("saveas ") + file << QStringLiteral("close") << QStringLiteral("quit")
         << QStringLiteral("release");
    QCOMPARE(f.env.workbooks.calls, want);
    const PromptRecord& save = f.env.prompts.shown[0];
    checkDialog(save, PromptRecord::Save, "Save to Calibration Table", "Excel files (*.xls) : |*.xls");
    QVERIFY(save.spec.overwritePrompt && save.spec.createPrompt && save.spec.pathMustExist);

    // Import: the application comes before the dialog.
    f.env.workbooks.clear();
    // The answer is queued again with a fresh callback; the earlier one was used by the save.
    a.whileOpen = [&] { callsWhileOpen = f.env.workbooks.calls; };
    f.env.prompts.queue(a);
    f.ed->LoadfFile->click();
    f.env.clock.settle();
    // Only the application exists while the open dialog is shown.
    QCOMPARE(callsWhileOpen, QStringList{QStringLiteral("create")});
    // The import reads the count and the mode first, then max level, B7 and step, and only then
    // the points.
    want = QStringList{QStringLiteral("create"),     QStringLiteral("visible 0"), QStringLiteral("open ") + file,
                       QStringLiteral("activate 1"), QStringLiteral("text B4"),   QStringLiteral("text B5"),
                       QStringLiteral("number B6"),  QStringLiteral("number B7"), QStringLiteral("text B3")};
    for (int i = 1; i <= 11; ++i)
        want << QStringLiteral("number A%1").arg(9 + i) << QStringLiteral("number B%1").arg(9 + i);
    want << QStringLiteral("close") << QStringLiteral("quit") << QStringLiteral("release");
    QCOMPARE(f.env.workbooks.calls, want);
    const PromptRecord& open = f.env.prompts.shown[1];
    checkDialog(open, PromptRecord::Open,
                "Read Calibration table from:", "Excel files (*.xls) :|*.xls|Text files (*.txt):|*.txt");
    QVERIFY(open.spec.fileMustExist && open.spec.pathMustExist && !open.spec.overwritePrompt);
    // 11 points of a level table with "Use interpolation": resampled over 0 .. 11.
    QCOMPARE(f.ed->Table.Count, uint16_t(4000));
    QCOMPARE(f.ed->Table.Points[4000].Arg, 11.0f);
    QVERIFY(f.ed->ffTableSta->isChecked());

    // Each dialog proposes the file last chosen in it.
    f.env.prompts.queue(PromptAnswer::cancel());
    // No settle is needed: the dialog, and the file name it proposes, are recorded during the
    // click.
    f.ed->LoadfFile->click();
    QCOMPARE(f.env.prompts.shown.last().spec.fileName, file);
}

void EditorWorkbookTest::failedExportEndsTheApplication() {
    WbFixture f;
    f.busy();
    const EditorState before = state(f.ed);
    // Only the save-as call throws, so the workbook is open and written when the error comes.
    f.env.workbooks.fault = [](const QString& call) {
        if (call.startsWith(QLatin1String("saveas"))) throw WorkbookError("the file is in use");
    };
    f.env.prompts.queue(PromptAnswer::file(QStringLiteral("x.xls")));
    f.env.prompts.queue(PromptAnswer::ok());
    f.ed->SaveTbl2File->click();
    f.env.clock.settle();
    // The standard box, whose text is the error with a period added.
    QCOMPARE(f.env.prompts.shown.last().caption, AppTitle());
    QCOMPARE(f.env.prompts.shown.last().text, QStringLiteral("the file is in use."));
    // After the failing save-as the workbook is still closed and the application quit and
    // released.
    QCOMPARE(f.env.workbooks.calls.mid(f.env.workbooks.calls.size() - 4),
             (QStringList{QStringLiteral("saveas x.xls"), QStringLiteral("close"), QStringLiteral("quit"),
                          QStringLiteral("release")}));
    // The failed save leaves no workbook under the chosen name.
    QVERIFY(!f.env.workbooks.files.count(QStringLiteral("x.xls")));
    // A failed export also leaves the editor unchanged.
    const QString diff = difference(state(f.ed), before);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Test entry point for this class; the generated moc file below is needed for the Q_OBJECT class
// defined in this .cpp.
TANKCFG_TEST_MAIN(EditorWorkbookTest)
#include "tst_editorworkbook.moc"
