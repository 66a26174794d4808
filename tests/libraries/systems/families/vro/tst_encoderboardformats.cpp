// What the encoder boards say and are told, without a board: names, firmware, codes and pages.

#include "families/vro/encoderboardaccess.h"
#include "families/vro/encoderboardformats.h"
#include "testsupport.h"

#include <QSettings>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Multimedia;
using VC = MultimediaTypes::VideoConfig;

// Lets the enumeration travel through the test tables as a QVariant. It must stand outside any
// namespace and before the first addColumn<VC>() or QFETCH that uses the type.
Q_DECLARE_METATYPE(Ryn::MultimediaTypes::VideoConfig)

class TestEncoderBoardFormats : public QObject
{
    Q_OBJECT

private slots:
    void tavixNames_data();
    void tavixNames();
    void tavixVersion_data();
    void tavixVersion();
    void tavixSettings_data();
    void tavixSettings();
    void tavixSettingsBody();
    void yqbFirmware_data();
    void yqbFirmware();
    void yqbCodes_data();
    void yqbCodes();
    void yqbSettingsPage_data();
    void yqbSettingsPage();
    void yqbSettingsBody();
    void loginsAreSettingsWithTheFactoryValues();
};

// Pairs each configuration with its wire name. The frame rate is part of the name, so 29.97 and 30
// frames per second are different entries.
void TestEncoderBoardFormats::tavixNames_data()
{
    QTest::addColumn<VC>("config");
    QTest::addColumn<QString>("name");
    QTest::newRow("PAL") << MultimediaTypes::VideoConfigPAL25FPS << QStringLiteral("PAL@25fps");
    QTest::newRow("NTSC") << MultimediaTypes::VideoConfigNTSC30FPS << QStringLiteral("NTSC@30fps");
    QTest::newRow("720p15") << MultimediaTypes::VideoConfig720P15FPS << QStringLiteral("720p@15fps");
    QTest::newRow("720p25") << MultimediaTypes::VideoConfig720P25FPS << QStringLiteral("720p@25fps");
    QTest::newRow("720p29.97") << MultimediaTypes::VideoConfig720P29_97FPS << QStringLiteral("720p@29.97fps");
    QTest::newRow("720p30") << MultimediaTypes::VideoConfig720P30FPS << QStringLiteral("720p@30fps");
    QTest::newRow("1080p15") << MultimediaTypes::VideoConfig1080P15FPS << QStringLiteral("1080p@15fps");
    QTest::newRow("1080p25") << MultimediaTypes::VideoConfig1080P25FPS << QStringLiteral("1080p@25fps");
    QTest::newRow("1080p29.97") << MultimediaTypes::VideoConfig1080P29_97FPS << QStringLiteral("1080p@29.97fps");
    QTest::newRow("1080p30") << MultimediaTypes::VideoConfig1080P30FPS << QStringLiteral("1080p@30fps");
    // The last four rows are enumeration values the board has no name for. They expect an empty
    // string.
    QTest::newRow("no name: invalid") << MultimediaTypes::VideoConfigInvalid << QString();
    QTest::newRow("no name: 720p60") << MultimediaTypes::VideoConfig720P60FPS << QString();
    QTest::newRow("no name: 1080p60") << MultimediaTypes::VideoConfig1080P60FPS << QString();
    QTest::newRow("no name: 1440p30") << MultimediaTypes::VideoConfig1440P30FPS << QString();
}

void TestEncoderBoardFormats::tavixNames()
{
    QFETCH(VC, config);
    QFETCH(QString, name);
    QCOMPARE(tavixConfigName(config), name);
    // Several configurations share the empty name, so it cannot be turned back into one of them
    // and the reverse check is left out.
    if (!name.isEmpty()) {
        QCOMPARE(tavixConfigFromName(name), config);
        // Names are case-exact.
        QCOMPARE(tavixConfigFromName(name.toUpper()), MultimediaTypes::VideoConfigInvalid);
    }
}

// Validity, support and platform are judged separately: a body can be good JSON and still lack the
// needed API version, or name no platform.
void TestEncoderBoardFormats::tavixVersion_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<QString>("platform");

    QTest::newRow("1 and 2") << QByteArray(R"({"platform":"tvx","platform_version":"2.1","api_revision":"7",)"
                                           R"("supported_api_versions":["1","2"]})")
                             << true << true << QStringLiteral("tvx");
    // The list is searched for the text "1". A JSON number 1 is another type and does not match.
    QTest::newRow("the number 1 does not count")
        << QByteArray(R"({"supported_api_versions":[1,"2"]})") << true << false << QString();
    QTest::newRow("2 only") << QByteArray(R"({"supported_api_versions":["2"]})") << true << false << QString();
    QTest::newRow("no list") << QByteArray(R"({"platform":"p"})") << true << false << QStringLiteral("p");
    // A bare text "1" is not taken for a list with one element.
    QTest::newRow("list is a text") << QByteArray(R"({"supported_api_versions":"1"})") << true << false << QString();
    // Valid means that the body parses as JSON. An array at the top has no members to look up, so
    // the other two fields keep their defaults.
    QTest::newRow("top level is an array") << QByteArray(R"(["1"])") << true << false << QString();
    QTest::newRow("not JSON") << QByteArray("<html>404</html>") << false << false << QString();
    QTest::newRow("empty") << QByteArray() << false << false << QString();
}

void TestEncoderBoardFormats::tavixVersion()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(bool, supported);
    QFETCH(QString, platform);
    const TavixVersionInfo info = readTavixVersion(body);
    QCOMPARE(info.valid, valid);
    QCOMPARE(info.supportsApiVersion1, supported);
    QCOMPARE(info.platform, platform);
}

// Every unusable body, whether it is not JSON, lacks the key or holds the wrong type, gives the
// same VideoConfigInvalid, so the caller cannot tell these cases apart.
void TestEncoderBoardFormats::tavixSettings_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<VC>("config");
    QTest::newRow("1080p25") << QByteArray(R"({"current_config":"1080p@25fps"})")
                             << MultimediaTypes::VideoConfig1080P25FPS;
    QTest::newRow("capital P") << QByteArray(R"({"current_config":"1080P@25fps"})")
                               << MultimediaTypes::VideoConfigInvalid;
    QTest::newRow("PAL") << QByteArray(R"({"current_config":"PAL@25fps","other":1})")
                         << MultimediaTypes::VideoConfigPAL25FPS;
    QTest::newRow("a number") << QByteArray(R"({"current_config":6})") << MultimediaTypes::VideoConfigInvalid;
    QTest::newRow("missing") << QByteArray(R"({})") << MultimediaTypes::VideoConfigInvalid;
    // The text holds a known configuration name, but outside JSON it is not searched for.
    QTest::newRow("not JSON") << QByteArray("current_config=720p@30fps") << MultimediaTypes::VideoConfigInvalid;
}

void TestEncoderBoardFormats::tavixSettings()
{
    QFETCH(QByteArray, body);
    QFETCH(VC, config);
    QCOMPARE(readTavixSettings(body), config);
}

void TestEncoderBoardFormats::tavixSettingsBody()
{
    // The qualifier is needed: inside this method the plain name would find the test slot of the
    // same name.
    QCOMPARE(Multimedia::tavixSettingsBody(MultimediaTypes::VideoConfig1080P30FPS),
             QByteArray(R"({"new_config":"1080p@30fps"})"));
    // A configuration without a name still gives well-formed JSON, with an empty text as its
    // value.
    QCOMPARE(Multimedia::tavixSettingsBody(MultimediaTypes::VideoConfig720P60FPS), QByteArray(R"({"new_config":""})"));
}

// The version text is what stands between SYS_VER = " and the closing quote with semicolon. It is
// kept whole, while the numbers come from the part before the first dash: 4.26-0015 gives 4.26,
// then 4 and 26.
void TestEncoderBoardFormats::yqbFirmware_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");

    QTest::newRow("4.26-0015") << QByteArray("<script>var SYS_VER = \"4.26-0015\";</script>") << true
                               << QStringLiteral("4.26-0015") << 4 << 26;
    // The text is found, but without a dash no numbers are taken from it. They stay 0 and 0, a
    // version that yqbCodes_data() lists as unsupported.
    QTest::newRow("no dash") << QByteArray("SYS_VER = \"4.26\";") << true << QStringLiteral("4.26") << 0 << 0;
    // The part before the dash must split into exactly two pieces; 4.2.6 has three, so both
    // numbers stay 0.
    QTest::newRow("three pieces") << QByteArray("SYS_VER = \"4.2.6-1\";") << true << QStringLiteral("4.2.6-1") << 0
                                  << 0;
    // Each piece is converted by itself, so an unreadable major number does not spoil the minor
    // one.
    QTest::newRow("not a number reads 0") << QByteArray("SYS_VER = \"x.29-b\";") << true << QStringLiteral("x.29-b")
                                          << 0 << 29;
    QTest::newRow("first dash counts") << QByteArray("SYS_VER = \"4.28-1-2\";") << true << QStringLiteral("4.28-1-2")
                                       << 4 << 28;
    // The quote alone does not end the version; the semicolon has to follow it.
    QTest::newRow("no end marker") << QByteArray("SYS_VER = \"4.28-0015\"") << false << QString() << 0 << 0;
    QTest::newRow("blanks differ") << QByteArray("SYS_VER=\"4.28-0015\";") << false << QString() << 0 << 0;
    QTest::newRow("empty") << QByteArray() << false << QString() << 0 << 0;
    // The end marker counts only after the start marker. Here it stands in front, and nothing
    // closes the version that follows.
    QTest::newRow("end before start") << QByteArray("\"; SYS_VER = \"4.28-1") << false << QString() << 0 << 0;
}

void TestEncoderBoardFormats::yqbFirmware()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, found);
    QFETCH(QString, text);
    QFETCH(int, major);
    QFETCH(int, minor);
    const YQBFirmware firmware = readYQBFirmware(page);
    QCOMPARE(firmware.found, found);
    QCOMPARE(firmware.text, text);
    QCOMPARE(firmware.major, major);
    QCOMPARE(firmware.minor, minor);
}

// The same configuration has different codes from one firmware to the next: 1080p30 is 0 and 9
// under 4.27 but 10 and 9 under 4.29. Codes therefore mean something only together with the
// version they were read from.
void TestEncoderBoardFormats::yqbCodes_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<VC>("config");
    QTest::addColumn<int>("frameRate"); // -1: no entry
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<bool>("supported");

    QTest::newRow("4.24 720p15") << 4 << 24 << MultimediaTypes::VideoConfig720P15FPS << 3 << 6 << true;
    QTest::newRow("4.27 1080p30") << 4 << 27 << MultimediaTypes::VideoConfig1080P30FPS << 0 << 9 << true;
    QTest::newRow("4.28 1080p15") << 4 << 28 << MultimediaTypes::VideoConfig1080P15FPS << 11 << 8 << true;
    QTest::newRow("4.28 720p30") << 4 << 28 << MultimediaTypes::VideoConfig720P30FPS << 10 << 6 << true;
    QTest::newRow("4.29 720p30") << 4 << 29 << MultimediaTypes::VideoConfig720P30FPS << 10 << 6 << true;
    QTest::newRow("4.29 1080p30") << 4 << 29 << MultimediaTypes::VideoConfig1080P30FPS << 10 << 9 << true;
    // Supporting a change and having codes for a given configuration are two questions. This
    // firmware answers yes to the first and has no entry for the second.
    QTest::newRow("4.28 720p25 has none") << 4 << 28 << MultimediaTypes::VideoConfig720P25FPS << -1 << -1 << true;
    // The next rows step just outside the supported range, below 4.24 and above 4.29, and then
    // show that the major number counts as well.
    QTest::newRow("4.23 none") << 4 << 23 << MultimediaTypes::VideoConfig720P30FPS << -1 << -1 << false;
    QTest::newRow("4.30 none") << 4 << 30 << MultimediaTypes::VideoConfig720P30FPS << -1 << -1 << false;
    QTest::newRow("5.28 none") << 5 << 28 << MultimediaTypes::VideoConfig720P30FPS << -1 << -1 << false;
    QTest::newRow("0.0 none") << 0 << 0 << MultimediaTypes::VideoConfig720P30FPS << -1 << -1 << false;
}

void TestEncoderBoardFormats::yqbCodes()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(VC, config);
    QFETCH(int, frameRate);
    QFETCH(int, imageSize);
    QFETCH(bool, supported);
    QCOMPARE(yqbSupportsConfigChange(major, minor), supported);
    int readFrameRate = -1;
    int readImageSize = -1;
    // A frame rate of -1 in the table stands for a lookup that must return false. Nothing is
    // asserted about the two outputs in that case.
    QCOMPARE(yqbConfigCodes(config, major, minor, &readFrameRate, &readImageSize), frameRate >= 0);
    if (frameRate >= 0) {
        QCOMPARE(readFrameRate, frameRate);
        QCOMPARE(readImageSize, imageSize);
        // The way back must give the same configuration under the same firmware, or a setting just
        // written would be read back as something else.
        QCOMPARE(yqbConfigFromCodes(frameRate, imageSize, major, minor), config);
    }
}

// The page is a run of key=value pieces parted by semicolons. Both the frame rate and the image
// size are needed, and the firmware's minor number decides what the pair means.
void TestEncoderBoardFormats::yqbSettingsPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("minor");
    QTest::addColumn<VC>("config");

    const QByteArray page1080p30 = "FwModId=0;CODECTYPE0=2;IMGSIZE0=8;FRAMERATE0=10;BITRATE0=4096";
    QTest::newRow("4.28 1080p30") << page1080p30 << 28 << MultimediaTypes::VideoConfig1080P30FPS;
    // Codes 10 and 8 are 1080p30 under 4.28 but have no meaning under 4.26, so the result is
    // invalid rather than a near match.
    QTest::newRow("same codes under 4.26") << page1080p30 << 26 << MultimediaTypes::VideoConfigInvalid;
    // Blanks around a piece and around its value are dropped, but the one before the equals sign
    // stays with the key, so "IMGSIZE0 " is not recognised.
    QTest::newRow("blanks around pieces and values")
        << QByteArray(" FRAMERATE0= 10 ;\n IMGSIZE0 =6;") << 28 << MultimediaTypes::VideoConfigInvalid;
    QTest::newRow("blank after the value only") << QByteArray(" FRAMERATE0= 10 ;\r\n IMGSIZE0=6 ;") << 28
                                                << MultimediaTypes::VideoConfig720P30FPS;
    // The first FRAMERATE0 wins: 0 with 9 is 1080p30 under 4.25. The later 3 is ignored.
    QTest::newRow("first pair decides") << QByteArray("FRAMERATE0=0;IMGSIZE0=9;FRAMERATE0=3") << 25
                                        << MultimediaTypes::VideoConfig1080P30FPS;
    QTest::newRow("only one known") << QByteArray("FRAMERATE0=10;") << 28 << MultimediaTypes::VideoConfigInvalid;
    QTest::newRow("lower-case key") << QByteArray("framerate0=10;IMGSIZE0=6") << 28
                                    << MultimediaTypes::VideoConfigInvalid;
    // An unreadable value counts as 0, unlike a missing one. Under 4.24 the codes 0 and 6 happen
    // to be 720p30, so the page still yields a configuration.
    QTest::newRow("not a number reads 0") << QByteArray("FRAMERATE0=x;IMGSIZE0=6") << 24
                                          << MultimediaTypes::VideoConfig720P30FPS;
    QTest::newRow("empty") << QByteArray() << 28 << MultimediaTypes::VideoConfigInvalid;
}

void TestEncoderBoardFormats::yqbSettingsPage()
{
    QFETCH(QByteArray, page);
    QFETCH(int, minor);
    QFETCH(VC, config);
    QCOMPARE(readYQBSettings(page, 4, minor), config);
}

void TestEncoderBoardFormats::yqbSettingsBody()
{
    // The frame rate code comes first and the image size code second: 10 goes to FrameRate0 and 6
    // to ImgSize0. Both are plain integers, so swapped arguments would compile unnoticed. The
    // qualifier again keeps the test slot from being found.
    QCOMPARE(Multimedia::yqbSettingsBody(10, 6),
             QByteArray("AudioInstalled=0&OsdTimeStamp=0&FrameRate0=10&ImgSize0=6&CodecType0=2&FwModId=0"
                        "&FwCgiVer=0x0001"));
}

void TestEncoderBoardFormats::loginsAreSettingsWithTheFactoryValues()
{
    // Has to exist before the first login is read, because the factory values are expected only
    // where no setting overrides them.
    GvTest::TemporaryHome home;
    QCOMPARE(yqbEncoderFirstLogin().user, QStringLiteral("root"));
    QCOMPARE(yqbEncoderFirstLogin().password, QStringLiteral("tk3095mrzel"));
    QCOMPARE(yqbEncoderSecondLogin().user, QStringLiteral("root"));
    QCOMPARE(yqbEncoderSecondLogin().password, QStringLiteral("lumo"));
    {
        QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
        settings.setValue(QStringLiteral("SystemAccess/YQBEncoderSecondUser"), QStringLiteral("admin"));
        settings.setValue(QStringLiteral("SystemAccess/YQBEncoderSecondPassword"), QStringLiteral("n3w"));
    }
    // Read anew for every operation.
    QCOMPARE(yqbEncoderSecondLogin().user, QStringLiteral("admin"));
    QCOMPARE(yqbEncoderSecondLogin().password, QStringLiteral("n3w"));
    // Each login has its own settings, so overriding the second one leaves the first at its
    // factory value.
    QCOMPARE(yqbEncoderFirstLogin().password, QStringLiteral("tk3095mrzel"));
}

QTEST_GUILESS_MAIN(TestEncoderBoardFormats)
#include "tst_encoderboardformats.moc"
