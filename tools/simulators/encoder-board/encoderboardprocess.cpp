#include "encoderboardprocess.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

namespace Gv {
namespace Simulators {

EncoderBoardProcess::EncoderBoardProcess(const QString &program)
    : m_program(program.isEmpty() ? defaultProgram() : program)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

EncoderBoardProcess::~EncoderBoardProcess()
{
    stop();
}

QString EncoderBoardProcess::defaultProgram()
{
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("GV_ENCODER_BOARD_SIM"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(GV_ENCODER_BOARD_SIM_PROGRAM);
}

bool EncoderBoardProcess::start(const EncoderBoardOptions &options, int timeoutMs, QString *errorMessage)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    EncoderBoardOptions::exportCredentials(options, environment);
    return startWithArguments(EncoderBoardOptions::toArguments(options), timeoutMs, errorMessage, environment);
}

bool EncoderBoardProcess::startWithArguments(const QStringList &arguments, int timeoutMs, QString *errorMessage,
                                             const QProcessEnvironment &environment)
{
    auto fail = [this, errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop(1000);
        return false;
    };
    if (isRunning())
        return fail(QStringLiteral("already running"));
    m_lines.clear();
    m_jsonPort = m_cgiPort = m_adminPort = 0;
    m_jsonStreamUrl.clear();
    m_cgiStreamUrl.clear();
    m_peerMap.clear();
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, arguments, QIODevice::ReadOnly);
    if (!m_process.waitForStarted(timeoutMs))
        return fail(QStringLiteral("cannot start %1: %2").arg(m_program, m_process.errorString()));

    static const QRegularExpression pattern(QStringLiteral("^(json board|json stream|cgi board|cgi stream|admin): (\\S+)"));
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            m_lines << line;
            if (line.startsWith(QLatin1String("GV_PEER_MAP="))) {
                m_peerMap = line.mid(12);
                return m_adminPort != 0 ? true : fail(QStringLiteral("no admin port among: ") + m_lines.join(QLatin1Char('|')));
            }
            const QRegularExpressionMatch match = pattern.match(line);
            if (!match.hasMatch())
                continue;
            const QString what = match.captured(1);
            const QUrl url(match.captured(2));
            const auto port = quint16(url.port());
            if (what == QLatin1String("json board"))
                m_jsonPort = port;
            else if (what == QLatin1String("cgi board"))
                m_cgiPort = port;
            else if (what == QLatin1String("admin"))
                m_adminPort = port;
            else if (what == QLatin1String("json stream"))
                m_jsonStreamUrl = match.captured(2);
            else
                m_cgiStreamUrl = match.captured(2);
        }
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return fail(QStringLiteral("%1 did not report where it listens").arg(m_program));
        m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 200)));
    }
}

void EncoderBoardProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
    }
}

bool EncoderBoardProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 EncoderBoardProcess::processId() const
{
    return m_process.processId();
}

QJsonDocument EncoderBoardProcess::admin(const QByteArray &method, const QString &path, const QJsonObject &body,
                                         int *status, int timeoutMs) const
{
    if (status)
        *status = 0;
    if (m_adminPort == 0)
        return QJsonDocument();
    QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_adminPort);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return QJsonDocument();
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    socket.write(method + ' ' + QUrl::toPercentEncoding(path, "/?=&") + " HTTP/1.1\r\nHost: localhost\r\n"
                 + "Connection: close\r\nContent-Type: application/json\r\nContent-Length: "
                 + QByteArray::number(payload.size()) + "\r\n\r\n" + payload);
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            reply += socket.readAll();
    }
    reply += socket.readAll();
    const int headerEnd = reply.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = reply.left(reply.indexOf("\r\n")).split(' ');
    if (headerEnd < 0 || statusLine.size() < 2)
        return QJsonDocument();
    if (status)
        *status = statusLine.at(1).toInt();
    return QJsonDocument::fromJson(reply.mid(headerEnd + 4));
}

QJsonArray EncoderBoardProcess::requestLog() const
{
    return admin("GET", QStringLiteral("/admin/log")).array();
}

bool EncoderBoardProcess::setFaults(EncoderBoardKind board, const QJsonObject &switches) const
{
    const QString key = board == EncoderBoardKind::Json ? QStringLiteral("json") : QStringLiteral("cgi");
    int status = 0;
    admin("POST", QStringLiteral("/admin/faults"), QJsonObject{{key, switches}}, &status);
    return status == 200;
}

bool EncoderBoardProcess::clearFaults() const
{
    int status = 0;
    admin("DELETE", QStringLiteral("/admin/faults"), QJsonObject(), &status);
    return status == 200;
}

} // namespace Simulators
} // namespace Gv
