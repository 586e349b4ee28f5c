// The seams on virtual time: waits, timers, prompts, the error guard and the serial events.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "common/tankcfgtypes.h"
#include "platform/errorguard.h"
#include "sim/identprobe.h"
#include "sim/testenv.h"

// Each private slot is a test case that QtTest runs in declaration order;
// standardErrorFullStop_data supplies the rows, and standardErrorFullStop runs once for each row.
class SeamsTest : public QObject {
    Q_OBJECT
private slots:
    void nestedWaitProgressesThroughModalLoop();
    void timerNeverNestsInItsOwnSlot();
    void timerRestartedInsideSlotMayFireNested();
    void virtualTimeIsFast();
    void scriptedPromptsRecordAndAnswer();
    void unexpectedAndUnusedPromptsAreReported();
    void inputBoxCancelGivesPreset();
    void standardErrorFullStop_data();
    void standardErrorFullStop();
    void guardShowsErrorAndGoesOn();
    void comMapping();
    void simLinkLineFeedEventNestedInHandlerWait();
    void simLinkSplitLineRaisesOneEvent();
    void simLinkMissingAndBusyPorts();
    void purgeDropsPendingEvents();
    void simLinkDrivesRtsAroundWritesInRs485Mode();
    void waitEndsWhenQuitting();
    void applicationPreparedAsTheProgramsPrepareIt();
    void fileDialogsRefuseWhatTheirSettingsForbid();
};

void SeamsTest::nestedWaitProgressesThroughModalLoop() {
    SimEnv env;
    // A 100 ms virtual-time timer whose tick count shows that the timer kept firing while the
    // modal dialog's nested loop ran.
    auto* tick = env.clock.createTimer(nullptr, 100);
    int ticks = 0;
    QObject::connect(tick, &ProgramTimer::timeout, [&] { ++ticks; });
    tick->start();
    QDialog dlg;
    qint64 closedAt = -1;
    // A modal dialog opened inside a timed event, closed 3 s later by another.
    env.clock.after(500, [&] {
        // This inner event is scheduled only when the outer one fires at 500 ms, so it runs at 500
        // + 3000 = 3500 ms, the closing time checked below.
        env.clock.after(3000, [&] {
            closedAt = env.clock.elapsedMs();
            dlg.accept();
        });
        // exec() blocks inside the timed event until the inner event accepts; timers and other
        // timed events must go on firing through this nested loop for the test to finish.
        dlg.exec();
    });
    bool inner = false;
    env.clock.after(1000, [&] {
        // A wait nested inside the dialog's loop sees time pass too.
        WaitFor(700);
        inner = true;
    });
    // The 10000 ms bound is far past the 3500 ms close, so a false result means the dialog's loop
    // stalled virtual time.
    QVERIFY(env.clock.runUntil([&] { return closedAt >= 0; }, 10000));
    QCOMPARE(closedAt, qint64(3500));
    QVERIFY(inner);
    // A 100 ms timer over 3500 ms fires 3500 / 100 = 35 times; one tick either way is allowed
    // around the exact start and end.
    QVERIFY(ticks >= 34 && ticks <= 36);
    delete tick;
}

void SeamsTest::timerNeverNestsInItsOwnSlot() {
    SimEnv env;
    auto* t = env.clock.createTimer(nullptr, 10);
    int depth = 0, maxDepth = 0, fired = 0;
    QObject::connect(t, &ProgramTimer::timeout, [&] {
        ++fired;
        maxDepth = std::max(maxDepth, ++depth);
        // The wait spans ten 10 ms intervals; if the timer could fire while its own slot runs,
        // depth would reach 2.
        WaitFor(100);
        --depth;
    });
    t->start();
    env.clock.advance(1000);
    t->stop();
    QCOMPARE(maxDepth, 1);
    // Each firing holds the slot for 100 ms, so 1000 ms of virtual time gives about 1000 / 100 =
    // 10 firings rather than 100.
    QVERIFY2(fired >= 9 && fired <= 11, qPrintable(QString::number(fired)));
    delete t;
}

void SeamsTest::timerRestartedInsideSlotMayFireNested() {
    SimEnv env;
    auto* t = env.clock.createTimer(nullptr, 300);
    int depth = 0, maxDepth = 0;
    bool first = true;
    QObject::connect(t, &ProgramTimer::timeout, [&] {
        maxDepth = std::max(maxDepth, ++depth);
        if (first) {
            first = false;
            t->setInterval(100);  // a restart arms a new activation
            // The first firing comes at 300 ms; the restart arms a firing at 400 ms, which falls
            // inside this wait (ending at 550 ms) and so nests one level deep.
            WaitFor(250);
        }
        --depth;
    });
    t->start();
    env.clock.advance(700);
    QCOMPARE(maxDepth, 2);
    delete t;
}

void SeamsTest::virtualTimeIsFast() {
    SimEnv env;
    QElapsedTimer real;
    real.start();
    // Thirty minutes is 1,800,000 ms of virtual time, which must pass in under 5 s of real time.
    env.clock.advance(30 * 60 * 1000);
    QCOMPARE(env.clock.elapsedMs(), qint64(30 * 60 * 1000));
    QVERIFY(real.elapsed() < 5000);
    // now() is compared with one fixed moment, which holds only if the simulated clock starts from
    // a fixed date rather than the real one.
    QCOMPARE(env.clock.now(), QDateTime(QDate(2026, 3, 14), QTime(9, 56, 53)));
}

void SeamsTest::scriptedPromptsRecordAndAnswer() {
    SimEnv env;
    // Queued answers are used in order, so this first box returns the queued No instead of a
    // default.
    env.prompts.queue(PromptAnswer::pressed(MbNo));
    QCOMPARE(Services::prompts().messageBox("Info", "a\rb", MsgIcon::Information, MbYes | MbNo), int(MbNo));
    // Nothing queued, and the test said it takes any box: the first button, a cancelled dialog.
    env.prompts.acceptAny();
    // Under acceptAny, a box with nothing queued returns its first button, here OK out of OK |
    // Help.
    QCOMPARE(Services::prompts().messageBox("Error", "x", MsgIcon::Error, MbOk | MbHelp), int(MbOk));
    QCOMPARE(env.prompts.shown.size(), 2);
    QCOMPARE(env.prompts.shown[0].caption, QString("Info"));
    QCOMPARE(env.prompts.shown[0].text, QString("a\rb"));
    QCOMPARE(env.prompts.shown[1].icon, MsgIcon::Error);
    FileDialogSpec spec;
    spec.fileName = "noname";
    // With nothing queued, acceptAny cancels the save dialog, so it returns false and leaves
    // fileName unchanged.
    QVERIFY(!Services::prompts().saveFile(spec));
    QCOMPARE(spec.fileName, QString("noname"));
    env.prompts.queue(PromptAnswer::file("/tmp/x.dat"));
    QVERIFY(Services::prompts().openFile(spec));
    QCOMPARE(spec.fileName, QString("/tmp/x.dat"));
    // shown[2] is the save prompt, recorded with the spec as it was passed in; the open prompt
    // that followed is shown[3].
    QCOMPARE(env.prompts.shown[2].kind, PromptRecord::Save);
    QCOMPARE(env.prompts.shown[2].spec.fileName, QString("noname"));
    // A prompt left open lets virtual time pass.
    PromptAnswer late;
    // afterMs keeps the prompt open for 2500 ms of virtual time before it answers, and the elapsed
    // time below measures exactly that.
    late.afterMs = 2500;
    env.prompts.queue(late);
    const qint64 t0 = env.clock.elapsedMs();
    Services::prompts().messageBox("Info", "wait", MsgIcon::None, MbOk);
    QCOMPARE(env.clock.elapsedMs() - t0, qint64(2500));
}

void SeamsTest::unexpectedAndUnusedPromptsAreReported() {
    SimEnv env;
    QVERIFY(env.prompts.strictnessProblem().isEmpty());
    // A box shown with nothing queued and without acceptAny is reported, with its text quoted.
    Services::prompts().messageBox("Error", "boom", MsgIcon::Error, MbOk);
    QVERIFY(env.prompts.strictnessProblem().contains("boom"));
    // clear() forgets the unexpected box, since the final isEmpty check would fail if it still
    // counted.
    env.prompts.clear();
    env.prompts.queue(PromptAnswer::ok());
    // An answer queued but never consumed is also reported, unless allowUnused is called.
    QVERIFY(env.prompts.strictnessProblem().contains("never used"));
    env.prompts.allowUnused();
    QVERIFY(env.prompts.strictnessProblem().isEmpty());
}

void SeamsTest::inputBoxCancelGivesPreset() {
    SimEnv env;
    env.prompts.queue(PromptAnswer::cancel());
    // A cancelled input box returns the preset it was given, not an empty string.
    QCOMPARE(Services::prompts().inputBox("c", "p", "X"), QString("X"));
    env.prompts.queue(PromptAnswer::input("12"));
    QCOMPARE(Services::prompts().inputBox("c", "p", "X"), QString("12"));
    QCOMPARE(env.prompts.shown[0].preset, QString("X"));
}

void SeamsTest::standardErrorFullStop_data() {
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("shown");
    // The rows show a full stop added after a final letter or digit, and nothing added after
    // punctuation, after a trailing blank, or to an empty text.
    QTest::newRow("letter") << "File not found"
                            << "File not found.";
    QTest::newRow("digit") << "I/O error 32"
                           << "I/O error 32.";
    QTest::newRow("bang") << "Disconnect first!"
                          << "Disconnect first!";
    QTest::newRow("stop") << "Done."
                          << "Done.";
    QTest::newRow("blank") << "value "
                           << "value ";
    QTest::newRow("quote") << "'x' is not a valid integer value"
                           << "'x' is not a valid integer value.";
    QTest::newRow("empty") << ""
                           << "";
}

void SeamsTest::standardErrorFullStop() {
    QFETCH(QString, msg);
    QFETCH(QString, shown);
    QCOMPARE(StandardErrorText(msg), shown);
}

void SeamsTest::guardShowsErrorAndGoesOn() {
    SimEnv env;
    // The title set here becomes the caption of the error box checked below.
    SetAppTitle("Vantrel control");
    bool after = false;
    env.prompts.queue(PromptAnswer::ok());
    // The AppError is caught and shown as a single OK-only error box with a full stop added; the
    // queued OK answers that box.
    Guard([] { throw AppError("Read beyond end of file"); });
    // A later Guard still runs its body, so one caught error does not stop what follows.
    Guard([&] { after = true; });
    QVERIFY(after);
    QCOMPARE(env.prompts.shown.size(), 1);
    QCOMPARE(env.prompts.shown[0].caption, QString("Vantrel control"));
    QCOMPARE(env.prompts.shown[0].text, QString("Read beyond end of file."));
    QCOMPARE(env.prompts.shown[0].icon, MsgIcon::Error);
    QCOMPARE(env.prompts.shown[0].buttons, int(MbOk));
}

void SeamsTest::comMapping() {
    qunsetenv("SERIAL_COM4");
    // Without an override, COMn maps to ttyS(n-1), so COM4 maps to /dev/ttyS3.
    QCOMPARE(ComDevicePath(4), QString("/dev/ttyS3"));
    qputenv("SERIAL_COM4", "/dev/ttyUSB0");
    QCOMPARE(ComDevicePath(4), QString("/dev/ttyUSB0"));
    qputenv("SERIAL_COM4", "");
    // A variable that is set but empty gives an empty path, and opening that port below fails as
    // NoSuchPort.
    QCOMPARE(ComDevicePath(4), QString());
    QtSerialPorts real;
    std::unique_ptr<SerialLink> l(real.create(nullptr));
    try {
        l->open(4, 9600);
        QFAIL("an empty mapping must mean no such port");
    } catch (const SerialError& e) {
        QCOMPARE(e.kind, SerialError::NoSuchPort);
    }
    // Unset again so the mapping does not leak into later tests in this process.
    qunsetenv("SERIAL_COM4");
}

void SeamsTest::simLinkLineFeedEventNestedInHandlerWait() {
    SimEnv env;
    DeviceBus bus;
    bus.add<IdentProbe>(3);
    env.ports.attach(1, &bus);
    std::unique_ptr<SerialLink> link(Services::ports().create(nullptr));
    link->open(1, 9600);
    QList<QByteArray> got;
    int depth = 0, maxDepth = 0;
    QObject::connect(link.get(), &SerialLink::lineFeedReceived, [&] {
        maxDepth = std::max(maxDepth, ++depth);
        got << link->read(2052);
        if (got.size() == 1) {
            // A handler that waits still sees the next line's event.
            link->write("\r");
            TShortFrame f{};
            f.Device = DevProbe;
            f.Addr = 0x43;
            f.Code = 0x01;
            link->write(QByteArray::fromStdString(EncodeFrame(f)).mid(1));
            // Waiting inside the handler for the next line must still let that line's event fire,
            // which makes depth reach 2.
            WaitUntil([&] { return got.size() == 2; });
        }
        --depth;
    });
    TShortFrame f{};
    f.Device = DevProbe;
    f.Addr = 0x23;
    f.Code = 0x01;
    link->write(QByteArray::fromStdString(EncodeFrame(f)));
    QVERIFY(env.clock.runUntil([&] { return got.size() == 2; }, 1000));
    QCOMPARE(maxDepth, 2);
    TShortFrame r{};
    DecodeFrameReply(got[0].toStdString(), r);
    // The first read decodes as a reply with code 0x81 and carries the request's address 0x23.
    QCOMPARE(int(r.Code), 0x81);
    QCOMPARE(int(r.Addr), 0x23);
    // The bus counts two requests, so the two partial writes reached the device as one request.
    QCOMPARE(bus.requests.size(), 2);
}

void SeamsTest::simLinkSplitLineRaisesOneEvent() {
    SimEnv env;
    DeviceBus bus;
    bus.add<IdentProbe>(0);
    // splitNext = 1 makes the next reply arrive in two pieces, each raising a bytesAvailable
    // event.
    bus.faults.splitNext = 1;
    env.ports.attach(2, &bus);
    std::unique_ptr<SerialLink> link(Services::ports().create(nullptr));
    link->open(2, 9600);
    int lfEvents = 0, dataEvents = 0;
    QByteArray line;
    QObject::connect(link.get(), &SerialLink::lineFeedReceived, [&] {
        ++lfEvents;
        line = link->read(2052);
    });
    QObject::connect(link.get(), &SerialLink::bytesAvailable, [&](int) { ++dataEvents; });
    TShortFrame f{};
    f.Device = DevProbe;
    f.Code = 0x01;
    link->write(QByteArray::fromStdString(EncodeFrame(f)));
    env.clock.advance(500);
    // Two data events but only one line-feed event, and the read at that event gets the whole
    // line.
    QCOMPARE(lfEvents, 1);
    QCOMPARE(dataEvents, 2);
    QVERIFY(line.startsWith('\r') && line.endsWith('\n'));
}

void SeamsTest::simLinkMissingAndBusyPorts() {
    SimEnv env;
    env.ports.setBusy(5, true);
    std::unique_ptr<SerialLink> link(Services::ports().create(nullptr));
    try {
        // Port 3 was never attached to the simulated ports, so opening it is NoSuchPort.
        link->open(3, 9600);
        QFAIL("COM3 does not exist");
    } catch (const SerialError& e) {
        QCOMPARE(e.kind, SerialError::NoSuchPort);
    }
    try {
        link->open(5, 9600);
        QFAIL("COM5 is busy");
    } catch (const SerialError& e) {
        QCOMPARE(e.kind, SerialError::InUse);
        QCOMPARE(std::string(e.what()),
                 "COM5: the port is in use by another program; close it there, or choose another port");
    }
    // Both failed opens leave the link closed.
    QVERIFY(!link->isOpen());
    env.ports.addEmptyPort(6);
    link->open(6, 9600);
    // A second link of this program on the same port is told which link holds it.
    std::unique_ptr<SerialLink> second(Services::ports().create(nullptr));
    // The message names the holder by its role, or falls back to a generic wording when the role
    // is empty.
    for (const QString& role : {QString(), QStringLiteral("RS232 terminal link")}) {
        link->setRole(role);
        try {
            second->open(6, 9600);
            QFAIL("COM6 is held by the first link");
        } catch (const SerialError& e) {
            QCOMPARE(e.kind, SerialError::InUse);
            QCOMPARE(QString::fromStdString(e.what()),
                     QStringLiteral("COM6: the port is in use by %1; disconnect it there, or choose another port")
                         .arg(role.isEmpty() ? QStringLiteral("another link of this program")
                                             : QStringLiteral("this program's ") + role));
        }
    }
    QVERIFY(!second->isOpen());
    bool lost = false;
    QObject::connect(link.get(), &SerialLink::lost, [&] { lost = true; });
    // Removing a port that is open raises lost and leaves the link closed.
    env.ports.remove(6);
    QVERIFY(lost && !link->isOpen());
}

void SeamsTest::purgeDropsPendingEvents() {
    SimEnv env;
    env.ports.addEmptyPort(1);
    std::unique_ptr<SerialLink> link(Services::ports().create(nullptr));
    link->open(1, 9600);
    int lf = 0, data = 0;
    QObject::connect(link.get(), &SerialLink::lineFeedReceived, [&] { ++lf; });
    QObject::connect(link.get(), &SerialLink::bytesAvailable, [&](int) { ++data; });
    auto* sim = env.ports.openLink(1);
    sim->arrive("\r0282\n");
    // Purging before the arrival is delivered drops both the bytes and their pending events, so
    // the counts stay at zero.
    link->purgeInput();  // before the event is handed on
    env.clock.advance(10);
    QCOMPARE(lf + data, 0);
    sim->arrive("\r0282\n");
    env.clock.advance(10);
    // The second arrival is delivered normally: one data event and one line-feed event.
    QCOMPARE(lf, 1);
    QCOMPARE(data, 1);
}

void SeamsTest::simLinkDrivesRtsAroundWritesInRs485Mode() {
    SimEnv env;
    env.ports.addEmptyPort(2);
    std::unique_ptr<SerialLink> link(Services::ports().create(nullptr));
    link->open(2, 9600);
    link->write("plain");
    QVERIFY(!env.ports.rs485(2));
    link->close();
    link->setRs485(true);  // an option of the link, taken by every opening
    link->open(2, 9600);
    QVERIFY(env.ports.rs485(2));
    link->write("\r0301\n");
    link->write("\r0302\n");
    // One record per write, across the close and the reopen: the plain write had no RTS, and each
    // RS-485 write raised RTS during sending and dropped it after.
    const auto around = env.ports.rtsAroundWrites(2);
    QCOMPARE(around.size(), 3);
    QVERIFY(!around[0].during && !around[0].after);
    for (int i : {1, 2}) QVERIFY(around[i].during && !around[i].after);
}

void SeamsTest::waitEndsWhenQuitting() {
    SimEnv env;
    env.clock.after(200, [] { SetAppQuitting(true); });
    // WaitUntil gives up with false once quitting is set at 200 ms, even though its condition
    // never holds.
    QVERIFY(!WaitUntil([] { return false; }));
    QCOMPARE(env.clock.elapsedMs(), qint64(200));
}

void SeamsTest::applicationPreparedAsTheProgramsPrepareIt() {
    // No display name: Qt would append it to every window and box title ("Error — ...").
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // A write past the file-size limit fails (EFBIG) instead of killing the program.
    struct sigaction sa {};
    // A null new action only reads the current disposition of SIGXFSZ without changing it.
    QCOMPARE(::sigaction(SIGXFSZ, nullptr, &sa), 0);
    QVERIFY(sa.sa_handler == SIG_IGN);
}

void SeamsTest::fileDialogsRefuseWhatTheirSettingsForbid() {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("there.dat"));
    // Creates an empty file, so existing names a file that is really there.
    QFile(existing).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath(QStringLiteral("new.dat"));
    const QString noFolder = dir.filePath(QStringLiteral("none/new.dat"));
    FileDialogSpec any, path, file;
    path.pathMustExist = true;
    file.fileMustExist = true;
    // A spec with no must-exist settings refuses none of the three paths.
    for (const QString& p : {existing, missing, noFolder}) QVERIFY(FileChoiceRefusal(any, p).isEmpty());
    QVERIFY(FileChoiceRefusal(path, missing).isEmpty());
    QVERIFY(FileChoiceRefusal(path, noFolder).contains(QStringLiteral("The folder does not exist.")));
    QVERIFY(FileChoiceRefusal(file, existing).isEmpty());
    QVERIFY(FileChoiceRefusal(file, missing).contains(QStringLiteral("File not found.")));
    // With fileMustExist and a missing folder, the message is about the folder rather than the
    // file.
    QVERIFY(FileChoiceRefusal(file, noFolder).contains(QStringLiteral("The folder does not exist.")));

    // The scripted dialog refuses as the real one and takes the next answer.
    SimEnv env;
    env.prompts.queue(PromptAnswer::file(missing));
    env.prompts.queue(PromptAnswer::file(existing));
    // The scripted open dialog refuses the missing file, records the refusal, and then accepts the
    // next queued answer.
    QVERIFY(Services::prompts().openFile(file));
    QCOMPARE(file.fileName, existing);
    QCOMPARE(env.prompts.shown.size(), 2);
    QVERIFY(!env.prompts.shown[0].refused.isEmpty());
    QVERIFY(env.prompts.shown[1].refused.isEmpty());
}

TANKCFG_TEST_MAIN(SeamsTest)
#include "tst_seams.moc"
