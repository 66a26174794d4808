// The camera's query logic with a runner the test answers by hand: the connect sequence, the
// corrections of the capture settings, what the alert bits and the readings mean, the polls,
// failures and aborts.
#include "families/rillcam/xwquerylogic.h"
#include "vexatestsupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Ryn::Multimedia;
using namespace VexaTest;

namespace {

using Result = CAbstractVexaCommand::Result;

// The body is a two-line header followed by one key=value line. The alert is written in decimal,
// so a test that passes 0x21 has the camera say Camera.Menu.Alert=33.
QByteArray alertReply(int alert)
{
    return "0\nOK\nCamera.Menu.Alert=" + QByteArray::number(alert) + '\n';
}

// Takes finished key=value lines and ends each with a newline, below the same header as the alert
// reply. An empty list leaves just the header, an answer that names no value.
QByteArray infoReply(const QList<QByteArray> &lines)
{
    QByteArray body = "0\nOK\n";
    for (const QByteArray &line : lines)
        body += line + '\n';
    return body;
}

// A command in a few words; camera-info commands with every id they ask for.
QString described(const CAbstractVexaCommand *command)
{
    if (const auto *info = qobject_cast<const CGetCameraInfoCommand *>(command)) {
        QStringList ids;
        for (int id : info->propertyIds())
            ids << QString::number(id);
        return QStringLiteral("GetCameraInfo ") + ids.join(QLatin1Char(','));
    }
    return describe(command);
}

// Members are built in the order they are declared and destroyed in the reverse one. The logic
// takes pointers to the runner and the provider, so both have to stand above it; the spies need
// the logic and stand below.
struct Rig
{
    StorageProvider provider;
    FakeRunner runner;
    CXWQueryLogic logic{&runner, &provider};
    QSignalSpy ready{&logic, &CXWQueryLogic::logicReady};
    QSignalSpy shutdown{&logic, &CXWQueryLogic::logicShutdown};
    QSignalSpy errors{&logic, &CXWQueryLogic::errorOccurred};

    CRemoteMediaDataStorage *media() const { return provider.remoteMediaDataStorage(); }
    SystemControl::CSystemDataStorage *system() const { return provider.systemDataStorage(); }

    // Lists the commands from an index up to the newest. An entry the runner gives back as null
    // still takes a place in the list, which keeps positions here in line with the runner's
    // indexes.
    QStringList commands(int from = 0) const
    {
        QStringList list;
        for (int i = from; i < runner.count(); ++i)
            list << (runner.at(i) ? described(runner.at(i)) : QStringLiteral("(deleted)"));
        return list;
    }

    // Index of the first command of the current connect sequence. Tests that call logic.start()
    // directly on a fresh rig rely on the initial 0.
    int base = 0;

    // The count has to be taken first because the logic hands over its commands within start(). On
    // a second connect it is no longer 0: eight commands of the first connect and one logout make
    // the base 9.
    void start()
    {
        base = runner.count();
        logic.start();
    }

    // Answers the seven commands of the connect sequence as a camera with these settings would,
    // the clock last, then the space asked for when the card's state became known. Returns the
    // index of the first command sent after those: the first correction, if any.
    int answerConnect(const QByteArray &mode = "VIDEO", const QByteArray &videoRes = "1080P30",
                      const QByteArray &imageRes = "3MP", int alert = 0)
    {
        runner.finish(base + 0, CAbstractVexaCommand::Success, "0\n");
        runner.finish(base + 1, CAbstractVexaCommand::Success, "0\n");
        // Knowing the card's state makes the logic ask for the space again, so that query takes
        // index base + 7 while later commands of the sequence still wait for their answers.
        runner.finish(base + 2, CAbstractVexaCommand::Success, alertReply(alert));
        runner.finish(base + 3, CAbstractVexaCommand::Success,
                      infoReply({"Camera.Record.Total=0", "Camera.MBytes.Remaining=100", "Camera.Menu.UIMode=" + mode,
                                 "Camera.Menu.Alert=" + QByteArray::number(alert), "Camera.Battery.Level=87"}));
        runner.finish(base + 4, CAbstractVexaCommand::Success, infoReply({"Camera.Menu.FWversion=FW 2.1.7"}));
        runner.finish(base + 5, CAbstractVexaCommand::Success,
                      infoReply({"Camera.Menu.Flicker=50Hz", "Camera.Menu.VideoRes=" + videoRes,
                                 "Camera.Menu.ImageRes=" + imageRes}));
        // Read before the clock is answered, because that answer can bring out the first
        // correction at once. With a base of 0 the sequence fills 0 to 6 and the space query 7, so
        // extra is 8; a correction then sits at 8 and the loop below leaves it for the test to
        // answer.
        const int extra = runner.count();
        runner.finish(base + 6, CAbstractVexaCommand::Success, "0\n");
        for (int i = base + 7; i < extra; ++i)
            runner.finish(i, CAbstractVexaCommand::Success, infoReply({"Camera.MBytes.Remaining=100"}));
        return extra;
    }

    // The default settings need no correction, so the logic is ready when this returns.
    void connect()
    {
        start();
        answerConnect();
    }
};

} // namespace

class TestXWQueryLogic : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy keeps signal arguments as QVariants, so the enum has to be known to the meta-type
    // system before the tests can read an error back with value().
    void initTestCase() { qRegisterMetaType<CXWQueryLogic::Error>(); }

    // The seven commands go out together, before the camera has answered any of them. Their order
    // matters to the other tests too, since those pick a command by its index.
    void connectSequence()
    {
        Rig rig;
        rig.logic.start();
        QCOMPARE(rig.logic.state(), CXWQueryLogic::StateStarting);
        const QStringList expected = {
            QStringLiteral("Logout"),
            QStringLiteral("Login"),
            QStringLiteral("GetCameraAlert Camera.Menu.Alert"),
            QStringLiteral("GetCameraInfo 8,9,33,3,1"),
            QStringLiteral("GetCameraInfo 17"),
            QStringLiteral("GetCameraInfo 16,36,21,19,35,30,2,10"),
            QStringLiteral("SetDateTime TimeSettings&value=") };
        QStringList commands = rig.commands();
        // The clock command ends in the time of the run, so it is checked by its beginning.
        // Replacing it with that beginning then lets the whole list be compared, count and order
        // included.
        QVERIFY(commands.last().startsWith(expected.last()));
        commands.last() = expected.last();
        QCOMPARE(commands, expected);
        // A second start while starting sends nothing.
        rig.logic.start();
        QCOMPARE(rig.runner.count(), 7);

        // The card's state became known with the alert: its space is read once more.
        QCOMPARE(rig.answerConnect(), 8);
        QCOMPARE(described(rig.runner.at(7)), QStringLiteral("GetCameraInfo 9"));
        // The 8 returned above is where a correction would have gone. The count staying at 8 shows
        // that video at 1080P30 needed none.
        QCOMPARE(rig.runner.count(), 8);
        QCOMPARE(rig.ready.count(), 1);
        QCOMPARE(rig.logic.state(), CXWQueryLogic::StateReady);
        QVERIFY(rig.logic.pollTimerActive());
        QCOMPARE(rig.system()->batteryPower(), quint8(87));
        QCOMPARE(rig.system()->softwareVersion(), QStringLiteral("FW 2.1.7"));
        QCOMPARE(rig.system()->cameraTemperatureState(), SystemTypes::TemperatureStateOK);
        QCOMPARE(rig.media()->captureMode(), RemoteMediaTypes::CaptureModeVideo);
        QCOMPARE(rig.media()->videoCaptureConfig(), MultimediaTypes::VideoConfig1080P30FPS);
        QCOMPARE(rig.media()->photoCaptureResolution(), MultimediaTypes::PhotoResolution3MP);
        QCOMPARE(rig.media()->mediaStorageState(), RemoteMediaTypes::MediaStorageReady);
        // The camera counts in MiB and the storage in bytes: 100 shifted left by 20 bits is
        // 104857600.
        QCOMPARE(rig.media()->availableSize(), qint64(100) << 20);
        QVERIFY(rig.errors.isEmpty());
    }

    // The camera is brought to video at 30 frames per second or to photos at 3MP before the
    // logic is ready; each correction is stored once the camera confirmed it.
    void captureSettingsAreCorrected_data()
    {
        // The last three columns are enums carried as int, so their types need no registration.
        // The corrections are listed in the order they must be sent; an empty list means the logic
        // is ready right after the connect sequence.
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("videoRes");
        QTest::addColumn<QByteArray>("imageRes");
        QTest::addColumn<QStringList>("corrections");
        QTest::addColumn<int>("captureMode");
        QTest::addColumn<int>("videoConfig");
        QTest::addColumn<int>("photoResolution");
        const int video = RemoteMediaTypes::CaptureModeVideo;
        const int photo = RemoteMediaTypes::CaptureModePhoto;
        // In video mode the photo resolution is stored as found: 8MP is not corrected, since the
        // 3MP rule applies to photo mode.
        QTest::newRow("video at 1080P30") << QByteArray("VIDEO") << QByteArray("1080P30") << QByteArray("8MP")
                                          << QStringList{} << video << int(MultimediaTypes::VideoConfig1080P30FPS)
                                          << int(MultimediaTypes::PhotoResolution8MP);
        QTest::newRow("video at 720P30") << QByteArray("VIDEO") << QByteArray("720P30") << QByteArray("3MP")
                                         << QStringList{} << video << int(MultimediaTypes::VideoConfig720P30FPS)
                                         << int(MultimediaTypes::PhotoResolution3MP);
        // 60 frames per second are brought to 1440P30, not to the same picture size at 30 frames:
        // 1080P60 does not become 1080P30.
        QTest::newRow("video at 1080P60")
            << QByteArray("VIDEO") << QByteArray("1080P60") << QByteArray("3MP")
            << QStringList{QStringLiteral("SetVideoResolution Videores&value=1440P30")} << video
            << int(MultimediaTypes::VideoConfig1440P30FPS) << int(MultimediaTypes::PhotoResolution3MP);
        QTest::newRow("photo at 3MP") << QByteArray("CAMERA") << QByteArray("720P60") << QByteArray("3MP")
                                      << QStringList{} << photo << int(MultimediaTypes::VideoConfig720P60FPS)
                                      << int(MultimediaTypes::PhotoResolution3MP);
        QTest::newRow("photo at 8MP")
            << QByteArray("CAMERA") << QByteArray("1080P30") << QByteArray("8MP")
            << QStringList{QStringLiteral("SetPhotoResolution Imageres&value=3MP")} << photo
            << int(MultimediaTypes::VideoConfig1080P30FPS) << int(MultimediaTypes::PhotoResolution3MP);
        // Both video rules in one row. The mode goes first, and because it is then video, the
        // resolution has to be corrected too; the 6MP for photos stays.
        QTest::newRow("burst mode at 720P60")
            << QByteArray("BURST") << QByteArray("720P60") << QByteArray("6MP")
            << QStringList{QStringLiteral("SetCameraMode UIMode&value=VIDEO"),
                           QStringLiteral("SetVideoResolution Videores&value=1440P30")}
            << video << int(MultimediaTypes::VideoConfig1440P30FPS) << int(MultimediaTypes::PhotoResolution6MP);
        QTest::newRow("a mode the tablet does not know")
            << QByteArray("PANORAMA") << QByteArray("1440P30") << QByteArray("3MP")
            << QStringList{QStringLiteral("SetCameraMode UIMode&value=VIDEO")} << video
            << int(MultimediaTypes::VideoConfig1440P30FPS) << int(MultimediaTypes::PhotoResolution3MP);
    }

    void captureSettingsAreCorrected()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, videoRes);
        QFETCH(QByteArray, imageRes);
        QFETCH(QStringList, corrections);
        QFETCH(int, captureMode);
        QFETCH(int, videoConfig);
        QFETCH(int, photoResolution);
        Rig rig;
        rig.start();
        // Index of the first correction. While correction i waits for its answer the runner holds
        // first + i + 1 commands: with first at 8, the second correction of the burst row makes
        // ten.
        const int first = rig.answerConnect(mode, videoRes, imageRes);
        // One correction at a time: the next follows the camera's answer to the last.
        for (int i = 0; i < corrections.size(); ++i) {
            QCOMPARE(rig.ready.count(), 0);
            QCOMPARE(rig.runner.count(), first + i + 1);
            QCOMPARE(described(rig.runner.last()), corrections.at(i));
            rig.runner.finishLast(CAbstractVexaCommand::Success, "0\n");
        }
        QCOMPARE(rig.runner.count(), first + corrections.size());
        QCOMPARE(rig.ready.count(), 1);
        QCOMPARE(int(rig.media()->captureMode()), captureMode);
        QCOMPARE(int(rig.media()->videoCaptureConfig()), videoConfig);
        QCOMPARE(int(rig.media()->photoCaptureResolution()), photoResolution);
    }

    void alertBits_data()
    {
        // The rows together fix the bits: 0x01 card full, 0x02 too hot, 0x08 recording, 0x10 no
        // card, 0x20 almost full, 0x40 card error. Several card bits can be set but one state is
        // stored, chosen in the order no card, full, almost full, error. 0x71 holds all four card
        // bits and gives no card; 0x84 is 0x80 and 0x04, both without effect here.
        QTest::addColumn<int>("alert");
        QTest::addColumn<int>("storageState");
        QTest::addColumn<int>("temperature");
        QTest::addColumn<bool>("recording");
        const int ok = SystemTypes::TemperatureStateOK;
        const int hot = SystemTypes::TemperatureStateTooHigh;
        QTest::newRow("nothing") << 0x00 << int(RemoteMediaTypes::MediaStorageReady) << ok << false;
        QTest::newRow("full wins over almost full") << 0x21 << int(RemoteMediaTypes::MediaStorageFull) << ok << false;
        QTest::newRow("no card, too hot") << 0x12 << int(RemoteMediaTypes::MediaStorageNotAvailable) << hot << false;
        QTest::newRow("no card wins over all") << 0x71 << int(RemoteMediaTypes::MediaStorageNotAvailable) << ok << false;
        QTest::newRow("almost full wins over card error")
            << 0x60 << int(RemoteMediaTypes::MediaStorageAlmostFull) << ok << false;
        QTest::newRow("card error") << 0x40 << int(RemoteMediaTypes::MediaStorageError) << ok << false;
        QTest::newRow("recording") << 0x08 << int(RemoteMediaTypes::MediaStorageReady) << ok << true;
        QTest::newRow("bits the tablet does not know") << 0x84 << int(RemoteMediaTypes::MediaStorageReady) << ok
                                                       << false;
    }

    void alertBits()
    {
        QFETCH(int, alert);
        QFETCH(int, storageState);
        QFETCH(int, temperature);
        QFETCH(bool, recording);
        Rig rig;
        // Set before connecting, as the poll timer runs once the logic is ready. A short interval
        // keeps the wait for the first poll short.
        rig.logic.setPollInterval(10);
        rig.connect();
        QCOMPARE(rig.media()->mediaStorageState(), RemoteMediaTypes::MediaStorageReady);

        // A poll's alert answer.
        const int sequence = rig.runner.count();
        // A poll sends two commands, the alert query first. Waiting for both fixes the positions:
        // whatever the alert's answer brings out starts at sequence + 2.
        QTRY_VERIFY(rig.runner.count() >= sequence + 2);
        QCOMPARE(described(rig.runner.at(sequence)), QStringLiteral("GetCameraAlert Camera.Menu.Alert"));
        rig.runner.finish(sequence, CAbstractVexaCommand::Success, alertReply(alert));

        QCOMPARE(int(rig.media()->mediaStorageState()), storageState);
        QCOMPARE(int(rig.system()->cameraTemperatureState()), temperature);
        QCOMPARE(rig.media()->captureState() == RemoteMediaTypes::CaptureRunning, recording);
        if (recording)
            QCOMPARE(rig.media()->captureMode(), RemoteMediaTypes::CaptureModeVideo);
        // A changed card state has the remaining space read again.
        const bool changed = storageState != RemoteMediaTypes::MediaStorageReady;
        // The two poll commands are skipped, leaving what the alert answer caused. The state
        // before was ready, so the rows that keep it, such as recording with 0x08, must not ask
        // for the space.
        QCOMPARE(rig.commands(sequence + 2).contains(QStringLiteral("GetCameraInfo 9")), changed);
    }

    void availableRecordingTime_data()
    {
        // The time is the free bytes divided by the bytes per second of the resolution, rounded to
        // whole seconds and given in milliseconds: 51.7 s becomes 52000.
        QTest::addColumn<QByteArray>("megabytes");
        QTest::addColumn<QByteArray>("videoRes");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("milliseconds");
        // 104857600 / 2027000.0 = 51.7 s; / 1522700.0 = 68.9 s.
        QTest::newRow("100 MiB at 1440P30") << QByteArray("100") << QByteArray("1440P30") << (qint64(100) << 20) << 52000;
        QTest::newRow("100 MiB at 1080P30") << QByteArray("100") << QByteArray("1080P30") << (qint64(100) << 20) << 69000;
        QTest::newRow("nothing left") << QByteArray("0") << QByteArray("1440P30") << qint64(0) << 0;
        QTest::newRow("negative counts as nothing") << QByteArray("-5") << QByteArray("720P30") << qint64(0) << 0;
        // The size is cast to qint64 before the shift, since 60000 MiB are 62914560000 bytes and
        // do not fit in 32 bits. At 1522700 bytes per second, the rate of 1080P30 as well, that is
        // 41317.8 s, rounded to 41318000 ms.
        QTest::newRow("a large card") << QByteArray("60000") << QByteArray("720P30") << (qint64(60000) << 20) << 41318000;
    }

    void availableRecordingTime()
    {
        QFETCH(QByteArray, megabytes);
        QFETCH(QByteArray, videoRes);
        QFETCH(qint64, size);
        QFETCH(int, milliseconds);
        Rig rig;
        // The resolution is put into the storage by hand, because the reply that would report the
        // camera's own, at index 5, is left unanswered here.
        rig.media()->setVideoCaptureConfig(videoConfigFromVexaResolution(vexaCode(VexaTable::VideoResolution,
                                                                                  QString::fromLatin1(videoRes))));
        rig.start();
        // Finished ahead of the logout, login and alert: the space is stored whatever the order of
        // the answers.
        rig.runner.finish(3, CAbstractVexaCommand::Success, infoReply({"Camera.MBytes.Remaining=" + megabytes}));
        QCOMPARE(rig.media()->availableSize(), size);
        QCOMPARE(rig.media()->availableVideoRecordingTime(), milliseconds);
    }

    void availableRecordingTimeFollowsTheResolution()
    {
        Rig rig;
        rig.connect();
        QCOMPARE(rig.media()->availableVideoRecordingTime(), 69000);
        // Just the storage changes, with no command answered in between, so the time has to be
        // worked out again from the size already known.
        rig.media()->setVideoCaptureConfig(MultimediaTypes::VideoConfig1440P30FPS);
        QCOMPARE(rig.media()->availableVideoRecordingTime(), 52000);
    }

    // While connecting, a failure ends the attempt with the error of its kind; an abort is none.
    void failuresWhileConnecting_data()
    {
        // The index is the place in the connect sequence: 0 logout, 1 login, 2 alert, 3 the first
        // camera information, 6 the clock. An error of -1 stands for none.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("error");
        QTest::newRow("login: network") << 1 << int(CAbstractVexaCommand::NetworkError) << int(CXWQueryLogic::Network);
        QTest::newRow("login: camera without login")
            << 1 << int(CAbstractVexaCommand::LoginNotAvailable) << int(CXWQueryLogic::LoginNotAvailable);
        QTest::newRow("login: refused") << 1 << int(CAbstractVexaCommand::LoginRequired) << int(CXWQueryLogic::Internal);
        QTest::newRow("login: unreadable") << 1 << int(CAbstractVexaCommand::InternalError)
                                           << int(CXWQueryLogic::Internal);
        QTest::newRow("alert: network") << 2 << int(CAbstractVexaCommand::NetworkError) << int(CXWQueryLogic::Network);
        QTest::newRow("info: unreadable") << 3 << int(CAbstractVexaCommand::InternalError)
                                          << int(CXWQueryLogic::Internal);
        QTest::newRow("clock: login required")
            << 6 << int(CAbstractVexaCommand::LoginRequired) << int(CXWQueryLogic::Internal);
        QTest::newRow("logout failing is no error") << 0 << int(CAbstractVexaCommand::NetworkError) << -1;
        QTest::newRow("login aborted") << 1 << int(CAbstractVexaCommand::Aborted) << -1;
    }

    void failuresWhileConnecting()
    {
        QFETCH(int, index);
        QFETCH(int, result);
        QFETCH(int, error);
        Rig rig;
        rig.logic.start();
        rig.runner.finish(index, Result(result));
        if (error < 0) {
            QVERIFY(rig.errors.isEmpty());
        } else {
            QCOMPARE(rig.errors.count(), 1);
            QCOMPARE(int(rig.errors.first().first().value<CXWQueryLogic::Error>()), error);
        }
        QCOMPARE(rig.ready.count(), 0);
    }

    // An aborted command confirmed nothing: while connecting nothing is stored and the logic
    // does not become ready; while ready the poll's values stay as they were.
    void abortedCommandsApplyNothing()
    {
        Rig rig;
        rig.logic.start();
        rig.runner.finish(0, CAbstractVexaCommand::Success, "0\n");
        rig.runner.finish(1, CAbstractVexaCommand::Success, "0\n");
        // The login has succeeded, so what keeps the logic from becoming ready are these five
        // aborted commands, the clock included. No space query follows as an eighth command,
        // because the card's state did not become known.
        for (int i = 2; i < 7; ++i)
            rig.runner.finish(i, CAbstractVexaCommand::Aborted);
        QCOMPARE(rig.ready.count(), 0);
        QVERIFY(rig.errors.isEmpty());
        QCOMPARE(rig.runner.count(), 7);
        QCOMPARE(rig.media()->mediaStorageState(), RemoteMediaTypes::MediaStorageNotAvailable);
        QCOMPARE(rig.system()->cameraTemperatureState(), SystemTypes::TemperatureStateNotAvailable);
        QCOMPARE(rig.media()->captureMode(), RemoteMediaTypes::CaptureModeInvalid);

        // A second rig for the ready state. The alert 0x03 below is full and too hot together,
        // values that differ from those of an alert of 0, so an abort taken for an empty alert
        // would show.
        Rig ready;
        ready.logic.setPollInterval(10);
        ready.start();
        ready.answerConnect("VIDEO", "1080P30", "3MP", 0x03);
        QCOMPARE(ready.media()->mediaStorageState(), RemoteMediaTypes::MediaStorageFull);
        QCOMPARE(ready.system()->cameraTemperatureState(), SystemTypes::TemperatureStateTooHigh);
        const int sequence = ready.runner.count();
        QTRY_VERIFY(ready.runner.count() >= sequence + 2);
        // Both kinds of query have to come back, even if aborted, before both are asked again:
        // that is where the two further commands at the end come from.
        ready.runner.finish(sequence, CAbstractVexaCommand::Aborted);
        ready.runner.finish(sequence + 1, CAbstractVexaCommand::Aborted);
        QCOMPARE(ready.media()->mediaStorageState(), RemoteMediaTypes::MediaStorageFull);
        QCOMPARE(ready.system()->cameraTemperatureState(), SystemTypes::TemperatureStateTooHigh);
        QVERIFY(ready.errors.isEmpty());
        // No longer pending: the next tick asks again.
        QTRY_VERIFY(ready.runner.count() >= sequence + 4);
    }

    // A poll goes out every interval, and a kind of query only when its last one has come back;
    // while the camera records the remaining space is asked for as well.
    void pollsDoNotPileUp()
    {
        Rig rig;
        rig.logic.setPollInterval(20);
        rig.connect();
        const int sequence = rig.runner.count();
        QTRY_COMPARE(rig.runner.count(), sequence + 2);
        QCOMPARE(rig.commands(sequence),
                 (QStringList{QStringLiteral("GetCameraAlert Camera.Menu.Alert"), QStringLiteral("GetCameraInfo 1")}));
        // Several intervals later still nothing new while both are out.
        QTest::qWait(120);
        // The wait of 120 ms covers about six intervals of 20 ms. Without the check for open
        // queries it would have added up to twelve commands.
        QCOMPARE(rig.runner.count(), sequence + 2);

        rig.media()->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
        rig.media()->setCaptureState(RemoteMediaTypes::CaptureRunning);
        rig.runner.finish(sequence + 1, CAbstractVexaCommand::Success, infoReply({"Camera.Battery.Level=55"}));
        QCOMPARE(rig.system()->batteryPower(), quint8(55));
        // Just the information query is free again; the alert query is still out, so the next poll
        // adds one command instead of two.
        QTRY_COMPARE(rig.runner.count(), sequence + 3);
        QCOMPARE(described(rig.runner.last()), QStringLiteral("GetCameraInfo 1,9"));
        QTest::qWait(120);
        QCOMPARE(rig.runner.count(), sequence + 3);
    }

    void failedPollReportsTheError_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("error");
        QTest::newRow("no answer") << int(CAbstractVexaCommand::NetworkError) << int(CXWQueryLogic::Network);
        QTest::newRow("unreadable") << int(CAbstractVexaCommand::InternalError) << int(CXWQueryLogic::Internal);
    }

    void failedPollReportsTheError()
    {
        QFETCH(int, result);
        QFETCH(int, error);
        Rig rig;
        rig.logic.setPollInterval(20);
        rig.connect();
        const int sequence = rig.runner.count();
        QTRY_COMPARE(rig.runner.count(), sequence + 2);
        // The information query of the same poll stays open, so the single error must come from
        // the alert query.
        rig.runner.finish(sequence, Result(result));
        QCOMPARE(rig.errors.count(), 1);
        QCOMPARE(int(rig.errors.first().first().value<CXWQueryLogic::Error>()), error);
    }

    void recordingTimeTicksWhileTheCameraRecords()
    {
        Rig rig;
        rig.connect();
        QCOMPARE(rig.media()->videoRecordingTime(), 0);
        rig.media()->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
        // Set before the state changes to running, so the timer counts on from 4000 instead of
        // from zero.
        rig.media()->setVideoRecordingTime(4000);
        rig.media()->setCaptureState(RemoteMediaTypes::CaptureRunning);
        QVERIFY(rig.logic.tickTimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(rig.media()->videoRecordingTime() >= 5000, 5000);
        QCOMPARE(rig.media()->videoRecordingTime() % 1000, 0);

        rig.media()->setCaptureState(RemoteMediaTypes::CaptureStopped);
        QVERIFY(!rig.logic.tickTimerActive());
        QCOMPARE(rig.media()->videoRecordingTime(), 0);

        // A photo is no recording.
        rig.media()->setCaptureMode(RemoteMediaTypes::CaptureModePhoto);
        rig.media()->setCaptureState(RemoteMediaTypes::CaptureRunning);
        QVERIFY(!rig.logic.tickTimerActive());
    }

    void stopWithAndWithoutLogout()
    {
        Rig rig;
        rig.connect();
        const int sequence = rig.runner.count();
        // With false the camera is logged out first. The poll timer stops at once, but the state
        // stays at shutting down until the logout has come back, with whatever result.
        rig.logic.stop(false);
        QCOMPARE(rig.logic.state(), CXWQueryLogic::StateShuttingDown);
        QVERIFY(!rig.logic.pollTimerActive());
        QCOMPARE(rig.commands(sequence), QStringList{QStringLiteral("Logout")});
        // Asked again while the logout is out: nothing more.
        rig.logic.stop(false);
        QCOMPARE(rig.runner.count(), sequence + 1);
        QCOMPARE(rig.shutdown.count(), 0);
        // Whatever the camera answers, the logic has stopped.
        rig.runner.finishLast(CAbstractVexaCommand::NetworkError);
        QCOMPARE(rig.logic.state(), CXWQueryLogic::StateStopped);
        QCOMPARE(rig.shutdown.count(), 1);
        QVERIFY(rig.errors.isEmpty());

        // Forced: at once, without a request.
        rig.connect();
        QCOMPARE(rig.logic.state(), CXWQueryLogic::StateReady);
        const int before = rig.runner.count();
        rig.logic.stop(true);
        QCOMPARE(rig.logic.state(), CXWQueryLogic::StateStopped);
        QCOMPARE(rig.shutdown.count(), 2);
        // A forced stop sends no logout, so it has no answer to wait for and tells its end inside
        // the call. Forcing a logic that has stopped tells nothing more.
        QCOMPARE(rig.runner.count(), before);
        rig.logic.stop(true);
        QCOMPARE(rig.shutdown.count(), 2);
    }
};

// Runs on a QCoreApplication, without a display; its event loop drives the timers behind the
// polls.
QTEST_GUILESS_MAIN(TestXWQueryLogic)
#include "tst_xwquerylogic.moc"
