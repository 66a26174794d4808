/*
 * Supports the suites with log capture, a temporary home, waiting, file writing and a private
 * D-Bus daemon. Much of it changes state of the whole process, namely the logger's capture
 * function and environment variables. Such changes therefore have to be made before the code under
 * test reads them, and the two guard classes undo theirs on destruction.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace GvTest {

using Quelto::Logging::CLogger;

LogCapture::LogCapture()
{
    // The function holds this, so the object must stay at its address until the destructor has
    // handed the logger an empty function. The mutex lets lines arrive from other threads while a
    // test reads them.
    CLogger::setCaptureFunction([this](CLogger::LogLevel level, const QString &category, const QString &message) {
        QMutexLocker lock(&m_mutex);
        m_lines.append(Line{level, category, message});
    });
}

LogCapture::~LogCapture()
{
    CLogger::setCaptureFunction(CLogger::CaptureFunction());
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::messages() const
{
    QStringList result;
    // Walks the copy that lines() returns. Holding m_mutex here as well would deadlock, because
    // the mutex is not recursive and lines() locks it.
    for (const Line &line : lines())
        result.append(line.message);
    return result;
}

bool LogCapture::contains(const QString &text) const
{
    for (const Line &line : lines()) {
        if (line.message.contains(text))
            return true;
    }
    return false;
}

int LogCapture::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines.size();
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

TemporaryHome::TemporaryHome()
{
    // Each suffix is added to the temporary folder: with /tmp/x, HOME becomes /tmp/x itself and
    // XDG_CONFIG_HOME becomes /tmp/x/.config.
    const QList<QPair<QByteArray, QString>> vars = {
        {"HOME", QString()},
        {"XDG_CONFIG_HOME", QStringLiteral("/.config")},
        {"XDG_DATA_HOME", QStringLiteral("/.local/share")},
        {"XDG_CACHE_HOME", QStringLiteral("/.cache")},
    };
    for (const auto &var : vars) {
        // Variables that were not set are listed apart, since restoring them as empty would differ
        // from removing them.
        if (qEnvironmentVariableIsSet(var.first.constData()))
            m_saved.insert(var.first, qgetenv(var.first.constData()));
        else
            m_unset.append(var.first);
        const QString value = m_dir.path() + var.second;
        QDir().mkpath(value);
        qputenv(var.first.constData(), QFile::encodeName(value));
    }
}

TemporaryHome::~TemporaryHome()
{
    // This runs before m_dir is destroyed, so the variables no longer name the temporary folder
    // when it is removed.
    for (auto it = m_saved.constBegin(); it != m_saved.constEnd(); ++it)
        qputenv(it.key().constData(), it.value());
    for (const QByteArray &name : m_unset)
        qunsetenv(name.constData());
}

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        // The predicate gets one last check after the time is up, as it may have come true since
        // the loop tested it. It is thus asked at least once, even with a timeout of 0.
        if (timer.elapsed() > timeoutMs)
            return predicate();
        QTest::qWait(5);
    }
    return true;
}

QString sourceDir()
{
    return qEnvironmentVariable("GV_SOURCE_DIR");
}

QString binaryDir()
{
    return qEnvironmentVariable("GV_BINARY_DIR");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // The result is not needed: if the folder could not be made, opening the file fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

bool provideFile(const char *variable, const QString &path, const QByteArray &data)
{
    if (!writeFile(path, data))
        return false;
    // Set only once the file is written, so after a failure the variable keeps its earlier value.
    qputenv(variable, QFile::encodeName(path));
    return true;
}

qint64 startPrivateBus(const QString &address)
{
    // The session bus's rules without its service folders: no service installed on the machine
    // (a desktop keyring, say) is started on demand in place of the one a suite runs itself.
    const QString socket = address.section(QLatin1Char('='), 1);
    // For "unix:path=/tmp/x/bus" the socket is /tmp/x/bus and the rules go to /tmp/x/bus.conf.
    // Further equals signs in the path are kept, because the section runs to the end.
    const QString config = socket + QStringLiteral(".conf");
    const QByteArray rules = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>" + address.toHtmlEscaped().toUtf8() + "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // The address is checked first, so one of another form writes no file.
    if (!address.startsWith(QLatin1String("unix:path=")) || !writeFile(config, rules))
        return 0;
    QProcess daemon;
    // With --fork the started process exits once the daemon is set up in the background, so its
    // end means the bus can be used. The daemon's process id comes on standard output and outlives
    // the QProcess.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--fork"),
                                                 QStringLiteral("--print-pid=1")});
    // Also false when dbus-daemon cannot be started or takes longer than ten seconds.
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
        return 0;
    // Output that is not a number converts to 0, and a negative one is raised to 0, so a positive
    // result is a process id.
    return qMax<qint64>(0, daemon.readAllStandardOutput().trimmed().toLongLong());
}

qint64 startPrivateSessionBus(const QString &folder)
{
    const QString address = QStringLiteral("unix:path=") + QDir(folder).filePath(QStringLiteral("bus"));
    const qint64 pid = startPrivateBus(address);
    // Without a running daemon the variable is left alone, and the caller sees the 0.
    if (pid > 0)
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return pid;
}

} // namespace GvTest
