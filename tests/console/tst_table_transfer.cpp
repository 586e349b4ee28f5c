// Sending a calibration table to the simulated tank console, on virtual time.
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>

#include "calibration/tablecfg.h"
#include "calibration/tankcfg.h"
#include "console/progresft.h"
#include "consolefixture.h"
#include "platform/fileio.h"

namespace {
// The box text every failed block exchange ends with.
const QString TransferError = QStringLiteral("Error sending Calibration Tables");

// A block request's number, or -1 for any other request.
int blockOf(const QByteArray& request) {
    // The data is byte 0 for the tank, then a big-endian block number in bytes 1 and 2. For
    // example, bytes 0x00 0x7C give block 124.
    const QByteArray d = ConsoleFixture::dataOf(request);
    // "42" at offsets 1 and 2 of the request marks a block request; the header request carries
    // "40" there instead.
    if (request.mid(1, 2) != "42" || d.size() < 3) return -1;
    return uint8_t(d[1]) * 256 + uint8_t(d[2]);
}

QByteArray singles(std::initializer_list<float> values) {
    QByteArray out;
    for (float v : values)
        for (uint8_t b : SingleToBE(v)) out.append(char(b));
    return out;
}

void fillRamp(TCalTable& t) {
    // Fills indices 0 through MaxCalPoints, so point i holds value i and argument i/2, with the
    // origin point 0 set as well.
    t.Count = MaxCalPoints;
    t.Step = 1.0f;
    for (int i = 0; i <= MaxCalPoints; ++i) {
        t.Points[i].Value = float(i);
        t.Points[i].Arg = float(i) / 2;
    }
}

uint16_t checksumOf(const TCalTable& t) {
    uint16_t crc = 0;
    // The sent checksum covers points 1 through MaxCalPoints only; point 0 is left out, so
    // changing it does not move the value.
    for (int i = 1; i <= MaxCalPoints; ++i)
        for (uint8_t b : SingleToBE(t.Points[i].Value)) crc = Crc16Update(crc, b);
    return crc;
}

// The header and the 125 blocks of a ramp table (fillRamp) sent as tank n.
void CheckRampSent(const QList<QByteArray>& r, int n, uint16_t crc) {
    // One header plus 125 blocks. Block b's first value is 32*b + 1, so each block carries 32
    // points, 4000 in all.
    QCOMPARE(r.size(), 126);
    QCOMPARE(ConsoleFixture::dataOf(r[0]), QByteArray(1, char(n)) + QByteArray::fromHex("007D203DCCCCCD") +
                                               QByteArray::fromHex(QByteArray::number(crc, 16).rightJustified(4, '0')));
    for (int b = 0; b < 125; ++b) {
        const QByteArray d = ConsoleFixture::dataOf(r[b + 1]);
        QCOMPARE(int(uint8_t(d[0])), n);
        // Bytes 3 to 6 of a block's data hold its first point's value.
        QCOMPARE(d.mid(3, 4), singles({float(32 * b + 1)}));
    }
}
}  // namespace

class TableTransferTest : public QObject {
    Q_OBJECT
private slots:
    void checksumsOfKnownTables();
    void headerCarriesTankBlocksAndStepInCm();
    void blocksCarryTheirPointsWhateverTheCount();
    void wrongEchoOrRefusalEndsWithTheBox();
    void noAnswerToBlockZeroEndsWithTheBox();
    void refusedHeaderOrNoLinkEndsQuietly();
    void progressShowsOnceTheHeaderIsAnswered();
    void tankSwitchAndApplyDuringTransferChangeNothingSent();
    void countAboveTheTableFromAFile();
    void tableOfTheLastTank();
};

namespace {
struct Transfer {
    ConsoleFixture f;
    explicit Transfer(bool connect = true) : f(connect) {
        // Each box in these tests must be answered by an answer the test queues, and the record of
        // shown prompts starts empty.
        f.env.prompts.acceptAny(false);
        f.env.prompts.clear();
    }
    QProgressBar* gauge() const { return f.forms().progresf->catprg; }
    void send(uint8_t n) {
        // Cleared first, so requests() holds only this transfer's traffic.
        f.bus.requests.clear();
        f.w->SendCalibrationTable(n);
    }
    QList<QByteArray> requests() const { return f.bus.requests; }
    // Tank numbers count from 1; the record's array counts from 0.
    TCalTable& table(int tank) const { return f.session().ConsoleConfig.Tanks[tank - 1].CalTable; }
};
}  // namespace

void TableTransferTest::checksumsOfKnownTables() {
    Transfer t;
    // The stored checksum is overwritten by the send: an all-zero table gives 0, whatever the
    // field held before.
    t.table(1).Crc = 0xBEEF;
    t.send(1);
    QCOMPARE(t.requests().size(), 126);
    // Bytes 8 and 9 of the header's data hold the checksum.
    QCOMPARE(ConsoleFixture::dataOf(t.requests()[0]).mid(8, 2), QByteArray("\x00\x00", 2));
    QCOMPARE(int(t.table(1).Crc), 0);
    QVERIFY(t.f.model->table(1).checksumOk);

    t.table(2).Points[1].Value = 1.0f;
    // Point 0 changes, but the checksum still depends on point 1 alone, which gives 0x9F61.
    t.table(2).Points[0].Value = 5.0f;  // the origin point is not sent
    t.send(2);
    QCOMPARE(ConsoleFixture::dataOf(t.requests()[0]).mid(8, 2), QByteArray("\x9F\x61", 2));
    QCOMPARE(int(t.table(2).Crc), 0x9F61);
    QVERIFY(t.f.model->table(2).checksumOk);
    QVERIFY(t.f.env.prompts.shown.isEmpty());
}

void TableTransferTest::headerCarriesTankBlocksAndStepInCm() {
    Transfer t;
    fillRamp(t.table(3));
    t.send(3);
    const QByteArray h = ConsoleFixture::dataOf(t.requests()[0]);
    QCOMPARE(t.requests()[0].mid(1, 2), QByteArray("40"));
    QCOMPARE(h.size(), 10);
    QCOMPARE(h.left(8), QByteArray::fromHex("03007D203DCCCCCD"));
    const uint16_t crc = checksumOf(t.table(3));
    QCOMPARE(h.mid(8, 2), QByteArray::fromHex(QByteArray::number(crc, 16).rightJustified(4, '0')));
    // The gauge ends on the last block and the window goes.
    QCOMPARE(t.gauge()->value(), 124);
    QCOMPARE(t.gauge()->maximum(), 125);
    QVERIFY(!t.f.forms().progresf->isVisible());
    QVERIFY(t.f.model->table(3).checksumOk);
}

void TableTransferTest::blocksCarryTheirPointsWhateverTheCount() {
    Transfer t;
    fillRamp(t.table(1));
    // A Count of 10 does not shorten the transfer: all 125 blocks go, and the last point still
    // reaches the console.
    t.table(1).Count = 10;  // the points past Count go as they stand
    t.send(1);
    const auto r = t.requests();
    QCOMPARE(r.size(), 126);
    // Each block's layout is checked in tst_terminalpayload; here, that all go in order.
    for (int b = 0; b < 125; ++b) QCOMPARE(blockOf(r[b + 1]), b);
    QCOMPARE(t.f.model->table(1).values[3999], 4000.0f);
}

void TableTransferTest::wrongEchoOrRefusalEndsWithTheBox() {
    for (bool echo : {true, false}) {
        Transfer t;
        // Block 5's acknowledgement echoes block 4, or refuses it.
        t.f.bus.faults.hook = [&](const QByteArray& req, QList<QByteArray> replies) {
            // On block 4's request the simulated console is set to spoil the next reply, either by
            // echoing the wrong block or by refusing it.
            if (blockOf(req) == 4) (echo ? t.f.model->wrongBlockEchoNext : t.f.model->refuseNext) = 1;
            return replies;
        };
        // A stale gauge value, to show the transfer resets it before sending.
        t.gauge()->setValue(100);
        t.f.env.prompts.queue(PromptAnswer::ok());
        t.send(1);
        // The header plus blocks 0 to 5; the sixth block's bad answer stops the transfer.
        QCOMPARE(t.requests().size(), 1 + 6);
        QCOMPARE(t.f.env.prompts.shown.size(), 1);
        QCOMPARE(t.f.env.prompts.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(t.f.env.prompts.shown[0].text, TransferError);
        QCOMPARE(t.f.env.prompts.shown[0].buttons, int(MbOk));
        // The gauge stops at the last block that was properly answered, and the progress window is
        // left on screen.
        QCOMPARE(t.gauge()->value(), 4);
        QVERIFY(t.f.forms().progresf->isVisible());
    }
}

void TableTransferTest::noAnswerToBlockZeroEndsWithTheBox() {
    Transfer t;
    t.f.bus.faults.hook = [](const QByteArray& req, QList<QByteArray> replies) {
        // Every reply to block 0 is dropped, while other requests are answered normally.
        return blockOf(req) == 0 ? QList<QByteArray>{} : replies;
    };
    t.gauge()->setValue(77);  // a stale acknowledgement state must not pass block 0
    t.f.env.prompts.queue(PromptAnswer::ok());
    t.send(1);
    // The header and one block 0 request; the terminal time-out then closes the link and no retry
    // follows.
    QCOMPARE(t.requests().size(), 2);
    QCOMPARE(t.f.env.prompts.texts(), QStringList{TransferError});
    QCOMPARE(t.f.logLinesEndingWith(QStringLiteral(" /Error      > Terminal Time out waiting for responce !")), 1);
    QCOMPARE(t.f.find("TrmConnect")->text(), QStringLiteral("Connect"));  // the link closed
    // No block was acknowledged, so the gauge keeps the value set before the send.
    QCOMPARE(t.gauge()->value(), 77);
    QVERIFY(t.f.forms().progresf->isVisible());
}

void TableTransferTest::refusedHeaderOrNoLinkEndsQuietly() {
    {
        Transfer t;
        // A refused header ends the transfer with no box, and the progress window stays shown.
        t.f.model->refuseNext = 1;
        t.send(1);
        QCOMPARE(t.requests().size(), 1);
        QVERIFY(t.f.env.prompts.shown.isEmpty());
        QVERIFY(t.f.forms().progresf->isVisible());
    }
    {
        Transfer t(false);
        t.f.env.prompts.queue(PromptAnswer::ok());
        t.table(1).Points[1].Value = 1.0f;
        // With no link, the send raises the not-connected box yet still computes and stores the
        // checksum, the same 0x9F61 as for the table with point 1 set to 1.0.
        t.send(1);
        QCOMPARE(t.f.env.prompts.texts(),
                 QStringList{QStringLiteral("Error No:100 - Not Connected !\r Transmision aborted ! ")});
        QVERIFY(t.f.forms().progresf->isVisible());
        QCOMPARE(int(t.table(1).Crc), 0x9F61);  // computed all the same
    }
}

void TableTransferTest::progressShowsOnceTheHeaderIsAnswered() {
    // The header answered late, answered after five bad replies, after six (the link gives
    // up), or never: no transmission of it, and no moment of its wait, sees the window.
    struct Case {
        int late, badCrc, silent;
        int headers;
        bool sent;
    };
    for (const Case c :
         {Case{800, 0, 0, 1, true}, Case{0, 5, 0, 6, true}, Case{0, 6, 0, 6, false}, Case{0, 0, 1, 1, false}}) {
        Transfer t;
        t.f.bus.faults.lateNext = c.late ? 1 : 0;
        t.f.bus.faults.lateMs = c.late;
        t.f.bus.faults.badCrcNext = c.badCrc;
        t.f.bus.faults.silentNext = c.silent;
        QList<bool> shownAtHeader, shownAtBlock;
        t.f.bus.faults.hook = [&](const QByteArray& req, QList<QByteArray> replies) {
            (req.mid(1, 2) == "40" ? shownAtHeader : shownAtBlock) << t.f.forms().progresf->isVisible();
            return replies;
        };
        bool shownWhileWaiting = false;
        // Checks every 100 ms across the header's possible wait, but only while no block has been
        // sent yet.
        for (int ms = 100; ms < 1000 * c.headers; ms += 100)
            t.f.env.clock.after(ms, [&] {
                if (t.f.bus.requests.size() <= c.headers && t.f.bus.requests.last().mid(1, 2) == "40")
                    shownWhileWaiting |= t.f.forms().progresf->isVisible();
            });
        t.send(1);
        QCOMPARE(shownAtHeader, QList<bool>(c.headers, false));
        QVERIFY(!shownWhileWaiting);
        if (c.sent) {
            QCOMPARE(shownAtBlock.size(), 125);
            QVERIFY(shownAtBlock.first());
            QVERIFY(!t.f.forms().progresf->isVisible());
        } else {
            // The header's exchange is over: shown, and left on screen as after a refusal.
            QVERIFY(shownAtBlock.isEmpty());
            QVERIFY(t.f.forms().progresf->isVisible());
        }
        // Runs out the timers left over, so nothing fires into the next case.
        t.f.env.clock.advance(5000);
    }
}

void TableTransferTest::tankSwitchAndApplyDuringTransferChangeNothingSent() {
    Transfer t;
    t.f.find<QSpinBox>("Noftanks")->setValue(3);
    fillRamp(t.table(2));
    t.f.session().CurrentTank = 2;
    // Taken before the transfer starts, when tank 2 still holds the ramp.
    const uint16_t crc = checksumOf(t.table(2));
    t.f.forms().tankconfig->TankNo = 2;
    t.f.forms().tankconfig->show();
    // Two boxes: the editor's Send to Terminal and the tank window's Apply are refused while
    // the transfer waits.
    t.f.env.prompts.queue(PromptAnswer::ok());
    t.f.env.prompts.queue(PromptAnswer::ok());
    // One second into the transfer, the editor and the tank window try to change things while it
    // is still running.
    t.f.env.clock.after(1000, [&] {
        // The editor stores another table into tank 2 and tries to send it.
        for (int i = 1; i <= MaxCalPoints; ++i) t.f.forms().CalibrationTable->Table.Points[i].Value = -1.0f;
        t.f.forms().CalibrationTable->Table.Step = 7.0f;
        // Apply stores the editor's table into the record at once, even though sending it is
        // refused.
        t.f.forms().CalibrationTable->applytable->click();
        QCOMPARE(t.table(2).Points[1].Value, -1.0f);
        t.f.forms().CalibrationTable->SendTable->click();
        // The grid and the tank window move to other tanks.
        t.f.w->Tanks_listClick(3);
        t.f.forms().tankconfig->findChild<QPushButton*>(QStringLiteral("prev"))->click();
        t.f.forms().tankconfig->findChild<QPushButton*>(QStringLiteral("apply"))->click();
    });
    t.send(2);
    // What goes out is still the ramp and the checksum taken at the start.
    CheckRampSent(t.requests(), 2, crc);
    // QCOMPARE inside the helper only returns from the helper, so the test checks for a failure
    // before going on.
    if (QTest::currentTestFailed()) return;
    QVERIFY(t.f.model->table(2).checksumOk);
    QCOMPARE(t.f.model->table(2).values[99], 100.0f);
    QCOMPARE(t.table(2).Points[1].Value, -1.0f);  // the record holds what the editor stored
    const QStringList texts = t.f.env.prompts.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts[0].startsWith(QStringLiteral("The calibration table of tank No: 2 was not sent")));
    QVERIFY(texts[1].startsWith(QStringLiteral("Tank No: 1 configuration is stored but was not sent")));
    QVERIFY(!t.f.forms().progresf->isVisible());
}

void TableTransferTest::countAboveTheTableFromAFile() {
    Transfer t;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dat"));
    // A copy of the whole configuration record is made with one table changed and is written to
    // disk as raw bytes.
    auto image = std::make_unique<TConsoleConfig>(t.f.session().ConsoleConfig);
    fillRamp(image->Tanks[0].CalTable);
    // A Count far above the table's size loads unchanged.
    image->Tanks[0].CalTable.Count = 65535;
    WriteWholeFile(path, image.get(), sizeof *image);
    t.f.env.prompts.queue(PromptAnswer::file(path));
    t.f.w->Load_t_from_fileClick();
    QCOMPARE(int(t.table(1).Count), 65535);
    t.send(1);
    QCOMPARE(t.requests().size(), 126);
    QVERIFY(t.f.model->table(1).checksumOk);
    // The transfer is still 126 requests, and the last block ends on point 4000.
    QCOMPARE(ConsoleFixture::dataOf(t.requests()[125]).right(4), singles({4000}));
}

void TableTransferTest::tableOfTheLastTank() {
    // Tank 16's stored table, opened in the editor from the grid and the tank window and sent
    // from there as it stands.
    Transfer t;
    t.f.find<QSpinBox>("Noftanks")->setValue(16);
    fillRamp(t.table(16));
    // Selects tank 16 in the grid; Edit_t_data then opens its window, and ldtable opens that
    // tank's table in the editor.
    t.f.w->Tanks_listClick(16);
    t.f.click("Edit_t_data");
    t.f.env.clock.settle();
    QCOMPARE(t.f.forms().tankconfig->windowTitle(), QStringLiteral("Tank No: 16 configuration"));
    t.f.forms().tankconfig->findChild<QPushButton*>(QStringLiteral("ldtable"))->click();
    t.f.env.clock.settle();
    QVERIFY(t.f.forms().CalibrationTable->isVisible());
    t.f.bus.requests.clear();
    t.f.forms().CalibrationTable->SendTable->click();
    CheckRampSent(t.requests(), 16, checksumOf(t.table(16)));
    if (QTest::currentTestFailed()) return;
    QVERIFY(t.f.model->table(16).checksumOk);
    QCOMPARE(t.f.model->table(16).values[3999], 4000.0f);
    QCOMPARE(int(t.table(16).Crc), int(checksumOf(t.table(16))));
    // No other tank's header reached the console.
    for (int n = 1; n < 16; ++n) QVERIFY(!t.f.model->table(n).headerSeen);
    QVERIFY(!t.f.forms().progresf->isVisible());
    // After a clean send the progress window and the editor are both closed, and no box was shown.
    QVERIFY(!t.f.forms().CalibrationTable->isVisible());
    QVERIFY(t.f.env.prompts.shown.isEmpty());
}

TANKCFG_TEST_MAIN(TableTransferTest)
#include "tst_table_transfer.moc"
