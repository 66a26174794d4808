// The camera's vocabulary, the conversions, the address helpers, local file names and the
// exact request of every command.
#include "families/rillcam/vexaaccess.h"
#include "families/rillcam/vexacommands.h"
#include "families/rillcam/vexatables.h"
#include "testsupport.h"

#include <QDir>
#include <QSettings>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;

// Lets a table selector be stored in a QVariant, which is how addColumn and QFETCH carry it from a
// data slot to its test. The macro specialises a Qt template, so it must stand at global scope,
// outside the namespaces.
Q_DECLARE_METATYPE(Ryn::Communication::VexaTable)

namespace {

using CommandFactory = std::function<CAbstractVexaCommand *()>;

// Tries the three request families in turn, because url() is called on each derived class and not
// through the common base pointer.
QString urlOf(CAbstractVexaCommand *command)
{
    if (auto *get = qobject_cast<CAbstractGetCommand *>(command))
        return get->url();
    if (auto *set = qobject_cast<CAbstractSetCommand *>(command))
        return set->url();
    if (auto *login = qobject_cast<CLoginCommand *>(command))
        return login->url();
    // A command of none of the three families ends here. The "delay" row relies on this and
    // expects an empty address.
    return QString();
}

// Ends with the question mark, so a row appends its query directly from "action=". Rows for the
// login, alert and thumbnail addresses spell theirs out in full.
const QString Config = QStringLiteral("http://192.72.1.1/cgi-bin/Config.cgi?");

} // namespace

// Must follow the alias it names. With it a data row can hold a recipe for a command instead of a
// finished object, so a command is built when its own row runs.
Q_DECLARE_METATYPE(CommandFactory)

class TestVexaTables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot with the suffix _data before the slot of the same name, then calls that
    // slot once for each row created here.
    void valueTables_data()
    {
        // Column names and types must match the QFETCH calls in valueTables(), and each row must
        // stream its values in this order.
        QTest::addColumn<VexaTable>("table");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Four of the tables, the file format, timestamp, clip length and looping, begin at code
        // 0, so there 0 is a real entry. In the others codes begin at 1, which leaves 0 free to
        // mean "unknown". The timestamp table is inverted: code 0 is sent as "1" and code 1 as
        // "0".
        const struct
        {
            VexaTable table;
            const char *name;
            QVector<QPair<int, const char *>> rows;
        } tables[] = {
            {VexaTable::CameraAction, "action", {{1, "record_start"}, {2, "record_stop"}, {3, "capture"}}},
            {VexaTable::CameraMode,
             "mode",
             {{1, "VIDEO"}, {2, "CAMERA"}, {3, "BURST"}, {4, "TIMELAPSE"}, {5, "SLOWMOTION"}, {6, "SETTING"},
              {7, "UPDATEFW"}}},
            {VexaTable::FileFormat, "format", {{0, "all"}, {1, "mov"}, {2, "avi"}, {3, "jpeg"}}},
            {VexaTable::LightFrequency, "flicker", {{1, "50Hz"}, {2, "60Hz"}}},
            {VexaTable::Interval, "interval", {{1, "HalfSEC"}, {2, "1SEC"}, {3, "3SEC"}, {4, "30SEC"}, {5, "60SEC"}}},
            {VexaTable::Timestamp, "timestamp", {{0, "1"}, {1, "0"}}},
            {VexaTable::PhotoResolution, "photo", {{1, "8MP"}, {2, "6MP"}, {3, "3MP"}}},
            {VexaTable::VideoResolution,
             "video",
             {{1, "1440P30"}, {2, "1080P60"}, {3, "1080P30"}, {4, "720P60"}, {5, "720P30"}}},
            {VexaTable::ClipLength, "clip", {{0, "OFF"}, {1, "15MIN"}, {2, "5MIN"}}},
            {VexaTable::Looping, "looping", {{0, "OFF"}, {1, "15MIN"}, {2, "10MIN"}, {3, "5MIN"}}},
            {VexaTable::Property,
             "property",
             {{1, "Camera.Battery.Level"},        {2, "Buzzer"},
              {3, "Camera.Menu.Alert"},           {4, "Camera.Total.File.Number"},
              {5, "Camera.FWupdate.Progress"},    {6, "Camera.FWUpload.Progress"},
              {7, "Camera.Record.TheLastFileName"}, {8, "Camera.Record.Total"},
              {9, "Camera.MBytes.Remaining"},     {10, "Camera.Timestamp.Enable"},
              {11, "Net.WIFI_AP.CryptoKey"},      {12, "Net.WIFI_AP.SSID"},
              {13, "Camera.Menu.AWB"},            {14, "Camera.Menu.DefMode"},
              {15, "Camera.Menu.EV"},             {16, "Camera.Menu.Flicker"},
              {17, "Camera.Menu.FWversion"},      {18, "Camera.Menu.HDR"},
              {19, "Camera.Menu.ImageRes"},       {20, "Camera.Menu.IsStreaming"},
              {21, "Camera.Menu.LoopingVideo"},   {22, "Camera.Menu.MTD"},
              {23, "Camera.Menu.PhotoBurst"},     {24, "Camera.Menu.PowerSaving"},
              {25, "Camera.Menu.Q-SHOT"},         {26, "Camera.Menu.SD0"},
              {27, "Camera.Menu.SoundIndicator"}, {28, "Camera.Menu.SpotMeter"},
              {29, "Camera.Menu.StatusLights"},   {30, "Camera.Menu.Timelapse"},
              {31, "Camera.Menu.TV"},             {32, "Camera.Menu.TVSystem"},
              {33, "Camera.Menu.UIMode"},         {34, "Camera.Menu.UpsideDown"},
              {35, "Camera.Menu.VideoClipTime"},  {36, "Camera.Menu.VideoRes"}}},
        };
        // Flattens the nested tables into one row per pair, named after table and code, for
        // example "video 3", so a failure points at the exact entry.
        for (const auto &table : tables) {
            for (const auto &row : table.rows)
                QTest::addRow("%s %d", table.name, row.first) << table.table << row.first << QString::fromLatin1(row.second);
        }
    }

    // Checks each pair in both directions, so a table has to be one-to-one: in the video table 3
    // gives "1080P30" and "1080P30" gives 3 again. Two codes sharing a text would fail on the way
    // back.
    void valueTables()
    {
        QFETCH(VexaTable, table);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(vexaText(table, code), text);
        QCOMPARE(vexaCode(table, text), code);
    }

    // Code and text in a row are independent of each other: the code has no text in the table, and
    // the text has no entry either. The last column holds the fallback code for that text.
    void unknownValues_data()
    {
        QTest::addColumn<VexaTable>("table");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("codeOfText");
        // Text is matched with its case, so "video" is not taken for the entry "VIDEO".
        QTest::newRow("mode lower case") << VexaTable::CameraMode << 0 << QStringLiteral("video") << 0;
        // Code 6 lies just past the last video entry, 5.
        QTest::newRow("video 4K") << VexaTable::VideoResolution << 6 << QStringLiteral("4K") << 0;
        // Blanks are not trimmed: "3MP " does not match "3MP". The negative code covers the lower
        // side of the range.
        QTest::newRow("photo with blank") << VexaTable::PhotoResolution << -1 << QStringLiteral("3MP ") << 0;
        // The fallback here is 1, not 0, because 0 is a real timestamp code, the one sent as "1".
        // Unknown text therefore reads the same as the text "0".
        QTest::newRow("timestamp unknown text") << VexaTable::Timestamp << 2 << QStringLiteral("yes") << 1;
        // This text differs from entry 3 in the case of one letter and must still be unknown.
        QTest::newRow("property 0") << VexaTable::Property << 0 << QStringLiteral("Camera.menu.alert") << 0;
        // Code 37 is one past the last property. An empty text has no entry and gives 0 as well.
        QTest::newRow("property 37") << VexaTable::Property << 37 << QString() << 0;
    }

    void unknownValues()
    {
        QFETCH(VexaTable, table);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, codeOfText);
        // QCOMPARE treats a null and an empty QString as equal, so this asks for no text, not for
        // a null string in particular.
        QCOMPARE(vexaText(table, code), QString());
        QCOMPARE(vexaCode(table, text), codeOfText);
    }

    // The id is a code of the property table, for example 36 for "Camera.Menu.VideoRes", and
    // decides how the raw bytes are read: through a value table, as a number or as text.
    void propertyValues_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("video resolution") << 36 << QByteArray("1080P30") << QVariant(3);
        // A known property with an unknown value still yields a valid variant holding the table's
        // fallback code. An invalid variant is kept for properties that store nothing.
        QTest::newRow("video resolution unknown") << 36 << QByteArray("4K") << QVariant(0);
        // The inverted table applies here too: the bytes "1" are stored as code 0, and an unknown
        // text as 1 in the next row.
        QTest::newRow("timestamp on") << 10 << QByteArray("1") << QVariant(0);
        QTest::newRow("timestamp unknown") << 10 << QByteArray("yes") << QVariant(1);
        QTest::newRow("mode") << 33 << QByteArray("CAMERA") << QVariant(2);
        QTest::newRow("photo") << 19 << QByteArray("8MP") << QVariant(1);
        QTest::newRow("flicker") << 16 << QByteArray("60Hz") << QVariant(2);
        QTest::newRow("looping") << 21 << QByteArray("10MIN") << QVariant(2);
        QTest::newRow("clip") << 35 << QByteArray("5MIN") << QVariant(2);
        QTest::newRow("interval") << 30 << QByteArray("HalfSEC") << QVariant(1);
        QTest::newRow("battery") << 1 << QByteArray("87") << QVariant(87);
        // Text that is not a number is stored as 0, so the result cannot be told apart from a
        // battery level of 0.
        QTest::newRow("battery not a number") << 1 << QByteArray("full") << QVariant(0);
        // The sign survives; a negative number is not clamped to 0.
        QTest::newRow("remaining negative") << 9 << QByteArray("-3") << QVariant(-3);
        // The name of the last file is turned to upper case, folder and extension included.
        QTest::newRow("last file upper case") << 7 << QByteArray("100media/vid_0002.mp4")
                                              << QVariant(QStringLiteral("100MEDIA/VID_0002.MP4"));
        // The length 9 is given explicitly, four characters, the NUL and four more. Without it the
        // QByteArray would end at the NUL by itself and the row would not test the cut.
        QTest::newRow("firmware up to NUL") << 17 << QByteArray("V1.2\0junk", 9) << QVariant(QStringLiteral("V1.2"));
        // The two bytes after the V are one UTF-8 character, so a Latin-1 reading would give two
        // characters and fail.
        QTest::newRow("firmware UTF-8") << 17 << QByteArray("V\xc3\xa4") << QVariant(QString::fromUtf8("V\xc3\xa4"));
        // Id 13 is in the property table, yet its value is not kept. Having a name there is not
        // enough for a value to be stored.
        QTest::newRow("not kept: AWB") << 13 << QByteArray("auto") << QVariant();
        QTest::newRow("not kept: unknown id") << 99 << QByteArray("1") << QVariant();
    }

    void propertyValues()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, value);
        QFETCH(QVariant, stored);
        const QVariant actual = vexaPropertyValue(id, value);
        // Validity is compared first and on its own, so a row expecting an invalid variant ends
        // here and has no value to compare.
        QCOMPARE(actual.isValid(), stored.isValid());
        if (stored.isValid())
            QCOMPARE(actual, stored);
    }

    // One code is read in three unrelated ways in each row: as a camera mode, a video resolution
    // and a photo resolution. The enumerations travel as int, so they need no metatype declaration
    // of their own here.
    void conversions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("captureMode");
        QTest::addColumn<int>("videoConfig");
        QTest::addColumn<int>("photoResolution");
        QTest::newRow("0") << 0 << int(RemoteMediaTypes::CaptureModeInvalid) << int(MultimediaTypes::VideoConfigInvalid)
                           << int(MultimediaTypes::PhotoResolutionUnknown);
        QTest::newRow("1") << 1 << int(RemoteMediaTypes::CaptureModeVideo) << int(MultimediaTypes::VideoConfig1440P30FPS)
                           << int(MultimediaTypes::PhotoResolution8MP);
        QTest::newRow("2") << 2 << int(RemoteMediaTypes::CaptureModePhoto) << int(MultimediaTypes::VideoConfig1080P60FPS)
                           << int(MultimediaTypes::PhotoResolution6MP);
        // Code 3 is a burst in the mode table and has no capture mode, while as a resolution it is
        // valid for both video and photo.
        QTest::newRow("3") << 3 << int(RemoteMediaTypes::CaptureModeInvalid)
                           << int(MultimediaTypes::VideoConfig1080P30FPS) << int(MultimediaTypes::PhotoResolution3MP);
        QTest::newRow("4") << 4 << int(RemoteMediaTypes::CaptureModeInvalid)
                           << int(MultimediaTypes::VideoConfig720P60FPS) << int(MultimediaTypes::PhotoResolutionUnknown);
        QTest::newRow("5") << 5 << int(RemoteMediaTypes::CaptureModeInvalid)
                           << int(MultimediaTypes::VideoConfig720P30FPS) << int(MultimediaTypes::PhotoResolutionUnknown);
        // Codes 6 and -1 lie just outside the video range of 1 to 5 and must give the invalid
        // value, not a neighbour.
        QTest::newRow("6") << 6 << int(RemoteMediaTypes::CaptureModeInvalid) << int(MultimediaTypes::VideoConfigInvalid)
                           << int(MultimediaTypes::PhotoResolutionUnknown);
        QTest::newRow("-1") << -1 << int(RemoteMediaTypes::CaptureModeInvalid)
                            << int(MultimediaTypes::VideoConfigInvalid) << int(MultimediaTypes::PhotoResolutionUnknown);
    }

    void conversions()
    {
        QFETCH(int, code);
        QFETCH(int, captureMode);
        QFETCH(int, videoConfig);
        QFETCH(int, photoResolution);
        QCOMPARE(int(captureModeFromVexaMode(code)), captureMode);
        QCOMPARE(int(videoConfigFromVexaResolution(code)), videoConfig);
        QCOMPARE(int(photoResolutionFromVexaResolution(code)), photoResolution);
        // Back again wherever the camera has the value.
        if (captureMode != RemoteMediaTypes::CaptureModeInvalid)
            QCOMPARE(vexaCameraModeFromCaptureMode(RemoteMediaTypes::CaptureMode(captureMode)), code);
        // The guard is needed because several codes, here 0, 6 and -1, all end in the invalid
        // value, which cannot lead back to each of them.
        if (videoConfig != MultimediaTypes::VideoConfigInvalid)
            QCOMPARE(vexaResolutionFromVideoConfig(MultimediaTypes::VideoConfig(videoConfig)), code);
        // Codes 4 and 5 have a video configuration but no photo resolution, so each return trip
        // has its own guard.
        if (photoResolution != MultimediaTypes::PhotoResolutionUnknown)
            QCOMPARE(vexaResolutionFromPhotoResolution(MultimediaTypes::PhotoResolution(photoResolution)), code);
    }

    void configurationsWithoutCameraValue()
    {
        // Every configuration the camera cannot record has no value, in either direction.
        const QMetaEnum configs = QMetaEnum::fromType<MultimediaTypes::VideoConfig>();
        int withValue = 0;
        // Walks the enumeration through its meta-object, so a configuration added later is covered
        // without a change to the loop. keyCount() counts names: a second name for the same value
        // would be counted twice.
        for (int i = 0; i < configs.keyCount(); ++i) {
            const auto config = MultimediaTypes::VideoConfig(configs.value(i));
            const int value = vexaResolutionFromVideoConfig(config);
            if (value != 0) {
                ++withValue;
                // Two configurations sharing one camera code would fail here, since the code can
                // lead back to one of them at most.
                QCOMPARE(videoConfigFromVexaResolution(value), config);
            }
        }
        // Matches the five entries of the video table. The return trip above cannot notice a
        // configuration that lost its code or one that gained a new code with a matching reverse;
        // the count does.
        QCOMPARE(withValue, 5);
        QCOMPARE(vexaCameraModeFromCaptureMode(RemoteMediaTypes::CaptureModeInvalid), 0);
        QCOMPARE(vexaResolutionFromPhotoResolution(MultimediaTypes::PhotoResolutionUnknown), 0);
        // The number must not pass through as if it were a camera code: 4 is beyond the three
        // photo resolutions, so the result is 0.
        QCOMPARE(vexaResolutionFromPhotoResolution(MultimediaTypes::PhotoResolution(4)), 0);
    }

    // The helper cuts the camera's base address off and keeps the path with its leading slash. An
    // empty result means the address is not a file of the camera.
    void cameraPaths_data()
    {
        QTest::addColumn<QString>("fileUrl");
        QTest::addColumn<QString>("cameraPath");
        QTest::newRow("camera file") << QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/IMG_0001.JPG")
                                     << QStringLiteral("/SD/DCIM/100MEDIA/IMG_0001.JPG");
        QTest::newRow("other host") << QStringLiteral("http://192.72.1.2/SD/IMG_0001.JPG") << QString();
        // This host begins with all the characters of the camera's address. A prefix comparison
        // that leaves out the slash after the host would accept it.
        QTest::newRow("longer address") << QStringLiteral("http://192.72.1.10/SD/IMG_0001.JPG") << QString();
        // What stands before the at sign is user information; the real host comes after it, so the
        // address belongs to another machine.
        QTest::newRow("user information") << QStringLiteral("http://192.72.1.1@10.0.0.1/SD/IMG_0001.JPG") << QString();
        // An explicit port is refused even though the host is the camera's.
        QTest::newRow("port") << QStringLiteral("http://192.72.1.1:8080/SD/IMG_0001.JPG") << QString();
        // Without a path there is no file to name, so the result is empty and not a slash.
        QTest::newRow("base alone") << QStringLiteral("http://192.72.1.1") << QString();
        // URL schemes ignore case by standard, but this comparison is exact and refuses the
        // upper-case form.
        QTest::newRow("upper case scheme") << QStringLiteral("HTTP://192.72.1.1/SD/IMG_0001.JPG") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void cameraPaths()
    {
        QFETCH(QString, fileUrl);
        QFETCH(QString, cameraPath);
        QCOMPARE(vexaCameraPath(fileUrl), cameraPath);
    }

    // Stricter than the path helper: besides the host, each folder or file name between the
    // slashes counts.
    void addressableFiles_data()
    {
        QTest::addColumn<QString>("fileUrl");
        QTest::addColumn<bool>("addressable");
        QTest::newRow("ordinary") << QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/IMG_0001.JPG") << true;
        // Two dots at the start of a longer name are harmless; a segment is refused when it
        // consists of nothing but one or two dots.
        QTest::newRow("dots in a name") << QStringLiteral("http://192.72.1.1/SD/DCIM/..A.JPG") << true;
        QTest::newRow("parent") << QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/..") << false;
        QTest::newRow("self") << QStringLiteral("http://192.72.1.1/SD/./A.JPG") << false;
        // The encoded dots decode to a parent segment, so the segments have to be judged after
        // decoding.
        QTest::newRow("encoded parent") << QStringLiteral("http://192.72.1.1/SD/%2E%2E/A.JPG") << false;
        QTest::newRow("other host") << QStringLiteral("http://10.0.0.1/SD/A.JPG") << false;
    }

    void addressableFiles()
    {
        QFETCH(QString, fileUrl);
        QFETCH(bool, addressable);
        QCOMPARE(isAddressableVexaFileUrl(fileUrl), addressable);
    }

    // Whatever the camera lists, its file URL names a file of the camera itself and
    // leads back to the same path.
    void fileUrls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileUrl");
        QTest::newRow("ordinary") << QStringLiteral("/SD/DCIM/100MEDIA/IMG_0001.JPG")
                                  << QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/IMG_0001.JPG");
        // Left bare, the hash would start a fragment and the question mark a query, and the
        // request would ask for a shorter name.
        QTest::newRow("query and fragment") << QStringLiteral("/SD/DCIM/100MEDIA/GV #1&x=2?.JPG")
                                            << QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/GV%20%231%26x%3D2%3F.JPG");
        // The percent sign is itself encoded, so the literal text "%00" becomes "%2500" and
        // decodes back to those three characters, not to a NUL.
        QTest::newRow("percent") << QStringLiteral("/SD/GV_NUL%00.JPG") << QStringLiteral("http://192.72.1.1/SD/GV_NUL%2500.JPG");
        // Parent segments pass through unchanged, because this conversion has to be reversible.
        // Refusing them is the job of isAddressableVexaFileUrl().
        QTest::newRow("parent folders") << QStringLiteral("/SD/../../tmp/X.JPG")
                                        << QStringLiteral("http://192.72.1.1/SD/../../tmp/X.JPG");
        // The doubled backslashes are C++ escapes for single ones. They are encoded like other
        // signs and not turned into slashes.
        QTest::newRow("backslashes") << QStringLiteral("/SD/C:\\GV\\A.JPG") << QStringLiteral("http://192.72.1.1/SD/C%3A%5CGV%5CA.JPG");
        QTest::newRow("at sign") << QStringLiteral("/@127.0.0.2/SD/X.JPG") << QStringLiteral("http://192.72.1.1/%40127.0.0.2/SD/X.JPG");
        // The one character takes three UTF-8 bytes, and each byte is encoded separately.
        QTest::newRow("non-Latin") << QString::fromUtf8("/SD/\xe2\x90\x80.JPG") << QStringLiteral("http://192.72.1.1/SD/%E2%90%80.JPG");
    }

    void fileUrls()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileUrl);
        QCOMPARE(vexaFileUrl(path), fileUrl);
        // Strict mode rejects badly encoded text that the tolerant default would repair, so an
        // encoding mistake cannot hide behind the parser.
        const QUrl url(fileUrl, QUrl::StrictMode);
        QVERIFY(url.isValid());
        QCOMPARE(url.host(), QStringLiteral("192.72.1.1"));
        // QUrl reports -1 when the address names no port.
        QCOMPARE(url.port(), -1);
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
        // Full decoding must give exactly the listed path, which proves that nothing was lost or
        // encoded twice.
        QCOMPARE(url.path(QUrl::FullyDecoded), path);
    }

    void localFileNames_data()
    {
        QTest::addColumn<QString>("cameraName");
        QTest::addColumn<QString>("localName");
        QTest::newRow("ordinary") << QStringLiteral("IMG_0001.JPG") << QStringLiteral("IMG_0001.JPG");
        QTest::newRow("blank and signs") << QStringLiteral("GV #1&x=2?.JPG") << QStringLiteral("GV #1&x=2?.JPG");
        // Each dot at the start becomes an underscore, which removes the parent and self names and
        // hidden files with one rule.
        QTest::newRow("parent") << QStringLiteral("..") << QStringLiteral("__");
        QTest::newRow("self") << QStringLiteral(".") << QStringLiteral("_");
        QTest::newRow("hidden") << QStringLiteral(".profile") << QStringLiteral("_profile");
        // An empty name would leave the folder itself as the target, so it gets a placeholder.
        QTest::newRow("empty") << QString() << QStringLiteral("_");
        // The two leading dots and the first backslash give three underscores. Later dots stay,
        // since without separators they are ordinary characters.
        QTest::newRow("backslash path") << QStringLiteral("..\\..\\..\\GV_BACKSLASH.MP4")
                                        << QStringLiteral("___.._.._GV_BACKSLASH.MP4");
        // Backslashes are replaced but the colon stays.
        QTest::newRow("drive") << QStringLiteral("C:\\GV\\ABSOLUTE.JPG") << QStringLiteral("C:_GV_ABSOLUTE.JPG");
        QTest::newRow("slash") << QStringLiteral("a/b.JPG") << QStringLiteral("a_b.JPG");
        // The explicit length 8 keeps the embedded NUL in the string. The NUL, the line feed and
        // the delete character each become one underscore.
        QTest::newRow("NUL and controls") << QString::fromLatin1("A\0\n\x7f.JPG", 8) << QStringLiteral("A___.JPG");
        // This is the printable picture of a NUL, not the control character, so it is kept.
        QTest::newRow("control picture") << QString::fromUtf8("GV_NUL\xe2\x90\x80.JPG")
                                         << QString::fromUtf8("GV_NUL\xe2\x90\x80.JPG");
        // The stem is shortened and the extension kept: 251 letters and the 4 characters of ".JPG"
        // make 255.
        QTest::newRow("304 characters") << QString(300, QLatin1Char('L')) + QStringLiteral(".JPG")
                                        << QString(251, QLatin1Char('L')) + QStringLiteral(".JPG");
        // The limit counts UTF-8 bytes, not characters. Each letter takes 2 bytes, so 125 of them
        // and the extension make 254, while one more would make 256. A letter is not split.
        QTest::newRow("long non-Latin") << QString(200, QChar(0x00e4)) + QStringLiteral(".MP4")
                                        << QString(125, QChar(0x00e4)) + QStringLiteral(".MP4");
    }

    void localFileNames()
    {
        QFETCH(QString, cameraName);
        QFETCH(QString, localName);
        const QString name = vexaLocalFileName(cameraName);
        QCOMPARE(name, localName);
        QVERIFY(isSafeLocalFileName(name));
        QVERIFY(name.toUtf8().size() <= 255);
        // The name stays one component inside any folder.
        const QString folder = QStringLiteral("/home/inspector/Gullyvane-Projects/P1/Photos");
        // cleanPath() resolves parent segments, so a name that climbed out or held a slash would
        // change the folder compared in the next line.
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        // Ties the check to the conversion: a camera name passes the check exactly when the
        // conversion leaves it unchanged.
        QCOMPARE(isSafeLocalFileName(cameraName), cameraName == localName);
    }

    void commandUrls_data()
    {
        QTest::addColumn<CommandFactory>("make");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("url");
        // Every lambda has a type of its own. Passing it as a CommandFactory brings them all to
        // the one type the column stores.
        const auto row = [](const char *name, CommandFactory make, CAbstractVexaCommand::Type type, const QString &url) {
            QTest::newRow(name) << make << int(type) << url;
        };
        row("logout", [] { return new CLogoutCommand; }, CAbstractVexaCommand::Logout,
            QStringLiteral("http://192.72.1.1/cgi-bin/User.cgi?action=logout"));
        // The ids are looked up in the property table and keep their order: 8, 9 and 33 become
        // three property parameters.
        row("info 8 9 33", [] { return new CGetCameraInfoCommand({8, 9, 33}); }, CAbstractVexaCommand::GetCameraInfo,
            Config + QStringLiteral("action=get&property=Camera.Record.Total&property=Camera.MBytes.Remaining"
                                    "&property=Camera.Menu.UIMode"));
        // Ids without a text are dropped instead of being sent as empty parameters: of 0, 37, 1
        // and -4 just 1 is left.
        row("info unknown ids", [] { return new CGetCameraInfoCommand({0, 37, 1, -4}); },
            CAbstractVexaCommand::GetCameraInfo, Config + QStringLiteral("action=get&property=Camera.Battery.Level"));
        row("info none", [] { return new CGetCameraInfoCommand({}); }, CAbstractVexaCommand::GetCameraInfo,
            Config + QStringLiteral("action=get"));
        row("alert", [] { return new CGetCameraAlertCommand; }, CAbstractVexaCommand::GetCameraAlert,
            QStringLiteral("http://192.72.1.1/cgi-bin/Alert.cgi?action=get&property=Camera.Menu.Alert"));
        // The constructor takes the start before the count, while the request puts the count
        // first: 10 and 25 become count=25 and from=10.
        row("file list", [] { return new CGetFileInfoCommand(10, 25); }, CAbstractVexaCommand::GetFileInfo,
            Config + QStringLiteral("action=dir&property=DCIM&format=all&gmode=all&count=25&from=10"));
        // The thumbnail address is the file's address with a folder put between host and path.
        row("thumbnail", [] { return new CGetThumbnailCommand(QStringLiteral("http://192.72.1.1/SD/DCIM/A.JPG")); },
            CAbstractVexaCommand::GetThumbnail, QStringLiteral("http://192.72.1.1/thumb/SD/DCIM/A.JPG"));
        // The path helper gives an empty path for a foreign host, so the request still goes to the
        // camera and carries nothing of the other address.
        row("thumbnail of another host", [] { return new CGetThumbnailCommand(QStringLiteral("http://10.0.0.1/A.JPG")); },
            CAbstractVexaCommand::GetThumbnail, QStringLiteral("http://192.72.1.1/thumb"));
        // The file address arrives encoded and must not be encoded again, or "%20" would turn into
        // "%2520".
        row("thumbnail hostile",
            [] { return new CGetThumbnailCommand(vexaFileUrl(QStringLiteral("/SD/GV #1&x=2?.JPG"))); },
            CAbstractVexaCommand::GetThumbnail, QStringLiteral("http://192.72.1.1/thumb/SD/GV%20%231%26x%3D2%3F.JPG"));
        // The parts are joined with dollar signs and padded to two digits, so 5 minutes and 9
        // seconds are sent as 05 and 09.
        row("date and time",
            [] { return new CSetDateTimeCommand(QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9))); },
            CAbstractVexaCommand::SetDateTime, Config + QStringLiteral("action=set&property=TimeSettings&value=2021$03$02$14$05$09"));
        // Code 0 goes out as "1" because of the inverted timestamp table.
        row("timestamp 0", [] { return new CSetTimestampingStateCommand(0); }, CAbstractVexaCommand::SetTimestampingState,
            Config + QStringLiteral("action=set&property=Camera.Timestamp.Enable&value=1"));
        row("flicker", [] { return new CSetLightFrequencyCommand(2); }, CAbstractVexaCommand::SetLightFrequency,
            Config + QStringLiteral("action=set&property=Flicker&value=60Hz"));
        row("clip", [] { return new CSetVideoClipLengthCommand(1); }, CAbstractVexaCommand::SetVideoClipLength,
            Config + QStringLiteral("action=set&property=VideoClipTime&value=15MIN"));
        row("looping", [] { return new CSetVideoCyclingCommand(3); }, CAbstractVexaCommand::SetVideoCycling,
            Config + QStringLiteral("action=set&property=LoopingVideo&value=5MIN"));
        // The volume is sent as the plain number, without a value table.
        row("buzzer", [] { return new CSetBuzzerVolumeCommand(42); }, CAbstractVexaCommand::SetBuzzerVolume,
            Config + QStringLiteral("action=set&property=Buzzer&value=42"));
        // Recording and still capture use the same property and differ in the value alone.
        row("record start", [] { return new CSetCameraActionCommand(1); }, CAbstractVexaCommand::SetCameraAction,
            Config + QStringLiteral("action=set&property=Video&value=record_start"));
        row("capture", [] { return new CSetCameraActionCommand(3); }, CAbstractVexaCommand::SetCameraAction,
            Config + QStringLiteral("action=set&property=Video&value=capture"));
        row("mode camera", [] { return new CSetCameraModeCommand(2); }, CAbstractVexaCommand::SetCameraMode,
            Config + QStringLiteral("action=set&property=UIMode&value=CAMERA"));
        // An unknown mode has no text, so the value stays empty; the command still has an address.
        row("mode unknown", [] { return new CSetCameraModeCommand(0); }, CAbstractVexaCommand::SetCameraMode,
            Config + QStringLiteral("action=set&property=UIMode&value="));
        row("video 720P30", [] { return new CSetVideoResolutionCommand(5); }, CAbstractVexaCommand::SetVideoResolution,
            Config + QStringLiteral("action=set&property=Videores&value=720P30"));
        row("photo 3MP", [] { return new CSetPhotoResolutionCommand(3); }, CAbstractVexaCommand::SetPhotoResolution,
            Config + QStringLiteral("action=set&property=Imageres&value=3MP"));
        row("interval", [] { return new CSetTimelapseIntervalCommand(4); }, CAbstractVexaCommand::SetTimelapseInterval,
            Config + QStringLiteral("action=set&property=Timelapse&value=30SEC"));
        // Letters, digits and the signs - . _ ~ stay as they are, while the blank and the two
        // bytes of the umlaut are encoded.
        row("network name", [] { return new CSetWifiNameCommand(QString::fromUtf8("Pipe \xc3\xbc_1~a.b-c")); },
            CAbstractVexaCommand::SetWifiName,
            Config + QStringLiteral("action=set&property=Net.WIFI_AP.SSID&value=Pipe%20%C3%BC_1~a.b-c"));
        // A bare ampersand in the key would end the value and start another parameter, so it is
        // encoded together with the equals sign.
        row("network key", [] { return new CSetWifiPasswordCommand(QStringLiteral("a&b=c")); },
            CAbstractVexaCommand::SetWifiPassword,
            Config + QStringLiteral("action=set&property=Net.WIFI_AP.CryptoKey&value=a%26b%3Dc"));
        // The camera path is sent with dollar signs in place of its slashes.
        row("delete", [] { return new CDeleteFileCommand(QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/IMG_0001.JPG")); },
            CAbstractVexaCommand::DeleteFile, Config + QStringLiteral("action=del&property=$SD$DCIM$100MEDIA$IMG_0001.JPG"));
        // A foreign address leaves the property empty, so no path taken from it can reach the
        // camera.
        row("delete of another host", [] { return new CDeleteFileCommand(QStringLiteral("http://10.0.0.1/SD/A.JPG")); },
            CAbstractVexaCommand::DeleteFile, Config + QStringLiteral("action=del&property="));
        // Only the slashes change; the encoding already present in the file address is kept.
        row("delete hostile",
            [] { return new CDeleteFileCommand(vexaFileUrl(QStringLiteral("/SD/GV #1&x=2?.JPG"))); },
            CAbstractVexaCommand::DeleteFile, Config + QStringLiteral("action=del&property=$SD$GV%20%231%26x%3D2%3F.JPG"));
        row("delay", [] { return new CDelayCommand(200); }, CAbstractVexaCommand::Delay, QString());
    }

    void commandUrls()
    {
        QFETCH(CommandFactory, make);
        QFETCH(int, type);
        QFETCH(QString, url);
        // The factory returns a raw pointer that the test owns, and the smart pointer frees it
        // even when a failed comparison leaves the slot early.
        std::unique_ptr<CAbstractVexaCommand> command(make());
        QCOMPARE(int(command->type()), type);
        // A command that has not been sent carries no result yet.
        QCOMPARE(command->result(), CAbstractVexaCommand::None);
        QCOMPARE(urlOf(command.get()), url);
        // Holds for every command in the rows. The login is the exception and is tested separately
        // below.
        QCOMPARE(command->isRepeatable(), true);
    }

    void loginUrlUsesSettings()
    {
        // Declared first, so it is destroyed last and outlives the commands and settings used in
        // this test.
        GvTest::TemporaryHome home;
        CLoginCommand defaults;
        // With nothing stored yet, the request falls back to built-in credentials.
        QCOMPARE(defaults.url(), QStringLiteral("http://192.72.1.1/cgi-bin/User.cgi?action=login&user=admin&pass=kelpo"));
        QVERIFY(!defaults.isRepeatable());
        QCOMPARE(defaults.type(), CAbstractVexaCommand::Login);
        {
            // The inner block matters: the destructor of QSettings writes pending changes out
            // before the next command is created.
            QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
            settings.beginGroup(QStringLiteral("SystemAccess"));
            settings.setValue(QStringLiteral("RillcamCameraUser"), QStringLiteral("op"));
            settings.setValue(QStringLiteral("RillcamCameraPassword"), QStringLiteral("s3&c=r#t"));
        }
        // Read at every login: the next one carries the new values, encoded.
        CLoginCommand configured;
        const QString url = configured.url();
        QCOMPARE(url, QStringLiteral("http://192.72.1.1/cgi-bin/User.cgi?action=login&user=op&pass=s3%26c%3Dr%23t"));
        // Parsing the address again shows that the password survives as one value. A bare
        // ampersand would have split it, and a bare hash would have cut the rest off as a
        // fragment.
        const QUrlQuery query{QUrl(url)};
        QCOMPARE(query.queryItemValue(QStringLiteral("pass"), QUrl::FullyDecoded), QStringLiteral("s3&c=r#t"));
    }

    void maskedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        // The host and port are not the camera's, so masking must depend on the parameters and not
        // on the address.
        QTest::newRow("login") << QStringLiteral("http://127.0.0.1:4000/cgi-bin/User.cgi?action=login&user=op&pass=s3%26c%3Dr%23t")
                               << QStringLiteral("http://127.0.0.1:4000/cgi-bin/User.cgi?action=login&user=***&pass=***");
        // The parameter called value is hidden because the property names the network key; the
        // next row has the same parameter for the network name and keeps it.
        QTest::newRow("network key")
            << Config + QStringLiteral("action=set&property=Net.WIFI_AP.CryptoKey&value=secret")
            << Config + QStringLiteral("action=set&property=Net.WIFI_AP.CryptoKey&value=***");
        QTest::newRow("network name kept") << Config + QStringLiteral("action=set&property=Net.WIFI_AP.SSID&value=Pipe")
                                           << Config + QStringLiteral("action=set&property=Net.WIFI_AP.SSID&value=Pipe");
        // User name and password before the host are replaced together by a single mask.
        QTest::newRow("user information") << QStringLiteral("http://a:b@192.72.1.1/x")
                                          << QStringLiteral("http://***@192.72.1.1/x");
        QTest::newRow("plain") << QStringLiteral("http://192.72.1.1/thumb/SD/A.JPG")
                               << QStringLiteral("http://192.72.1.1/thumb/SD/A.JPG");
    }

    void maskedUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(maskedVexaUrl(QUrl(url)), masked);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVexaTables)
#include "tst_vexatables.moc"
