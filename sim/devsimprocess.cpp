/*
 * Runs devsim as a child process with its standard output and standard error kept apart. `start`
 * reads the "NAME PATH" lines devsim prints and records each path by name until "ready" arrives,
 * so `path` gives answers only after `start` has succeeded. `command` writes one line to the
 * child's standard input and collects the answer from its standard error. The destructor first
 * asks the child to end, then kills it.
 */
#include "sim/devsimprocess.h"

#include <QElapsedTimer>

DevsimProcess::~DevsimProcess() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.terminate();
        // The second wait below collects a killed child, so none is left running after the
        // destructor.
        if (!proc_.waitForFinished(3000)) proc_.kill();
        proc_.waitForFinished(3000);
    }
}

bool DevsimProcess::start(int timeoutMs) {
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start(program_, args_);
    if (!proc_.waitForStarted(timeoutMs)) {
        error_ = proc_.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    QByteArray buf;
    while (t.elapsed() < timeoutMs) {
        // The loop ends early only when nothing came and the child has exited; a silent child that
        // is still running keeps the loop going until the timeout.
        if (!proc_.waitForReadyRead(200) && proc_.state() == QProcess::NotRunning) break;
        buf += proc_.readAllStandardOutput();
        for (;;) {
            const int nl = buf.indexOf('\n');
            if (nl < 0) break;
            const QString line = QString::fromLocal8Bit(buf.left(nl)).trimmed();
            buf.remove(0, nl + 1);
            if (line == QLatin1String("ready")) return true;
            const int sp = line.indexOf(QLatin1Char(' '));
            // Lines without a space, or starting with one, are skipped. Any bytes after "ready"
            // stay unread in the local buffer and are lost.
            if (sp > 0) paths_.insert(line.left(sp), line.mid(sp + 1));
        }
    }
    // Reached on timeout or early exit: whatever devsim said on standard error becomes the error
    // text.
    error_ = QString::fromLocal8Bit(proc_.readAllStandardError());
    if (error_.isEmpty()) error_ = QStringLiteral("no 'ready' from devsim");
    return false;
}

QString DevsimProcess::command(const QString& line, int timeoutMs) {
    proc_.write((line + QLatin1Char('\n')).toLocal8Bit());
    QElapsedTimer t;
    t.start();
    QByteArray said;
    // The wait stops at the first newline, so an answer is one line; it also stops if the child
    // has exited.
    while (!said.contains('\n') && t.elapsed() < timeoutMs && proc_.state() == QProcess::Running) {
        proc_.waitForReadyRead(50);  // wakes for standard output only: standard error is polled
        said += proc_.readAllStandardError();
    }
    return QString::fromLocal8Bit(said).trimmed();
}
