// The Rillcam inspection controller and the camera media QML facades against the systems
// library's facades: the recording-time and space texts, the camera's warnings, what the camera
// reports being filed into the survey, its failures said to the user, and the forwarding of the
// QML views.

#include "inspectionfixture.h"

#include "frame/rynsystemslibraryprivate.h"
#include "remotemedia/abstractremotemediacapturelogic.h"
#include "remotemedia/remotemediacapture.h"
#include "remotemedia/remotemediadatastorage.h"
#include "remotemedia/remotemediastorage.h"
#include "remotemediaqmlfacades.h"
#include "systemcontrol/systemdatastorage.h"
#include "xwinspectionscreencontroller.h"

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::MultimediaTypes;
namespace RemoteMediaTypes = Ryn::RemoteMediaTypes;

namespace {

// Counts what the controller asks of the camera.
class FakeCaptureLogic : public Ryn::Multimedia::CAbstractRemoteMediaCaptureLogic
{
public:
    // No change is ever under way, so a configuration set through the facade is not held up by an
    // earlier one.
    bool configChangeInProgress() override { return false; }
    // Only the fact of the request is noted, not which configuration was asked for.
    void setVideoCaptureConfig(Ryn::MultimediaTypes::VideoConfig) override { calls << QStringLiteral("config"); }
    void startVideoRecording() override { calls << QStringLiteral("start"); }
    void stopVideoRecording() override { calls << QStringLiteral("stop"); }
    void capturePhoto() override { calls << QStringLiteral("photo"); }

    // Photo, start, stop and config share one list, so comparing it checks the order of the
    // requests as well as their number.
    QStringList calls;
};

// What is written here stands for the camera's reports; the controller and the QML objects see it
// through the library's read side.
Ryn::Multimedia::CRemoteMediaDataStorage *media()
{
    return CRynSystemsLibraryPrivate::instance()->remoteMediaDataStorage();
}

Ryn::SystemControl::CSystemDataStorage *systemData()
{
    return CRynSystemsLibraryPrivate::instance()->systemDataStorage();
}

} // namespace

// The camera is played from two sides. Its reports are written into the library's storages or
// emitted as signals of remoteMediaCapture(), and its commands end in a FakeCaptureLogic where a
// test needs to see them. Between the two stands a controller or QML object that each test makes
// for itself, after the project it needs has been opened, and watches with signal spies.
class TestXWInspection : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_fixture = std::make_unique<InspectionFixture>(); }
    void cleanup()
    {
        // A failed check returns from the test at once, past its own unhooking, and the capture
        // logic on its stack is gone by then. Clearing it here keeps the library from holding that
        // pointer in the next test.
        CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
        m_fixture.reset();
        // remainingSpaceText changes the default locale for the whole process; without this the
        // tests after it would expect a point and find a comma.
        QLocale::setDefault(QLocale::c());
    }

    void recordingTimeText_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("text");
        // Nothing recorded gives an empty text, not "REC 00:00.00".
        QTest::newRow("none") << 0 << QString();
        // The form is hours, minutes, then seconds after a point: 61 s is 0 h, 1 min and 1 s.
        QTest::newRow("a minute and a second") << 61000 << QStringLiteral("REC 00:01.01");
        QTest::newRow("an hour") << 3600000 << QStringLiteral("REC 01:00.00");
        // 3725.4 s is rounded to 3725, which is 1 h, 2 min and 5 s.
        QTest::newRow("rounded down") << 3725400 << QStringLiteral("REC 01:02.05");
        QTest::newRow("a half rounded up") << 1500 << QStringLiteral("REC 00:00.02");
        // The rounding comes before the split into units. 59.5 s becomes 60 and carries into the
        // minutes; the other way round the text would end in ".60".
        QTest::newRow("59.5 s make a minute") << 59500 << QStringLiteral("REC 00:01.00");
        // The hours run on past 24 and do not wrap into days.
        QTest::newRow("many hours") << 3600000 * 25 + 1000 << QStringLiteral("REC 25:00.01");
    }

    void recordingTimeText()
    {
        QFETCH(int, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(CXWInspectionScreenController::recordingTimeText(milliseconds), text);
    }

    void remainingSpaceText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Gigabytes are counted in steps of 1024: 13249974845 / 1073741824 is 12.34. The time,
        // 4980000 ms, is 83 minutes and so 1h 23min.
        QTest::newRow("example") << qint64(13249974845) << 4980000 << "en_US"
                                 << QStringLiteral("Space Remaining: 12.34 GB (1h 23min)");
        QTest::newRow("one gigabyte") << qint64(1073741824) << 5400000 << "en_US"
                                      << QStringLiteral("Space Remaining: 1.00 GB (1h 30min)");
        QTest::newRow("in the language's form") << qint64(1073741824) << 5400000 << "de_DE"
                                                 << QStringLiteral("Space Remaining: 1,00 GB (1h 30min)");
        QTest::newRow("Polish") << qint64(13249974845) << 4980000 << "pl_PL"
                                << QStringLiteral("Space Remaining: 12,34 GB (1h 23min)");
        // 59 s is cut down to 0 minutes, but it is not "no time left": the space is still shown.
        QTest::newRow("under an hour") << qint64(536870912) << 59000 << "en_US"
                                       << QStringLiteral("Space Remaining: 0.50 GB (0h 0min)");
        // The time decides: at 0 the text is a dash, however much space is reported.
        QTest::newRow("no time left") << qint64(1073741824) << 0 << "en_US" << QStringLiteral("Space Remaining: -");
    }

    void remainingSpaceText()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, milliseconds);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The function is not told a language; it takes the decimal sign from the default locale,
        // so that is what the data row sets.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(CXWInspectionScreenController::remainingSpaceText(QStringLiteral("Space Remaining:"), bytes,
                                                                   milliseconds),
                 text);
    }

    // The texts follow the camera; the space text only with the recording time left.
    void textsFollowTheCamera()
    {
        CXWInspectionScreenController controller;
        // The spies are attached once the controller is built, so only later changes count.
        QSignalSpy recordingTimeChanged(&controller, &CXWInspectionScreenController::currentRecordingTimeChanged);
        QSignalSpy spaceChanged(&controller, &CXWInspectionScreenController::remainingSpaceChanged);
        QCOMPARE(controller.currentRecordingTime(), QString());
        QCOMPARE(controller.remainingSpace(), QStringLiteral("Space Remaining: -"));

        media()->setVideoRecordingTime(61000);
        // The change may need the event loop to reach the controller, so the text is waited for
        // rather than read at once.
        QTRY_COMPARE(controller.currentRecordingTime(), QStringLiteral("REC 00:01.01"));
        QCOMPARE(recordingTimeChanged.count(), 1);
        // Within the same second the text stays, and nothing is announced.
        media()->setVideoRecordingTime(61200);
        // A signal that must not come cannot be waited for. Running the pending events gives a
        // wrong one its chance before the count is checked; 61200 ms still rounds to 61 s.
        QCoreApplication::processEvents();
        QCOMPARE(recordingTimeChanged.count(), 1);

        // The size alone changes nothing to see: with no recording time the text is still a dash,
        // so no signal is due.
        media()->setAvailableSize(qint64(1073741824));
        QCoreApplication::processEvents();
        QCOMPARE(spaceChanged.count(), 0);
        media()->setAvailableVideoRecordingTime(5400000);
        QTRY_COMPARE(controller.remainingSpace(), QStringLiteral("Space Remaining: 1.00 GB (1h 30min)"));
        // Two values changed in the camera, but the text changed only once, when the time arrived.
        QCOMPARE(spaceChanged.count(), 1);
    }

    // One warning per change of the card's state; a screen opened while the camera reports no
    // card stays silent, and so does the end of the connection.
    void storageWarnings()
    {
        CXWInspectionScreenController controller;
        QSignalSpy warnings(&controller, &CXWInspectionScreenController::mediaStorageWarningOccurred);
        // A check posted by the constructor would run here. It finds no card, and that must not be
        // reported to someone who has just opened the screen.
        QCoreApplication::processEvents();
        QCOMPARE(warnings.count(), 0);

        // Four reports, two warnings: ready is no trouble, and the second "full" is the same state
        // again. Only the first "full" and the "almost full" are news.
        const QList<RemoteMediaTypes::MediaStorageState> states = {
            RemoteMediaTypes::MediaStorageReady, RemoteMediaTypes::MediaStorageFull, RemoteMediaTypes::MediaStorageFull,
            RemoteMediaTypes::MediaStorageAlmostFull};
        for (RemoteMediaTypes::MediaStorageState state : states) {
            media()->setMediaStorageState(state);
            QCoreApplication::processEvents();
            // The check is also called by hand after each report, so that asking again about an
            // unchanged state is shown not to warn twice.
            controller.checkMediaStorageState();
        }
        QCOMPARE(warnings.count(), 2);
        QVERIFY(warnings.at(0).first().toString().startsWith(QStringLiteral("The SD card of the camera is full.")));
        QVERIFY(warnings.at(1).first().toString().startsWith(QStringLiteral("The SD card of the camera is almost full.")));
        // No error code on these.
        QVERIFY(!warnings.at(0).first().toString().contains(QStringLiteral("0x")));

        // The connection ends: the card's "not available" that follows is no news.
        controller.onConnectionStateChanged();
        media()->setMediaStorageState(RemoteMediaTypes::MediaStorageNotAvailable);
        QCoreApplication::processEvents();
        controller.checkMediaStorageState();
        QCOMPARE(warnings.count(), 2);
        // The silence covers only the missing card. A card error after the end of the connection
        // still warns, as the third.
        media()->setMediaStorageState(RemoteMediaTypes::MediaStorageError);
        QTRY_COMPARE(warnings.count(), 3);
        QVERIFY(warnings.last().first().toString().startsWith(QStringLiteral("The camera could not access the SD card")));
    }

    void temperatureWarningOncePerConnection()
    {
        // The camera is already too hot before the screen exists, so the warning has to come from
        // a check of the present state, not from a change.
        systemData()->setCameraTemperatureState(Ryn::SystemTypes::TemperatureStateTooHigh);
        CXWInspectionScreenController controller;
        QSignalSpy warnings(&controller, &CXWInspectionScreenController::temperatureWarningOccurred);
        // The first check runs from the event loop, once the screen is complete.
        QCOMPARE(warnings.count(), 0);
        QTRY_COMPARE(warnings.count(), 1);
        // Cooling down and heating up again within one connection does not count as new; the one
        // warning has been given.
        systemData()->setCameraTemperatureState(Ryn::SystemTypes::TemperatureStateOK);
        systemData()->setCameraTemperatureState(Ryn::SystemTypes::TemperatureStateTooHigh);
        QCoreApplication::processEvents();
        QCOMPARE(warnings.count(), 1);

        // A change of the connection arms the warning again, and the same cooling and heating as
        // before now gives the second one.
        controller.onConnectionStateChanged();
        systemData()->setCameraTemperatureState(Ryn::SystemTypes::TemperatureStateOK);
        systemData()->setCameraTemperatureState(Ryn::SystemTypes::TemperatureStateTooHigh);
        QTRY_COMPARE(warnings.count(), 2);
    }

    // The camera's file name goes into the survey; without a survey it is announced at once.
    void cameraMediaAreFiled_data()
    {
        QTest::addColumn<bool>("survey");
        QTest::newRow("with a survey") << true;
        QTest::newRow("without a project") << false;
    }

    void cameraMediaAreFiled()
    {
        QFETCH(bool, survey);
        if (survey)
            QVERIFY(m_fixture->openProjectWithSurvey());
        // The controller is made after the project is open, so it starts with the survey already
        // current.
        CXWInspectionScreenController controller;
        QSignalSpy photos(&controller, &CBaseInspectionScreenController::photoCaptured);
        QSignalSpy videos(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
        QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
        // The signal is emitted on the library's own object, just as if the camera had reported a
        // finished photo, so no capture logic is needed.
        emit CRynSystemsLibrary::remoteMediaCapture()->photoCaptured(QStringLiteral("IMG_0007.JPG"));
        // The announcement is waited for because it may follow the filing, which need not be done
        // when emit returns.
        QTRY_COMPARE(photos.count(), 1);
        QCOMPARE(photos.first().first().toString(), QStringLiteral("IMG_0007.JPG"));
        emit CRynSystemsLibrary::remoteMediaCapture()->videoRecordingStarted(QStringLiteral("VID_0008.MP4"));
        QTRY_COMPARE(videos.count(), 1);
        QCOMPARE(videos.first().first().toString(), QStringLiteral("VID_0008.MP4"));
        emit CRynSystemsLibrary::remoteMediaCapture()->videoRecordingStopped();
        // The stop carries no name and files nothing, so it has to be passed on within the emit
        // and is checked without waiting.
        QCOMPARE(stopped.count(), 1);
        if (survey) {
            // The survey's own record is checked too: the photo must be listed under its Photos
            // folder, the video by its file name.
            const QString xml = m_fixture->projectXml();
            QVERIFY2(xml.contains(QStringLiteral("Photos/IMG_0007.JPG")), qPrintable(xml));
            QVERIFY2(xml.contains(QStringLiteral("VID_0008.MP4")), qPrintable(xml));
        }
    }

    // The camera's counter started again: its new IMG_0007.JPG is filed beside the survey's first
    // as IMG_0007_1.JPG, and announced by that name, not by the older photo's.
    void cameraMediaAreAnnouncedByTheNameTheSurveyLists()
    {
        QVERIFY(m_fixture->openProjectWithSurvey());
        CXWInspectionScreenController controller;
        QSignalSpy photos(&controller, &CBaseInspectionScreenController::photoCaptured);
        QSignalSpy videos(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
        // Each round sends the same two names, as a camera does whose numbering has begun again.
        for (int taken = 1; taken <= 2; ++taken) {
            emit CRynSystemsLibrary::remoteMediaCapture()->photoCaptured(QStringLiteral("IMG_0007.JPG"));
            // The loop goes on only when this announcement is there, so the two filings do not
            // overlap and the order in the spy is the order of taking.
            QTRY_COMPARE(photos.count(), taken);
            emit CRynSystemsLibrary::remoteMediaCapture()->videoRecordingStarted(QStringLiteral("VID_0008.MP4"));
            QTRY_COMPARE(videos.count(), taken);
            // The recording is ended before the next round begins another.
            emit CRynSystemsLibrary::remoteMediaCapture()->videoRecordingStopped();
        }
        QCOMPARE(photos.at(0).first().toString(), QStringLiteral("IMG_0007.JPG"));
        QCOMPARE(photos.at(1).first().toString(), QStringLiteral("IMG_0007_1.JPG"));
        QCOMPARE(videos.at(0).first().toString(), QStringLiteral("VID_0008.MP4"));
        QCOMPARE(videos.at(1).first().toString(), QStringLiteral("VID_0008_1.MP4"));
        // The names in the project must be the ones announced, so a listener can find the file in
        // the survey by the name it was given.
        const QString xml = m_fixture->projectXml();
        QVERIFY2(xml.contains(QStringLiteral("Photos/IMG_0007_1.JPG")), qPrintable(xml));
        QVERIFY2(xml.contains(QStringLiteral("VID_0008_1.MP4")), qPrintable(xml));
    }

    // A recording the camera names only when it stops is announced at its start and filed then.
    void aLateNamedRecordingIsFiledWhenNamed_data() { cameraMediaAreFiled_data(); }

    void aLateNamedRecordingIsFiledWhenNamed()
    {
        QFETCH(bool, survey);
        if (survey)
            QVERIFY(m_fixture->openProjectWithSurvey());
        CXWInspectionScreenController controller;
        QSignalSpy videos(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
        QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
        // An empty name means that the camera has not said yet what the file is called. The start
        // is announced all the same, with the empty name.
        emit CRynSystemsLibrary::remoteMediaCapture()->videoRecordingStarted(QString());
        QTRY_COMPARE(videos.count(), 1);
        QCOMPARE(videos.first().first().toString(), QString());
        // Nothing may be filed before the name is known, or the survey would list a recording
        // without a file.
        if (survey)
            QVERIFY(!m_fixture->projectXml().contains(QStringLiteral(".MP4")));
        emit CRynSystemsLibrary::remoteMediaCapture()->videoRecordingStopped();
        // The name comes after the stop, so the controller must still know then that a recording
        // is waiting for one.
        emit CRynSystemsLibrary::remoteMediaCapture()->videoRecordingNamed(QStringLiteral("VID_0011.MP4"));
        // The same signal is emitted a second time, now with the name. A listener gets two starts
        // for one recording and has to tell them apart by the empty name.
        QTRY_COMPARE(videos.count(), 2);
        QCOMPARE(videos.last().first().toString(), QStringLiteral("VID_0011.MP4"));
        QCOMPARE(errors.count(), 0);
        if (survey) {
            const QString xml = m_fixture->projectXml();
            QVERIFY2(xml.contains(QStringLiteral("VID_0011.MP4")), qPrintable(xml));
        }
    }

    // A photo or recording the camera did not make is said, with its code.
    void captureErrorsAreShown_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("code");
        QTest::newRow("not confirmed") << int(RemoteMediaTypes::CaptureErrorInternal)
                                       << QStringLiteral("The camera did not confirm") << QStringLiteral("0x40011");
        QTest::newRow("no answer") << int(RemoteMediaTypes::CaptureErrorNetwork)
                                   << QStringLiteral("The camera did not answer") << QStringLiteral("0x40012");
        QTest::newRow("made, but never named") << int(RemoteMediaTypes::CaptureErrorFileNameUnknown)
                                               << QStringLiteral("The camera took the photo or the video")
                                               << QStringLiteral("0x40013");
    }

    void captureErrorsAreShown()
    {
        QFETCH(int, error);
        QFETCH(QString, start);
        QFETCH(QString, code);
        CXWInspectionScreenController controller;
        QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
        // The table holds the error as an int, which is turned back into the enum here. The
        // message has to be out when emit returns, since nothing is waited for.
        emit CRynSystemsLibrary::remoteMediaCapture()->captureErrorOccurred(RemoteMediaTypes::CaptureError(error));
        QCOMPARE(errors.count(), 1);
        const QString message = errors.first().first().toString();
        // Only the beginning and the code at the very end are fixed; the advice between them can
        // be reworded without touching the test.
        QVERIFY2(message.startsWith(start) && message.endsWith(code), qPrintable(message));
    }

    // The buttons reach the camera only when the work type's conditions hold.
    void buttonsReachTheCamera_data()
    {
        QTest::addColumn<int>("workType");
        QTest::addColumn<bool>("project");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("refusals");
        // The order is that of the three calls in the test below: photo, start, stop.
        const QStringList all = {QStringLiteral("photo"), QStringLiteral("start"), QStringLiteral("stop")};
        QTest::newRow("projects, one open") << int(CSettings::WorkWithProjectsCustomRoot) << true << all << 0;
        // Photo and start are both refused, which makes the 2. The stop still goes through, so a
        // running recording can be ended even when the project is gone.
        QTest::newRow("projects, none open") << int(CSettings::WorkWithProjectsCustomRoot) << false
                                             << QStringList{QStringLiteral("stop")} << 2;
        // The two work types with plain folders need no project, so everything reaches the camera
        // with none open.
        QTest::newRow("default folders") << int(CSettings::WorkWithDefaultDirectories) << false << all << 0;
        QTest::newRow("custom folders") << int(CSettings::WorkWithCustomDirectories) << false << all << 0;
    }

    void buttonsReachTheCamera()
    {
        QFETCH(int, workType);
        QFETCH(bool, project);
        QFETCH(QStringList, calls);
        QFETCH(int, refusals);
        if (project)
            QVERIFY(m_fixture->openProjectWithSurvey());
        m_fixture->settings.setWorkType(CSettings::WorkType(workType));
        FakeCaptureLogic capture;
        // The first place is the capture logic. The object lives on this function's stack, so the
        // last line takes it out again before it goes.
        CRynSystemsLibraryPrivate::instance()->setSessionLogics(&capture, nullptr, nullptr, nullptr, nullptr);
        CXWInspectionScreenController controller;
        QSignalSpy notPossible(&controller, &CBaseInspectionScreenController::captureNotPossible);
        controller.capturePhoto();
        controller.startRecording();
        controller.stopVideoRecording();
        QCOMPARE(capture.calls, calls);
        QCOMPARE(notPossible.count(), refusals);
        CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // After a lost link the project is no longer open: "Yes" to continuing with the last project
    // sends the photo or recording asked for to the camera once it is open, or says why not.
    void continuingTheLastProjectReachesTheCamera_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("withSurvey");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("photo") << false << true << QStringList{QStringLiteral("photo")};
        QTest::newRow("record") << true << true << QStringList{QStringLiteral("start")};
        // Without a survey there is nothing to file a photo in, so the list stays empty: the
        // request is dropped and not sent late.
        QTest::newRow("photo, project without a survey") << false << false << QStringList();
        QTest::newRow("record, project without a survey") << true << false << QStringList();
    }

    void continuingTheLastProjectReachesTheCamera()
    {
        QFETCH(bool, video);
        QFETCH(bool, withSurvey);
        QFETCH(QStringList, calls);
        QVERIFY(m_fixture->openProject(withSurvey));
        // The project is closed but remembered as the last one, the state that makes the offer to
        // continue possible.
        QVERIFY(m_fixture->leaveAsLastProject());
        FakeCaptureLogic capture;
        CRynSystemsLibraryPrivate::instance()->setSessionLogics(&capture, nullptr, nullptr, nullptr, nullptr);
        CXWInspectionScreenController controller;
        QSignalSpy notPossible(&controller, &CBaseInspectionScreenController::captureNotPossible);
        QSignalSpy opened(&controller, &CBaseInspectionScreenController::projectOpened);
        if (video)
            controller.startRecording();
        else
            controller.capturePhoto();
        // The first attempt is refused. The signal's second argument is true here, which marks
        // that the last project can be continued, and the camera has not been asked for anything
        // yet.
        QCOMPARE(notPossible.count(), 1);
        QVERIFY(notPossible.first().at(1).toBool());
        QCOMPARE(capture.calls, QStringList());
        controller.continueLastProject();
        // Opening ends in the event loop. By the time projectOpened has been seen, the remembered
        // photo or recording must have been sent, because the calls are compared right after.
        QVERIFY(opened.wait(5000));
        QCOMPARE(capture.calls, calls);
        if (withSurvey) {
            QCOMPARE(notPossible.count(), 1);
        } else {
            // The second refusal gives the reason: a survey has to be selected. Its flag is false,
            // since continuing the project again would not help.
            QCOMPARE(notPossible.count(), 2);
            QVERIFY(notPossible.last().at(0).toString().contains(QStringLiteral("select a survey")));
            QVERIFY(!notPossible.last().at(1).toBool());
        }
        CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void qmlCaptureForwardsTheFacade()
    {
        CRemoteMediaQmlNamespaceObject remoteMedia;
        // capture() is not typed as the concrete class, so the cast also checks that the object
        // offered to QML is the expected one.
        auto *capture = qobject_cast<CQmlRemoteMediaCapture *>(remoteMedia.capture());
        QVERIFY(capture);
        QSignalSpy mode(capture, &CQmlRemoteMediaCapture::captureModeChanged);
        QSignalSpy state(capture, &CQmlRemoteMediaCapture::captureStateChanged);
        QSignalSpy time(capture, &CQmlRemoteMediaCapture::videoRecordingTimeChanged);
        QSignalSpy config(capture, &CQmlRemoteMediaCapture::videoCaptureConfigChanged);
        media()->setCaptureMode(RemoteMediaTypes::CaptureModePhoto);
        QTRY_COMPARE(mode.count(), 1);
        // Only the mode was changed, so only its signal may fire; each property announces itself.
        QCOMPARE(state.count(), 0);
        QCOMPARE(capture->property("captureMode").toInt(), int(RemoteMediaTypes::CaptureModePhoto));
        media()->setCaptureState(RemoteMediaTypes::CaptureRunning);
        media()->setVideoRecordingTime(4000);
        media()->setVideoCaptureConfig(MultimediaTypes::VideoConfig720P30FPS);
        // The configuration was set last. Once its signal is there, those of state and time are
        // expected to have come before it, and are checked without a further wait.
        QTRY_COMPARE(config.count(), 1);
        QCOMPARE(state.count(), 1);
        QCOMPARE(time.count(), 1);
        QCOMPARE(capture->property("captureState").toInt(), int(RemoteMediaTypes::CaptureRunning));
        QCOMPARE(capture->property("videoRecordingTime").toInt(), 4000);
        QCOMPARE(capture->property("videoCaptureConfig").toInt(), int(MultimediaTypes::VideoConfig720P30FPS));

        FakeCaptureLogic logic;
        CRynSystemsLibraryPrivate::instance()->setSessionLogics(&logic, nullptr, nullptr, nullptr, nullptr);
        // Writing the property is what a QML view does. The write has to become a request to the
        // camera; the check below sees it in the capture logic.
        QVERIFY(capture->setProperty("videoCaptureConfig", int(MultimediaTypes::VideoConfig1440P30FPS)));
        QCOMPARE(logic.calls, QStringList{QStringLiteral("config")});
        CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void qmlStorageReady_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("ready");
        QTest::newRow("ready") << int(RemoteMediaTypes::MediaStorageReady) << true;
        // A card that is almost full can still take pictures and counts as ready, although the
        // controller warns about it.
        QTest::newRow("almost full") << int(RemoteMediaTypes::MediaStorageAlmostFull) << true;
        QTest::newRow("full") << int(RemoteMediaTypes::MediaStorageFull) << false;
        QTest::newRow("no card") << int(RemoteMediaTypes::MediaStorageNotAvailable) << false;
        QTest::newRow("card error") << int(RemoteMediaTypes::MediaStorageError) << false;
    }

    void qmlStorageReady()
    {
        QFETCH(int, state);
        QFETCH(bool, ready);
        CRemoteMediaQmlNamespaceObject remoteMedia;
        QObject *storage = remoteMedia.storage();
        // storage() is held as a plain QObject, as QML sees it, so signals and properties are
        // reached by name.
        QSignalSpy changed(storage, SIGNAL(storageStateChanged()));
        // From a state of the other kind, so that every row is a change.
        media()->setMediaStorageState(ready ? RemoteMediaTypes::MediaStorageError : RemoteMediaTypes::MediaStorageReady);
        QCoreApplication::processEvents();
        // Moving to the starting state may itself have fired the signal; it is dropped so that the
        // count of 1 below belongs to the state under test.
        changed.clear();
        media()->setMediaStorageState(RemoteMediaTypes::MediaStorageState(state));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(storage->property("storageReady").toBool(), ready);
        QCOMPARE(storage->property("storageState").toInt(), state);

        QSignalSpy size(storage, SIGNAL(remainingSizeChanged()));
        QSignalSpy time(storage, SIGNAL(remainingVideoRecordingTimeChanged()));
        media()->setAvailableSize(123456789);
        media()->setAvailableVideoRecordingTime(77000);
        // The size was set before the time, so once the time has been announced the size must have
        // been too.
        QTRY_COMPARE(time.count(), 1);
        QCOMPARE(size.count(), 1);
        QCOMPARE(storage->property("remainingSize").toLongLong(), 123456789LL);
        QCOMPARE(storage->property("remainingVideoRecordingTime").toInt(), 77000);
    }

private:
    std::unique_ptr<InspectionFixture> m_fixture;
};

// The macro defines main(), so this test and the one for the overlay manager are built as separate
// programs.
QTEST_MAIN(TestXWInspection)
#include "tst_xwinspection.moc"
