/*
 * Turns a spec "kind[:arg...]" into a device model through a table of kinds built once. Each kind
 * has a name, a help line and a factory that checks its own arguments and returns null when they
 * are bad. `CreateDeviceModel` picks the kind by the spec's first field and adds the help line to
 * its error text. `MoveFloats` parses a typed command and sets the float levels of every probe at
 * one address on the given buses.
 */
#include "sim/models.h"

#include <array>
#include <optional>

#include "sim/consolemodel.h"
#include "sim/consoleprobe.h"
#include "sim/identprobe.h"
#include "sim/ostrelprobe.h"

namespace {
// A missing argument gives `dflt` and leaves `*ok` alone; an unparsable one sets `*ok` to false;
// `*ok` is never set to true here. With "identprobe" alone the address is 0, and with
// "identprobe:x" the result is null.
int intArg(const QStringList& args, int i, int dflt, bool* ok) {
    if (i >= args.size()) return dflt;
    bool good = false;
    const int v = args[i].toInt(&good);
    if (!good) *ok = false;
    return v;
}
}  // namespace

const std::vector<ModelKind>& DeviceModelKinds() {
    // A function-local static: built on the first call and shared by every later one.
    static const std::vector<ModelKind> kinds = {
        {"identprobe", "identprobe:ADDR  a probe that only answers identify",
         [](const QStringList& a) -> std::unique_ptr<DeviceModel> {
             bool ok = true;
             const int addr = intArg(a, 0, 0, &ok);
             if (!ok || addr < 0 || addr > 15) return nullptr;
             return std::make_unique<IdentProbe>(addr);
         }},
        {"probe",
         "probe:ADDR[:SPEED[:LENGTH]]  a probe in the probe program's dialect (speed m/s, length mm; unset: FF FF FF "
         "FF)",
         [](const QStringList& a) -> std::unique_ptr<DeviceModel> {
             bool ok = true;
             const int addr = intArg(a, 0, 0, &ok);
             // Unlike identprobe, this kind requires an address, and more than three arguments are
             // refused.
             if (!ok || a.isEmpty() || addr < 0 || addr > 15 || a.size() > 3) return nullptr;
             std::optional<double> speed, length;
             // An unset speed or length reaches OstrelProbe as an empty optional. "probe:3:" gives
             // an empty second argument, which fails to parse and yields null.
             if (a.size() > 1) speed = a[1].toDouble(&ok);
             if (ok && a.size() > 2) length = a[2].toDouble(&ok);
             if (!ok) return nullptr;
             return std::make_unique<OstrelProbe>(addr, speed, length);
         }},
        {"consoleprobe",
         "consoleprobe:ADDR[:SPEED]  a probe in the console program's dialect (speed m/s, 3000 when not given)",
         [](const QStringList& a) -> std::unique_ptr<DeviceModel> {
             bool ok = true;
             const int addr = intArg(a, 0, 0, &ok);
             if (!ok || a.isEmpty() || addr < 0 || addr > 15 || a.size() > 2) return nullptr;
             double speed = 3000.0;
             if (a.size() > 1) speed = a[1].toDouble(&ok);
             // The negated comparison also refuses a NaN, along with zero and negative speeds.
             if (!ok || !(speed > 0)) return nullptr;
             return std::make_unique<ConsoleProbe>(addr, speed);
         }},
        {"leakmodule", "leakmodule:ADDR  a leak read module",
         [](const QStringList& a) -> std::unique_ptr<DeviceModel> {
             bool ok = true;
             const int addr = intArg(a, 0, 0, &ok);
             // Exactly one argument: the address.
             if (!ok || a.size() != 1 || addr < 0 || addr > 15) return nullptr;
             return std::make_unique<LeakModule>(addr);
         }},
        {"console", "console  the tank console (terminal) on the terminal link",
         [](const QStringList& a) -> std::unique_ptr<DeviceModel> {
             // "console:" splits into one empty argument and is refused, as is any other argument.
             if (!a.isEmpty()) return nullptr;
             return std::make_unique<ConsoleModel>();
         }},
    };
    return kinds;
}

std::unique_ptr<DeviceModel> CreateDeviceModel(const QString& spec, QString* error) {
    // Split without skipping empty parts, so "identprobe:" passes an empty address on, and it
    // fails to parse.
    QStringList parts = spec.split(QLatin1Char(':'));
    const QString name = parts.takeFirst();
    for (const auto& k : DeviceModelKinds()) {
        // The first kind with that name decides; a failing factory does not fall through to
        // another kind.
        if (name != QLatin1String(k.name)) continue;
        auto m = k.make(parts);
        if (!m && error) *error = QStringLiteral("bad arguments in '%1' (%2)").arg(spec, QLatin1String(k.help));
        return m;
    }
    if (error) *error = QStringLiteral("no device model named '%1'").arg(name);
    return nullptr;
}

QString MoveFloats(const QList<DeviceBus*>& buses, const QString& command) {
    const QStringList words = command.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = words.size() == 2 || words.size() == 3;
    // The address is parsed only when the word count is right; otherwise `ok` is already false.
    const int addr = ok ? words[0].toInt(&ok) : -1;
    std::array<std::optional<double>, 2> levels;
    // This stops at the first level that fails to parse or lies outside 0..LengthMm. "3 4100" is
    // refused because 4100 is above 4000.
    for (int i = 1; ok && i < words.size(); ++i) {
        const double mm = words[i].toDouble(&ok);
        ok = ok && mm >= 0 && mm <= ProbeCore::LengthMm;
        levels[size_t(i - 1)] = mm;
    }
    // At this point `levels[0]` is always set, because at least two words passed.
    if (!ok || addr < 0 || addr > 15)
        return QStringLiteral(
                   "'%1' is no command: type ADDRESS LEVEL [WATER-LEVEL], an address 0 to 15 and levels "
                   "0 to %2 mm")
            .arg(command.trimmed())
            .arg(ProbeCore::LengthMm);
    bool moved = false;
    // Every matching probe on every bus moves, not only the first one found.
    for (DeviceBus* bus : buses)
        for (const auto& d : bus->devices())
            if (auto* probe = dynamic_cast<ProbeCore*>(d.get()); probe && probe->address() == addr) {
                probe->setLevel(1, *levels[0]);
                // With one level given, the water float keeps its place.
                if (levels[1]) probe->setLevel(2, *levels[1]);
                moved = true;
            }
    if (!moved) return QStringLiteral("no probe at address %1").arg(addr);
    QString text = QStringLiteral("probe %1: fuel float at %2 mm").arg(addr).arg(*levels[0]);
    if (levels[1]) text += QStringLiteral(", water float at %1 mm").arg(*levels[1]);
    return text;
}
