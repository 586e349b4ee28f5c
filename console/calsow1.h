#pragma once
// The speed-of-wire wizard: sensor 1 measured at two positions a known distance apart; the
// probe-bus session's cycle takes the samples and hands each averaged point to the wizard.
#include <cstdint>

#include "platform/plainform.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ProbeBusSession;

class TCalSoW : public PlainDialog {
    Q_OBJECT
public:
    // Result codes of the wizard's closing buttons.
    enum : int { ResultUpdate = 1, ResultCancel = 32 };

    // The wizard tells the session when a point's measuring begins and ends.
    explicit TCalSoW(ProbeBusSession& session, QWidget* parent = nullptr);

    // Before each run: step 0, distance 1000, the distance edit enabled and the step-0 texts.
    void Open();
    void NextbutClick();
    void PButClick();
    void CancelClick();

    // Steps 2 and 4 measure a point.
    bool measuring() const { return Step == 2 || Step == 4; }
    // The averaged value of the point being measured.
    void PointMeasured(int32_t value);

    uint8_t step() const { return Step; }
    int32_t distance() const { return Distance; }
    int32_t point1() const { return Point1; }
    int32_t point2() const { return Point2; }
    int32_t speedOfWire() const { return SpeedOfWire; }

public slots:
    // A close by the window frame, or Escape, is a Cancel.
    void reject() override;

private:
    void showStartTexts();
    void setStep(uint8_t step);

    ProbeBusSession& session_;
    QLineEdit* editlength = nullptr;
    QLabel* Infolabel = nullptr;
    QPushButton* PBut = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Nextbut = nullptr;

    uint8_t Step = 0;
    int32_t Distance = 1000;
    int32_t Point1 = 0;
    int32_t Point2 = 0;
    int32_t SpeedOfWire = 0;
};
