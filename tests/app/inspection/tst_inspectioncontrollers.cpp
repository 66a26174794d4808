/*
 * Drives the inspection screen controllers without any device: the tests emit signals of the video
 * streamer and recorder facades, or write device values into the system data storage, and watch
 * the controllers' own signals and properties. Captures travel on to the fixture's project
 * service, whose answers arrive through the event loop, so tests either wait for them or call the
 * answering slot themselves. The fixture is shared through one member that is rebuilt around each
 * data row, and the controllers are locals that end before it does. A controller has to exist
 * before a facade signal is emitted, since it would otherwise miss it.
 */
#include "inspectionfixture.h"

#include "frame/rynsystemslibraryprivate.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamer.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"
#include "vroinspectionscreencontroller.h"
#include "yqinspectionscreencontroller.h"

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::MultimediaTypes;

namespace {

// Opens the metadata builder and the withdrawal of a failed recording to the test.
class MetaDataController : public CVROInspectionScreenController
{
public:
    using CBaseInspectionScreenController::makePhotoMetaData;
    using CBaseInspectionScreenController::withdrawVideo;
};

} // namespace

// Qt Test runs the private slots in the order of declaration and pairs a slot with its rows
// through the _data suffix. init() and cleanup() run around each row, not just around each slot,
// so no row sees the project or settings of the one before.
class TestInspectionControllers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void photoWithoutSurveyIsAnnouncedAtOnce_data();
    void photoWithoutSurveyIsAnnouncedAtOnce();
    void photoRegistrationAnswer_data();
    void photoRegistrationAnswer();
    void onlyTheLatestRegistrationIsAnnounced();
    void photoIsRegisteredInTheSurvey();
    void photoComment_data();
    void photoComment();
    void streamerErrors_data();
    void streamerErrors();
    void recorderErrorsCarryTheirCode_data();
    void recorderErrorsCarryTheirCode();
    void continueLastProjectThatCannotLoad();
    void continueLastProjectOpensLatestSurvey();
    void continueLastProjectWarns_data();
    void continueLastProjectWarns();
    void destructionResetsMediaFolders();
    void withdrawnVideoLeavesSurveyAndDisk_data();
    void withdrawnVideoLeavesSurveyAndDisk();
    void withdrawnVideoOfRefusedRegistration_data();
    void withdrawnVideoOfRefusedRegistration();

    void laserDistance_data();
    void laserDistance();
    void cameraDistance_data();
    void cameraDistance();
    void cameraRangesTurningInvalidKeepDistances();
    void switchingOffSignalsValidityFirst();
    void maximumRange_data();
    void maximumRange();

private:
    // Set only between init() and cleanup(). Tests use it without a null check, and their local
    // controllers are destroyed before cleanup() releases it.
    std::unique_ptr<InspectionFixture> m_fixture;
};

void TestInspectionControllers::init()
{
    // The new fixture is constructed before reset() drops an old one, so two would overlap if
    // cleanup() had not emptied the pointer first.
    m_fixture.reset(new InspectionFixture);
}

void TestInspectionControllers::cleanup()
{
    // Runs after a failed test as well, because a failing QVERIFY merely returns from the test
    // function.
    m_fixture.reset();
}

// Two ways to have no survey: nothing open at all, or a project open with its survey taken away.
// Both must give the same result.
void TestInspectionControllers::photoWithoutSurveyIsAnnouncedAtOnce_data()
{
    QTest::addColumn<bool>("withProject");
    QTest::newRow("no project") << false;
    QTest::newRow("project without survey") << true;
}

void TestInspectionControllers::photoWithoutSurveyIsAnnouncedAtOnce()
{
    QFETCH(bool, withProject);
    if (withProject) {
        QVERIFY(m_fixture->openProjectWithSurvey());
        // The project stays current; only the survey goes, which is what the second row needs.
        m_fixture->runtimeData.setCurrentSurvey(SurveyPtr());
    }
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    // The test plays the streamer here. The count is checked with no event loop in between, so the
    // announcement has to be made within this emit.
    emit CRynSystemsLibrary::videoStreamer()->imageCaptured(QStringLiteral("/media/photos/IMG_0001.jpg"));
    QCOMPARE(captured.count(), 1);
    // The signal carries the bare file name, so /media/photos/IMG_0001.jpg arrives as
    // IMG_0001.jpg.
    QCOMPARE(captured.first().first().toString(), QStringLiteral("IMG_0001.jpg"));
    // Zero stands for no registration under way; with no survey there is nothing to wait for.
    QCOMPARE(controller.pendingTaskId(), 0u);
}

void TestInspectionControllers::photoRegistrationAnswer_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("announced");
    QTest::newRow("registered") << int(ProjectTypes::ProjectErrorNone) << true;
    QTest::newRow("registration failed") << 3 << false;
}

// Answers the registration by calling the controller's slot directly, so the error code is the
// test's choice and not the service's. The answer has to be given before the event loop runs,
// otherwise the service's own answer could come first.
void TestInspectionControllers::photoRegistrationAnswer()
{
    QFETCH(int, error);
    QFETCH(bool, announced);
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    emit CRynSystemsLibrary::videoStreamer()->imageCaptured(QStringLiteral("/p/Photos/a.jpg"));
    // Read right after the emit, while the registration is still out. Once it is answered the id
    // returns to zero and could no longer be used below.
    const uint taskId = controller.pendingTaskId();
    QVERIFY(taskId != 0);
    QCOMPARE(captured.count(), 0);
    // An answer for another id must not count, even though file name and success code fit. The
    // offset of 1000 keeps the id clear of the pending one.
    controller.onSurveyPhotoCreated(taskId + 1000, QStringLiteral("a.jpg"), SurveyPhotoPtr(),
                                    ProjectTypes::ProjectErrorNone);
    QCOMPARE(captured.count(), 0);
    // The matching id settles the capture: without an error the photo is announced, with error 3
    // an error message comes in its place and photoCaptured stays silent.
    controller.onSurveyPhotoCreated(taskId, QStringLiteral("a.jpg"), SurveyPhotoPtr(),
                                    ProjectTypes::ProjectError(error));
    QCOMPARE(captured.count(), announced ? 1 : 0);
    QCOMPARE(errors.count(), announced ? 0 : 1);
    if (!announced)
        QVERIFY(errors.first().first().toString().contains(QStringLiteral("0x6")));
    // The service's own answer for the same id arrives later and is ignored.
    QTest::qWait(100);
    // The sum is 1 in both rows, as 1 + 0 or 0 + 1; a second reaction to the late answer would
    // make it 2.
    QCOMPARE(captured.count() + errors.count(), 1);
}

// Two captures follow each other before the event loop can deliver an answer. The second
// registration takes over the pending id, so the answer to the first no longer matches and is not
// announced, though its photo is still filed.
void TestInspectionControllers::onlyTheLatestRegistrationIsAnnounced()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    emit CRynSystemsLibrary::videoStreamer()->imageCaptured(QStringLiteral("/p/Photos/first.jpg"));
    emit CRynSystemsLibrary::videoStreamer()->imageCaptured(QStringLiteral("/p/Photos/second.jpg"));
    // The id falls to zero only when the answer to the second photo has come in.
    QVERIFY(GvTest::waitUntil([&] { return controller.pendingTaskId() == 0; }, 5000));
    // Leaves time for a surplus announcement to show up; without it the count of 1 could be read
    // too early.
    QTest::qWait(50);
    QCOMPARE(captured.count(), 1);
    QCOMPARE(captured.first().first().toString(), QStringLiteral("second.jpg"));
    // Both are in the survey all the same.
    QVERIFY(GvTest::waitUntil([&] { return m_fixture->projectXml().contains(QStringLiteral("first.jpg")); }, 5000));
    QVERIFY(m_fixture->projectXml().contains(QStringLiteral("second.jpg")));
}

// Leaves the answer to the real project service, in contrast to photoRegistrationAnswer(), which
// supplies it by hand.
void TestInspectionControllers::photoIsRegisteredInTheSurvey()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    // The photo path lies in the folder of the open survey, as a real capture would.
    emit CRynSystemsLibrary::videoStreamer()->imageCaptured(m_fixture->runtimeData.photoDirectory()
                                                            + QStringLiteral("IMG_1.jpg"));
    QVERIFY(captured.wait(5000));
    // Checked without a further wait, so the entry has to be in the project by the time
    // photoCaptured is received.
    QVERIFY(m_fixture->projectXml().contains(QStringLiteral("IMG_1.jpg")));
}

// The headlines are joined by one blank only when both have text: "Main St" and "MH 12" give "Main
// St MH 12", while "Main St" alone stays free of a trailing blank. With commenting off the comment
// is empty whatever the headlines say.
void TestInspectionControllers::photoComment_data()
{
    QTest::addColumn<bool>("commentPhotos");
    QTest::addColumn<QString>("headline1");
    QTest::addColumn<QString>("headline2");
    QTest::addColumn<QString>("comment");
    QTest::newRow("both") << true << "Main St" << "MH 12" << "Main St MH 12";
    QTest::newRow("first only, no trailing blank") << true << "Main St" << "" << "Main St";
    QTest::newRow("second only") << true << "" << "MH 12" << "MH 12";
    QTest::newRow("none") << true << "" << "" << "";
    QTest::newRow("commenting off") << false << "Main St" << "MH 12" << "";
}

void TestInspectionControllers::photoComment()
{
    QFETCH(bool, commentPhotos);
    QFETCH(QString, headline1);
    QFETCH(QString, headline2);
    QFETCH(QString, comment);
    m_fixture->settings.setCommentPhotos(commentPhotos);
    m_fixture->settings.setHeadline1Text(headline1);
    m_fixture->settings.setHeadline2Text(headline2);
    // makePhotoMetaData() is reached through the using declaration of the helper class, so the
    // builder is tested without taking a photo.
    MetaDataController controller;
    const Ryn::Multimedia::CImageMetaData metaData = controller.makePhotoMetaData();
    QCOMPARE(metaData.comment(), comment);
    // Without a position fix there are no coordinates.
    QVERIFY(qIsNaN(metaData.latitude()));
    QVERIFY(!metaData.timeStamp().isValid());
}

// Of the seven streaming errors only the three that concern an image capture are shown to the
// user. The other four, such as a lost connection, must stay silent here.
void TestInspectionControllers::streamerErrors_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("reported");
    QTest::newRow("internal") << int(MultimediaTypes::StreamingErrorInternal) << false;
    QTest::newRow("connection") << int(MultimediaTypes::StreamingErrorConnection) << false;
    QTest::newRow("stream format") << int(MultimediaTypes::StreamingErrorInvalidStreamFormat) << false;
    QTest::newRow("capture file access") << int(MultimediaTypes::StreamingErrorImageCaptureFileAccess) << true;
    QTest::newRow("corrupted data") << int(MultimediaTypes::StreamingErrorCorruptedStreamData) << false;
    QTest::newRow("capture internal") << int(MultimediaTypes::StreamingErrorImageCaptureInternal) << true;
    QTest::newRow("capture storage full") << int(MultimediaTypes::StreamingErrorImageCaptureStorageFull) << true;
}

void TestInspectionControllers::streamerErrors()
{
    QFETCH(int, error);
    QFETCH(bool, reported);
    CVROInspectionScreenController controller;
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    // Delivered directly, so the counts below need no wait, and a count of 0 really means that
    // nothing was reported.
    emit CRynSystemsLibrary::videoStreamer()->errorOccurred(MultimediaTypes::StreamingError(error));
    QCOMPARE(errors.count(), reported ? 1 : 0);
    QCOMPARE(captured.count(), 0);
    // The expected code is a fixed prefix followed by the enum value, so a value of 4 would read
    // 0x10004. QString::number() writes decimal, which equals the hexadecimal digit only up to 9.
    if (reported)
        QVERIFY(errors.first().first().toString().contains(QStringLiteral("0x1000") + QString::number(error)));
}

void TestInspectionControllers::recorderErrorsCarryTheirCode_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("internal") << int(MultimediaTypes::RecordingErrorInternal);
    QTest::newRow("file access") << int(MultimediaTypes::RecordingErrorFileAccess);
}

// Unlike streaming errors, both recorder errors are reported. The code is built as in
// streamerErrors() but with the prefix 0x4000, so the user can tell the two sources apart.
void TestInspectionControllers::recorderErrorsCarryTheirCode()
{
    QFETCH(int, error);
    CVROInspectionScreenController controller;
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    emit CRynSystemsLibrary::videoRecorder()->errorOccurred(MultimediaTypes::RecordingError(error));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("0x4000") + QString::number(error)));
    // A recording that failed must not look as if it had begun.
    QCOMPARE(started.count(), 0);
}

void TestInspectionControllers::continueLastProjectThatCannotLoad()
{
    // The remembered project points to a folder that this test does not create, so loading has to
    // fail.
    m_fixture->runtimeData.setLastProject(QStringLiteral("Gone"), m_fixture->root + QStringLiteral("Gone/"));
    CVROInspectionScreenController controller;
    QSignalSpy processing(&controller, &CBaseInspectionScreenController::processingChanged);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    QSignalSpy opened(&controller, &CBaseInspectionScreenController::projectOpened);
    controller.continueLastProject();
    // Loading is asynchronous: the call returns at once with the busy state already set, before
    // any answer has been delivered.
    QVERIFY(controller.processing());
    QVERIFY(errors.wait(5000));
    QVERIFY(!controller.processing());
    // Exactly two changes, on and off again. A failed load must release the busy state just as a
    // successful one does.
    QCOMPARE(processing.count(), 2);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("0x6")));
    QCOMPARE(opened.count(), 0);
}

// Puts the runtime data into the state after leaving a project, with only the last project
// remembered, and checks that continuing brings back project, survey and media folders.
void TestInspectionControllers::continueLastProjectOpensLatestSurvey()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    const QString path = m_fixture->projectPath;
    // As the screens leave a project: its survey goes with it.
    m_fixture->runtimeData.setCurrentSurvey(SurveyPtr());
    m_fixture->runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
    // Name and path are all that continueLastProject() has to go by, as current project and survey
    // were cleared above.
    m_fixture->runtimeData.setLastProject(QStringLiteral("Main Street"), path);
    CVROInspectionScreenController controller;
    QSignalSpy opened(&controller, &CBaseInspectionScreenController::projectOpened);
    QSignalSpy surveySelected(&controller, &CBaseInspectionScreenController::surveySelected);
    controller.continueLastProject();
    QVERIFY(opened.wait(5000));
    QCOMPARE(opened.first().first().toString(), QStringLiteral("Main Street"));
    QVERIFY(!controller.processing());
    // The survey is selected without any choice by the user, and by the time the wait for
    // projectOpened has returned.
    QCOMPARE(surveySelected.count(), 1);
    // The folder for photos is set again, so a capture could be filed straight away.
    QVERIFY(m_fixture->runtimeData.photoDirectory().endsWith(QStringLiteral("Photos/")));
}

// The damage column picks how the project file is altered. An empty photoError means that the
// project can still be changed, so that row ends after the warning.
void TestInspectionControllers::continueLastProjectWarns_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("photoError");
    QTest::newRow("only the backup reads")
        << "backup" << "The project \"Main Street\" was opened from its backup file" << QString();
    QTest::newRow("written by a newer version")
        << "newer" << "Error Code: 0x60006" << "could not be changed because it was saved by a newer version";
}

// A project that opens with a warning is open, and the user is told why it may lack something.
void TestInspectionControllers::continueLastProjectWarns()
{
    QFETCH(QString, damage);
    QFETCH(QString, warning);
    QFETCH(QString, photoError);
    QVERIFY(m_fixture->openProjectWithSurvey());
    const QString path = m_fixture->projectPath;
    // The spy has to exist before closeProject() is called. The file is altered only after
    // projectClosed, so the service is done with the project before the test rewrites it
    // underneath.
    QSignalSpy closed(m_fixture->projectService, &CProjectService::projectClosed);
    m_fixture->projectService->closeProject(m_fixture->project);
    QVERIFY(closed.wait(5000));
    m_fixture->runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
    const QString file = QDir(path).filePath(QStringLiteral("project.xml"));
    QFile source(file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Keeps the intact content in memory; both kinds of damage are made from it.
    QByteArray xml = source.readAll();
    source.close();
    QVERIFY(!xml.isEmpty());
    if (damage == QLatin1String("backup")) {
        // The intact content goes into the backup, then the project file is cut to its first half.
        // A file of 4000 bytes keeps 2000 and loses its closing tags, so it no longer parses and
        // only the backup can be read.
        QVERIFY(GvTest::writeFile(file + QStringLiteral("_bak"), xml));
        QVERIFY(GvTest::writeFile(file, xml.left(xml.size() / 2)));
    } else {
        // The closing quote in the pattern matters: an XML declaration with version="1.0" does not
        // match and stays as it is. replace() does nothing when the pattern is absent, so the next
        // check makes sure that the version really changed.
        xml.replace("version=\"1\"", "version=\"3\"");
        QVERIFY(xml.contains("version=\"3\""));
        QVERIFY(GvTest::writeFile(file, xml));
    }
    m_fixture->runtimeData.setLastProject(QStringLiteral("Main Street"), path);

    CVROInspectionScreenController controller;
    QSignalSpy opened(&controller, &CBaseInspectionScreenController::projectOpened);
    QSignalSpy warnings(&controller, &CBaseInspectionScreenController::warningOccurred);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    controller.continueLastProject();
    QVERIFY(opened.wait(5000));
    // One warning and no error: the project counts as opened, and the warning is there no later
    // than the end of the wait for projectOpened.
    QCOMPARE(warnings.count(), 1);
    QVERIFY2(warnings.first().first().toString().contains(warning), qPrintable(warnings.first().first().toString()));
    QCOMPARE(errors.count(), 0);
    if (photoError.isEmpty())
        return;

    // A photo cannot be filed into it; the message says why, not "folder not writable".
    emit CRynSystemsLibrary::videoStreamer()->imageCaptured(m_fixture->runtimeData.photoDirectory()
                                                             + QStringLiteral("IMG_0001.jpg"));
    QVERIFY(errors.wait(5000));
    const QString text = errors.first().first().toString();
    // Both the readable reason and the code have to be in the message; the whole text is printed
    // if either is missing.
    QVERIFY2(text.contains(photoError) && text.contains(QStringLiteral("0x60012")), qPrintable(text));
}

// The withdrawal can come after the registration was answered or overtake it. The end result has
// to be the same, only the announcement differs.
void TestInspectionControllers::withdrawnVideoLeavesSurveyAndDisk_data()
{
    QTest::addColumn<bool>("registrationBack");
    QTest::newRow("registration answered") << true;
    QTest::newRow("registration still out") << false;
}

// A recording registered when it ran and found without video afterwards leaves the survey, and
// the project worker deletes its file; the registration's answer announces nothing then.
void TestInspectionControllers::withdrawnVideoLeavesSurveyAndDisk()
{
    QFETCH(bool, registrationBack);
    QVERIFY(m_fixture->openProjectWithSurvey());
    const QString path = m_fixture->runtimeData.videoDirectory() + QStringLiteral("VID_0001.mp4");
    // A real file is needed, since its disappearance is checked below. No recorder runs in this
    // test.
    QVERIFY(GvTest::writeFile(path, QByteArray(600, 'x')));
    MetaDataController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy created(m_fixture->projectService, &CProjectService::surveyVideoCreated);
    QSignalSpy applied(m_fixture->projectService, &CProjectService::changeSetApplied);
    controller.handleVideoRecordingStarted(path);
    // Waiting here lets the answer in. Without the wait no event is processed before
    // withdrawVideo(), so the registration is certain to be still out.
    if (registrationBack) {
        QVERIFY(started.wait(5000));
        QVERIFY(m_fixture->projectXml().contains(QStringLiteral("VID_0001.mp4")));
    }
    controller.withdrawVideo(path);
    // The removal is a change to the project made by the service, so survey, project file and
    // video file are looked at only after changeSetApplied.
    QVERIFY(applied.wait(5000));
    // The service answers the registration once in either row. With the withdrawal first, that
    // answer must not lead to videoRecordingStarted, hence 0 in the next check.
    QCOMPARE(created.count(), 1);
    QCOMPARE(started.count(), registrationBack ? 1 : 0);
    QVERIFY(!m_fixture->projectXml().contains(QStringLiteral("VID_0001.mp4")));
    // The survey held in memory has to agree with the project file.
    QVERIFY(m_fixture->survey->videos().isEmpty());
    QVERIFY(!QFileInfo::exists(path));

    // Without a registration (no survey open) only the file goes.
    m_fixture->runtimeData.setCurrentSurvey(SurveyPtr());
    QVERIFY(GvTest::writeFile(path, QByteArray(600, 'x')));
    controller.handleVideoRecordingStarted(path);
    controller.withdrawVideo(path);
    // No wait this time: with nothing registered the file has to be gone when withdrawVideo()
    // returns.
    QVERIFY(!QFileInfo::exists(path));
}

// A registration the project refuses (written by a newer version) leaves no record to take out:
// the withdrawn file goes all the same, whenever the refusal comes back.
void TestInspectionControllers::withdrawnVideoOfRefusedRegistration_data()
{
    QTest::addColumn<bool>("refusalBack");
    QTest::newRow("refusal answered") << true;
    QTest::newRow("refusal still out") << false;
}

void TestInspectionControllers::withdrawnVideoOfRefusedRegistration()
{
    QFETCH(bool, refusalBack);
    QVERIFY(m_fixture->openProjectWithSurvey());
    // Taken before the current project is exchanged below, so the file lies in the folder of the
    // project that was really opened.
    const QString path = m_fixture->runtimeData.videoDirectory() + QStringLiteral("VID_0002.mp4");
    QVERIFY(GvTest::writeFile(path, QByteArray(600, 'x')));
    MetaDataController controller;
    QSignalSpy created(m_fixture->projectService, &CProjectService::surveyVideoCreated);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    // A survey of another project: the service answers with an error and no record.
    auto stranger = std::make_shared<CSurveyProject>(QStringLiteral("Elsewhere"), QStringLiteral("en_US"), 1);
    // Only the project is exchanged; the current survey still belongs to the first one. This
    // mismatch is what makes the service refuse.
    m_fixture->runtimeData.setCurrentProject(stranger, m_fixture->root + QStringLiteral("Elsewhere/"));
    controller.handleVideoRecordingStarted(path);
    if (refusalBack)
        QVERIFY(created.wait(5000));
    controller.withdrawVideo(path);
    // In this row the refusal arrives after the withdrawal, and the file has to be gone at the
    // latest then.
    if (!refusalBack)
        QVERIFY(created.wait(5000));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(created.first().at(2).value<SurveyVideoPtr>() == nullptr);
    // A refusal that comes back first is reported to the user. Once the video is withdrawn, the
    // late refusal is of no interest and stays silent.
    QCOMPARE(errors.count(), refusalBack ? 1 : 0);
}

void TestInspectionControllers::destructionResetsMediaFolders()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    // Makes sure that the folders were set at all; the checks after the controller's short life in
    // its own scope would otherwise prove nothing.
    QVERIFY(!m_fixture->runtimeData.videoDirectory().isEmpty());
    { CVROInspectionScreenController controller; }
    QVERIFY(m_fixture->runtimeData.photoDirectory().isEmpty());
    QVERIFY(m_fixture->runtimeData.videoDirectory().isEmpty());
}

namespace {

// Gives the tests the storage that holds the device's values, so that a setter call stands in for
// a message from the device. The library instance keeps ownership.
Ryn::SystemControl::CSystemDataStorage *dataStorage()
{
    return CRynSystemsLibraryPrivate::instance()->systemDataStorage();
}

// Compares with an absolute tolerance, which also works against 0.0, where a relative comparison
// breaks down. At 1e-9 it is strict enough to tell conversion factors apart: 2.5 m times 3.2808 is
// 8.202, while 3.28084 would give 8.2021 and fail.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

} // namespace

void TestInspectionControllers::laserDistance_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("distance");
    QTest::newRow("off") << int(Ryn::SystemTypes::DistanceLaserStateOff) << false << false << 0.0;
    QTest::newRow("powering on") << int(Ryn::SystemTypes::DistanceLaserStatePoweringOn) << false << false << 0.0;
    QTest::newRow("on, metres") << int(Ryn::SystemTypes::DistanceLaserStateOn) << false << true << 2.5;
    QTest::newRow("on, feet") << int(Ryn::SystemTypes::DistanceLaserStateOn) << true << true << 8.202;
}

void TestInspectionControllers::laserDistance()
{
    QFETCH(int, state);
    QFETCH(bool, imperial);
    QFETCH(bool, valid);
    QFETCH(double, distance);
    m_fixture->settings.setDistanceMeasurement(CSettings::DistanceMeasurementLaser);
    m_fixture->settings.setUseImperialUnits(imperial);
    // Built before the storage is filled, so the values can reach it only through change
    // notifications.
    CYQInspectionScreenController controller;
    dataStorage()->setDistanceLaserReadout(2.5);
    dataStorage()->setDistanceLaserState(Ryn::SystemTypes::DistanceLaserState(state));
    QCOMPARE(controller.distanceMeasurementValid(), valid);
    // A laser yields a single distance, so the lower and the upper bound are the same.
    QVERIFY(near(controller.lowerMeasuredDistance(), distance));
    QVERIFY(near(controller.upperMeasuredDistance(), distance));
}

// Feet are not the plain conversion here: 3 m would be 9.84 ft but is shown as 10.0, and 5 m would
// be 16.40 ft but is shown as 16.5.
void TestInspectionControllers::cameraDistance_data()
{
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::newRow("metres") << false << 3.0 << 5.0;
    QTest::newRow("feet from the range table") << true << 10.0 << 16.5;
}

void TestInspectionControllers::cameraDistance()
{
    QFETCH(bool, imperial);
    QFETCH(double, lower);
    QFETCH(double, upper);
    m_fixture->settings.setDistanceMeasurement(CSettings::DistanceMeasurementCamera);
    m_fixture->settings.setUseImperialUnits(imperial);
    CYQInspectionScreenController controller;
    dataStorage()->setCameraLowerDistanceRange(3.0);
    dataStorage()->setCameraUpperDistanceRange(5.0);
    dataStorage()->setCameraDistanceRangesValid(true);
    // Valid ranges alone are not enough; the measurement has to be enabled too. The next two lines
    // show that enabling it completes the condition.
    QVERIFY(!controller.distanceMeasurementValid());
    dataStorage()->setCameraDistanceMeasurementEnabled(true);
    QVERIFY(controller.distanceMeasurementValid());
    QVERIFY(near(controller.lowerMeasuredDistance(), lower));
    QVERIFY(near(controller.upperMeasuredDistance(), upper));
}

// When the ranges turn invalid, the validity changes but the last distances stay at 3.0 and 5.0.
// Users of these values therefore have to look at the validity as well.
void TestInspectionControllers::cameraRangesTurningInvalidKeepDistances()
{
    m_fixture->settings.setDistanceMeasurement(CSettings::DistanceMeasurementCamera);
    dataStorage()->setCameraDistanceMeasurementEnabled(true);
    dataStorage()->setCameraLowerDistanceRange(3.0);
    dataStorage()->setCameraUpperDistanceRange(5.0);
    dataStorage()->setCameraDistanceRangesValid(true);
    // Built after the storage was filled, so the controller has to pick up the present values by
    // itself; no change signal will tell it.
    CYQInspectionScreenController controller;
    QVERIFY(controller.distanceMeasurementValid());
    QSignalSpy validity(&controller, &CYQInspectionScreenController::distanceMeasurementValidChanged);
    dataStorage()->setCameraDistanceRangesValid(false);
    QCOMPARE(validity.count(), 1);
    QVERIFY(near(controller.lowerMeasuredDistance(), 3.0));
    QVERIFY(near(controller.upperMeasuredDistance(), 5.0));
}

// A listener must learn that the measurement is no longer valid before the distances change, or it
// would briefly take the new distances for a measurement.
void TestInspectionControllers::switchingOffSignalsValidityFirst()
{
    m_fixture->settings.setDistanceMeasurement(CSettings::DistanceMeasurementCamera);
    dataStorage()->setCameraDistanceMeasurementEnabled(true);
    dataStorage()->setCameraLowerDistanceRange(3.0);
    dataStorage()->setCameraUpperDistanceRange(5.0);
    dataStorage()->setCameraDistanceRangesValid(true);
    CYQInspectionScreenController controller;
    // Sender and receiver share a thread, so the lambdas run directly during the emit and the list
    // shows the true order.
    QStringList order;
    connect(&controller, &CYQInspectionScreenController::distanceMeasurementValidChanged, this,
            [&] { order << QStringLiteral("valid"); });
    connect(&controller, &CYQInspectionScreenController::lowerMeasuredDistanceChanged, this,
            [&] { order << QStringLiteral("lower"); });
    connect(&controller, &CYQInspectionScreenController::upperMeasuredDistanceChanged, this,
            [&] { order << QStringLiteral("upper"); });
    dataStorage()->setCameraDistanceMeasurementEnabled(false);
    // The list is compared as a whole, so a repeated signal fails the test just as a wrong order
    // does.
    QCOMPARE(order, QStringList({QStringLiteral("valid"), QStringLiteral("lower"), QStringLiteral("upper")}));
}

// In feet the scale ends at a full ten above the converted range: 30 m are 98.4 ft and give 100,
// 50 m are 164.0 ft and give 170.
void TestInspectionControllers::maximumRange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<double>("maximum");
    QTest::newRow("camera 30 m") << int(CSettings::DistanceMeasurementCamera) << false << 30.0;
    QTest::newRow("camera 30 m in feet") << int(CSettings::DistanceMeasurementCamera) << true << 100.0;
    QTest::newRow("laser 50 m") << int(CSettings::DistanceMeasurementLaser) << false << 50.0;
    QTest::newRow("laser 50 m in feet") << int(CSettings::DistanceMeasurementLaser) << true << 170.0;
}

void TestInspectionControllers::maximumRange()
{
    QFETCH(int, mode);
    QFETCH(bool, imperial);
    QFETCH(double, maximum);
    m_fixture->settings.setUseImperialUnits(imperial);
    // Starts with the other source, so that the later switch to the wanted one is a real change
    // and not a repeated setting.
    m_fixture->settings.setDistanceMeasurement(mode == int(CSettings::DistanceMeasurementCamera)
                                                   ? CSettings::DistanceMeasurementLaser
                                                   : CSettings::DistanceMeasurementCamera);
    // The two ranges differ, so a maximum taken from the wrong source would be noticed.
    CRynSystemsLibraryPrivate::instance()->systemCapsStorage()->setCameraDistanceMeasurementRange(30.0);
    CRynSystemsLibraryPrivate::instance()->systemCapsStorage()->setLaserDistanceMeasurementRange(50.0);
    CYQInspectionScreenController controller;
    QSignalSpy changed(&controller, &CYQInspectionScreenController::maximumDistanceMeasurementRangeChanged);
    // Switching the measurement source recomputes the scale.
    m_fixture->settings.setDistanceMeasurement(mode);
    // The number of signals is left open; what counts is that there was one and that the value is
    // right afterwards.
    QVERIFY(changed.count() >= 1);
    QVERIFY(near(controller.maximumDistanceMeasurementRange(), maximum));
}

// Supplies main() with an application object, which the event loop and the waits depend on. The
// moc file has to follow the class, as Q_OBJECT is used in a source file.
QTEST_MAIN(TestInspectionControllers)
#include "tst_inspectioncontrollers.moc"
