#pragma once

#include "boardframe.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace GvSim {

// A camera system's controller board as the tablet meets it over TCP: it
// identifies itself, negotiates control access, answers the status queries of
// every system type with values that drift over time, takes the control
// messages (recording each one) and can be told to misbehave.
class ControlBoardSimulator : public QObject
{
    Q_OBJECT

public:
    // One frame as it arrived, with what the board did about it.
    struct ReceivedFrame
    {
        quint8 id = 0;
        quint8 kind = 0;
        bool numbered = false;
        quint16 sequence = 0;
        QByteArray payload;
        qint64 elapsedMs = 0;
        int connection = 0;
        bool accepted = true; // false: answered with NAK or not at all
    };

    struct ErrorLogEntry
    {
        quint16 time;
        quint8 code;
    };

    // ControlHeldByLostLink: the claim of a link that went away, kept for its tablet.
    enum ControlHolder { ControlFree, ControlHeldByConnection, ControlHeldByOther, ControlHeldByLostLink };

    explicit ControlBoardSimulator(QObject *parent = nullptr);
    ~ControlBoardSimulator() override;

    // Listens on address (loopback by default) at port, or a free port for 0.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void close();
    quint16 port() const;
    QHostAddress address() const;
    int connectionCount() const;

    // Identification and access.
    void setHardwareId(const QString &id) { m_hardwareId = id; }
    QString hardwareId() const { return m_hardwareId; }
    void setSoftwareVersion(const QString &version) { m_softwareVersion = version; }
    void setReadyState(quint8 state) { m_readyState = state; }
    // Another operator holds control (true) or lets it go (false).
    void setControlTakenByOther(bool taken);
    ControlHolder controlHolder() const;
    bool poweredOff() const { return m_poweredOff; }

    // Status values; dynamic values drift on their own unless frozen.
    void setDynamicValues(bool enabled) { m_dynamic = enabled; }
    void setBatteryPower(quint8 value) { m_battery = value; }
    void setCameraClimate(qint8 temperature, quint8 humidity, quint8 state);
    void setCameraPressure(quint16 pressure, quint8 state);
    void setInclination(float value) { m_inclination = value; }
    void setDistanceCounter(float value) { m_distanceCounter = value; }
    float distanceCounter() const { return m_distanceCounter; }
    void setHourCounter(float value) { m_hourCounter = value; }
    void setLightControlType(quint8 value) { m_lightControlType = value; }
    void setLaserReadout(quint16 hundredths, quint8 state);
    void setRawZoomPosition(quint16 value) { m_zoom = value; m_zoomTarget = -1; }
    quint16 rawZoomPosition() const { return m_zoom; }
    void setRawFocusPosition(quint16 value) { m_focus = value; }
    void setErrorLog(const QList<ErrorLogEntry> &entries) { m_errorLog = entries; }
    // The value a query of this id would be answered with right now.
    QByteArray replyPayload(quint8 id, int connection = 0) const;

    // What arrived.
    QList<ReceivedFrame> receivedFrames() const { return m_received; }
    // Actions and writes only (kinds 0 and 2), without the periodic control poll.
    QList<ReceivedFrame> controlMessages() const;
    QList<ReceivedFrame> framesWithId(quint8 id) const;
    void clearReceived() { m_received.clear(); }
    int skippedBytes() const;

    // Fault switches.
    void setNoAck(bool on) { m_noAck = on; }               // take frames, answer nothing
    void setNakNext(int count) { m_nakCount = count; }     // answer the next frames with NAK
    void setStalled(bool on);                             // read nothing at all until released
    // A board that hangs: the connection stays open and frames are taken, but nothing is answered,
    // not even what was on its way back; once resumed it answers what comes next.
    void setPaused(bool on) { m_paused = on; }
    bool paused() const { return m_paused; }
    void setGarbleReplies(bool on) { m_garble = on; }      // a stray byte before each reply
    void setSplitReplies(bool on, int delayMs = 30);       // each reply in two halves
    void setReplyDelay(int ms) { m_replyDelayMs = ms; }
    // Answer the queries of one message id this much later than the others (each copy the tablet
    // sends again is answered too), or, with a negative value, never: no ACK and no reply.
    void setQueryReplyDelay(quint8 id, int ms) { m_queryReplyDelays.insert(id, ms); }
    void clearQueryReplyDelays() { m_queryReplyDelays.clear(); }
    void setAckQueries(bool on) { m_ackQueries = on; }     // ACK before a query's reply
    void setDropOnFrameId(int id) { m_dropOnId = id; }     // drop the connection when it arrives
    // Keep the claim of a link that drops; a new link from the same address may claim it again.
    void setKeepClaimAfterDrop(bool on) { m_keepClaimAfterDrop = on; }
    // Power off on the shutdown message without acknowledging it: from then on the board says
    // nothing at all, and the connection stays open as a board without power leaves it.
    void setShutdownWithoutAck(bool on) { m_shutdownWithoutAck = on; }
    // Lose every nth answer (ACK, NAK or reply) on its way back; 0 loses none.
    void setLoseEveryNthAnswer(int n) { m_loseEveryNth = qMax(0, n); }
    int lostAnswers() const { return m_lostAnswers; }
    void sendRawToAll(const QByteArray &bytes);            // stray or garbled bytes, cut frames
    void dropConnections();

signals:
    void listening(quint16 port);
    void clientConnected(int connection);
    void clientDisconnected(int connection);
    void frameReceived(const GvSim::ControlBoardSimulator::ReceivedFrame &frame);
    void shutdownRequested();

private:
    struct Connection
    {
        int number = 0;
        QPointer<QTcpSocket> socket;
        BoardFrameCutter cutter;
    };

    void onNewConnection();
    void onReadyRead(Connection *connection);
    void onDisconnected(int number);
    void handleFrame(Connection *connection, const BoardFrame &frame);
    bool applyControl(Connection *connection, const BoardFrame &frame);
    void reply(Connection *connection, const QByteArray &bytes, int extraDelayMs = 0);
    void writeNow(int number, const QByteArray &bytes);
    void tick();
    quint8 controlStateFor(int connection) const;

    QTcpServer *m_server = nullptr;
    QHash<int, Connection *> m_connections;
    int m_nextConnection = 1;
    QElapsedTimer m_clock;
    QTimer m_tickTimer;
    QList<ReceivedFrame> m_received;

    QString m_hardwareId = QStringLiteral("YQB_1.0 V01");
    QString m_softwareVersion = QStringLiteral("2.4.1");
    quint8 m_readyState = 1;
    int m_controlOwner = 0; // 0 free, -1 another operator, -2 a lost link, else a connection number
    QHostAddress m_controlOwnerAddress;
    bool m_poweredOff = false;

    bool m_dynamic = true;
    quint8 m_battery = 96;
    qint8 m_temperature = 24;
    quint8 m_humidity = 35;
    quint8 m_temperatureState = 0;
    quint16 m_pressure = 1013;
    quint8 m_pressureState = 0;
    float m_inclination = 0.0f;
    float m_distanceCounter = 0.0f;
    float m_hourCounter = 1234.5f;
    quint8 m_lightControlType = 0;
    quint16 m_laserHundredths = 0;
    quint8 m_laserState = 0;
    int m_laserPoweringTicks = 0;
    qint64 m_ticks = 0;

    quint8 m_cameraPower = 1;
    quint16 m_zoom = 0;
    int m_zoomTarget = -1;
    qint8 m_zoomSpeed = 0;
    quint16 m_focus = 20000;
    qint8 m_focusSpeed = 0;
    bool m_digitalZoom = false;
    bool m_autoFocus = true;
    bool m_aeAuto = true;
    int m_shutter = 0;
    bool m_defog = false;
    bool m_flip = false;
    bool m_stabilizer = false;
    bool m_enhancement = false;
    qint16 m_pan = 0;
    qint16 m_tilt = 0;
    qint8 m_panSpeed = 0;
    qint8 m_tiltSpeed = 0;
    quint8 m_lightIntensity = 50;
    bool m_booster = false;
    quint8 m_locator = 0;
    QList<ErrorLogEntry> m_errorLog;

    bool m_noAck = false;
    int m_nakCount = 0;
    bool m_stalled = false;
    bool m_garble = false;
    bool m_split = false;
    int m_splitDelayMs = 30;
    int m_replyDelayMs = 0;
    QHash<quint8, int> m_queryReplyDelays;
    bool m_ackQueries = true;
    int m_dropOnId = -1;
    bool m_keepClaimAfterDrop = false;
    bool m_shutdownWithoutAck = false;
    bool m_silent = false;
    bool m_paused = false;
    int m_loseEveryNth = 0;
    int m_answers = 0;
    int m_lostAnswers = 0;
};

} // namespace GvSim
