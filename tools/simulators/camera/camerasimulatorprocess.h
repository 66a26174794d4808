#pragma once

#include "camerasimulator.h"
#include "simulatorchild.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Gv {
namespace Simulators {

// Runs the gv-camera-sim program as a child process, for tests whose client must not share its
// event loop (or its crashes) with the camera. start() returns once the child prints where it
// listens; admin() reaches the routes below /_sim/ without running the caller's event loop.
class CameraSimulatorProcess : private SimulatorChild
{
public:
    // program: path of gv-camera-sim; empty uses $GV_CAMERA_SIM, then the one built beside this
    // library. The child is stopped when this object goes.
    explicit CameraSimulatorProcess(const QString &program = QString());

    bool start(const CameraSimulator::Options &options, int timeoutMs = 30000, QString *errorMessage = nullptr);
    using SimulatorChild::isRunning;
    using SimulatorChild::processId;
    using SimulatorChild::stop;

    quint16 port() const { return m_port; }
    QString baseUrl() const;
    // The RTSP URL the child printed; empty without the stream.
    QString rtspUrl() const { return m_rtspUrl; }
    // The GV_PEER_MAP value the child printed.
    QString peerMap() const { return m_peerMap; }
    // What the child printed on standard output since it started (with --verbose, one line per request).
    using SimulatorChild::output;

    // A GET of a route below /_sim/, e.g. admin("fault?name=hang&on=1"); the JSON answer, or an
    // empty object with a message when the route refused or the child did not answer. Values
    // holding "&", "=", "%" or "#" must come percent-encoded.
    QJsonObject admin(const QString &routeAndQuery, QString *errorMessage = nullptr, int timeoutMs = 5000);
    bool setFault(CameraSimulator::Fault fault, const CameraSimulator::FaultSwitch &state,
                  QString *errorMessage = nullptr);

    static QString defaultProgram();

private:
    quint16 m_port = 0;
    QString m_rtspUrl;
    QString m_peerMap;
};

} // namespace Simulators
} // namespace Gv
