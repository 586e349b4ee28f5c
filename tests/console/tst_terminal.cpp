// The terminal link and dialogue against the simulated tank console, on virtual time.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "consolefixture.h"

namespace {
// Adds one for each line that begins with head, since startsWith gives 0 or 1; used to count
// logged RS232 lines, such as the six that begin "RS232:<02" after five bad replies.
int countStarting(const QStringList& lines, const QString& head) {
    int n = 0;
    for (const QString& l : lines) n += l.startsWith(head);
    return n;
}

// A port whose driver fails every write.
class FailingWriteLink final : public SerialLink {
public:
    using SerialLink::SerialLink;
    // Only records the port number and baud and marks itself open, so connecting always succeeds
    // and the trouble shows only at the first write.
    void open(int com, int baud) override {
        com_ = com;
        baud_ = baud;
        open_ = true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    // Each write throws SerialError of kind Other; the test expects this text, with a full stop
    // added, as the only box shown for the send.
    void write(const QByteArray&) override { throw SerialError(SerialError::Other, "COM1: write failed"); }
    // Nothing ever waits to be read, reads give no bytes and DSR stays low, so once the write has
    // thrown no reply can arrive.
    qint64 bytesWaiting() const override { return 0; }
    QByteArray read(qint64) override { return {}; }
    void purgeInput() override {}
    void purgeOutput() override {}
    bool dsr() const override { return false; }

protected:
    bool waitingHasLineFeed() const override { return false; }

private:
    // Set only by open and cleared only by close; isOpen reports it.
    bool open_ = false;
};

// Installed as the third argument of Services::install before the program is built, so each link
// that program creates is a FailingWriteLink with the given parent.
struct FailingWritePorts : SerialPorts {
    SerialLink* create(QObject* parent) override { return new FailingWriteLink(parent); }
};
}  // namespace

// Each slot builds its own ConsoleFixture, so nothing carries over between tests; the default
// fixture starts connected, with the button reading "Disconnect", while ConsoleFixture(false)
// starts with no link.
class TerminalTest : public QObject {
    Q_OBJECT
private slots:
    void globalOnlySendsTwoFrames();
    void fullSendOrderFollowsCountsReadBack();
    void tankBeyondAFloatStopsTheSend();
    void getConfigReadsWithoutStoringThePage();
    void clampsOfSaveTimeAndReferenceTemperature();
    void identifierTrimmedSentAndReadBackSubstituted();
    void tankFieldsReachTheConsoleAndComeBack();
    void fiveBadRepliesThenGood();
    void sixBadRepliesCloseTheLinkSilently();
    void badEndsAndNoiseBeforeTheReplyAreResent();
    void timeoutOnFirstRequestOfMultiRequestOperation();
    void splitReplyIsReadOnce();
    void connectWhileOpenReports102();
    void disconnects();
    void com2IsPortTwoAt9600();
    void portThatCannotOpenKeepsButtonDown();
    void noiseWhileIdleDoesNotBlock();
    void secondOperationInsideAWaitIsRefused();
    void vanishedPortClearsTheExchange();
    void failingWriteClearsTheExchange();
    void replyHandlerReportsAndKeepsTableAcknowledgements();
    void countsAboveSixteenNeverAddressPastSixteen();
    void acknowledgementReports();
    void typedLanguageIsSent255();
    void badNumberEndsOperationKeepingEarlierFields();
    void closingDuringAnOperationSendsNothingMore();
};

// Without wholeConfig only the global page goes out: the 0x02 write and its 0x03 read-back, with
// no tank or MDI frames.
void TerminalTest::globalOnlySendsTwoFrames() {
    ConsoleFixture f;
    f.edit("dbsave")->setText(QStringLiteral("42"));
    f.click("send_t_to_console");
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x03}));
    // The save time typed in the form reached the simulated console's own record.
    QCOMPARE(int(f.model->config().DbSaveTime), 42);
    QCOMPARE(f.logLinesEndingWith(QStringLiteral(" /Error      > Info : Global config was set succesfull !")), 1);
    QVERIFY(f.linkIdle());
    QVERIFY(f.env.prompts.shown.isEmpty());
}

// Two stepUps give 2 tanks and 1 MDI unit, so the send is 0x02 and 0x03 for the global page, a
// 0x04 and 0x05 pair for each tank and 0x08 and 0x09 for the MDI unit, eight codes in all.
void TerminalTest::fullSendOrderFollowsCountsReadBack() {
    ConsoleFixture f;
    f.spin("Noftanks")->stepUp();
    f.spin("MdiUv")->stepUp();
    f.wholeConfig();
    f.click("send_t_to_console");
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x03, 0x04, 0x05, 0x04, 0x05, 0x08, 0x09}));
    const auto lines = f.sent();
    // Each read request carries its 1-based index: the first 0x05 asks for tank 1, the second 0x05
    // for tank 2 and the 0x09 for MDI unit 1.
    QCOMPARE(ConsoleFixture::dataOf(lines[3]), QByteArray("\x01", 1));
    QCOMPARE(ConsoleFixture::dataOf(lines[5]), QByteArray("\x02", 1));
    QCOMPARE(ConsoleFixture::dataOf(lines[7]), QByteArray("\x01", 1));
    // The second 0x04 frame names its tank at data byte 7, here 2.
    QCOMPARE(uint8_t(ConsoleFixture::dataOf(lines[4])[7]), uint8_t(2));
    QCOMPARE(QString::fromStdString(f.model->config().Mdi[0].Name.str()), QStringLiteral("No name"));
    QCOMPARE(QString::fromStdString(f.model->config().Tanks[1].ProductName.str()), QStringLiteral("SUPER A95H"));
    QVERIFY(f.linkIdle());
}

// 1e39 is above the largest float, about 3.4e38, so converting the second tank's capacity for its
// frame overflows.
void TerminalTest::tankBeyondAFloatStopsTheSend() {
    // As a .dat file may hold it: the second tank's capacity is a double no float holds.
    ConsoleFixture f;
    f.spin("Noftanks")->stepUp();
    f.spin("Noftanks")->stepUp();
    f.wholeConfig();
    f.session().ConsoleConfig.Tanks[1].Capacity = 1e39;
    f.env.prompts.queue(PromptAnswer::ok());
    f.click("send_t_to_console");
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Floating point overflow.")});
    // The first tank's 0x04 and 0x05 still went out; the box ends the operation before anything
    // for the second tank or the MDI units.
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x03, 0x04, 0x05}));
    QVERIFY(f.linkIdle());
    f.session().ConsoleConfig.Tanks[1].Capacity = 5000;
    f.click("send_t_to_console");
    // The sent list is not cleared, so the 4 earlier codes plus a full 8 make 12: 0x02 and 0x03,
    // then a 0x04 and 0x05 pair for each of three tanks.
    QCOMPARE(f.sentCodes().size(), 4 + 8);
}

// The console's record is set apart from the form, so each value checked afterwards must have come
// from a read.
void TerminalTest::getConfigReadsWithoutStoringThePage() {
    ConsoleFixture f;
    TConsoleConfig& m = f.model->config();
    m.TankCount = 2;
    m.MdiCount = 1;
    m.DbSaveTime = 77;
    m.Tanks[1].Capacity = 12345;
    m.Mdi[0].Name.assign("Pump A");
    m.Mdi[0].Address = 9;
    f.edit("dbsave")->setText(QStringLiteral("5"));  // not stored: the page is not read first
    f.wholeConfig();
    f.click("get_t_from_console");
    // Only reads go out: 0x03, then one 0x05 for each of the console's 2 tanks and one 0x09 for
    // its MDI unit, so the counts read back decide how many requests follow.
    QCOMPARE(f.sentCodes(), (QList<int>{0x03, 0x05, 0x05, 0x09}));
    QCOMPARE(int(f.session().ConsoleConfig.DbSaveTime), 77);
    // The 5 typed before the read is replaced by the console's 77 in both the session and the
    // field.
    QCOMPARE(f.edit("dbsave")->text(), QStringLiteral("77"));
    QCOMPARE(f.session().ConsoleConfig.Tanks[1].Capacity, 12345.0);
    QCOMPARE(ConsoleFixture::cell(f.grid("Tanks_list"), 2, 2), QStringLiteral("12345"));
    QCOMPARE(ConsoleFixture::cell(f.grid("MDIList"), 1, 1), QStringLiteral("9"));
    QCOMPARE(ConsoleFixture::cell(f.grid("MDIList"), 1, 2), QStringLiteral("Pump A"));
}

// Data byte 3 of the first frame carries the save time, clamped to 1 to 250, and byte 4 the
// reference temperature, clamped to 1 to 50; for example "300" and "60" go out as 250 and 50, and
// "-5" and "0" both go out as 1.
void TerminalTest::clampsOfSaveTimeAndReferenceTemperature() {
    struct Case {
        const char *db, *ref;
        int dbSent, refSent;
    };
    for (const Case& c : {Case{"0", "0", 1, 1}, Case{"-5", "-1", 1, 1}, Case{"300", "60", 250, 50},
                          Case{"250", "50", 250, 50}, Case{"1", "1", 1, 1}}) {
        // A fresh fixture for each case keeps the global frame at index 0 of the sent list.
        ConsoleFixture f;
        f.edit("dbsave")->setText(QString::fromLatin1(c.db));
        f.edit("reftemp")->setText(QString::fromLatin1(c.ref));
        f.click("send_t_to_console");
        const QByteArray d = ConsoleFixture::dataOf(f.sent().value(0));
        QCOMPARE(int(uint8_t(d[3])), c.dbSent);
        QCOMPARE(int(uint8_t(d[4])), c.refSent);
        // The field is rewritten with the clamped value, so "300" shows 250 afterwards.
        QCOMPARE(f.edit("dbsave")->text(), QString::number(c.dbSent));
    }
}

void TerminalTest::identifierTrimmedSentAndReadBackSubstituted() {
    ConsoleFixture f;
    f.edit("TrmID")->setText(QStringLiteral("  AB12 \t"));
    // Reading the form trims the spaces and the tab around the typed text, leaving four
    // characters.
    f.w->ReadConsoleConfigForm();
    QCOMPARE(QString::fromStdString(f.session().ConsoleConfig.TerminalId.str()), QStringLiteral("AB12"));
    f.click("send_t_to_console");
    // Positions 5 and 6 keep what the field held before: "45" of "012345".
    QCOMPARE(ConsoleFixture::dataOf(f.sent().value(0)).mid(5, 6), QByteArray("AB1245"));

    const char odd[6] = {0x61, 0x20, 0x31, 0x42, 0x7E, 0x5A};
    // Six raw bytes go straight into the console's record, passing the form by.
    std::memcpy(f.model->config().TerminalId.Chars, odd, 6);
    f.click("get_t_from_console");
    // The read-back does not keep every byte as it came: some are replaced, and the test pins the
    // exact text that the session and the field both receive.
    QCOMPARE(QString::fromStdString(f.session().ConsoleConfig.TerminalId.str()), QStringLiteral("><1B>Z"));
    QCOMPARE(f.edit("TrmID")->text(), QStringLiteral("><1B>Z"));

    // Twelve characters fill the field; the thirteenth is not stored.
    f.edit("TrmID")->setText(QStringLiteral("ABCDEFGHIJKLM"));
    f.w->ReadConsoleConfigForm();
    QCOMPARE(QString::fromStdString(f.session().ConsoleConfig.TerminalId.str()), QStringLiteral("ABCDEFGHIJKL"));
}

void TerminalTest::tankFieldsReachTheConsoleAndComeBack() {
    ConsoleFixture f;
    // t refers into the session's record, so the read-back later in this test changes what t
    // shows.
    TTankRecord& t = f.session().ConsoleConfig.Tanks[0];
    t.ProbeAddress = 9;
    t.LowFuel = 21;
    t.FuelAlarm = 17;
    t.ProbeId[5] = 0xCD;
    f.wholeConfig();
    f.click("send_t_to_console");
    // Entry 2 of the sent list is the first tank's 0x04 frame, after the global 0x02 and 0x03.
    const QByteArray req = ConsoleFixture::dataOf(f.sent().value(2));
    QCOMPARE(uint8_t(req[57]), uint8_t(0x03));  // RoFuel 0.89, high byte first
    // 0x037A is 3 * 256 + 122 = 890, the 0.89 density scaled by a thousand.
    QCOMPARE(uint8_t(req[58]), uint8_t(0x7A));
    // The console took each field from its own offset.
    const TTankRecord& m = f.model->config().Tanks[0];
    QCOMPARE(int(m.ProbeAddress), 9);
    QCOMPARE(m.LowFuel, 21.0);
    QCOMPARE(m.FuelAlarm, 17.0);
    QCOMPARE(m.ProbeId[5], uint8_t(0xCD));
    QCOMPARE(m.RoFuel, 0.89);

    // Read back: what the console holds replaces the record, field by field.
    f.model->config().Tanks[0].ProbeAddress = 12;
    f.model->config().Tanks[0].ProbeId[0] = 0x77;
    f.model->config().Tanks[0].WaterAlarm = 4;
    f.model->config().Tanks[0].RoFuel = 0.845;
    f.click("get_t_from_console");
    QCOMPARE(int(t.ProbeAddress), 12);
    QCOMPARE(t.ProbeId[0], uint8_t(0x77));
    QCOMPARE(t.WaterAlarm, 4.0);
    // LowFuel was not changed on the console, so it reads back as the 21 sent earlier.
    QCOMPARE(t.LowFuel, 21.0);
    QCOMPARE(t.RoFuel, 0.845);
    // The probe id is shown as hex bytes each led by a space; the first byte is the 0x77 just read
    // and the last the 0xCD sent earlier.
    QCOMPARE(ConsoleFixture::cell(f.grid("Tanks_list"), 1, 1), QStringLiteral(" 77 23 45 67 89 CD"));
}

void TerminalTest::fiveBadRepliesThenGood() {
    ConsoleFixture f;
    // The next five replies fail their CRC; each makes the same 0x02 frame go out again, so the
    // sixth send gets a good reply and the operation goes on to 0x03.
    f.bus.faults.badCrcNext = 5;
    f.click("send_t_to_console");
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03}));
    QCOMPARE(countStarting(f.log(), QStringLiteral("RS232:<02")), 6);
    QCOMPARE(f.logLinesEndingWith(QStringLiteral("Info : Global config was set succesfull !")), 1);
    QVERIFY(!f.linkClosed());
    QVERIFY(f.env.prompts.shown.isEmpty());
}

void TerminalTest::sixBadRepliesCloseTheLinkSilently() {
    ConsoleFixture f;
    // With six bad replies the sixth is not followed by a seventh send: the link is closed and the
    // button returns to its disconnected state.
    f.bus.faults.badCrcNext = 6;
    // Set before the click, because the not-connected box comes up during it, when the 0x03
    // read-back is refused.
    f.expectNotConnected();
    f.click("send_t_to_console");
    QCOMPARE(f.sentCodes(), (QList<int>(6, 0x02)));
    QVERIFY(f.linkClosed());
    QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Connect"));
    QVERIFY(!f.find<QPushButton>("TrmConnect")->isChecked());
    QCOMPARE(f.find<QLabel>("trconstat")->property("connected").toBool(), false);
    // No box for giving up; the read-back that follows is refused with one.
    QCOMPARE(f.promptTexts(), QStringList{NotConnectedText});
    QCOMPARE(f.env.prompts.shown[0].caption, QStringLiteral("Error"));
    // Giving up after bad replies is not logged as a timeout.
    QCOMPARE(f.logLinesEndingWith(QStringLiteral("Terminal Time out waiting for responce !")), 0);
    QVERIFY(f.linkIdle());
}

void TerminalTest::badEndsAndNoiseBeforeTheReplyAreResent() {
    ConsoleFixture f;
    // A reply whose first byte is not CR is resent, as is a noise line that arrives ahead of the reply.
    f.bus.faults.badEndsNext = 1;
    f.click("send_t_to_console");
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x02, 0x03}));
    // Empties what port 1 has recorded as written, so the second send's codes are counted alone.
    f.env.ports.clearWritten(1);
    f.bus.faults.noiseBeforeNext = QByteArray("\r#*\n");
    f.click("send_t_to_console");
    // The reply to the first frame arrives after the noise and is purged by the resend.
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x02, 0x03}));
    QVERIFY(!f.linkClosed());
    QVERIFY(f.linkIdle());
    QVERIFY(f.env.prompts.shown.isEmpty());
}

// The first 0x02 gets no reply, so the wait runs out and the link closes; each later request of
// the operation is then refused with its own box.
void TerminalTest::timeoutOnFirstRequestOfMultiRequestOperation() {
    ConsoleFixture f;
    f.spin("Noftanks")->stepUp();
    f.spin("MdiUv")->stepUp();
    f.wholeConfig();
    f.bus.faults.silentNext = 1;
    const qint64 start = f.env.clock.elapsedMs();
    qint64 timedOutAt = -1;
    // Records the virtual time of the first box; every box is answered with OK so the operation
    // carries on to its next request.
    f.env.prompts.responder = [&](const PromptRecord&) {
        if (timedOutAt < 0) timedOutAt = f.env.clock.elapsedMs();
        return PromptAnswer::ok();
    };
    f.click("send_t_to_console");
    QCOMPARE(f.sentCodes(), QList<int>{0x02});
    // The first box is the refused 0x03, raised as soon as the wait ends, exactly 1000 ms of
    // virtual time after the click.
    QCOMPARE(timedOutAt - start, qint64(1000));
    QCOMPARE(f.logLinesEndingWith(QStringLiteral(" /Error      > Terminal Time out waiting for responce !")), 1);
    // 0x03, then two exchanges for each of 2 tanks and 1 MDI unit: one box each.
    QCOMPARE(f.promptTexts(), QStringList(7, NotConnectedText));
    QVERIFY(f.linkClosed());
    QVERIFY(f.linkIdle());
}

void TerminalTest::splitReplyIsReadOnce() {
    ConsoleFixture f;
    f.bus.faults.splitNext = 1;
    f.click("send_t_to_console");
    // Four RS232 log lines for the two exchanges: a reply that arrives in two pieces is still read
    // and logged as one line.
    QCOMPARE(countStarting(f.log(), QStringLiteral("RS232:")), 4);
    QCOMPARE(countStarting(f.log(), QStringLiteral("RS232:<8200")), 1);
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x03}));
}

void TerminalTest::connectWhileOpenReports102() {
    ConsoleFixture f;
    {
        // The button is unchecked with its signals blocked while the link stays open, so the click
        // checks it and takes the connect path on an open link.
        const QSignalBlocker quiet(f.find<QPushButton>("TrmConnect"));
        f.find<QPushButton>("TrmConnect")->setChecked(false);
    }
    f.env.prompts.queue(PromptAnswer::ok());
    f.click("TrmConnect");
    QCOMPARE(f.promptTexts(),
             QStringList{QStringLiteral("   ERROR No: 102 \r\r Already connected to Terminal !\r Disconnect first!")});
    QCOMPARE(f.env.prompts.shown[0].caption, QStringLiteral("Error"));
    QCOMPARE(f.env.prompts.shown[0].icon, MsgIcon::None);
    QVERIFY(f.log().value(0).endsWith(QStringLiteral(" /Error      > ")));
    QVERIFY(!f.linkClosed());
    // The port was opened once by the fixture and not again.
    QCOMPARE(f.env.ports.openCount(1), 1);
    QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Disconnect"));
}

void TerminalTest::disconnects() {
    {
        ConsoleFixture f;
        QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Disconnect"));
        QCOMPARE(f.find<QLabel>("trconstat")->property("connected").toBool(), true);
        // On a connected fixture the click takes the disconnect path.
        f.click("TrmConnect");
        QVERIFY(f.linkClosed());
        QVERIFY(f.linkIdle());
        QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Connect"));
        QCOMPARE(f.find<QLabel>("trconstat")->property("connected").toBool(), false);
    }
    {
        // The user disconnects while a request is out: the exchange ends, the next is refused.
        ConsoleFixture f;
        f.bus.faults.silentNext = 1;
        // At 500 ms the user disconnects, inside the 1000 ms wait for the silent reply.
        f.env.clock.after(500, [&] { f.click("TrmConnect"); });
        f.expectNotConnected();
        f.click("send_t_to_console");
        QCOMPARE(f.sentCodes(), QList<int>{0x02});
        QCOMPARE(f.promptTexts(), QStringList{NotConnectedText});
        QCOMPARE(f.logLinesEndingWith(QStringLiteral("Terminal Time out waiting for responce !")), 0);
        QVERIFY(f.linkIdle());
        // Two more virtual seconds pass with no timeout logged: the wait ended with the
        // disconnect.
        f.env.clock.advance(2000);
        QCOMPARE(f.logLinesEndingWith(QStringLiteral("Terminal Time out waiting for responce !")), 0);
    }
}

void TerminalTest::com2IsPortTwoAt9600() {
    ConsoleFixture f(false);
    // The trailing space marks the button as never connected; after a disconnect it reads
    // "Connect".
    QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Connect "));
    f.env.ports.addEmptyPort(2);
    // Index 1 of the port list selects COM2, which is opened at 9600 baud while COM1 is left
    // alone.
    f.list("Comsel")->setCurrentIndex(1);
    f.click("TrmConnect");
    QCOMPARE(f.env.ports.openCount(2), 1);
    QCOMPARE(f.env.ports.openBauds(2), QList<int>{9600});
    QCOMPARE(f.env.ports.openCount(1), 0);
}

void TerminalTest::portThatCannotOpenKeepsButtonDown() {
    ConsoleFixture f(false);
    // Port 1 refuses to open, so the click raises one error box and the button stays down.
    f.env.ports.setBusy(1, true);
    f.env.prompts.queue(PromptAnswer::ok());
    f.click("TrmConnect");
    QCOMPARE(f.env.prompts.shown.size(), 1);
    QCOMPARE(f.env.prompts.shown[0].caption, QStringLiteral("Vantrel control"));
    QCOMPARE(f.env.prompts.shown[0].icon, MsgIcon::Error);
    QVERIFY(f.find<QPushButton>("TrmConnect")->isChecked());
    QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Connect "));
    QCOMPARE(f.find<QLabel>("trconstat")->property("connected").toBool(), false);
    // With the button still down, this click unchecks it and runs the disconnect path, which
    // changes the text but shows no box.
    f.click("TrmConnect");  // the next click takes the disconnect path
    QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Connect"));
    QCOMPARE(f.env.prompts.shown.size(), 1);
}

void TerminalTest::noiseWhileIdleDoesNotBlock() {
    ConsoleFixture f;
    // Lines that come while no request waits are not taken as replies: no resend becomes due and
    // the next send runs as usual.
    f.bus.sendToHost("\r0BADNOISE\n");
    f.bus.sendToHost("\r8200C1B0\r", 5);  // a line with broken ends too
    f.env.clock.advance(50);
    QVERIFY(!f.link().resendDue());
    f.click("send_t_to_console");
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x03}));
    QVERIFY(f.linkIdle());
}

void TerminalTest::secondOperationInsideAWaitIsRefused() {
    ConsoleFixture f;
    // The first reply is bad, so the operation waits for its resend; the timed clicks at 10 ms and
    // 20 ms fall inside that wait.
    f.bus.faults.badCrcNext = 1;
    // While the first reply is bad and its resend is due, the user asks for another operation.
    f.env.clock.after(10, [&] { f.click("get_t_from_console"); });
    f.env.clock.after(20, [&] {
        uint8_t one = 1;
        f.w->SendMdiConfig(one);
    });
    f.click("send_t_to_console");
    // Neither the read nor the direct SendMdiConfig sent anything: only the resent 0x02 and its
    // 0x03 went out.
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x02, 0x03}));
    QVERIFY(f.linkIdle());
    f.click("get_t_from_console");  // once the first is over, the next one runs
    QCOMPARE(f.sentCodes(), (QList<int>{0x02, 0x02, 0x03, 0x03}));
}

void TerminalTest::vanishedPortClearsTheExchange() {
    ConsoleFixture f;
    f.bus.faults.silentNext = 1;
    // The port disappears at 300 ms while the first request waits for its silent reply.
    f.env.clock.after(300, [&] { f.env.ports.remove(1); });
    f.expectNotConnected();
    f.click("send_t_to_console");
    QVERIFY(f.linkIdle());
    QCOMPARE(f.find<QPushButton>("TrmConnect")->text(), QStringLiteral("Connect"));
    QCOMPARE(f.promptTexts(), QStringList{NotConnectedText});
    const QString gone =
        QStringLiteral("COM1 (%1): the port is gone; connect again once it is back").arg(ComDevicePath(1));
    // The error line names the device behind COM1, as ComDevicePath gives it.
    QCOMPARE(f.logLinesEndingWith(LogPrefixError + gone), 1);
}

void TerminalTest::failingWriteClearsTheExchange() {
    FailingWritePorts ports;
    ConsoleFixture f(false);
    // The program is released before the factory is installed and rebuilt afterwards, so the new
    // program's links come from FailingWritePorts; w is then pointed at the new program's form.
    f.program.reset();
    Services::install(nullptr, nullptr, &ports);
    f.program = std::make_unique<MarvaneProgram>();
    f.w = f.forms().MainConfig;
    f.click("TrmConnect");
    // One OK for the write failure box and one for the box the later read raises.
    f.env.prompts.queue(PromptAnswer::ok());
    f.env.prompts.queue(PromptAnswer::ok());
    f.click("send_t_to_console");
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("COM1: write failed.")});
    QCOMPARE(f.env.prompts.shown[0].caption, QStringLiteral("Vantrel control"));
    QVERIFY(f.linkIdle());
    // After the failed write no wait is left running, so the next operation is not refused as
    // overlapping.
    QVERIFY(!f.link().timerActive());
    f.click("get_t_from_console");  // not blocked by the failed one
    QCOMPARE(f.env.prompts.shown.size(), 2);
    // The program is released here, while ports is still alive.
    f.program.reset();
}

void TerminalTest::replyHandlerReportsAndKeepsTableAcknowledgements() {
    ConsoleFixture f;
    // An acknowledgement without its status byte is a failure.
    const uint8_t ack[1] = {0};
    // Replies are handed straight to the handler; a tank acknowledgement of one byte and a global
    // one with no bytes each log error 60.
    f.w->HandleTerminalReply(trTankAck, 1, ack);
    QVERIFY(f.log().value(0).endsWith(QStringLiteral(" /Error      >  ERROR No: 60 Error Set Tank config !")));
    f.w->HandleTerminalReply(trGlobalAck, 0, ack);
    QVERIFY(f.log().value(0).endsWith(QStringLiteral(" ERROR No: 60 Error Set Global config !")));
    // An MDI acknowledgement of one zero byte logs the same success text as the global page.
    f.w->HandleTerminalReply(trMdiAck, 1, ack);
    QVERIFY(f.log().value(0).endsWith(QStringLiteral("Info : Global config was set succesfull !")));

    QVERIFY(!f.session().tableAckOk());
    const uint8_t headerAck[2] = {1, 0};
    f.w->HandleTerminalReply(trTableHeaderAck, 2, headerAck);
    QVERIFY(f.session().tableAckOk());
    const uint8_t blockAck[4] = {1, 0x01, 0x02, 0};
    f.w->HandleTerminalReply(trTableBlockAck, 4, blockAck);
    QVERIFY(f.session().tableAckOk());
    // Bytes 1 and 2 give the block number high byte first: 0x01 * 256 + 0x02 = 258.
    QCOMPARE(int(f.session().tableAckBlock()), 258);
    const uint8_t refused[3] = {1, 0, 7};
    // Three bytes are read as block 0x0007 = 7 and leave the acknowledgement not ok.
    f.w->HandleTerminalReply(trTableBlockAck, 3, refused);
    QVERIFY(!f.session().tableAckOk());
    QCOMPARE(int(f.session().tableAckBlock()), 7);
    const uint8_t cut[2] = {1, 9};
    f.w->HandleTerminalReply(trTableBlockAck, 2, cut);
    // Two bytes carry no block number, so the 7 from before stays.
    QCOMPARE(int(f.session().tableAckBlock()), 7);  // no block number came
    f.w->HandleTerminalReply(trTableHeaderAck, 2, headerAck);
    // Clears both after a header acknowledgement had set ok again: ok false and block 0.
    f.session().resetTableAck();
    QVERIFY(!f.session().tableAckOk());
    QCOMPARE(int(f.session().tableAckBlock()), 0);
    // A tank reply naming no tank of the records stores nothing.
    const auto before = std::make_unique<TConsoleConfig>(f.session().ConsoleConfig);
    QByteArray tank(70, '\x55');
    // Byte 7 names the tank, here 17, one past the 16 that the tank spin box in the next test
    // allows.
    tank[7] = 17;
    f.w->HandleTerminalReply(trTank, int32_t(tank.size()), reinterpret_cast<const uint8_t*>(tank.constData()));
    QVERIFY(std::memcmp(before.get(), &f.session().ConsoleConfig, sizeof f.session().ConsoleConfig) == 0);
    QVERIFY(f.linkIdle());
}

// The console claims 20 tanks and 18 MDI units, more than the 16 the spin boxes allow.
void TerminalTest::countsAboveSixteenNeverAddressPastSixteen() {
    ConsoleFixture f;
    f.spin("Noftanks")->setValue(16);
    f.spin("MdiUv")->setValue(16);
    f.model->config().TankCount = 20;
    f.model->config().MdiCount = 18;
    f.wholeConfig();
    f.click("get_t_from_console");
    const QList<int> codes = f.sentCodes();
    QCOMPARE(codes.count(0x05), 16);
    QCOMPARE(codes.count(0x09), 16);
    // The session keeps the console's 20, while the spin boxes show 16 and the reads addressed
    // only units 1 to 16.
    QCOMPARE(int(f.session().ConsoleConfig.TankCount), 20);  // shown as 16; kept until the page is stored
    QCOMPARE(f.spin("Noftanks")->value(), 16);
    QCOMPARE(f.spin("MdiUv")->value(), 16);
    f.env.ports.clearWritten(1);
    f.click("send_t_to_console");
    // A send takes its counts from the spin boxes, so it writes 16 of each.
    QCOMPARE(f.sentCodes().count(0x04), 16);
    QCOMPARE(f.sentCodes().count(0x08), 16);
}

void TerminalTest::acknowledgementReports() {
    ConsoleFixture f;
    f.spin("MdiUv")->stepUp();
    f.wholeConfig();
    f.click("send_t_to_console");
    const QString err = QStringLiteral(" /Error      > ");
    QCOMPARE(f.logLinesEndingWith(err + QStringLiteral("Info : Tank config was set succesfull !")), 1);
    // The MDI acknowledgement reports like the global one.
    QCOMPARE(f.logLinesEndingWith(err + QStringLiteral("Info : Global config was set succesfull !")), 2);
    f.check("wtankdta")->setChecked(true);
    // The console refuses its next write, here the global page, which logs error 60 for it.
    f.model->refuseNext = 1;
    f.click("send_t_to_console");
    QCOMPARE(f.logLinesEndingWith(err + QStringLiteral(" ERROR No: 60 Error Set Global config !")), 1);
    f.model->refuseNext = 1;
    uint8_t one = 1;
    // Called directly with a refused write, the tank send logs its own error 60.
    f.w->SendTankConfig(one);
    QCOMPARE(f.logLinesEndingWith(err + QStringLiteral(" ERROR No: 60 Error Set Tank config !")), 1);
}

void TerminalTest::typedLanguageIsSent255() {
    ConsoleFixture f;
    f.list("trmLang")->setCurrentIndex(2);
    // Text typed over a chosen entry clears the selection to -1, and the language goes out in data
    // byte 1 as 255.
    f.list("trmLang")->setEditText(QStringLiteral("Klingon"));
    f.click("send_t_to_console");
    QCOMPARE(uint8_t(ConsoleFixture::dataOf(f.sent().value(0))[1]), uint8_t(255));
    QCOMPARE(f.list("trmLang")->currentIndex(), -1);
    f.list("trmLang")->setCurrentIndex(3);
    f.click("send_t_to_console");
    // Entry 2 of the sent list is the second send's 0x02 frame, after the first send's 0x02 and
    // 0x03.
    QCOMPARE(uint8_t(ConsoleFixture::dataOf(f.sent().value(2))[1]), uint8_t(3));
}

void TerminalTest::badNumberEndsOperationKeepingEarlierFields() {
    ConsoleFixture f;
    // The units choice is read before the save time, so it is stored before the bad number stops
    // the operation.
    f.find<QRadioButton>("usunit")->setChecked(true);
    f.edit("dbsave")->setText(QStringLiteral("12x"));
    f.env.prompts.queue(PromptAnswer::ok());
    f.env.prompts.queue(PromptAnswer::ok());
    f.click("send_t_to_console");
    // The parse failure ends the operation before any frame is written.
    QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("'12x' is not a valid integer value.")});
    QCOMPARE(f.env.prompts.shown[0].caption, QStringLiteral("Vantrel control"));
    QVERIFY(f.sent().isEmpty());
    QCOMPARE(int(f.session().ConsoleConfig.Units), 1);
    f.edit("dbsave")->setText(QStringLiteral("33"));
    // The save time is read and stored before the reference temperature fails to parse.
    f.edit("reftemp")->setText(QStringLiteral("1.5"));
    f.click("send_t_to_console");
    QCOMPARE(f.promptTexts().value(1), QStringLiteral("'1.5' is not a valid integer value."));
    QCOMPARE(int(f.session().ConsoleConfig.DbSaveTime), 33);
    QVERIFY(f.sent().isEmpty());
    QVERIFY(f.linkIdle());
}

void TerminalTest::closingDuringAnOperationSendsNothingMore() {
    {
        // The console stays silent; the window closes while the first request waits.
        ConsoleFixture f;
        f.spin("Noftanks")->stepUp();
        f.spin("MdiUv")->stepUp();
        f.wholeConfig();
        // No reply comes to any of the next 100 requests; the window is closed at 400 ms while the
        // first waits.
        f.bus.faults.silentNext = 100;
        f.env.clock.after(400, [&] { f.w->close(); });
        f.click("send_t_to_console");
        QVERIFY(AppQuitting());
        QCOMPARE(f.sentCodes(), QList<int>{0x02});
        // Five more virtual seconds send nothing further and log no timeout: closing ended the
        // wait and stopped its timer.
        f.env.clock.advance(5000);
        QCOMPARE(f.sentCodes(), QList<int>{0x02});
        QVERIFY(f.linkClosed());
        QVERIFY(f.linkIdle());
        QVERIFY(!f.link().timerActive());
        QCOMPARE(f.logLinesEndingWith(QStringLiteral("Terminal Time out waiting for responce !")), 0);
    }
    {
        // Without a link every request is refused with a box; closing the window under the
        // first box ends the operation without the others.
        ConsoleFixture f(false);
        f.spin("Noftanks")->stepUp();
        f.wholeConfig();
        PromptAnswer close;
        // The box is answered by closing the window while it is still up; that box is the only one
        // shown and the operation's later requests raise none.
        close.whileOpen = [&] { f.w->close(); };
        f.env.prompts.queue(close);
        f.click("send_t_to_console");
        QCOMPARE(f.promptTexts(), QStringList{NotConnectedText});
    }
}

TANKCFG_TEST_MAIN(TerminalTest)
#include "tst_terminal.moc"
