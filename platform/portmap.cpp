/*
 * Turns a COM number into a device path and tells a technician whether that device can serve as a
 * serial line. MapComPort picks the device from an environment variable, then a link in the user's
 * port folder, then /dev/ttyS<n-1>. WhyNotASerialLine checks the device with stat, access, its
 * sysfs class and a scan of /proc before it ever opens it. It falls back to a brief non-blocking
 * open only as the last step. Inspect gathers all of this into a ComPortState, and ComPortsReport
 * lays COM1 to COM16 out as a padded text table with advice underneath.
 */
#include "platform/portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

QString ComPortLinksFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tankcfg/dosdevices");
}

ComPortMapping MapComPort(int comNumber) {
    ComPortMapping m;
    const QByteArray var = "SERIAL_COM" + QByteArray::number(comNumber);
    // qEnvironmentVariableIsSet is true even for an empty value, so an empty SERIAL_COM3 ends the
    // search with an empty device, meaning no such port, instead of falling through to the link or
    // the default.
    if (qEnvironmentVariableIsSet(var.constData())) {
        m.source = ComPortMapping::Source::Environment;
        m.origin = QString::fromLatin1(var);
        m.device = qEnvironmentVariable(var.constData());
        return m;
    }
    // Wine writes the links in lower case; a technician may well type them in capitals.
    const QDir folder(ComPortLinksFolder());
    for (const QString& name : {QStringLiteral("com%1"), QStringLiteral("COM%1")}) {
        const QFileInfo link(folder.filePath(name.arg(comNumber)));
        // Only a symbolic link counts; a plain file named com3 in the folder is passed over and
        // the search continues.
        if (!link.isSymLink()) continue;
        m.source = ComPortMapping::Source::UserLink;
        m.origin = link.filePath();
        // As the link says, not resolved further: a /dev/serial/by-id name stays the name the
        // technician chose, and is itself a link that follows the adapter from plug to plug.
        m.device = link.symLinkTarget();
        return m;
    }
    // The fallback is off by one, so COM1 maps to /dev/ttyS0 and COM3 to /dev/ttyS2.
    m.device = QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
    return m;
}

QString ComDeviceGroup(const QString& device) {
    struct stat st {};
    // A device that is missing, or owned by group 0, gives no useful group, so these cases fall
    // through to dialout.
    if (!device.isEmpty() && ::stat(QFile::encodeName(device).constData(), &st) == 0 && st.st_gid != 0) {
        if (const group* g = ::getgrgid(st.st_gid); g && g->gr_name && *g->gr_name)
            return QString::fromLocal8Bit(g->gr_name);
    }
    return QStringLiteral("dialout");
}

QString JoinGroupAdvice(const QString& device) {
    return QStringLiteral("join the %1 group: sudo usermod -aG %1 $USER, then log in again")
        .arg(ComDeviceGroup(device));
}

QString NonDeviceKind(const QString& device) {
    struct stat st {};
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0) return {};
    // stat follows links, so this sees the kind of the final target and never a link itself.
    switch (st.st_mode & S_IFMT) {
    case S_IFCHR: return {};
    case S_IFDIR: return QStringLiteral("a directory");
    case S_IFREG: return QStringLiteral("a regular file");
    case S_IFIFO: return QStringLiteral("a FIFO");
    case S_IFSOCK: return QStringLiteral("a socket");
    case S_IFBLK: return QStringLiteral("a block device");
    default: return QStringLiteral("no device");
    }
}

namespace {
using Dir = std::unique_ptr<DIR, int (*)(DIR*)>;

QString ProgramOf(const QByteArray& proc) {
    // The name it was started by; the kernel's short name where the command line is hidden.
    QFile cmdline(QString::fromLatin1(proc + "/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // Only the first NUL-separated argument is used, so "/usr/bin/minicom\0-D\0..." gives
        // "minicom". Kernel threads have an empty cmdline, so they use comm instead.
        const QByteArray first = cmdline.read(4096).split('\0').value(0);
        if (!first.isEmpty()) return QFileInfo(QString::fromLocal8Bit(first)).fileName();
    }
    QFile comm(QString::fromLatin1(proc + "/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
}
}  // namespace

std::optional<DeviceUser> OtherProcessUsing(const QString& device) {
    // The links in /proc/<pid>/fd name what each descriptor leads to; read, never followed, so a
    // descriptor on a hung network file cannot stall the search.
    const QByteArray target = QFile::encodeName(QFileInfo(device).canonicalFilePath());
    if (target.isEmpty()) return std::nullopt;
    const Dir proc(::opendir("/proc"), ::closedir);
    if (!proc) return std::nullopt;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    while (const dirent* p = ::readdir(proc.get())) {
        const QByteArray pid(p->d_name);
        // Only all-digit entries in /proc are processes. Our own pid is skipped so that a port
        // this program holds does not name itself.
        if (pid.isEmpty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            pid == self)
            continue;
        const QByteArray where = "/proc/" + pid;
        // Other users' descriptors are closed to us.
        const Dir fds(::opendir((where + "/fd").constData()), ::closedir);
        if (!fds) continue;
        while (const dirent* f = ::readdir(fds.get())) {
            char buf[4096];
            // readlinkat does not add a terminating NUL, so the returned length n sets the size of
            // the compared text.
            const ssize_t n = ::readlinkat(::dirfd(fds.get()), f->d_name, buf, sizeof buf);
            if (n > 0 && QByteArray(buf, int(n)) == target) return DeviceUser{ProgramOf(where), pid.toLongLong()};
        }
    }
    return std::nullopt;
}

int TerminalOpenError(const QString& device) {
    // O_NOCTTY keeps the port from becoming our controlling terminal. O_NONBLOCK lets the open
    // return at once even without carrier.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal ? 0 : ENOTTY;
}

namespace {
constexpr QLatin1String kDenied("permission denied");

// The kernel's class of a character device ("tty", "mem", ...); empty where it registers none,
// as for pseudo-terminals.
QString DeviceClass(const QByteArray& path) {
    struct stat st {};
    // The device numbers pick the sysfs entry; for example, 4:64 reads
    // /sys/dev/char/4:64/subsystem, and the last part of that link's target is the class name.
    if (::stat(path.constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
    const QFileInfo subsystem(
        QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major(st.st_rdev)).arg(minor(st.st_rdev)));
    return subsystem.isSymLink() ? QFileInfo(subsystem.symLinkTarget()).fileName() : QString();
}
}  // namespace

QString WhyNotASerialLine(const QString& device) {
    if (const QString kind = NonDeviceKind(device); !kind.isEmpty()) return kind;
    const QByteArray path = QFile::encodeName(device);
    // access checks the real user's rights without opening, so a denied port is reported before
    // any other checks run.
    if (::access(path.constData(), R_OK | W_OK) != 0) return kDenied;
    // Told without opening where the kernel says what the device is: /dev/null is open in every
    // shell, which is no reason to call it in use.
    if (const QString cls = DeviceClass(path); !cls.isEmpty() && cls != QLatin1String("tty"))
        return QStringLiteral("not a terminal");
    // This check comes before the open, so a port another program holds is never opened and its
    // modem lines are left untouched.
    if (const auto user = OtherProcessUsing(device))
        return QStringLiteral("in use by %1 (process %2)").arg(user->program).arg(user->pid);
    switch (const int error = TerminalOpenError(device)) {
    case 0: return {};
    case ENOTTY: return QStringLiteral("not a terminal");
    case EBUSY: return QStringLiteral("in use");
    case EACCES:
    case EPERM: return kDenied;
    // Any other errno is reported as the C library's text in lower case, for example "no such
    // device".
    default: return QString::fromLocal8Bit(std::strerror(error)).toLower();
    }
}

namespace {
QString UsbText(const QSerialPortInfo& info) {
    QStringList parts;
    if (!info.description().isEmpty()) parts << info.description();
    // A manufacturer equal to the description would only repeat it, so it is left out.
    if (!info.manufacturer().isEmpty() && info.manufacturer() != info.description()) parts << info.manufacturer();
    // Ids print as four-digit, zero-padded hex, so vendor 0x403 and product 0x6001 give
    // "0403:6001".
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        parts << QStringLiteral("%1:%2")
                     .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                     .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
    if (!info.serialNumber().isEmpty()) parts << QStringLiteral("serial ") + info.serialNumber();
    return parts.join(QStringLiteral(", "));
}

QString UsbTextFor(const QString& canonicalDevice, const QList<QSerialPortInfo>& ports) {
    for (const QSerialPortInfo& info : ports) {
        const QString where = QFileInfo(info.systemLocation()).canonicalFilePath();
        // An adapter whose location does not resolve is skipped, so an empty path cannot match.
        if (!where.isEmpty() && where == canonicalDevice) return UsbText(info);
    }
    return {};
}

ComPortState Inspect(int comNumber, const QList<QSerialPortInfo>& ports) {
    ComPortState s;
    s.comNumber = comNumber;
    s.mapping = MapComPort(comNumber);
    // An early return leaves exists and mayOpen false and whyNot empty. The report shows this as
    // "no" and "-".
    if (s.mapping.device.isEmpty()) return s;
    const QFileInfo dev(s.mapping.device);
    s.exists = dev.exists();
    if (!s.exists) return s;
    s.whyNot = WhyNotASerialLine(s.mapping.device);
    s.mayOpen = s.whyNot.isEmpty();
    s.usb = UsbTextFor(dev.canonicalFilePath(), ports);
    return s;
}

QString SourceText(const ComPortMapping& m) {
    switch (m.source) {
    case ComPortMapping::Source::Environment: return m.origin;
    case ComPortMapping::Source::UserLink: return QStringLiteral("link ") + QFileInfo(m.origin).fileName();
    case ComPortMapping::Source::Default: break;
    }
    return QStringLiteral("default");
}
}  // namespace

// Each call asks the system for the port list again; ComPortsReport fetches the list once and
// shares it across all sixteen rows.
ComPortState InspectComPort(int comNumber) { return Inspect(comNumber, QSerialPortInfo::availablePorts()); }

QString ComPortsReport() {
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const QString dash = QStringLiteral("-");
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("Port"), QStringLiteral("Device"), QStringLiteral("Set by"),
                    QStringLiteral("Exists"), QStringLiteral("May open"), QStringLiteral("USB adapter")});
    QString deniedDevice;
    for (int n = 1; n <= 16; ++n) {
        const ComPortState s = Inspect(n, ports);
        const bool none = s.mapping.device.isEmpty();
        rows.push_back({QStringLiteral("COM%1").arg(n), none ? QStringLiteral("(none)") : s.mapping.device,
                        SourceText(s.mapping), s.exists ? QStringLiteral("yes") : QStringLiteral("no"),
                        !s.exists   ? dash
                        : s.mayOpen ? QStringLiteral("yes")
                                    : QStringLiteral("no, ") + s.whyNot,
                        s.usb.isEmpty() ? dash : s.usb});
        // Only the first denied device is kept. Its group is the one named in the advice below the
        // table.
        if (s.whyNot == kDenied && deniedDevice.isEmpty()) deniedDevice = s.mapping.device;
    }
    // Each column's width is the longest cell in it, header included; for example, "COM16" makes
    // the Port column 5 wide.
    std::vector<qsizetype> width(rows.front().size(), 0);
    for (const QStringList& r : rows)
        for (qsizetype c = 0; c < r.size(); ++c) width[size_t(c)] = std::max(width[size_t(c)], r[c].size());
    QString out;
    for (const QStringList& r : rows) {
        QString line;
        for (qsizetype c = 0; c < r.size(); ++c)
            line += c + 1 < r.size() ? r[c].leftJustified(width[size_t(c)] + 2) : r[c];
        out += line.trimmed() + QLatin1Char('\n');
    }
    out += QStringLiteral(
               "\nCOM<n> is the device named by SERIAL_COM<n>, else the target of the link com<n> in\n"
               "%1, else /dev/ttyS<n-1>.\n"
               "Map a USB adapter by its stable name, for example:\n"
               "  mkdir -p %1\n"
               "  ln -sfn /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0 %1/com3\n")
               .arg(ComPortLinksFolder());
    // The group advice is added only when at least one port was denied for this user.
    if (!deniedDevice.isEmpty())
        out += QStringLiteral("\nTo open the ports marked \"no, %1\" under \"May open\",\n%2.\n")
                   .arg(kDenied, JoinGroupAdvice(deniedDevice));
    return out;
}
