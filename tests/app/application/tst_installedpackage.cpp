// The Debian package of this build: cpack makes it, it is unpacked into a fresh folder, the program
// starts from there offscreen to its first screen with its version and translation table, and finds an
// update on the update-server simulator. Then the update flow with the package itself: the simulator
// offers it under a higher version, the updater downloads it, checks its SHA-256 and hands it to the
// (simulated) installer.

#include "simulatedinstallerlauncher.h"
#include "softwareupdater.h"
#include "testsupport.h"
#include "updateservice.h"
#include "updateserversimulator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QJsonObject>
#include <QLockFile>
#include <QScopeGuard>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QtTest>

#include <algorithm>

#include <unistd.h>

using Gv::Installer::CSimulatedInstallerLauncher;
using Gv::Simulators::UpdateServerSimulator;

namespace {

const QString Version = QStringLiteral(GV_PROJECT_VERSION);
const QString OfferedVersion = QStringLiteral("99.0.0");

// Runs a program to its end; its standard output, or a null string when it failed.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 60000, QString *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errors)
            *errors = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                + QString::fromLocal8Bit(process.readAllStandardError());
        process.kill();
        process.waitForFinished(5000);
        return QString();
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return output.isNull() ? QStringLiteral("") : output;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One field of the package's control file, folded lines joined.
QString controlField(const QString &package, const QString &field)
{
    return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package, field}).simplified();
}

// The package names of a Depends-style field: alternatives and versions dropped, each name once.
QSet<QString> packageNames(const QString &field)
{
    QSet<QString> names;
    for (const QString &item : field.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        const QString name = item.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

// Every installed package that the given ones bring, through Depends and Pre-Depends (every
// alternative) and the packages that provide a virtual name.
QSet<QString> dependencyClosure(const QSet<QString> &roots)
{
    const QString table = run(QStringLiteral("dpkg-query"),
                              {QStringLiteral("-W"), QStringLiteral("-f=${Package}\t${Depends}, ${Pre-Depends}\t${Provides}\n")});
    QHash<QString, QSet<QString>> depends;
    QHash<QString, QSet<QString>> providers;
    for (const QString &line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 3)
            continue;
        depends[fields.at(0)] += packageNames(fields.at(1));
        for (const QString &virtualName : packageNames(fields.at(2)))
            providers[virtualName].insert(fields.at(0));
    }
    QSet<QString> closure;
    QStringList pending(roots.cbegin(), roots.cend());
    while (!pending.isEmpty()) {
        const QString name = pending.takeLast();
        if (closure.contains(name))
            continue;
        closure.insert(name);
        for (const QString &next : depends.value(name) + providers.value(name))
            pending.append(next);
    }
    return closure;
}

// The installed packages that own these files; files no package owns are left out.
QSet<QString> owners(const QStringList &files)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + files);
    dpkg.waitForFinished(60000);
    QSet<QString> packages;
    for (const QString &line : QString::fromLocal8Bit(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        for (const QString &name : line.section(QStringLiteral(": "), 0, 0).split(QStringLiteral(", ")))
            packages.insert(name.section(QLatin1Char(':'), 0, 0).trimmed());
    }
    return packages;
}

// The shared objects a running process has mapped from the system (not from below root).
QStringList mappedSystemLibraries(qint64 pid, const QString &root)
{
    QStringList files;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString file = QString::fromLocal8Bit(line.mid(slash)).trimmed();
        if (file.contains(QStringLiteral(".so")) && !file.startsWith(root) && !files.contains(file))
            files.append(file);
    }
    return files;
}

} // namespace

class TestInstalledPackage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work{QDir(qEnvironmentVariable("GV_TEST_WORKDIR", QDir::tempPath())).filePath(QStringLiteral("package-XXXXXX"))};
    QString m_package;
    QString m_root; // where the package is unpacked
    UpdateServerSimulator m_sim;

    QString installed(const QString &path) const { return QDir(m_root).filePath(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // The package of this build, as scripts/package makes it of its own.
        const QString output = m_work.filePath(QStringLiteral("out"));
        QString error;
        const QString made = run(QStringLiteral(GV_CPACK_COMMAND),
                                 {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                  GvTest::binaryDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), output,
                                  // Quicker to make than xz, and the same files.
                                  QStringLiteral("-D"), QStringLiteral("CPACK_DEBIAN_COMPRESSION_TYPE=gzip")},
                                 240000, &error);
        QVERIFY2(!made.isNull(), qPrintable(error));
        const QStringList packages = QDir(output).entryList({QStringLiteral("gullyvane_*.deb")}, QDir::Files);
        QCOMPARE(packages.size(), 1);
        m_package = QDir(output).filePath(packages.first());
        QVERIFY2(QFileInfo(m_package).fileName().startsWith(QStringLiteral("gullyvane_") + Version + QLatin1Char('_')),
                 qPrintable(m_package));

        m_root = m_work.filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(m_root));
        QVERIFY2(!run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_root}, 60000, &error).isNull(),
                 qPrintable(error));

        QVERIFY2(m_sim.start({}, &error), qPrintable(error));
    }

    void describesItself()
    {
        QString error;
        const QString fields = run(QStringLiteral("dpkg-deb"),
                                   {QStringLiteral("-f"), m_package, QStringLiteral("Package"), QStringLiteral("Version"),
                                    QStringLiteral("Depends")},
                                   30000, &error);
        QVERIFY2(!fields.isNull(), qPrintable(error));
        QVERIFY2(fields.contains(QStringLiteral("Package: gullyvane\n")), qPrintable(fields));
        QVERIFY2(fields.contains(QStringLiteral("Version: ") + Version + QLatin1Char('\n')), qPrintable(fields));
        // What the linker sees (from dpkg-shlibdeps) and what the program loads by name.
        for (const char *dependency : {"libqt5core5a", "libqt5quick5", "libgstreamer1.0-0", "qml-module-qtquick-templates2",
                                       "qml-module-qtlocation", "gstreamer1.0-plugins-good", "gstreamer1.0-libav",
                                       "libssl3", "xdg-utils"}) {
            QVERIFY2(fields.contains(QRegularExpression(QStringLiteral("[:,] %1( |,|\\n|$)").arg(QLatin1String(dependency)))),
                     dependency);
        }
        // Our own libraries come with it; nothing depends on a package of them.
        QVERIFY(!fields.contains(QStringLiteral("rynsystems"), Qt::CaseInsensitive));

        // Services it works with but starts without.
        const QSet<QString> recommended = packageNames(controlField(m_package, QStringLiteral("Recommends")));
        for (const char *service : {"network-manager", "geoclue-2.0", "gnome-keyring"})
            QVERIFY2(recommended.contains(QLatin1String(service)), service);

        // No maintainer scripts (our libraries need no ldconfig): removing it leaves nothing half-done.
        // The vendor's config.ini is a conffile, kept through upgrades.
        QTemporaryDir control;
        QVERIFY(!run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), m_package, control.path()}, 30000, &error).isNull());
        QStringList controlFiles = QDir(control.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(controlFiles, (QStringList{QStringLiteral("conffiles"), QStringLiteral("control"), QStringLiteral("md5sums")}));
        QCOMPARE(readAll(control.filePath(QStringLiteral("conffiles"))), QByteArray("/etc/gullyvane/config.ini\n"));
    }

    // The QML modules it depends on are those its screens import, no more and no fewer.
    void qmlModulesAreThoseImported()
    {
        QSet<QString> imported;
        QDirIterator sources(GvTest::sourceDir() + QStringLiteral("/app"), {QStringLiteral("*.qml")}, QDir::Files,
                             QDirIterator::Subdirectories);
        const QRegularExpression importLine(QStringLiteral("^\\s*import\\s+(Qt[A-Za-z.]*)\\s+\\d"),
                                            QRegularExpression::MultilineOption);
        while (sources.hasNext()) {
            auto matches = importLine.globalMatch(QString::fromUtf8(readAll(sources.next())));
            while (matches.hasNext())
                imported.insert(matches.next().captured(1));
        }
        QVERIFY(imported.contains(QStringLiteral("QtQuick")));
        // Each module's qmldir, as Qt looks for it (with or without the major version), and its package.
        const QString qmlRoot = QLibraryInfo::location(QLibraryInfo::Qml2ImportsPath);
        QStringList qmldirs;
        for (const QString &module : imported) {
            QString path = module;
            path.replace(QLatin1Char('.'), QLatin1Char('/'));
            const QString base = qmlRoot + QLatin1Char('/') + path;
            for (const QString &candidate : {QString(base + QStringLiteral(".2/qmldir")), QString(base + QStringLiteral("/qmldir"))}) {
                if (QFileInfo::exists(candidate)) {
                    qmldirs.append(candidate);
                    break;
                }
            }
            // A module without a qmldir (QtQml) is built into Qt's QML library, which the linker sees.
        }
        QSet<QString> needed = owners(qmldirs);
        QSet<QString> declared;
        for (const QString &name : packageNames(controlField(m_package, QStringLiteral("Depends"))))
            if (name.startsWith(QStringLiteral("qml-module-")))
                declared.insert(name);
        QCOMPARE(declared, needed);
    }

    void installedLayout()
    {
        // bin/gullyvane starts the program in the folder of the machine's config.ini (below).
        QVERIFY(QFileInfo(installed(QStringLiteral("usr/bin/gullyvane"))).isExecutable());
        QVERIFY(readAll(installed(QStringLiteral("usr/bin/gullyvane"))).startsWith("#!/bin/sh\n"));
        // The machine's config.ini as shipped: a comment only, which sets nothing and never changes (an upgrade
        // below), and a clean INI file also once it is read (QSettings parses key lines only then). The
        // example beside the documents lists every key, commented out.
        const QString config = installed(QStringLiteral("etc/gullyvane/config.ini"));
        QCOMPARE(readAll(config), readAll(GvTest::sourceDir() + QStringLiteral("/app/application/package/etc-config.ini")));
        for (const QByteArray &line : readAll(config).split('\n'))
            QVERIFY2(line.isEmpty() || line.startsWith("; "), line.constData());
        {
            QSettings settings(config, QSettings::IniFormat);
            QCOMPARE(settings.value(QStringLiteral("reseller"), QStringLiteral("default")).toString(), QStringLiteral("default"));
            QCOMPARE(settings.allKeys(), QStringList());
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        const QString example = installed(QStringLiteral("usr/share/doc/gullyvane/examples/config.ini"));
        QVERIFY(readAll(example).contains("\n; reseller=Halvorstead\n"));
        QVERIFY(QFileInfo(installed(QStringLiteral("usr/lib/gullyvane/gullyvane"))).isExecutable());
        for (const char *library : {"libRynSystems.so", "libRynGstMultimedia.so", "libQZQueltoWeb.so",
                                    "libQZTranslation.so", "libQZLogging.so", "libQZSharedBase.so"})
            QVERIFY2(QFileInfo::exists(installed(QStringLiteral("usr/lib/gullyvane/lib/") + QLatin1String(library))), library);
        QCOMPARE(readAll(installed(QStringLiteral("usr/lib/gullyvane/translation/translation.lng"))),
                 readAll(GvTest::sourceDir() + QStringLiteral("/app/translation/translation.lng")));
        // Debian's copyright format, with our licence's text in it, and each font built into the program in
        // a stanza of its own with its licence.
        const QByteArray copyright = readAll(installed(QStringLiteral("usr/share/doc/gullyvane/copyright")));
        QVERIFY(copyright.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(copyright.contains("\nFiles: *\nCopyright: 2026 Quelto\nLicense: Gullyvane\n"));
        for (const QByteArray &line : readAll(GvTest::sourceDir() + QStringLiteral("/app/license/texts/App.txt")).split('\n'))
            QVERIFY2(copyright.contains(line.isEmpty() ? QByteArray("\n .\n") : "\n " + line + '\n'), line.constData());
        const QString fontResources = QString::fromUtf8(readAll(GvTest::binaryDir() + QStringLiteral("/app/ui/gvuifonts.qrc")));
        auto fonts = QRegularExpression(QStringLiteral("alias=\"([^\"]+\\.ttf)\"")).globalMatch(fontResources);
        int fontCount = 0;
        for (; fonts.hasNext(); ++fontCount) {
            const QString font = fonts.next().captured(1);
            const QRegularExpressionMatch stanza =
                QRegularExpression(QStringLiteral("\nFiles: [^\n]*\\bfonts/%1\\b[^\n]*\nCopyright: [^\n]*Google[^\n]*\nLicense: Apache-2.0\n")
                                       .arg(QRegularExpression::escape(font)))
                    .match(QString::fromUtf8(copyright));
            QVERIFY2(stanza.hasMatch(), qPrintable(font));
        }
        QCOMPARE(fontCount, 2);
        QVERIFY(copyright.contains("\nLicense: Apache-2.0\n Licensed under the Apache License, Version 2.0"));
        QVERIFY(copyright.contains(" /usr/share/common-licenses/Apache-2.0.\n"));
        // The changelog of this very version, compressed as Debian keeps it.
        QString error;
        const QString changelog = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(QStringLiteral("usr/share/doc/gullyvane/changelog.gz"))},
                                      30000, &error);
        QVERIFY2(changelog.startsWith(QStringLiteral("gullyvane (") + Version + QStringLiteral(") ")), qPrintable(changelog + error));
        // What this version changes for an administrator.
        for (const char *change : {"One program per user", "Secret Service", "settings.key", "GStreamer.log", "64 MiB",
                                   "/etc/gullyvane/config.ini", "gullyvane(1)", "Roboto"})
            QVERIFY2(changelog.simplified().contains(QLatin1String(change)), change);
        const QString entry = QString::fromUtf8(readAll(installed(QStringLiteral("usr/share/applications/gullyvane.desktop"))));
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(entry.contains(QStringLiteral("\nExec=gullyvane\n")));
        QVERIFY(entry.contains(QStringLiteral("\nIcon=gullyvane\n")));
        // Its name and comment in every language the program offers.
        for (const char *language : {"cs", "da", "de", "es", "fr", "hr", "hu", "it", "nl", "pl", "ru", "sk", "sl", "tr"}) {
            for (const char *key : {"GenericName", "Comment"})
                QVERIFY2(entry.contains(QStringLiteral("\n%1[%2]=").arg(QLatin1String(key), QLatin1String(language))), language);
        }
        QVERIFY(readAll(installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/gullyvane.svg"))).contains("<svg"));

        // The manual page of this version: every key of the config file, and of the environment only what the
        // program reads.
        const QString manual = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(QStringLiteral("usr/share/man/man1/gullyvane.1.gz"))},
                                   30000, &error);
        QVERIFY2(manual.startsWith(QStringLiteral(".TH GULLYVANE 1 ")), qPrintable(manual.left(200) + error));
        QVERIFY(manual.contains(QStringLiteral("\"Gullyvane ") + Version + QLatin1Char('"')));
        int keys = 0;
        for (const QByteArray &line : readAll(example).split('\n')) {
            if (line.startsWith("; ") && line.contains('=') && !line.startsWith(";  ")) {
                QVERIFY2(manual.contains(QString::fromUtf8(line.mid(2, line.indexOf('=') - 2))), line.constData());
                ++keys;
            }
        }
        QCOMPARE(keys, 6);
        for (const char *place : {"/etc/gullyvane/config.ini", "/usr/share/doc/gullyvane/examples/config.ini",
                                  "/etc/xdg/Quelto/Gullyvane.conf", "Gullyvane.log", "GStreamer.log"})
            QVERIFY2(manual.contains(QLatin1String(place)), place);
        // Every reason the program gives for not using a config file.
        for (const char *reason : {"not a regular file", "larger than 64 KiB", "not readable", "unclosed section",
                                   "not a plain file name"})
            QVERIFY2(manual.simplified().contains(QLatin1String(reason)), reason);

        // The environment both ways: every variable the program reads is on the page, and every variable on
        // the page is one it reads (or sets, as for GStreamer).
        QStringList programSources;
        for (const char *folder : {"/app", "/libraries", "/platform"}) {
            QDirIterator sources(GvTest::sourceDir() + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                                 QDir::Files, QDirIterator::Subdirectories);
            while (sources.hasNext())
                programSources.append(QString::fromUtf8(readAll(sources.next())));
        }
        const QString allSources = programSources.join(QLatin1Char('\n'));
        const auto namesIn = [&](const QString &pattern) {
            QSet<QString> names;
            auto matches = QRegularExpression(pattern).globalMatch(allSources);
            while (matches.hasNext())
                names.insert(matches.next().captured(1));
            return names;
        };
        // Our own variables are named by constants as often as in the call.
        const QSet<QString> read =
            namesIn(QStringLiteral("\"(GV_[A-Z0-9_]+)\""))
            + namesIn(QStringLiteral("\\b(?:qgetenv|getenv|qEnvironmentVariable[A-Za-z]*)\\(\\s*\"([A-Z][A-Z0-9_]*)\""));
        const QSet<QString> set = namesIn(QStringLiteral("\\bqputenv\\(\\s*\"([A-Z][A-Z0-9_]*)\""));
        const int environmentAt = manual.indexOf(QStringLiteral("\n.SH ENVIRONMENT\n"));
        QVERIFY(environmentAt > 0);
        const int environmentEnd = manual.indexOf(QStringLiteral("\n.SH "), environmentAt + 1);
        const QString environmentSection = manual.mid(environmentAt, environmentEnd < 0 ? -1 : environmentEnd - environmentAt);
        QVERIFY(environmentSection.contains(QStringLiteral("\n.SS \"For tests and simulation\"\n")));
        QSet<QString> onPage;
        auto names = QRegularExpression(QStringLiteral("\\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\\b")).globalMatch(environmentSection);
        while (names.hasNext())
            onPage.insert(names.next().captured());
        QStringList missing(read.cbegin(), read.cend());
        missing.erase(std::remove_if(missing.begin(), missing.end(), [&](const QString &name) { return onPage.contains(name); }),
                      missing.end());
        QStringList unread(onPage.cbegin(), onPage.cend());
        unread.erase(std::remove_if(unread.begin(), unread.end(),
                                    [&](const QString &name) { return read.contains(name) || set.contains(name); }),
                     unread.end());
        missing.sort();
        unread.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not on the page: ") + missing.join(QStringLiteral(", "))));
        QVERIFY2(unread.isEmpty(), qPrintable(QStringLiteral("never read: ") + unread.join(QStringLiteral(", "))));
        for (const char *variable : {"GV_CLOUD_WEB_URL", "GV_CLOUD_STORAGE_URL", "GV_CLOUD_CA_FILE", "GV_UPDATE_URL",
                                     "GV_UPDATE_CA_FILE", "DESKTOP_STARTUP_ID"})
            QVERIFY2(read.contains(QLatin1String(variable)), variable);

        // The program finds its libraries in lib/ beside itself, they each other beside themselves, never
        // in the build.
        for (const auto &[file, runPath] : {std::pair<const char *, const char *>{"gullyvane", "[$ORIGIN/lib]"},
                                            {"lib/libRynSystems.so", "[$ORIGIN]"}}) {
            const QString dynamic = run(QStringLiteral("readelf"),
                                        {QStringLiteral("-d"), installed(QStringLiteral("usr/lib/gullyvane/") + QLatin1String(file))},
                                        30000, &error);
            QVERIFY2(!dynamic.isNull(), qPrintable(error));
            QVERIFY2(dynamic.contains(QLatin1String(runPath)), qPrintable(dynamic));
            QVERIFY2(!dynamic.contains(GvTest::binaryDir()), qPrintable(dynamic));
            // Debian's hardening: relocations read-only after start, all bound at start.
            QVERIFY2(dynamic.contains(QStringLiteral("BIND_NOW")), qPrintable(dynamic));
            const QString segments = run(QStringLiteral("readelf"),
                                         {QStringLiteral("-lW"), installed(QStringLiteral("usr/lib/gullyvane/") + QLatin1String(file))},
                                         30000, &error);
            QVERIFY2(segments.contains(QStringLiteral("GNU_RELRO")), qPrintable(segments));
        }
        // Stripped as Debian strips: no compiler version lines in .comment either.
        QDirIterator binaries(installed(QStringLiteral("usr/lib/gullyvane")), {QStringLiteral("gullyvane"), QStringLiteral("*.so")},
                              QDir::Files, QDirIterator::Subdirectories);
        int binaryCount = 0;
        for (; binaries.hasNext(); ++binaryCount) {
            const QString binary = binaries.next();
            const QString sections = run(QStringLiteral("readelf"), {QStringLiteral("-SW"), binary}, 30000, &error);
            QVERIFY2(sections.contains(QStringLiteral(" .text ")), qPrintable(binary + error));
            QVERIFY2(!sections.contains(QStringLiteral(" .comment ")), qPrintable(binary));
        }
        QCOMPARE(binaryCount, 7);
    }

    // Started through the link in bin, from an unrelated folder, with a home of its own: it shows its first
    // screen (the initial setup of a fresh start) with its texts, says its version, and its update check
    // reaches the update server.
    void installedProgramStarts()
    {
        // Offered to the vendor that the machine's config.ini names (below) only.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("newVersion"), OfferedVersion},
                                            {QStringLiteral("group"), QStringLiteral("Linux.Udal")}}));
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        QVERIFY(home.isValid() && elsewhere.isValid());
        const QString updateConfig = home.filePath(QStringLiteral("update.conf"));
        QVERIFY(GvTest::writeFile(updateConfig, QStringLiteral("[Update]\nBaseUrl=%1\nUserName=%2\nPassword=%3\n")
                                                    .arg(m_sim.baseUrl(), m_sim.userName(), m_sim.password())
                                                    .toUtf8()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("GV_POWER_BACKEND"), QStringLiteral("simulated"));
        environment.insert(QStringLiteral("GV_WLAN_SIM"), GvTest::sourceDir() + QStringLiteral("/platform/wlan/demo-systems.json"));
        environment.insert(QStringLiteral("GV_UPDATE_CONFIG"), updateConfig);
        environment.insert(QStringLiteral("GV_UPDATE_URL"), m_sim.baseUrl());
        environment.insert(QStringLiteral("GV_UPDATE_CA_FILE"), m_sim.caCertificatePath());
        environment.insert(QStringLiteral("GV_INSTALLER_BACKEND"), QStringLiteral("simulated"));

        // The machine's config.ini, in the package's /etc/gullyvane, names the vendor.
        QVERIFY(GvTest::writeFile(installed(QStringLiteral("etc/gullyvane/config.ini")), "reseller=Udal\n"));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(elsewhere.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(installed(QStringLiteral("usr/bin/gullyvane")), QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        QString output;
        const QString shown = QStringLiteral("Main window shown with the screen ");
        const QString updateFound = QStringLiteral("Update available");
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 90000 && program.state() == QProcess::Running
               && !(output.contains(shown) && output.contains(updateFound))) {
            program.waitForReadyRead(200);
            output += QString::fromLocal8Bit(program.readAll());
        }
        const bool running = program.state() == QProcess::Running;
        const QStringList loaded = running ? mappedSystemLibraries(program.processId(), m_root) : QStringList();
        program.terminate();
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        output += QString::fromLocal8Bit(program.readAll());
        QVERIFY2(running, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Starting application (v") + Version + QStringLiteral(")")), qPrintable(output));
        QVERIFY2(output.contains(shown + QStringLiteral("InitialSetupScreen")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Translation table not loaded")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Screen add error")), qPrintable(output));
        QVERIFY2(output.contains(updateFound), qPrintable(output));
        QVERIFY2(output.contains(OfferedVersion), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Group name is Linux.Udal")), qPrintable(output));

        // Whatever it loaded from the system (its QML modules, plug-ins and their libraries) comes with
        // a package it declares, or one of theirs.
        QVERIFY(loaded.size() > 20);
        const QSet<QString> declared = packageNames(controlField(m_package, QStringLiteral("Depends")));
        const QSet<QString> brought = dependencyClosure(declared);
        QStringList undeclared;
        for (const QString &package : owners(loaded))
            if (!brought.contains(package))
                undeclared.append(package);
        undeclared.sort();
        QVERIFY2(undeclared.isEmpty(), qPrintable(undeclared.join(QStringLiteral(", "))));
    }

    // An unattended upgrade (apt-get -y, no terminal) of a machine whose administrator set a key in
    // /etc/gullyvane/config.ini, to a version whose documentation of the keys differs, with the real apt
    // and dpkg: no question, the edit kept. Root only, and never on a machine that has the program
    // installed; the package is purged afterwards.
    void upgradeKeepsTheEditedConfigFile()
    {
        if (::geteuid() != 0)
            QSKIP("installing a package needs root");
        // One install at a time on this machine (other runs of this suite).
        QLockFile machineLock(QDir::temp().filePath(QStringLiteral("gullyvane-package-install.lock")));
        machineLock.setStaleLockTime(0);
        QVERIFY(machineLock.tryLock(600000));
        const QString status = run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}"),
                                                                   QStringLiteral("gullyvane")});
        // Not installed, or known only as a name ("un", "pn"); else the machine's own, left as it is.
        if (!status.trimmed().isEmpty() && !status.startsWith(QStringLiteral("un")) && !status.startsWith(QStringLiteral("pn")))
            QSKIP("gullyvane is installed on this machine (or its config files are); its installation is not touched");

        // The next version: the same package with a higher version, and one more line wherever the keys are
        // documented in plain text (the documentation changes from version to version).
        const QString next = m_work.filePath(QStringLiteral("next"));
        QString error;
        QVERIFY2(!run(QStringLiteral("dpkg-deb"), {QStringLiteral("-R"), m_package, next}, 60000, &error).isNull(), qPrintable(error));
        const QString nextVersion = Version + QStringLiteral("+doc1");
        const QString controlPath = next + QStringLiteral("/DEBIAN/control");
        QByteArray control = readAll(controlPath);
        QVERIFY(control.contains("\nVersion: " + Version.toUtf8() + '\n'));
        control.replace("\nVersion: " + Version.toUtf8() + '\n', "\nVersion: " + nextVersion.toUtf8() + '\n');
        QVERIFY(GvTest::writeFile(controlPath, control));
        QByteArray sums = readAll(next + QStringLiteral("/DEBIAN/md5sums"));
        int documents = 0;
        QDirIterator files(next, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = QDir(next).relativeFilePath(path);
            const QByteArray content = readAll(path);
            if (relative.startsWith(QStringLiteral("DEBIAN/")) || !content.contains("PEERSCOPE_DISPLAY_NAME")
                || !content.startsWith(";"))
                continue;
            const QByteArray changed = content + "; One more line of documentation.\n";
            QVERIFY(GvTest::writeFile(path, changed));
            sums.replace(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + "  " + relative.toUtf8(),
                         QCryptographicHash::hash(changed, QCryptographicHash::Md5).toHex() + "  " + relative.toUtf8());
            ++documents;
        }
        QCOMPARE(documents, 1);
        QVERIFY(GvTest::writeFile(next + QStringLiteral("/DEBIAN/md5sums"), sums));
        const QString nextPackage = m_work.filePath(QStringLiteral("gullyvane_next.deb"));
        QVERIFY2(!run(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("-Zgzip"), QStringLiteral("-b"), next, nextPackage},
                      120000, &error)
                      .isNull(),
                 qPrintable(error));

        // As an unattended upgrade runs apt: -y, stdin closed.
        const auto apt = [](const QStringList &arguments, QString *output) {
            QProcess process;
            process.setStandardInputFile(QProcess::nullDevice());
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral("apt-get"), QStringList{QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=300"),
                                                                 QStringLiteral("-y")}
                                                         + arguments);
            const bool finished = process.waitForFinished(300000);
            *output = QString::fromLocal8Bit(process.readAll());
            if (!finished) {
                process.kill();
                process.waitForFinished(5000);
            }
            return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        };
        auto purge = qScopeGuard([&] {
            QString output;
            if (!apt({QStringLiteral("purge"), QStringLiteral("gullyvane")}, &output))
                qWarning("purge failed: %s", qPrintable(output));
        });
        // Nothing from the network: every dependency is on this machine (scripts/install-deps), so apt
        // installs the package alone.
        QString output;
        QVERIFY2(apt({QStringLiteral("install"), QStringLiteral("--simulate"), QStringLiteral("--no-install-recommends"), m_package}, &output),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("\n0 upgraded, 1 newly installed, 0 to remove")), qPrintable(output));
        QVERIFY2(apt({QStringLiteral("install"), QStringLiteral("--no-install-recommends"), m_package}, &output), qPrintable(output.right(800)));
        const QString config = QStringLiteral("/etc/gullyvane/config.ini");
        const QByteArray edited = readAll(config) + "reseller=Udal\n";
        QVERIFY(GvTest::writeFile(config, edited));

        QVERIFY2(apt({QStringLiteral("install"), QStringLiteral("--no-install-recommends"), nextPackage}, &output), qPrintable(output.right(800)));
        QVERIFY2(!output.contains(QStringLiteral("Configuration file")), qPrintable(output.right(800)));
        QCOMPARE(run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}${Version}"),
                                                     QStringLiteral("gullyvane")})
                     .simplified(),
                 QStringLiteral("ii ") + nextVersion);
        QCOMPARE(readAll(config), edited);
        QVERIFY(QDir(QStringLiteral("/etc/gullyvane")).entryList(QDir::Files | QDir::Hidden).size() == 1);
        QVERIFY(readAll(QStringLiteral("/usr/share/doc/gullyvane/examples/config.ini")).endsWith("; One more line of documentation.\n"));

        // Purged, nothing of it is left.
        purge.dismiss();
        QVERIFY2(apt({QStringLiteral("purge"), QStringLiteral("gullyvane")}, &output), qPrintable(output.right(800)));
        for (const char *place : {"/etc/gullyvane", "/usr/lib/gullyvane", "/usr/share/doc/gullyvane", "/usr/bin/gullyvane"})
            QVERIFY2(!QFileInfo::exists(QLatin1String(place)), place);
    }

    // The package itself, offered under a higher version, goes the whole way to the installer; with
    // another SHA-256 announced it never gets there.
    void updateToThePackage_data()
    {
        QTest::addColumn<QString>("versionFile");
        QTest::addColumn<bool>("installed");
        QTest::newRow("announced SHA-256") << "newerSha256" << true;
        QTest::newRow("another SHA-256") << "newerWrongSha256" << false;
    }

    void updateToThePackage()
    {
        QFETCH(QString, versionFile);
        QFETCH(bool, installed);
        const QString offeredName = QStringLiteral("gullyvane_%1_amd64.deb").arg(OfferedVersion);
        QString error;
        // No vendor data: the vendor Unknown, which reads the plain platform group.
        QVERIFY2(m_sim.setConfig(QJsonObject{{QStringLiteral("group"), QStringLiteral("Linux")},
                                             {QStringLiteral("packageFile"), m_package},
                                             {QStringLiteral("packageName"), offeredName},
                                             {QStringLiteral("newVersion"), OfferedVersion},
                                             {QStringLiteral("versionFile"), versionFile}},
                                 &error),
                 qPrintable(error));
        const QByteArray package = readAll(m_package);
        QCOMPARE(m_sim.package(), package);

        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        SoftwareUpdaterConfiguration configuration;
        configuration.baseUrl = QUrl(m_sim.baseUrl());
        configuration.userName = m_sim.userName();
        configuration.password = m_sim.password();
        configuration.applicationVersion = QVersionNumber::fromString(Version);
        configuration.downloadFolder = downloads.path();
        configuration.extraAuthorities = QSslCertificate::fromPath(m_sim.caCertificatePath());
        auto ownedLauncher = std::make_unique<CSimulatedInstallerLauncher>();
        CSimulatedInstallerLauncher *launcher = ownedLauncher.get();
        SoftwareUpdater updater(configuration, nullptr, std::move(ownedLauncher));
        UpdateService service(&updater);
        QSignalSpy errors(&service, &UpdateService::updateErrorOccurred);
        QSignalSpy close(&service, &UpdateService::requestApplicationClose);

        service.startUpdateCheck();
        QTRY_COMPARE_WITH_TIMEOUT(service.updateState(), UpdateService::UpdateAvailable, 20000);
        QCOMPARE(service.updateVersion(), OfferedVersion);
        service.startUpdateDownload();
        QTRY_VERIFY_WITH_TIMEOUT(service.updateState() != UpdateService::DownloadInProgress, 60000);
        const QString downloaded = QDir(downloads.path()).filePath(offeredName);
        if (!installed) {
            QCOMPARE(service.updateState(), UpdateService::Idle);
            QCOMPARE(errors.count(), 1);
            QVERIFY(!QFileInfo::exists(downloaded));
            QVERIFY(launcher->openedPackages().isEmpty());
            return;
        }
        QCOMPARE(service.updateState(), UpdateService::InstallReady);
        QCOMPARE(readAll(downloaded), package);
        service.installUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(close.count(), 1, 10000);
        QCOMPARE(launcher->openedPackages(), QStringList{downloaded});
        QCOMPARE(errors.count(), 0);
        // What the installer got is this build's package.
        QString fieldError;
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), downloaded, QStringLiteral("Version")}, 30000,
                     &fieldError)
                     .trimmed(),
                 Version);
    }
};

QTEST_GUILESS_MAIN(TestInstalledPackage)
#include "tst_installedpackage.moc"
