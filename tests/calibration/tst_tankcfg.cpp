// The tank settings window on the simulated tank console, on virtual time.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <cfloat>

#include "calibration/tablecfg.h"
#include "calibration/tankcfg.h"
#include "tests/console/consolefixture.h"

namespace {
// Pairs a console fixture with the tank settings form it holds. Child controls are found by object
// name, and tanks are read from the session's configuration. The fixture is declared first because
// the initialiser of t reads its forms, so swapping the two members would read an unbuilt fixture.
struct TankWindow {
    ConsoleFixture f;
    Ttankconfig* t = f.forms().tankconfig;

    // The tank count on the main window bounds how far prev and next can step, so tests that step
    // need it set before the form opens.
    explicit TankWindow(int tanks = 1, bool connect = true) : f(connect) {
        f.find<QSpinBox>("Noftanks")->setValue(tanks);
        f.env.prompts.acceptAny(false);
        // Prompts raised during setup are dropped so each test counts only the prompts its own
        // actions raise.
        f.env.prompts.clear();
    }
    // Opened as the main window's "Change data for tank" does, without its terminal exchange.
    void open(int tank) {
        // The session's current tank and the form's TankNo are set together here, but the tests
        // show they can drift apart: a grid click moves only the current tank, while Apply stores
        // into TankNo.
        f.session().CurrentTank = uint8_t(tank);
        t->TankNo = uint8_t(tank);
        t->show();
        f.env.clock.settle();  // the window's activation comes through the event queue
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QString text(const char* name) const { return edit(name)->text(); }
    void type(const char* name, const QString& s) const { edit(name)->setText(s); }
    template <class T = QPushButton>
    T* child(const char* name) const {
        T* c = t->findChild<T*>(QString::fromLatin1(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
    // With the default template argument, the control is looked up as a push button.
    void click(const char* name) { child(name)->click(); }
    // Tests record sent().size() before an action and pass it here, so only the codes of frames
    // that action sent are compared.
    QList<int> codesSince(int from) const { return f.sentCodes().mid(from); }
    // n is 1-based, as the window title shows it. This is the session record the form loads from
    // and stores into; tests read f.model->config() for what the terminal reported back.
    TTankRecord& tank(int n) const { return f.session().ConsoleConfig.Tanks[n - 1]; }
};

// Switches Qt's default locale and the program's DecimalSeparator together, and restores both in
// reverse when it goes out of scope. A test that fails partway therefore leaves no comma separator
// behind for later tests.
struct CommaLocale {
    // Both are captured before the constructor body runs; a default-constructed QLocale is the
    // current default locale.
    char saved = DecimalSeparator;
    QLocale savedLocale;
    CommaLocale() {
        // As the program sets it at start from a German system.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The locale's decimal point is a string here, and only its first character is kept as the
        // separator.
        DecimalSeparator = char(QLocale().decimalPoint().at(0).unicode());
    }
    ~CommaLocale() {
        DecimalSeparator = saved;
        QLocale::setDefault(savedLocale);
    }
};
}  // namespace

class TankWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheRecordInItsFormats();
    void storesWhatWasTyped();
    void badTextEndsTheStoreKeepingEarlierFields();
    void numbersBeyondAFloatAreRefusedAndNothingSent();
    void applySendsThatTankAndRefreshesTheMainWindow();
    void prevAndNextStayWithinTheTanks();
    void opensOnTheCurrentTank();
    void storesIntoTheTankItShowsAfterAGridClick();
    void applyDuringAnExchangeIsStoredAndSaysNotSent();
    void applyUnderACommaLocale();
    void productNamesOf21To25Characters();
    void closeStoresNothingAndLoadCreateOpensTheEditor();
    void returnFromAnotherWindowReloadsButNotFromABox();
};

// Capacity, max fuel and low fuel are shown truncated toward zero (950.7 gives "950", -25.9 gives
// "-25"). Alarms and lengths are right-aligned to eight characters with three decimals (10 gives "
// 10.000"). Probe ID bytes are shown as two upper-case hex digits. Fields not set here show the
// record's starting values.
void TankWindowTest::showsTheRecordInItsFormats() {
    TankWindow w;
    TTankRecord& r = w.tank(1);
    r.Capacity = 950.7;
    r.MaxFuel = 90.7;
    r.LowFuel = -25.9;
    r.WaterAlarm = 10;
    r.FuelAlarm = -2.5;
    r.ProbeId[0] = 0x0A;
    r.ProbeId[5] = 0xAB;
    r.ProbeAddress = 7;
    r.TwoSensors = 0;
    r.RoFuel = 0.89;
    r.ProductName.assign("  DIESEL ");
    w.open(1);
    QCOMPARE(w.t->windowTitle(), QStringLiteral("Tank No: 1 configuration"));
    QCOMPARE(w.text("volume"), QStringLiteral("950"));
    QCOMPARE(w.text("maxfuel"), QStringLiteral("90"));
    QCOMPARE(w.text("lowfuel"), QStringLiteral("-25"));
    QCOMPARE(w.text("alarmwater"), QStringLiteral("  10.000"));
    QCOMPARE(w.text("alarmfuel"), QStringLiteral("  -2.500"));
    // The product name is shown with its leading and trailing spaces kept; trimming happens only
    // on store.
    QCOMPARE(w.text("Fuelname"), QStringLiteral("  DIESEL "));
    QCOMPARE(w.text("tprbid1"), QStringLiteral("0A"));
    QCOMPARE(w.text("tprbid2"), QStringLiteral("23"));
    QCOMPARE(w.text("tprbid6"), QStringLiteral("AB"));
    QCOMPARE(w.text("tspdwv"), QStringLiteral("3000.000"));
    QCOMPARE(w.text("tdiamv"), QStringLiteral(" 170.000"));
    QCOMPARE(w.text("prbdistv"), QStringLiteral("  20.000"));
    QCOMPARE(w.text("s1distv"), QStringLiteral("   1.500"));
    QCOMPARE(w.text("s2distv"), QStringLiteral("   1.600"));
    QCOMPARE(w.text("rofuelv"), QStringLiteral("   0.890"));
    QCOMPARE(w.text("tkfuelv"), QStringLiteral("   0.999"));
    QCOMPARE(w.text("Leakdetect"), QStringLiteral("5.000"));
    // The address is shown as a two-digit list entry, so 7 selects "07".
    QCOMPARE(w.child<QComboBox>("TankPrbAddr")->currentText(), QStringLiteral("07"));
    // TwoSensors 0 is shown as one sensor in the spin box.
    QCOMPARE(w.child<QSpinBox>("SensorsNum")->value(), 1);
    QCOMPARE(w.edit("volume")->accessibleName(), QStringLiteral("Tank capacity"));
    QCOMPARE(w.edit("tprbid3")->accessibleName(), QStringLiteral("Probe ID"));

    // An address beyond the list shows none.
    r.ProbeAddress = 16;
    // ShowTank reloads every edit from the record directly, without a new show or activation.
    w.t->ShowTank(1);
    // An index of -1 means the combo box has no current item.
    QCOMPARE(w.child<QComboBox>("TankPrbAddr")->currentIndex(), -1);
}

void TankWindowTest::storesWhatWasTyped() {
    TankWindow w;
    w.open(1);
    // Address 16 is shown first so that the combo box starts with no selection.
    w.tank(1).ProbeAddress = 16;
    w.t->ShowTank(1);
    // Hex digits are read case-insensitively: "ab" and "AB" both store 0xAB, and a single "7"
    // stores 0x07. The three untouched identifier bytes keep what the record held.
    w.type("tprbid1", QStringLiteral("ab"));
    w.type("tprbid2", QStringLiteral("7"));
    w.type("tprbid3", QStringLiteral("AB"));
    // The name is stored trimmed at both ends.
    w.type("Fuelname", QStringLiteral("   GAS OIL  "));
    w.type("s1distv", QStringLiteral("1.5"));
    w.type("s2distv", QStringLiteral("1.7"));
    w.type("volume", QStringLiteral("30000.5"));
    w.type("Leakdetect", QStringLiteral("x"));  // read by nothing
    w.child<QSpinBox>("SensorsNum")->setValue(1);
    w.t->StoreTank(1);
    const TTankRecord& r = w.tank(1);
    // The six identifier bytes are compared raw, in record order.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.ProbeId), 6), QByteArray::fromHex("AB07AB6789AB"));
    QCOMPARE(QString::fromStdString(r.ProductName.str()), QStringLiteral("GAS OIL"));
    QCOMPARE(r.Sensor1Distance, 1.5);
    QCOMPARE(r.Sensor2Distance, 1.7);
    QCOMPARE(r.Capacity, 30000.5);
    // One sensor in the spin box stores TwoSensors 0, and two store 1.
    QCOMPARE(int(r.TwoSensors), 0);
    QCOMPARE(int(r.ProbeAddress), 255);  // no address chosen
    w.child<QSpinBox>("SensorsNum")->setValue(2);
    w.child<QComboBox>("TankPrbAddr")->setCurrentIndex(15);
    w.t->StoreTank(1);
    QCOMPARE(int(r.TwoSensors), 1);
    QCOMPARE(int(r.ProbeAddress), 15);
}

// Fields are stored one by one in form order, and the first text that fails to convert stops the
// store. Fields before it keep their new values, and later fields keep their old ones. Nothing is
// sent and the main window is not refreshed.
void TankWindowTest::badTextEndsTheStoreKeepingEarlierFields() {
    TankWindow w;
    w.open(1);
    w.type("volume", QStringLiteral("1000"));
    w.type("maxfuel", QStringLiteral("80"));
    w.type("alarmwater", QStringLiteral("1x"));
    w.type("Fuelname", QStringLiteral("NEW"));
    // An OK answer is queued for the error box that the failed conversion raises.
    w.f.env.prompts.queue(PromptAnswer::ok());
    const int before = w.f.sent().size();
    w.click("apply");
    QCOMPARE(w.f.env.prompts.shown.size(), 1);
    QCOMPARE(w.f.env.prompts.shown[0].text, QStringLiteral("'1x' is not a valid floating point value."));
    QCOMPARE(w.f.env.prompts.shown[0].caption, QStringLiteral("Vantrel control"));
    // Volume and max fuel come before the alarm and so are stored; the product name comes after it
    // and stays unchanged.
    QCOMPARE(w.tank(1).Capacity, 1000.0);
    QCOMPARE(w.tank(1).MaxFuel, 80.0);
    QCOMPARE(w.tank(1).WaterAlarm, 10.0);
    QCOMPARE(QString::fromStdString(w.tank(1).ProductName.str()), QStringLiteral("SUPER A95H"));
    QCOMPARE(w.f.sent().size(), before);  // neither refreshed nor sent

    // An empty identifier edit is no hexadecimal number; the fields before it are stored.
    w.type("alarmwater", QStringLiteral("12"));
    w.type("tprbid4", QString());
    w.type("tdiamv", QStringLiteral("200"));
    w.f.env.prompts.queue(PromptAnswer::ok());
    w.click("apply");
    // The empty edit reaches the integer conversion as '$' alone. The product name and water alarm
    // lie before the identifier edits and are now stored, while the diameter lies after them and
    // keeps 170.
    QCOMPARE(w.f.env.prompts.shown.last().text, QStringLiteral("'$' is not a valid integer value."));
    QCOMPARE(QString::fromStdString(w.tank(1).ProductName.str()), QStringLiteral("NEW"));
    QCOMPARE(w.tank(1).WaterAlarm, 12.0);
    QCOMPARE(w.tank(1).Diameter, 170.0);
    QCOMPARE(w.f.sent().size(), before);
}

void TankWindowTest::numbersBeyondAFloatAreRefusedAndNothingSent() {
    // The terminal takes these fields as 32-bit floats: a larger number would reach it as
    // infinity. The fields before the refused one are stored from what they show, unchanged.
    const char* const refused[][2] = {{"volume", "3.4e39"},    {"tspdwv", "1e39"},          {"tdiamv", "-3.4e39"},
                                      {"alarmwater", "1E300"}, {"tkfuelv", "3.4028236E38"}, {"rofuelv", "-1e39"}};
    // The float limit is 3.40282347E38, and decimal text rounds to infinity only past the halfway
    // point to the next step. 3.4028236E38 lies beyond that point, while 3.4028235E38 below the
    // loop lies short of it and rounds down to the limit. Each case gets a fresh window so one
    // refusal cannot affect the next.
    for (const auto& [name, text] : refused) {
        TankWindow w;
        w.open(1);
        // A snapshot of the whole record catches a change to any field, not only the typed one.
        auto bytes = [&w] { return QByteArray(reinterpret_cast<const char*>(&w.tank(1)), sizeof(TTankRecord)); };
        const QByteArray before = bytes();
        w.type(name, QString::fromLatin1(text));
        w.f.env.prompts.queue(PromptAnswer::ok());
        const int sent = w.f.sent().size();
        w.click("apply");
        QCOMPARE(w.f.env.prompts.texts(),
                 QStringList{QStringLiteral("'%1' is too large: numbers must lie between about -3.4E38 and 3.4E38.")
                                 .arg(QLatin1String(text))});
        QCOMPARE(w.f.env.prompts.shown[0].caption, QStringLiteral("Vantrel control"));
        QCOMPARE(w.f.env.prompts.shown[0].icon, MsgIcon::Error);
        QCOMPARE(w.f.sent().size(), sent);
        QCOMPARE(bytes(), before);
        // The grid still shows the starting capacity because a refused Apply does not refresh the
        // main window.
        QCOMPARE(ConsoleFixture::cell(w.f.find<QTableWidget>("Tanks_list"), 1, 2), QStringLiteral("22000"));
    }
    // The largest float passes, and so does a number that rounds down to it.
    TankWindow w;
    w.open(1);
    w.type("tkfuelv", QStringLiteral("3.4028235E38"));
    w.type("volume", QStringLiteral("-3.4028234663852886e38"));
    const int before = w.f.sent().size();
    w.click("apply");
    // No prompt is raised for either value, so both lie within float range.
    QVERIFY(w.f.env.prompts.shown.isEmpty());
    QCOMPARE(w.codesSince(before), (QList<int>{0x04, 0x05}));
    // Two four-byte slices of the sent payload are compared as raw bytes, which checks sign and
    // magnitude exactly rather than through a read-back.
    QCOMPARE(ConsoleFixture::dataOf(w.f.sent()[before]).mid(17, 4), QByteArray::fromHex("FF7FFFFF"));
    QCOMPARE(ConsoleFixture::dataOf(w.f.sent()[before]).mid(37, 4), QByteArray::fromHex("7F7FFFFF"));
    // The record is overwritten from the terminal's reply, so it holds the float value, not the
    // typed decimal.
    QCOMPARE(w.tank(1).TkFuel, double(FLT_MAX));  // as read back
    QCOMPARE(w.tank(1).Capacity, -double(FLT_MAX));
}

void TankWindowTest::applySendsThatTankAndRefreshesTheMainWindow() {
    TankWindow w(2);
    w.open(2);
    w.type("volume", QStringLiteral("12345.9"));
    w.type("Fuelname", QStringLiteral("DIESEL"));
    const int before = w.f.sent().size();
    w.click("apply");
    // Apply sends the tank frame and then the frame coded 0x05, in that order.
    QCOMPARE(w.codesSince(before), (QList<int>{0x04, 0x05}));
    const auto lines = w.f.sent();
    // Byte 7 of the first payload carries the tank number.
    QCOMPARE(int(uint8_t(ConsoleFixture::dataOf(lines[before])[7])), 2);
    // The second payload is the tank number as its only byte.
    QCOMPARE(ConsoleFixture::dataOf(lines[before + 1]), QByteArray("\x02", 1));
    QCOMPARE(QString::fromStdString(w.f.model->config().Tanks[1].ProductName.str()), QStringLiteral("DIESEL"));
    // Unlike the form, the grid rounds: 12345.9 shows as "12346".
    QCOMPARE(ConsoleFixture::cell(w.f.find<QTableWidget>("Tanks_list"), 2, 2), QStringLiteral("12346"));
    QCOMPARE(ConsoleFixture::cell(w.f.find<QTableWidget>("Tanks_list"), 2, 3), QStringLiteral("DIESEL"));
    // Apply leaves the window open.
    QVERIFY(w.t->isVisible());
    QVERIFY(w.f.env.prompts.shown.isEmpty());
}

void TankWindowTest::prevAndNextStayWithinTheTanks() {
    TankWindow w(3);
    w.tank(2).Capacity = 2000;
    w.tank(3).Capacity = 3000;
    w.open(1);
    // Prev on tank 1 stays on tank 1.
    w.click("prev");
    QCOMPARE(int(w.f.session().CurrentTank), 1);
    QCOMPARE(w.t->windowTitle(), QStringLiteral("Tank No: 1 configuration"));
    // Stepping reloads the edits from the record, so this text is discarded and tank 1 keeps its
    // starting capacity of 22000.
    w.type("volume", QStringLiteral("777"));  // not applied: a step drops it
    w.click("next");
    QCOMPARE(int(w.f.session().CurrentTank), 2);
    QCOMPARE(w.text("volume"), QStringLiteral("2000"));
    w.click("next");
    // Next on the last tank stays on the last tank.
    w.click("next");
    QCOMPARE(int(w.f.session().CurrentTank), 3);
    QCOMPARE(int(w.t->TankNo), 3);
    QCOMPARE(w.t->windowTitle(), QStringLiteral("Tank No: 3 configuration"));
    QCOMPARE(w.text("volume"), QStringLiteral("3000"));
    QCOMPARE(w.tank(1).Capacity, 22000.0);
    // Fewer tanks than the one shown: next stays, prev steps down.
    w.f.find<QSpinBox>("Noftanks")->setValue(2);
    w.click("next");
    QCOMPARE(int(w.f.session().CurrentTank), 3);
    w.click("prev");
    QCOMPARE(int(w.f.session().CurrentTank), 2);
    QVERIFY(w.f.env.prompts.shown.isEmpty());
}

void TankWindowTest::opensOnTheCurrentTank() {
    TankWindow w(3);
    w.tank(3).Capacity = 3333;
    // The grid click and the edit button open the form on the clicked tank without the open
    // helper.
    w.f.w->Tanks_listClick(3);
    w.f.w->Edit_t_dataClick();
    QVERIFY(w.t->isVisible());
    QCOMPARE(w.t->windowTitle(), QStringLiteral("Tank No: 3 configuration"));
    QCOMPARE(w.text("volume"), QStringLiteral("3333"));
}

// Apply stores into the tank the window shows (TankNo 1), not the grid's current tank (3). Both
// the record and both frames carry tank 1.
void TankWindowTest::storesIntoTheTankItShowsAfterAGridClick() {
    TankWindow w(3);
    w.open(1);
    // The grid moves the current tank while the window still shows tank 1.
    w.f.w->Tanks_listClick(3);
    w.type("volume", QStringLiteral("1111"));
    const int before = w.f.sent().size();
    w.click("apply");
    QCOMPARE(w.tank(1).Capacity, 1111.0);
    QCOMPARE(w.tank(3).Capacity, 22000.0);
    QCOMPARE(int(uint8_t(ConsoleFixture::dataOf(w.f.sent()[before])[7])), 1);
    QCOMPARE(ConsoleFixture::dataOf(w.f.sent()[before + 1]), QByteArray("\x01", 1));
    // Coming back to the window follows the grid.
    w.t->FormActivate();
    QCOMPARE(int(w.t->TankNo), 3);
    QCOMPARE(w.t->windowTitle(), QStringLiteral("Tank No: 3 configuration"));
    // Steps start from the tank shown.
    w.f.w->Tanks_listClick(1);
    w.click("prev");
    QCOMPARE(int(w.f.session().CurrentTank), 2);
    QCOMPARE(int(w.t->TankNo), 2);
}

// Apply pressed while another exchange is running stores the record but sends nothing and warns
// instead. Only the exchange's own codes 0x02 and 0x03 appear. A later Apply sends as usual.
void TankWindowTest::applyDuringAnExchangeIsStoredAndSaysNotSent() {
    TankWindow w(2);
    w.open(2);
    w.type("volume", QStringLiteral("4242"));
    w.f.env.prompts.queue(PromptAnswer::ok());
    // Apply while "Send config to terminal" waits for its first reply.
    w.f.env.clock.after(5, [&] { w.click("apply"); });
    w.f.click("send_t_to_console");
    QCOMPARE(w.tank(2).Capacity, 4242.0);
    QCOMPARE(w.f.sentCodes(), (QList<int>{0x02, 0x03}));
    QCOMPARE(w.f.env.prompts.shown.size(), 1);
    QCOMPARE(w.f.env.prompts.shown[0].caption, QStringLiteral("Error"));
    QCOMPARE(w.f.env.prompts.shown[0].icon, MsgIcon::Warning);
    QVERIFY(w.f.env.prompts.shown[0].text.startsWith(
        QStringLiteral("Tank No: 2 configuration is stored but was not sent to the terminal")));
    // Once the exchange is over, Apply sends it.
    w.click("apply");
    QCOMPARE(w.f.sentCodes().mid(2), (QList<int>{0x04, 0x05}));
    QCOMPARE(w.f.model->config().Tanks[1].Capacity, 4242.0);
}

// The window writes numbers with a dot even under a comma locale, and reading accepts both its own
// dot text and a typed comma: "12,5" stores 12.5.
void TankWindowTest::applyUnderACommaLocale() {
    CommaLocale comma;
    QCOMPARE(DecimalSeparator, ',');
    TankWindow w;
    w.tank(1).RoFuel = 0.845;
    w.open(1);
    QCOMPARE(w.text("rofuelv"), QStringLiteral("   0.845"));
    // What the window wrote reads back, and so does what a German user types.
    w.type("alarmwater", QStringLiteral("12,5"));
    const int before = w.f.sent().size();
    w.click("apply");
    QVERIFY(w.f.env.prompts.shown.isEmpty());
    QCOMPARE(w.codesSince(before), (QList<int>{0x04, 0x05}));
    QCOMPARE(w.tank(1).WaterAlarm, 12.5);
    QCOMPARE(w.tank(1).RoFuel, 0.845);
    QCOMPARE(w.tank(1).SpeedOfWire, 3000.0);
    // The value crossed to the terminal as a 32-bit float and came back widened, so it equals 1.6f
    // rather than 1.6.
    QCOMPARE(w.tank(1).Sensor2Distance, double(1.6f));  // as read back from the terminal
    QCOMPARE(w.tank(1).Diameter, 170.0);
    QCOMPARE(w.f.model->config().Tanks[0].WaterAlarm, 12.5);
}

// Two lengths are checked, 21 and 25 characters. Without a connection the name stays whole in the
// record and the grid. With one, the terminal's reply cuts it to 20.
void TankWindowTest::productNamesOf21To25Characters() {
    // Longer names than the terminal takes or the user can type come from a configuration
    // file: shown and stored whole, sent as their first 20 characters without a 0 byte.
    for (const QString& name : {QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")}) {
        const QString first20 = name.left(20);
        {
            TankWindow w(1, false);
            w.tank(1).ProductName.assign(name.toStdString());
            w.open(1);
            QCOMPARE(w.text("Fuelname"), name);
            // The fixture is told that Apply will meet no connection; the 2 is passed through as
            // the fixture takes it.
            w.f.expectNotConnected(2);
            w.click("apply");
            QCOMPARE(QString::fromStdString(w.tank(1).ProductName.str()), name);
            QCOMPARE(ConsoleFixture::cell(w.f.find<QTableWidget>("Tanks_list"), 1, 3), name);
        }
        {
            TankWindow w;
            w.tank(1).ProductName.assign(name.toStdString());
            w.open(1);
            const int before = w.f.sent().size();
            w.click("apply");
            QCOMPARE(w.codesSince(before), (QList<int>{0x04, 0x05}));
            const QByteArray payload = ConsoleFixture::dataOf(w.f.sent()[before]);
            // The name starts at payload offset 59, and 59 + 20 = 79 is the whole payload, so no 0
            // byte follows the name.
            QCOMPARE(payload.size(), 79);
            QCOMPARE(payload.mid(59), first20.toLatin1());
            // What the terminal reports back is what the record holds afterwards.
            QCOMPARE(QString::fromStdString(w.f.model->config().Tanks[0].ProductName.str()), first20);
            QCOMPARE(QString::fromStdString(w.tank(1).ProductName.str()), first20);
            QCOMPARE(ConsoleFixture::cell(w.f.find<QTableWidget>("Tanks_list"), 1, 3), first20);
            QVERIFY(w.f.env.prompts.shown.isEmpty());
        }
    }
}

void TankWindowTest::closeStoresNothingAndLoadCreateOpensTheEditor() {
    TankWindow w(2);
    w.open(2);
    w.type("volume", QStringLiteral("1"));
    // Cancel hides the window and stores nothing; reopening shows the record's 22000.
    w.click("cancel");
    QVERIFY(!w.t->isVisible());
    QCOMPARE(w.tank(2).Capacity, 22000.0);
    w.open(2);
    QCOMPARE(w.text("volume"), QStringLiteral("22000"));
    w.f.w->Tanks_listClick(1);
    // Load/create uses the shown tank 2 even though the grid points at tank 1. It sets the current
    // tank back to 2 and opens the table editor on it.
    w.click("ldtable");
    QCOMPARE(int(w.f.session().CurrentTank), 2);
    QVERIFY(w.f.forms().CalibrationTable->isVisible());
    QCOMPARE(w.f.forms().CalibrationTable->windowTitle(), QStringLiteral("Calibration table for tank No: \"2\""));
}

// Activation reloads the edits only when focus comes back from another window of the program, not
// when a modal box over this window closes.
void TankWindowTest::returnFromAnotherWindowReloadsButNotFromABox() {
    TankWindow w;
    w.f.w->show();
    w.open(1);
    w.t->activateWindow();
    w.f.env.clock.settle();
    QVERIFY(w.t->isActiveWindow());
    w.type("volume", QStringLiteral("777"));
    // A modal box over the window: typed text survives its closing.
    QDialog box(w.t);
    box.setModal(true);
    // The virtual clock accepts the box after 10 units, so exec() returns without input.
    w.f.env.clock.after(10, [&] { box.accept(); });
    box.exec();
    w.t->activateWindow();  // as a desktop does when the box goes
    w.f.env.clock.settle();
    QVERIFY(w.t->isActiveWindow());
    QCOMPARE(w.text("volume"), QStringLiteral("777"));
    // Going to the main window and back drops it.
    w.f.w->activateWindow();
    w.f.env.clock.settle();
    QVERIFY(!w.t->isActiveWindow());
    w.t->activateWindow();
    w.f.env.clock.settle();
    QCOMPARE(w.text("volume"), QStringLiteral("22000"));
}

TANKCFG_TEST_MAIN(TankWindowTest)
#include "tst_tankcfg.moc"
