// The camera's connection controller against the camera simulator: connecting with the
// corrections a camera needs, the three ways of disconnecting, a camera without a login, a camera
// that stops answering, expired sessions, and the login's secrecy in the log.
#include "families/rillcam/vexacommandrunner.h"
#include "families/rillcam/xwconnectioncontroller.h"
#include "testsupport.h"
#include "vexatestsupport.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using Ryn::Multimedia::CRemoteMediaDataStorage;
using namespace VexaTest;
using Controller = CAbstractConnectionController;

namespace {

// The upper bound for each wait on the controller. The QTRY macros return as soon as their
// condition holds, so a large value costs time only in a failing test.
constexpr int WaitMs = 15000;
// Kept short because the tests with a silent camera have to sit through these time-outs for real.
constexpr int RequestTimeoutMs = 600;
constexpr int PollIntervalMs = 200;

// The scripts a connect asks for, in order. It opens with a logout, before the login, which
// matters to tests that make the camera hang on a logout. The last entry, index 6, is the request
// that sets the clock.
const QStringList ConnectScripts = {QStringLiteral("User.cgi logout"), QStringLiteral("User.cgi login"),
                                    QStringLiteral("Alert.cgi get"),   QStringLiteral("Config.cgi get"),
                                    QStringLiteral("Config.cgi get"),  QStringLiteral("Config.cgi get"),
                                    QStringLiteral("Config.cgi set")};

// The controller's states in the order it went through them.
class StateLog
{
public:
    // Must be constructed before connectToSystem(), which changes the state before it returns; a
    // log made later would miss StateConnecting.
    explicit StateLog(CXWConnectionController *controller)
    {
        // Reads the state back from the controller while the signal is being delivered, so each
        // entry is the state at that moment. States are kept as int so that a whole list can be
        // compared with QCOMPARE.
        QObject::connect(controller, &Controller::stateChanged, controller,
                         [this, controller] { m_states << int(controller->state()); });
    }
    QList<int> states() const { return m_states; }

private:
    QList<int> m_states;
};

} // namespace

// Each test builds its own simulator, storages and controller, in that order. The controller is
// given a pointer to the storages, so they have to be declared before it and thus be destroyed
// after it.
class TestXWConnectionController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy can store a signal's argument only if its type is known to the meta-object
        // system. Without this the errors could not be read back with value<Controller::Error>().
        qRegisterMetaType<Controller::Error>("Ryn::Communication::CAbstractConnectionController::Error");
        CXWConnectionTiming timing;
        timing.requestTimeoutMs = RequestTimeoutMs;
        timing.pollIntervalMs = PollIntervalMs;
        // The default is static and taken up by controllers constructed later, so it has to be set
        // before the first test makes one.
        CXWConnectionController::setDefaultTiming(timing);
    }

    void init() { m_home = std::make_unique<GvTest::TemporaryHome>(); }

    // Qt Test runs this after each data row, also after a failed one. The peer map is static and
    // would otherwise carry one test's entries into the next.
    void cleanup()
    {
        CPeerAddress::clearPeerMap();
        m_home.reset();
    }

    // "values" are camera settings as key=value that the camera starts with, and "fault" is a
    // simulator fault by name, empty for none. "corrections" are the pieces of text expected in
    // the extra set requests, in order; the last two columns are what the media storage must
    // report afterwards.
    void connectsAndCorrectsTheCamera_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("corrections");
        QTest::addColumn<int>("captureMode");
        QTest::addColumn<int>("videoConfig");
        const int video = RemoteMediaTypes::CaptureModeVideo;
        const int photo = RemoteMediaTypes::CaptureModePhoto;
        QTest::newRow("as it comes") << QStringList{} << QString() << QStringList{} << video
                                     << int(MultimediaTypes::VideoConfig1080P30FPS);
        QTest::newRow("lines ended by CR LF") << QStringList{} << QStringLiteral("crlf") << QStringList{} << video
                                              << int(MultimediaTypes::VideoConfig1080P30FPS);
        QTest::newRow("video at 60 frames")
            << QStringList{QStringLiteral("Camera.Menu.VideoRes=1080P60")} << QString()
            << QStringList{QStringLiteral("Videores&value=1440P30")} << video << int(MultimediaTypes::VideoConfig1440P30FPS);
        // The photo resolution is corrected but the mode is not: the controller stays in photo
        // mode, and the video configuration is still the 1080P30 the camera came with.
        QTest::newRow("photo at 8MP")
            << QStringList{QStringLiteral("Camera.Menu.UIMode=CAMERA"), QStringLiteral("Camera.Menu.ImageRes=8MP")}
            << QString() << QStringList{QStringLiteral("Imageres&value=3MP")} << photo
            << int(MultimediaTypes::VideoConfig1080P30FPS);
        // Two corrections, and their order counts: the mode is changed to video first, then the
        // resolution. They are looked up below as requests 8 and 9.
        QTest::newRow("burst mode at 720P60")
            << QStringList{QStringLiteral("Camera.Menu.UIMode=BURST"), QStringLiteral("Camera.Menu.VideoRes=720P60")}
            << QString() << QStringList{QStringLiteral("UIMode&value=VIDEO"), QStringLiteral("Videores&value=1440P30")} << video
            << int(MultimediaTypes::VideoConfig1440P30FPS);
    }

    void connectsAndCorrectsTheCamera()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, fault);
        QFETCH(QStringList, corrections);
        QFETCH(int, captureMode);
        QFETCH(int, videoConfig);
        CameraSimulator::Options options;
        // Splits at the first equals sign only: "Camera.Menu.VideoRes=1080P60" gives the key
        // "Camera.Menu.VideoRes" and the value "1080P60", and further equals signs would stay in
        // the value.
        for (const QString &value : values)
            options.values.insert(value.section(QLatin1Char('='), 0, 0), value.section(QLatin1Char('='), 1));
        if (!fault.isEmpty()) {
            CameraSimulator::Fault which;
            // The variable has no value until the name has been found, so an unknown name has to
            // end the test here.
            QVERIFY(CameraSimulator::faultFromName(fault, &which));
            options.faults.insert(which, faultSwitch());
        }
        auto camera = startCamera(options);
        QVERIFY(camera);
        StorageProvider storages;
        CXWConnectionController controller(&storages);
        StateLog log(&controller);
        QSignalSpy errors(&controller, &Controller::errorOccurred);

        controller.connectToSystem(Controller::ModeEstablishing);
        // Checked before the event loop has run: the state changes inside the call itself, not
        // with the camera's first answer.
        QCOMPARE(controller.state(), Controller::StateConnecting);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateConnected, WaitMs);
        // Compares the whole history, so a detour such as a disconnect and a second attempt would
        // fail even though the final state is right.
        QCOMPARE(log.states(), (QList<int>{Controller::StateConnecting, Controller::StateConnected}));
        QVERIFY(errors.isEmpty());
        QVERIFY(controller.controlOnline());
        QCOMPARE(controller.connectedSystemType(), CommunicationTypes::SystemTypeRillcam);
        // A second connect changes nothing.
        controller.connectToSystem(Controller::ModeEstablishing);
        QCOMPARE(controller.state(), Controller::StateConnected);

        // After the clock, the space once more (the card's state became known with the alert),
        // then the corrections one by one.
        QStringList expected = ConnectScripts;
        // The expected list now has eight entries, indices 0 to 7. Each correction adds one more
        // set request, so the first correction is index 8.
        expected << QStringLiteral("Config.cgi get");
        for (int i = 0; i < corrections.size(); ++i)
            expected << QStringLiteral("Config.cgi set");
        // (The last request may come after the controller reported itself connected.)
        QTRY_COMPARE_WITH_TIMEOUT(scripts(*camera).mid(0, expected.size()), expected, WaitMs);
        // The full requests are read with the same indices as the script names compared above: 6
        // is the clock and 7 the remaining space.
        const QStringList requests = cameraRequests(*camera);
        QVERIFY(requests.at(6).contains(QStringLiteral("property=TimeSettings&value=")));
        QVERIFY2(requests.at(7).endsWith(QStringLiteral("property=Camera.MBytes.Remaining")), qPrintable(requests.at(7)));
        // value() returns an empty string for an index past the end, so a correction that was
        // never sent fails with a message instead of an assertion inside QStringList.
        for (int i = 0; i < corrections.size(); ++i)
            QVERIFY2(requests.value(8 + i).contains(corrections.at(i)), qPrintable(requests.value(8 + i)));

        CRemoteMediaDataStorage *media = storages.remoteMediaDataStorage();
        QCOMPARE(int(media->captureMode()), captureMode);
        QCOMPARE(int(media->videoCaptureConfig()), videoConfig);
        // The same in every row: 3MP is either what the camera already had or what the correction
        // set.
        QCOMPARE(media->photoCaptureResolution(), MultimediaTypes::PhotoResolution3MP);
        QCOMPARE(media->mediaStorageState(), RemoteMediaTypes::MediaStorageReady);
        // The camera reports megabytes and the storage holds bytes, hence the shift by 20: 1000
        // becomes 1048576000. The shift is done in 64 bits because 2048 megabytes would already
        // overflow an int.
        QCOMPARE(media->availableSize(), qint64(camera->cameraValue(QStringLiteral("Camera.MBytes.Remaining")).toLongLong())
                                             << 20);
        QVERIFY(media->availableVideoRecordingTime() > 0);
        QCOMPARE(storages.systemDataStorage()->batteryPower(), quint8(87));
        QVERIFY(!storages.systemDataStorage()->softwareVersion().isEmpty());

        // Polls follow: the alert and the battery.
        const int before = camera->requestLog().size();
        QTRY_VERIFY_WITH_TIMEOUT(scripts(*camera, before).contains(QStringLiteral("Alert.cgi get")), WaitMs);
        // Differs from the 87 seen above, so the new value can have come only from a later poll.
        camera->setCameraValue(QStringLiteral("Camera.Battery.Level"), QStringLiteral("41"));
        QTRY_COMPARE_WITH_TIMEOUT(storages.systemDataStorage()->batteryPower(), quint8(41), WaitMs);
    }

    // A forced disconnect sends no logout, so it leaves the session open on the camera; the other
    // two types close it.
    void disconnectTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("logout");
        QTest::newRow("normal") << int(Controller::DisconnectTypeNormal) << true;
        QTest::newRow("shutdown") << int(Controller::DisconnectTypeShutdown) << true;
        QTest::newRow("forced") << int(Controller::DisconnectTypeForced) << false;
    }

    void disconnectTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, logout);
        auto camera = startCamera();
        QVERIFY(camera);
        StorageProvider storages;
        CXWConnectionController controller(&storages);
        controller.connectToSystem(Controller::ModeEstablishing);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateConnected, WaitMs);
        // The starting point for the count after the disconnect, where 0 means that the logout
        // took effect and 1 that the session was left behind.
        QCOMPARE(camera->sessionCount(), 1);
        const int before = camera->requestLog().size();
        QSignalSpy errors(&controller, &Controller::errorOccurred);

        controller.disconnectFromSystem(Controller::DisconnectType(type));
        // Even the forced type passes through StateDisconnecting; none of them is disconnected by
        // the time the call returns.
        QCOMPARE(controller.state(), Controller::StateDisconnecting);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateDisconnected, WaitMs);
        QVERIFY(!controller.controlOnline());
        QCOMPARE(controller.connectedSystemType(), CommunicationTypes::SystemTypeUnknown);
        QVERIFY(errors.isEmpty());
        QVERIFY(!controller.queryLogic()->pollTimerActive());
        // No polls once disconnected.
        QTest::qWait(PollIntervalMs * 2);
        // A poll may have been on its way; after it only the logout, if any.
        QCOMPARE(scripts(*camera, before).filter(QStringLiteral("User.cgi")),
                 logout ? QStringList{QStringLiteral("User.cgi logout")} : QStringList{});
        QCOMPARE(camera->sessionCount(), logout ? 0 : 1);

        // It connects again.
        controller.connectToSystem(Controller::ModeReestablishing);
        // After a forced disconnect the camera still holds the old session, so that row also shows
        // that a leftover session does not block a new connection.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateConnected, WaitMs);
    }

    // A camera that offers no login is never connected: write access denied, without a logout.
    void cameraWithoutLogin()
    {
        CameraSimulator::Options options;
        options.loginMode = CameraSimulator::LoginMode::Unavailable;
        auto camera = startCamera(options);
        QVERIFY(camera);
        StorageProvider storages;
        CXWConnectionController controller(&storages);
        StateLog log(&controller);
        QSignalSpy errors(&controller, &Controller::errorOccurred);
        GvTest::LogCapture logLines;

        controller.connectToSystem(Controller::ModeEstablishing);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateDisconnected, WaitMs);
        QCOMPARE(errors.count(), 1);
        // The first first() is the argument list of the earliest signal, the second is its only
        // checked argument, the error itself.
        QCOMPARE(errors.first().first().value<Controller::Error>(), Controller::ErrorWriteAccessDenied);
        // An attempt that fails still goes through StateDisconnecting, although it was never
        // connected.
        QCOMPARE(log.states(), (QList<int>{Controller::StateConnecting, Controller::StateDisconnecting,
                                           Controller::StateDisconnected}));
        // The logout here is the one that opens each connect. Nothing follows the refused login,
        // since there is no session to end.
        QCOMPARE(scripts(*camera), (QStringList{QStringLiteral("User.cgi logout"), QStringLiteral("User.cgi login")}));
        QVERIFY(logLines.contains(QStringLiteral("onLogicErrorOccurred StateConnecting LoginNotAvailable")));
    }

    // Every request has a time-out: a camera that stops answering ends the attempt, or the
    // connection, instead of holding it for ever.
    void cameraThatStopsAnswering_data()
    {
        // "match" limits the hang to requests that contain this text; an empty one makes the
        // camera hang for everything.
        QTest::addColumn<QString>("match");
        QTest::addColumn<bool>("whileConnected");
        QTest::newRow("while connecting") << QString() << false;
        QTest::newRow("its login") << QStringLiteral("action=login") << false;
        QTest::newRow("while connected") << QString() << true;
        QTest::newRow("its alert poll while connected") << QStringLiteral("Alert.cgi") << true;
    }

    void cameraThatStopsAnswering()
    {
        QFETCH(QString, match);
        QFETCH(bool, whileConnected);
        auto camera = startCamera();
        QVERIFY(camera);
        StorageProvider storages;
        CXWConnectionController controller(&storages);
        QSignalSpy errors(&controller, &Controller::errorOccurred);
        if (whileConnected) {
            controller.connectToSystem(Controller::ModeEstablishing);
            QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateConnected, WaitMs);
        }
        // A count of -1 keeps the fault on for all matching requests. When the loss is to happen
        // while connected, it is switched on only after the connection is up, or the connect
        // itself would hang.
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(-1, match));
        QElapsedTimer clock;
        clock.start();
        if (!whileConnected)
            controller.connectToSystem(Controller::ModeEstablishing);

        // This wait allows 15000 ms, but the check on the clock is stricter: 200 + 3 * 600 + 5000
        // = 7000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateDisconnected, WaitMs);
        // The poll's wait and its time-out, then the logout's (which the camera also leaves
        // unanswered when it hangs for everything); generous for a loaded machine.
        QVERIFY2(clock.elapsed() < PollIntervalMs + 3 * RequestTimeoutMs + 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!controller.controlOnline());
        if (whileConnected) {
            // Connected, the loss is no error of the controller: the session sees the disconnect.
            QVERIFY(errors.isEmpty());
        } else {
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().value<Controller::Error>(), Controller::ErrorConnection);
        }
    }

    // Aborting while the logout is out ends at once.
    void abortDuringADisconnect()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        StorageProvider storages;
        // This controller gets a time-out of a minute, so that within the test only abort() can
        // end the pending logout.
        CXWConnectionTiming timing = CXWConnectionController::defaultTiming();
        timing.requestTimeoutMs = 60000;
        CXWConnectionController::setDefaultTiming(timing);
        CXWConnectionController controller(&storages);
        // The default goes back right after construction, before any check can leave the function
        // early; later tests would otherwise inherit the minute.
        timing.requestTimeoutMs = RequestTimeoutMs;
        CXWConnectionController::setDefaultTiming(timing);
        controller.connectToSystem(Controller::ModeEstablishing);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateConnected, WaitMs);
        // Set only once connected, because a connect begins with a logout and would hang on it.
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(-1, QStringLiteral("action=logout")));
        const int before = camera->requestLog().size();
        controller.disconnectFromSystem(Controller::DisconnectTypeNormal);
        // Makes sure the logout has reached the camera, so that abort() meets a request that is
        // really waiting for its answer.
        QTRY_VERIFY_WITH_TIMEOUT(scripts(*camera, before).contains(QStringLiteral("User.cgi logout")), WaitMs);
        QCOMPARE(controller.state(), Controller::StateDisconnecting);

        controller.abort();
        // Two seconds is far below the time-out of 60000 ms, so passing here cannot be the
        // time-out's doing.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateDisconnected, 2000);
        // Nothing to abort any more.
        controller.abort();
        QCOMPARE(controller.state(), Controller::StateDisconnected);
    }

    // A camera that forgot the session answers "login required"; the runner logs in again and
    // the connection stays.
    void expiredSessionsAreRenewed()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        StorageProvider storages;
        CXWConnectionController controller(&storages);
        // Watching starts before the connect, so the final check covers the connect and the
        // renewal alike.
        QSignalSpy errors(&controller, &Controller::errorOccurred);
        controller.connectToSystem(Controller::ModeEstablishing);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateConnected, WaitMs);
        const int before = camera->requestLog().size();
        camera->expireSessions();
        QTRY_VERIFY_WITH_TIMEOUT(scripts(*camera, before).contains(QStringLiteral("User.cgi login")), WaitMs);
        // The login shows up in the request log first; this waits until the camera has a session
        // again as well.
        QTRY_COMPARE_WITH_TIMEOUT(camera->sessionCount(), 1, WaitMs);
        // A fresh value that must arrive after the renewal shows that the polls work with the new
        // session, not merely that the state was left at connected.
        camera->setCameraValue(QStringLiteral("Camera.Battery.Level"), QStringLiteral("23"));
        QTRY_COMPARE_WITH_TIMEOUT(storages.systemDataStorage()->batteryPower(), quint8(23), WaitMs);
        QCOMPARE(controller.state(), Controller::StateConnected);
        QVERIFY(errors.isEmpty());
    }

    // The configured login reaches the camera and never the log, whatever happens.
    void theLoginStaysSecret()
    {
        // Holds characters with a meaning in a URL's query, so it reaches the camera intact only
        // if it is encoded on the way.
        const QString password = QStringLiteral("Pw&7#x=q");
        CameraSimulator::Options options;
        options.userName = QStringLiteral("inspector");
        options.password = password;
        auto camera = startCamera(options);
        QVERIFY(camera);
        {
            // The inner block ends the life of the QSettings object, which writes its values out
            // before the controller is made.
            QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
            settings.setValue(QStringLiteral("SystemAccess/RillcamCameraUser"), QStringLiteral("inspector"));
            settings.setValue(QStringLiteral("SystemAccess/RillcamCameraPassword"), password);
        }
        GvTest::LogCapture log;
        StorageProvider storages;
        CXWConnectionController controller(&storages);
        controller.connectToSystem(Controller::ModeEstablishing);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateConnected, WaitMs);
        // A login that times out is logged, masked.
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(-1));
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateDisconnected, WaitMs);
        // With the general hang lifted, the next attempt gets past its opening logout and is held
        // at the login alone.
        camera->clearFaults();
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(-1, QStringLiteral("action=login")));
        controller.connectToSystem(Controller::ModeReestablishing);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), Controller::StateDisconnected, WaitMs);
        // Proves that a login request was logged at all; without it the loop below could pass
        // simply because nothing was written.
        QVERIFY(log.contains(QStringLiteral("user=***&pass=***")));
        // Looks for the start of the password both as typed and percent-encoded, where an
        // ampersand becomes %26, and for the user name.
        for (const QString &message : log.messages()) {
            QVERIFY2(!message.contains(QStringLiteral("Pw&7")) && !message.contains(QStringLiteral("Pw%267"))
                         && !message.contains(QStringLiteral("inspector")),
                     qPrintable(message));
        }
    }

private:
    std::unique_ptr<GvTest::TemporaryHome> m_home;
};

QTEST_GUILESS_MAIN(TestXWConnectionController)
#include "tst_xwconnectioncontroller.moc"
