/*
 * Runs an RTSP test server for one board and replaces it when the video mode changes. start()
 * serves at once, while restart() drops the server and leaves a single-shot timer to call the same
 * serve() with the stored mode. serve() writes back the port it got, so a free port picked on the
 * first run is asked for again on later ones. State changes go through setState(), which emits the
 * signal only when the value differs.
 */
#include "boardstream.h"

#include "rtsptestserver.h"

#include <QMetaEnum>

namespace Gv {
namespace Simulators {

BoardStream::BoardStream(const QString &address, const QString &mountPath, const QString &preset, QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_mountPath(mountPath)
    , m_preset(preset)
{
    // Registered under the full name that the signal's signature uses, so that queued connections
    // can carry a State.
    qRegisterMetaType<Gv::Simulators::BoardStream::State>("Gv::Simulators::BoardStream::State");
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        QString error;
        // No caller is left to receive the error when the timer fires, so it is kept in m_error
        // for toJson().
        if (!serve(&error)) {
            m_error = error;
            setState(Gone);
        }
    });
}

BoardStream::~BoardStream()
{
    stop();
}

bool BoardStream::start(const EncoderVideoMode &mode, quint16 port, bool enabled, QString *errorMessage)
{
    m_mode = mode;
    m_port = port;
    m_enabled = enabled;
    if (!enabled) {
        setState(Off);
        return true;
    }
    return serve(errorMessage);
}

void BoardStream::restart(const EncoderVideoMode &mode, int delayMs, bool neverReturn)
{
    m_mode = mode;
    ++m_restarts;
    if (!m_enabled)
        return;
    // A restart during a pending one cancels it: the stream comes back once, with the newest mode
    // and after a full new delay.
    m_restartTimer.stop();
    // The port stays ours: the peer map of the tablet under test points at it.
    m_server.reset();
    if (neverReturn) {
        setState(Gone);
        return;
    }
    setState(Restarting);
    m_restartTimer.start(delayMs);
}

void BoardStream::stop()
{
    m_restartTimer.stop();
    m_server.reset();
}

QString BoardStream::url() const
{
    if (!m_enabled || m_port == 0)
        return QString();
    return QStringLiteral("rtsp://%1:%2%3").arg(m_address).arg(m_port).arg(m_mountPath);
}

QJsonObject BoardStream::toJson() const
{
    const char *stateName = QMetaEnum::fromType<State>().valueToKey(m_state);
    return QJsonObject{{QStringLiteral("url"), url()},
                       {QStringLiteral("state"), QString::fromLatin1(stateName).toLower()},
                       {QStringLiteral("mode"), m_mode.name},
                       {QStringLiteral("width"), m_mode.width},
                       {QStringLiteral("height"), m_mode.height},
                       {QStringLiteral("frame_rate"), m_mode.frameRate},
                       {QStringLiteral("restarts"), m_restarts},
                       {QStringLiteral("clients"), m_server ? m_server->connectedClients() : 0},
                       {QStringLiteral("error"), m_error}};
}

bool BoardStream::serve(QString *errorMessage)
{
    RtspTestServer::Options options;
    options.address = m_address;
    options.port = m_port;
    options.mountPaths = QStringList{m_mountPath};
    options.width = m_mode.width;
    options.height = m_mode.height;
    options.frameRate = m_mode.frameRate;
    options.encoderPreset = m_preset;
    // Held locally until it has started, so a failed start leaves m_server and m_port unchanged.
    auto server = std::make_unique<RtspTestServer>(options);
    if (!server->start(errorMessage))
        return false;
    m_port = server->port();
    m_server = std::move(server);
    m_error.clear();
    setState(Serving);
    return true;
}

void BoardStream::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace Simulators
} // namespace Gv
