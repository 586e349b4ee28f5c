/*
 * Builds a level-to-volume table for a horizontal cylinder from a length and a radius typed in
 * metres. GenTableClick fills a two-column grid below a header row, with the level in mm and the
 * volume in litres, and keeps the level step in LevelStep. The table editor reads the rows through
 * Cell and reads the step field, and it copies them only when exec returns above 10. Each show the
 * program requests presets the radius from the current tank's diameter.
 */
#include "calibration/genffctbl.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "calibration/textgrid.h"
#include "common/consolestate.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/tankcfgtypes.h"
#include "platform/errorguard.h"
#include "platform/formkit.h"

using FormKit::Q;

TGenffrCt::TGenffrCt(ConsoleState& console, QWidget* parent)
    : PlainDialog("GenffrCt", "Generate from formulas", parent), console_(console) {
    auto* dims = FormKit::Group(this, QStringLiteral("Tank dimentions"));
    auto* form = new QGridLayout(dims);
    auto edit = [&](const char* name, const QString& text) { return FormKit::Named(new QLineEdit(text, dims), name); };
    dim1 = edit("dim1", QStringLiteral("5"));
    dim2 = edit("dim2", QStringLiteral("1.295"));
    dim3 = edit("dim3", QStringLiteral("0.100"));
    dim4 = edit("dim4", QStringLiteral("360"));
    tankmat = FormKit::List(dims, "tankmat", {});
    tanktype = FormKit::List(dims, "tanktype", {});
    // The type list starts empty; it is made editable so that it can show a preset text, and
    // FitText sizes it to that text.
    tanktype->setEditable(true);
    tanktype->setEditText(QStringLiteral("Horizontal cylinder"));
    FormKit::FitText(tanktype, tanktype->currentText());
    struct Row {
        const char* label;
        QWidget* control;
        const char* unit;
    };
    const Row rows[] = {{"Cylinder lenght", dim1, "[m]"}, {"Cylinder radius", dim2, "[m]"},
                        {"Dome height", dim3, "[m]"},     {"Tank angle", dim4, "[deg]"},
                        {"Tank material", tankmat, ""},   {"Tank type", tanktype, ""}};
    int r = 0;
    for (const Row& row : rows) {
        form->addWidget(FormKit::LabelFor(dims, QString::fromLatin1(row.label), row.control), r, 0);
        // A control without a unit takes the unit's place as well.
        if (*row.unit) {
            form->addWidget(row.control, r, 1);
            form->addWidget(new QLabel(QString::fromLatin1(row.unit), dims), r, 2);
        } else {
            form->addWidget(row.control, r, 1, 1, 2);
        }
        ++r;
    }

    // Row 0 of the grid is the header and rows 1 to Rows hold the generated points; column 0 holds
    // the level, column 1 the volume.
    grid_ = new TextGridModel(2, Rows + 1, this);
    // Before the first generation the header is empty; the columns are level and volume still.
    grid_->SetColumnNames({QStringLiteral("[mm]"), QStringLiteral("[l]")});
    wACalTable = TextGridView(this, "wACalTable", grid_, {70, 80});
    FormKit::ShowAllColumns(wACalTable);
    wACalTable->setAccessibleName(QStringLiteral("Generated table"));

    Closefrm = FormKit::Button(this, "Closefrm", QStringLiteral("Close && Dismis"));
    Closefrm->setAccessibleName(QStringLiteral("Close & Dismis"));
    GenTable = FormKit::Button(this, "GenTable", QStringLiteral("Generate Table"));
    Usetbl = FormKit::Button(this, "Usetbl", QStringLiteral("Use Table"));

    auto* left = new QVBoxLayout;
    left->addWidget(dims);
    left->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(GenTable);
    buttons->addWidget(Usetbl);
    buttons->addWidget(Closefrm);
    left->addLayout(buttons);
    auto* lay = new QHBoxLayout(this);
    lay->addLayout(left);
    lay->addWidget(wACalTable, 1);
    resize(520, 420);

    FormKit::TabInReadingOrder(this);

    GuardedConnect(Closefrm, &QPushButton::clicked, this, [this] { ClosefrmClick(); });
    GuardedConnect(GenTable, &QPushButton::clicked, this, [this] { GenTableClick(); });
    GuardedConnect(Usetbl, &QPushButton::clicked, this, [this] { UsetblClick(); });
}

QString TGenffrCt::Cell(int col, int row) const { return grid_->Cell(col, row); }

// Every show presets the radius from the tank's diameter (cm to m); the length stays.
void TGenffrCt::FormActivate() {
    if (console_.CurrentTank < 1 || console_.CurrentTank > MaxTanks) return;
    // The check above keeps the index inside the tank array; a diameter of 259 cm divided by 200
    // gives a radius of 1.295 m.
    dim2->setText(Q(FloatToFixed(console_.ConsoleConfig.Tanks[console_.CurrentTank - 1].Diameter / 200)));
}

void TGenffrCt::showEvent(QShowEvent* e) {
    PlainDialog::showEvent(e);
    // Only a show the program asks for refreshes the radius; a spontaneous show, such as one the
    // system sends, leaves the edits as the user left them.
    if (!e->spontaneous()) Guard([this] { FormActivate(); });
}

void TGenffrCt::GenTableClick() {
    // The header is written before the dimensions are parsed, so it stands even when a text below
    // fails to convert.
    grid_->SetCell(0, 0, QStringLiteral(" [mm] "));
    grid_->SetCell(1, 0, QStringLiteral("  [l] "));
    const std::string length = dim1->text().toStdString();
    const std::string radius = dim2->text().toStdString();
    // Metres become millimetres: a radius of 1.295 gives CylRadius 1295, and with a Rows of 100
    // the step would be 25.9 mm and the last level 2564.1.
    CylLength = ParseSingle(length) * 1000;
    CylRadius = ParseSingle(radius) * 1000;
    const double step = CylRadius * 2 / Rows;
    // The level is accumulated row by row, so the last row lies a step below the diameter.
    std::vector<double> levels(Rows + 1), volumes(Rows + 1);
    double h = 0;
    for (int row = 1; row <= Rows; ++row) {
        levels[size_t(row)] = h;
        // The volume is scaled down by 1000000 for the litre column; row 1 always gets level 0.
        volumes[size_t(row)] = HorCylinderVolume(h, CylLength, CylRadius) / 1000000;
        h += step;
    }
    // The editor takes every row as a pair of 32-bit floats: a table that they cannot hold is
    // refused before the grid or the step changes.
    for (int row = 1; row <= Rows; ++row)
        if (!FitsSingle(levels[size_t(row)]) || !FitsSingle(volumes[size_t(row)]))
            throw ConvertError(TooLargeText("The table of a cylinder of length '" + TrimBlanks(length) +
                                            "' m and radius '" + TrimBlanks(radius) + "' m"));
    // LevelStep changes only after the whole table has passed the check, and the table editor
    // copies it into its table's step.
    LevelStep = step;
    grid_->FillColumn(0, 1, Rows, [&](int row) { return Q(FloatToFixed(levels[size_t(row)])); });
    grid_->FillColumn(1, 1, Rows, [&](int row) { return Q(FloatToFixed(volumes[size_t(row)])); });
}

// Each way out ends the dialog with its own result code; the table editor reads the rows only for
// a result above 10.
void TGenffrCt::UsetblClick() { done(ResultUseTable); }

void TGenffrCt::ClosefrmClick() { done(ResultDismissed); }

// Closing from the window frame gets a result code distinct from the Close button's.
void TGenffrCt::reject() { done(ResultFrameClosed); }
