// devsim: serves simulated devices on pseudo-terminals in real time.
//   devsim [--pace] [--latency MS] [--until-stdin-closes] [--commands FILE] NAME=MODEL[,MODEL...] ...
// e.g. devsim COM1=identprobe:3,identprobe:12
// Prints "NAME PATH" for every port, then "ready", and serves until stdin closes or it is killed.
// With --commands it reads commands from FILE (the terminal it runs in: /dev/tty) while it
// serves, one a line, and answers each on standard error: "ADDRESS LEVEL [WATER-LEVEL]" moves
// a probe's floats, so that a technician can try a calibration against it.
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

#include "platform/services.h"
#include "sim/busdevice.h"
#include "sim/models.h"
#include "sim/pty.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Services::installReal();
    QStringList args = app.arguments().mid(1);
    int pace = 0;
    if (args.removeAll(QStringLiteral("--pace"))) pace = 9600;
    const bool watchStdin = args.removeAll(QStringLiteral("--until-stdin-closes")) > 0;
    // --latency MS: every device answers this long after a request (default: the model's own).
    int latency = -1;
    if (const int i = args.indexOf(QStringLiteral("--latency")); i >= 0 && i + 1 < args.size()) {
        bool ok = false;
        latency = args[i + 1].toInt(&ok);
        if (!ok || latency < 0) {
            std::fprintf(stderr, "devsim: --latency wants milliseconds, got '%s'\n", qPrintable(args[i + 1]));
            return 2;
        }
        args.remove(i, 2);
    }
    QString commandFile;
    if (const int i = args.indexOf(QStringLiteral("--commands")); i >= 0 && i + 1 < args.size()) {
        commandFile = args[i + 1];
        args.remove(i, 2);
    }
    if (args.isEmpty() || args.contains(QStringLiteral("--help"))) {
        std::fprintf(stderr,
                     "usage: devsim [--pace] [--latency MS] [--until-stdin-closes] [--commands FILE] "
                     "NAME=MODEL[,MODEL...] ...\nmodels:\n");
        for (const auto& k : DeviceModelKinds()) std::fprintf(stderr, "  %s\n", k.help);
        std::fprintf(stderr,
                     "commands, one a line from FILE:\n  ADDRESS LEVEL [WATER-LEVEL]  moves the floats of the "
                     "probes at ADDRESS to these levels, mm above the bottom of a %g mm probe\n",
                     ProbeCore::LengthMm);
        return args.isEmpty() ? 2 : 0;
    }
    int commandFd = -1;
    if (!commandFile.isEmpty()) {
        // Started in the background, a read of the terminal would stop the whole simulator;
        // ignored, it fails instead, and only the commands end.
        std::signal(SIGTTIN, SIG_IGN);
        commandFd = ::open(QFile::encodeName(commandFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (commandFd < 0) {
            std::fprintf(stderr, "devsim: cannot read commands from %s: %s\n", qPrintable(commandFile),
                         std::strerror(errno));
            return 2;
        }
    }
    QList<DeviceBus*> buses;
    QTextStream out(stdout);
    for (const QString& a : args) {
        const int eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "devsim: expected NAME=MODEL, got '%s'\n", qPrintable(a));
            return 2;
        }
        auto* bus = new DeviceBus(&app);
        buses << bus;
        bus->paceBaud = pace;
        for (const QString& spec : a.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QString err;
            auto m = CreateDeviceModel(spec, &err);
            if (!m) {
                std::fprintf(stderr, "devsim: %s\n", qPrintable(err));
                return 2;
            }
            if (latency >= 0) m->latencyMs = latency;
            bus->addDevice(std::move(m));
        }
        auto* ep = new PtyEndpoint(bus, &app);
        QString err;
        if (!ep->start(&err)) {
            std::fprintf(stderr, "devsim: cannot make a pseudo-terminal: %s\n", qPrintable(err));
            return 1;
        }
        out << a.left(eq) << ' ' << ep->devicePath() << Qt::endl;
    }
    out << "ready" << Qt::endl;
    if (watchStdin) {
        auto* n = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, [&app] {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0) app.quit();
        });
    }
    if (commandFd >= 0) {
        auto* n = new QSocketNotifier(commandFd, QSocketNotifier::Read, &app);
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(n, &QSocketNotifier::activated, &app, [n, commandFd, pending, buses] {
            char buf[256];
            const ssize_t got = ::read(commandFd, buf, sizeof buf);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
            if (got <= 0) {  // the end of the commands (Ctrl-D on a terminal), or the file failed
                n->setEnabled(false);
                return;
            }
            pending->append(buf, got);
            for (qsizetype nl; (nl = pending->indexOf('\n')) >= 0;) {
                const QString line = QString::fromLocal8Bit(pending->left(nl)).trimmed();
                pending->remove(0, nl + 1);
                if (line.isEmpty()) continue;
                std::fprintf(stderr, "devsim: %s\n", qPrintable(MoveFloats(buses, line)));
            }
            // A line without an end that grows past any command is not one: drop it.
            if (pending->size() > 1024) pending->clear();
        });
    }
    return app.exec();
}
