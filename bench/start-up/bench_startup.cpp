// Start-up memory of the application beside a minimal full-screen QML window (one Rectangle and
// one Text), each side in a child process of its own, the side that goes first alternating:
//   - resident memory when the first frame is on the screen, and how long it took;
//   - resident memory on the idle start screen, some seconds later;
//   - where the application's idle memory goes beside the baseline's: /proc/<pid>/smaps grouped
//     by mapping (GStreamer and its plug-ins, Qt, graphics, our libraries, other libraries, heap
//     and anonymous memory).
// The application side is the built program started as a user starts it: its main(), the
// single-instance guard (with a runtime folder of its own) and all; the baseline is a program of its
// own. Both are measured by the same library preloaded into them (startupprobe.cpp), which ends
// each on its idle screen.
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

#include "benchpairs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <cstdio>

namespace {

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
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    const bool isApp = side == QLatin1String("app");
    if (isApp) {
        // An earlier start: the start screen, not the initial setup.
        QSettings store(home.filePath(QStringLiteral(".config/Quelto/Gullyvane.conf")), QSettings::IniFormat);
        store.setValue(QStringLiteral("Settings/Version"), 1);
        store.setValue(QStringLiteral("Settings/LocaleName"), QStringLiteral("en_US"));
        store.sync();
        if (store.status() != QSettings::NoError)
            return false;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("GST_REGISTRY"), run.registry);
    environment.insert(QStringLiteral("GV_WLAN_SIM"), run.wlanScript);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(GV_STARTUP_PROBE));
    environment.insert(QStringLiteral("GV_BENCH_IDLE_SECONDS"), QString::number(idleSeconds));
    // A sanitized build: the preloaded probe comes before the sanitizer's runtime.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    if (!run.display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), run.display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home.path());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = isApp ? QStringLiteral(GV_PROGRAM)
                                  : QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_baseline");
    child.start(program, QStringList());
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

} // namespace

int main(int argc, char *argv[])
{
    int idleSeconds = 5;
    int inRangeSeconds = 15;
    int pairs = GvBench::DefaultPairs;
    QStringList sizes = {QStringLiteral("2560x1600"), QStringLiteral("1280x800")};
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = qMax(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--in-range-seconds") == 0)
            inRangeSeconds = qMax(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--pairs") == 0)
            pairs = qMax(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--sizes") == 0)
            sizes = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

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
}
