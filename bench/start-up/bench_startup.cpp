// Start-up memory of the application beside a minimal full-screen QML window (one Rectangle and
// one Text), each side in a child process of its own, the side that goes first alternating:
//   - resident memory when the first frame is on the screen, and how long it took;
//   - resident memory on the idle start screen, some seconds later;
//   - where the application's idle memory goes beside the baseline's: /proc/<pid>/smaps grouped
//     by mapping (GStreamer and its plug-ins, Qt, graphics, our libraries, other libraries, heap
//     and anonymous memory).
// Each screen size gets an X server of its own (Xvfb), and at each size two cases: no system in
// range (a simulated WiFi adapter that sees only a foreign network) and a system in range (the same
// adapter also sees a Peerscope system; GV_WLAN_SIM). No connection is made, so no peer is needed.
// With a system in range the idle screen is read later: the first scan ends after some seconds, and
// the video plug-ins load after it.
// Every child starts with a fresh HOME and cache folder (a warm shader or QML cache would lower both
// sides); the GStreamer plug-in registry is one file for the whole run, made by a start before the
// pairs that is not counted, as on a tablet after its first start.
//
//   bench_startup [--pairs N] [--idle-seconds S] [--in-range-seconds S] [--sizes 2560x1600,1280x800]
//                 (5 pairs, idle after 5 s, after 15 s with a system in range, both sizes)
//   bench_startup --sizes here      (on the display it is given instead, e.g. under xvfb-run)

#ifndef GV_BASELINE_ONLY
#include "application.h"
#endif
#include "benchpairs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>
#include <cstdio>

namespace {

QElapsedTimer &sinceStart()
{
    static QElapsedTimer timer;
    return timer;
}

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
        || base.startsWith(QLatin1String("bench_startup")))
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

// The child: waits for the first frame, then for the idle screen.
int measureSelf(int idleSeconds)
{
    std::atomic<qint64> &firstKiB = firstFrame().kib;
    std::atomic<qint64> &firstMs = firstFrame().ms;
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, [&] {
        if (firstKiB < 0) {
            idle.start(1000);
            return;
        }
        const qint64 idleKiB = residentKiB();
        std::printf("groups");
        const QHash<QString, double> groups = residentByGroup();
        for (auto it = groups.begin(); it != groups.end(); ++it)
            std::printf("|%s=%.0f", qPrintable(it.key()), it.value());
        std::printf("\nfirst=%lld first_ms=%lld idle=%lld\n", static_cast<long long>(firstKiB.load()),
                    static_cast<long long>(firstMs.load()), static_cast<long long>(idleKiB));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    idle.start(idleSeconds * 1000);
    return QCoreApplication::exec();
}

#ifndef GV_BASELINE_ONLY
struct Side
{
    QHash<QString, double> fields;
    QHash<QString, double> groups;
};

// What every child of one run shares: the display, the plug-in registry, the WiFi scripts.
struct Run
{
    QString display; // empty: the one the bench was given
    QString registry;
    QString wlanScript;
};

bool runChild(const Run &run, const QString &side, int idleSeconds, Side *result)
{
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("GST_REGISTRY"), run.registry);
    environment.insert(QStringLiteral("GV_WLAN_SIM"), run.wlanScript);
    if (!run.display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), run.display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The baseline is a program of its own that links Qt Quick and nothing else.
    const QString program = side == QLatin1String("baseline")
                                ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_baseline")
                                : QCoreApplication::applicationFilePath();
    child.start(program, {QStringLiteral("--side"), side, QStringLiteral("--idle-seconds"), QString::number(idleSeconds)});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("groups"))) {
            for (const QString &group : line.split(QLatin1Char('|')).mid(1))
                result->groups.insert(group.section(QLatin1Char('='), 0, 0), group.section(QLatin1Char('='), 1).toDouble());
        } else if (line.startsWith(QLatin1String("first="))) {
            for (const QString &field : line.split(QLatin1Char(' ')))
                result->fields.insert(field.section(QLatin1Char('='), 0, 0), field.section(QLatin1Char('='), 1).toDouble());
        }
    }
    return result->fields.contains(QStringLiteral("idle"));
}

// An X server of the given size ("2560x1600") for as long as it lives; display() is empty when it
// did not start.
class VirtualScreen
{
public:
    explicit VirtualScreen(const QString &size)
    {
        // -displayfd 1: the server picks a free display and writes its number once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~VirtualScreen()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// The WiFi adapter's script: a foreign network, and with a system also a Peerscope one.
QString wlanScript(bool systemInRange)
{
    QString networks = QStringLiteral(R"({ "ssid": "Neighbours WiFi", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -82 })");
    if (systemInRange)
        networks += QStringLiteral(R"(, { "ssid": "Peerscope_SN12345", "authentication": "WPA2PSK", "cipher": "AES",
          "rssi": -48, "key": "58206913" })");
    return QStringLiteral(R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN adapter",
      "state": "disconnected", "networks": [ %1 ] } ] })")
        .arg(networks);
}

struct CaseResult
{
    QString name;
    GvBench::PairedFigure first, idle, firstMs;
};

// The pairs of one case, with their lines and the case's table; false when a child failed.
bool runCase(const Run &run, const QString &name, int pairs, int idleSeconds, CaseResult *result)
{
    result->name = name;
    std::printf("\n== %s; %s\n", qPrintable(name), qPrintable(GvBench::loadAverageText()));
    QHash<QString, QVector<double>> appGroups, baseGroups;
    for (int pair = 0; pair < pairs; ++pair) {
        Side app;
        Side base;
        const bool appFirst = GvBench::measuredFirst(pair);
        for (int turn = 0; turn < 2; ++turn) {
            const bool isApp = (turn == 0) == appFirst;
            if (!runChild(run, isApp ? QStringLiteral("app") : QStringLiteral("baseline"), idleSeconds, isApp ? &app : &base))
                return false;
        }
        const auto mb = [](double kib) { return kib * 1024 / 1e6; };
        result->first.add(mb(app.fields.value("first")), mb(base.fields.value("first")));
        result->idle.add(mb(app.fields.value("idle")), mb(base.fields.value("idle")));
        result->firstMs.add(app.fields.value("first_ms"), base.fields.value("first_ms"));
        for (auto it = app.groups.begin(); it != app.groups.end(); ++it)
            appGroups[it.key()] << mb(it.value());
        for (auto it = base.groups.begin(); it != base.groups.end(); ++it)
            baseGroups[it.key()] << mb(it.value());
        std::printf("pair %d (%s first): first frame %.0f / %.0f MB at %.0f / %.0f ms, idle %.0f / %.0f MB; %s\n", pair + 1,
                    appFirst ? "app" : "baseline", mb(app.fields.value("first")), mb(base.fields.value("first")),
                    app.fields.value("first_ms"), base.fields.value("first_ms"), mb(app.fields.value("idle")),
                    mb(base.fields.value("idle")), qPrintable(GvBench::loadAverageText()));
        std::fflush(stdout);
    }
    std::printf("%-34s %10s %10s   %s\n", "", "app", "baseline", "ratio");
    std::printf("%-34s %10.0f %10.0f   %s\n", "resident at the first frame (MB)", result->first.medianMeasured(),
                result->first.medianBare(), qPrintable(result->first.ratioText()));
    std::printf("%-34s %10.0f %10.0f   %s\n", "resident on the idle screen (MB)", result->idle.medianMeasured(),
                result->idle.medianBare(), qPrintable(result->idle.ratioText()));
    std::printf("%-34s %10.0f %10.0f   %s\n", "first frame after (ms)", result->firstMs.medianMeasured(),
                result->firstMs.medianBare(), qPrintable(result->firstMs.ratioText()));
    std::printf("idle resident memory by mapping (MB, medians): app, baseline, difference\n");
    QStringList names = appGroups.keys();
    for (const QString &group : baseGroups.keys()) {
        if (!names.contains(group))
            names << group;
    }
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return GvBench::median(appGroups.value(a)) - GvBench::median(baseGroups.value(a))
               > GvBench::median(appGroups.value(b)) - GvBench::median(baseGroups.value(b));
    });
    for (const QString &group : qAsConst(names)) {
        const double a = GvBench::median(appGroups.value(group));
        const double b = GvBench::median(baseGroups.value(group));
        std::printf("  %-34s %8.1f %8.1f %+8.1f\n", qPrintable(group), a, b, a - b);
    }
    std::fflush(stdout);
    return true;
}

#endif

const char BaselineQml[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    color: "black"
    Text { anchors.centerIn: parent; text: "Gullyvane"; color: "white"; font.pixelSize: 64 }
}
)";

} // namespace

int main(int argc, char *argv[])
{
    sinceStart().start();
    QString side;
    int idleSeconds = 5;
    int inRangeSeconds = 15;
    int pairs = GvBench::DefaultPairs;
    QStringList sizes = {QStringLiteral("2560x1600"), QStringLiteral("1280x800")};
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--side") == 0)
            side = QString::fromLocal8Bit(argv[i + 1]);
        else if (qstrcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = qMax(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--in-range-seconds") == 0)
            inRangeSeconds = qMax(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--pairs") == 0)
            pairs = qMax(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--sizes") == 0)
            sizes = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
#ifndef GV_BASELINE_ONLY
    if (side == QLatin1String("app")) {
        {
            // An earlier start: the start screen, not the initial setup.
            QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
            store.setValue(QStringLiteral("Settings/Version"), 1);
            store.setValue(QStringLiteral("Settings/LocaleName"), QStringLiteral("en_US"));
        }
        int childArgc = 1;
        CApplication application(childArgc, argv);
        application.installEventFilter(&firstFrame());
        return measureSelf(idleSeconds);
    }
#endif
    if (side == QLatin1String("baseline")) {
        int childArgc = 1;
        QGuiApplication application(childArgc, argv);
        application.installEventFilter(&firstFrame());
        QQmlApplicationEngine engine;
        engine.loadData(QByteArray(BaselineQml));
        auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window)
            return 1;
        // The whole screen also where no window manager makes a full-screen window so.
        window->setGeometry(window->screen()->geometry());
        window->showFullScreen();
        return measureSelf(idleSeconds);
    }
#ifdef GV_BASELINE_ONLY
    return 1;
#else

    QCoreApplication application(argc, argv);
    std::printf("start-up memory, application against a minimal full-screen QML window; %d pairs, each side in a "
                "process of its own, the first side alternating; idle after %d s (%d s with a system in range); "
                "MB = 10^6 bytes, ratio = median [min-max] of the per-pair ratios; %s\n",
                pairs, idleSeconds, inRangeSeconds, qPrintable(GvBench::loadAverageText()));
    QTemporaryDir runFolder;
    Run run;
    run.registry = runFolder.filePath(QStringLiteral("gst-registry.bin"));
    const QString scripts[2] = {runFolder.filePath(QStringLiteral("no-system.json")),
                                runFolder.filePath(QStringLiteral("system-in-range.json"))};
    for (int inRange = 0; inRange < 2; ++inRange) {
        QFile script(scripts[inRange]);
        if (!script.open(QIODevice::WriteOnly) || script.write(wlanScript(inRange).toUtf8()) < 0)
            return 1;
    }
    QList<CaseResult> results;
    for (const QString &size : sizes) {
        std::unique_ptr<VirtualScreen> screen;
        if (size != QLatin1String("here")) {
            screen = std::make_unique<VirtualScreen>(size);
            if (screen->display().isEmpty()) {
                std::fprintf(stderr, "bench_startup: no X server of %s (is Xvfb installed?)\n", qPrintable(size));
                return 1;
            }
            run.display = screen->display();
        } else {
            run.display.clear();
        }
        // Not counted: makes the plug-in registry on the first start and brings both programs' files
        // into the page cache.
        Side unused;
        run.wlanScript = scripts[1];
        if (!runChild(run, QStringLiteral("app"), 1, &unused) || !runChild(run, QStringLiteral("baseline"), 1, &unused)) {
            std::fprintf(stderr, "bench_startup: a run failed\n");
            return 1;
        }
        for (int inRange = 0; inRange < 2; ++inRange) {
            run.wlanScript = scripts[inRange];
            CaseResult result;
            const QString name = (size == QLatin1String("here") ? QStringLiteral("this display") : size)
                                 + (inRange ? QStringLiteral(", a system in range") : QStringLiteral(", no system in range"));
            if (!runCase(run, name, pairs, inRange ? inRangeSeconds : idleSeconds, &result)) {
                std::fprintf(stderr, "bench_startup: a run failed\n");
                return 1;
            }
            results << result;
        }
    }
    std::printf("\nresident on the idle start screen (MB, medians), ratio = median [min-max] of the per-pair ratios; %s\n",
                qPrintable(GvBench::loadAverageText()));
    for (const CaseResult &result : qAsConst(results))
        std::printf("  %-38s %6.0f %6.0f   %s\n", qPrintable(result.name), result.idle.medianMeasured(),
                    result.idle.medianBare(), qPrintable(result.idle.ratioText()));
    return 0;
#endif
}
