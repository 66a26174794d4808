/*
 * Launches the simulator as a child process and learns its ports and URLs from the lines the child
 * prints. Both ways of starting meet in startWithArguments(), which resets the results of an
 * earlier run and then parses lines up to the GV_PEER_MAP line. The admin port found there carries
 * the later calls: state, log and fault switches are blocking HTTP requests sent by admin(). Until
 * a start has found that port, admin() returns a null document without opening a connection.
 */
#include "encoderboardprocess.h"

#include "simulatoradmin.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace Gv {
namespace Simulators {

EncoderBoardProcess::EncoderBoardProcess(const QString &program)
    : SimulatorChild(program.isEmpty() ? defaultProgram() : program)
{
    // The child prints nothing on standard output once it listens.
    setOutput(Output::Keep);
}

QString EncoderBoardProcess::defaultProgram()
{
    return SimulatorChild::programFromEnvironment("GV_ENCODER_BOARD_SIM", QStringLiteral(GV_ENCODER_BOARD_SIM_PROGRAM));
}

bool EncoderBoardProcess::start(const EncoderBoardOptions &options, int timeoutMs, QString *errorMessage)
{
    // The child inherits this process's environment, with the credentials added on top, because
    // toArguments() leaves them out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    EncoderBoardOptions::exportCredentials(options, environment);
    return startWithArguments(EncoderBoardOptions::toArguments(options), timeoutMs, errorMessage, environment);
}

bool EncoderBoardProcess::startWithArguments(const QStringList &arguments, int timeoutMs, QString *errorMessage,
                                             const QProcessEnvironment &environment)
{
    if (isRunning())
        return failStart(QStringLiteral("already running"), errorMessage);
    m_lines.clear();
    m_jsonPort = m_cgiPort = m_adminPort = 0;
    m_jsonStreamUrl.clear();
    m_cgiStreamUrl.clear();
    m_peerMap.clear();

    // The GV_PEER_MAP line comes last, once everything listens.
    static const QRegularExpression pattern(QStringLiteral("^(json board|json stream|cgi board|cgi stream|admin): (\\S+)"));
    const auto onLine = [this](const QString &line) {
        m_lines << line;
        if (line.startsWith(QLatin1String("GV_PEER_MAP="))) {
            // 12 is the length of "GV_PEER_MAP=". Returning true ends the wait for further lines.
            m_peerMap = line.mid(12);
            return true;
        }
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            return false;
        const QString what = match.captured(1);
        const auto port = quint16(QUrl(match.captured(2)).port());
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
        return false;
    };
    setEnvironment(environment);
    if (!SimulatorChild::start(arguments, timeoutMs, onLine, errorMessage))
        return false;
    if (m_adminPort == 0)
        return failStart(QStringLiteral("no admin port among: ") + m_lines.join(QLatin1Char('|')), errorMessage);
    return true;
}

QJsonDocument EncoderBoardProcess::admin(const QByteArray &method, const QString &path, const QJsonObject &body,
                                         int *status, int timeoutMs) const
{
    // Status 0 means no HTTP answer; a refusal such as 400 still returns its status and its JSON
    // error object.
    if (status)
        *status = 0;
    if (m_adminPort == 0)
        return QJsonDocument();
    // An empty object sends no body at all, not "{}".
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray reply;
    // Keeping "/?=&" unescaped lets path carry a query. A "%" is escaped again, so pass the path
    // unencoded.
    const int answered = SimulatorAdmin::blockingRequest(m_adminPort, method, QUrl::toPercentEncoding(path, "/?=&"),
                                                         payload, "application/json", &reply, timeoutMs);
    if (answered == 0)
        return QJsonDocument();
    if (status)
        *status = answered;
    return QJsonDocument::fromJson(reply);
}

QJsonArray EncoderBoardProcess::requestLog() const
{
    // A child that does not answer looks the same as an empty log here.
    return admin("GET", QStringLiteral("/admin/log")).array();
}

bool EncoderBoardProcess::setFaults(EncoderBoardKind board, const QJsonObject &switches) const
{
    const QString key = board == EncoderBoardKind::Json ? QStringLiteral("json") : QStringLiteral("cgi");
    int status = 0;
    // The board key wraps the switches, so the body is never empty even when switches is.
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
