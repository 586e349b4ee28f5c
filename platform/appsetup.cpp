/*
 * Prepares the program's start. It reads the command line into one action and answers help,
 * version and the port list on standard output before any window exists. It then names the
 * application, gives it its icon and, when asked, moves into a per-user working folder.
 * AnswerCommandLine parses leniently and lets only those three answers end the program;
 * DressApplication parses again strictly and reports a bad argument together with the help on
 * standard error. One Parser type builds both the options parsed and the help text, so the two
 * agree.
 */
#include "platform/appsetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>

#include "platform/portmap.h"

#ifndef TANKCFG_VERSION
#error "TANKCFG_VERSION comes from the project version in CMakeLists.txt"
#endif

// With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending the
// process.
void PrepareApplication() { std::signal(SIGXFSZ, SIG_IGN); }

namespace {
// " with its data and log subfolders", or nothing for a program without any.
QString SubfoldersText(const ProgramIdentity& program) {
    QStringList names;
    for (const char* sub : program.subfolders) names << QString::fromLatin1(sub);
    if (names.isEmpty()) return {};
    // For subfolders data and log this yields " with its data and log subfolders"; for data alone,
    // " with its data subfolder".
    return QStringLiteral(" with its %1 subfolder%2")
        .arg(names.join(QStringLiteral(" and ")), names.size() > 1 ? QStringLiteral("s") : QString());
}

struct Parser {
    QCommandLineParser p;
    QCommandLineOption help, version, ports, userFolder;
    explicit Parser(const ProgramIdentity& program)
        : help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and ends.")),
          version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Shows the version and ends.")),
          ports(QStringLiteral("ports"),
                QStringLiteral("Lists COM1 to COM16: the device each stands for, whether it exists, "
                               "its USB adapter and whether you may open it; then ends.")),
          userFolder(QStringLiteral("user-folder"),
                     QStringLiteral("Works in your own folder %1, created at the first start%2; the "
                                    "desktop menu starts the program so. Without it the program works in "
                                    "the current directory.")
                         .arg(QDir::toNativeSeparators(UserFolderPath(program)), SubfoldersText(program))) {
        p.setApplicationDescription(QString::fromUtf8(program.summary));
        // Lets a single dash take a word, so -help reads as --help.
        p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        p.addOptions({help, version, ports, userFolder});
    }
};
}  // namespace

CommandLine ReadCommandLine(const QStringList& args, const ProgramIdentity& program, bool strict) {
    Parser parser(program);
    CommandLine cl;
    const bool ok = parser.p.parse(args);
    // Help outranks version, which outranks ports. Any of them wins even over a bad argument, and
    // user-folder is read whatever the action.
    if (parser.p.isSet(parser.help))
        cl.action = CommandLine::Action::Help;
    else if (parser.p.isSet(parser.version))
        cl.action = CommandLine::Action::Version;
    else if (parser.p.isSet(parser.ports))
        cl.action = CommandLine::Action::Ports;
    else if (strict && (!ok || !parser.p.positionalArguments().isEmpty())) {
        cl.action = CommandLine::Action::Error;
        // A parse failure gives the parser's own message; otherwise the first unexpected
        // positional argument is named.
        cl.error = !ok ? parser.p.errorText()
                       : QStringLiteral("Unexpected argument '%1'.").arg(parser.p.positionalArguments().constFirst());
    }
    cl.userFolder = parser.p.isSet(parser.userFolder);
    return cl;
}

QString HelpText(const ProgramIdentity& program) {
    Parser parser(program);
    QString text = parser.p.helpText();
    // The usage line names the command, not the path it was started by.
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage)) {
        // The command's path ends at the first space after the prefix; that span is replaced by
        // program.command.
        const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
        text.replace(usage.size(), end - usage.size(), QString::fromUtf8(program.command));
    }
    return text;
}

QString VersionText(const ProgramIdentity& program) {
    return QStringLiteral("%1 %2\n").arg(QString::fromUtf8(program.command), QStringLiteral(TANKCFG_VERSION));
}

std::optional<int> AnswerCommandLine(int argc, char** argv, const ProgramIdentity& program) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // Lenient: a bad argument comes back as Run here and is reported later by the strict parse.
    const CommandLine cl = ReadCommandLine(args, program, false);
    if (cl.action == CommandLine::Action::Run) return std::nullopt;
    // A plain application object: these answers need no display.
    QCoreApplication core(argc, argv);
    QString out;
    switch (cl.action) {
    case CommandLine::Action::Help: out = HelpText(program); break;
    case CommandLine::Action::Version: out = VersionText(program); break;
    case CommandLine::Action::Ports: out = ComPortsReport(); break;
    case CommandLine::Action::Run:
    case CommandLine::Action::Error: break;
    }
    // Each answer goes to standard output in the local encoding and ends the program with exit
    // code 0.
    std::fputs(out.toLocal8Bit().constData(), stdout);
    return 0;
}

QString UserFolderPath(const ProgramIdentity& program) {
    const QString home = QDir::homePath();
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder set to the home folder would put the files at its root.
    if (base.isEmpty() || QDir(base) == QDir(home)) base = home + QStringLiteral("/Documents");
    return QDir(base).filePath(QString::fromUtf8(program.folderName));
}

QString EnterUserFolder(const ProgramIdentity& program) {
    const QString path = UserFolderPath(program);
    QDir dir(path);
    // What the program's dialogs start in, or the folder alone where they start in it.
    QStringList folders;
    for (const char* sub : program.subfolders) folders << QString::fromLatin1(sub);
    // With no subfolders, "." makes mkpath create the program folder itself; mkpath also creates
    // any missing parents.
    if (folders.isEmpty()) folders << QStringLiteral(".");
    for (const QString& sub : folders) {
        if (!dir.mkpath(sub))
            return QStringLiteral("Cannot create the folder %1.")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(dir.filePath(sub))));
    }
    // Becoming the current directory sends the program's relative paths into this folder. On any
    // failure the current directory is left as it was.
    if (!QDir::setCurrent(path))
        return QStringLiteral("Cannot work in the folder %1.").arg(QDir::toNativeSeparators(path));
    return {};
}

StartOutcome DressApplication(const ProgramIdentity& program, const QStringList& args) {
    StartOutcome outcome;
    QCoreApplication::setApplicationName(QString::fromUtf8(program.command));
    QCoreApplication::setApplicationVersion(QStringLiteral(TANKCFG_VERSION));
    const QString id = QString::fromUtf8(program.desktopId);
    QGuiApplication::setDesktopFileName(id);
    QIcon icon;
    // Raw pixels drawn at build time: reading an image file would load the image plugins.
    for (const int size : {16, 24, 32, 48, 64}) {
        const QResource raw(QStringLiteral(":/icons/%1-%2.argb").arg(id).arg(size));
        // A size is used only if its resource is uncompressed and holds exactly size×size×4 bytes,
        // for example 4096 for 32. Other sizes are skipped, and with none the icon stays empty.
        if (raw.isValid() && raw.compressionAlgorithm() == QResource::NoCompression &&
            raw.size() == qint64(size) * size * 4)
            icon.addPixmap(QPixmap::fromImage(
                QImage(raw.data(), size, size, size * 4, QImage::Format_ARGB32_Premultiplied).copy()));
    }
    QGuiApplication::setWindowIcon(icon);
    // Strict: an unknown option or any positional argument is an error.
    const CommandLine cl = ReadCommandLine(args, program, true);
    if (cl.action == CommandLine::Action::Error) {
        // The error line, then the full help, go to standard error, and the start ends with exit
        // code 1.
        std::fprintf(stderr, "%s\n%s", qPrintable(cl.error), qPrintable(HelpText(program)));
        outcome.exitCode = 1;
        return outcome;
    }
    // An empty folderError means the folder was entered, or was not asked for.
    if (cl.userFolder) outcome.folderError = EnterUserFolder(program);
    // The box says where the files go now: the folder the program was started in.
    if (!outcome.folderError.isEmpty())
        outcome.folderError +=
            QStringLiteral("\rWorking in the folder %1 instead.").arg(QDir::toNativeSeparators(QDir::currentPath()));
    return outcome;
}
