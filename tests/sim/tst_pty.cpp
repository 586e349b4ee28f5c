// End to end through a real pseudo-terminal: QSerialPort link <-> devsim, in real time.
#include <QApplication>
#include <QProcess>
#include <QtTest>

#include "common/tankcfgtypes.h"
#include "platform/services.h"
#include "sim/devsimprocess.h"

class PtyTest : public QObject {
    Q_OBJECT
private slots:
    void identifyRoundTrip();
    void floatsMoveByCommand();
};

namespace {
// Both float readings of one measurement (request 0x00) of the probe at addr on the port.
struct Readings {
    int fuel = -1, water = -1;
};
Readings Measure(SerialLink& link, QList<QByteArray>& lines, int addr) {
    TShortFrame f{};
    f.Device = DevProbe;
    f.Addr = uint8_t(addr);
    f.Code = 0x00;
    link.write(QByteArray::fromStdString(EncodeFrame(f)));
    if (!QTest::qWaitFor([&] { return !lines.isEmpty(); }, 10000)) return {};
    TShortFrame r{};
    DecodeFrameReply(lines.takeFirst().toStdString(), r);
    if (r.Code != 0x80) return {};
    return {r.Data[0] << 16 | r.Data[1] << 8 | r.Data[2], r.Data[3] << 16 | r.Data[4] << 8 | r.Data[5]};
}
}  // namespace

void PtyTest::identifyRoundTrip() {
    DevsimProcess sim(DEVSIM_PATH, {"--pace", "COM2=identprobe:3,identprobe:12"});
    if (!sim.start()) QSKIP(qPrintable("devsim did not start: " + sim.error()));
    QVERIFY(!sim.path("COM2").isEmpty());
    qputenv("SERIAL_COM2", sim.path("COM2").toLocal8Bit());
    Services::installReal();
    std::unique_ptr<SerialLink> link(Services::ports().create(nullptr));
    link->open(2, 9600);
    QList<QByteArray> lines;
    QObject::connect(link.get(), &SerialLink::lineFeedReceived, [&] { lines << link->read(2052); });
    auto identify = [&](int addr) {
        TShortFrame f{};
        f.Device = DevProbe;
        f.Addr = uint8_t(0x20 | addr);
        f.Code = 0x01;
        link->write(QByteArray::fromStdString(EncodeFrame(f)));
    };
    auto replyAddr = [](const QByteArray& line) {
        TShortFrame r{};
        DecodeFrameReply(line.toStdString(), r);
        return r.Code == 0x81 ? int(r.Addr) : -1;
    };
    identify(12);
    QTRY_VERIFY_WITH_TIMEOUT(!lines.isEmpty(), 10000);
    QCOMPARE(replyAddr(lines.takeFirst()), 0x2C);
    // Nobody at 7: asked right before 3, an answer from 7 would come first.
    identify(7);
    identify(3);
    QTRY_VERIFY_WITH_TIMEOUT(!lines.isEmpty(), 10000);
    QCOMPARE(replyAddr(lines.takeFirst()), 0x23);
    QVERIFY(lines.isEmpty());
    link->close();
    qunsetenv("SERIAL_COM2");
}

void PtyTest::floatsMoveByCommand() {
    // A probe in each dialect on a port of its own; levels count up from the bottom of a 4000 mm
    // probe, and a raw reading is the distance from the head in ns at 3000 m/s.
    DevsimProcess sim(DEVSIM_PATH, {"--commands", "/dev/stdin", "COM2=consoleprobe:2", "COM3=probe:2,probe:3"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    Services::installReal();
    std::unique_ptr<SerialLink> console(Services::ports().create(nullptr)), ostrel(Services::ports().create(nullptr));
    QList<QByteArray> consoleLines, ostrelLines;
    qputenv("SERIAL_COM2", sim.path("COM2").toLocal8Bit());
    qputenv("SERIAL_COM3", sim.path("COM3").toLocal8Bit());
    console->open(2, 9600);
    ostrel->open(3, 9600);
    QObject::connect(console.get(), &SerialLink::lineFeedReceived, [&] { consoleLines << console->read(2052); });
    QObject::connect(ostrel.get(), &SerialLink::lineFeedReceived, [&] { ostrelLines << ostrel->read(2052); });
    const Readings before = Measure(*console, consoleLines, 2);
    QCOMPARE(before.fuel, 333333);  // 1000 mm below the head
    QCOMPARE(before.water, 633333);

    // Marvane's wizard: position 2 lies 1000 mm lower than position 1.
    QCOMPARE(sim.command("2 2000"), QStringLiteral("devsim: probe 2: fuel float at 2000 mm"));
    const Readings lower = Measure(*console, consoleLines, 2);
    QCOMPARE(lower.fuel, 666667);
    QCOMPARE(lower.water, before.water);
    // Every probe at the address moves, on every port; the others stay.
    QCOMPARE(Measure(*ostrel, ostrelLines, 2).fuel, 666667);
    QCOMPARE(Measure(*ostrel, ostrelLines, 3).fuel, 333333);

    // Ostrel's calibration: P1 300 and P2 3000 read 900000 apart, the length 4000 to the mm.
    QCOMPARE(sim.command("  3   300\t250 "),
             QStringLiteral("devsim: probe 3: fuel float at 300 mm, water float at 250 mm"));
    const Readings p1 = Measure(*ostrel, ostrelLines, 3);
    QCOMPARE(p1.fuel, 1233333);
    QCOMPARE(p1.water, 1250000);
    QVERIFY(sim.command("3 3000").endsWith(QStringLiteral("fuel float at 3000 mm")));
    QCOMPARE(p1.fuel - Measure(*ostrel, ostrelLines, 3).fuel, 900000);
    // The ends of the probe are levels too.
    QVERIFY(sim.command("3 0 4000").endsWith(QStringLiteral("water float at 4000 mm")));
    QCOMPARE(Measure(*ostrel, ostrelLines, 3).fuel, 1333333);

    // What is no command moves nothing and says so; an empty line says nothing.
    const QString usage = QStringLiteral("is no command: type ADDRESS LEVEL [WATER-LEVEL]");
    for (const char* bad : {"2", "2 100 200 300", "two 100", "16 100", "-1 100", "2 4000.5", "2 -1", "2 nan", "2 1e9"})
        QVERIFY2(sim.command(QString::fromLatin1(bad)).contains(usage), bad);
    QCOMPARE(sim.command("\n9 100"), QStringLiteral("devsim: no probe at address 9"));
    QCOMPARE(Measure(*console, consoleLines, 2).fuel, 666667);
    QCOMPARE(Measure(*ostrel, ostrelLines, 3).fuel, 1333333);
    console->close();
    ostrel->close();
    qunsetenv("SERIAL_COM2");
    qunsetenv("SERIAL_COM3");
}

QTEST_MAIN(PtyTest)
#include "tst_pty.moc"
