// The Linux side of a start: the command line, and the working folder of a start from the
// desktop menu. A start without options works in the current directory, as from a terminal.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "platform/appsetup.h"
#include "sim/testenv.h"
#include "tests/platform/childprocess.h"

namespace {
// Tool names two subfolders, data and log, and the menu-start tests expect both to exist under
// HOME/Documents/Marvane. Plain names none, so its folder is expected to stay empty.
const ProgramIdentity Tool{"marvane", "org.tankcfg.Marvane", "Marvane", "Sets up a console.", {"data", "log"}};
// A program whose dialogs start in the folder itself.
const ProgramIdentity Plain{"ostrel", "org.tankcfg.Ostrel", "Ostrel", "Sets up probes.", {}};

// Args builds a full argument list with the program path first, as QCoreApplication::arguments
// gives it. For example, Args({"-h"}) yields {"/usr/bin/marvane", "-h"}, and ReadCommandLine
// receives exactly that.
QStringList Args(std::initializer_list<const char*> rest) {
    QStringList a{QStringLiteral("/usr/bin/marvane")};
    for (const char* r : rest) a << QString::fromLatin1(r);
    return a;
}

// The line is written as the whole of user-dirs.dirs under configHome. qFatal stops the run if the
// file cannot be opened, because the later comparisons would otherwise quietly test the default
// folder. The QFile flushes and closes when it goes out of scope, before the code under test reads
// it.
void WriteUserDirs(const QString& configHome, const QByteArray& line) {
    QDir().mkpath(configHome);
    QFile f(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!f.open(QIODevice::WriteOnly)) qFatal("user-dirs.dirs");
    f.write(line + "\n");
}
}  // namespace

class AppStartTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandLine_data();
    void commandLine();
    void toolkitOptionsPassBeforeTheToolkitTakesThem();
    void helpNamesTheCommandAndEveryOption();
    void menuStartWorksInAVisibleFolderOfItsOwn();
    void menuStartMakesOnlyTheSubfoldersTheProgramUses();
    void documentsFolderOfTheUserIsHonoured();
    void documentsFolderThatIsHomeGetsAFolderBelow();
    void terminalStartStaysWhereItWasStarted();
    void folderThatCannotBeMadeIsReportedAndTheStartStaysPut();

private:
    // home_ is held by pointer so init can replace it for each test. Reassigning it deletes the
    // previous QTemporaryDir, which removes that folder.
    std::unique_ptr<QTemporaryDir> home_;
    QString startDir_;
};

// init runs before every test function. HOME points into a fresh temporary folder and
// XDG_CONFIG_HOME is unset, so the documents folder is worked out from HOME/.config and HOME
// alone. The current directory becomes HOME/start, which is neither home nor the documents folder.
// That lets a test tell a start that stayed put from one that moved.
void AppStartTest::init() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    QDir(home_->path()).mkdir(QStringLiteral("start"));
    startDir_ = home_->path() + QStringLiteral("/start");
    QVERIFY(QDir::setCurrent(startDir_));
}

// cleanup leaves the temporary home before the next init replaces and removes it, so the process
// never sits in a deleted directory.
void AppStartTest::cleanup() { QDir::setCurrent(QDir::tempPath()); }

// Each row gives the argument list, the strict flag passed to ReadCommandLine, the expected Action
// and whether the user folder was asked for. The Action is stored as int so the column needs no
// metatype for the enum.
void AppStartTest::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("userFolder");
    using A = CommandLine::Action;
    QTest::newRow("no options") << Args({}) << true << int(A::Run) << false;
    QTest::newRow("menu start") << Args({"--user-folder"}) << true << int(A::Run) << true;
    QTest::newRow("--help") << Args({"--help"}) << false << int(A::Help) << false;
    QTest::newRow("-h") << Args({"-h"}) << false << int(A::Help) << false;
    QTest::newRow("--version") << Args({"--version"}) << false << int(A::Version) << false;
    QTest::newRow("-v") << Args({"-v"}) << false << int(A::Version) << false;
    QTest::newRow("--ports") << Args({"--ports"}) << false << int(A::Ports) << false;
    // With both --ports and --help on the line, Help is expected, so --help takes precedence over
    // --ports even when it comes later.
    QTest::newRow("help wins") << Args({"--ports", "--help"}) << true << int(A::Help) << false;
    QTest::newRow("unknown option") << Args({"--bogus"}) << true << int(A::Error) << false;
    QTest::newRow("stray argument") << Args({"file.dat"}) << true << int(A::Error) << false;
}

void AppStartTest::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, strict);
    QFETCH(int, action);
    QFETCH(bool, userFolder);
    const CommandLine cl = ReadCommandLine(args, Tool, strict);
    QCOMPARE(int(cl.action), action);
    QCOMPARE(cl.userFolder, userFolder);
    // args is the row's local copy, so remove() only changes the copy. For "--bogus" the error
    // must contain "bogus"; for "file.dat" it must contain the argument unchanged.
    if (cl.action == CommandLine::Action::Error)
        QVERIFY2(cl.error.contains(args.last().remove(QLatin1Char('-'))), qPrintable(cl.error));
}

void AppStartTest::toolkitOptionsPassBeforeTheToolkitTakesThem() {
    // Before the application object exists the toolkit's own options are still there: they must
    // neither end the program nor hide an answer asked for with them.
    QCOMPARE(ReadCommandLine(Args({"-platform", "offscreen", "-style", "fusion"}), Tool, false).action,
             CommandLine::Action::Run);
    // With strict false, toolkit options such as -platform and its value give Run instead of
    // Error, and a --version beside them still gives Version.
    QCOMPARE(ReadCommandLine(Args({"-platform", "offscreen", "--version"}), Tool, false).action,
             CommandLine::Action::Version);
}

void AppStartTest::helpNamesTheCommandAndEveryOption() {
    const QString help = HelpText(Tool);
    // Help must open with the usage line and the description, list every option, and show the user
    // folder as resolved under the temporary HOME. The first word of the version text must be the
    // command name.
    QVERIFY2(help.startsWith(QStringLiteral("Usage: marvane [options]\nSets up a console.\n")), qPrintable(help));
    for (const char* opt : {"-h, --help", "-v, --version", "--ports", "--user-folder"})
        QVERIFY2(help.contains(QLatin1String(opt)), opt);
    QVERIFY(help.contains(home_->path() + QStringLiteral("/Documents/Marvane")));
    QCOMPARE(VersionText(Tool).section(QLatin1Char(' '), 0, 0), QString("marvane"));
}

void AppStartTest::menuStartWorksInAVisibleFolderOfItsOwn() {
    const QString folder = home_->path() + QStringLiteral("/Documents/Marvane");
    QCOMPARE(UserFolderPath(Tool), folder);
    // A menu start is expected to give exit code 0, an empty folderError, a current directory
    // moved into the folder, and both subfolders of Tool created.
    const StartOutcome start = DressApplication(Tool, Args({"--user-folder"}));
    QVERIFY(!start.exitCode);
    QCOMPARE(start.folderError, QString());
    QCOMPARE(QDir::currentPath(), folder);
    QVERIFY(QFileInfo(folder + QStringLiteral("/data")).isDir());
    QVERIFY(QFileInfo(folder + QStringLiteral("/log")).isDir());
    // Found in a file manager: no hidden folder on the way from home, and not home itself.
    const QString below = QDir(home_->path()).relativeFilePath(folder);
    QVERIFY(!below.isEmpty() && below != QStringLiteral("."));
    for (const QString& part : below.split(QLatin1Char('/')))
        QVERIFY2(!part.startsWith(QLatin1Char('.')), qPrintable(below));
    // The next start finds it as it was left; a subfolder the user removed comes back.
    QVERIFY(QDir(folder).rmdir(QStringLiteral("log")));
    QFile kept(folder + QStringLiteral("/data/site.dat"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    QVERIFY(QDir::setCurrent(startDir_));
    QCOMPARE(EnterUserFolder(Tool), QString());
    QVERIFY(QFileInfo(folder + QStringLiteral("/log")).isDir());
    QVERIFY(QFile::exists(folder + QStringLiteral("/data/site.dat")));
}

void AppStartTest::menuStartMakesOnlyTheSubfoldersTheProgramUses() {
    const QString folder = home_->path() + QStringLiteral("/Documents/Ostrel");
    // simplified() folds line breaks and runs of blanks, so these checks do not depend on how the
    // help text is wrapped.
    QVERIFY2(HelpText(Plain).simplified().contains(
                 QStringLiteral("Works in your own folder %1, created at the first start; ").arg(folder)),
             qPrintable(HelpText(Plain)));
    QVERIFY(HelpText(Tool).simplified().contains(
        QStringLiteral("created at the first start with its data and log subfolders;")));
    QCOMPARE(EnterUserFolder(Plain), QString());
    QCOMPARE(QDir::currentPath(), folder);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // Where even the documents folder cannot be made, the message names the program's folder.
    QVERIFY(QDir::setCurrent(startDir_));
    // Replacing Documents with a regular file makes every folder below it impossible to create.
    // The expected message names HOME/Documents/Ostrel, and the current directory stays at
    // startDir_.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir(home_->path() + QStringLiteral("/Documents")).removeRecursively());
    QFile blocker(home_->path() + QStringLiteral("/Documents"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(EnterUserFolder(Plain), QStringLiteral("Cannot create the folder %1.").arg(folder));
    QCOMPARE(QDir::currentPath(), startDir_);
}

void AppStartTest::documentsFolderOfTheUserIsHonoured() {
    // The quoted value contains $HOME, which must be expanded against the temporary HOME: the
    // folder is expected at HOME/Dokumente/Marvane.
    WriteUserDirs(home_->path() + QStringLiteral("/.config"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"");
    QCOMPARE(UserFolderPath(Tool), home_->path() + QStringLiteral("/Dokumente/Marvane"));
}

void AppStartTest::documentsFolderThatIsHomeGetsAFolderBelow() {
    // When the documents folder configured for the user is home itself, the expected folder is
    // HOME/Documents/Marvane, not HOME/Marvane.
    WriteUserDirs(home_->path() + QStringLiteral("/.config"), "XDG_DOCUMENTS_DIR=\"$HOME/\"");
    QCOMPARE(UserFolderPath(Tool), home_->path() + QStringLiteral("/Documents/Marvane"));
}

void AppStartTest::terminalStartStaysWhereItWasStarted() {
    // Without --user-folder nothing is created: no Documents folder appears, and the directory
    // stays at startDir_.
    const StartOutcome start = DressApplication(Tool, Args({}));
    QVERIFY(!start.exitCode);
    QCOMPARE(QDir::currentPath(), startDir_);
    QVERIFY(!QFileInfo::exists(home_->path() + QStringLiteral("/Documents")));
}

void AppStartTest::folderThatCannotBeMadeIsReportedAndTheStartStaysPut() {
    // A regular file named Documents blocks the whole path.
    QFile blocker(home_->path() + QStringLiteral("/Documents"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StartOutcome start = DressApplication(Tool, Args({"--user-folder"}));
    // The exit code is still 0: a folder that cannot be made is reported, and the start continues
    // in the directory it was started in.
    QVERIFY(!start.exitCode);
    // Which folder failed, and where the files go now.
    const QString stayed = QStringLiteral("\rWorking in the folder %1 instead.").arg(startDir_);
    QCOMPARE(start.folderError,
             QStringLiteral("Cannot create the folder %1/Documents/Marvane/data.").arg(home_->path()) + stayed);
    QCOMPARE(QDir::currentPath(), startDir_);

    // A home the user may not write to.
    QVERIFY(QFile::remove(home_->path() + QStringLiteral("/Documents")));
    // With home at 0555, nothing new can be made inside it, but only for a process without
    // privileges, hence asUnprivileged. The lambda turns a non-empty folderError into a thrown
    // AppError, and the comparison below expects that text back.
    QVERIFY(::chmod(QFile::encodeName(home_->path()).constData(), 0555) == 0);
    const QString text = childprocess::asUnprivileged([] {
        if (const QString error = DressApplication(Tool, Args({"--user-folder"})).folderError; !error.isEmpty())
            throw AppError(error.toStdString());
    });
    // The mode is restored before the comparison. A failing QCOMPARE returns from the test, and a
    // home left at 0555 could not be removed.
    QVERIFY(::chmod(QFile::encodeName(home_->path()).constData(), 0755) == 0);
    QCOMPARE(text, QStringLiteral("Cannot create the folder %1/Documents/Marvane/data.").arg(home_->path()) + stayed);
}

TANKCFG_TEST_MAIN(AppStartTest)
#include "tst_appstart.moc"
