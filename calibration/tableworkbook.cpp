/*
 * Reads and writes a calibration table through a workbook application on sheet 1. B3 holds the
 * step, B4 the point count, B5 the mode, and B6 and B7 the max level and volume; the points run
 * down columns A and B from row 10. ImportCalTable opens the file hidden, reads it into a copy of
 * the current table, closes it, and may resample a short level-to-volume table by interpolation.
 * ExportCalTable writes the same layout into a new visible workbook. A Session ties each run to
 * one close and one quit.
 */
#include "calibration/tableworkbook.h"

#include <cmath>
#include <exception>

#include "common/numtext.h"
#include "platform/services.h"

namespace {

constexpr int FirstPointRow = 10;  // point i in row 9 + i
// A file with fewer points than this, or more than MaxCalPoints, is refused with a message.
constexpr int MinPoints = 11;

// Closes the workbook and ends the application once, also when the import or export fails
// midway; a failure there must not hide the first error.
class Session {
public:
    explicit Session(WorkbookApp& app) : app_(app) {}
    ~Session() {
        // A Session left without end(), as when an exception leaves the import, still closes and
        // quits; errors are swallowed because a throw from a destructor during unwinding would end
        // the program.
        if (ended_) return;
        try {
            app_.close();
        } catch (...) {}
        try {
            app_.quit();
        } catch (...) {}
    }
    void end() {
        // Set first, so the destructor does nothing more even if closing or quitting below throws.
        ended_ = true;
        std::exception_ptr closing;
        try {
            app_.close();
        } catch (...) {
            closing = std::current_exception();
        }
        // Quit runs even after a failed close, and the close error is thrown only after it.
        app_.quit();
        if (closing) std::rethrow_exception(closing);
    }

private:
    WorkbookApp& app_;
    bool ended_ = false;
};

float toSingle(double x) {
    // A finite double beyond the float range is refused; an infinite or NaN cell value passes
    // through the cast unchanged.
    if (std::isfinite(x) && !FitsSingle(x)) throw AppError("Floating point overflow");
    return float(x);
}

// A value the import computed: one that left the double range on the way overflowed too.
float computedSingle(double x) {
    if (!std::isfinite(x)) throw AppError("Floating point overflow");
    return toSingle(x);
}

// The interpolation needs a range to spread over and levels that rise from point to point.
void checkResampling(const TCalTable& t, double maxLevel) {
    if (!(maxLevel > 0) || !std::isfinite(maxLevel))
        throw AppError("The table cannot be interpolated: its max level (cell B6) must be above 0");
    // The origin point may share the first level (a table that starts at level 0).
    if (t.Points[1].Arg < t.Points[0].Arg)
        throw AppError("The table cannot be interpolated: the level in row " + std::to_string(FirstPointRow) +
                       " lies below the origin point's level");
    // From point 2 on, each level must exceed the one before; a failure at i = 2 names row 11,
    // FirstPointRow + i - 1.
    for (int i = 2; i <= t.Count; ++i) {
        if (!(t.Points[i].Arg > t.Points[i - 1].Arg))
            throw AppError("The table cannot be interpolated: the levels must increase from row to row, and row " +
                           std::to_string(FirstPointRow + i - 1) + " does not");
    }
}

}  // namespace

std::optional<TableImport> ImportCalTable(WorkbookApp& app, const QString& fileName, const TCalTable& current,
                                          const TableImportOptions& options) {
    Session session(app);
    app.setVisible(false);
    app.open(fileName);
    app.activateSheet(1);

    const int n = ParseInt(app.cellText(4, 2).toStdString());
    if (n < MinPoints || n > MaxCalPoints) {
        session.end();
        Services::prompts().messageBox(QString::fromLatin1(PointCountCaption), QString::fromLatin1(PointCountText),
                                       MsgIcon::None, MbOk);
        return std::nullopt;
    }

    auto r = std::make_optional<TableImport>();
    const QString modeText = app.cellText(5, 2);
    const double maxLevel = app.cellNumber(6, 2);
    app.cellNumber(7, 2);  // the max volume is read and not used
    r->fileStep = app.cellText(3, 2);
    // A volume-to-level table keeps its mode, so that its export writes it back as such.
    const uint8_t mode = modeText == QLatin1String("0") ? 0 : 1;
    // The caller's check sees the file's step text and mode before any point is read; if it
    // throws, the Session closes and quits on the way out.
    if (options.checkLayout) options.checkLayout(r->fileStep, mode);

    TCalTable& t = r->table;
    // The copy keeps the current table's point 0 and any points past n; only mode, count and
    // points 1 to n come from the file.
    t = current;
    t.Mode = mode;
    t.Count = uint16_t(n);
    for (int i = 1; i <= n; ++i) {
        t.Points[i].Arg = toSingle(app.cellNumber(FirstPointRow + i - 1, 1));
        t.Points[i].Value = toSingle(app.cellNumber(FirstPointRow + i - 1, 2));
    }
    session.end();

    // Only a level-to-volume table with fewer than MaxCalPoints points is resampled, and only when
    // interpolation is asked for; the table as read is kept in source.
    if (n < MaxCalPoints && options.interpolate && mode == 1) {
        checkResampling(t, maxLevel);
        r->resampled = true;
        r->source = t;
        const double d = maxLevel / MaxCalPoints;
        int from = 0;  // the levels rise, so each search goes on from the last window
        for (int i = 0; i <= MaxCalPoints; ++i) {
            const double x = i * d;
            t.Points[i].Arg = computedSingle(x);
            t.Points[i].Value = computedSingle(LagrangeInterpolateFrom(x, r->source, from));
        }
        t.Count = MaxCalPoints;
    }

    // The step is the gap between points 1 and 2, taken in double: levels 10 and 20 give a step of
    // 10, and a resampled table gives d.
    const double s = double(t.Points[2].Arg) - double(t.Points[1].Arg);
    r->step = QString::fromStdString(FormatGeneral(s));
    t.Step = computedSingle(s);
    return r;
}

void ExportCalTable(WorkbookApp& app, const QString& fileName, const TCalTable& table) {
    Session session(app);
    // Count is clamped to MaxCalPoints, so last stays inside the point array; a count of 0 writes
    // the header with point 0 as the max and no point rows.
    const int count = std::min<int>(table.Count, MaxCalPoints);
    const TCalPoint& last = table.Points[count];
    app.setVisible(true);
    app.add();
    app.activateSheet(1);
    app.setCellText(1, 1, QStringLiteral("Pointer"));
    app.setCellText(1, 2, QStringLiteral("10"));
    app.setCellText(2, 1, QStringLiteral("Version"));
    app.setCellText(2, 2, QStringLiteral("10"));
    app.setCellText(3, 1, QStringLiteral("Step"));
    app.setCellFloat(3, 2, table.Step);
    app.setCellText(4, 1, QStringLiteral("Points"));
    app.setCellInteger(4, 2, count);
    app.setCellText(5, 1, QStringLiteral("1- l/mm 0 - mm/l"));
    app.setCellText(5, 2, table.Mode != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    app.setCellText(6, 1, QStringLiteral("Max level"));
    app.setCellFloat(6, 2, last.Arg);
    app.setCellText(7, 1, QStringLiteral("Max Volume"));
    app.setCellFloat(7, 2, last.Value);
    for (int i = 1; i <= count; ++i) {
        app.setCellFloat(FirstPointRow + i - 1, 1, table.Points[i].Arg);
        app.setCellFloat(FirstPointRow + i - 1, 2, table.Points[i].Value);
    }
    app.saveAs(fileName);
    session.end();
}

FileDialogSpec TableOpenDialogSpec() {
    FileDialogSpec d;
    d.title = QStringLiteral("Read Calibration table from:");
    d.filter = QStringLiteral("Excel files (*.xls) :|*.xls|Text files (*.txt):|*.txt");
    d.defaultSuffix = QStringLiteral("xls");
    d.initialDir = QStringLiteral("data");
    d.pathMustExist = true;
    d.fileMustExist = true;
    return d;
}

FileDialogSpec TableSaveDialogSpec() {
    FileDialogSpec d;
    d.title = QStringLiteral("Save to Calibration Table");
    d.filter = QStringLiteral("Excel files (*.xls) : |*.xls");
    d.defaultSuffix = QStringLiteral("xls");
    d.initialDir = QStringLiteral("data");
    d.overwritePrompt = true;
    d.createPrompt = true;
    d.pathMustExist = true;
    return d;
}
