// The media view's controller: what it shows for a URL, the neighbour after a deletion, what a
// deletion does to the disk, the survey and the camera's list, frames saved from videos, where a
// camera file is downloaded to, and the time texts.

#include "gallerytesting.h"
#include "mediaviewscreencontroller.h"
#include "remotegallerymodel.h"
#include "surveygallerymodeldataprovider.h"

#include "media/mediadirectories.h"
#include "messages/messagetables.h"
#include "multimedia/multimediatypes.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace GalleryTesting;

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so a
// test may delete files, close the project or change settings without touching the next. The
// fixture holds the same small project twice, as files in a temporary folder and as a survey in
// memory, which lets a test tell a removal from the list apart from one on the disk.
class tst_MediaView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void urlKinds_data();
    void urlKinds();
    void captureOnlyForTheProjectsMedia();
    void timeText_data();
    void timeText();
    void sameProviderChangesNothing();
    void deletingMovesToTheNeighbour_data();
    void deletingMovesToTheNeighbour();
    void projectMediaAreRemovedOnlyThroughTheSurvey();
    void filesOutsideProjectsLeaveTheDisk();
    void failedRemovalIsReportedAndKeepsTheItem();
    void cameraFilesGoFromTheListAndWaitForTheGallery();
    void downloadFolders_data();
    void downloadFolders();
    void savedFrameIsFiledIntoTheSurvey();
    void reservedFrameNameGoesWhenTheSaveFails();
    void failedFrameSaveIsTold_data();
    void failedFrameSaveIsTold();

private:
    // Ends in a slash, so the tests append relative paths such as "Photos/a.jpg" directly.
    QString projectPath() const { return m_dir->path() + QStringLiteral("/Elm Road/"); }
    CServiceRegistry services() const;

    // The raw pointers are owned by the fixture: init() creates them and cleanup() deletes them.
    // Controllers borrow them through services() and are locals of the tests, so they are gone
    // before cleanup() runs.
    QTemporaryDir *m_dir = nullptr;
    CSettings *m_settings = nullptr;
    CAppRuntimeData *m_runtime = nullptr;
    CMediaDirectories *m_directories = nullptr;
    SurveyProjectPtr m_project;
    // Shared by the provider and the tests: what the provider removes can be read back here.
    std::shared_ptr<CSurveyMediaChangeSet> m_changeSet;
    std::shared_ptr<CSurveyGalleryModelDataProvider> m_provider;
};

void tst_MediaView::init()
{
    m_dir = new QTemporaryDir;
    m_settings = new CSettings;
    m_settings->setWorkType(CSettings::WorkWithProjects);
    m_runtime = new CAppRuntimeData;
    // Is handed the settings and the runtime data, so both must exist first, and cleanup() deletes
    // it before them.
    m_directories = new CMediaDirectories(m_settings, m_runtime);
    m_project = project(QStringLiteral("Elm Road"),
                        {survey(QStringLiteral("MH1"), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
                                {QStringLiteral("v.mp4")})});
    // The files match the survey's entries by folder and name. One byte is enough, as the tests
    // look at paths and existence and do not decode the media.
    for (const QString &file : {QStringLiteral("Photos/a.jpg"), QStringLiteral("Photos/b.jpg"), QStringLiteral("Videos/v.mp4")})
        QVERIFY(GvTest::writeFile(projectPath() + file, "x"));
    m_runtime->setCurrentProject(m_project, projectPath());
    m_changeSet = std::make_shared<CSurveyMediaChangeSet>(m_project);
    m_provider = std::make_shared<CSurveyGalleryModelDataProvider>();
    m_provider->setBasePath(projectPath());
    // The lists carry one entry for each of the two photos and one for the video. In the resulting
    // order the video comes first: index 0 is v.mp4, 1 is a.jpg and 2 is b.jpg. The index
    // expectations of the deletion tests rest on this.
    m_provider->setMediaSource(m_changeSet, m_project->surveys().first(), {0, 0}, {0});
}

void tst_MediaView::cleanup()
{
    // The provider goes before the change set it was given, and the project is withdrawn from the
    // runtime data while the objects around it still exist.
    m_provider.reset();
    m_changeSet.reset();
    m_runtime->setCurrentProject(nullptr, QString());
    delete m_directories;
    delete m_runtime;
    delete m_settings;
    // Deleted last, since this removes the folder with the project's files from the disk.
    delete m_dir;
}

CServiceRegistry tst_MediaView::services() const
{
    // Services not set here keep their defaults; the controller is tested with these three alone.
    CServiceRegistry services;
    services.settings = m_settings;
    services.appRuntimeData = m_runtime;
    services.mediaDirectories = m_directories;
    return services;
}

void tst_MediaView::urlKinds_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("photo");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("remote");
    QTest::newRow("video") << QUrl::fromLocalFile(QStringLiteral("/m/clip.mp4")) << false << true << false;
    // The kind comes from the file suffix, compared without regard to case.
    QTest::newRow("photo in capitals") << QUrl::fromLocalFile(QStringLiteral("/m/A.JPG")) << true << false << false;
    QTest::newRow("png") << QUrl::fromLocalFile(QStringLiteral("/m/a.png")) << true << false << false;
    QTest::newRow("other") << QUrl::fromLocalFile(QStringLiteral("/m/notes.txt")) << false << false << false;
    // fromLocalFile() encodes the hash, so it stays part of the path. Taken as the start of a
    // fragment it would cut off the suffix and leave the kind unknown.
    QTest::newRow("name with a hash") << QUrl::fromLocalFile(QStringLiteral("/m/#1.mp4")) << false << true << false;
    // Being remote is independent of the kind: a camera photo is reported as both.
    QTest::newRow("camera") << QUrl(QStringLiteral("http://192.72.1.1/SD/DCIM/A.JPG")) << true << false << true;
    QTest::newRow("none") << QUrl() << false << false << false;
}

void tst_MediaView::urlKinds()
{
    QFETCH(QUrl, url);
    QFETCH(bool, photo);
    QFETCH(bool, video);
    QFETCH(bool, remote);
    // The extra parentheses are needed: without them the line would declare a function named
    // controller. The empty registry shows that sorting URLs into kinds needs no services.
    CMediaViewScreenController controller((CServiceRegistry()));
    controller.setFileUrl(url);
    QCOMPARE(controller.photoUrl(), photo ? url : QUrl());
    QCOMPARE(controller.videoUrl(), video ? url : QUrl());
    QCOMPARE(controller.remoteMediaDisplayed(), remote);
}

void tst_MediaView::captureOnlyForTheProjectsMedia()
{
    CMediaViewScreenController controller(services());
    QSignalSpy changed(&controller, &CMediaViewScreenController::fileUrlChanged);
    // With a project open, a file outside its folder allows neither a capture nor a download.
    controller.setFileUrl(QUrl::fromLocalFile(QStringLiteral("/elsewhere/other.mp4")));
    QVERIFY(!controller.photoCaptureAllowed());
    QVERIFY(!controller.fileDownloadAllowed());
    controller.setFileUrl(QUrl::fromLocalFile(projectPath() + QStringLiteral("Videos/v.mp4")));
    QVERIFY(controller.photoCaptureAllowed());
    // The same URL again is no change, so the two different URLs account for the two signals.
    controller.setFileUrl(QUrl::fromLocalFile(projectPath() + QStringLiteral("Videos/v.mp4")));
    QCOMPARE(changed.count(), 2);

    // Once no project is open, the outside file refused above allows both actions.
    m_runtime->setCurrentProject(nullptr, QString());
    CMediaViewScreenController free(services());
    free.setFileUrl(QUrl::fromLocalFile(QStringLiteral("/elsewhere/other.mp4")));
    QVERIFY(free.photoCaptureAllowed());
    QVERIFY(free.fileDownloadAllowed());
}

void tst_MediaView::timeText_data()
{
    QTest::addColumn<qlonglong>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qlonglong(0) << QStringLiteral("00:00");
    QTest::newRow("59.4 s") << qlonglong(59400) << QStringLiteral("00:59");
    // The milliseconds are rounded to whole seconds before minutes are split off: 59500 gives 60 s
    // and so 01:00. Rounding after the split would show 00:60.
    QTest::newRow("59.5 s carries into the minute") << qlonglong(59500) << QStringLiteral("01:00");
    QTest::newRow("61 s") << qlonglong(61000) << QStringLiteral("01:01");
    // 119600 ms round to 120 s, which is 2 minutes and 0 seconds.
    QTest::newRow("119.6 s") << qlonglong(119600) << QStringLiteral("02:00");
    // 6000000 ms are 6000 s. Minutes run past 59 without an hours field, so the text grows by a
    // digit.
    QTest::newRow("100 minutes") << qlonglong(6000000) << QStringLiteral("100:00");
}

void tst_MediaView::timeText()
{
    QFETCH(qlonglong, ms);
    QFETCH(QString, text);
    QCOMPARE(CMediaViewScreenController::timeText(ms), text);
}

void tst_MediaView::sameProviderChangesNothing()
{
    CMediaViewScreenController controller((CServiceRegistry()));
    QSignalSpy changed(&controller, &CMediaViewScreenController::modelDataProviderChanged);
    controller.setModelDataProvider(galleryDataProviderToVariant(m_provider));
    // This is a second variant around the same provider, so the provider inside is what has to be
    // compared.
    controller.setModelDataProvider(galleryDataProviderToVariant(m_provider));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller.galleryModel()->rowCount(), 3);
    // A variant that holds no provider counts as having none: the model is emptied and the change
    // is announced.
    controller.setModelDataProvider(QVariant(QStringLiteral("nothing")));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(controller.galleryModel()->rowCount(), 0);
    // There was no provider before either, so an empty variant changes nothing more.
    controller.setModelDataProvider(QVariant());
    QCOMPARE(changed.count(), 2);
}

void tst_MediaView::deletingMovesToTheNeighbour_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("newIndex");
    QTest::addColumn<QString>("newFile");
    // Deleting b.jpg at index 2 leaves v.mp4 and a.jpg; index 2 no longer exists, so the view
    // steps back to 1, a.jpg.
    QTest::newRow("last of three") << 3 << 2 << 1 << QStringLiteral("Photos/a.jpg");
    // With v.mp4 gone the rest moves up, so index 0 stays and now names a.jpg.
    QTest::newRow("first of three") << 3 << 0 << 0 << QStringLiteral("Photos/a.jpg");
    QTest::newRow("middle of three") << 3 << 1 << 1 << QStringLiteral("Photos/b.jpg");
    // The list is empty afterwards, which is shown as index -1 and an empty URL.
    QTest::newRow("the only one") << 1 << 0 << -1 << QString();
}

void tst_MediaView::deletingMovesToTheNeighbour()
{
    QFETCH(int, items);
    QFETCH(int, index);
    QFETCH(int, newIndex);
    QFETCH(QString, newFile);
    // Photos are taken off the end until the wanted number is left. For one item the loop runs
    // twice, removing b.jpg and then a.jpg, and v.mp4 remains. The photo list is read anew on each
    // pass because the removal changes it.
    while (m_provider->count(-1) > items)
        m_provider->removePhoto(m_changeSet->surveyPhotos(m_project->surveys().first()).last());
    CMediaViewScreenController controller(services());
    controller.setModelDataProvider(galleryDataProviderToVariant(m_provider));
    controller.setCurrentMediaIndex(index);
    // Index and URL are set separately, so the URL is taken from the provider at that index to
    // make both name the same item.
    controller.setFileUrl(m_provider->fileUrl(-1, index));
    QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteDone));
    QCOMPARE(controller.currentMediaIndex(), newIndex);
    QCOMPARE(controller.fileUrl(), newFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(projectPath() + newFile));
    QCOMPARE(m_provider->count(-1), items - 1);
}

// Inside an open project only the survey gallery removes media, so the project file stays true.
void tst_MediaView::projectMediaAreRemovedOnlyThroughTheSurvey()
{
    const QUrl photo = QUrl::fromLocalFile(projectPath() + QStringLiteral("Photos/a.jpg"));
    {
        CMediaViewScreenController controller(services());
        controller.setModelDataProvider(galleryDataProviderToVariant(m_provider));
        // Index 1 is a.jpg, because the video comes first in the list.
        controller.setCurrentMediaIndex(1);
        controller.setFileUrl(photo);
        QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteDone));
        // The removal is noted in the change set while the file itself stays on the disk.
        QCOMPARE(m_changeSet->removedPhotos().size(), 1);
        QVERIFY(QFile::exists(photo.toLocalFile()));
    }
    // From the folder gallery (no survey provider) the project's file is refused.
    CMediaViewScreenController controller(services());
    const QUrl video = QUrl::fromLocalFile(projectPath() + QStringLiteral("Videos/v.mp4"));
    controller.setFileUrl(video);
    // A refusal leaves everything as it was: the view keeps its URL and the file stays.
    QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteRefused));
    QCOMPARE(controller.fileUrl(), video);
    QVERIFY(QFile::exists(video.toLocalFile()));
}

void tst_MediaView::filesOutsideProjectsLeaveTheDisk()
{
    // The folder lies beside the project folder, inside the same temporary directory.
    const QString loose = m_dir->path() + QStringLiteral("/loose/x.jpg");
    QVERIFY(GvTest::writeFile(loose, "x"));
    {
        // A project is open, but the file is none of its.
        CMediaViewScreenController controller(services());
        controller.setFileUrl(QUrl::fromLocalFile(loose));
        QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteDone));
        QVERIFY(!QFile::exists(loose));
        // Without a provider there is no neighbour to move to, so the view ends up empty.
        QCOMPARE(controller.fileUrl(), QUrl());
        QCOMPARE(controller.currentMediaIndex(), -1);
    }
    // The first half deleted the file, so it is written again for the case without an open
    // project.
    QVERIFY(GvTest::writeFile(loose, "x"));
    m_runtime->setCurrentProject(nullptr, QString());
    CMediaViewScreenController controller(services());
    controller.setFileUrl(QUrl::fromLocalFile(loose));
    QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteDone));
    QVERIFY(!QFile::exists(loose));
}

void tst_MediaView::failedRemovalIsReportedAndKeepsTheItem()
{
    m_runtime->setCurrentProject(nullptr, QString());
    CMediaViewScreenController controller(services());
    // No such file was created, so removing it from the disk has to fail.
    const QUrl gone = QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/gone.jpg"));
    controller.setCurrentMediaIndex(0);
    controller.setFileUrl(gone);
    QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteFailed));
    QCOMPARE(controller.fileUrl(), gone);
    // After a failure neither index nor URL moves, so the view still shows the item that was not
    // deleted.
    QCOMPARE(controller.currentMediaIndex(), 0);
    controller.setFileUrl(QUrl());
    // With no file shown there is nothing to delete, and that too is reported as a failure rather
    // than as done.
    QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteFailed));
}

namespace {

// Ends in a slash, so a file's URL is this text followed by its name.
const QString CameraFolder = QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/");

Ryn::Multimedia::CRemoteFileInfo cameraFile(const QString &name)
{
    // The type follows from the suffix, so the names given by the tests decide between photo and
    // video.
    const auto type = name.endsWith(QLatin1String(".mp4")) ? Ryn::RemoteMediaTypes::FileTypeVideo
                                                           : Ryn::RemoteMediaTypes::FileTypePhoto;
    return Ryn::Multimedia::CRemoteFileInfo(name, CameraFolder + name, QDateTime(QDate(2026, 5, 4), QTime(9, 0)),
                                            1000, type);
}

} // namespace

// The camera gallery deletes on the camera after the view has closed; until then the file only
// leaves the list. Without the camera's list nothing claims to have deleted a camera file.
void tst_MediaView::cameraFilesGoFromTheListAndWaitForTheGallery()
{
    auto camera = std::make_shared<CRemoteGalleryModelDataProvider>();
    camera->setFileList({cameraFile(QStringLiteral("a.jpg")), cameraFile(QStringLiteral("b.jpg")),
                         cameraFile(QStringLiteral("v.mp4"))},
                        {0, 0, 0});
    CMediaViewScreenController controller(services());
    controller.setModelDataProvider(galleryDataProviderToVariant(camera));
    // The files were all filed under 0 above, so this is the list in which index 1 means b.jpg.
    controller.setModelId(0);
    controller.setCurrentMediaIndex(1);
    controller.setFileUrl(camera->fileUrl(0, 1));
    QVERIFY(controller.remoteMediaDisplayed());
    QCOMPARE(controller.deleteFile(), int(CMediaViewScreenController::DeleteDone));
    // The deletion is queued as the file's full URL, for whoever carries it out later.
    QCOMPARE(camera->pendingDeletionUrls(), QStringList{CameraFolder + QStringLiteral("b.jpg")});
    QCOMPARE(camera->count(0), 2);
    QCOMPARE(controller.currentMediaIndex(), 1);
    // The list is now a.jpg and v.mp4, so index 1 names the video. The kind has to be worked out
    // again with the new URL, which the next check confirms.
    QCOMPARE(controller.fileUrl(), QUrl(CameraFolder + QStringLiteral("v.mp4")));
    QCOMPARE(controller.videoUrl(), controller.fileUrl());

    CMediaViewScreenController elsewhere(services());
    elsewhere.setModelDataProvider(galleryDataProviderToVariant(m_provider));
    elsewhere.setFileUrl(QUrl(CameraFolder + QStringLiteral("a.jpg")));
    // This controller holds the survey's provider, which does not list the camera file, so it
    // refuses. The camera's list keeps its two entries.
    QCOMPARE(elsewhere.deleteFile(), int(CMediaViewScreenController::DeleteRefused));
    QCOMPARE(elsewhere.fileUrl(), QUrl(CameraFolder + QStringLiteral("a.jpg")));
    QCOMPARE(camera->count(0), 2);
}

// Which copy on the tablet a download would replace: in the runtime folders without a chosen
// folder, else in the chosen one; a file on the tablet is no download.
void tst_MediaView::downloadFolders_data()
{
    // A row gives either a full camera URL or a path relative to the project. The destination is
    // relative to the temporary directory, and an empty one means that no folder was chosen.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("replaces");
    QTest::newRow("photo, runtime folder") << CameraFolder + QStringLiteral("a.jpg") << QString() << true;
    // The kind selects the runtime folder: v.mp4 is looked for in Videos, where init() wrote it,
    // and photos in Photos.
    QTest::newRow("video, runtime folder") << CameraFolder + QStringLiteral("v.mp4") << QString() << true;
    QTest::newRow("new photo, runtime folder") << CameraFolder + QStringLiteral("c.jpg") << QString() << false;
    // The chosen folder holds b.jpg alone. The a.jpg in the runtime folder does not count, as the
    // download would not go there.
    QTest::newRow("photo, chosen folder") << CameraFolder + QStringLiteral("a.jpg") << QStringLiteral("chosen/") << false;
    QTest::newRow("photo there, chosen folder") << CameraFolder + QStringLiteral("b.jpg") << QStringLiteral("chosen/") << true;
    // The file does exist in the photo folder, yet nothing is reported, because it is not fetched
    // from the camera.
    QTest::newRow("a file on the tablet") << QStringLiteral("Photos/a.jpg") << QString() << false;
}

void tst_MediaView::downloadFolders()
{
    QFETCH(QString, shown);
    QFETCH(QString, destination);
    QFETCH(bool, replaces);
    // init() leaves both runtime folders unset, so they are pointed at the project's folders here.
    m_runtime->setPhotoDirectory(projectPath() + QStringLiteral("Photos/"));
    m_runtime->setVideoDirectory(projectPath() + QStringLiteral("Videos/"));
    QVERIFY(GvTest::writeFile(m_dir->path() + QStringLiteral("/chosen/b.jpg"), "x"));
    const QUrl url = shown.startsWith(QLatin1String("http")) ? QUrl(shown) : QUrl::fromLocalFile(projectPath() + shown);
    const QString folder = destination.isEmpty() ? QString() : m_dir->path() + QLatin1Char('/') + destination;
    CMediaViewScreenController controller(services());
    controller.setFileUrl(url);
    // The answer names the camera URL being downloaded, not the path of the copy it would replace.
    QCOMPARE(controller.queryFilesToBeOverwrittenByDownload(folder),
             replaces ? QStringList{url.toString()} : QStringList());
}

void tst_MediaView::savedFrameIsFiledIntoTheSurvey()
{
    CMediaViewScreenController controller(services());
    controller.setModelDataProvider(galleryDataProviderToVariant(m_provider));
    QSignalSpy created(&controller, &CMediaViewScreenController::photoCreated);
    // The test does not write this file; the path handed to the controller is all that the filing
    // goes by here.
    const QString frame = projectPath() + QStringLiteral("Photos/frame.png");
    controller.onVideoPlayerImageCaptured(frame);
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.first().at(0).toString(), frame);
    QCOMPARE(m_provider->count(-1), 4);
    // The new photo is added behind the three existing items, at index 3, and is stored relative
    // to the project folder.
    QCOMPARE(m_provider->mediaPath(3), QStringLiteral("Photos/frame.png"));
    // The same name again replaces the entry.
    controller.onVideoPlayerImageCaptured(frame);
    QCOMPARE(m_provider->count(-1), 4);
    // A frame saved outside the project folder is no medium of it.
    controller.onVideoPlayerImageCaptured(m_dir->path() + QStringLiteral("/elsewhere.png"));
    QCOMPARE(m_provider->count(-1), 4);
    // The frame outside the project is still announced, so three captures give three signals
    // although the survey gained a single entry.
    QCOMPARE(created.count(), 3);
}

void tst_MediaView::reservedFrameNameGoesWhenTheSaveFails()
{
    CMediaViewScreenController controller(services());
    controller.setFileUrl(QUrl::fromLocalFile(projectPath() + QStringLiteral("Videos/v.mp4")));
    // Asking for a name also creates the file, which keeps the name taken until the frame is
    // written.
    const QString name = controller.createPhotoFileName();
    QVERIFY(name.startsWith(projectPath() + QStringLiteral("Photos/")));
    QVERIFY(name.endsWith(QLatin1String(".png")));
    QVERIFY(QFile::exists(name));
    // The error ends the capture, so the placeholder must go; left behind, it would look like a
    // photo in the project's folder.
    controller.onVideoPlayerErrorOccurred(Ryn::MultimediaTypes::PlaybackErrorImageCaptureFileAccess);
    QVERIFY(!QFile::exists(name));

    // Without a project and without a last photo folder, beside the video.
    m_runtime->setCurrentProject(nullptr, QString());
    m_settings->setWorkType(CSettings::WorkWithDefaultDirectories);
    // The suffix follows the chosen photo format, so this name ends in .jpg.
    m_settings->setPhotoFileFormat(CSettings::PhotoFileFormatJPEG);
    const QString loose = m_dir->path() + QStringLiteral("/clips/c.mp4");
    QVERIFY(GvTest::writeFile(loose, "x"));
    controller.setFileUrl(QUrl::fromLocalFile(loose));
    const QString beside = controller.createPhotoFileName();
    QVERIFY2(beside.startsWith(m_dir->path() + QStringLiteral("/clips/")), qPrintable(beside));
    QVERIFY(beside.endsWith(QLatin1String(".jpg")));
}

void tst_MediaView::failedFrameSaveIsTold_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("storageFull");
    QTest::newRow("not written") << int(Ryn::MultimediaTypes::PlaybackErrorImageCaptureFileAccess) << false;
    QTest::newRow("no frame") << int(Ryn::MultimediaTypes::PlaybackErrorImageCaptureInternal) << false;
    QTest::newRow("storage full") << int(Ryn::MultimediaTypes::PlaybackErrorImageCaptureStorageFull) << true;
}

// A frame that was not saved is told once, a full storage in the live Photo's words and code; the
// screen tells any other failure in its own.
void tst_MediaView::failedFrameSaveIsTold()
{
    QFETCH(int, error);
    QFETCH(bool, storageFull);
    CMediaViewScreenController controller(services());
    controller.setFileUrl(QUrl::fromLocalFile(projectPath() + QStringLiteral("Videos/v.mp4")));
    QSignalSpy failed(&controller, &CMediaViewScreenController::photoCaptureFailed);
    // Without a player the name stays reserved, as while a capture runs.
    controller.takePhoto();
    QCOMPARE(failed.count(), 0);
    // The project's own photos are .jpg files, so the filter finds just the reserved name.
    const QStringList reserved = QDir(projectPath() + QStringLiteral("Photos")).entryList({QStringLiteral("*.png")});
    QCOMPARE(reserved.size(), 1);
    controller.onVideoPlayerErrorOccurred(error);
    QCOMPARE(failed.count(), 1);
    const QString message = failed.first().first().toString();
    if (storageFull) {
        QCOMPARE(message, streamingErrorMessage(Ryn::MultimediaTypes::StreamingErrorImageCaptureStorageFull));
        QVERIFY2(message.startsWith(QStringLiteral("The photo was not saved because the storage of the tablet is full")),
                 qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("0x10007")), qPrintable(message));
    } else {
        // An empty message tells the screen to use its own words for the failure.
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }
    QVERIFY(!QFile::exists(projectPath() + QStringLiteral("Photos/") + reserved.first()));
    // A capture error without a capture of this screen's is not its to tell.
    controller.onVideoPlayerErrorOccurred(error);
    QCOMPARE(failed.count(), 1);
}

QTEST_GUILESS_MAIN(tst_MediaView)
#include "tst_mediaview.moc"
