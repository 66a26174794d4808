#include "rtsptestserverprocess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QUrl>

#include <signal.h>
#include <sys/types.h>

namespace Gv {
namespace Simulators {

RtspTestServerProcess::RtspTestServerProcess(const QString &program)
    : m_program(program.isEmpty() ? defaultProgram() : program)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

RtspTestServerProcess::~RtspTestServerProcess()
{
    stop();
}

QString RtspTestServerProcess::defaultProgram()
{
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("GV_RTSP_SERVER"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(GV_RTSP_SERVER_PROGRAM);
}

bool RtspTestServerProcess::start(const RtspTestServer::Options &options, int timeoutMs, QString *errorMessage)
{
    auto fail = [this, errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop(1000);
        return false;
    };
    if (isRunning())
        return fail(QStringLiteral("already running"));
    m_urls.clear();
    m_port = 0;
    // The password travels in the environment, not on the command line where ps shows it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!options.userName.isEmpty())
        environment.insert(QStringLiteral("GV_RTSP_PASSWORD"), options.password);
    else
        environment.remove(QStringLiteral("GV_RTSP_PASSWORD"));
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, RtspTestServer::toArguments(options), QIODevice::ReadOnly);
    if (!m_process.waitForStarted(timeoutMs))
        return fail(QStringLiteral("cannot start %1: %2").arg(m_program, m_process.errorString()));

    QElapsedTimer timer;
    timer.start();
    const int expected = qMax(1, options.mountPaths.size());
    while (m_urls.size() < expected) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("rtsp://")))
                m_urls << line;
        }
        if (m_urls.size() >= expected)
            break;
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running)
            return fail(QStringLiteral("%1 did not report where it listens").arg(m_program));
        m_process.waitForReadyRead(qMin(left, 200));
    }
    m_port = static_cast<quint16>(QUrl(m_urls.first()).port());
    return true;
}

void RtspTestServerProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    thaw();
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
    }
}

bool RtspTestServerProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 RtspTestServerProcess::processId() const
{
    return m_process.processId();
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
    return m_urls.value(0);
}

namespace {
void sendSignal(const QProcess &process, int signalNumber)
{
    if (process.state() == QProcess::Running && process.processId() > 0)
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
}
} // namespace

void RtspTestServerProcess::stopServing()
{
    sendSignal(m_process, SIGUSR1);
}

void RtspTestServerProcess::resumeServing()
{
    sendSignal(m_process, SIGUSR2);
}

void RtspTestServerProcess::freeze()
{
    sendSignal(m_process, SIGSTOP);
}

void RtspTestServerProcess::thaw()
{
    sendSignal(m_process, SIGCONT);
}

} // namespace Simulators
} // namespace Gv
