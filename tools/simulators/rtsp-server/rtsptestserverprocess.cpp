#include "rtsptestserverprocess.h"

#include <QProcessEnvironment>
#include <QUrl>

#include <signal.h>
#include <sys/types.h>

namespace Gv {
namespace Simulators {

RtspTestServerProcess::RtspTestServerProcess(const QString &program)
    : SimulatorChild(program.isEmpty() ? defaultProgram() : program)
{ }

RtspTestServerProcess::~RtspTestServerProcess()
{
    // In a destructor this call binds to this class's stop(), so a frozen child is thawed before
    // the base class is torn down.
    stop();
}

QString RtspTestServerProcess::defaultProgram()
{
    return SimulatorChild::programFromEnvironment("GV_RTSP_SERVER", QStringLiteral(GV_RTSP_SERVER_PROGRAM));
}

bool RtspTestServerProcess::start(const RtspTestServer::Options &options, int timeoutMs, QString *errorMessage)
{
    if (isRunning()) {
        stop(1000);
        // The old child is stopped, yet no new one is launched, so the caller has to call start()
        // again. The stored URLs and port still describe the stopped child.
        return failStart(QStringLiteral("already running"), errorMessage);
    }
    m_urls.clear();
    m_port = 0;
    // The password travels in the environment, not on the command line where ps shows it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's environment is a copy of this process's, so without a user name an inherited
    // password must be taken out.
    if (!options.userName.isEmpty())
        environment.insert(QStringLiteral("GV_RTSP_PASSWORD"), options.password);
    else
        environment.remove(QStringLiteral("GV_RTSP_PASSWORD"));
    setEnvironment(environment);

    // One URL per mount, the last once everything listens.
    const int expected = qMax(1, options.mountPaths.size());
    // With two mounts the first URL gives false and the second true. An empty mount list still
    // waits for one URL, which m_urls.first() relies on below.
    const auto onLine = [this, expected](const QString &line) {
        if (line.startsWith(QLatin1String("rtsp://")))
            m_urls << line;
        return m_urls.size() >= expected;
    };
    if (!SimulatorChild::start(RtspTestServer::toArguments(options), timeoutMs, onLine, errorMessage))
        return false;
    m_port = static_cast<quint16>(QUrl(m_urls.first()).port());
    return true;
}

void RtspTestServerProcess::stop(int timeoutMs)
{
    // A frozen server handles SIGTERM only once it runs again.
    thaw();
    SimulatorChild::stop(timeoutMs);
}

quint16 RtspTestServerProcess::port() const
{
    return m_port;
}

QStringList RtspTestServerProcess::urls() const
{
    return m_urls;
}

QString RtspTestServerProcess::url() const
{
    // value(0) gives an empty string when no URL was stored, where first() would need a non-empty
    // list.
    return m_urls.value(0);
}

void RtspTestServerProcess::sendSignal(int signalNumber)
{
    // kill() treats 0 and negative numbers as process groups, so an id of 0 would signal the
    // caller's own group.
    if (isRunning() && processId() > 0)
        ::kill(static_cast<pid_t>(processId()), signalNumber);
}

void RtspTestServerProcess::stopServing()
{
    sendSignal(SIGUSR1);
}

void RtspTestServerProcess::resumeServing()
{
    sendSignal(SIGUSR2);
}

void RtspTestServerProcess::freeze()
{
    sendSignal(SIGSTOP);
}

void RtspTestServerProcess::thaw()
{
    sendSignal(SIGCONT);
}

} // namespace Simulators
} // namespace Gv
