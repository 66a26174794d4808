// Preloaded (LD_PRELOAD) into both sides of bench_startup, the built program and the minimal QML
// window, so that each starts as a user starts it and is measured by the same code: the clock starts
// as the library loads, the first Qt Quick window's first frame is caught on the render thread,
// and on the idle screen (GV_BENCH_IDLE_SECONDS after the start) the resident memory is printed,
// grouped by mapping, and the program ends as it ends when its window is closed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

QElapsedTimer &sinceStart()
{
    static QElapsedTimer timer;
    return timer;
}

// The process's start, near enough: the preloaded library is the first one initialised.
const bool g_clockStarted = [] {
    sinceStart().start();
    return true;
}();

qint64 residentKiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString groupOf(const QByteArray &path)
{
    if (path.isEmpty())
        return QStringLiteral("anonymous");
    if (path == "[heap]")
        return QStringLiteral("heap");
    if (path.startsWith('['))
        return QStringLiteral("other");
    const QString name = QString::fromLocal8Bit(path);
    const QString base = name.section(QLatin1Char('/'), -1);
    if (name.contains(QLatin1String("gstreamer-1.0")) || base.startsWith(QLatin1String("libgst"))
        || base.startsWith(QLatin1String("libav")) || base.startsWith(QLatin1String("libsw"))
        || base.startsWith(QLatin1String("libx26")) || base.startsWith(QLatin1String("libopenh264"))
        || base.startsWith(QLatin1String("libdav1d")) || base.startsWith(QLatin1String("libvpx")))
        return QStringLiteral("GStreamer, plug-ins and codecs");
    if (base.startsWith(QLatin1String("libQt5")) || name.contains(QLatin1String("/qt5/")))
        return QStringLiteral("Qt and its plug-ins");
    if (base.startsWith(QLatin1String("libLLVM")) || name.contains(QLatin1String("/dri/"))
        || base.startsWith(QLatin1String("libGL")) || base.startsWith(QLatin1String("libEGL"))
        || base.startsWith(QLatin1String("libgallium")) || base.startsWith(QLatin1String("libglapi")))
        return QStringLiteral("OpenGL (Mesa, LLVM)");
    if (base.startsWith(QLatin1String("libRyn")) || base.startsWith(QLatin1String("libQZ"))
        || base == QLatin1String("gullyvane") || base.startsWith(QLatin1String("bench_startup")))
        return QStringLiteral("program and our libraries");
    if (name.startsWith(QLatin1String("/usr/share/fonts")) || base.endsWith(QLatin1String(".ttf")))
        return QStringLiteral("fonts");
    if (base.contains(QLatin1String(".so")))
        return QStringLiteral("other libraries");
    return QStringLiteral("other files");
}

// Resident KiB per group of mappings, with the largest single mappings of each group.
QHash<QString, double> residentByGroup()
{
    QHash<QString, double> groups;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArray head = line.left(line.indexOf(' '));
        const bool header = head.contains('-') && !head.endsWith(':');
        if (header) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            group = groupOf(fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray());
        } else if (line.startsWith("Rss:")) {
            groups[group] += line.mid(4).trimmed().split(' ').value(0).toDouble();
        }
    }
    return groups;
}

// Connects to the first Qt Quick window as its surface is made, before it can draw anything.
class FirstFrame : public QObject
{
public:
    std::atomic<qint64> kib{-1};
    std::atomic<qint64> ms{-1};

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface && !m_window) {
            if (auto *quick = qobject_cast<QQuickWindow *>(object)) {
                m_window = quick;
                // On the render thread where there is one: read there, the moment it happens.
                QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [this] {
                    qint64 none = -1;
                    if (kib.compare_exchange_strong(none, residentKiB()))
                        ms = sinceStart().elapsed();
                }, Qt::DirectConnection);
            }
        }
        return false;
    }

private:
    QQuickWindow *m_window = nullptr;
};

FirstFrame &firstFrame()
{
    static FirstFrame watcher;
    return watcher;
}

// Runs as the program makes its application object, before its main() goes on.
void startMeasuring()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(&firstFrame());
    const int idleSeconds = qMax(1, qEnvironmentVariableIntValue("GV_BENCH_IDLE_SECONDS"));
    auto *idle = new QTimer(application);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, application, [idle] {
        const std::atomic<qint64> &firstKiB = firstFrame().kib;
        if (firstKiB < 0) {
            idle->start(1000);
            return;
        }
        const qint64 idleKiB = residentKiB();
        QByteArray groupsLine("groups");
        const QHash<QString, double> groups = residentByGroup();
        for (auto it = groups.begin(); it != groups.end(); ++it)
            groupsLine += '|' + it.key().toUtf8() + '=' + QByteArray::number(it.value(), 'f', 0);
        // Whole lines at once: the program may print its log beside them.
        std::printf("%s\nfirst=%lld first_ms=%lld idle=%lld\n", groupsLine.constData(),
                    static_cast<long long>(firstKiB.load()), static_cast<long long>(firstFrame().ms.load()),
                    static_cast<long long>(idleKiB));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    idle->start(idleSeconds * 1000);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startMeasuring)
