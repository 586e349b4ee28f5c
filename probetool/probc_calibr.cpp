// Two-point calibration: speed of wire and probe length from the float held at two heights.
#include <QLineEdit>

#include "platform/services.h"
#include "platform/wait.h"
#include "probetool/probc.h"

// The text goes into the speed and length edits, which measurement parses back with TryParseFloat.
QString CalibrationText(double x) {
    std::string s = FormatFloatF(x, 5, 2);
    // Past 5 integer digits the format falls back to exponent form; a plain number with all
    // its digits reads better and reads back.
    if (s.find('E') != std::string::npos) s = FormatFixed(x, 2);
    return QString::fromStdString(s);
}

// Sixteen data reads are queued and sent; while FSampling is set, measurement stores each reply's
// first raw value in CalSamples from index 1 up. sum is set only on success, and FSampling is
// cleared either way.
bool Tprobc::samplePoint(int32_t& sum) {
    FSampleIndex = 1;
    FSampling = true;
    for (int i = 0; i < 16; ++i) QueueCommand(cmdReadData);
    const bool done = sendAndProcess();
    FSampling = false;
    if (!done) return false;
    sum = OstrelPointSum(CalSamples);
    return true;
}

void Tprobc::BCalibrClick() {
    const double P1 = ParseFloat(CPoint1->text().toStdString());
    const double P2 = ParseFloat(Cpoint2->text().toStdString());
    // Written negated so a NaN also fails: P1 must be at least 199 and P2 at least 300 above it,
    // so 300 and 3000 pass while 300 and 500 do not.
    if (!(P1 >= 199 && P2 >= P1 + 300)) {
        const int b = Services::prompts().messageBox(QStringLiteral("Error"),
                                                     QStringLiteral("Invalid values for \"P1\" or/and \"P2\" !"),
                                                     MsgIcon::Error, MbOk | MbHelp);
        if (b == MbHelp) ShowHelp(0);
        return;
    }
    // Float mode "01" is set and a reading requested before sampling; a failed exchange stops the
    // calibration.
    QueueCommand(cmdSetFloats + QStringLiteral("01"));
    QueueCommand(cmdReadData);
    if (!sendAndProcess()) return;
    Services::prompts().messageBox(QStringLiteral("Info"), QStringLiteral("Move sensor to Point 1"),
                                   MsgIcon::Information, MbOk);
    // closed_ is checked after each message box, since the window may have closed while it was
    // open.
    if (closed_ || !samplePoint(FCalSum1)) return;
    Services::prompts().messageBox(QStringLiteral("Info"), QStringLiteral("Move sensor to Point 2"),
                                   MsgIcon::Information, MbOk);
    if (closed_ || !samplePoint(FCalSum2)) return;
    // The two sums are stored back ordered larger then smaller; when no result is found nothing
    // else changes.
    const TwoPointResult result = TwoPointCalibration(FCalSum1, FCalSum2, P1, P2);
    FCalSum1 = result.larger;
    FCalSum2 = result.smaller;
    if (!result.found) return;
    WireSpd->setText(CalibrationText(result.speed));
    ProbLen->setText(CalibrationText(result.length));
    // After the edits show the new values, float mode "02" is set and a reading requested.
    QueueCommand(cmdSetFloats + QStringLiteral("02"));
    QueueCommand(cmdReadData);
    sendAndProcess();
}
