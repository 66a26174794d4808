// Photos, recordings and resolution changes on the camera: the exact command sequences, the
// capture state through failures and aborts, and the whole road against the camera simulator.
#include "core/systemtables.h"
#include "families/rillcam/vexacommandrunner.h"
#include "families/rillcam/xwremotemediacapturelogic.h"
#include "families/rillcam/xwremotemediastoragelogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "testsupport.h"
#include "vexatestsupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <gst/gst.h>

#include <functional>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Ryn::Multimedia;
using namespace VexaTest;

namespace {

// Upper limit for a wait on the camera simulator. The waits return as soon as their condition
// holds, so a large value costs time just when a test fails.
constexpr int WaitMs = 20000;
// The camera names its newest file with a folder and in lower case. The logic reports the bare
// name in upper case: 100media/img_0009.jpg becomes IMG_0009.JPG.
const QByteArray LastFileReply = "0\nOK\nCamera.Record.TheLastFileName=100media/img_0009.jpg\n";

// Everything the logic tells, in order.
class EventLog
{
public:
    // All signals write into one list, so the order between different signals can be compared,
    // which separate spies would not show. A recording that starts without a name is logged as
    // "started " with the blank at the end. The logic is the context of each connection, so the
    // connections end with it.
    explicit EventLog(CXWRemoteMediaCaptureLogic *logic)
    {
        QObject::connect(logic, &CAbstractRemoteMediaCaptureLogic::errorOccurred, logic,
                         [this](RemoteMediaTypes::CaptureError error) { m_events << QStringLiteral("error %1").arg(error); });
        QObject::connect(logic, &CAbstractRemoteMediaCaptureLogic::videoRecordingStarted, logic,
                         [this](const QString &name) { m_events << QStringLiteral("started ") + name; });
        QObject::connect(logic, &CAbstractRemoteMediaCaptureLogic::videoRecordingNamed, logic,
                         [this](const QString &name) { m_events << QStringLiteral("named ") + name; });
        QObject::connect(logic, &CAbstractRemoteMediaCaptureLogic::videoRecordingStopped, logic,
                         [this] { m_events << QStringLiteral("stopped"); });
        QObject::connect(logic, &CAbstractRemoteMediaCaptureLogic::photoCaptured, logic,
                         [this](const QString &name) { m_events << QStringLiteral("photo ") + name; });
        // This signal brings no value, so the lambda asks the logic for the state at that moment.
        // One change therefore reads as "config change 1" and later "config change 0".
        QObject::connect(logic, &CAbstractRemoteMediaCaptureLogic::configChangeInProgressChanged, logic,
                         [this, logic] { m_events << QStringLiteral("config change %1").arg(logic->configChangeInProgress()); });
    }

    // Returned by value, so a list taken before a request can be compared with the one after it.
    QStringList events() const { return m_events; }

private:
    QStringList m_events;
};

// The logic with a runner the test answers by hand.
struct Rig
{
    StorageProvider provider;
    FakeRunner runner;
    CXWRemoteMediaStorageLogic storageLogic{&provider, &runner};
    // The null argument is the video streamer: these sequences run without a live stream to pause.
    // The runner is shared with the storage logic, so file list commands are counted in it as
    // well.
    CXWRemoteMediaCaptureLogic logic{&provider, &runner, nullptr, &storageLogic};
    EventLog log{&logic};

    CRemoteMediaDataStorage *storage() const { return provider.remoteMediaDataStorage(); }

    // Answers every command the running operation hands over: those whose description starts
    // with failing get failure, the camera-info command gets info, the others Success.
    void answer(const QString &failing = QString(), CAbstractVexaCommand::Result failure = CAbstractVexaCommand::Success,
                const QByteArray &info = LastFileReply)
    {
        int answered = 0;
        while (logic.operation() != CXWRemoteMediaCaptureLogic::OperationNone && answered < runner.count() + 1) {
            // Answering the newest command is enough, because the logic hands over the next one
            // when the last has finished. Each finish may therefore append a command, and the loop
            // ends when the operation is over.
            CAbstractVexaCommand *command = runner.last();
            QVERIFY(command);
            answered = runner.count();
            // Matched by its beginning, so SetPhotoResolution covers any value. This check comes
            // before the one for camera information, or the name query could not be made to fail.
            // Each matching command fails, not just the first, so a query that is repeated fails
            // again.
            if (!failing.isEmpty() && describe(command).startsWith(failing))
                runner.finishLast(failure);
            else if (command->type() == CAbstractVexaCommand::GetCameraInfo)
                runner.finishLast(CAbstractVexaCommand::Success, info);
            else
                runner.finishLast(CAbstractVexaCommand::Success);
        }
        QCOMPARE(logic.operation(), CXWRemoteMediaCaptureLogic::OperationNone);
    }
};

const QString InfoLastFile = QStringLiteral("GetCameraInfo Camera.Record.TheLastFileName");
const QString Delay = QStringLiteral("Delay 200");

QString mode(const char *word)
{
    return QStringLiteral("SetCameraMode UIMode&value=") + QLatin1String(word);
}

// Taking a photo is an action of the same Video property as starting and stopping a recording, so
// "capture" goes through here too.
QString action(const char *word)
{
    return QStringLiteral("SetCameraAction Video&value=") + QLatin1String(word);
}

} // namespace

class TestXWRemoteMediaCaptureLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<RemoteMediaTypes::CaptureError>();
        // GStreamer has to be initialised before its elements are made; the simulator test below
        // plays a real stream.
        gst_init(nullptr, nullptr);
    }

    // Qt Test runs this after each test function and each data row, so entries in the static peer
    // map do not carry over from one to the next.
    void cleanup() { CPeerAddress::clearPeerMap(); }

    void sequences_data()
    {
        // Each row gives the operation, the settings the storage starts from and what must come of
        // them: the commands in exact order, the events, and the capture state and mode at the
        // end.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("captureMode");
        QTest::addColumn<int>("photoResolution");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("modeAfter");
        const int video = RemoteMediaTypes::CaptureModeVideo;
        const int photo = RemoteMediaTypes::CaptureModePhoto;
        const int invalid = RemoteMediaTypes::CaptureModeInvalid;
        const int mp3 = MultimediaTypes::PhotoResolution3MP;
        const int mp8 = MultimediaTypes::PhotoResolution8MP;
        const int stopped = RemoteMediaTypes::CaptureStopped;
        const int running = RemoteMediaTypes::CaptureRunning;
        const QString photoName = QStringLiteral("photo IMG_0009.JPG");
        // Nothing has to be changed on the camera, so the capture goes out at once, without a
        // delay before it. The one delay stands between the capture and the question for the
        // file's name.
        QTest::newRow("photo in photo mode at 3MP")
            << "photo" << photo << mp3 << QStringList{action("capture"), Delay, InfoLastFile} << QStringList{photoName}
            << stopped << photo;
        // The longest sequence. As settings have to change it starts with a delay, and each change
        // is followed by another before the next command: first the mode, then the resolution,
        // then the capture.
        QTest::newRow("photo in video mode at 8MP")
            << "photo" << video << mp8
            << QStringList{Delay, mode("CAMERA"), Delay, QStringLiteral("SetPhotoResolution Imageres&value=3MP"), Delay,
                           action("capture"), Delay, InfoLastFile}
            << QStringList{photoName} << stopped << photo;
        // A mode that is not known counts as the wrong one, so it is set even though the camera
        // may be in photo mode already.
        QTest::newRow("photo from an unknown mode")
            << "photo" << invalid << mp3 << QStringList{Delay, mode("CAMERA"), Delay, action("capture"), Delay, InfoLastFile}
            << QStringList{photoName} << stopped << photo;
        QTest::newRow("recording in video mode")
            << "record" << video << mp3 << QStringList{action("record_start"), Delay, InfoLastFile}
            << QStringList{QStringLiteral("started IMG_0009.JPG")} << running << video;
        QTest::newRow("recording in photo mode")
            << "record" << photo << mp3 << QStringList{Delay, mode("VIDEO"), Delay, action("record_start"), Delay, InfoLastFile}
            << QStringList{QStringLiteral("started IMG_0009.JPG")} << running << video;
        // Unlike a capture, a resolution change starts with a delay even when the mode is right.
        // Its two events come from the same signal, at the start and at the end.
        QTest::newRow("resolution in video mode")
            << "720P30" << video << mp3 << QStringList{Delay, QStringLiteral("SetVideoResolution Videores&value=720P30")}
            << QStringList{QStringLiteral("config change 1"), QStringLiteral("config change 0")} << stopped << video;
        // The video resolution is set in video mode, so the camera is switched first and stays in
        // video mode afterwards.
        QTest::newRow("resolution in photo mode")
            << "720P30" << photo << mp3
            << QStringList{Delay, mode("VIDEO"), Delay, QStringLiteral("SetVideoResolution Videores&value=720P30")}
            << QStringList{QStringLiteral("config change 1"), QStringLiteral("config change 0")} << stopped << video;
    }

    void sequences()
    {
        QFETCH(QString, operation);
        QFETCH(int, captureMode);
        QFETCH(int, photoResolution);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QFETCH(int, modeAfter);
        Rig rig;
        // The logic decides by the storage which commands it needs, so the starting settings have
        // to be in place before the operation is called.
        rig.storage()->setCaptureMode(RemoteMediaTypes::CaptureMode(captureMode));
        rig.storage()->setPhotoCaptureResolution(MultimediaTypes::PhotoResolution(photoResolution));
        rig.storage()->setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS);
        if (operation == QLatin1String("photo"))
            rig.logic.capturePhoto();
        else if (operation == QLatin1String("record"))
            rig.logic.startVideoRecording();
        else
            rig.logic.setVideoCaptureConfig(MultimediaTypes::VideoConfig720P30FPS);
        // One command at a time: the next is handed over only when the last has finished.
        QCOMPARE(rig.runner.count(), 1);
        // A resolution change leaves the capture state alone; a photo or a recording moves it to
        // starting within the call, before the camera has answered.
        if (operation != QLatin1String("720P30"))
            QCOMPARE(rig.storage()->captureState(), RemoteMediaTypes::CaptureStarting);
        rig.answer();
        QCOMPARE(rig.runner.described(), commands);
        QCOMPARE(rig.log.events(), events);
        QCOMPARE(int(rig.storage()->captureState()), state);
        QCOMPARE(int(rig.storage()->captureMode()), modeAfter);
        // Whatever the resolution was, a photo ends with 3MP in the storage: the row that starts
        // at 8MP had to send the change and store it.
        if (operation == QLatin1String("photo"))
            QCOMPARE(rig.storage()->photoCaptureResolution(), MultimediaTypes::PhotoResolution3MP);
        if (operation == QLatin1String("720P30")) {
            QCOMPARE(rig.storage()->videoCaptureConfig(), MultimediaTypes::VideoConfig720P30FPS);
            QVERIFY(!rig.logic.configChangeInProgress());
        }
    }

    void stopRecording()
    {
        Rig rig;
        // A fresh storage knows no mode, so this start includes the change to video; answer()
        // takes it through to the running state.
        rig.logic.startVideoRecording();
        rig.answer();
        QCOMPARE(rig.storage()->captureState(), RemoteMediaTypes::CaptureRunning);
        rig.logic.stopVideoRecording();
        QCOMPARE(rig.storage()->captureState(), RemoteMediaTypes::CaptureStopping);
        // The stop goes out first, without a delay, and the state is already stopping while it
        // waits for its answer.
        QCOMPARE(rig.runner.described().last(), action("record_stop"));
        rig.answer();
        QCOMPARE(rig.storage()->captureState(), RemoteMediaTypes::CaptureStopped);
        QCOMPARE(rig.log.events().last(), QStringLiteral("stopped"));
    }

    // A request while another operation runs, or in the wrong state, sends nothing.
    void requestsThatAreIgnored_data()
    {
        // "record" leaves the start with its first command unanswered, while "recording" carries
        // it through until the camera records. The two put the logic into different states before
        // the request.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("request");
        QTest::newRow("recording during a photo") << "photo" << "record";
        QTest::newRow("photo during a resolution change") << "720P30" << "photo";
        QTest::newRow("stop while starting") << "record" << "stop";
        QTest::newRow("stop without a recording") << "" << "stop";
        QTest::newRow("photo while recording") << "recording" << "photo";
        QTest::newRow("resolution while recording") << "recording" << "720P30";
        // 1080P25 has no value the camera would take, and 1080P30 in the next row is what the test
        // stores beforehand; both must end before the config change is announced.
        QTest::newRow("resolution without camera value") << "" << "1080P25";
        QTest::newRow("resolution unchanged") << "" << "1080P30";
    }

    void requestsThatAreIgnored()
    {
        QFETCH(QString, before);
        QFETCH(QString, request);
        Rig rig;
        rig.storage()->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
        rig.storage()->setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS);
        // A word that matches no branch does nothing, which the rows with an empty "before" rely
        // on.
        const auto run = [&rig](const QString &what) {
            if (what == QLatin1String("photo"))
                rig.logic.capturePhoto();
            else if (what == QLatin1String("record"))
                rig.logic.startVideoRecording();
            else if (what == QLatin1String("stop"))
                rig.logic.stopVideoRecording();
            else if (what == QLatin1String("720P30"))
                rig.logic.setVideoCaptureConfig(MultimediaTypes::VideoConfig720P30FPS);
            else if (what == QLatin1String("1080P25"))
                rig.logic.setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P25FPS);
            else if (what == QLatin1String("1080P30"))
                rig.logic.setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS);
        };
        if (before == QLatin1String("recording")) {
            rig.logic.startVideoRecording();
            rig.answer();
        } else {
            run(before);
        }
        // Everything a request could change is recorded after the preparation, so the checks below
        // compare against the state of an operation in progress as well as an idle one.
        const QStringList commands = rig.runner.described();
        const QStringList events = rig.log.events();
        const auto operation = rig.logic.operation();
        const auto state = rig.storage()->captureState();
        const auto mode = rig.storage()->captureMode();
        run(request);
        QCOMPARE(rig.runner.described(), commands);
        QCOMPARE(rig.log.events(), events);
        QCOMPARE(rig.logic.operation(), operation);
        QCOMPARE(rig.storage()->captureState(), state);
        QCOMPARE(rig.storage()->captureMode(), mode);
    }

    void failures_data()
    {
        // An empty "failing" lets each command succeed; its result of 0 is then not used, and the
        // failure lies in the info reply, which names no file. The last column tells whether a
        // file may have been added to the card.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("listOutdated");
        const int network = CAbstractVexaCommand::NetworkError;
        const int internal = CAbstractVexaCommand::InternalError;
        const int aborted = CAbstractVexaCommand::Aborted;
        const int stopped = RemoteMediaTypes::CaptureStopped;
        const int running = RemoteMediaTypes::CaptureRunning;
        const int video = RemoteMediaTypes::CaptureModeVideo;
        const int photo = RemoteMediaTypes::CaptureModePhoto;
        const int invalid = RemoteMediaTypes::CaptureModeInvalid;
        const QString errorNetwork = QStringLiteral("error %1").arg(RemoteMediaTypes::CaptureErrorNetwork);
        const QString errorInternal = QStringLiteral("error %1").arg(RemoteMediaTypes::CaptureErrorInternal);
        // The file is made; only its name is not known (yet).
        const QString startedUnnamed = QStringLiteral("started ");
        const QString nameUnknown = QStringLiteral("error %1").arg(RemoteMediaTypes::CaptureErrorFileNameUnknown);
        // After a failed mode change the stored mode is invalid rather than photo, because it is
        // no longer known which mode the camera is in. The next capture then sets the mode again.
        QTest::newRow("record: mode change fails") << "record" << mode("VIDEO") << network << LastFileReply
                                                   << QStringList{errorNetwork} << stopped << invalid << false;
        // The mode change had succeeded by then, so video stays stored although the recording did
        // not start.
        QTest::newRow("record: start refused") << "record" << action("record_start") << internal << LastFileReply
                                               << QStringList{errorInternal} << stopped << video << false;
        // No error is reported here: the camera does record, and its name is asked for again when
        // it stops. The file list is outdated all the same, since a file has been made.
        QTest::newRow("record: name not read") << "record" << InfoLastFile << network << LastFileReply
                                               << QStringList{startedUnnamed} << running << video << true;
        QTest::newRow("record: camera names no file") << "record" << QString() << 0 << QByteArray("0\nOK\n")
                                                      << QStringList{startedUnnamed} << running << video << true;
        QTest::newRow("record: aborted") << "record" << action("record_start") << aborted << LastFileReply
                                         << QStringList{} << stopped << video << false;
        // An abort reports nothing, not even the start, but the camera had confirmed it, so the
        // state is running and the list outdated.
        QTest::newRow("record: aborted name query") << "record" << InfoLastFile << aborted << LastFileReply
                                                    << QStringList{} << running << video << true;
        // An aborted mode change leaves the mode unknown just as a failed one does; the difference
        // is that no error is reported.
        QTest::newRow("photo: mode change aborted") << "photo" << mode("CAMERA") << aborted << LastFileReply
                                                    << QStringList{} << stopped << invalid << false;
        // The fresh storage does not hold 3MP, so the resolution is sent after the mode change,
        // and its refusal ends the operation before the capture. The mode keeps the confirmed
        // change.
        QTest::newRow("photo: resolution refused")
            << "photo" << QStringLiteral("SetPhotoResolution") << internal << LastFileReply << QStringList{errorInternal}
            << stopped << photo << false;
        QTest::newRow("photo: login required") << "photo" << action("capture") << int(CAbstractVexaCommand::LoginRequired)
                                               << LastFileReply << QStringList{errorInternal} << stopped << photo << false;
        // Asked twice, then the user is told the photo is on the card under a name not known.
        QTest::newRow("photo: name not read") << "photo" << InfoLastFile << network << LastFileReply
                                              << QStringList{nameUnknown} << stopped << photo << true;
        QTest::newRow("photo: camera names no file") << "photo" << QString() << 0 << QByteArray("0\nOK\n")
                                                     << QStringList{nameUnknown} << stopped << photo << true;
    }

    void failures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, failing);
        QFETCH(int, result);
        QFETCH(QByteArray, info);
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QFETCH(int, mode);
        QFETCH(bool, listOutdated);
        Rig rig;
        // A list read once stays current until the capture logic marks it outdated.
        rig.storageLogic.requestFileList();
        // A count of 0 completes the list with this single answer, so it is current before the
        // capture begins.
        rig.runner.finishLast(CAbstractVexaCommand::Success, "0\nOK\nCamera.Total.File.Number=0\n");
        QCOMPARE(rig.storage()->fileListState(), RemoteMediaTypes::FileListStateReady);
        // Starts from the mode the operation cannot use, so each row goes through a mode change
        // and the rows that make it fail have something to fail.
        rig.storage()->setCaptureMode(operation == QLatin1String("record") ? RemoteMediaTypes::CaptureModePhoto
                                                                           : RemoteMediaTypes::CaptureModeVideo);
        // The file list query is already in the runner, so the commands of the capture are counted
        // from here.
        const int before = rig.runner.count();
        if (operation == QLatin1String("record"))
            rig.logic.startVideoRecording();
        else
            rig.logic.capturePhoto();
        QCOMPARE(rig.runner.count(), before + 1);
        rig.answer(failing, CAbstractVexaCommand::Result(result), info);
        QCOMPARE(rig.log.events(), events);
        QCOMPARE(int(rig.storage()->captureState()), state);
        QCOMPARE(int(rig.storage()->captureMode()), mode);
        // Nothing more is sent after the end of the operation.
        const int sent = rig.runner.count();
        // Gives queued calls a chance to run, so a command sent late from the event loop would
        // still be caught by the count.
        QCoreApplication::processEvents();
        QCOMPARE(rig.runner.count(), sent);
        // The card's list is read again only when a file may have been added.
        rig.storageLogic.requestFileList();
        // Asking for a list that is current sends no command, so a grown count means that the
        // capture logic marked it outdated.
        QCOMPARE(rig.runner.count() > sent, listOutdated);
        // The next capture may start.
        if (state == RemoteMediaTypes::CaptureStopped) {
            // Counted anew, because the request for the list may just have added a command of its
            // own.
            const int now = rig.runner.count();
            rig.logic.capturePhoto();
            QCOMPARE(rig.runner.count(), now + 1);
        }
    }

    // A recording started without a name is named when it stops, or the user is told.
    void recordingNamedWhenItStops_data()
    {
        QTest::addColumn<QByteArray>("infoAtStop");
        QTest::addColumn<QStringList>("events");
        // The stop is reported before the name: the recording is over once the camera confirms it,
        // and the question for the name follows with another delay and query.
        QTest::newRow("named at the stop")
            << QByteArray("0\nOK\nCamera.Record.TheLastFileName=100media/vid_0010.mp4\n")
            << QStringList{QStringLiteral("started "), QStringLiteral("stopped"), QStringLiteral("named VID_0010.MP4")};
        QTest::newRow("never named")
            << QByteArray("0\nOK\n")
            << QStringList{QStringLiteral("started "), QStringLiteral("stopped"),
                           QStringLiteral("error %1").arg(RemoteMediaTypes::CaptureErrorFileNameUnknown)};
    }

    void recordingNamedWhenItStops()
    {
        QFETCH(QByteArray, infoAtStop);
        QFETCH(QStringList, events);
        Rig rig;
        rig.logic.startVideoRecording();
        // The name query is the one command that fails, so the recording runs without a name and
        // the logic has to remember to ask again.
        rig.answer(InfoLastFile, CAbstractVexaCommand::NetworkError);
        QCOMPARE(rig.storage()->captureState(), RemoteMediaTypes::CaptureRunning);
        rig.logic.stopVideoRecording();
        rig.answer(QString(), CAbstractVexaCommand::Success, infoAtStop);
        // The stop sequence is the last three commands. Without the failed name it would be
        // record_stop alone, as the second recording below shows.
        QCOMPARE(rig.runner.described().mid(rig.runner.described().size() - 3),
                 (QStringList{action("record_stop"), QStringLiteral("Delay 200"), InfoLastFile}));
        QCOMPARE(rig.log.events(), events);
        QCOMPARE(rig.storage()->captureState(), RemoteMediaTypes::CaptureStopped);

        // The next recording, named at its start, is not asked for again.
        rig.logic.startVideoRecording();
        rig.answer();
        rig.logic.stopVideoRecording();
        rig.answer();
        // With the name known from the start no delay and no query follow the stop. This also
        // shows that the missing name of the first recording is not carried over to this one.
        QCOMPARE(rig.runner.described().last(), action("record_stop"));
    }

    void stopFailures_data()
    {
        QTest::addColumn<int>("result");
        QTest::newRow("refused") << int(CAbstractVexaCommand::InternalError);
        QTest::newRow("network") << int(CAbstractVexaCommand::NetworkError);
        QTest::newRow("aborted") << int(CAbstractVexaCommand::Aborted);
    }

    // The camera may still record: the state goes back to running, silently.
    void stopFailures()
    {
        QFETCH(int, result);
        Rig rig;
        rig.logic.startVideoRecording();
        rig.answer();
        // Taken once the recording runs, so it holds the start; the comparison at the end then
        // shows that the failed stop added neither an error nor a "stopped".
        const QStringList events = rig.log.events();
        rig.logic.stopVideoRecording();
        rig.answer(action("record_stop"), CAbstractVexaCommand::Result(result));
        // Back to running, not stopped, so the recording can be stopped again: a request to stop
        // is ignored when nothing is recorded.
        QCOMPARE(rig.storage()->captureState(), RemoteMediaTypes::CaptureRunning);
        QCOMPARE(rig.log.events(), events);
    }

    void configChangeFailures_data()
    {
        QTest::addColumn<int>("startMode");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("resolution refused") << int(RemoteMediaTypes::CaptureModeVideo)
                                            << QStringLiteral("SetVideoResolution") << int(CAbstractVexaCommand::InternalError)
                                            << int(RemoteMediaTypes::CaptureModeVideo);
        QTest::newRow("resolution aborted") << int(RemoteMediaTypes::CaptureModeVideo)
                                            << QStringLiteral("SetVideoResolution") << int(CAbstractVexaCommand::Aborted)
                                            << int(RemoteMediaTypes::CaptureModeVideo);
        // The same rule as for a capture: a mode change that failed leaves the mode invalid, while
        // the rows that fail elsewhere keep the mode they had.
        QTest::newRow("mode change fails") << int(RemoteMediaTypes::CaptureModePhoto) << mode("VIDEO")
                                           << int(CAbstractVexaCommand::NetworkError)
                                           << int(RemoteMediaTypes::CaptureModeInvalid);
        // The delay is the first command here, so the change ends before anything has been sent to
        // the camera.
        QTest::newRow("delay aborted") << int(RemoteMediaTypes::CaptureModeVideo) << Delay
                                       << int(CAbstractVexaCommand::Aborted) << int(RemoteMediaTypes::CaptureModeVideo);
    }

    void configChangeFailures()
    {
        QFETCH(int, startMode);
        QFETCH(QString, failing);
        QFETCH(int, result);
        QFETCH(int, modeAfter);
        Rig rig;
        rig.storage()->setCaptureMode(RemoteMediaTypes::CaptureMode(startMode));
        rig.storage()->setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS);
        rig.logic.setVideoCaptureConfig(MultimediaTypes::VideoConfig1440P30FPS);
        // The flag is set within the call, before the first command has been answered.
        QVERIFY(rig.logic.configChangeInProgress());
        rig.answer(failing, CAbstractVexaCommand::Result(result));
        QVERIFY(!rig.logic.configChangeInProgress());
        // The change begins and ends once each, and no error event stands between them: a failed
        // resolution change shows only in the resolution staying as it was.
        QCOMPARE(rig.log.events(), (QStringList{QStringLiteral("config change 1"), QStringLiteral("config change 0")}));
        QCOMPARE(rig.storage()->videoCaptureConfig(), MultimediaTypes::VideoConfig1080P30FPS);
        QCOMPARE(int(rig.storage()->captureMode()), modeAfter);
    }

    // Commands not yet handed to the runner belong to the logic and go with it.
    void destructionDeletesWaitingCommands()
    {
        StorageProvider provider;
        FakeRunner runner;
        CXWRemoteMediaStorageLogic storageLogic(&provider, &runner);
        // A QPointer turns null when its object is deleted, so it tells below whether the logic
        // took the command down with it.
        QPointer<CAbstractVexaCommand> handed;
        {
            CXWRemoteMediaCaptureLogic logic(&provider, &runner, nullptr, &storageLogic);
            // The mode in the fresh storage is not known, so the photo needs several commands. One
            // goes to the runner and the rest wait in the logic when the scope ends.
            logic.capturePhoto();
            handed = runner.last();
            QCOMPARE(runner.count(), 1);
        }
        // The handed one is the runner's; finishing it now reaches no logic.
        QVERIFY(handed);
        // The logic is gone by now. Its connection to the command must have ended with it, and no
        // following command may be handed over.
        runner.finishLast(CAbstractVexaCommand::Success);
        QCOMPARE(runner.count(), 1);
    }

    // The whole road on the camera simulator, with the live stream paused around each capture.
    void photoRecordingAndResolutionOnTheCamera()
    {
        CameraSimulator::Options options;
        options.rtsp = true;
        options.rtspSize = QSize(320, 240);
        auto camera = startCamera(options);
        QVERIFY(camera);
        // The simulator may start with files of its own, so later checks count from here: one more
        // after the photo, two after the recording.
        const int filesAtStart = camera->files().size();

        StorageProvider provider;
        CVexaCommandRunner runner;
        CRTSPVideoStreamerLogic streamer;
        streamer.setStreamUrl(camera->rtspUrl());
        streamer.setStreamCaps(streamCaps(CommunicationTypes::SystemTypeRillcam));
        streamer.setLatency(streamLatency(CommunicationTypes::SystemTypeRillcam));
        streamer.setTcpTransport(true);
        streamer.setPauseByStopping(true);
        streamer.setPreferSoftwareDecoder(true);
        CXWRemoteMediaStorageLogic storageLogic(&provider, &runner);
        // The logic takes pointers to the runner, the streamer and the storage logic, so it is
        // declared last and destroyed first.
        CXWRemoteMediaCaptureLogic logic(&provider, &runner, &streamer, &storageLogic);
        CRemoteMediaDataStorage *storage = provider.remoteMediaDataStorage();
        // What the connection's queries found: video mode at 1080P30, photos at 3MP.
        storage->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
        storage->setVideoCaptureConfig(MultimediaTypes::VideoConfig1080P30FPS);
        storage->setPhotoCaptureResolution(MultimediaTypes::PhotoResolution3MP);
        streamer.start();
        QTRY_COMPARE_WITH_TIMEOUT(streamer.state(), MultimediaTypes::StreamingRunning, WaitMs);

        QSignalSpy photo(&logic, &CAbstractRemoteMediaCaptureLogic::photoCaptured);
        QSignalSpy errors(&logic, &CAbstractRemoteMediaCaptureLogic::errorOccurred);
        logic.capturePhoto();
        // The stream is paused inside the call, before the camera has been asked for anything.
        QCOMPARE(streamer.state(), MultimediaTypes::StreamingPaused);
        QVERIFY(photo.wait(WaitMs));
        QCOMPARE(camera->files().size(), filesAtStart + 1);
        QCOMPARE(photo.first().first().toString(), camera->files().last().name);
        // The storage started in video mode, so the camera itself must have been switched for the
        // photo.
        QCOMPARE(camera->cameraValue(QStringLiteral("Camera.Menu.UIMode")), QStringLiteral("CAMERA"));
        QCOMPARE(storage->captureState(), RemoteMediaTypes::CaptureStopped);
        // The photo is reported first and the stream comes back afterwards, so this has to be
        // waited for before the next capture pauses it again.
        QTRY_COMPARE_WITH_TIMEOUT(streamer.state(), MultimediaTypes::StreamingRunning, WaitMs);

        QSignalSpy started(&logic, &CAbstractRemoteMediaCaptureLogic::videoRecordingStarted);
        logic.startVideoRecording();
        QVERIFY(started.wait(WaitMs));
        QVERIFY(camera->recording());
        QCOMPARE(storage->captureState(), RemoteMediaTypes::CaptureRunning);
        QCOMPARE(storage->captureMode(), RemoteMediaTypes::CaptureModeVideo);
        const QString videoName = started.first().first().toString();
        QVERIFY2(videoName.startsWith(QLatin1String("VID_")), qPrintable(videoName));

        QSignalSpy stopped(&logic, &CAbstractRemoteMediaCaptureLogic::videoRecordingStopped);
        logic.stopVideoRecording();
        QVERIFY(stopped.wait(WaitMs));
        QVERIFY(!camera->recording());
        // The file is looked up after the stop. Its name must be the one reported when the
        // recording started, since no second report of a name is expected.
        QCOMPARE(camera->files().size(), filesAtStart + 2);
        QCOMPARE(camera->files().last().name, videoName);

        QSignalSpy configChange(&logic, &CAbstractRemoteMediaCaptureLogic::configChangeInProgressChanged);
        logic.setVideoCaptureConfig(MultimediaTypes::VideoConfig720P30FPS);
        QVERIFY(logic.configChangeInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(!logic.configChangeInProgress(), WaitMs);
        // Once when the change began and once when it ended. The signals come while the test
        // waits, so the count is read after the flag has cleared.
        QCOMPARE(configChange.count(), 2);
        QCOMPARE(camera->cameraValue(QStringLiteral("Camera.Menu.VideoRes")), QStringLiteral("720P30"));
        QCOMPARE(storage->videoCaptureConfig(), MultimediaTypes::VideoConfig720P30FPS);
        QCOMPARE(errors.count(), 0);

        // Stopping takes time. Waiting for it here lets the stream end while the streamer and the
        // camera still exist.
        streamer.stop();
        QTRY_COMPARE_WITH_TIMEOUT(streamer.state(), MultimediaTypes::StreamingStopped, WaitMs);
    }

    // A camera that fails to name its newest file: the recording and the photo are reported
    // made all the same, named once the camera tells, or else said to stay on the card.
    void namesTheCameraFailsToTell_data()
    {
        QTest::addColumn<QString>("operation");
        // How often the question for the name fails. The logic asks at most twice, so 1 lets the
        // second question succeed and 2 leaves the file unnamed. A recording asks the second time
        // when it stops, a photo within the same operation.
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("named");
        QTest::newRow("recording, named when it stops") << "record" << 1 << true;
        QTest::newRow("recording, never named") << "record" << 2 << false;
        QTest::newRow("photo, named when asked again") << "photo" << 1 << true;
        QTest::newRow("photo, never named") << "photo" << 2 << false;
    }

    void namesTheCameraFailsToTell()
    {
        QFETCH(QString, operation);
        QFETCH(int, failures);
        QFETCH(bool, named);
        auto camera = startCamera();
        QVERIFY(camera);
        const int filesAtStart = camera->files().size();
        // The fault is limited to queries that contain the property's name and to the given number
        // of them, so the captures themselves and later queries are answered normally.
        CameraSimulator::FaultSwitch failGet;
        failGet.on = true;
        failGet.remaining = failures;
        failGet.match = QStringLiteral("TheLastFileName");
        camera->setFault(CameraSimulator::FaultFailGet, failGet);

        StorageProvider provider;
        CVexaCommandRunner runner;
        CXWRemoteMediaStorageLogic storageLogic(&provider, &runner);
        CXWRemoteMediaCaptureLogic logic(&provider, &runner, nullptr, &storageLogic);
        CRemoteMediaDataStorage *storage = provider.remoteMediaDataStorage();
        EventLog log(&logic);
        QSignalSpy errors(&logic, &CAbstractRemoteMediaCaptureLogic::errorOccurred);
        const QString unknown = QStringLiteral("error %1").arg(RemoteMediaTypes::CaptureErrorFileNameUnknown);

        if (operation == QLatin1String("photo")) {
            storage->setPhotoCaptureResolution(MultimediaTypes::PhotoResolution3MP);
            logic.capturePhoto();
            // The photo may end with its name or with an error, so the test waits for the end of
            // the operation instead of for one of the signals.
            QTRY_VERIFY_WITH_TIMEOUT(logic.operation() == CXWRemoteMediaCaptureLogic::OperationNone
                                         && storage->captureState() == RemoteMediaTypes::CaptureStopped,
                                     WaitMs);
            // The file is on the card in both rows; the failures concern its name alone.
            QCOMPARE(camera->files().size(), filesAtStart + 1);
            QCOMPARE(log.events(), QStringList{named ? QStringLiteral("photo ") + camera->files().last().name : unknown});
            return;
        }

        QSignalSpy started(&logic, &CAbstractRemoteMediaCaptureLogic::videoRecordingStarted);
        logic.startVideoRecording();
        QVERIFY(started.wait(WaitMs));
        // Reported started, without a name, while the camera records and the time runs.
        QCOMPARE(started.first().first().toString(), QString());
        QCOMPARE(errors.count(), 0);
        QVERIFY(camera->recording());
        QCOMPARE(storage->captureState(), RemoteMediaTypes::CaptureRunning);
        // The start can be reported while the operation is still finishing, and a stop during an
        // operation is ignored. Without this wait the request below could be lost.
        QTRY_COMPARE_WITH_TIMEOUT(logic.operation(), CXWRemoteMediaCaptureLogic::OperationNone, WaitMs);

        logic.stopVideoRecording();
        QTRY_VERIFY_WITH_TIMEOUT(logic.operation() == CXWRemoteMediaCaptureLogic::OperationNone
                                     && storage->captureState() == RemoteMediaTypes::CaptureStopped,
                                 WaitMs);
        QVERIFY(!camera->recording());
        QCOMPARE(camera->files().size(), filesAtStart + 1);
        const QString video = camera->files().last().name;
        QVERIFY2(video.startsWith(QLatin1String("VID_")), qPrintable(video));
        // The exact list also rules out an error for the first failed question when the second one
        // succeeds.
        QCOMPARE(log.events(), (QStringList{QStringLiteral("started "), QStringLiteral("stopped"),
                                            named ? QStringLiteral("named ") + video : unknown}));
    }

    // A camera that refuses the capture (its card is full) is reported, and nothing is filed.
    void refusedCaptureOnTheCamera()
    {
        CameraSimulator::Options options;
        // Bit 0x01 of the alert stands for a full card, which makes the simulator turn the capture
        // down.
        options.values.insert(QStringLiteral("Camera.Menu.Alert"), QStringLiteral("1"));
        auto camera = startCamera(options);
        QVERIFY(camera);
        StorageProvider provider;
        CVexaCommandRunner runner;
        CXWRemoteMediaStorageLogic storageLogic(&provider, &runner);
        CXWRemoteMediaCaptureLogic logic(&provider, &runner, nullptr, &storageLogic);
        QSignalSpy errors(&logic, &CAbstractRemoteMediaCaptureLogic::errorOccurred);
        QSignalSpy photo(&logic, &CAbstractRemoteMediaCaptureLogic::photoCaptured);
        logic.capturePhoto();
        QVERIFY(errors.wait(WaitMs));
        // A refusal is an answer, so it is reported as an internal error and not as one of the
        // network.
        QCOMPARE(errors.first().first().value<RemoteMediaTypes::CaptureError>(), RemoteMediaTypes::CaptureErrorInternal);
        QCOMPARE(photo.count(), 0);
        QCOMPARE(provider.remoteMediaDataStorage()->captureState(), RemoteMediaTypes::CaptureStopped);
        // The error may be told before the operation has been cleared, so its end is waited for
        // separately.
        QTRY_COMPARE_WITH_TIMEOUT(logic.operation(), CXWRemoteMediaCaptureLogic::OperationNone, WaitMs);
    }
};

QTEST_GUILESS_MAIN(TestXWRemoteMediaCaptureLogic)
#include "tst_xwremotemediacapturelogic.moc"
