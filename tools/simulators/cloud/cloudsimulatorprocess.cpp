/*
 * Starts the child program, learns its ports and storage base by matching the lines it prints,
 * then reaches its log, state and stored objects through admin requests over HTTP. The base class
 * handles the process and the requests, while this class adds the plain port, the storage base and
 * the object paths. The URLs, the override environment and the admin calls are meaningful only
 * after start() has returned true. stop() clears the two values kept here, and start() calls it
 * before a run and again after a failed one.
 */
#include "cloudsimulatorprocess.h"

#include "cloudsimulator.h"

#include <QRegularExpression>
#include <QUrl>

namespace Gv {
namespace Simulators {

namespace {

// A slash in the bucket is encoded while slashes in the key stay: bucket "a/b" with key "x/y z"
// gives objects/a%2Fb/x/y%20z. Both values go into one arg() call because chained calls would take
// the "%2" of an encoded slash for a placeholder.
QString objectPath(const QString &bucket, const QString &key)
{
    return QStringLiteral("objects/%1/%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(bucket)),
             QString::fromLatin1(QUrl::toPercentEncoding(key, "/")));
}

} // namespace

CloudSimulatorProcess::CloudSimulatorProcess(const QString &program)
    : HttpsSimulatorProcess(program.isEmpty() ? defaultProgram() : program)
{ }

QString CloudSimulatorProcess::defaultProgram()
{
    return SimulatorChild::programFromEnvironment("GV_CLOUD_SIM", QStringLiteral(GV_CLOUD_SIM_PROGRAM));
}

bool CloudSimulatorProcess::start(const QStringList &arguments, int timeoutMs, QString *errorMessage)
{
    // Ends an earlier run first, so its storage base and plain port cannot pass for those of the
    // new one.
    stop();
    const QRegularExpression listening(QStringLiteral("^listening on https://127\\.0\\.0\\.1:(\\d+)/$"));
    const QRegularExpression storage(QStringLiteral("^storage base (\\S+)$"));
    const QRegularExpression plain(QStringLiteral("^media over plain http on http://127\\.0\\.0\\.1:(\\d+)/$"));
    const auto onLine = [&](const QString &line) {
        QRegularExpressionMatch match;
        if ((match = listening.match(line)).hasMatch())
            m_port = quint16(match.captured(1).toUInt());
        else if ((match = storage.match(line)).hasMatch())
            m_storageBase = match.captured(1);
        else if ((match = plain.match(line)).hasMatch())
            m_plainPort = quint16(match.captured(1).toUInt());
    };
    if (startHttps(arguments, timeoutMs, onLine, errorMessage))
        return true;
    // Startup may fail after some lines were read, so this drops their values too.
    stop();
    return false;
}

void CloudSimulatorProcess::stop(int timeoutMs)
{
    HttpsSimulatorProcess::stop(timeoutMs);
    m_plainPort = 0;
    m_storageBase.clear();
}

QString CloudSimulatorProcess::webBaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QProcessEnvironment CloudSimulatorProcess::hostOverrideEnvironment() const
{
    // Shares the static function of CloudSimulator, so both ways of running the simulator set the
    // same variables.
    return CloudSimulator::hostOverrideEnvironment(webBaseUrl(), m_storageBase);
}

QJsonArray CloudSimulatorProcess::requestLog(quint64 sinceSequence, const QString &route)
{
    QString path = QStringLiteral("log?since=%1").arg(sinceSequence);
    if (!route.isEmpty())
        path += QStringLiteral("&route=") + route;
    // An answer that is not a JSON array gives an empty list, which looks the same as a log
    // without matches.
    return adminGet(path).array();
}

QJsonObject CloudSimulatorProcess::state()
{
    return adminGet(QStringLiteral("state")).object();
}

QByteArray CloudSimulatorProcess::object(const QString &bucket, const QString &key, bool *found)
{
    QByteArray answer;
    const int status = adminRequest("GET", objectPath(bucket, key), {}, &answer);
    // Tells a stored empty object from a missing one, since both return an empty array.
    if (found)
        *found = status == 200;
    // The body of any other status is an error answer, not object content, so it is dropped.
    return status == 200 ? answer : QByteArray();
}

bool CloudSimulatorProcess::putObject(const QString &bucket, const QString &key, const QByteArray &data)
{
    return adminRequest("PUT", objectPath(bucket, key), data, nullptr) == 200;
}

} // namespace Simulators
} // namespace Gv
