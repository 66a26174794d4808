#pragma once

#include "encoderboardconfig.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <memory>

namespace Gv {
namespace Simulators {

class RtspTestServer;

// The RTSP stream of one board. A settings change takes it away and brings it back at the new
// size and rate on the same port, as the board's encoder restarts.
class BoardStream : public QObject
{
    Q_OBJECT

public:
    enum State {
        Off,        // the simulator runs without streams
        Serving,
        Restarting, // away until the restart delay has passed
        Gone,       // the restart never comes back (fault), or it failed
    };
    Q_ENUM(State)

    BoardStream(const QString &address, const QString &mountPath, const QString &preset, QObject *parent = nullptr);
    ~BoardStream() override;

    // Starts serving on port (0: a free one). With enabled false the stream stays Off and only
    // remembers its mode.
    bool start(const EncoderVideoMode &mode, quint16 port, bool enabled, QString *errorMessage);
    // Takes the stream away now and serves mode delayMs later; with neverReturn it stays Gone.
    void restart(const EncoderVideoMode &mode, int delayMs, bool neverReturn);
    void stop();

    State state() const { return m_state; }
    quint16 port() const { return m_port; }
    QString url() const;
    int restarts() const { return m_restarts; }
    // {"url", "state", "mode", "width", "height", "frame_rate", "restarts", "clients", "error"}
    QJsonObject toJson() const;

signals:
    void stateChanged(Gv::Simulators::BoardStream::State state);

private:
    bool serve(QString *errorMessage);
    void setState(State state);

    QString m_address;
    QString m_mountPath;
    QString m_preset;
    EncoderVideoMode m_mode;
    quint16 m_port = 0;
    std::unique_ptr<RtspTestServer> m_server;
    QTimer m_restartTimer;
    State m_state = Off;
    bool m_enabled = false;
    int m_restarts = 0;
    QString m_error;
};

} // namespace Simulators
} // namespace Gv
