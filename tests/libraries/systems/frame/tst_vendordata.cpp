/*
 * Checks how VendorData turns the config.ini of the current working folder into a vendor, a
 * displayed name, a logo address and four family names. The constructor already reads the file, so
 * every test enters its own temporary folder and prepares the file before building the object;
 * load() reads it again later. Three outcomes are kept apart: a usable file is applied silently
 * with defaults for absent keys, a missing file gives the defaults and one warning, and a rejected
 * file gives the Unknown vendor and one error.
 */
#include "flavors/vendordata.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

using Ryn::Flavors::VendorData;

namespace {

const QString LogoFolder = QStringLiteral("qrc:///graphics/logos/");
// Built from LogoFolder and so defined after it: objects of one file are initialized in the order
// of their definitions.
const QString DefaultLogo = LogoFolder + QStringLiteral("Halvorstead-Logo.png");

// Runs each case in a fresh working folder and restores the previous one.
class WorkingFolder
{
public:
    // The old folder is saved in the initializer, before the body changes it. No config.ini is
    // created, which the test for a missing file relies on.
    WorkingFolder()
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    // The body runs before the members are destroyed, so the process has left the temporary folder
    // by the time QTemporaryDir deletes it.
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    QString configPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace

class TestVendorData : public QObject
{
    Q_OBJECT

private slots:
    void readsVendorFlavour_data();
    void readsVendorFlavour();
    void shippedFileReadsCleanly();
    void missingFileGivesDefaultsAndWarning();
    void untrustedFileIsNotUsed_data();
    void untrustedFileIsNotUsed();
    void reloadAnnouncesNameAndLogo();
    void reloadAnnouncesChangedVendor();
};

void TestVendorData::readsVendorFlavour_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QString>("displayedName");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QStringList>("familyNames");

    // The order is PeerScope, RillCam, Burrowhelm, Kestro; the test reads the list by index, so
    // each row has to keep it.
    const QStringList defaults = {QStringLiteral("PeerScope"), QStringLiteral("RillCam"), QStringLiteral("Burrowhelm"),
                                  QStringLiteral("Kestro")};

    QTest::newRow("halvorstead") << QByteArray("reseller=Halvorstead\nlogo=Halvorstead-Logo.png\n")
                                 << int(VendorData::Halvorstead) << "Halvorstead" << DefaultLogo << defaults;
    QTest::newRow("udal") << QByteArray("reseller=Udal\nlogo=Udal-Logo.png\n") << int(VendorData::Udal) << "Udal"
                          << LogoFolder + "Udal-Logo.png" << defaults;
    QTest::newRow("lumenfax") << QByteArray("reseller=Lumenfax\nlogo=Lumenfax.png\n") << int(VendorData::Lumenfax)
                              << "Lumenfax" << LogoFolder + "Lumenfax.png" << defaults;
    // Has no logo key, so the default logo is used whichever vendor is named.
    QTest::newRow("kestro") << QByteArray("reseller=Kestro\n") << int(VendorData::Kestro) << "Kestro" << DefaultLogo
                            << defaults;
    QTest::newRow("unknown by name") << QByteArray("reseller=Unknown\n") << int(VendorData::Unknown) << "Unknown"
                                     << DefaultLogo << defaults;
    // A reseller that matches no known vendor gives Unknown as the vendor, but its text is still
    // shown as the name.
    QTest::newRow("other reseller keeps its name") << QByteArray("reseller=Acme Pipes\n") << int(VendorData::Unknown)
                                                   << "Acme Pipes" << DefaultLogo << defaults;
    QTest::newRow("letter case counts") << QByteArray("reseller=udal\n") << int(VendorData::Unknown) << "udal"
                                        << DefaultLogo << defaults;
    // For these two keys an empty value counts as absent.
    QTest::newRow("empty reseller and logo take defaults")
        << QByteArray("reseller=\nlogo=\n") << int(VendorData::Halvorstead) << "Halvorstead" << DefaultLogo << defaults;
    QTest::newRow("empty file") << QByteArray() << int(VendorData::Halvorstead) << "Halvorstead" << DefaultLogo
                                << defaults;
    QTest::newRow("display names")
        << QByteArray("reseller=Udal\nPEERSCOPE_DISPLAY_NAME=Scope A\nRILLCAM_DISPLAY_NAME=Cam B\n"
                      "BURROWHELM_DISPLAY_NAME=Crawler C\nKESTRO_DISPLAY_NAME=Video D\n")
        << int(VendorData::Udal) << "Udal" << DefaultLogo
        << QStringList{QStringLiteral("Scope A"), QStringLiteral("Cam B"), QStringLiteral("Crawler C"),
                       QStringLiteral("Video D")};
    // Family names differ from reseller and logo here: an empty value is taken as given, and only
    // an absent key brings the default.
    QTest::newRow("empty display name stays empty")
        << QByteArray("PEERSCOPE_DISPLAY_NAME=\nKESTRO_DISPLAY_NAME=\n") << int(VendorData::Halvorstead)
        << "Halvorstead" << DefaultLogo
        << QStringList{QString(), QStringLiteral("RillCam"), QStringLiteral("Burrowhelm"), QString()};
    // C3 96 is the UTF-8 form of one letter. The hex escape ends there only because the following
    // "s" is no hex digit; a letter from a to f would be drawn into it.
    QTest::newRow("UTF-8 display name")
        << QByteArray("RILLCAM_DISPLAY_NAME=Kanalkamera \xc3\x96sterreich\n") << int(VendorData::Halvorstead)
        << "Halvorstead" << DefaultLogo
        << QStringList{QStringLiteral("PeerScope"), QString::fromUtf8("Kanalkamera \xc3\x96sterreich"),
                       QStringLiteral("Burrowhelm"), QStringLiteral("Kestro")};
    // The logo on the "#" line must not be taken, so the default stays. The test also expects such
    // lines to cause no log entry.
    QTest::newRow("lines of an older file that are no keys are skipped")
        << QByteArray("# the vendor\n#\nreseller=Udal\n# logo=Other.png\n  notakey\n") << int(VendorData::Udal) << "Udal"
        << DefaultLogo << defaults;
    // The reseller under [Other] is ignored, so the result is the same as for an empty file.
    QTest::newRow("keys of a section are not ours")
        << QByteArray("[Other]\nreseller=Udal\n") << int(VendorData::Halvorstead) << "Halvorstead" << DefaultLogo
        << defaults;
}

void TestVendorData::readsVendorFlavour()
{
    QFETCH(QByteArray, content);
    QFETCH(int, vendor);
    QFETCH(QString, displayedName);
    QFETCH(QString, logo);
    QFETCH(QStringList, familyNames);

    WorkingFolder folder;
    QVERIFY(GvTest::writeFile(folder.configPath(), content));
    // Started after the file is written and before the object is built, so it catches whatever the
    // constructor logs.
    GvTest::LogCapture log;
    VendorData data;

    QCOMPARE(int(data.vendor()), vendor);
    QCOMPARE(data.displayedName(), displayedName);
    QCOMPARE(data.logoFromAssets(), logo);
    QCOMPARE(data.PEERSCOPE_DISPLAY_NAME(), familyNames.at(0));
    QCOMPARE(data.RILLCAM_DISPLAY_NAME(), familyNames.at(1));
    QCOMPARE(data.BURROWHELM_DISPLAY_NAME(), familyNames.at(2));
    QCOMPARE(data.KESTRO_DISPLAY_NAME(), familyNames.at(3));
    QCOMPARE(log.count(), 0);
    // The properties are what QML reads.
    QCOMPARE(data.property("displayedName").toString(), displayedName);
    QCOMPARE(data.property("vendor").toInt(), vendor);
}

// The example config.ini that the package ships with every key, as it is: a clean INI file for QSettings also
// once its keys are read (the reader must not depend on when QSettings reports a broken line), giving the
// defaults; and each key it lists, taken in, gives the default it names.
void TestVendorData::shippedFileReadsCleanly()
{
    const QString shipped = GvTest::sourceDir() + QStringLiteral("/app/application/package/config.ini");
    QFile file(shipped);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    const QStringList keys = {QStringLiteral("reseller"), QStringLiteral("logo"), QStringLiteral("PEERSCOPE_DISPLAY_NAME"),
                              QStringLiteral("RILLCAM_DISPLAY_NAME"), QStringLiteral("BURROWHELM_DISPLAY_NAME"),
                              QStringLiteral("KESTRO_DISPLAY_NAME")};
    {
        // Reads the shipped file directly with QSettings, before VendorData is involved. Every key
        // in it is commented out, so none may be found.
        QSettings settings(shipped, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        for (const QString &key : keys)
            QVERIFY2(!settings.contains(key), qPrintable(key));
        QCOMPARE(settings.allKeys(), QStringList());
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    WorkingFolder folder;
    // QFile::copy() does not overwrite, so it needs the fresh folder, which has no config.ini yet.
    QVERIFY(QFile::copy(shipped, folder.configPath()));
    GvTest::LogCapture log;
    VendorData data;
    QCOMPARE(data.vendor(), VendorData::Halvorstead);
    QCOMPARE(data.displayedName(), QStringLiteral("Halvorstead"));
    QCOMPARE(data.logoFromAssets(), DefaultLogo);
    QCOMPARE(log.count(), 0);

    // Every key it lists, its ";" taken away.
    QByteArray uncommented;
    QStringList listed;
    for (const QByteArray &line : content.split('\n')) {
        // Takes a line as a disabled key if exactly one space follows the semicolon and it
        // contains "=". Lines indented further stay comments, even with a "=" in them.
        if (line.startsWith("; ") && line.contains('=') && !line.startsWith(";  ")) {
            uncommented += line.mid(2) + '\n';
            // Cuts out the key between the two leading characters and the "=". In ";
            // reseller=Halvorstead" the "=" is at index 10, so 10 - 2 = 8 characters from index 2
            // give "reseller".
            listed.append(QString::fromUtf8(line.mid(2, line.indexOf('=') - 2)));
        } else {
            uncommented += line + '\n';
        }
    }
    // Compares order and number as well, so a key that is missing, added, repeated or moved in the
    // shipped file fails here.
    QCOMPARE(listed, keys);
    QVERIFY(GvTest::writeFile(folder.configPath(), uncommented));
    {
        QSettings settings(folder.configPath(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("reseller")).toString(), QStringLiteral("Halvorstead"));
        // With the values enabled, QSettings must see exactly these keys and nothing besides.
        QCOMPARE(settings.allKeys().size(), keys.size());
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    // Reads the rewritten file into the same object. The results must equal those from before,
    // which shows that the values written in the file are the real defaults.
    data.load();
    QCOMPARE(data.vendor(), VendorData::Halvorstead);
    QCOMPARE(data.displayedName(), QStringLiteral("Halvorstead"));
    QCOMPARE(data.logoFromAssets(), DefaultLogo);
    QCOMPARE(data.PEERSCOPE_DISPLAY_NAME(), QStringLiteral("PeerScope"));
    QCOMPARE(data.RILLCAM_DISPLAY_NAME(), QStringLiteral("RillCam"));
    QCOMPARE(data.BURROWHELM_DISPLAY_NAME(), QStringLiteral("Burrowhelm"));
    QCOMPARE(data.KESTRO_DISPLAY_NAME(), QStringLiteral("Kestro"));
    // The capture has been running since before the first read, so this covers both reads.
    QCOMPARE(log.count(), 0);
}

void TestVendorData::missingFileGivesDefaultsAndWarning()
{
    WorkingFolder folder;
    GvTest::LogCapture log;
    VendorData data;

    QCOMPARE(data.vendor(), VendorData::Halvorstead);
    QCOMPARE(data.displayedName(), QStringLiteral("Halvorstead"));
    QCOMPARE(data.logoFromAssets(), DefaultLogo);
    QCOMPARE(data.PEERSCOPE_DISPLAY_NAME(), QStringLiteral("PeerScope"));
    QCOMPARE(data.RILLCAM_DISPLAY_NAME(), QStringLiteral("RillCam"));
    QCOMPARE(data.BURROWHELM_DISPLAY_NAME(), QStringLiteral("Burrowhelm"));
    QCOMPARE(data.KESTRO_DISPLAY_NAME(), QStringLiteral("Kestro"));
    // Exactly one entry, and only a warning: running without the file is allowed, whereas a
    // rejected file is logged as an error.
    QCOMPARE(log.count(), 1);
    const GvTest::LogCapture::Line line = log.lines().constFirst();
    QCOMPARE(line.level, Quelto::Logging::CLogger::LogLevelWarning);
    QCOMPARE(line.category, QStringLiteral("GullyvaneApplication"));
    QCOMPARE(line.message, QStringLiteral("Failed to find config file."));
}

void TestVendorData::untrustedFileIsNotUsed_data()
{
    // "logo:" and "text:" carry the text to write after the colon, while the single words name a
    // special file to create. The reason is a piece of text that the error message must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("logo leaves its folder") << "logo:../../../etc/passwd" << "logo";
    QTest::newRow("logo with a URL part") << "logo:x.png?y#z" << "logo";
    QTest::newRow("logo names another scheme") << "logo:file:///etc/passwd" << "logo";
    QTest::newRow("unclosed section") << "text:[General\nreseller=Udal\n" << "malformed";
    QTest::newRow("huge file") << "huge" << "larger than";
    QTest::newRow("folder") << "folder" << "not a regular file";
    QTest::newRow("pipe") << "fifo" << "not a regular file";
    QTest::newRow("endless device") << "zero" << "not a regular file";
}

void TestVendorData::untrustedFileIsNotUsed()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    WorkingFolder folder;
    const QString path = folder.configPath();
    if (kind.startsWith(QLatin1String("logo:"))) {
        // Everything but the logo is usable here. The expected Unknown vendor and default RillCam
        // name show that one bad value discards the whole file, not just its own key. mid(5) skips
        // the prefix.
        QVERIFY(GvTest::writeFile(path, "reseller=Udal\nRILLCAM_DISPLAY_NAME=Cam\nlogo=" + kind.mid(5).toUtf8() + "\n"));
    } else if (kind.startsWith(QLatin1String("text:"))) {
        QVERIFY(GvTest::writeFile(path, kind.mid(5).toUtf8()));
    } else if (kind == QLatin1String("huge")) {
        QByteArray content("reseller=Udal\n");
        // The first line adds 14 bytes to the maximum, so the file is just over the limit. The
        // filler is one long comment, which leaves the size as the only reason to refuse it.
        content.append(QByteArray(VendorData::MaximumConfigFileSize, ';'));
        QVERIFY(GvTest::writeFile(path, content));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("config.ini")));
    } else if (kind == QLatin1String("fifo")) {
        // Opening a pipe for reading normally blocks until a writer opens it, and here none ever
        // does. The file type therefore has to be found out before the file is opened, or the test
        // would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        // The link leads to a device whose data never ends, so the check has to look at the target
        // of the link and not rely on reaching the end of the file.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }

    GvTest::LogCapture log;
    VendorData data;

    // Not the default vendor: a rejected file yields Unknown, so it can be told apart from a
    // missing one, which yields Halvorstead.
    QCOMPARE(data.vendor(), VendorData::Unknown);
    QCOMPARE(data.displayedName(), QStringLiteral("Unknown"));
    QCOMPARE(data.logoFromAssets(), DefaultLogo);
    QCOMPARE(data.RILLCAM_DISPLAY_NAME(), QStringLiteral("RillCam"));
    QCOMPARE(log.count(), 1);
    const GvTest::LogCapture::Line line = log.lines().constFirst();
    QCOMPARE(line.level, Quelto::Logging::CLogger::LogLevelError);
    QCOMPARE(line.category, QStringLiteral("GullyvaneApplication"));
    QVERIFY2(line.message.contains(reason), qPrintable(line.message));
    // The message has to name the file as well as the reason, so that the log alone shows what to
    // correct.
    QVERIFY2(line.message.contains(path), qPrintable(line.message));
}

void TestVendorData::reloadAnnouncesNameAndLogo()
{
    WorkingFolder folder;
    QVERIFY(GvTest::writeFile(folder.configPath(), "reseller=Udal\n"));
    VendorData data;

    // Created after the constructor has done its first read, so only the signals of the explicit
    // load() are counted.
    QSignalSpy vendor(&data, &VendorData::vendorChanged);
    QSignalSpy name(&data, &VendorData::displayedNameChanged);
    QSignalSpy logo(&data, &VendorData::logoFromAssetsChanged);
    QSignalSpy peerscope(&data, &VendorData::PEERSCOPE_DISPLAY_NAMEChanged);
    data.load();

    // The file has not changed, yet the name and the logo are announced on each load. The vendor
    // and the family names are announced only when their value differs.
    QCOMPARE(name.count(), 1);
    QCOMPARE(logo.count(), 1);
    QCOMPARE(vendor.count(), 0);
    QCOMPARE(peerscope.count(), 0);
}

void TestVendorData::reloadAnnouncesChangedVendor()
{
    WorkingFolder first;
    QVERIFY(GvTest::writeFile(first.configPath(), "reseller=Udal\n"));
    VendorData data;
    QCOMPARE(data.vendor(), VendorData::Udal);

    // Its constructor makes this the working folder and remembers the first one. Destruction runs
    // in reverse order, so the process goes back to the first folder and then to the original.
    WorkingFolder second;
    QVERIFY(GvTest::writeFile(second.configPath(), "reseller=Lumenfax\nKESTRO_DISPLAY_NAME=Eye\n"));
    QSignalSpy vendor(&data, &VendorData::vendorChanged);
    QSignalSpy kestro(&data, &VendorData::KESTRO_DISPLAY_NAMEChanged);
    QSignalSpy rillcam(&data, &VendorData::RILLCAM_DISPLAY_NAMEChanged);
    // The file is looked up in the folder that is current at the time of the call, so the existing
    // object now reads the second one.
    data.load();

    QCOMPARE(data.vendor(), VendorData::Lumenfax);
    QCOMPARE(data.KESTRO_DISPLAY_NAME(), QStringLiteral("Eye"));
    QCOMPARE(vendor.count(), 1);
    QCOMPARE(kestro.count(), 1);
    // The second file does not set this name, so it keeps its default and must stay silent, while
    // the two changed values are announced once each.
    QCOMPARE(rillcam.count(), 0);
}

QTEST_GUILESS_MAIN(TestVendorData)
#include "tst_vendordata.moc"
