// The bus scan window, the help window and the help file.
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBrowser>

#include "ostrelrig.h"
#include "probetool/HelpFrame.h"

class ScanHelpTest : public QObject {
    Q_OBJECT
private slots:
    void probesAt3And12();
    void choosing12SelectsIt();
    void showingAgainScansAnew();
    void closingDuringScanHasNoEffect();
    void silentBusKeepsWorkingAddress();
    void scanFindingNobodyLeavesNoProbePresent();
    void scanWhileMonitoringEnds();
    void closingMainWindowDuringScan();
    void portPulledMidScan();
    void helpWindowShowsItsText();
    void f1OpensHelpFileAtTopic();
};

namespace {
// Runs fn on the scan window once a scan has run to its end (polled on virtual time).
void whenScanDone(OstrelRig& r, std::function<void(TScanbus*)> fn, bool seen = false) {
    // Polls every 10 ms of virtual time by rescheduling itself; each poll reads the scan window
    // afresh through r.scan, and r is captured by reference, so the rig must outlive the chain.
    r.env.clock.after(10, [&r, fn, seen] {
        TScanbus* s = r.scan;
        const bool now = s->Scanning();
        // seen records that a running scan was once observed, so fn runs only after Scanning() has
        // gone from true to false while the window is still up; a poll before the scan starts
        // cannot fire it early, and returning here ends the chain.
        if (seen && !now && s->isVisible()) {
            fn(s);
            return;
        }
        // Not done yet: poll again, carrying forward whether a running scan has been seen.
        whenScanDone(r, fn, seen || now);
    });
}
// Runs fn once the scan asks the address (polled on virtual time).
void whenAddress(OstrelRig& r, int address, std::function<void()> fn) {
    // Fires fn once, on the first poll that finds the scan running with the link's address equal
    // to address; until then it reschedules itself every 10 ms.
    r.env.clock.after(10, [&r, address, fn] {
        if (r.scan->Scanning() && r.link()->Address() == address)
            fn();
        else
            whenAddress(r, address, fn);
    });
}
// Item texts in list order, so comparisons of found lists check order as well as content.
QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}
}  // namespace

// Probes at 3 and 12 answer; the other 14 of the 16 addresses stay silent.
void ScanHelpTest::probesAt3And12() {
    OstrelRig r;
    r.probe(3);
    r.probe(12);
    r.start();
    QStringList found;
    QString current, panel;
    int progress = -1;
    // Taken before the click, so scanTime covers the scan window's whole run up to the OK press.
    const qint64 t0 = r.env.clock.elapsedMs();
    qint64 scanTime = 0;
    // The callback runs inside r.click below while the scan window is up, so the locals it fills
    // are set by the time the checks run.
    whenScanDone(r, [&](TScanbus* s) {
        found = items(r.scanControl<QComboBox>("cbPrbDet"));
        current = r.scanControl<QComboBox>("cbPrbDet")->currentText();
        panel = s->PanelText();
        progress = r.scanControl<QProgressBar>("ProgressBar1")->value();
        scanTime = r.env.clock.elapsedMs() - t0;
        r.scanControl<QPushButton>("bOKSel")->click();
    });
    r.click("bScanBus");
    QCOMPARE(found, (QStringList{"3", "12"}));
    QCOMPARE(current, QString("3"));
    QCOMPARE(panel, QString("2 devices detected !"));
    // The bar ends on 15, the highest of the 16 addresses scanned.
    QCOMPARE(progress, 15);
    // One E- entry per silent address: 16 minus the two that answer.
    QCOMPARE(r.logCount("E-"), 14);
    // The bound reckons 300 ms per silent address, 75 ms per answering one and 200 ms slack: 4200
    // + 150 + 200 = 4550 ms.
    QVERIFY2(scanTime < 14 * 300 + 2 * 75 + 200, qPrintable(QString::number(scanTime)));
    // OK takes the combo's current entry, the first found, so the main selector moves to index 3.
    QCOMPARE(r.combo("Addr")->currentIndex(), 3);
    // After OK the chosen probe is identified anew with the same four commands as a plain address
    // selection, and the last frame carries the address digit 3 at offset 4.
    QCOMPARE(r.sentCommands().mid(r.sentCommands().size() - 4), (QStringList{"01", "91", "9A", "90"}));
    QCOMPARE(r.sentLines().last().mid(4, 1), QByteArray("3"));
    QVERIFY(r.probeState().Present);
    QCOMPARE(int(r.probeState().Address), 3);
    QVERIFY(r.buttonsEnabled(true));
    QVERIFY(r.scan->isHidden());
}

void ScanHelpTest::choosing12SelectsIt() {
    OstrelRig r;
    r.probe(3);
    r.probe(12);
    r.start();
    whenScanDone(r, [&r](TScanbus* s) {
        // Index 1 of the found list is address 12.
        r.scanControl<QComboBox>("cbPrbDet")->setCurrentIndex(1);
        s->close();  // by its frame: also takes the choice
    });
    r.click("bScanBus");
    QCOMPARE(r.combo("Addr")->currentIndex(), 12);
    QCOMPARE(int(r.probeState().Address), 12);
    QVERIFY(r.probeState().Present);
}

void ScanHelpTest::showingAgainScansAnew() {
    OstrelRig r;
    r.probe(3);
    r.probe(12);
    r.start();
    // found is fresh each round; getting exactly 3 and 12 twice shows the list is rebuilt rather
    // than appended, and 28 E- entries show both rounds asked all 14 silent addresses.
    for (int round = 0; round < 2; ++round) {
        QStringList found;
        whenScanDone(r, [&](TScanbus*) {
            found = items(r.scanControl<QComboBox>("cbPrbDet"));
            r.scanControl<QPushButton>("bOKSel")->click();
        });
        r.click("bScanBus");
        QCOMPARE(found, (QStringList{"3", "12"}));
    }
    QCOMPARE(r.logCount("E-"), 28);
}

void ScanHelpTest::closingDuringScanHasNoEffect() {
    OstrelRig r;
    r.probe(3);
    r.start();
    bool visibleAfterTries = false;
    // At 500 ms the scan is still running; OK, reject() and close() are all tried then, and none
    // may hide the window or stop the scan.
    r.env.clock.after(500, [&] {
        TScanbus* s = r.scan;
        r.scanControl<QPushButton>("bOKSel")->click();
        s->reject();
        s->close();
        visibleAfterTries = s->isVisible() && s->Scanning();
    });
    QString panel;
    whenScanDone(r, [&](TScanbus* s) {
        panel = s->PanelText();
        r.scanControl<QPushButton>("bOKSel")->click();
    });
    r.click("bScanBus");
    QVERIFY(visibleAfterTries);
    // The scan still ran to its end, and the choice then went through OK.
    QCOMPARE(panel, QString("1 devices detected !"));
    QCOMPARE(r.combo("Addr")->currentIndex(), 3);
}

void ScanHelpTest::silentBusKeepsWorkingAddress() {
    OstrelRig r;
    r.start();
    // Selector and link address are both set to 6 without an identify, so no probe is marked
    // present before the scan.
    r.combo("Addr")->setCurrentIndex(6);
    r.link()->SelectProbe(6);
    QString panel;
    QStringList found{"?"};
    const qint64 t0 = r.env.clock.elapsedMs();
    qint64 took = 0;
    whenScanDone(r, [&](TScanbus* s) {
        panel = s->PanelText();
        found = items(r.scanControl<QComboBox>("cbPrbDet"));
        took = r.env.clock.elapsedMs() - t0;
        r.scanControl<QPushButton>("bOKSel")->click();
    });
    r.click("bScanBus");
    QCOMPARE(panel, QString("0 devices detected !"));
    QVERIFY(found.isEmpty());
    // All 16 addresses stay silent, one E- entry each; the time is at least 16 × 300 = 4800 ms and
    // under 4900.
    QCOMPARE(r.logCount("E-"), 16);
    QVERIFY(took >= 16 * 300 && took < 16 * 300 + 100);
    QCOMPARE(r.combo("Addr")->currentIndex(), 6);
    QCOMPARE(int(r.probeState().Address), 6);  // the working address is the selected one again
    QVERIFY(!r.probeState().Present);
}

void ScanHelpTest::scanFindingNobodyLeavesNoProbePresent() {
    OstrelRig r;
    // startWithProbe leaves probe 3 present; silentAll is set only afterwards, so the probe
    // answered before the scan.
    r.startWithProbe(3);
    // Status memo before the scan, to show the scan leaves it untouched.
    const QStringList status = r.statusLines();
    r.bus.faults.silentAll = true;
    whenScanDone(r, [&](TScanbus*) { r.scanControl<QPushButton>("bOKSel")->click(); });
    r.click("bScanBus");
    QCOMPARE(r.scan->PanelText(), QString("0 devices detected !"));
    // Nobody answered, so no probe is present; the selector and the working address stay on
    // the probe chosen before, and the memo and buttons are left as they were.
    QCOMPARE(r.combo("Addr")->currentIndex(), 3);
    QCOMPARE(int(r.probeState().Address), 3);
    QVERIFY(!r.probeState().Present);
    QVERIFY(r.buttonsEnabled(true));
    QCOMPARE(r.statusLines(), status);
    // Without a present probe monitor mode does not start.
    r.clearSent();
    r.check("monmod")->setChecked(true);
    // Over 1000 ms the 300 ms monitor timer would have ticked three times, yet no frame goes out.
    r.env.clock.advance(1000);
    QVERIFY(r.sentLines().isEmpty());
    r.check("monmod")->setChecked(false);
    // Requests go to the selected address again.
    r.bus.faults.silentAll = false;
    r.clearSent();
    r.click("BtOneS");
    // Offset 4 of the frame carries the address digit, here 3.
    QCOMPARE(r.sentLines().first().mid(4, 1), QByteArray("3"));
}

void ScanHelpTest::scanWhileMonitoringEnds() {
    OstrelRig r;
    r.probe(3);
    r.probe(12);
    r.start();
    // Address 4 has no probe; Force address and Monitor keep requests going to it while the scan
    // runs.
    r.selectAddress(4);
    r.check("cbForsA")->setChecked(true);
    r.check("monmod")->setChecked(true);
    // Two seconds of monitoring run before the scan starts.
    r.env.clock.advance(2000);
    QStringList found;
    const qint64 t0 = r.env.clock.elapsedMs();
    qint64 took = 0;
    whenScanDone(r, [&](TScanbus*) {
        found = items(r.scanControl<QComboBox>("cbPrbDet"));
        took = r.env.clock.elapsedMs() - t0;
        r.scanControl<QPushButton>("bOKSel")->click();
    });
    r.click("bScanBus");
    QCOMPARE(found, (QStringList{"3", "12"}));
    // The scan must still finish within 16 s while monitor ticks share the bus.
    QVERIFY2(took < 16 * 1000, qPrintable(QString::number(took)));
    QVERIFY(r.timer("MainTimer")->isActive());  // monitoring went on throughout
    r.check("monmod")->setChecked(false);
}

void ScanHelpTest::closingMainWindowDuringScan() {
    OstrelRig r;
    r.probe(12);
    r.start();
    // The main window closes 1000 ms into the scan while r.click is still inside it; the checks
    // then find the scan window hidden, the port closed, nothing pending, no box shown and no
    // entry in the scan list.
    r.env.clock.after(1000, [&] { r.w->close(); });
    r.click("bScanBus");
    QVERIFY(AppQuitting());
    QVERIFY(r.scan->isHidden());
    QVERIFY(!r.port()->isOpen());
    QVERIFY(r.link()->Pending().isEmpty());
    QVERIFY(r.env.prompts.shown.isEmpty());
    QCOMPARE(r.scanControl<QComboBox>("cbPrbDet")->count(), 0);
}

void ScanHelpTest::portPulledMidScan() {
    OstrelRig r;
    r.probe(3);
    r.probe(12);
    r.start();
    const int selectorBefore = r.combo("Addr")->currentIndex();
    const int addressBefore = r.link()->Address();
    // Answers the single box that the pulled port raises.
    r.env.prompts.queue(PromptAnswer::ok());
    // Address 3 has answered; the adapter is pulled while address 6 is asked.
    whenAddress(r, 6, [&] { r.env.ports.remove(3); });
    QString panel;
    QStringList found;
    int boxesAtEnd = -1;
    whenScanDone(r, [&](TScanbus* s) {
        panel = s->PanelText();
        found = items(r.scanControl<QComboBox>("cbPrbDet"));
        // Counted inside the callback, so the box was already shown when the scan window reported
        // its end.
        boxesAtEnd = int(r.env.prompts.shown.size());
        r.scanControl<QPushButton>("bOKSel")->click();
    });
    r.click("bScanBus");
    // The count is that of the list; the scan ends with the port, told once.
    QCOMPARE(found, QStringList{"3"});
    QCOMPARE(panel, QString("1 devices detected !"));
    QCOMPARE(boxesAtEnd, 1);
    QCOMPARE(r.promptTexts(), QStringList{"COM3: port not open."});
    QCOMPARE(r.env.prompts.shown[0].caption, QString("Probe config"));
    // Nothing can be asked of the listed probe: the main window stays as it was, with no
    // second box.
    QCOMPARE(r.combo("Addr")->currentIndex(), selectorBefore);
    QCOMPARE(int(r.link()->Address()), addressBefore);
    QVERIFY(!r.probeState().Present);
    QVERIFY(r.scan->isHidden());
}

void ScanHelpTest::helpWindowShowsItsText() {
    OstrelRig r;
    r.start();
    const QStringList expected{
        "\"Scanbus \" - scaning RS485 bus for devices from address 0 to F (15);",
        "",
        "\"SetAddres\" - change address of device;",
        "",
        "\"SetDigFil\" - set value of digital filter (\"0\" means - unknown and not set)",
        "",
        "\"One Sensor\" - set probe to work with one float;",
        "",
        "\"Two sensor\" - set probe to work with two floats;",
        "",
        "\"Monitor\" - send command \"00\" every 0.5 sec.",
        "",
        "\"Force address\" - work with selected address, no mean found or not a responce;",
        "",
        "\"Level mode\" - display level as ( \"Length\" - \"Sensor 1\" ) in additional;",
        "",
        "\"Tempr mode\" - display temperature from all termal sensors (update on 16sec.);",
        "",
    };
    // The main window's Button1 opens this dialog; the frame inside it has its own Button1 that
    // closes it.
    THelpWindow* h = r.help;
    QCOMPARE(h->windowTitle(), QString("HelpWindow"));
    // Three showings: passes 0 and 2 close with the frame's button, pass 1 with the close box, so
    // the text and button must survive both ways of closing.
    for (int pass = 0; pass < 3; ++pass) {
        QStringList shown;
        bool closeVisible = false;
        r.env.clock.after(10, [&] {
            shown = h->HelpFrame->Memo1->toPlainText().split('\n');
            closeVisible = h->isVisible() && !h->HelpFrame->Button1->isHidden();
            if (pass == 1)
                h->close();  // the close box
            else
                h->HelpFrame->Button1->click();
        });
        r.click("Button1");
        QCOMPARE(shown, expected);
        QVERIFY(closeVisible);
        QVERIFY(h->isHidden());
        // result() 1 is QDialog::Accepted, given by the button; after the close box it is not
        // checked.
        if (pass != 1) QCOMPARE(h->result(), 1);
    }
}

void ScanHelpTest::f1OpensHelpFileAtTopic() {
    OstrelRig r;
    r.start();
    QCOMPARE(r.w->HelpFile(), OstrelHelpFile);
    // The viewer is made on the first F1, so it is null until then.
    QVERIFY(!r.w->HelpViewer());
    QTest::keyClick(r.w.get(), Qt::Key_F1);
    QTextBrowser* v = r.w->HelpViewer();
    QVERIFY(v);
    QVERIFY(v->isVisible());
    // F1 on the main window opens the file at fragment topic9999.
    QCOMPARE(v->source().fragment(), QString("topic9999"));
    QCOMPARE(v->source().adjusted(QUrl::RemoveFragment).toString(), OstrelHelpFile);
    QVERIFY(v->toPlainText().contains("The main window"));
    QVERIFY(v->toPlainText().contains("Scan bus"));
    // It opens at its first line, and Esc closes it, as a dialog closes; F1 shows it at the top again.
    QCOMPARE(v->verticalScrollBar()->value(), 0);
    QVERIFY(v->verticalScrollBar()->maximum() > 0);
    // Scrolled to the bottom before Esc, so the second F1 must set the position back to 0.
    v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
    QTest::keyClick(v, Qt::Key_Escape);
    QVERIFY(!v->window()->isVisible());
    QTest::keyClick(r.w.get(), Qt::Key_F1);
    QVERIFY(v->isVisible());
    QCOMPARE(v->verticalScrollBar()->value(), 0);
    // The ports as the program finds them now, and what to do when it finds none.
    for (const char* told :
         {"SERIAL_COM", "~/.config/tankcfg/dosdevices", "ostrel --ports", "dialout", "No useble/avelable COM ports."})
        QVERIFY2(v->toPlainText().contains(QLatin1String(told)), told);
    // The calibration's error box has a Help button: it opens the file at its start.
    r.env.prompts.queue(PromptAnswer::pressed(MbHelp));
    // CPoint1 at 10 with BCalibr forced on leads calibration to its error box; pressing Help there
    // opens the viewer at the file's start, with no fragment.
    r.edit("CPoint1")->setText("10");
    r.button("BCalibr")->setEnabled(true);
    r.click("BCalibr");
    QVERIFY(v->source().fragment().isEmpty());
    // Closing the main window also hides the viewer.
    r.w->close();
    QVERIFY(!v->isVisible());
}

TANKCFG_TEST_MAIN(ScanHelpTest)
#include "tst_scan_help.moc"
