#pragma once

#include "logger.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <time.h>

namespace GvTest {

// Collects the logger's lines for as long as it lives.
class LogCapture
{
public:
    struct Line
    {
        Quelto::Logging::CLogger::LogLevel level;
        QString category;
        QString message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Line> lines() const;
    QStringList messages() const;
    // True when a captured message contains text.
    bool contains(const QString &text) const;
    int count() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Line> m_lines;
};

// A private HOME with XDG folders below it, restored on destruction.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
    QList<QByteArray> m_unset;
};

// Spins the event loop until predicate holds or timeoutMs passes; returns the predicate's last value.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);

// Source and build folders as the test registration passes them.
QString sourceDir();
QString binaryDir();

// Writes data to path, creating folders; false on failure.
bool writeFile(const QString &path, const QByteArray &data);
// Writes data to path as writeFile does and names the path in the environment variable that the
// program reads it from (a WLAN script, an NMEA track); false on failure.
bool provideFile(const char *variable, const QString &path, const QByteArray &data);

// Starts a D-Bus daemon of the session kind listening on the unix socket address given
// ("unix:path=..."); its process id, or 0 when it did not start. The caller ends it. It starts no
// service on demand; its rules are kept beside the socket ("<path>.conf").
qint64 startPrivateBus(const QString &address);

// startPrivateBus at "<folder>/bus", made this process's session bus (and so its children's); call it
// before anything connects to the session bus.
qint64 startPrivateSessionBus(const QString &folder);

// Lowers the largest file this process may write; a write beyond it fails (SIGXFSZ is ignored),
// which is how a full disk looks to the program. Restored when the guard ends.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_saved{};
    sighandler_t m_savedHandler = nullptr;
    bool m_active = false;
};

// The process's local time zone set to zone (a TZ value such as "Europe/Berlin"), the previous
// one restored when the guard ends.
class TimeZone
{
public:
    explicit TimeZone(const QByteArray &zone)
        : m_saved(qgetenv("TZ"))
        , m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        set(zone);
    }
    ~TimeZone()
    {
        if (m_wasSet)
            set(m_saved);
        else {
            qunsetenv("TZ");
            tzset();
        }
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

    static void set(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_wasSet = false;
};

} // namespace GvTest
