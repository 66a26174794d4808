#pragma once

#include "rtsptestserver.h"
#include "simulatorchild.h"

#include <QString>
#include <QStringList>

namespace Gv {
namespace Simulators {

// Runs the gv-rtsp-server program as a child process, for tests that want the server's CPU, crashes
// or signals apart from their own process. start() returns once the child prints where it listens.
class RtspTestServerProcess : private SimulatorChild
{
public:
    // program: path of gv-rtsp-server; empty uses $GV_RTSP_SERVER, then the one built beside this
    // library.
    explicit RtspTestServerProcess(const QString &program = QString());
    // Stops the child if it runs.
    ~RtspTestServerProcess();

    bool start(const RtspTestServer::Options &options, int timeoutMs = 10000, QString *errorMessage = nullptr);
    // SIGTERM, then SIGKILL if it does not end within timeoutMs.
    void stop(int timeoutMs = 5000);
    using SimulatorChild::isRunning;
    using SimulatorChild::processId;

    quint16 port() const;
    // The URLs the child printed, one per mount, in mount order.
    QStringList urls() const;
    QString url() const;

    // Faults through signals: SIGUSR1 stops serving, SIGUSR2 serves again.
    void stopServing();
    void resumeServing();
    // SIGSTOP / SIGCONT: the whole server freezes, connections stay open.
    void freeze();
    void thaw();

    static QString defaultProgram();

private:
    void sendSignal(int signalNumber);

    QStringList m_urls;
    quint16 m_port = 0;
};

} // namespace Simulators
} // namespace Gv
