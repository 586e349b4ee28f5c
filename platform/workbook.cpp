/*
 * RealWorkbookApp keeps one workbook's cells in memory between calls and touches files only inside
 * load and store. Open reads a binary or tab-separated file, and add starts an empty workbook.
 * Then activateSheet(1) must come before any cell is read or written, saveAs writes the cells as
 * an .xls, and close or quit drops them. Each WorkbookApp call passes through note first, and then
 * alive refuses it once quit has run. Cell access goes through at, which checks activation and the
 * sheet's limits; slot adds the write's map entry after those checks pass.
 */
#include "platform/workbook.h"

#include <cmath>

#include "common/errors.h"
#include "common/numtext.h"

QString CellAsText(const CellValue& cell) {
    switch (cell.kind) {
    case CellValue::Number: return QString::fromStdString(FormatGeneral(cell.number));
    case CellValue::Text: return QString::fromStdString(cell.text);
    case CellValue::Empty: break;
    }
    return {};
}

double CellAsNumber(const CellValue& cell) {
    switch (cell.kind) {
    case CellValue::Number:
        // A binary workbook can hold infinities and NaNs, which a text cannot.
        if (!std::isfinite(cell.number))
            throw ConvertError("'" + FormatGeneral(cell.number) + "' is not a valid floating point value");
        return cell.number;
    case CellValue::Text: return ParseFloat(cell.text);
    case CellValue::Empty: break;
    }
    return 0;
}

QString CellName(int row, int col) {
    QString letters;
    // Column letters count from 1, with no zero digit, so column 28 gives 'B' and then (27)/26 = 1
    // gives 'A', making "AB".
    for (int c = col; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

void RealWorkbookApp::alive() const {
    if (quit_) throw WorkbookError("The spreadsheet application has ended");
}

void RealWorkbookApp::setVisible(bool visible) {
    // Nothing is shown; the call is only recorded and, after quit, refused.
    note({WorkbookCall::Visible, 0, 0, double(visible)});
    alive();
}

WorkbookCells RealWorkbookApp::load(const QString& fileName) {
    return ReadWorkbookFile(fileName.toStdString(), DecodeCodePage);
}

void RealWorkbookApp::store(const QString& fileName, const WorkbookCells& cells) {
    WriteXlsFile(fileName.toStdString(), cells);
}

void RealWorkbookApp::open(const QString& fileName) {
    note({WorkbookCall::Open, 0, 0, 0, &fileName});
    alive();
    // Read first: a file that fails leaves the application as it was.
    WorkbookCells cells = load(fileName);
    cells_ = std::move(cells);
    open_ = true;
    activated_ = false;
}

void RealWorkbookApp::add() {
    note({WorkbookCall::Add});
    alive();
    cells_.clear();
    open_ = true;
    // The new workbook's sheet is not active until activateSheet is called again.
    activated_ = false;
}

void RealWorkbookApp::activateSheet(int index) {
    note({WorkbookCall::Activate, index});
    alive();
    if (!open_) throw WorkbookError("No workbook is open");
    // Every workbook here has exactly one sheet.
    if (index != 1) throw WorkbookError("The workbook has no worksheet " + std::to_string(index));
    activated_ = true;
}

const CellValue& RealWorkbookApp::at(int row, int col) {
    // Absent cells read as this shared empty value, so reading never adds entries to the map.
    static const CellValue empty;
    alive();
    if (!activated_) throw WorkbookError("No worksheet is active");
    if (row < 1 || row > MaxSheetRows || col < 1 || col > MaxSheetCols)
        throw WorkbookError("Cell outside the sheet: row " + std::to_string(row) + ", column " + std::to_string(col));
    const auto it = cells_.find({row, col});
    return it == cells_.end() ? empty : it->second;
}

CellValue& RealWorkbookApp::slot(int row, int col) {
    // Called only for its checks, so an inactive sheet or an out-of-range cell throws before
    // operator[] inserts anything.
    at(row, col);
    return cells_[{row, col}];
}

QString RealWorkbookApp::cellText(int row, int col) {
    note({WorkbookCall::ReadText, row, col});
    return CellAsText(at(row, col));
}

double RealWorkbookApp::cellNumber(int row, int col) {
    note({WorkbookCall::ReadNumber, row, col});
    return CellAsNumber(at(row, col));
}

void RealWorkbookApp::setCellText(int row, int col, const QString& text) {
    note({WorkbookCall::WriteText, row, col, 0, &text});
    // An empty text stores an Empty cell, which the .xls writer skips.
    slot(row, col) = text.isEmpty() ? CellValue{} : CellValue::ofText(text.toStdString());
}

void RealWorkbookApp::setCellInteger(int row, int col, int value) {
    note({WorkbookCall::WriteInteger, row, col, double(value)});
    slot(row, col) = CellValue::ofNumber(value);
}

void RealWorkbookApp::setCellFloat(int row, int col, float value) {
    note({WorkbookCall::WriteFloat, row, col, double(value)});
    // The float is widened to double, so 0.1f is stored as 0.100000001490116….
    slot(row, col) = CellValue::ofNumber(value);
}

void RealWorkbookApp::saveAs(const QString& fileName) {
    note({WorkbookCall::SaveAs, 0, 0, 0, &fileName});
    alive();
    if (!open_) throw WorkbookError("No workbook is open");
    // The cells stay in memory, so editing and saving may go on.
    store(fileName, cells_);
}

void RealWorkbookApp::close() {
    note({WorkbookCall::Close});
    alive();
    cells_.clear();
    open_ = false;
    activated_ = false;
}

void RealWorkbookApp::quit() {
    note({WorkbookCall::Quit});
    alive();
    cells_.clear();
    open_ = false;
    activated_ = false;
    // From here on alive makes every call throw.
    quit_ = true;
}

std::unique_ptr<WorkbookApp> RealWorkbooks::create() { return std::make_unique<RealWorkbookApp>(); }
