/*
 * Takes photos and records videos through the inspection controller while a loopback RTSP server
 * plays the camera, then looks at the files, the saved project and the signals. One server serves
 * the whole run; each test gets its own fixture and video surface, and init() returns once
 * pictures are flowing. A capture runs from the controller to the library's streamer or recorder,
 * into a file, and from there into the project as a change set. Since that is asynchronous, the
 * tests wait on signals, and many also check that a capture that failed left neither a file nor an
 * entry behind.
 */
#include "framesurface.h"
#include "inspectionfixture.h"

#include "frame/rynsystemslibraryprivate.h"
#include "gstvideosurfacesink.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserver.h"
#include "files/filesystemhelpers.h"
#include "messages/messagetables.h"
#include "vroinspectionscreencontroller.h"

#include <QAbstractVideoSurface>
#include <QDirIterator>
#include <QImageReader>
#include <QSet>
#include <QVideoSurfaceFormat>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::MultimediaTypes;
using Gv::Simulators::RtspTestServer;

namespace {

// True when every quantization table of the JPEG holds only ones, as quality 100 writes them.
bool jpegHasQuality100(const QByteArray &data)
{
    // Counts the tables seen, so that data without a single table is not taken for quality 100 by
    // the final return.
    int tables = 0;
    // Starts behind the two-byte marker that opens a JPEG.
    int pos = 2;
    // Each round needs the four bytes of a segment header: 0xFF, the marker and a two-byte length.
    // Anything else ends the walk.
    while (pos + 4 <= data.size() && quint8(data[pos]) == 0xFF) {
        const quint8 marker = quint8(data[pos + 1]);
        // The length is big-endian and counts its own two bytes but not the marker. The next
        // segment is therefore at pos + 2 + length.
        const int length = (quint8(data[pos + 2]) << 8) | quint8(data[pos + 3]);
        // Compressed picture data starts here and is not divided into such segments, so the walk
        // has to stop.
        if (marker == 0xDA)
            break;
        // One segment can hold several tables. With 8-bit values a table takes 65 bytes, one for
        // its header and 64 for its entries, so a length of 67 means one table and 132 means two.
        if (marker == 0xDB) {
            int at = pos + 4;
            const int end = pos + 2 + length;
            while (at < end) {
                // The upper half of the header byte tells the width of the entries: zero for one
                // byte, otherwise two. Reading the wrong width would shift the rest of the
                // segment.
                const bool sixteenBit = (quint8(data[at]) >> 4) != 0;
                ++at;
                for (int i = 0; i < 64; ++i) {
                    const int value = sixteenBit ? ((quint8(data[at]) << 8) | quint8(data[at + 1])) : quint8(data[at]);
                    at += sixteenBit ? 2 : 1;
                    if (value != 1)
                        return false;
                }
                ++tables;
            }
        }
        pos += 2 + length;
    }
    return tables > 0;
}

} // namespace

// Photos and videos from the live stream of the loopback test server into the current survey.
class TestInspectionCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void photoIsFiledIntoTheSurvey();
    void photoAsTheStreamStartsIsFiled();
    void videoIsFiledIntoTheSurvey();
    void failedRecordingStartIsAnErrorAndNotRegistered();
    void captureWithoutSurveyIsAnnouncedAndNotRegistered();
    void captureGoesWhereTheWorkTypeSays_data();
    void captureGoesWhereTheWorkTypeSays();
    void captureIntoAFolderThatWentAway_data();
    void captureIntoAFolderThatWentAway();
    void continuingTheLastProjectMakesWhatWasAsked_data();
    void continuingTheLastProjectMakesWhatWasAsked();
    void doubleTapTakesOnePhotoAndLeavesNoEmptyFile();
    void unansweredPhotoRemovesItsFile();
    void refusedRecordingStartLeavesNoFile();
    void recordingThatNeverRanLeavesNoFile_data();
    void recordingThatNeverRanLeavesNoFile();
    void recordedTimeStopsWhilePaused();
    void failureReportedAfterTheStopWithdrawsAFileWithoutVideo();
    void mp4MediaData_data();
    void mp4MediaData();

private:
    bool startStream();

    // Lives for the whole run and is shared by the tests, as its address does not change between
    // them.
    std::unique_ptr<RtspTestServer> m_server;
    // Made anew for each test. Creating it starts the systems library and destroying it shuts the
    // library down, so the streamer and the recorder must not be used outside its life.
    std::unique_ptr<InspectionFixture> m_fixture;
    // Receives the decoded pictures. The streamer's sink points to it, so it has to be detached
    // there before it is destroyed.
    std::unique_ptr<FrameSurface> m_surface;
};

void TestInspectionCapture::initTestCase()
{
    RtspTestServer::Options options;
    // The size comes back in the photo tests, which expect pictures of 320 x 240. The short
    // distance between key frames keeps the wait for a decodable picture and for the start of a
    // recording short.
    options.width = 320;
    options.height = 240;
    options.keyFrameInterval = 15;
    m_server.reset(new RtspTestServer(options));
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestInspectionCapture::init()
{
    // The fixture has to come first, because startStream() asks the library for its streamer and
    // the fixture's constructor is what initializes the library.
    m_fixture.reset(new InspectionFixture);
    m_surface.reset(new FrameSurface);
    QVERIFY(startStream());
}

// Undoes init() in an order that matters: the stream is stopped and given up to 5 seconds to end,
// the sink lets go of the surface, the fixture shuts the library down, and the surface goes last.
// With the surface deleted earlier, a late picture could still be delivered to it. This also runs
// after a test that failed halfway.
void TestInspectionCapture::cleanup()
{
    Ryn::Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    streamer->stop();
    GvTest::waitUntil([&] { return streamer->state() == MultimediaTypes::StreamingStopped; }, 5000);
    streamer->videoSurfaceSink()->setVideoSurface(nullptr);
    m_fixture.reset();
    m_surface.reset();
}

namespace {

// Every file below the folder with its size, relative paths sorted.
QMap<QString, qint64> filesBelow(const QString &folder)
{
    // A comparison of two such maps shows files that were added, lost or changed in size. Hidden
    // files count too, empty folders do not, and a folder that does not exist gives an empty map.
    QMap<QString, qint64> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(QDir(folder).relativeFilePath(it.filePath()), it.fileInfo().size());
    }
    return files;
}

} // namespace

// Does by hand what a connected system would do: it configures the stream logic, connects the
// surface and starts. It returns true after three valid pictures have reached the surface, or
// false after 15 seconds. The settings come before start(), so that the pipeline is built with
// them.
bool TestInspectionCapture::startStream()
{
    Ryn::Multimedia::CRTSPVideoStreamerLogic *logic = CRynSystemsLibraryPrivate::instance()->videoStreamerLogic();
    // What a session sets up for a byte-stream system.
    logic->setStreamUrl(m_server->url());
    logic->setStreamCaps(QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal"));
    logic->setLatency(0);
    logic->setPreferSoftwareDecoder(false);
    logic->setTcpTransport(false);
    logic->setPauseByStopping(false);
    Ryn::Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    streamer->videoSurfaceSink()->setVideoSurface(m_surface.get());
    streamer->setVideoOutputEnabled(true);
    streamer->setImageOutputFormat(MultimediaTypes::ImageOutputFormatJPEG);
    streamer->start();
    return GvTest::waitUntil([&] { return m_surface->frames >= 3; }, 15000);
}

void TestInspectionCapture::photoIsFiledIntoTheSurvey()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    // With photo comments on, the two headlines are joined by a space and written into the picture
    // as its description: "Main St" and "MH 12" give "Main St MH 12".
    m_fixture->settings.setCommentPhotos(true);
    m_fixture->settings.setHeadline1Text(QStringLiteral("Main St"));
    m_fixture->settings.setHeadline2Text(QStringLiteral("MH 12"));
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    const QString photoDirectory = m_fixture->runtimeData.photoDirectory();
    // The directory ends with a slash, which is why the tests can append a file name directly.
    QVERIFY(photoDirectory.endsWith(QStringLiteral("/Photos/")));
    const QString path = photoDirectory + QStringLiteral("IMG_0001.jpg");
    controller.takePhoto(path);
    QVERIFY(captured.wait(10000));
    QCOMPARE(errors.count(), 0);
    // The signal carries the bare file name and not the path that was passed in.
    QCOMPARE(captured.first().first().toString(), QStringLiteral("IMG_0001.jpg"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Looks at the file itself, since the reader used below would accept a picture of lower
    // quality just as well.
    QVERIFY(jpegHasQuality100(file.readAll()));
    QImageReader reader(path);
    QCOMPARE(reader.text(QStringLiteral("Description")), QStringLiteral("Main St MH 12"));
    const QImage picture = reader.read();
    QCOMPARE(picture.size(), QSize(320, 240));
    // The test picture's colour bars, not an empty frame.
    QSet<QRgb> colours;
    // Samples 40 points along the line at a quarter of the height. The mask drops the lower four
    // bits of each channel, so small compression noise hardly adds colours, while an evenly filled
    // picture would give far fewer than the six required.
    for (int x = 0; x < picture.width(); x += 8)
        colours.insert(picture.pixel(x, picture.height() / 4) & 0xF0F0F0u);
    QVERIFY(colours.size() >= 6);
    // The headlines stay out of the project.
    const QString xml = m_fixture->projectXml();
    QVERIFY(xml.contains(QStringLiteral("IMG_0001.jpg")));
    // The description belongs to the picture file alone, so the saved project must name the file
    // but not repeat the text.
    QVERIFY(!xml.contains(QStringLiteral("Main St MH 12")));
}

// Photo tapped the moment the stream runs, right after connecting: no picture has been shown yet.
// The capture waits for the first one instead of failing with an internal error.
void TestInspectionCapture::photoAsTheStreamStartsIsFiled()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    Ryn::Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    // init() has already shown pictures, so the stream is stopped and the sink is emptied.
    // hasFrame() being false is the condition this test depends on: with an old picture left in
    // the sink the photo could be served from that.
    streamer->stop();
    QVERIFY(GvTest::waitUntil([&] { return streamer->state() == MultimediaTypes::StreamingStopped; }, 5000));
    streamer->videoSurfaceSink()->reset();
    QVERIFY(!streamer->videoSurfaceSink()->hasFrame());

    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    int framesAtTap = -1;
    const int framesBefore = m_surface->frames;
    // Runs at each change of state but goes on just once: framesAtTap is -1 until the first
    // running state and holds the count of new pictures from then on. The photo is requested
    // inside the signal, which is the earliest moment a tap could come.
    connect(streamer, &Ryn::Multimedia::CVideoStreamer::stateChanged, &controller, [&] {
        if (streamer->state() != MultimediaTypes::StreamingRunning || framesAtTap >= 0)
            return;
        framesAtTap = m_surface->frames - framesBefore;
        controller.capturePhoto();
    });
    streamer->start();
    QVERIFY(captured.wait(10000));
    // Proves the situation was really met. Zero new pictures had been shown at the tap, so the
    // controller had to wait for one.
    QCOMPARE(framesAtTap, 0);
    QCOMPARE(errors.count(), 0);
    const QString path = m_fixture->runtimeData.photoDirectory() + captured.first().first().toString();
    QCOMPARE(QImageReader(path).size(), QSize(320, 240));
    QVERIFY(m_fixture->projectXml().contains(captured.first().first().toString()));
}

void TestInspectionCapture::videoIsFiledIntoTheSurvey()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    // The path is chosen by the caller here; startRecording(), used further below, picks folder
    // and name by itself.
    const QString path = m_fixture->runtimeData.videoDirectory() + QStringLiteral("VID_0001.mp4");
    QVERIFY(path.contains(QStringLiteral("/Videos/")));
    controller.startVideoRecording(path);
    QVERIFY(started.wait(10000));
    QCOMPARE(started.first().first().toString(), QStringLiteral("VID_0001.mp4"));
    // Gives the recorder more than a second of running stream, so the file holds real video and
    // passes the size check.
    QTest::qWait(1200);
    controller.stopVideoRecording();
    QVERIFY(stopped.wait(10000));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(started.count(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.size() > 1000);
    // An MP4 begins with a four-byte box length followed by the box type, so bytes 4 to 7 have to
    // read "ftyp".
    QCOMPARE(file.read(8).mid(4), QByteArrayLiteral("ftyp"));
    QVERIFY(m_fixture->projectXml().contains(QStringLiteral("VID_0001.mp4")));
}

void TestInspectionCapture::failedRecordingStartIsAnErrorAndNotRegistered()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    // The folder does not exist and is not created for the recording, so the recorder cannot open
    // its file.
    controller.startVideoRecording(m_fixture->dir.path() + QStringLiteral("/missing/folder/VID_0002.mp4"));
    QVERIFY(errors.wait(10000));
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("0x4000")));
    QVERIFY(GvTest::waitUntil(
        [] { return CRynSystemsLibrary::videoRecorder()->state() == MultimediaTypes::RecordingStopped; }, 5000));
    // Nothing signals that something did not happen. The pause gives a late start signal or change
    // set time to appear before the checks that there was none.
    QTest::qWait(200);
    QCOMPARE(started.count(), 0);
    QCOMPARE(controller.pendingTaskId(), 0u);
    QVERIFY(!m_fixture->projectXml().contains(QStringLiteral("VID_0002.mp4")));
}

// No project is open here, so the photo goes to the path that was given, is announced as usual,
// and no task for the project service stays pending.
void TestInspectionCapture::captureWithoutSurveyIsAnnouncedAndNotRegistered()
{
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    const QString path = m_fixture->dir.path() + QStringLiteral("/IMG_0003.jpg");
    controller.takePhoto(path);
    QVERIFY(captured.wait(10000));
    QCOMPARE(controller.pendingTaskId(), 0u);
    QVERIFY(QFile::exists(path));
}

// Photo and Record decide the folder from the work type: the survey, the folder the work type
// names, or a message that says what to choose first. Nothing is created when nothing is taken.
void TestInspectionCapture::captureGoesWhereTheWorkTypeSays_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("workType");
    // "none", "project" (no survey), "survey"
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("lastProject");
    QTest::addColumn<bool>("customFolders");
    // The folder the file lands in ("root", "custom", "project"), or empty for a message.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offerLastProject");

    const int projects = CSettings::WorkWithProjects;
    const int defaults = CSettings::WorkWithDefaultDirectories;
    const int custom = CSettings::WorkWithCustomDirectories;
    // Each case is run for a photo and for a video, as both have to follow the same rules. The
    // fixture's own project supplies the name "Main Street" expected in one message.
    for (const bool video : {false, true}) {
        const char *kind = video ? "video: " : "photo: ";
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "default folders, fresh start"))
            << video << defaults << "none" << false << false << "root" << QString() << false;
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "custom folders"))
            << video << custom << "none" << false << true << "custom" << QString() << false;
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "custom work type without folders"))
            << video << custom << "none" << false << false << QString()
            << "choose the photo and video folders in the settings" << false;
        // An open survey takes the file even though the work type asks for custom folders and none
        // are set. Compare the row above, where the same settings without a survey lead to a
        // message.
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "custom work type without folders, survey open"))
            << video << custom << "survey" << false << false << "project" << QString() << false;
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "projects, none open"))
            << video << projects << "none" << false << false << QString() << "open a project" << false;
        // The same situation as the row above, except that a last project is remembered. This
        // changes the text to a question and sets the flag that lets the screen offer to continue.
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "projects, none open, last one known"))
            << video << projects << "none" << true << false << QString()
            << "Continue with the last project \"Main Street\"?" << true;
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "projects, no survey"))
            << video << projects << "project" << false << false << QString() << "select a survey" << false;
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + "projects, survey open"))
            << video << projects << "survey" << false << false << "project" << QString() << false;
    }
}

void TestInspectionCapture::captureGoesWhereTheWorkTypeSays()
{
    QFETCH(bool, video);
    QFETCH(int, workType);
    QFETCH(QString, open);
    QFETCH(bool, lastProject);
    QFETCH(bool, customFolders);
    QFETCH(QString, target);
    QFETCH(QString, message);
    QFETCH(bool, offerLastProject);

    CSettings &settings = m_fixture->settings;
    const QString customFolder = m_fixture->dir.path() + QStringLiteral("/custom/");
    // The project is opened while the fixture's work type is still in force, and the work type of
    // the row is set afterwards. For "project" the survey is taken away again, leaving the project
    // open without one.
    if (open != QLatin1String("none")) {
        QVERIFY(m_fixture->openProjectWithSurvey());
        if (open == QLatin1String("project"))
            m_fixture->runtimeData.setCurrentSurvey(SurveyPtr());
    } else if (lastProject) {
        // The last project has to be a real one on disk. It is opened first and then removed from
        // the runtime data, which leaves just the remembered name and path.
        QVERIFY(m_fixture->openProjectWithSurvey());
        m_fixture->runtimeData.setCurrentSurvey(SurveyPtr());
        m_fixture->runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
        m_fixture->runtimeData.setLastProject(QStringLiteral("Main Street"), m_fixture->projectPath);
    }
    settings.setWorkType(workType);
    settings.setPhotoFileFormat(CSettings::PhotoFileFormatJPEG);
    settings.setCustomPhotoFolder(customFolders ? customFolder : QString());
    settings.setCustomVideoFolder(customFolders ? customFolder : QString());
    // Chosen folders are there (a folder that is not is never made: captureIntoAFolderThatWentAway).
    if (customFolders)
        QVERIFY(QDir().mkpath(customFolder));
    // The default folder lies outside the fixture's own folder and may hold files of an earlier
    // row. It is cleared so that whatever is found there later comes from this capture.
    QVERIFY(QDir(projectRootPath()).removeRecursively() || !QDir(projectRootPath()).exists());
    // Taken after the preparations, so the project's own files are part of it and a later
    // difference can come from the capture alone.
    const QMap<QString, qint64> before = filesBelow(m_fixture->dir.path());

    CVROInspectionScreenController controller;
    QSignalSpy notPossible(&controller, &CBaseInspectionScreenController::captureNotPossible);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    if (video)
        controller.startRecording();
    else
        controller.capturePhoto();

    if (target.isEmpty()) {
        // Told, and nothing taken or left behind.
        QCOMPARE(notPossible.count(), 1);
        // The first argument is the text for the user, the second tells whether to offer the last
        // project. The refusal comes within the call itself, so there is nothing to wait for.
        const QString text = notPossible.first().at(0).toString();
        QVERIFY2(text.contains(message), qPrintable(text));
        QCOMPARE(notPossible.first().at(1).toBool(), offerLastProject);
        QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped);
        QVERIFY(!controller.photoPending());
        // The comparison would also show an empty file reserved for the photo or video, or a
        // changed project file.
        QCOMPARE(filesBelow(m_fixture->dir.path()), before);
        QVERIFY(!QDir(projectRootPath()).exists() || filesBelow(projectRootPath()).isEmpty());
        return;
    }

    QString fileName;
    if (video) {
        // A recording is stopped as soon as it has started. Waiting for the stop signal makes sure
        // the file is finished before its size is read.
        QVERIFY(started.wait(10000));
        fileName = started.first().first().toString();
        controller.stopVideoRecording();
        QVERIFY(stopped.wait(10000));
    } else {
        QVERIFY(captured.wait(10000));
        fileName = captured.first().first().toString();
    }
    QCOMPARE(notPossible.count(), 0);
    QCOMPARE(errors.count(), 0);
    // Folder and name are simply joined, so each of the possible folders has to end with a slash.
    QString folder = target == QLatin1String("root") ? projectRootPath() : customFolder;
    if (target == QLatin1String("project")) {
        folder = video ? m_fixture->runtimeData.videoDirectory() : m_fixture->runtimeData.photoDirectory();
        QVERIFY(m_fixture->projectXml().contains(fileName));
    }
    const QFileInfo file(folder + fileName);
    // A reserved name already exists as an empty file, so existence alone proves nothing; the size
    // shows that a picture or video was written.
    QVERIFY2(file.isFile() && file.size() > 1000, qPrintable(file.filePath()));
    QVERIFY(fileName.endsWith(video ? QStringLiteral(".mp4") : QStringLiteral(".jpg")));
}

// The folder photos and videos go to is on a card that was pulled (here: renamed away). Photo and
// Record fail with the message that names the folder, and nothing is made where the folder was; a
// recording that runs when the card goes ends with that message and stays on the card. With the
// card back the next photo is filed there.
void TestInspectionCapture::captureIntoAFolderThatWentAway_data()
{
    QTest::addColumn<bool>("projects");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("whileRecording");
    // Each kind of folder is tried in three situations: a photo, a recording that is to start, and
    // one already running when the folder goes.
    for (const bool projects : {true, false}) {
        const QString mode = projects ? QStringLiteral("projects folder") : QStringLiteral("custom folder");
        QTest::newRow(qPrintable(mode + QStringLiteral(": photo"))) << projects << false << false;
        QTest::newRow(qPrintable(mode + QStringLiteral(": recording start"))) << projects << true << false;
        QTest::newRow(qPrintable(mode + QStringLiteral(": recording running"))) << projects << true << true;
    }
}

void TestInspectionCapture::captureIntoAFolderThatWentAway()
{
    QFETCH(bool, projects);
    QFETCH(bool, video);
    QFETCH(bool, whileRecording);
    CSettings &settings = m_fixture->settings;
    settings.setPhotoFileFormat(CSettings::PhotoFileFormatJPEG);
    // What the card holds, and the folder named in the message.
    QString card;
    QString named;
    if (projects) {
        // With projects the card is the whole projects root, and the message names that root.
        QVERIFY(m_fixture->openProjectWithSurvey());
        card = m_fixture->root;
        named = QDir::toNativeSeparators(m_fixture->root);
    } else {
        // With custom folders the card is the parent of the media folder. The message has to name
        // the media folder the user chose, although its parent disappears as well.
        card = m_fixture->dir.path() + QStringLiteral("/card/");
        const QString media = card + QStringLiteral("Inspections/");
        QVERIFY(QDir().mkpath(media));
        settings.setWorkType(CSettings::WorkWithCustomDirectories);
        settings.setCustomPhotoFolder(media);
        settings.setCustomVideoFolder(media);
        named = QDir::toNativeSeparators(media);
    }
    const QString pulled = m_fixture->dir.path() + QStringLiteral("/pulled/");

    CVROInspectionScreenController controller;
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    QSignalSpy availability(&controller, &CBaseInspectionScreenController::currentProjectAvailableChanged);
    Ryn::Multimedia::CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    QString recording;
    if (whileRecording) {
        controller.startRecording();
        QVERIFY(started.wait(10000));
        // The recorder knows the full path, while the started signal carries just the name. The
        // path is needed to find the file again after the move.
        recording = recorder->fileName();
        QVERIFY(recording.startsWith(card));
        QTRY_VERIFY_WITH_TIMEOUT(mp4HoldsMediaData(recording), 10000);
    }

    // Renaming takes the folder away in one step and keeps its content for the checks below. If
    // media data had not been awaited before, the file could count as a recording that got no
    // video and be removed.
    QVERIFY(QDir().rename(card, pulled));
    if (whileRecording) {
        // Nobody calls stop here: the controller has to notice the missing folder and end the
        // recording by itself.
        QTRY_COMPARE_WITH_TIMEOUT(recorder->state(), MultimediaTypes::RecordingStopped, 10000);
    } else if (video) {
        controller.startRecording();
    } else {
        controller.capturePhoto();
    }
    // Exactly one message is expected in each of the three situations. The check for a running
    // recording may take a moment, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    const QString text = errors.first().first().toString();
    // The folder stands on a line of its own, written with the separators of the platform, as the
    // user would see it elsewhere.
    QVERIFY2(text.contains(QStringLiteral(" is not available:\n") + named + QLatin1Char('\n')), qPrintable(text));
    if (projects)
        QVERIFY2(text.startsWith(QStringLiteral("The projects folder")) && text.endsWith(QStringLiteral("0x60014")),
                 qPrintable(text));
    QCOMPARE(recorder->state(), MultimediaTypes::RecordingStopped);
    QVERIFY(!controller.photoPending());
    QCOMPARE(captured.count(), 0);
    // A recording that was running did announce its start. Its end is told by the error and not by
    // the stopped signal, so the count of stops stays at zero.
    QCOMPARE(started.count(), whileRecording ? 1 : 0);
    QCOMPARE(stopped.count(), 0);
    // Nothing where the card's folder was, also after a while.
    QVERIFY(!GvTest::waitUntil([&] { return QFileInfo::exists(card); }, 1500));
    // After the extra time there is still just the one message, so the missing folder is not
    // reported over and over.
    QCOMPARE(errors.count(), 1);
    if (projects) {
        QVERIFY(!controller.currentProjectAvailable());
        // The spy was created when the folder was still there, so one change means one switch from
        // available to not available.
        QCOMPARE(availability.count(), 1);
    }
    if (whileRecording) {
        // What was recorded stays on the card, listed in the survey.
        const QString kept = pulled + recording.mid(card.size());
        // The path is moved over by cutting off the old prefix: card/Inspections/a.mp4 becomes
        // pulled/Inspections/a.mp4. The file must still hold video and must not have been
        // withdrawn.
        QVERIFY2(mp4HoldsMediaData(kept), qPrintable(kept));
        if (projects) {
            // The project file went away with the card, so it is read at its new place;
            // projectXml() would look in the old one.
            QFile xml(QDir(pulled + m_fixture->projectPath.mid(card.size())).filePath(QStringLiteral("project.xml")));
            QVERIFY(xml.open(QIODevice::ReadOnly));
            QVERIFY(xml.readAll().contains(QFileInfo(recording).fileName().toUtf8()));
        }
    }

    // The card is back: the project shows as available again and the next photo goes onto it.
    QVERIFY(QDir().rename(pulled, card));
    // Without a project there is no availability to wait for, so the custom folder is used
    // straight away.
    if (projects)
        QTRY_VERIFY_WITH_TIMEOUT(controller.currentProjectAvailable(), 5000);
    controller.capturePhoto();
    QVERIFY(captured.wait(10000));
    // Still the one message from before: the photo after the return must not add another.
    QCOMPARE(errors.count(), 1);
    const QString photo = (projects ? m_fixture->runtimeData.photoDirectory() : settings.customPhotoFolder())
                          + captured.first().first().toString();
    QVERIFY2(photo.startsWith(card) && QFileInfo(photo).size() > 1000, qPrintable(photo));
}

// After a lost link the project is no longer open: Photo and Record ask whether to continue with
// the last project, and "Yes" makes the photo or recording asked for once it is open, or says why not.
void TestInspectionCapture::continuingTheLastProjectMakesWhatWasAsked_data()
{
    QTest::addColumn<bool>("video");
    // "survey", "no survey", "unreadable"
    QTest::addColumn<QString>("project");
    // What the user is told instead, or empty when the photo or recording is made.
    QTest::addColumn<QString>("message");
    // Each state of the project is tried with a photo and with a recording, since the controller
    // has to remember which of the two was asked for while the project opens.
    for (const bool video : {false, true}) {
        const QString kind = video ? QStringLiteral("record: ") : QStringLiteral("photo: ");
        QTest::newRow(qPrintable(kind + QStringLiteral("project with a survey"))) << video << "survey" << QString();
        QTest::newRow(qPrintable(kind + QStringLiteral("project without a survey")))
            << video << "no survey" << "select a survey";
        QTest::newRow(qPrintable(kind + QStringLiteral("project that cannot be read")))
            << video << "unreadable" << "Error Code: 0x6";
    }
}

void TestInspectionCapture::continuingTheLastProjectMakesWhatWasAsked()
{
    QFETCH(bool, video);
    QFETCH(QString, project);
    QFETCH(QString, message);
    // Creates the project and then leaves it, so that the controller made below starts with no
    // open project but a known last one.
    QVERIFY(m_fixture->openProject(project != QLatin1String("no survey")));
    QVERIFY(m_fixture->leaveAsLastProject());
    const QString projectFolder = m_fixture->projectPath;
    if (project == QLatin1String("unreadable")) {
        // Both the project file and its backup copy are cut short, so opening cannot succeed by
        // falling back to the backup.
        for (const QString &name : {QStringLiteral("project.xml"), QStringLiteral("project.xml_bak")})
            QVERIFY(GvTest::writeFile(QDir(projectFolder).filePath(name), "<project"));
    }

    CVROInspectionScreenController controller;
    QSignalSpy notPossible(&controller, &CBaseInspectionScreenController::captureNotPossible);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    // "Yes" to the question, once the message box is up.
    connect(&controller, &CBaseInspectionScreenController::captureNotPossible, &controller,
            [&controller](const QString &, bool offerLastProject) {
                // Connected with a queued connection, so the answer comes after the capture call
                // has returned, as it would from a user. A second message without the offer is not
                // answered, which keeps this from going round in circles.
                if (offerLastProject)
                    controller.continueLastProject();
            },
            Qt::QueuedConnection);
    if (video)
        controller.startRecording();
    else
        controller.capturePhoto();
    // The queued answer has not run yet at this point, so exactly the question has been asked and
    // nothing else has happened.
    QCOMPARE(notPossible.count(), 1);
    QVERIFY(notPossible.first().at(1).toBool());

    if (message.isEmpty()) {
        QString fileName;
        if (video) {
            QVERIFY(started.wait(10000));
            fileName = started.first().first().toString();
            // The recording announced after the project opened has to be really running and not
            // just requested.
            QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingRunning);
            controller.stopVideoRecording();
            QVERIFY(stopped.wait(10000));
        } else {
            QVERIFY(captured.wait(10000));
            fileName = captured.first().first().toString();
        }
        // The question was asked once: continuing leads straight to the capture without asking
        // again.
        QCOMPARE(notPossible.count(), 1);
        QCOMPARE(errors.count(), 0);
        QVERIFY(m_fixture->runtimeData.projectSelected());
        QVERIFY(m_fixture->projectXml().contains(fileName));
        const QString folder = video ? m_fixture->runtimeData.videoDirectory() : m_fixture->runtimeData.photoDirectory();
        const QFileInfo file(folder + fileName);
        QVERIFY2(file.isFile() && file.size() > 1000, qPrintable(file.filePath()));
        return;
    }

    // Told why, and nothing taken or left behind.
    QVERIFY(GvTest::waitUntil([&] { return notPossible.count() + errors.count() > 1; }, 10000));
    // The wait above ends with the second report of either kind, as the question already counts as
    // one. By then the controller must have finished its work.
    QVERIFY(!controller.processing());
    const QString text = errors.isEmpty() ? notPossible.last().at(0).toString() : errors.first().first().toString();
    QVERIFY2(text.contains(message), qPrintable(text));
    // The reason arrives in one of two ways. A project that fails to open gives an error and no
    // further message; a project without a survey gives a second message, which must not offer the
    // last project again.
    if (!errors.isEmpty())
        QCOMPARE(notPossible.count(), 1);
    else
        QVERIFY(!notPossible.last().at(1).toBool());
    QCOMPARE(captured.count(), 0);
    QCOMPARE(started.count(), 0);
    QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped);
    QVERIFY(!controller.photoPending());
    // No photo or video in the project's folders.
    const QStringList media = QStringList(filesBelow(projectFolder).keys()).filter(QStringLiteral("/"));
    // Paths are relative to the project folder, so a name with a slash lies in a subfolder, where
    // photos and videos go. The project file and its backup are directly in the folder and drop
    // out of the list.
    QVERIFY2(media.isEmpty(), qPrintable(media.join(QStringLiteral(", "))));
}

// A second tap while the first photo is being written takes nothing and reserves nothing.
void TestInspectionCapture::doubleTapTakesOnePhotoAndLeavesNoEmptyFile()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    const QString photos = m_fixture->runtimeData.photoDirectory();
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    // The photo counts as pending before the call returns, which is what the second call has to
    // run into.
    controller.capturePhoto();
    QVERIFY(controller.photoPending());
    controller.capturePhoto();
    // The same through the file-name call: the name reserved for it goes again.
    const QString reserved = createUniqueFileName(photos, QStringLiteral("jpg"), true);
    // With true as its last argument, createUniqueFileName() leaves an empty file under the name
    // it returns. Whoever refuses the photo has to remove that file, and takePhoto() does so
    // before it returns.
    QVERIFY(QFileInfo::exists(reserved));
    controller.takePhoto(reserved);
    QVERIFY(!QFileInfo::exists(reserved));
    QVERIFY(captured.wait(10000));
    // The pending state may end shortly after the captured signal, so it is polled instead of
    // checked once.
    QTRY_VERIFY(!controller.photoPending());
    QCOMPARE(captured.count(), 1);
    QCOMPARE(errors.count(), 0);
    const QMap<QString, qint64> files = filesBelow(photos);
    // The one remaining file has the announced name, so neither the second tap nor the reserved
    // name left anything.
    QCOMPARE(files.keys(), QStringList{captured.first().first().toString()});
    QVERIFY(files.first() > 1000);
}

// Two screens at once: the streamer takes one photo at a time and drops the other request without
// a word. The dropped one gives up, tells the user and removes its reserved file.
void TestInspectionCapture::unansweredPhotoRemovesItsFile()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    const QString photos = m_fixture->runtimeData.photoDirectory();
    CVROInspectionScreenController first;
    CVROInspectionScreenController second;
    // The shortened timeout makes the second controller give up soon; it is the sole way for it to
    // learn that its request was dropped.
    second.setPhotoTimeout(300);
    QSignalSpy errors(&second, &CBaseInspectionScreenController::errorOccurred);
    QSignalSpy captured(&first, &CBaseInspectionScreenController::photoCaptured);
    first.capturePhoto();
    second.capturePhoto();
    // The second controller accepts the tap, since each one knows just its own pending photo and
    // not that the streamer is busy for the other.
    QVERIFY(second.photoPending());
    QVERIFY(errors.wait(5000));
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("0x10006")));
    QVERIFY(!second.photoPending());
    // The first photo may have been finished while the test waited for the error. The count is
    // therefore polled, as wait() would miss a signal that has already come.
    QTRY_VERIFY(captured.count() >= 1);
    // Only the photo that was taken: no empty file of the dropped one.
    const QMap<QString, qint64> files = filesBelow(photos);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first() > 1000);
}

// A start the recorder refuses (it is still busy with the last recording) leaves no file behind.
void TestInspectionCapture::refusedRecordingStartLeavesNoFile()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    const QString videos = m_fixture->runtimeData.videoDirectory();
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    controller.startRecording();
    QVERIFY(started.wait(10000));
    const QString recording = started.first().first().toString();
    // The first recording is still running, so this start is refused. It must not leave a reserved
    // name of its own in the folder, which the final list of files shows.
    controller.startRecording();
    const QString reserved = createUniqueFileName(videos, QStringLiteral("mp4"), true);
    controller.startVideoRecording(reserved);
    // The refused call removes the reserved file before it returns.
    QVERIFY(!QFileInfo::exists(reserved));
    controller.stopVideoRecording();
    QVERIFY(stopped.wait(10000));
    // The refused starts neither announced a recording nor disturbed the first one, which is
    // stopped normally and is the only file left.
    QCOMPARE(started.count(), 1);
    QCOMPARE(filesBelow(videos).keys(), QStringList{recording});
}

// A recording that ends before it ran, failed or not, got no video: its reserved file goes, the
// survey does not list it, and the user is told once. The stream is held so that no frame reaches
// the recorder.
void TestInspectionCapture::recordingThatNeverRanLeavesNoFile_data()
{
    QTest::addColumn<bool>("failure");
    QTest::newRow("stopped at once") << false;
    QTest::newRow("failed") << true;
}

void TestInspectionCapture::recordingThatNeverRanLeavesNoFile()
{
    QFETCH(bool, failure);
    QVERIFY(m_fixture->openProjectWithSurvey());
    const QString videos = m_fixture->runtimeData.videoDirectory();
    Ryn::Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    Ryn::Multimedia::CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    // A paused stream delivers no pictures, so the recorder stays in its starting state for as
    // long as the test needs it there.
    streamer->pause();
    QTRY_VERIFY(streamer->state() != MultimediaTypes::StreamingRunning);
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    controller.startRecording();
    // Confirms the state under test: the recording was accepted and its name is reserved on disk,
    // but it is not running yet.
    QCOMPARE(recorder->state(), MultimediaTypes::RecordingStarting);
    const QString fileName = recorder->fileName();
    QVERIFY(QFileInfo::exists(fileName));
    // The error is emitted by hand in the recorder's name. The stop that follows must then not add
    // a second message about the same recording.
    if (failure)
        emit recorder->errorOccurred(MultimediaTypes::RecordingErrorInternal);
    controller.stopVideoRecording();
    QTRY_COMPARE_WITH_TIMEOUT(recorder->state(), MultimediaTypes::RecordingStopped, 10000);
    QVERIFY(!QFileInfo::exists(fileName));
    QCOMPARE(filesBelow(videos), (QMap<QString, qint64>()));
    QCOMPARE(started.count(), 0);
    QCOMPARE(stopped.count(), 0);
    // One message in both cases. With the failure it is the error emitted above; without it, the
    // controller itself tells that nothing was recorded.
    QCOMPARE(errors.count(), 1);
    if (!failure)
        QCOMPARE(errors.first().first().toString(),
                 recordingErrorMessage(MultimediaTypes::RecordingErrorNothingRecorded));
    QVERIFY(!m_fixture->projectXml().contains(QStringLiteral(".mp4")));
    streamer->resume();
    QTRY_COMPARE_WITH_TIMEOUT(streamer->state(), MultimediaTypes::StreamingRunning, 10000);
}

// The recording time shown is the time recorded: it stands still while the recording is paused,
// although the recorder's duration goes on.
void TestInspectionCapture::recordedTimeStopsWhilePaused()
{
    // The default folders need no project, which keeps the test to the timing alone.
    m_fixture->settings.setWorkType(CSettings::WorkWithDefaultDirectories);
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    Ryn::Multimedia::CVideoRecorder *recorder = CRynSystemsLibrary::videoRecorder();
    controller.startRecording();
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(controller.recordedSeconds() >= 1, 10000);
    recorder->pause();
    QCOMPARE(recorder->state(), MultimediaTypes::RecordingPaused);
    const int atPause = controller.recordedSeconds();
    const int durationAtPause = recorder->duration();
    // The duration is in milliseconds and goes on during the pause. After 2100 more of them, a
    // recorded time that wrongly followed it would have moved by at least two seconds, so the next
    // comparison cannot pass by rounding.
    QTRY_VERIFY_WITH_TIMEOUT(recorder->duration() >= durationAtPause + 2100, 10000);
    QCOMPARE(controller.recordedSeconds(), atPause);
    recorder->resume();
    QTRY_VERIFY_WITH_TIMEOUT(controller.recordedSeconds() >= atPause + 1, 10000);
    // The pause of more than two seconds stays as a lasting difference. For example, 2 recorded
    // seconds stand against a duration of over 4000 ms, which is 4 in whole seconds.
    QVERIFY(controller.recordedSeconds() < recorder->duration() / 1000);
    controller.stopVideoRecording();
    QTRY_COMPARE_WITH_TIMEOUT(recorder->state(), MultimediaTypes::RecordingStopped, 10000);
}

// The recorder may tell only after it stopped that the file holds no video: the recording then
// leaves the survey all the same. (The file is cut to its header here to stand for such a file.)
void TestInspectionCapture::failureReportedAfterTheStopWithdrawsAFileWithoutVideo()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    controller.startRecording();
    QVERIFY(started.wait(10000));
    controller.stopVideoRecording();
    QVERIFY(stopped.wait(10000));
    const QString fileName = started.first().first().toString();
    const QString path = m_fixture->runtimeData.videoDirectory() + fileName;
    // The recording was good at first and listed in the survey, so the checks after the error show
    // a withdrawal and not an entry that was never made.
    QVERIFY(mp4HoldsMediaData(path));
    QVERIFY(m_fixture->projectXml().contains(fileName));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(0));
    // Writes 24 bytes: a 16-byte ftyp box and an mdat box whose length of 8 covers just its own
    // header. The file has the right form but no video.
    QCOMPARE(file.write(QByteArray::fromHex("00000010") + "ftypisom" + QByteArray(4, '\0')
                        + QByteArray::fromHex("00000008") + "mdat"),
             qint64(24));
    file.close();
    // Created after the recording was filed, so it sees the change set that withdraws the
    // recording and not the one that added it.
    QSignalSpy applied(m_fixture->projectService, &CProjectService::changeSetApplied);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    emit CRynSystemsLibrary::videoRecorder()->errorOccurred(MultimediaTypes::RecordingErrorInternal);
    // The user is told at once, while the removal from the project runs through the project
    // service and has to be waited for.
    QCOMPARE(errors.count(), 1);
    QVERIFY(applied.wait(5000));
    QVERIFY(!m_fixture->projectXml().contains(fileName));
    QVERIFY(!QFileInfo::exists(path));

    // A later error, with no recording of this screen left, only tells.
    emit CRynSystemsLibrary::videoRecorder()->errorOccurred(MultimediaTypes::RecordingErrorInternal);
    // The second error finds no recording to withdraw: it adds a message, and no change set
    // follows within the short wait.
    QCOMPARE(errors.count(), 2);
    QVERIFY(!applied.wait(300));
}

// What tells a recorded MP4 from one that never got a frame.
void TestInspectionCapture::mp4MediaData_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("holdsMedia");
    // A complete ftyp box: 0x10 is its length of 16, made of 4 bytes length, 4 type, 4 brand and 4
    // version. It comes first in the rows that add an mdat box.
    const QByteArray ftyp = QByteArray::fromHex("00000010") + "ftypisom" + QByteArray(4, '\0');
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("headers only") << ftyp << false;
    QTest::newRow("empty mdat") << ftyp + QByteArray::fromHex("00000008") + "mdat" << false;
    // The length 0x0c is 12: the 8-byte header and 4 bytes of data. With a length of 8, as in the
    // row above, the box is empty.
    QTest::newRow("mdat with data") << ftyp + QByteArray::fromHex("0000000c") + "mdat" + "abcd" << true;
    // A length of 0 means that the box reaches to the end of the file, so what follows the header
    // decides: nothing here, two bytes in the next row.
    QTest::newRow("mdat to the end, empty") << ftyp + QByteArray::fromHex("00000000") + "mdat" << false;
    QTest::newRow("mdat to the end") << ftyp + QByteArray::fromHex("00000000") + "mdat" + "ab" << true;
    // A length of 1 means that the real one follows the type as 64 bits. That makes the header 16
    // bytes long, and 0x12 is 18, so 2 bytes of data are left.
    QTest::newRow("64-bit mdat") << ftyp + QByteArray::fromHex("00000001") + "mdat"
                                        + QByteArray::fromHex("0000000000000012") + "ab" << true;
    // The box claims 4096 bytes and only 2 are there, as when a recording was cut off. That is
    // still video, so the file must be kept.
    QTest::newRow("mdat cut short") << ftyp + QByteArray::fromHex("00001000") + "mdat" + "ab" << true;
    // The first box points far beyond the end and is not an mdat, so the search finds nothing more
    // and must end.
    QTest::newRow("box larger than the file") << QByteArray::fromHex("00100000") + "free" + "x" << false;
    // A length of 4 is less than the 8-byte header itself. The search has to give up here instead
    // of stepping into the middle of the box and reading on from there.
    QTest::newRow("box size below its header") << QByteArray::fromHex("00000004") + "ftyp" + "mdat" << false;
    QTest::newRow("not an MP4") << QByteArray("<html>hello</html>") << false;
}

void TestInspectionCapture::mp4MediaData()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, holdsMedia);
    const QString path = m_fixture->dir.path() + QStringLiteral("/probe.mp4");
    QVERIFY(GvTest::writeFile(path, content));
    QCOMPARE(mp4HoldsMediaData(path), holdsMedia);
    // A file that does not exist holds no media either, so callers need no check of their own
    // before asking.
    QVERIFY(!mp4HoldsMediaData(m_fixture->dir.path() + QStringLiteral("/missing.mp4")));
}

// The tests handle images and video surfaces, so they run with the full application object instead
// of the guiless one.
QTEST_MAIN(TestInspectionCapture)
#include "tst_inspectioncapture.moc"
