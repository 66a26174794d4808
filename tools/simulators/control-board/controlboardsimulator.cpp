/*
 * Plays the control board over TCP. Each connection feeds its bytes to its own cutter, handleFrame
 * decides on every whole frame, and reply sends the answer, which the test knobs can delay, split,
 * garble or lose. applyControl changes the simulated state and replyPayload reads it, while a 100
 * ms timer moves zoom, focus, pan, tilt and laser on. m_controlOwner says who may control: 0
 * nobody yet, -1 an outside holder, -2 a claim left by a lost link, otherwise a connection number.
 * Delayed answers look their connection up by number, since it may be gone by then.
 */
#include "controlboardsimulator.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cmath>

namespace GvSim {

namespace {

constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr int TickMs = 100;
// Zoom runs from 0 to the optical end, or on to the digital end while digital zoom is on.
constexpr quint16 ZoomOpticalEnd = 16384;
constexpr quint16 ZoomDigitalEnd = 31424;
// Near is the larger number, so a positive focus speed, which lowers the position in tick, moves
// towards far.
constexpr quint16 FocusNear = 61440;
constexpr quint16 FocusFar = 4096;

// Clamps in 64 bits before narrowing, so a sum cannot wrap: zoom 1000 less 3000 gives -2000 and
// becomes 0, not 63536. Both limits must fit T.
template <typename T>
T bounded(qint64 value, qint64 low, qint64 high)
{
    return static_cast<T>(qBound(low, value, high));
}

} // namespace

ControlBoardSimulator::ControlBoardSimulator(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Lets the frame type travel through queued signal connections.
    qRegisterMetaType<GvSim::ControlBoardSimulator::ReceivedFrame>("GvSim::ControlBoardSimulator::ReceivedFrame");
    m_errorLog = {{120, 11}, {345, 21}, {400, 13}, {512, 91}, {777, 10}};
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &ControlBoardSimulator::onNewConnection);
    m_tickTimer.setInterval(TickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &ControlBoardSimulator::tick);
    // The state moves from here on, even before listen is called.
    m_tickTimer.start();
}

ControlBoardSimulator::~ControlBoardSimulator()
{
    // Aborting the sockets leads to onDisconnected, which takes connections out of the map;
    // whatever is still there is freed below.
    close();
    for (Connection *connection : qAsConst(m_connections))
        delete connection->socket;
    qDeleteAll(m_connections);
    m_connections.clear();
}

bool ControlBoardSimulator::listen(quint16 port, const QHostAddress &address)
{
    if (!m_server->listen(address, port))
        return false;
    // Reports the real port, which differs from the argument when that was 0.
    emit listening(m_server->serverPort());
    return true;
}

void ControlBoardSimulator::close()
{
    m_server->close();
    // Closing the server stops new clients but leaves accepted sockets open.
    dropConnections();
}

quint16 ControlBoardSimulator::port() const
{
    return m_server->serverPort();
}

QHostAddress ControlBoardSimulator::address() const
{
    return m_server->serverAddress();
}

int ControlBoardSimulator::connectionCount() const
{
    return m_connections.size();
}

// Taking control overrides any present holder. Giving it back clears the outside holder's claim
// and leaves a connection's claim alone.
void ControlBoardSimulator::setControlTakenByOther(bool taken)
{
    if (taken)
        m_controlOwner = -1;
    else if (m_controlOwner == -1)
        m_controlOwner = 0;
}

ControlBoardSimulator::ControlHolder ControlBoardSimulator::controlHolder() const
{
    if (m_controlOwner == 0)
        return ControlFree;
    if (m_controlOwner == -2)
        return ControlHeldByLostLink;
    return m_controlOwner == -1 ? ControlHeldByOther : ControlHeldByConnection;
}

void ControlBoardSimulator::setCameraClimate(qint8 temperature, quint8 humidity, quint8 state)
{
    m_temperature = temperature;
    m_humidity = humidity;
    m_temperatureState = state;
}

void ControlBoardSimulator::setCameraPressure(quint16 pressure, quint8 state)
{
    m_pressure = pressure;
    m_pressureState = state;
}

void ControlBoardSimulator::setLaserReadout(quint16 hundredths, quint8 state)
{
    m_laserHundredths = hundredths;
    m_laserState = state;
    // A state of 2 set here then goes through the full ten ticks of warm-up.
    m_laserPoweringTicks = 0;
}

void ControlBoardSimulator::setSplitReplies(bool on, int delayMs)
{
    m_split = on;
    m_splitDelayMs = delayMs;
}

// While stalled, bytes wait in the sockets and cutters. Data that has already arrived raises no
// new readyRead, so ending the stall reads every connection by hand.
void ControlBoardSimulator::setStalled(bool on)
{
    m_stalled = on;
    if (!on) {
        const QList<Connection *> connections = m_connections.values();
        for (Connection *connection : connections)
            onReadyRead(connection);
    }
}

// Leaves out queries (kind 1) and the control-state poll (id 253, kind 0); refused control frames
// are included.
QList<ControlBoardSimulator::ReceivedFrame> ControlBoardSimulator::controlMessages() const
{
    QList<ReceivedFrame> result;
    for (const ReceivedFrame &frame : m_received) {
        if (frame.kind != 1 && !(frame.id == 253 && frame.kind == 0))
            result.append(frame);
    }
    return result;
}

QList<ControlBoardSimulator::ReceivedFrame> ControlBoardSimulator::framesWithId(quint8 id) const
{
    QList<ReceivedFrame> result;
    for (const ReceivedFrame &frame : m_received) {
        if (frame.id == id)
            result.append(frame);
    }
    return result;
}

// Counts open connections only, as a cutter's count goes away with its connection.
int ControlBoardSimulator::skippedBytes() const
{
    int total = 0;
    for (const Connection *connection : m_connections)
        total += connection->cutter.skippedBytes();
    return total;
}

// Bypasses reply, so the delay, split, garble and loss knobs do not touch these bytes.
void ControlBoardSimulator::sendRawToAll(const QByteArray &bytes)
{
    for (Connection *connection : qAsConst(m_connections)) {
        if (connection->socket)
            connection->socket->write(bytes);
    }
}

void ControlBoardSimulator::dropConnections()
{
    // Works on a copy, because abort can run onDisconnected, which changes the map.
    const QList<Connection *> connections = m_connections.values();
    for (Connection *connection : connections) {
        if (connection->socket)
            connection->socket->abort();
    }
}

void ControlBoardSimulator::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new Connection;
        // The number is also stored in m_controlOwner, so it must not be 0, -1 or -2.
        connection->number = m_nextConnection++;
        connection->socket = socket;
        m_connections.insert(connection->number, connection);
        const int number = connection->number;
        // Captures the number, not the pointer, which would dangle once onDisconnected has deleted
        // the connection.
        connect(socket, &QTcpSocket::readyRead, this, [this, number]() {
            if (Connection *c = m_connections.value(number))
                onReadyRead(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, number]() { onDisconnected(number); });
        emit clientConnected(number);
    }
}

void ControlBoardSimulator::onDisconnected(int number)
{
    Connection *connection = m_connections.take(number);
    // A number that was already removed is ignored, so the cleanup happens once.
    if (!connection)
        return;
    // The board frees the control of a tablet that went away, or keeps it for that tablet.
    if (m_controlOwner == number)
        m_controlOwner = m_keepClaimAfterDrop ? -2 : 0;
    // This runs inside the socket's own signal, so the socket must not be deleted right here.
    if (connection->socket)
        connection->socket->deleteLater();
    delete connection;
    emit clientDisconnected(number);
}

void ControlBoardSimulator::onReadyRead(Connection *connection)
{
    if (m_stalled || !connection->socket)
        return;
    // Handling a frame can drop the link and delete connection. The loop therefore checks the
    // saved number before it touches the cutter again.
    const int number = connection->number;
    connection->cutter.append(connection->socket->readAll());
    BoardFrame frame;
    while (m_connections.contains(number) && connection->cutter.next(frame)) {
        handleFrame(connection, frame);
        // Frames not yet cut stay in the cutter until the stall ends.
        if (m_stalled)
            break;
    }
}

// The first matching case wins: drop the link, stay silent, power off without answer, forced Nak,
// ignored query, query, control. Every frame is recorded, with accepted telling whether it was
// served.
void ControlBoardSimulator::handleFrame(Connection *connection, const BoardFrame &frame)
{
    ReceivedFrame record;
    record.id = frame.id;
    record.kind = frame.kind;
    record.numbered = frame.numbered;
    record.sequence = frame.sequence;
    record.payload = frame.payload;
    record.elapsedMs = m_clock.elapsed();
    record.connection = connection->number;

    if (m_dropOnId == frame.id) {
        record.accepted = false;
        // Recorded before the abort, which may delete connection.
        m_received.append(record);
        emit frameReceived(record);
        connection->socket->abort();
        return;
    }
    // Silent cases leave the state unchanged. The power-off case calls applyControl in its
    // condition, so a refused power-off falls through and gets its Nak below.
    if (m_noAck || m_silent || m_paused) {
        record.accepted = false;
    } else if (m_shutdownWithoutAck && frame.id == 16 && frame.kind == 0 && frame.payload == QByteArray(1, 10)
               && applyControl(connection, frame)) {
        // Off at once: no acknowledgement, and nothing ever after.
        m_silent = true;
    } else if (m_nakCount > 0) {
        // Uses up one forced refusal, for queries and control frames alike, before the frame can
        // change anything.
        --m_nakCount;
        record.accepted = false;
        reply(connection, QByteArray(1, Nak));
    } else if (frame.kind == 1 && m_queryReplyDelays.value(frame.id, 0) < 0) {
        // A board that ignores this query altogether.
        record.accepted = false;
    } else if (frame.kind == 1 || (frame.id == 253 && frame.kind == 0)) {
        // A query, or the control-state poll answered like one.
        BoardFrame answer;
        // Id, numbering and sequence repeat the request's, so the sender can pair them. The answer
        // has kind 1 even for the poll, which came as kind 0.
        answer.id = frame.id;
        answer.kind = 1;
        answer.numbered = frame.numbered;
        answer.sequence = frame.sequence;
        answer.payload = replyPayload(frame.id, connection->number);
        // An empty payload means an unknown id, except for 252, whose error log may really be
        // empty.
        if (frame.id != 253 && answer.payload.isEmpty() && frame.id != 252) {
            record.accepted = false;
            reply(connection, QByteArray(1, Nak));
        } else {
            QByteArray bytes;
            // The poll gets an Ack in front of its answer in any case, a query only with
            // m_ackQueries on.
            if (m_ackQueries || frame.kind == 0)
                bytes.append(Ack);
            bytes.append(answer.encode());
            reply(connection, bytes, frame.kind == 1 ? m_queryReplyDelays.value(frame.id, 0) : 0);
        }
    } else {
        record.accepted = applyControl(connection, frame);
        reply(connection, QByteArray(1, record.accepted ? Ack : Nak));
    }
    m_received.append(record);
    // Emitted last, so a listener finds the state changed and the record stored.
    emit frameReceived(record);
}

// Returns false for a Nak. The checks run in order: claim or release, right to control, payload
// length, then the value itself.
bool ControlBoardSimulator::applyControl(Connection *connection, const BoardFrame &frame)
{
    const QByteArray &p = frame.payload;
    const int owner = m_controlOwner;
    // While nobody holds the board, any connection may control it without a claim.
    const bool mayControl = owner == 0 || owner == connection->number;

    if (frame.id == 253 && frame.kind == 2) {
        if (p.size() < 1)
            return false;
        if (quint8(p.at(0)) == 0) { // claim
            // A returning tablet has a new connection number, so its lost claim is recognised by
            // its peer address.
            const QHostAddress address = connection->socket ? connection->socket->peerAddress() : QHostAddress();
            // The claim a lost link left behind goes back to its tablet.
            const bool ownLostClaim = owner == -2 && address == m_controlOwnerAddress;
            if (owner == -1 || (owner != 0 && owner != connection->number && !ownLostClaim))
                return false; // someone else holds it
            m_controlOwner = connection->number;
            m_controlOwnerAddress = address;
            return true;
        }
        // A release by someone who holds nothing is still accepted, but changes nothing.
        if (owner == connection->number)
            m_controlOwner = 0;
        return true;
    }

    if (!mayControl)
        return false;

    // These readers do not check the length; the test against need has to come before their first
    // use.
    const auto u8 = [&p](int i) { return quint8(p.at(i)); };
    const auto i8 = [&p](int i) { return qint8(p.at(i)); };
    const auto u16 = [&p](int i) { return quint16((quint8(p.at(i)) << 8) | quint8(p.at(i + 1))); };
    // The least payload length for each id; longer payloads pass. Id 17 needs two bytes as a
    // position (kind 2) but one as a speed.
    const int need = [&frame]() {
        switch (frame.id) {
        case 128:
        case 129:
        case 136:
            return 0;
        case 17:
            return frame.kind == 2 ? 2 : 1;
        case 34:
        case 36:
            return 2;
        case 52:
            return 4;
        case 146:
            return 4;
        default:
            return 1;
        }
    }();
    if (p.size() < need)
        return false;
    const quint16 zoomEnd = m_digitalZoom ? ZoomDigitalEnd : ZoomOpticalEnd;

    // Kind and id are packed into one key: kind 2 with id 17 gives 529, kind 0 with id 17 gives
    // 17.
    switch (frame.kind << 8 | frame.id) {
    case 0 << 8 | 16:
        // Power-off sets the state and tells listeners; stopping the program is up to them.
        if (u8(0) == 10) {
            m_poweredOff = true;
            m_cameraPower = 0;
            emit shutdownRequested();
        } else if (u8(0) <= 2) {
            m_cameraPower = u8(0);
        } else {
            return false;
        }
        return true;
    case 0 << 8 | 17:
        // A speed cancels a running move to a position, and the position case below cancels the
        // speed, so one of them drives the zoom.
        m_zoomSpeed = bounded<qint8>(i8(0), -100, 100);
        m_zoomTarget = -1;
        return true;
    case 2 << 8 | 17:
        m_zoomSpeed = 0;
        m_zoomTarget = qMin<int>(u16(0), zoomEnd);
        return true;
    case 2 << 8 | 18:
        m_digitalZoom = u8(0) != 0;
        // Brings a position in the digital range back to the optical end at once.
        if (!m_digitalZoom && m_zoom > ZoomOpticalEnd)
            m_zoom = ZoomOpticalEnd;
        return true;
    case 0 << 8 | 19:
        m_focusSpeed = bounded<qint8>(i8(0), -100, 100);
        return true;
    case 2 << 8 | 20:
        m_autoFocus = u8(0) != 0;
        return true;
    case 2 << 8 | 23:
        m_aeAuto = u8(0) != 0;
        // Going automatic resets the manual shutter steps; going manual switches defog and
        // enhancement off.
        if (m_aeAuto) {
            m_shutter = 0;
        } else {
            m_defog = false;
            m_enhancement = false;
        }
        return true;
    case 0 << 8 | 24:
        if (u8(0) == 0x81)
            ++m_shutter;
        else if (u8(0) == 0x01)
            --m_shutter;
        else
            return false;
        return true;
    case 2 << 8 | 25:
        m_defog = u8(0) != 0;
        return true;
    case 2 << 8 | 26:
        m_flip = u8(0) != 0;
        return true;
    case 2 << 8 | 27:
        m_stabilizer = u8(0) != 0;
        return true;
    case 2 << 8 | 34:
        // The two bytes are a signed number: 0xFF9C becomes -100. Pan and tilt jump to their
        // position at once, unlike zoom.
        m_pan = qint16(u16(0));
        return true;
    case 0 << 8 | 35:
        m_panSpeed = i8(0);
        return true;
    case 2 << 8 | 36:
        m_tilt = qint16(u16(0));
        return true;
    case 0 << 8 | 37:
        m_tiltSpeed = i8(0);
        return true;
    case 0 << 8 | 38:
        m_lightIntensity = qMin<quint8>(u8(0), 100);
        return true;
    case 0 << 8 | 39:
        // In temperature state 2 the booster stays off, though the command is still acknowledged.
        m_booster = u8(0) != 0 && m_temperatureState != 2;
        return true;
    case 2 << 8 | 43:
        m_enhancement = u8(0) != 0;
        return true;
    case 0 << 8 | 44:
        if (u8(0)) {
            // A laser already in state 1 is left alone, so a repeated command does not restart its
            // warm-up.
            if (m_laserState != 1) {
                m_laserState = 2;
                m_laserPoweringTicks = 0;
            }
        } else {
            m_laserState = 0;
        }
        return true;
    case 2 << 8 | 52:
        m_distanceCounter = floatFromBe(p, 0);
        return true;
    case 0 << 8 | 85:
        m_locator = u8(0);
        return true;
    // Accepted and acknowledged without any effect on the state.
    case 0 << 8 | 128:
    case 0 << 8 | 129:
    case 0 << 8 | 136:
    case 2 << 8 | 146:
    case 2 << 8 | 152:
        return true;
    default:
        return false;
    }
}

// An id without a case leaves the payload empty, which handleFrame turns into a Nak.
QByteArray ControlBoardSimulator::replyPayload(quint8 id, int connection) const
{
    QByteArray out;
    // Keeps the low eight bits, so a temperature of -5 goes out as 0xFB.
    const auto byte = [&out](int value) { out.append(char(quint8(value))); };
    switch (id) {
    case 16: byte(m_cameraPower); break;
    case 17: out = beU16(m_zoom); break;
    case 18: byte(m_digitalZoom); break;
    case 19: out = beU16(m_focus); break;
    case 20: byte(m_autoFocus); break;
    case 23: byte(m_aeAuto); break;
    case 24: byte(m_shutter); break;
    case 25: byte(m_defog); break;
    case 26: byte(m_flip); break;
    case 27: byte(m_stabilizer); break;
    case 34: out = beU16(quint16(m_pan)); break;
    // 20 at rest, otherwise a value from the speed without its direction: 50 and -50 both give
    // 280.
    case 35: out = beU16(quint16(m_panSpeed ? 180 + 2 * std::abs(m_panSpeed) : 20)); break;
    case 36: out = beU16(quint16(m_tilt)); break;
    case 37: out = beU16(quint16(m_tiltSpeed ? 160 + 2 * std::abs(m_tiltSpeed) : 20)); break;
    case 38: byte(m_lightIntensity); break;
    case 39: byte(m_booster); break;
    case 40:
        byte(m_temperature);
        byte(m_humidity);
        byte(m_temperatureState);
        break;
    case 41:
        out = beU16(m_pressure);
        byte(m_pressureState);
        break;
    case 42: byte(m_battery); break;
    case 43: byte(m_enhancement); break;
    case 44:
        // The reading is 0 outside state 1, and state 3 is sent as 255.
        out = beU16(m_laserState == 1 ? m_laserHundredths : 0);
        byte(m_laserState == 3 ? 255 : m_laserState);
        break;
    case 49: out = beFloat(m_hourCounter); break;
    case 50: byte(m_readyState); break;
    case 51: byte(m_lightControlType); break;
    case 52: out = beFloat(m_distanceCounter); break;
    case 85: byte(m_locator); break;
    case 251: out = beFloat(m_inclination); break;
    case 252:
        // Four bytes an entry: time 345 with code 21 goes out as 01 59 00 15.
        for (const ErrorLogEntry &entry : m_errorLog) {
            out.append(beU16(entry.time));
            byte(0);
            byte(entry.code);
        }
        break;
    case 253: byte(controlStateFor(connection)); break;
    case 254:
        out = m_hardwareId.toLatin1();
        // The text ends with a zero byte, so the payload is not empty even when the text is.
        out.append('\0');
        break;
    case 255:
        out = m_softwareVersion.toLatin1();
        out.append('\0');
        break;
    default: break;
    }
    return out;
}

quint8 ControlBoardSimulator::controlStateFor(int connection) const
{
    Q_UNUSED(connection)
    // 1: control available; 0: held, by whoever.
    return m_controlOwner == 0 ? 1 : 0;
}

void ControlBoardSimulator::reply(Connection *connection, const QByteArray &bytes, int extraDelayMs)
{
    // Lost answers count too: with m_loseEveryNth at 3, answers 3, 6 and 9 vanish. The frame has
    // taken effect by then.
    ++m_answers;
    if (m_loseEveryNth > 0 && m_answers % m_loseEveryNth == 0) {
        ++m_lostAnswers;
        return;
    }
    QByteArray out = bytes;
    if (m_garble)
        out.prepend(char(0x55));
    const int number = connection->number;
    // Holds copies of the number and the bytes, as it may run after the connection has gone.
    const auto deliver = [this, number, out]() {
        if (!m_split || out.size() < 2) {
            writeNow(number, out);
            return;
        }
        // Five bytes go out as two and then three; a single Ack or Nak is not split.
        const int half = out.size() / 2;
        writeNow(number, out.left(half));
        const QByteArray rest = out.mid(half);
        QTimer::singleShot(m_splitDelayMs, this, [this, number, rest]() { writeNow(number, rest); });
    };
    // Each answer has its own timer, so one with a short delay can overtake an earlier one with a
    // long delay.
    const int delayMs = m_replyDelayMs + qMax(0, extraDelayMs);
    if (delayMs > 0)
        QTimer::singleShot(delayMs, Qt::PreciseTimer, this, deliver);
    else
        deliver();
}

void ControlBoardSimulator::writeNow(int number, const QByteArray &bytes)
{
    Connection *connection = m_connections.value(number);
    // The pause is checked at sending time, so a delayed answer that falls due during a pause is
    // dropped.
    if (connection && connection->socket && !m_paused) {
        connection->socket->write(bytes);
        // Sends now instead of waiting for the event loop, which helps keep split halves apart.
        connection->socket->flush();
    }
}

void ControlBoardSimulator::tick()
{
    ++m_ticks;
    const quint16 zoomEnd = m_digitalZoom ? ZoomDigitalEnd : ZoomOpticalEnd;
    // A target takes precedence over a speed. The last step is shortened to land on it: 0 to 7000
    // goes 3000, 6000, 7000.
    if (m_zoomTarget >= 0) {
        const int step = 3000;
        const int delta = m_zoomTarget - m_zoom;
        m_zoom = quint16(std::abs(delta) <= step ? m_zoomTarget : m_zoom + (delta > 0 ? step : -step));
        if (m_zoom == m_zoomTarget)
            m_zoomTarget = -1;
    } else if (m_zoomSpeed != 0) {
        // Speed 100 moves 3000 a tick, so the optical range takes six ticks.
        m_zoom = bounded<quint16>(qint64(m_zoom) + m_zoomSpeed * 30, 0, zoomEnd);
    }
    if (m_focusSpeed != 0)
        m_focus = bounded<quint16>(qint64(m_focus) - m_focusSpeed * 40, FocusFar, FocusNear);
    // A tenth of the speed is added each tick, so speed 50 moves 5; tilt stops at 900 either way,
    // pan at 1800.
    if (m_tiltSpeed != 0)
        m_tilt = bounded<qint16>(qint64(m_tilt) + m_tiltSpeed / 10, -900, 900);
    if (m_panSpeed != 0)
        m_pan = bounded<qint16>(qint64(m_pan) + m_panSpeed / 10, -1800, 1800);
    // The count rises in state 2 only, and ten ticks make one second of warm-up.
    if (m_laserState == 2 && ++m_laserPoweringTicks >= 10) {
        m_laserState = 1;
        // Gives a reading of 245 hundredths when none has been set.
        if (m_laserHundredths == 0)
            m_laserHundredths = 245;
    }

    // Commanded movement above runs in any case; the drifting readings below need m_dynamic.
    if (!m_dynamic)
        return;
    // Seconds of simulated time: 50 ticks give 5.0.
    const double t = m_ticks * TickMs / 1000.0;
    // One step down every 300 ticks, or 30 seconds, ending at 5.
    if (m_ticks % 300 == 0 && m_battery > 5)
        --m_battery;
    // Swings between 23 and 29, replacing a temperature set through setCameraClimate.
    m_temperature = qint8(std::lround(26 + 3 * std::sin(t / 20.0)));
    m_pressure = quint16(std::lround(1013 + 12 * std::sin(t / 15.0)));
    m_inclination = float(2.5 * std::sin(t / 4.0));
    m_distanceCounter += 0.05f;
    // One tick expressed in hours.
    m_hourCounter += float(TickMs / 3600000.0);
    if (m_laserState == 1)
        m_laserHundredths = quint16(std::lround(250 + 40 * std::sin(t / 3.0)));
}

} // namespace GvSim
