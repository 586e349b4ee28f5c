/*
 * Simulates serial ports for tests. `SimSerialPorts` keeps state for each COM number (present,
 * busy, DSR, RTS, bytes written, opens, bauds) and every link it created. A `SimSerialLink` opens
 * a port by number and refuses one that is missing, held by another link, or busy. Bytes written
 * are recorded and passed to the attached DeviceBus. The bus replies through `toHost` into the
 * input of whichever link has that port open at that moment. `remove` and `setDsr` reach that link
 * to signal a loss or a DSR change.
 */
#include "sim/simlink.h"

SimSerialPorts::SimSerialPorts() = default;
SimSerialPorts::~SimSerialPorts() {
    // The buses' callbacks capture this object, so they are cleared before it goes away.
    for (auto& p : ports_)
        if (p.bus) p.bus->toHost = nullptr;
}

SerialLink* SimSerialPorts::create(QObject* parent) {
    auto* l = new SimSerialLink(this, parent);
    links_.append(l);
    return l;
}

void SimSerialPorts::attach(int com, DeviceBus* bus) {
    Port& p = ports_[com];
    p.exists = true;
    p.bus = bus;
    // The open link is looked up at each delivery: replies reach a link opened after `attach`, and
    // they are dropped while no link has the port open.
    bus->toHost = [this, com](const QByteArray& bytes) {
        if (auto* l = openLink(com)) l->arrive(bytes);
    };
}

// A port that can be opened but has no device behind it.
void SimSerialPorts::addEmptyPort(int com) { ports_[com].exists = true; }

void SimSerialPorts::setBusy(int com, bool busy) {
    ports_[com].exists = true;
    ports_[com].busy = busy;
}

void SimSerialPorts::remove(int com) {
    ports_[com].exists = false;
    // The link holding the port closes and emits `lost`.
    if (auto* l = openLink(com)) l->vanish();
}

void SimSerialPorts::setDsr(int com, bool on) {
    Port& p = ports_[com];
    // Only a change notifies the open link.
    if (p.dsr == on) return;
    p.dsr = on;
    if (auto* l = openLink(com)) l->dsrFlipped();
}

QByteArray SimSerialPorts::writtenBytes(int com) const {
    QByteArray all;
    for (const auto& c : ports_.value(com).written) all += c;
    return all;
}

QList<QByteArray> SimSerialPorts::writtenLines(int com) const {
    QList<QByteArray> lines;
    QByteArray cur;
    for (char c : writtenBytes(com)) {
        // A CR starts the line afresh, so each line runs from its last CR to the LF, and bytes
        // after the last LF are left out. "junk\rA\n\rB" gives only "\rA\n".
        if (c == '\r') cur.clear();
        cur.append(c);
        if (c == '\n') {
            lines.append(cur);
            cur.clear();
        }
    }
    return lines;
}

bool SimSerialPorts::rs485(int com) const {
    const SimSerialLink* l = openLink(com);
    return l && l->rs485();
}

SimSerialLink* SimSerialPorts::openLink(int com) const {
    // Null entries are skipped; the first open link on that number counts.
    for (const auto& l : links_)
        if (l && l->isOpen() && l->comNumber() == com) return l;
    return nullptr;
}

SimSerialLink::SimSerialLink(SimSerialPorts* ports, QObject* parent) : SerialLink(parent), ports_(ports) {}

void SimSerialLink::open(int comNumber, int baud) {
    // Closing first keeps this link from finding itself as the holder below.
    if (open_) close();
    com_ = comNumber;
    baud_ = baud;
    const std::string name = "COM" + std::to_string(comNumber);
    // An unknown number yields a default Port, which does not exist, so it is refused. Checks run
    // in order: present, held by a link, busy.
    const auto& p = ports_->ports_.value(comNumber);
    if (!p.exists) throw SerialError(SerialError::NoSuchPort, name + ": no such port");
    if (const SimSerialLink* holder = ports_->openLink(comNumber))
        throw SerialError::InUseByLink(name + ": ", comNumber, *holder);
    if (p.busy) throw SerialError::InUseElsewhere(name + ": ", {});
    open_ = true;
    dtr_ = false;
    input_.clear();
    resetEvents();
    // Only successful opens are counted and their bauds recorded.
    auto& mp = ports_->ports_[comNumber];
    ++mp.opens;
    mp.bauds.append(baud);
}

void SimSerialLink::close() {
    open_ = false;
    dtr_ = false;
    input_.clear();
    resetEvents();
}

void SimSerialLink::write(const QByteArray& bytes) {
    if (!open_) throw SerialError::NotOpen(com_);
    auto& p = ports_->ports_[com_];
    // In RS-485 mode the line is driven only while the bytes go out.
    if (rs485_) p.rts = true;
    p.written.append(bytes);
    const bool during = p.rts;
    if (rs485_) p.rts = false;
    p.rtsAround.append({during, p.rts});
    // The bus gets the bytes only after they are recorded.
    if (p.bus) p.bus->receiveFromHost(bytes);
}

QByteArray SimSerialLink::read(qint64 maxBytes) {
    // Takes up to `maxBytes` from the front and keeps the rest for later reads.
    const QByteArray out = input_.left(maxBytes);
    input_.remove(0, out.size());
    return out;
}

// A closed link reports no DSR, whatever the port's state.
bool SimSerialLink::dsr() const { return open_ && ports_->dsr(com_); }

void SimSerialLink::arrive(const QByteArray& bytes) {
    // Bytes for a closed link are dropped, not buffered.
    if (!open_) return;
    input_ += bytes;
    noteIncoming(bytes);
}

void SimSerialLink::vanish() {
    // A link that is already closed emits nothing.
    if (!open_) return;
    close();
    emit lost();
}
