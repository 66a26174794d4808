// The camera gallery and the camera download against the camera simulator: the card's files
// through the Rillcam storage logic and its command runner, a project of the real project
// service on a temporary root. File states, selections, downloads into the survey's folders
// (videos with their rotation reset), replaced files, free space, the progress screen's
// controller, and deletions on the camera, refused or failed.

#include "gallerytesting.h"
#include "mediadownloadhandler.h"
#include "mediadownloadscreencontroller.h"
#include "remotegalleryscreencontroller.h"
#include "surveygalleryscreencontroller.h"

#include "filelistselectionmodel.h"
#include "filelistselectionscreencontroller.h"

#include "cameramedia.h"
#include "camerasimulator.h"
#include "communication/peeraddress.h"
#include "families/rillcam/vexacommandrunner.h"
#include "families/rillcam/xwremotemediastoragelogic.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "files/filesystemhelpers.h"
#include "media/mediadirectories.h"
#include "projectservice.h"
#include "projectxml.h"
#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/remotemediastorage.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <time.h>

using namespace GalleryTesting;
using Gv::Simulators::CameraMedia;
using Gv::Simulators::CameraSimulator;
using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::Multimedia::CAbstractMediaDownload;
using Ryn::Multimedia::CRemoteFileInfo;
using Ryn::Multimedia::CRemoteMediaStorage;
namespace RemoteMediaTypes = Ryn::RemoteMediaTypes;

namespace {

// An upper bound in milliseconds for the waits on the simulator and the project service. A wait
// ends as soon as its signal or condition comes, so a generous limit costs time only in a run that
// fails.
constexpr int Wait = 30000;

// Builds a fault that is switched on. What the value means depends on the fault it is set for: the
// slow-body tests pass a pair such as 65536/20, the cut-connection test a byte position, and
// others leave it empty. Fields not set here keep their defaults, so a test that needs another
// one, such as remaining, sets it on the result.
CameraSimulator::FaultSwitch faultSwitch(const QString &value = QString())
{
    CameraSimulator::FaultSwitch state;
    state.on = true;
    state.value = value;
    return state;
}

// Gives an empty array for a file that is missing or cannot be opened, the same as for an empty
// one. The polling helpers rely on this: they may read project.xml while it is being replaced and
// simply try again. A comparison with the camera's data still fails for a missing file, as that
// data is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a list entry without asking the simulator. The time is the moment of the call, so two
// entries made in a row may differ in time, and a tablet file written earlier is slightly older
// than its entry. Tests that depend on exact times build their CRemoteFileInfo themselves.
CRemoteFileInfo cameraFile(const QString &name, qint64 size, RemoteMediaTypes::FileType type)
{
    return CRemoteFileInfo(name, QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/") + name,
                           QDateTime::currentDateTime(), size, type);
}

// One volume per folder, with the free bytes the test gives.
FileSystemHelpersPrivate::VolumeLookup volumes(const QHash<QString, qint64> &freeByFolder)
{
    // The hash is captured by value because the callers pass a temporary, and a handler may keep
    // the lookup and call it long after that temporary is gone.
    return [freeByFolder](const QString &path) {
        FileSystemHelpersPrivate::VolumeInfo volume;
        // Cleaning the path drops a trailing slash, so a folder given as Photos/ and one given as
        // Photos find the same entry. The keys of the hash must be clean paths too, which is why
        // the callers build them with QDir::cleanPath.
        const QString folder = QDir::cleanPath(path);
        // Folders that are not in the hash share one volume called other, with 0 bytes free. An
        // empty hash therefore means a tablet on which nothing fits, which tooLittleSpaceIsTold
        // uses.
        volume.key = freeByFolder.contains(folder) ? folder : QStringLiteral("other");
        volume.bytesAvailable = freeByFolder.value(folder, 0);
        return volume;
    };
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a test with data
// rows around each row. Camera, settings, project and folders are thus new for each row, and only
// the library instance lives for the whole run. A typical test lists the card with listCard(),
// selects files, starts a download and then compares the tablet's folder, the project file and the
// states the gallery shows with what the simulator holds.
class tst_CameraGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void errorTexts_data();
    void errorTexts();
    void fileStates_data();
    void fileStates();
    void copiesByNameSizeAndTime_data();
    void copiesByNameSizeAndTime();
    void foreignFilesAreNeverDownloaded();
    void listsTheCardWithStates();
    void selectsByProjectAndToday();
    void thumbnailsComeFromTheCamera();
    void downloadsIntoTheSurveyFolders();
    void cancelledDownloadKeepsReplacedFile();
    void differentFileOfTakenNameIsKeptBeside_data();
    void differentFileOfTakenNameIsKeptBeside();
    void cutConnectionIsResumed();
    void freeSpace_data();
    void freeSpace();
    void tooLittleSpaceIsTold();
    void fileThatCannotBeReplacedIsTold();
    void unknownAndSkippedFilesStartNothing();
    void destinationsBySuffix();
    void hostileNamesStayInTheFolder();
    void progressScreenWithoutDownload();
    void progressScreenTellsTransmissionFailure();
    void deletesOnTheCamera();
    void failedDeletionIsShown();
    void refusedDeletionIsShown();
    void secondDownloadIsRefused();
    void notifyPhotoCreatedRecordsInTheSurvey();
    void keptBothMessageFollowsTheCount();
    void downloadedFileStaysOnTheTablet_data();
    void downloadedFileStaysOnTheTablet();
    void cameraFileOfAListedNameIsListedBeside_data();
    void cameraFileOfAListedNameIsListedBeside();
    void cameraTimeTheTabletsZoneSkipsIsKept();
    void changedCopyIsReplacedOnlyWhenTicked_data();
    void changedCopyIsReplacedOnlyWhenTicked();
    void downloadIsOnTheTabletAtTheNextListing_data();
    void downloadIsOnTheTabletAtTheNextListing();
    void recordReachesTheProjectClosedMeanwhile_data();
    void recordReachesTheProjectClosedMeanwhile();

private:
    CServiceRegistry services() const;
    bool loadProject();
    bool listCard(CRemoteGalleryScreenController &controller);
    QString selectByName(CRemoteGalleryScreenController &controller, const QStringList &names);
    static int stateOf(const CRemoteGalleryScreenController &controller, const QString &name);
    bool download(CRemoteGalleryScreenController &controller, const QStringList &names);
    bool waitForRecordedDownload(const QString &relativePath);
    // Downloads the selected files as the download screens do: the question of the files on the
    // tablet is answered as it comes (its rows as they start); the question stays in screen.
    bool downloadAnsweringAsItComes(CRemoteGalleryScreenController &controller,
                                    CFileListSelectionScreenController &screen);
    // Counts from the simulator's request log, so it sees what really went over the connection.
    // Tests take the count before an action and compare it afterwards, since earlier downloads in
    // the same test are in the log too.
    int fetchesOf(const QString &name) const;

    QTemporaryDir *m_dir = nullptr;
    // Ends with a slash, so the tests append relative paths such as Photos/IMG_0001.JPG directly,
    // in the form the project's records use.
    QString m_projectPath;
    CSettings *m_settings = nullptr;
    CAppRuntimeData *m_runtime = nullptr;
    CProjectService *m_projects = nullptr;
    // Shared with m_runtime, which holds the current project as well. loadProject() puts a new
    // object here, so a survey pointer taken from the earlier project does not follow a reload.
    SurveyProjectPtr m_project;
    std::unique_ptr<CameraSimulator> m_camera;
    // Used by m_storageLogic, which was given this pointer when it was made. It must be deleted
    // after the logic.
    Ryn::Communication::CVexaCommandRunner *m_runner = nullptr;
    Ryn::Multimedia::CXWRemoteMediaStorageLogic *m_storageLogic = nullptr;
};

void tst_CameraGallery::initTestCase()
{
    // Done once, ahead of the first init(): init() reaches for the library's instance to hang its
    // own storage logic into it. The matching finalize() comes after the last cleanup() has taken
    // that logic out again.
    CRynSystemsLibrary::initialize();
}

void tst_CameraGallery::cleanupTestCase()
{
    CRynSystemsLibrary::finalize();
}

void tst_CameraGallery::init()
{
    CameraSimulator::Options options;
    // Photos and videos share one counter, photos first, so the card holds IMG_0001.JPG,
    // IMG_0002.JPG and VID_0003.MP4. The tests rely on this order: files().first() is the first
    // photo and files().at(2) the video.
    options.photos = 2;
    options.videos = 1;
    // Files of two million bytes or more give the tests time to act while one is on its way: a
    // slowed transfer can be cancelled in the middle, and a cut after 500,000 bytes falls inside
    // the file.
    options.media.minimumFileBytes = 2000000;
    // The camera's video carries a rotation of 90, so that the check for 0 after a download proves
    // the reset. With an unrotated source it would pass on a file that was only copied.
    options.media.videoRotation = 90;
    m_camera = std::make_unique<CameraSimulator>(options);
    QString error;
    QVERIFY2(m_camera->start(&error), qPrintable(error));
    // The map comes from the running simulator and is set before the runner and the storage logic
    // exist, so no request can go out ahead of it. It is static state of CPeerAddress and would
    // outlive this test, hence the clearPeerMap() in cleanup().
    QVERIFY(Ryn::Communication::CPeerAddress::setPeerMap(m_camera->peerMap()));

    m_runner = new Ryn::Communication::CVexaCommandRunner;
    m_storageLogic = new Ryn::Multimedia::CXWRemoteMediaStorageLogic(CRynSystemsLibraryPrivate::instance(), m_runner);
    // Downloads go over HTTP to the simulator, so its faults act on them and its request log shows
    // their GET requests and ranges.
    m_storageLogic->setDownloadFactory(Ryn::Multimedia::CXWRemoteMediaStorageLogic::httpDownloadFactory());
    // Only the storage logic is given, as nothing here uses the other four. The library keeps
    // working with this object until cleanup() takes it out, so it must not be deleted before
    // that.
    CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, m_storageLogic, nullptr, nullptr, nullptr);

    // The survey holds the names the camera reported for two of its files, as the Rillcam
    // inspection files them; the card's third file belongs to no project.
    m_dir = new QTemporaryDir;
    const QString root = m_dir->path() + QStringLiteral("/root/");
    m_projectPath = root + QStringLiteral("Elm Road/");
    // Only the folders are made, not the media. The survey thus lists files that are not on the
    // tablet yet, which the gallery shows as stored remotely until a test downloads them.
    QVERIFY(QDir().mkpath(m_projectPath + QStringLiteral("Photos")));
    QVERIFY(QDir().mkpath(m_projectPath + QStringLiteral("Videos")));
    const SurveyProjectPtr written = project(
        QStringLiteral("Elm Road"),
        {survey(QStringLiteral("MH1"), {QStringLiteral("IMG_0001.JPG")}, {QStringLiteral("VID_0003.MP4")},
                QStringLiteral("Anna"), QDateTime(QDate(2024, 5, 6), QTime(8, 30), Qt::LocalTime))});
    // The project goes through the file: it is written here and read back by loadProject(). The
    // tests then work on the object the project service owns and knows the file of, not on the
    // hand-made one, and can check later saves in the same project.xml.
    QVERIFY(CProjectXmlWriter().write(written, m_projectPath + QStringLiteral("project.xml")));
    m_settings = new CSettings;
    // The custom root points the project service at the temporary folder. Folder and work type
    // belong together: the work type set next is the one that uses a chosen root.
    m_settings->setCustomProjectFolder(root);
    m_settings->setWorkType(CSettings::WorkWithProjectsCustomRoot);
    m_settings->setStorageMigrationDone(true);
    m_runtime = new CAppRuntimeData;
    m_projects = new CProjectService(m_settings);
    QVERIFY(loadProject());
    // Project, survey and media folders are set in the runtime before a gallery controller is
    // made. Tests start most downloads with an empty destination and expect photos and videos to
    // land in the two folders set below.
    m_runtime->setCurrentProject(m_project, m_projectPath);
    m_runtime->setCurrentSurvey(m_project->surveys().first(), true);
    m_runtime->setPhotoDirectory(m_projectPath + QStringLiteral("Photos/"));
    m_runtime->setVideoDirectory(m_projectPath + QStringLiteral("Videos/"));
}

// Takes the fixture down from the outside in: first the library lets go of the logic, then the
// logic and its runner go, then the project and the objects that worked on it, and the simulator
// last, when nothing is left that could still send it a request.
void tst_CameraGallery::cleanup()
{
    // Must come before the logic is deleted, as the library holds a plain pointer to it and would
    // otherwise be left with one that points nowhere.
    CRynSystemsLibraryPrivate::instance()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    // A download still running ends with its logic.
    CRynSystemsLibraryPrivate::instance()->resetStorages();
    delete m_storageLogic;
    m_storageLogic = nullptr;
    delete m_runner;
    m_runner = nullptr;
    // The runtime and the fixture both share the project. They give it up before the service that
    // loaded it is deleted.
    m_runtime->setCurrentProject(nullptr, QString());
    m_project.reset();
    delete m_projects;
    delete m_runtime;
    delete m_settings;
    delete m_dir;
    m_camera.reset();
    Ryn::Communication::CPeerAddress::clearPeerMap();
}

// The pointers are borrowed: the fixture owns the objects and deletes them in cleanup(), so a
// controller built from this registry must not outlive the test. Tests keep their controllers as
// local variables, which end before cleanup() runs. Services not set here keep their defaults.
CServiceRegistry tst_CameraGallery::services() const
{
    CServiceRegistry services;
    services.settings = m_settings;
    services.appRuntimeData = m_runtime;
    services.projectService = m_projects;
    return services;
}

// Loads the project from disk and makes it m_project. Called by init() and again by the test that
// reopens a closed project; the caller must then hand the new object to m_runtime itself.
bool tst_CameraGallery::loadProject()
{
    // The spy exists before the call, so an answer cannot be missed. wait() runs the event loop
    // until the signal comes, and the signal's arguments are the task id, then at position 2 the
    // project and at position 3 the error.
    QSignalSpy loaded(m_projects, &CProjectService::projectLoaded);
    const uint task = m_projects->loadProject(m_projectPath);
    // The answer must belong to the task just started. A first signal from another load counts as
    // a failure, as its project would not be the one asked for.
    if (!loaded.wait(10000) || loaded.first().at(0).toUInt() != task) {
        qWarning() << "load" << loaded.count() << (loaded.isEmpty() ? QVariantList() : loaded.first());
        return false;
    }
    m_project = loaded.first().at(2).value<SurveyProjectPtr>();
    if (!m_project)
        qWarning() << "project not loaded:" << loaded.first().at(3).toInt();
    return m_project != nullptr;
}

// Brings the gallery up to date with the card. The controller must exist already, because the wait
// looks at its provider; the tests call it again after changing the card or the tablet's files, so
// that the states are worked out anew.
bool tst_CameraGallery::listCard(CRemoteGalleryScreenController &controller)
{
    CRemoteMediaStorage *storage = CRynSystemsLibrary::remoteMediaStorage();
    // Without this the storage could answer from the list it already has, and a file added to the
    // card since would not show.
    m_storageLogic->markFileListOutdated();
    storage->requestFileList();
    // A ready state alone may still belong to the storage while the gallery shows the earlier
    // list, so the number of files is compared too. After formatCard() and one addFile() the card
    // has 1 file and the old list 3, so the wait goes on until the new list has arrived. This does
    // not suit a card with entries the storage drops, where the numbers never meet.
    return GvTest::waitUntil([&] { return storage->fileListState() == RemoteMediaTypes::FileListStateReady
                                          && controller.provider()->files().size() == m_camera->files().size(); },
                             Wait);
}

QString tst_CameraGallery::selectByName(CRemoteGalleryScreenController &controller, const QStringList &names)
{
    // The selection goes by position in files(), which runs over the whole list regardless of
    // sections. Names that are not on the card are passed over without an error, so a misspelt
    // name leaves an empty selection.
    QSet<int> indices;
    const QVector<CRemoteFileInfo> files = controller.provider()->files();
    for (int i = 0; i < files.size(); ++i) {
        if (names.contains(files.at(i).fileName()))
            indices.insert(i);
    }
    // The earlier selection goes first, so that exactly the named files are selected and nothing
    // from a previous step of the test.
    controller.sectionModel()->clearSelection();
    controller.sectionModel()->setSelectedFileIndices(indices);
    return QString();
}

// Searches the sections one after the other and gives the state of the first file with this name.
// A name that is not listed gives -1, so a comparison with an expected state reports the missing
// file instead of reading past the end.
int tst_CameraGallery::stateOf(const CRemoteGalleryScreenController &controller, const QString &name)
{
    const auto provider = controller.provider();
    for (int section = 0; section < provider->sectionCount(); ++section) {
        for (int row = 0; row < provider->count(section); ++row) {
            if (provider->fileName(section, row) == name)
                return provider->fileState(section, row);
        }
    }
    return -1;
}

// The first two rows hold codes without a text: 0 for no error and 6, which lies just past the
// last one. In the others the number shown to the user is 0x70000 plus the code, so code 3 gives
// 0x70003.
void tst_CameraGallery::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("beyond the table") << 6 << QString();
    QTest::newRow("internal") << 1
                              << "An unknown internal error related to the media download occurred.\n\nPlease notify "
                                 "your service station about this error.\n\nError Code: 0x70001";
    // The expected text holds the name with its braces. A method that filled in placeholders one
    // after another could take the {1} in the name for one of its own and replace it.
    QTest::newRow("overwrite") << 3
                               << "The download could not be started because the file IMG {1}.JPG on your tablet could "
                                  "not be overwritten.\n\nPlease remove the file manually and try again.\n\nError Code: "
                                  "0x70003";
    QTest::newRow("write") << 5
                           << "Failed to save the file IMG {1}.JPG to your tablet.\n\nPlease verify that the file "
                              "download folder is not write-protected and try again.\n\nError Code: 0x70005";
}

void tst_CameraGallery::errorTexts()
{
    QFETCH(int, code);
    // A name that looks like a placeholder is shown as it is.
    QTEST(mediaDownloadErrorMessage(code, QStringLiteral("IMG {1}.JPG")), "text");
}

// localNames are the files the project or folder is said to hold, existing those of them that are
// really on disk. The states are expected in the order of the three camera files: IMG_1.JPG,
// VID_2.MP4, IMG_3.JPG.
void tst_CameraGallery::fileStates_data()
{
    QTest::addColumn<bool>("noProject");
    QTest::addColumn<QStringList>("localNames");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QVector<int>>("states");
    const int local = GalleryTypes::FileStateStoredLocally;
    const int remote = GalleryTypes::FileStateStoredRemotely;
    const int none = GalleryTypes::FileStateNotAvailable;
    QTest::newRow("project: listed and there, listed and gone, foreign")
        << false << QStringList{"IMG_1.JPG", "VID_2.MP4"} << QStringList{"IMG_1.JPG"} << QVector<int>{local, remote, none};
    // The tablet has img_1.jpg, the camera IMG_1.JPG. With names compared by case the camera's
    // file belongs to no survey, so it is not available even though a file with nearly its name is
    // there.
    QTest::newRow("project: names compare by case") << false << QStringList{"img_1.jpg"} << QStringList{"img_1.jpg"}
                                                    << QVector<int>{none, none, none};
    // Without a project there is no foreign file: what is not in the folder is simply still on the
    // camera, so IMG_1.JPG and IMG_3.JPG are remote here, while the first row calls an unlisted
    // file not available.
    QTest::newRow("no project: in the folder or only on the camera")
        << true << QStringList{"VID_2.MP4"} << QStringList{"VID_2.MP4"} << QVector<int>{remote, local, remote};
}

void tst_CameraGallery::fileStates()
{
    QFETCH(bool, noProject);
    QFETCH(QStringList, localNames);
    QFETCH(QStringList, existing);
    QTemporaryDir folder;
    QStringList paths;
    for (const QString &name : localNames) {
        paths << folder.filePath(name);
        if (existing.contains(name))
            QVERIFY(GvTest::writeFile(paths.last(), "x"));
    }
    // The size of 1 byte matches the single x written above, as a copy must have the camera file's
    // size. These entries are made after the files were written and are therefore a moment newer;
    // the states still come out as local because a lag within the card's time step is allowed.
    const QVector<CRemoteFileInfo> files{cameraFile("IMG_1.JPG", 1, RemoteMediaTypes::FileTypePhoto),
                                         cameraFile("VID_2.MP4", 1, RemoteMediaTypes::FileTypeVideo),
                                         cameraFile("IMG_3.JPG", 1, RemoteMediaTypes::FileTypePhoto)};
    QTEST(CRemoteGalleryScreenController::computeFileStates(paths, files, noProject), "states");
}

// A camera file is on the tablet only when a file of its name (or of a name it was kept under
// beside another file) has its size and is not older than it: names repeat once a camera's counter
// starts again.
void tst_CameraGallery::copiesByNameSizeAndTime_data()
{
    // The camera's file is IMG_7.JPG with 5 bytes throughout. The rows change one property of the
    // tablet's files at a time, so a failing row names the rule that broke.
    QTest::addColumn<QStringList>("localNames");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("ageSeconds"); // how much older than the camera's file the local ones are
    QTest::addColumn<bool>("cameraTime");
    QTest::addColumn<int>("state");
    const int local = GalleryTypes::FileStateStoredLocally;
    const int remote = GalleryTypes::FileStateStoredRemotely;
    const int none = GalleryTypes::FileStateNotAvailable;
    QTest::newRow("its name, size and time") << QStringList{"IMG_7.JPG"} << 5 << 0 << true << local;
    // A negative age makes the tablet's file newer, here by an hour. That is how a copy looks that
    // got the time of its download instead of the camera's, and it still counts.
    QTest::newRow("copied before copies kept the time") << QStringList{"IMG_7.JPG"} << 5 << -3600 << true << local;
    QTest::newRow("a card's 2 s time step") << QStringList{"IMG_7.JPG"} << 5 << 1 << true << local;
    // The name is listed but the file has 4 bytes instead of 5, so it is another picture. The
    // camera's file is then remote and can be fetched, not unavailable: the survey does list its
    // name.
    QTest::newRow("another size") << QStringList{"IMG_7.JPG"} << 4 << 0 << true << remote;
    QTest::newRow("older than the camera's file") << QStringList{"IMG_7.JPG"} << 5 << 3600 << true << remote;
    // With no time to compare, name and size decide alone, so even a file an hour older is taken
    // for the copy.
    QTest::newRow("no time from the camera") << QStringList{"IMG_7.JPG"} << 5 << 3600 << false << local;
    // The first file gets 9 bytes and does not match, the second gets 5 and does. The state is
    // local only because IMG_7_1.JPG is recognised as a name IMG_7.JPG can have been kept under.
    QTest::newRow("kept beside another file") << QStringList{"IMG_7.JPG", "IMG_7_1.JPG"} << 5 << 0 << true << local;
    // A kept name is the camera's name with an underscore and a plain number before the same
    // suffix. A leading zero, a letter after the number, no number at all or another suffix do not
    // fit, so none of these files stands for IMG_7.JPG and its state is not available.
    QTest::newRow("names that only look kept") << QStringList{"IMG_7_01.JPG", "IMG_7_1a.JPG", "IMG_7_.JPG", "IMG_7_1.PNG"}
                                                << 5 << 0 << true << none;
}

void tst_CameraGallery::copiesByNameSizeAndTime()
{
    QFETCH(QStringList, localNames);
    QFETCH(int, bytes);
    QFETCH(int, ageSeconds);
    QFETCH(bool, cameraTime);
    const QDateTime taken(QDate(2024, 5, 6), QTime(8, 30), Qt::LocalTime);
    QTemporaryDir folder;
    QStringList paths;
    for (const QString &name : localNames) {
        paths << folder.filePath(name);
        // In the "kept beside" row the first file is the other camera's.
        const bool other = localNames.size() == 2 && name == localNames.first();
        // The content is one repeated letter, as only its length matters here.
        QVERIFY(GvTest::writeFile(paths.last(), QByteArray(other ? 9 : bytes, 'x')));
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time is set after the content, since writing stamps the file with the present. The
        // age is subtracted from the time the picture was taken: 3600 gives 07:30, an hour older
        // than the camera's 08:30, and -3600 gives 09:30.
        QVERIFY(file.setFileTime(taken.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    const CRemoteFileInfo camera(QStringLiteral("IMG_7.JPG"), QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/IMG_7.JPG"),
                                 cameraTime ? taken : QDateTime(), 5, RemoteMediaTypes::FileTypePhoto);
    QTEST(CRemoteGalleryScreenController::computeFileStates(paths, {camera}, false).value(0), "state");
    // The question before a download must follow the same rule as the states: a file is offered
    // for replacing only where the tablet holds a copy of it. Three rows hold no copy and expect
    // 0, the others 1. The vector's type is written out because the method is also called with a
    // list of URLs.
    QCOMPARE(CMediaDownloadHandler::queryFilesToBeOverwritten(QVector<CRemoteFileInfo>{camera}, folder.path() + "/", "")
                 .size(),
             QTest::currentDataTag() == QByteArray("names that only look kept")
                     || QTest::currentDataTag() == QByteArray("another size")
                     || QTest::currentDataTag() == QByteArray("older than the camera's file")
                 ? 0
                 : 1);
}

void tst_CameraGallery::foreignFilesAreNeverDownloaded()
{
    // The project lists IMG_0001.JPG, so only IMG_0002.JPG comes back as foreign. Without a
    // project nothing can be foreign, and the result is empty for the same two files.
    const QStringList urls{cameraFile("IMG_0001.JPG", 1, {}).fileUrl(), cameraFile("IMG_0002.JPG", 1, {}).fileUrl()};
    QCOMPARE(CRemoteGalleryScreenController::filterForeignFiles(urls, m_project), QStringList{urls.at(1)});
    QVERIFY(CRemoteGalleryScreenController::filterForeignFiles(urls, SurveyProjectPtr()).isEmpty());
}

void tst_CameraGallery::listsTheCardWithStates()
{
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    const auto provider = controller.provider();
    QCOMPARE(provider->sectionCount(), 1);
    QHash<QString, int> states;
    for (int row = 0; row < provider->count(0); ++row)
        states.insert(provider->fileName(0, row), provider->fileState(0, row));
    // The two files of the survey are listed but not on disk, hence remote. IMG_0002.JPG is on the
    // card but in no survey and is therefore not available for download.
    QCOMPARE(states.value("IMG_0001.JPG"), int(GalleryTypes::FileStateStoredRemotely));
    QCOMPARE(states.value("VID_0003.MP4"), int(GalleryTypes::FileStateStoredRemotely));
    QCOMPARE(states.value("IMG_0002.JPG"), int(GalleryTypes::FileStateNotAvailable));
    // The variant handed to the views must carry the controller's own provider. A copy would show
    // an old list, as it would not follow later changes of state.
    QVERIFY(galleryDataProviderFromVariant(controller.modelDataProvider()).get() == provider.get());
}

void tst_CameraGallery::selectsByProjectAndToday()
{
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    controller.selectAllFromCurrentProject();
    // IMG_0001.JPG and VID_0003.MP4, the two files the survey lists; IMG_0002.JPG stays out and
    // nothing foreign is selected.
    QCOMPARE(controller.selectionCount(), 2);
    QVERIFY(!controller.queryForeignFilesSelected());
    controller.clearSelection();
    // The simulator stamps its files with the tablet's clock, minutes before now.
    if (controller.provider()->creationTime(0).date() == QDate::currentDate()) {
        // Selecting by date ignores the project, so IMG_0002.JPG is now among the three and the
        // selection counts as holding a foreign file. The check is skipped when the first file's
        // date is not today's, as happens in a run just after midnight.
        controller.selectAllFromToday();
        QCOMPARE(controller.selectionCount(), 3);
        QVERIFY(controller.queryForeignFilesSelected());
    }
}

void tst_CameraGallery::thumbnailsComeFromTheCamera()
{
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    CRemoteMediaStorage *storage = CRynSystemsLibrary::remoteMediaStorage();
    QSignalSpy ready(storage, &CRemoteMediaStorage::thumbnailReady);
    const QString url = controller.provider()->fileUrl(0, 0).toString();
    storage->requestFileThumbnail(url);
    QVERIFY(ready.wait(Wait));
    QCOMPARE(ready.first().at(0).toString(), url);
    const QImage image = ready.first().at(1).value<QImage>();
    QCOMPARE(image.size(), QSize(160, 120));
    // Takes every fourth pixel in both directions, 40 by 30 samples of the 160 by 120 picture,
    // which is enough to tell a real picture from a plain area of a few colours.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    // The camera's own picture, not a placeholder.
    QVERIFY(colours.size() > 4);
    // The signal alone does not show where the picture came from. The request log must also hold a
    // request below the camera's thumbnail path.
    bool thumbRequested = false;
    for (const CameraSimulator::RequestRecord &record : m_camera->requestLog())
        thumbRequested = thumbRequested || record.path.startsWith(QLatin1String("/thumb/SD/DCIM/100MEDIA/"));
    QVERIFY(thumbRequested);
}

void tst_CameraGallery::downloadsIntoTheSurveyFolders()
{
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    // Selects IMG_0002.JPG as well, which belongs to no survey. The download has to leave it out
    // by itself, and so only two processed files are expected below.
    controller.selectAll();
    QVERIFY(controller.queryFilesToBeOverwrittenByDownload(QString()).isEmpty());
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    controller.startDownload(QString());
    QVERIFY(started.wait(Wait));

    // The progress screen takes the running download.
    CMediaDownloadScreenController progress;
    // The controller is made without any argument and finds the storage's running download on its
    // own. It therefore has to be created after downloadStarted and before the last file is in.
    QVERIFY(progress.operationInProgress());
    QVERIFY2(progress.overallSize().endsWith(QStringLiteral(" MB")), qPrintable(progress.overallSize()));
    QSignalSpy finished(&progress, &CMediaIOScreenController::operationFinished);
    QVERIFY(finished.wait(Wait));
    QVERIFY(errors.isEmpty());
    QCOMPARE(progress.operationInProgress(), false);
    // The order in which the files finish is not part of the test. After sorting, the photo is
    // first and the video last, as Photos comes before Videos.
    QStringList processed = progress.queryProcessedFiles();
    processed.sort();
    QCOMPARE(processed, (QStringList{m_projectPath + "Photos/IMG_0001.JPG", m_projectPath + "Videos/VID_0003.MP4"}));
    // The photo must arrive byte for byte. The video cannot be compared in this way, because the
    // download changes its rotation from 90 to 0, so that value is read instead.
    QCOMPARE(readAll(processed.first()), m_camera->fileData(m_camera->files().first().path));
    QCOMPARE(CameraMedia::videoRotation(readAll(processed.last())), 0);
    QVERIFY(!QFileInfo::exists(m_projectPath + "Photos/IMG_0002.JPG"));
    // The survey lists them as before; the project file names them.
    const QByteArray xml = readAll(m_projectPath + "project.xml");
    QVERIFY(xml.contains("Photos/IMG_0001.JPG") && xml.contains("Videos/VID_0003.MP4"));

    // The gallery shows them on the tablet, the selection kept.
    QTRY_COMPARE(controller.provider()->fileStates().count(int(GalleryTypes::FileStateStoredLocally)), 2);
    QCOMPARE(controller.selectionCount(), 3);
}

void tst_CameraGallery::cancelledDownloadKeepsReplacedFile()
{
    // A damaged copy: the camera's size, other bytes.
    const QString photo = m_projectPath + QStringLiteral("Photos/IMG_0001.JPG");
    // The size must equal the camera's, and the file is written now and so is newer than the
    // camera's. Both make it count as a copy of IMG_0001.JPG, without which it would not be
    // offered for replacing and the new file would be kept beside it.
    const QByteArray tabletCopy(m_camera->fileData(m_camera->files().first().path).size(), 'c');
    QVERIFY(GvTest::writeFile(photo, tabletCopy));
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0001.JPG"});
    const QStringList existing = controller.queryFilesToBeOverwrittenByDownload(QString());
    QCOMPARE(existing.size(), 1);
    // Set before the start, so that the transfer is slow from its first byte and the cancel below
    // reaches it halfway.
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(QStringLiteral("65536/20")));
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    // The second argument lists the files the user agreed to replace, the third those to skip.
    controller.startDownload(QString(), existing, {});
    QVERIFY(started.wait(Wait));
    CMediaDownloadScreenController progress;
    // Waits until part of the file has really arrived. A cancel before the first byte would not
    // show that a half-written download leaves the old file alone.
    QTRY_VERIFY_WITH_TIMEOUT(progress.currentFileProgress() >= 5, Wait);
    QSignalSpy cancelled(&progress, &CMediaIOScreenController::operationCancelled);
    progress.cancelOperation();
    QVERIFY(progress.cancelInProgress());
    QVERIFY(cancelled.wait(Wait));
    QVERIFY(!progress.cancelInProgress());
    QVERIFY(progress.queryProcessedFiles().isEmpty());
    QCOMPARE(readAll(photo), tabletCopy);
    // Hidden files are listed too, so that a partial file left behind under a hidden name would be
    // noticed.
    QCOMPARE(QDir(m_projectPath + "Photos").entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_0001.JPG"});

    // Agreed and completed: the camera's file replaces it.
    m_camera->clearFaults();
    // The storage takes one download at a time and refuses a second, so the cancelled one must be
    // gone before the next start.
    QTRY_VERIFY(!CRynSystemsLibrary::remoteMediaStorage()->activeDownload());
    controller.startDownload(QString(), existing, {});
    QVERIFY(started.wait(Wait));
    CMediaDownloadScreenController second;
    QSignalSpy finished(&second, &CMediaIOScreenController::operationFinished);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(readAll(photo), m_camera->fileData(m_camera->files().first().path));
}

// The card was formatted (or a second camera came): its new IMG_0001.JPG is not the one the survey
// holds. It shows as only on the camera, is not offered for replacing the first, and its download
// keeps both: the first untouched, the new one beside it, listed by the survey once, whether the
// gallery or the media view (a handler of its own) downloaded it.
void tst_CameraGallery::differentFileOfTakenNameIsKeptBeside_data()
{
    QTest::addColumn<bool>("fromMediaView");
    QTest::newRow("from the gallery") << false;
    QTest::newRow("from the media view") << true;
}

// Downloads the first IMG_0001.JPG, puts a different one of the same name on the card, downloads
// that through the gallery or through a handler of its own, and then checks files, notice, project
// file and states.
void tst_CameraGallery::differentFileOfTakenNameIsKeptBeside()
{
    QFETCH(bool, fromMediaView);
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0001.JPG"});
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    controller.startDownload(QString());
    QVERIFY(started.wait(Wait));
    const QString first = m_projectPath + QStringLiteral("Photos/IMG_0001.JPG");
    const QByteArray firstData = m_camera->fileData(m_camera->files().first().path);
    // Waits for the state, not just for the end of the transfer, because the second half of the
    // test needs the first copy to be known as the camera's file.
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(controller, "IMG_0001.JPG"), int(GalleryTypes::FileStateStoredLocally), Wait);
    QCOMPARE(readAll(first), firstData);

    // Formatting starts the card's counter again, so the next photo is given the name IMG_0001.JPG
    // once more. The checks below make sure that the name is the same and the content is not;
    // otherwise the test would show nothing.
    m_camera->formatCard();
    CameraSimulator::FileInfo added;
    QVERIFY(m_camera->addFile(false, &added));
    QCOMPARE(added.name, QStringLiteral("IMG_0001.JPG"));
    const QByteArray secondData = m_camera->fileData(added.path);
    QVERIFY(secondData != firstData);
    QVERIFY(listCard(controller));
    // Remote, not unavailable: the survey lists the name, but the tablet's file is not a copy of
    // this one. For the same reason the file is neither foreign nor offered for replacing.
    QCOMPARE(stateOf(controller, "IMG_0001.JPG"), int(GalleryTypes::FileStateStoredRemotely));
    controller.selectAll();
    QVERIFY(!controller.queryForeignFilesSelected());
    QVERIFY(controller.queryFilesToBeOverwrittenByDownload(QString()).isEmpty());

    CMediaDownloadHandler mediaView;
    // The two sources are different classes with differently named signals, so the spy takes a
    // QObject and the signals as text. The cast gives both branches of the first choice one common
    // type.
    QSignalSpy notices(fromMediaView ? static_cast<QObject *>(&mediaView) : &controller,
                       fromMediaView ? SIGNAL(filesKeptBoth(QString)) : SIGNAL(noticeOccurred(QString)));
    // The gallery controller saves the survey's new record even when another handler fetched the
    // file, so its changesSaved ends the wait in both rows, and the project file can be read
    // afterwards.
    QSignalSpy saved(&controller, &CBaseGalleryScreenController::changesSaved);
    started.clear();
    if (fromMediaView)
        QVERIFY(mediaView.startDownload(controller.provider()->selectedFileUrls().first(), {}, {},
                                        m_projectPath + "Photos/", m_projectPath + "Videos/"));
    else
        controller.startDownload(QString());
    QVERIFY(saved.wait(Wait));
    QCOMPARE(readAll(first), firstData);
    QCOMPARE(readAll(m_projectPath + QStringLiteral("Photos/IMG_0001_1.JPG")), secondData);
    // The gallery keeps its notice for when the download's progress closes.
    const QString notice = fromMediaView ? notices.value(0).value(0).toString() : controller.takeDownloadNotice();
    // The handler reports the notice by its signal once. The gallery emits nothing and keeps the
    // text until takeDownloadNotice() fetches it, which also clears it: the second call below
    // gives an empty text.
    QCOMPARE(notices.count(), fromMediaView ? 1 : 0);
    QVERIFY2(notice.startsWith(QStringLiteral("The tablet already has a different file with the name of this camera file.")),
             qPrintable(notice));
    QVERIFY2(notice.endsWith(QStringLiteral("IMG_0001.JPG \u2192 IMG_0001_1.JPG")), qPrintable(notice));
    QVERIFY(controller.takeDownloadNotice().isEmpty());
    const QByteArray xml = readAll(m_projectPath + QStringLiteral("project.xml"));
    QCOMPARE(xml.count("Photos/IMG_0001.JPG"), 1);
    QCOMPARE(xml.count("Photos/IMG_0001_1.JPG"), 1);
    QCOMPARE(m_project->surveys().first()->photos().size(), 2);
    // IMG_0001.JPG on the card now counts as stored locally through its copy IMG_0001_1.JPG,
    // although the tablet's file of exactly that name is a different picture.
    QCOMPARE(stateOf(controller, "IMG_0001.JPG"), int(GalleryTypes::FileStateStoredLocally));

    // Downloaded again, chosen by hand: its copy is found under the name it was kept under, and
    // only replaced when the user agrees.
    QCOMPARE(controller.selectionCount(), 1);
    selectByName(controller, {"IMG_0001.JPG"});
    QCOMPARE(controller.queryFilesToBeOverwrittenByDownload(QString()), controller.provider()->selectedFileUrls());
    // Neither replacing nor skipping was agreed for the file, so the handler starts nothing and
    // returns no download. The folder must hold the same two files as before, with no
    // IMG_0001_2.JPG.
    QVERIFY(!controller.downloadHandler()->startDownload(controller.provider()->selectedFiles(), {}, {},
                                                         m_projectPath + "Photos/", m_projectPath + "Videos/"));
    QCOMPARE(QDir(m_projectPath + "Photos").entryList(QDir::Files | QDir::Hidden),
             (QStringList{"IMG_0001.JPG", "IMG_0001_1.JPG"}));
}

void tst_CameraGallery::cutConnectionIsResumed()
{
    CameraSimulator::FaultSwitch cut = faultSwitch(QStringLiteral("500000"));
    // The fault strikes once. The request that takes up the rest of the file then goes through;
    // with the cut repeated, the test would depend on how often a download is retried.
    cut.remaining = 1;
    m_camera->setFault(CameraSimulator::FaultCutMidFile, cut);
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"VID_0003.MP4"});
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    controller.startDownload(QString());
    QVERIFY(started.wait(Wait));
    CMediaDownloadScreenController progress;
    QSignalSpy finished(&progress, &CMediaIOScreenController::operationFinished);
    QVERIFY(finished.wait(Wait));
    const QByteArray stored = readAll(m_projectPath + "Videos/VID_0003.MP4");
    // Only the length is compared, since the bytes of the finished video differ from the camera's
    // after its rotation is reset. A resumed part that was added twice or left a gap would change
    // the length.
    QCOMPARE(stored.size(), m_camera->fileData(m_camera->files().at(2).path).size());
    bool ranged = false;
    // The second request must ask for the file from byte 500,000 on, exactly where the first was
    // cut. A download that began again from the start would have the right length too, and only
    // the range tells the two apart.
    for (const CameraSimulator::RequestRecord &record : m_camera->requestLog())
        ranged = ranged || record.range.startsWith("bytes=500000-");
    QVERIFY(ranged);
}

void tst_CameraGallery::freeSpace_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("fits");
    // A 5,000,000-byte photo; the tablet's 1,500,000-byte copy goes only after the new one is in.
    QTest::newRow("enough") << qint64(5000000) << false << true;
    QTest::newRow("one byte short") << qint64(4999999) << false << false;
    // If the old copy counted as free, 4,000,000 plus 1,500,000 bytes would hold the 5,000,000. It
    // does not count, since both files are on the tablet until the new one is complete.
    QTest::newRow("replaced file freed only afterwards") << qint64(4000000) << true << false;
}

void tst_CameraGallery::freeSpace()
{
    QFETCH(qint64, free);
    QFETCH(bool, replace);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("IMG_1.JPG"));
    if (replace)
        QVERIFY(GvTest::writeFile(target, QByteArray(1500000, 'x')));
    // The key must be the cleaned path of the folder the target lies in, or the lookup would
    // answer with the volume that has no free bytes and the rows would fail for the wrong reason.
    const auto lookup = volumes({{QDir::cleanPath(folder.path()), free}});
    QTEST(CMediaDownloadHandler::hasEnoughFreeSpaceForDownload({cameraFile("IMG_1.JPG", 5000000, RemoteMediaTypes::FileTypePhoto)},
                                                              {target}, replace ? QStringList{target} : QStringList(),
                                                              lookup),
          "fits");

    // Two files on one volume, the second replacing a larger one: the peak is what counts.
    const QString photos = folder.filePath(QStringLiteral("a.jpg"));
    const QString video = folder.filePath(QStringLiteral("b.mp4"));
    QVERIFY(GvTest::writeFile(video, QByteArray(3000000, 'v')));
    const QVector<CRemoteFileInfo> two{cameraFile("a.jpg", 2000000, RemoteMediaTypes::FileTypePhoto),
                                       cameraFile("b.mp4", 1000000, RemoteMediaTypes::FileTypeVideo)};
    // The first file takes 2,000,000 bytes, then the second needs 1,000,000 while the old
    // 3,000,000-byte video is still there: a peak of 3,000,000. Once the old video is gone the
    // tablet uses no more than before, but that comes too late, so one byte less than the peak
    // must be refused.
    QVERIFY(CMediaDownloadHandler::hasEnoughFreeSpaceForDownload(two, {photos, video}, {video},
                                                                 volumes({{QDir::cleanPath(folder.path()), 3000000}})));
    QVERIFY(!CMediaDownloadHandler::hasEnoughFreeSpaceForDownload(two, {photos, video}, {video},
                                                                  volumes({{QDir::cleanPath(folder.path()), 2999999}})));
}

void tst_CameraGallery::tooLittleSpaceIsTold()
{
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    CMediaDownloadHandler handler;
    // No folder is known to this lookup, so all of them lie on a volume with 0 bytes free and any
    // file is too large.
    handler.setVolumeLookup(volumes({}));
    QSignalSpy errors(&handler, &CMediaDownloadHandler::errorOccurred);
    QSignalSpy started(&handler, &CMediaDownloadHandler::downloadStarted);
    // Here the file is named by its bare name and the handler has to find it in the camera's list,
    // which is why the card is listed first even though the controller is not used further.
    const auto download = handler.startDownload(QStringLiteral("IMG_0001.JPG"), {}, {}, m_projectPath + "Photos/",
                                                m_projectPath + "Videos/");
    // The refusal shows at once in the missing download, while the error signal comes later from
    // the event loop. A caller can therefore connect to the signal after starting and still hear
    // of it.
    QVERIFY(!download);
    QVERIFY(errors.isEmpty()); // queued
    QVERIFY(errors.wait(Wait));
    QCOMPARE(errors.first().first().toString(), mediaDownloadErrorMessage(MediaDownloadErrorInsufficientFreeSpace));
    QVERIFY(errors.first().first().toString().endsWith(QStringLiteral("0x70002")));
    QVERIFY(started.isEmpty());
}

void tst_CameraGallery::fileThatCannotBeReplacedIsTold()
{
    // The name is taken by a folder: no rename can replace it.
    QVERIFY(QDir().mkpath(m_projectPath + QStringLiteral("Photos/IMG_0001.JPG")));
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0001.JPG"});
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    controller.startDownload(QString(), controller.queryFilesToBeOverwrittenByDownload(QString()), {});
    QVERIFY(errors.wait(Wait));
    QCOMPARE(errors.first().first().toString(),
             mediaDownloadErrorMessage(MediaDownloadErrorOverwriteFileFailed, QStringLiteral("IMG_0001.JPG")));
    // The failed start must not leave a download behind as the active one, since that would make
    // the storage refuse the next.
    QVERIFY(!CRynSystemsLibrary::remoteMediaStorage()->activeDownload());
}

void tst_CameraGallery::unknownAndSkippedFilesStartNothing()
{
    CMediaDownloadHandler handler;
    QSignalSpy errors(&handler, &CMediaDownloadHandler::errorOccurred);
    QSignalSpy started(&handler, &CMediaDownloadHandler::downloadStarted);
    // Three reasons for starting nothing are tried in turn: a type that is neither photo nor
    // video, a file on the skip list, and a file whose copy is on the tablet without the user's
    // consent to replace it.
    const CRemoteFileInfo unknown = cameraFile("NOTES.TXT", 10, RemoteMediaTypes::FileTypeUnknown);
    const CRemoteFileInfo photo = cameraFile("IMG_0001.JPG", 10, RemoteMediaTypes::FileTypePhoto);
    QVERIFY(!handler.startDownload({unknown}, {}, {}, m_projectPath + "Photos/", m_projectPath + "Videos/"));
    QVERIFY(!handler.startDownload({photo}, {}, {photo.fileUrl()}, m_projectPath + "Photos/", m_projectPath + "Videos/"));
    // Its copy present on the tablet and not agreed to: left alone.
    QVERIFY(GvTest::writeFile(m_projectPath + "Photos/IMG_0001.JPG", "0123456789"));
    QVERIFY(!handler.startDownload({photo}, {}, {}, m_projectPath + "Photos/", m_projectPath + "Videos/"));
    // Errors are sent through the event loop, so it has to run for a moment before their absence
    // means anything.
    QTest::qWait(20);
    QVERIFY(errors.isEmpty());
    QVERIFY(started.isEmpty());
}

void tst_CameraGallery::destinationsBySuffix()
{
    // The suffix picks the folder: JPG goes to the first, MP4 to the second. Other suffixes, and a
    // last part that is no file name, give an empty path, which means the file is not downloaded.
    const QStringList urls{QStringLiteral("http://192.72.1.1/SD/A.JPG"), QStringLiteral("http://192.72.1.1/SD/B.MP4"),
                           QStringLiteral("http://192.72.1.1/SD/C.TXT"), QStringLiteral("http://192.72.1.1/SD/..")};
    QCOMPARE(CMediaDownloadHandler::destinationPath(urls.at(0), "/p/", "/v/"), QStringLiteral("/p/A.JPG"));
    QCOMPARE(CMediaDownloadHandler::destinationPath(urls.at(1), "/p/", "/v/"), QStringLiteral("/v/B.MP4"));
    QVERIFY(CMediaDownloadHandler::destinationPath(urls.at(2), "/p/", "/v/").isEmpty());
    QVERIFY(CMediaDownloadHandler::destinationPath(urls.at(3), "/p/", "/v/").isEmpty());
    // Decoded, the name reads ../../x.jpg and would lead out of the folder. The test accepts both
    // outcomes that keep it in: no destination at all, or a file directly in the photo folder.
    const QString escaped = CMediaDownloadHandler::destinationPath(QStringLiteral("http://192.72.1.1/SD/..%2F..%2Fx.jpg"), "/p/", "/v/");
    QVERIFY2(escaped.isEmpty() || QFileInfo(escaped).path() == QLatin1String("/p"), qPrintable(escaped));
    // Names starting with a dot get no destination, and neither does the next one, in which %5C
    // stands for a backslash.
    QVERIFY(CMediaDownloadHandler::destinationPath(QStringLiteral("http://192.72.1.1/SD/.hidden.jpg"), "/p/", "/v/").isEmpty());
    QVERIFY(CMediaDownloadHandler::destinationPath(QStringLiteral("http://192.72.1.1/SD/a%5Cb.jpg"), "/p/", "/v/").isEmpty());
    QTemporaryDir folder;
    QVERIFY(GvTest::writeFile(folder.filePath("B.MP4"), "x"));
    QVERIFY(GvTest::writeFile(folder.filePath("C.TXT"), "x"));
    // B.MP4 and C.TXT both exist in the folder used for videos, but only B.MP4 is reported: a name
    // without a destination cannot overwrite anything. A URL carries no size or time, so here the
    // existing name is enough.
    QCOMPARE(CMediaDownloadHandler::queryFilesToBeOverwritten(urls, folder.path() + "/photos/", folder.path() + "/"),
             QStringList{urls.at(1)});
}

// The card also lists names that lead elsewhere or hide themselves: the download takes the
// plain ones and writes nothing outside the chosen folder.
void tst_CameraGallery::hostileNamesStayInTheFolder()
{
    // Without a project no file counts as foreign, so the whole card can be selected and goes to
    // the folder passed to startDownload().
    m_runtime->setCurrentProject(nullptr, QString());
    m_camera->setFault(CameraSimulator::FaultHostileNames, faultSwitch());
    const QString folder = m_dir->path() + QStringLiteral("/downloads/inner/");
    QVERIFY(QDir().mkpath(folder));
    // Taken after the target folder was made, so that the comparison at the end shows only what
    // the download itself created next to it.
    const QStringList around = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    CRemoteGalleryScreenController controller(services());
    CRemoteMediaStorage *storage = CRynSystemsLibrary::remoteMediaStorage();
    // listCard() cannot be used here: it waits for the gallery to show as many files as the card
    // has, and the storage leaves some of these entries out. More than the usual three files shows
    // that the odd names it could take have arrived.
    storage->requestFileList();
    // The storage keeps the entries it can name; the card lists more.
    QTRY_VERIFY_WITH_TIMEOUT(storage->fileListState() == RemoteMediaTypes::FileListStateReady
                                 && controller.provider()->files().size() > 3,
                             Wait);
    controller.selectAll();
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    controller.startDownload(folder);
    // Ends on an error as well as on a start. A refusal is then reported by the checks below right
    // away instead of after the full waiting time.
    QVERIFY(GvTest::waitUntil([&] { return !started.isEmpty() || !errors.isEmpty(); }, Wait));
    QTRY_VERIFY_WITH_TIMEOUT(!CRynSystemsLibrary::remoteMediaStorage()->activeDownload(), Wait);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), around);
    QCOMPARE(QDir(m_dir->path() + "/downloads").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inner"});
    const QStringList stored = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : stored)
        QVERIFY2(CMediaDownloadHandler::isPlainFileName(name), qPrintable(name));
    // The plain names come, the others are left on the camera rather than refusing them all.
    QVERIFY(errors.isEmpty());
    QCOMPARE(started.count(), 1);
    QVERIFY2(stored.contains(QStringLiteral("IMG_0001.JPG")) && stored.contains(QStringLiteral("GV #1&x=2?.JPG")),
             qPrintable(stored.join(", ")));
    QVERIFY(!stored.contains(QStringLiteral("GV_PARENT.JPG")));
    // The directory comparisons cover only the test's own temporary folder; this path lies outside
    // it and is checked by name.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/GV_BACKSLASH.MP4")));
}

void tst_CameraGallery::progressScreenWithoutDownload()
{
    CMediaDownloadScreenController progress;
    QVERIFY(!progress.operationInProgress());
    QCOMPARE(progress.currentFileSize(), QString());
    QCOMPARE(progress.overallSize(), QString());
    QCOMPARE(progress.overallProgress(), 0);
    QCOMPARE(progress.currentFileName(), QString());
    QCOMPARE(progress.estimatedTimeRemaining(), QStringLiteral("Not available"));
    // Cancelling with nothing running must do nothing. If the flag stayed on, a screen would wait
    // for a cancellation that never ends.
    progress.cancelOperation();
    QVERIFY(!progress.cancelInProgress());
}

void tst_CameraGallery::progressScreenTellsTransmissionFailure()
{
    // A file the camera no longer has.
    CMediaDownloadHandler handler;
    // The handler takes the entry as it is given and does not compare it with the card. The start
    // therefore succeeds, and the failure comes from the camera's answer to the request.
    const CRemoteFileInfo gone = cameraFile("IMG_0099.JPG", 1000, RemoteMediaTypes::FileTypePhoto);
    QVERIFY(handler.startDownload({gone}, {}, {}, m_projectPath + "Photos/", m_projectPath + "Videos/"));
    CMediaDownloadScreenController failing;
    QSignalSpy failed(&failing, &CMediaIOScreenController::operationErrorOccurred);
    QVERIFY(failed.wait(Wait));
    const QString text = failed.first().first().toString();
    QCOMPARE(text, mediaDownloadErrorMessage(MediaDownloadErrorTransmissionFailed, QStringLiteral("IMG_0099.JPG")));
    QVERIFY(text.contains(QStringLiteral("IMG_0099.JPG")) && text.endsWith(QStringLiteral("0x70004")));
    // Nothing may remain under the file's name, since a later listing could take a broken file for
    // the camera's picture.
    QVERIFY(!QFileInfo::exists(m_projectPath + "Photos/IMG_0099.JPG"));
}

void tst_CameraGallery::deletesOnTheCamera()
{
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0002.JPG"});
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    // True means that the deletion was accepted, not that it is done. The list shrinking is what
    // ends the wait, and the simulator's own list then confirms that the file has left the card.
    QVERIFY(controller.deleteSelectedFiles());
    QTRY_COMPARE_WITH_TIMEOUT(controller.provider()->files().size(), 2, Wait);
    QCOMPARE(m_camera->files().size(), 2);
    for (const CRemoteFileInfo &file : controller.provider()->files())
        QVERIFY(file.fileName() != QLatin1String("IMG_0002.JPG"));
    QVERIFY(errors.isEmpty());
}

void tst_CameraGallery::failedDeletionIsShown()
{
    m_camera->setFault(CameraSimulator::FaultFailDelete, faultSwitch());
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0002.JPG"});
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    // The deletion is still accepted; the failure is known only once the camera has answered, and
    // arrives as an error that names the file. All three files must be left on the card.
    QVERIFY(controller.deleteSelectedFiles());
    QVERIFY(errors.wait(Wait));
    QVERIFY2(errors.first().first().toString().contains(QStringLiteral("IMG_0002.JPG")),
             qPrintable(errors.first().first().toString()));
    QCOMPARE(m_camera->files().size(), 3);
}

void tst_CameraGallery::refusedDeletionIsShown()
{
    // A slowed download keeps the storage busy for long enough that the deletion below is asked
    // for while it runs.
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(QStringLiteral("65536/50")));
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0001.JPG"});
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    controller.startDownload(QString());
    QVERIFY(started.wait(Wait));
    selectByName(controller, {"IMG_0002.JPG"});
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    // In contrast to a failed deletion, a refused one is known at once: the call returns false and
    // the error has been sent by then, so the test counts it without waiting.
    QVERIFY(!controller.deleteSelectedFiles());
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("The camera cannot delete files")));
    // Ends the slow transfer here and waits for it to go, so that the card can be checked and the
    // test does not leave a running download to cleanup().
    CRynSystemsLibrary::remoteMediaStorage()->activeDownload()->cancel();
    QTRY_VERIFY(!CRynSystemsLibrary::remoteMediaStorage()->activeDownload());
    QCOMPARE(m_camera->files().size(), 3);
}

void tst_CameraGallery::secondDownloadIsRefused()
{
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(QStringLiteral("65536/50")));
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0001.JPG"});
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    controller.startDownload(QString());
    QVERIFY(started.wait(Wait));
    selectByName(controller, {"VID_0003.MP4"});
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    controller.startDownload(QString());
    QVERIFY(errors.wait(Wait));
    // A second download is refused with the general internal error. The first goes on undisturbed,
    // and downloadStarted has been sent only for that one.
    QCOMPARE(errors.first().first().toString(), mediaDownloadErrorMessage(MediaDownloadErrorInternal));
    QCOMPARE(started.count(), 1);
    CRynSystemsLibrary::remoteMediaStorage()->activeDownload()->cancel();
    QTRY_VERIFY(!CRynSystemsLibrary::remoteMediaStorage()->activeDownload());
    QVERIFY(!QFileInfo::exists(m_projectPath + "Videos/VID_0003.MP4"));
}

void tst_CameraGallery::notifyPhotoCreatedRecordsInTheSurvey()
{
    CRemoteGalleryScreenController controller(services());
    QSignalSpy modified(&controller, &CBaseGalleryScreenController::projectModifiedChanged);
    const int before = controller.changeSet()->surveyPhotos(m_project->surveys().first()).size();
    // A path outside the project's folder marks the project as modified but adds no photo to the
    // survey.
    controller.notifyPhotoCreated(QStringLiteral("/elsewhere/frame.jpg"));
    QVERIFY(controller.projectModified());
    QCOMPARE(controller.changeSet()->surveyPhotos(m_project->surveys().first()).size(), before);
    controller.notifyPhotoCreated(m_projectPath + QStringLiteral("Photos/frame.jpg"));
    const auto photos = controller.changeSet()->surveyPhotos(m_project->surveys().first());
    QCOMPARE(photos.size(), before + 1);
    // The survey keeps the path relative to the project folder, so the full path passed in becomes
    // Photos/frame.jpg.
    QCOMPARE(photos.last()->path(), QStringLiteral("Photos/frame.jpg"));
    // Two photos were announced but the signal came once: it tells of the change from unmodified
    // to modified, and the second call found the project modified already.
    QCOMPARE(modified.count(), 1);
}

// Selects the files, starts the download and waits until the storage has none active. True says
// that the transfer has ended, not that it succeeded or that the project file has been saved.
// Tests that need the record call waitForRecordedDownload() next. No file is agreed for replacing,
// so a name whose copy is already on the tablet starts nothing and gives false after the full
// wait.
bool tst_CameraGallery::download(CRemoteGalleryScreenController &controller, const QStringList &names)
{
    selectByName(controller, names);
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    controller.startDownload(QString());
    if (!started.wait(Wait))
        return false;
    return GvTest::waitUntil([&] { return !CRynSystemsLibrary::remoteMediaStorage()->activeDownload(); }, Wait);
}

// The project file keeps, on the medium's record, the camera file it was downloaded from.
bool tst_CameraGallery::waitForRecordedDownload(const QString &relativePath)
{
    // Reads the project file again and again, because it is saved some time after the transfer has
    // ended.
    return GvTest::waitUntil(
        [&] {
            const QByteArray xml = readAll(m_projectPath + QStringLiteral("project.xml"));
            const int at = xml.indexOf("path=\"" + relativePath.toUtf8() + "\"");
            // Looks only from the path attribute to the end of the same element. A camera-size on
            // another medium's record must not be taken for this one's.
            return at >= 0 && xml.mid(at, xml.indexOf('>', at) - at).contains("camera-size=");
        },
        Wait);
}

void tst_CameraGallery::keptBothMessageFollowsTheCount()
{
    // The text has a singular and a plural form, followed by an empty line and one line for each
    // renamed file. An empty list gives an empty text, which callers can take as nothing to tell.
    const QString one = CMediaDownloadHandler::keptBothMessage({QStringLiteral("IMG_1.JPG \u2192 IMG_1_1.JPG")});
    QVERIFY2(one.startsWith(QStringLiteral("The tablet already has a different file with the name of this camera "
                                           "file. Both are kept: the camera's file is saved under a new name.")),
             qPrintable(one));
    QVERIFY(one.endsWith(QStringLiteral("\n\nIMG_1.JPG \u2192 IMG_1_1.JPG")));
    const QString two = CMediaDownloadHandler::keptBothMessage(
        {QStringLiteral("IMG_1.JPG \u2192 IMG_1_1.JPG"), QStringLiteral("IMG_2.JPG \u2192 IMG_2_1.JPG")});
    QVERIFY2(two.startsWith(QStringLiteral("The tablet already has different files with the names of these camera files.")),
             qPrintable(two));
    QVERIFY(two.endsWith(QStringLiteral("IMG_1.JPG \u2192 IMG_1_1.JPG\nIMG_2.JPG \u2192 IMG_2_1.JPG")));
    QVERIFY(CMediaDownloadHandler::keptBothMessage({}).isEmpty());
}

// Whether a camera file is on the tablet goes by what was downloaded from it, not by the tablet file
// as it is now: a photo stamped with a drawing template or saved by the photo editor is still the
// camera's file, also after the tablet's time zone moved; a different camera file of the name and
// size (the camera's clock behind) is not.
void tst_CameraGallery::downloadedFileStaysOnTheTablet_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("onTablet");
    QTest::newRow("stamped with a drawing template") << QStringLiteral("stamp") << true;
    QTest::newRow("saved by the photo editor") << QStringLiteral("edit") << true;
    QTest::newRow("the tablet's time zone moved west") << QStringLiteral("zone") << true;
    QTest::newRow("a different file of its name and size, the camera's clock behind")
        << QStringLiteral("other") << false;
}

void tst_CameraGallery::downloadedFileStaysOnTheTablet()
{
    QFETCH(QString, change);
    QFETCH(bool, onTablet);
    // In such zone strings the sign is reversed: GVA-2 lies two hours east of UTC, and GVB+5, set
    // later for one row, five hours west. The tablet's local time then falls back by seven hours
    // while the file and its record stay as they are.
    const GvTest::TimeZone zone("GVA-2");

    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    QVERIFY(download(controller, {"IMG_0001.JPG"}));
    // The record must be in the project file before the copy is changed, because it is what ties
    // the changed photo to the camera's file.
    QVERIFY(waitForRecordedDownload(QStringLiteral("Photos/IMG_0001.JPG")));
    const QString photo = m_projectPath + QStringLiteral("Photos/IMG_0001.JPG");
    QTRY_COMPARE(stateOf(controller, "IMG_0001.JPG"), int(GalleryTypes::FileStateStoredLocally));
    const QByteArray downloaded = readAll(photo);

    if (change == QLatin1String("stamp")) {
        QFile file(photo);
        QVERIFY(file.open(QIODevice::Append));
        // Adding 4096 bytes changes both size and modification time, so a comparison with the file
        // as it is now would no longer match. The edited row does the same by halving the file.
        QVERIFY(file.write(QByteArray(4096, 's')) == 4096);
    } else if (change == QLatin1String("edit")) {
        QVERIFY(GvTest::writeFile(photo, downloaded.left(downloaded.size() / 2)));
    } else if (change == QLatin1String("zone")) {
        GvTest::TimeZone::set("GVB+5");
    } else {
        m_camera->formatCard();
        CameraSimulator::FileInfo added;
        QVERIFY(m_camera->addFile(false, &added));
        QCOMPARE(added.name, QStringLiteral("IMG_0001.JPG"));
        // These two checks set the scene: the same name and the same length, but other content.
        // With a different length the size alone would tell the files apart, and the record would
        // not be put to the test.
        QCOMPARE(qint64(m_camera->fileData(added.path).size()), qint64(downloaded.size()));
        QVERIFY(m_camera->fileData(added.path) != downloaded);
        // Taken by a camera whose clock is behind the first one's: not newer than the tablet's copy.
        QFile file(photo);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A tablet file dated tomorrow is newer than the camera's, so name, size and time together
        // would call it the copy. Only the time noted with the download shows that it came from
        // another picture.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    }
    QVERIFY(listCard(controller));
    QCOMPARE(stateOf(controller, "IMG_0001.JPG"),
             int(onTablet ? GalleryTypes::FileStateStoredLocally : GalleryTypes::FileStateStoredRemotely));

    selectByName(controller, {"IMG_0001.JPG"});
    const QStringList urls = controller.provider()->selectedFileUrls();
    if (onTablet) {
        // Downloading it again replaces the tablet's photo only when the user agrees; no second
        // copy is kept beside it.
        QCOMPARE(controller.queryFilesToBeOverwrittenByDownload(QString()), urls);
        controller.startDownload(QString());
        // A download that starts is active as soon as startDownload() returns, so this can be
        // checked without waiting.
        QVERIFY(!CRynSystemsLibrary::remoteMediaStorage()->activeDownload());
        QCOMPARE(QDir(m_projectPath + "Photos").entryList(QDir::Files), QStringList{"IMG_0001.JPG"});
    } else {
        // The tablet's photo is not a copy of this camera file, so there is nothing to replace and
        // nothing to ask.
        QVERIFY(controller.queryFilesToBeOverwrittenByDownload(QString()).isEmpty());
    }
}

// A survey holds the downloaded IMG_0001.JPG; the camera's counter starts again and its new photo
// is taken into the survey. The survey lists it beside the first (IMG_0001_1.JPG), shows it as on
// the camera while the first shows as on the tablet, and its download, from the survey gallery or
// the camera gallery, lands under the name it is listed by; the first stays as it was.
void tst_CameraGallery::cameraFileOfAListedNameIsListedBeside_data()
{
    QTest::addColumn<bool>("fromSurveyGallery");
    QTest::newRow("downloaded from the survey gallery") << true;
    QTest::newRow("downloaded from the camera gallery") << false;
}

void tst_CameraGallery::cameraFileOfAListedNameIsListedBeside()
{
    QFETCH(bool, fromSurveyGallery);
    CRemoteGalleryScreenController camera(services());
    QVERIFY(listCard(camera));
    QVERIFY(download(camera, {"IMG_0001.JPG"}));
    QVERIFY(waitForRecordedDownload(QStringLiteral("Photos/IMG_0001.JPG")));
    const QString first = m_projectPath + QStringLiteral("Photos/IMG_0001.JPG");
    const QByteArray firstData = readAll(first);
    const QString firstTime = m_camera->files().first().time;

    m_camera->formatCard();
    CameraSimulator::FileInfo added;
    QVERIFY(m_camera->addFile(false, &added));
    QCOMPARE(added.name, QStringLiteral("IMG_0001.JPG"));
    // The two pictures must carry different times, as this is what the record can tell them apart
    // by when their sizes agree.
    QVERIFY(added.time != firstTime);
    const QByteArray secondData = m_camera->fileData(added.path);
    QVERIFY(secondData != firstData);
    // The Rillcam inspection files the camera's name into the current survey.
    const SurveyPtr survey = m_project->surveys().first();
    // The answer carries the task id first and the error at position 3. Both are checked, so that
    // a record made by another task is not taken for this one.
    QSignalSpy filed(m_projects, &CProjectService::surveyPhotoCreated);
    const uint task = m_projects->createSurveyPhoto(m_project, survey, QStringLiteral("IMG_0001.JPG"), QString(),
                                                    qQNaN(), qQNaN(), qQNaN());
    QVERIFY(filed.wait(Wait));
    QCOMPARE(filed.first().at(0).toUInt(), task);
    QCOMPARE(filed.first().at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QStringList paths;
    for (const SurveyPhotoPtr &photo : survey->photos())
        paths << photo->path();
    // The service finds IMG_0001.JPG taken by a photo that came from another camera file and files
    // the new one under the next free name. Its file does not exist yet; the name is where a later
    // download has to put it.
    QCOMPARE(paths, (QStringList{"Photos/IMG_0001.JPG", "Photos/IMG_0001_1.JPG"}));

    QVERIFY(listCard(camera));
    QCOMPARE(stateOf(camera, "IMG_0001.JPG"), int(GalleryTypes::FileStateStoredRemotely));
    CSurveyGalleryScreenController gallery(services());
    gallery.setSurveyList(m_project->surveys());
    gallery.setCurrentSurveyIndex(0);
    // Reads the provider anew at each call, so the same helper serves before and after the
    // download. The model id -1 covers the survey's files as one list, and the fake provider's
    // convention of treating a negative id as the first partition plays no part here.
    const auto states = [&gallery] {
        QHash<QString, int> byName;
        for (int row = 0; row < gallery.provider()->count(-1); ++row)
            byName.insert(gallery.provider()->fileName(-1, row), gallery.provider()->fileState(-1, row));
        return byName;
    };
    QCOMPARE(states().value("IMG_0001.JPG"), int(GalleryTypes::FileStateStoredLocally));
    QCOMPARE(states().value("IMG_0001_1.JPG"), int(GalleryTypes::FileStateStoredRemotely));

    const QString second = m_projectPath + QStringLiteral("Photos/IMG_0001_1.JPG");
    if (fromSurveyGallery) {
        QSignalSpy started(&gallery, &CBaseGalleryScreenController::downloadStarted);
        // The survey gallery is asked for the name on the tablet. It has to find out itself that
        // this photo is the camera's IMG_0001.JPG.
        gallery.downloadFile(QStringLiteral("IMG_0001_1.JPG"));
        QVERIFY(started.wait(Wait));
        QTRY_COMPARE_WITH_TIMEOUT(states().value("IMG_0001_1.JPG"), int(GalleryTypes::FileStateStoredLocally), Wait);
    } else {
        QVERIFY(download(camera, {"IMG_0001.JPG"}));
        // No notice, although the names differ: the survey already listed the photo as
        // IMG_0001_1.JPG, so nothing was renamed during the download.
        QVERIFY(camera.takeDownloadNotice().isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(readAll(second), secondData, Wait);
    QCOMPARE(readAll(first), firstData);
    QCOMPARE(QDir(m_projectPath + "Photos").entryList(QDir::Files), (QStringList{"IMG_0001.JPG", "IMG_0001_1.JPG"}));
    QVERIFY(waitForRecordedDownload(QStringLiteral("Photos/IMG_0001_1.JPG")));
    // Still two records: the download filled in the existing one instead of adding a third.
    QCOMPARE(survey->photos().size(), 2);
    // The survey gallery did not take part in the download of the second row, so it is told to
    // work out its states again.
    gallery.updateGalleryModel();
    QCOMPARE(states().value("IMG_0001.JPG"), int(GalleryTypes::FileStateStoredLocally));
    QCOMPARE(states().value("IMG_0001_1.JPG"), int(GalleryTypes::FileStateStoredLocally));
    QVERIFY(listCard(camera));
    QCOMPARE(stateOf(camera, "IMG_0001.JPG"), int(GalleryTypes::FileStateStoredLocally));
}

// A photo taken at 02:30 on the night Berlin's clocks go from 02:00 to 03:00, on a tablet in
// Berlin: the camera's time is no time of the tablet's zone. It stays the camera's time in the
// list, the day's group and the download's record, and its copy stays on the tablet at the next
// listings, so downloading it again keeps no second copy.
void tst_CameraGallery::cameraTimeTheTabletsZoneSkipsIsKept()
{
    const GvTest::TimeZone zone("Europe/Berlin");
    const QString cameraTime = QStringLiteral("2026-03-29 02:30:00");
    CameraSimulator::FileInfo added;
    // The time is passed as the camera writes it, as text without a zone. The library must not
    // turn it into 01:30 or 03:30 on the way, which a conversion through the tablet's local time
    // would do.
    QVERIFY(m_camera->addFile(false, cameraTime, &added));
    QCOMPARE(added.time, cameraTime);
    const SurveyPtr survey = m_project->surveys().first();
    QSignalSpy filed(m_projects, &CProjectService::surveyPhotoCreated);
    // Puts the photo into the survey, as a file that belongs to no survey would be foreign and not
    // downloaded.
    m_projects->createSurveyPhoto(m_project, survey, added.name, QString(), qQNaN(), qQNaN(), qQNaN());
    QVERIFY(filed.wait(Wait));

    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    const auto provider = controller.provider();
    int index = -1;
    // Looks up the position in the whole list, because creationTime() and sectionOfFile() are
    // asked by that position and not by section and row.
    for (int i = 0; i < provider->files().size(); ++i) {
        if (provider->files().at(i).fileName() == added.name)
            index = i;
    }
    QVERIFY(index >= 0);
    QCOMPARE(provider->creationTime(index).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), cameraTime);
    // From the file's position to the section of its day. The title must be that of 29 March, and
    // the section holds this photo alone.
    const int day = provider->sectionOfFile().value(index);
    QCOMPARE(provider->sectionTitle(day), QLocale().toString(QDate(2026, 3, 29), QLocale::LongFormat));
    QCOMPARE(provider->section(day).size(), 1);

    QVERIFY(download(controller, {added.name}));
    const QString photo = m_projectPath + QStringLiteral("Photos/") + added.name;
    QVERIFY(waitForRecordedDownload(QStringLiteral("Photos/") + added.name));
    QVERIFY(readAll(m_projectPath + QStringLiteral("project.xml")).contains("camera-time=\"2026-03-29 02:30:00\""));
    QCOMPARE(readAll(photo), m_camera->fileData(added.path));
    // The copy's time: 02:30 as a clock not yet put forward reads it.
    QCOMPARE(QFileInfo(photo).lastModified().toUTC(), QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC));

    // Listed again in a later second, it is still the copy on the tablet.
    const qint64 downloaded = QDateTime::currentSecsSinceEpoch();
    QVERIFY(GvTest::waitUntil([&] { return QDateTime::currentSecsSinceEpoch() > downloaded; }, 5000));
    QVERIFY(listCard(controller));
    QCOMPARE(stateOf(controller, added.name), int(GalleryTypes::FileStateStoredLocally));
    selectByName(controller, {added.name});
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    controller.startDownload(QString());
    // Should a download start after all, it gets the time to finish, and its second copy would
    // then show in the folder listing below.
    QVERIFY(GvTest::waitUntil([] { return !CRynSystemsLibrary::remoteMediaStorage()->activeDownload(); }, Wait));
    QCOMPARE(started.count(), 0);
    QVERIFY(controller.takeDownloadNotice().isEmpty());
    QCOMPARE(QDir(m_projectPath + "Photos").entryList(QDir::Files | QDir::Hidden), QStringList{added.name});
}

bool tst_CameraGallery::downloadAnsweringAsItComes(CRemoteGalleryScreenController &controller,
                                                   CFileListSelectionScreenController &screen)
{
    // The question the download screens show, as CameraDownload.qml asks it (by the URLs alone
    // where the gallery has no question of its own).
    QVariantMap question;
    // invokeMethod() returns false when the controller has no such method, and the question is
    // then built from the URLs alone. The call goes by name, as it does from QML.
    if (!QMetaObject::invokeMethod(&controller, "queryReplacementQuestion", Q_RETURN_ARG(QVariantMap, question),
                                   Q_ARG(QString, QString())))
        question.insert(QStringLiteral("fileList"), controller.queryFilesToBeOverwrittenByDownload(QString()));
    const QStringList existing = question.value(QStringLiteral("fileList")).toStringList();
    // Names and ticks are set before the list of files, so that the rows have them from the start.
    // This matters for the result: the rows are read back below without any change, as if the user
    // had confirmed at once.
    screen.setProperty("shownNames", question.value(QStringLiteral("shownNames")));
    screen.setProperty("uncheckedFiles", question.value(QStringLiteral("uncheckedFiles")));
    screen.setFileList(existing);
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    if (existing.isEmpty())
        controller.startDownload(QString());
    else
        controller.startDownload(QString(), screen.querySelectedFiles(), screen.queryDeselectedFiles());
    // An active download is there as soon as startDownload() returns. If there is none, all files
    // were skipped or already present, and waiting for a signal would only use up the time limit.
    if (!CRynSystemsLibrary::remoteMediaStorage()->activeDownload())
        return true; // nothing to fetch
    if (!started.wait(Wait))
        return false;
    return GvTest::waitUntil([&] { return !CRynSystemsLibrary::remoteMediaStorage()->activeDownload(); }, Wait);
}

int tst_CameraGallery::fetchesOf(const QString &name) const
{
    int count = 0;
    for (const CameraSimulator::RequestRecord &record : m_camera->requestLog()) {
        // Thumbnails are left out, as a gallery may fetch them without any download. The slash
        // before the name makes it match as a whole, so a longer name ending in the same letters
        // is not counted. A resumed transfer counts once for each request.
        if (record.method == QLatin1String("GET") && !record.path.startsWith(QLatin1String("/thumb/"))
            && record.path.endsWith(QLatin1Char('/') + name))
            ++count;
    }
    return count;
}

// The camera's IMG_0001.JPG came beside another photo of its name (IMG_0001_1.JPG) and may have been
// edited since. A select-all neither fetches it again nor asks about it; chosen by hand it is asked
// about by its name on the tablet, ticked only while it is as it came, and the question answered as
// it comes never replaces an edit.
void tst_CameraGallery::changedCopyIsReplacedOnlyWhenTicked_data()
{
    // The rows combine how the file was selected with whether its copy was edited. Only the last
    // one, chosen by hand and unedited, is expected to fetch the file again.
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("edited");
    QTest::newRow("select all from the project, edited") << QStringLiteral("project") << true;
    QTest::newRow("select all, edited") << QStringLiteral("all") << true;
    QTest::newRow("select all from the project, as downloaded") << QStringLiteral("project") << false;
    QTest::newRow("chosen by hand, edited") << QStringLiteral("hand") << true;
    QTest::newRow("chosen by hand, as downloaded") << QStringLiteral("hand") << false;
}

void tst_CameraGallery::changedCopyIsReplacedOnlyWhenTicked()
{
    QFETCH(QString, selection);
    QFETCH(bool, edited);
    // A tablet east of the camera's zone-less clock: an untouched copy still reads as untouched.
    const GvTest::TimeZone zone("Europe/Berlin");
    // The survey's IMG_0001.JPG on the tablet is another photo: the camera's is kept beside it.
    const QString other = m_projectPath + QStringLiteral("Photos/IMG_0001.JPG");
    // Far smaller than the camera's two million bytes, so it cannot be taken for the camera's
    // picture, and the download keeps both files.
    const QByteArray otherData(123457, 'o');
    QVERIFY(GvTest::writeFile(other, otherData));
    const QString copy = m_projectPath + QStringLiteral("Photos/IMG_0001_1.JPG");
    const QByteArray cameraData = m_camera->fileData(m_camera->files().first().path);
    QByteArray tabletData = cameraData;
    {
        // This controller lives only for the first download. The gallery opened below starts
        // without its memory and has to learn from the project's records where the copy came from.
        CRemoteGalleryScreenController first(services());
        QVERIFY(listCard(first));
        QVERIFY(download(first, {"IMG_0001.JPG"}));
        QVERIFY(waitForRecordedDownload(QStringLiteral("Photos/IMG_0001_1.JPG")));
        QCOMPARE(readAll(copy), cameraData);
    }
    if (edited) {
        // The photo editor's drawing: other bytes, written now.
        tabletData = cameraData.left(cameraData.size() / 2) + QByteArray(1000, 'd');
        QVERIFY(GvTest::writeFile(copy, tabletData));
    }

    CRemoteGalleryScreenController gallery(services());
    QVERIFY(listCard(gallery));
    QCOMPARE(stateOf(gallery, "IMG_0001.JPG"), int(GalleryTypes::FileStateStoredLocally));
    if (selection == QLatin1String("project"))
        gallery.selectAllFromCurrentProject();
    else if (selection == QLatin1String("all"))
        gallery.selectAll();
    else
        selectByName(gallery, {"IMG_0001.JPG"});
    QString url;
    for (const CRemoteFileInfo &file : gallery.provider()->files()) {
        if (file.fileName() == QLatin1String("IMG_0001.JPG"))
            url = file.fileUrl();
    }
    // The file really is selected. Without this check the test could pass because a select-all had
    // left the file out.
    QVERIFY(gallery.provider()->selectedFileUrls().contains(url));
    const int fetched = fetchesOf(QStringLiteral("IMG_0001.JPG"));
    CFileListSelectionScreenController question;
    QVERIFY(downloadAnsweringAsItComes(gallery, question));

    if (selection == QLatin1String("hand")) {
        QCOMPARE(question.fileList(), QStringList{url});
        const QAbstractItemModel *rows = question.selectionModel();
        // The question shows the name under which the photo is on the tablet, since IMG_0001.JPG
        // there is another picture and the user would decide about the wrong one.
        QCOMPARE(rows->data(rows->index(0, 0), CFileListSelectionModel::FileNameRole).toString(),
                 QStringLiteral("IMG_0001_1.JPG"));
        QCOMPARE(rows->data(rows->index(0, 0), CFileListSelectionModel::SelectedRole).toBool(), !edited);
        // For an unedited copy the row is ticked, and confirming fetches the file once more. For
        // an edited copy it is not ticked, the file is skipped and the count stays the same.
        QCOMPARE(fetchesOf(QStringLiteral("IMG_0001.JPG")), fetched + (edited ? 0 : 1));
    } else {
        QVERIFY(!question.fileList().contains(url));
        QCOMPARE(fetchesOf(QStringLiteral("IMG_0001.JPG")), fetched);
    }
    QCOMPARE(readAll(copy), tabletData);
    QCOMPARE(readAll(other), otherData);
    QCOMPARE(QDir(m_projectPath + "Photos").entryList(QDir::Files), (QStringList{"IMG_0001.JPG", "IMG_0001_1.JPG"}));
}

// Every work type finds what it downloaded when the gallery lists the card again: the project's
// records, the folder the work without projects last downloaded into (the projects folder, as the
// folder picker offers it first), its chosen photo and video folders; photos and videos, also
// under a name kept beside another file of the camera's name.
void tst_CameraGallery::downloadIsOnTheTabletAtTheNextListing_data()
{
    QTest::addColumn<int>("workType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("besideOther");
    // Four work types with four rows each: photo and video, alone and beside another file of the
    // same name. The project column decides which photo is used, because IMG_0002.JPG is foreign
    // to the project.
    const struct
    {
        const char *label;
        CSettings::WorkType type;
        bool project;
    } types[] = {{"projects", CSettings::WorkWithProjects, true},
                 {"projects in a chosen folder", CSettings::WorkWithProjectsCustomRoot, true},
                 {"simple mode", CSettings::WorkWithDefaultDirectories, false},
                 {"simple mode with chosen folders", CSettings::WorkWithCustomDirectories, false}};
    for (const auto &type : types) {
        // Without a project every camera file goes; with one, the survey's.
        const QString photo = type.project ? QStringLiteral("IMG_0001.JPG") : QStringLiteral("IMG_0002.JPG");
        QTest::addRow("%s, photo", type.label) << int(type.type) << photo << false;
        QTest::addRow("%s, video", type.label) << int(type.type) << QStringLiteral("VID_0003.MP4") << false;
        QTest::addRow("%s, photo beside another of its name", type.label) << int(type.type) << photo << true;
        QTest::addRow("%s, video beside another of its name", type.label)
            << int(type.type) << QStringLiteral("VID_0003.MP4") << true;
    }
}

void tst_CameraGallery::downloadIsOnTheTabletAtTheNextListing()
{
    QFETCH(int, workType);
    QFETCH(QString, name);
    QFETCH(bool, besideOther);
    const bool video = name.endsWith(QLatin1String(".MP4"));
    // Set before the root path is asked for and before the gallery is made, as both follow the
    // work type.
    m_settings->setWorkType(CSettings::WorkType(workType));
    CMediaDirectories directories(m_settings, m_runtime);
    QString folder = m_projectPath + (video ? QStringLiteral("Videos/") : QStringLiteral("Photos/"));
    QString destination;
    const QString root = projectRootPath();
    // Simple mode works in a folder outside the fixture's temporary one, which nothing else would
    // remove. The guard also runs when a check fails and leaves the test early, and it does
    // nothing for the other work types.
    const auto removeRoot = qScopeGuard([&] {
        if (workType == CSettings::WorkWithDefaultDirectories)
            QDir(root).removeRecursively();
    });
    if (workType == CSettings::WorkWithDefaultDirectories || workType == CSettings::WorkWithCustomDirectories) {
        m_runtime->setCurrentProject(nullptr, QString());
        // The project's folders set in init() have to go as well, or the download without a
        // project would still find them.
        directories.reset();
        if (workType == CSettings::WorkWithDefaultDirectories) {
            // The folder the user picks, offered first: the projects folder (of this test's home,
            // emptied first: a run cut short leaves its files).
            QVERIFY(QDir(root).removeRecursively());
            QVERIFY(QDir().mkpath(root));
            folder = root;
            destination = root;
            // The next gallery looks for copies in the folder last downloaded into, so it has to
            // be remembered here as the folder picker would do it.
            m_runtime->setLastDownloadFolder(root);
        } else {
            const QString photos = m_dir->path() + QStringLiteral("/chosen photos/");
            const QString videos = m_dir->path() + QStringLiteral("/chosen videos/");
            QVERIFY(QDir().mkpath(photos) && QDir().mkpath(videos));
            m_settings->setCustomPhotoFolder(photos);
            m_settings->setCustomVideoFolder(videos);
            folder = video ? videos : photos;
            // What the download does first with these folders.
            directories.update();
        }
    }
    // Its size differs from the camera's file, so it is a different file that happens to have the
    // name, and the download has to go beside it.
    const QByteArray otherData(54321, 'o');
    if (besideOther)
        QVERIFY(GvTest::writeFile(folder + name, otherData));

    {
        CRemoteGalleryScreenController controller(services());
        QVERIFY(listCard(controller));
        selectByName(controller, {name});
        QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
        controller.startDownload(destination);
        QVERIFY(started.wait(Wait));
        QVERIFY(GvTest::waitUntil([] { return !CRynSystemsLibrary::remoteMediaStorage()->activeDownload(); }, Wait));
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(controller, name), int(GalleryTypes::FileStateStoredLocally), Wait);
    }
    // keptBothName() with 1 gives the first free name beside the other file, IMG_0002.JPG becoming
    // IMG_0002_1.JPG.
    const QString arrived = folder + (besideOther ? CMediaDownloadHandler::keptBothName(name, 1) : name);
    qint64 cameraSize = -1;
    for (const CameraSimulator::FileInfo &file : m_camera->files()) {
        if (file.name == name)
            cameraSize = file.size;
    }
    // Compares the length only, which also holds for the video: resetting its rotation changes
    // bytes but not their number. A name missing on the card leaves cameraSize at -1, which no
    // file has.
    QCOMPARE(QFileInfo(arrived).size(), cameraSize);
    if (besideOther)
        QCOMPARE(readAll(folder + name), otherData);

    // The gallery is closed, the inspection left (its media folders go) and both opened again.
    directories.reset();
    CRemoteGalleryScreenController reopened(services());
    QVERIFY(listCard(reopened));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(reopened, name), int(GalleryTypes::FileStateStoredLocally), Wait);
}

// The inspector leaves the project while its photo still comes: the project file keeps which camera
// file the photo came from all the same, and a project opened again in the meantime keeps it too.
void tst_CameraGallery::recordReachesTheProjectClosedMeanwhile_data()
{
    QTest::addColumn<bool>("openedAgain");
    QTest::newRow("closed") << false;
    QTest::newRow("closed and opened again") << true;
}

void tst_CameraGallery::recordReachesTheProjectClosedMeanwhile()
{
    QFETCH(bool, openedAgain);
    CRemoteGalleryScreenController controller(services());
    QVERIFY(listCard(controller));
    selectByName(controller, {"IMG_0001.JPG"});
    // About three seconds for the photo: time to close the project.
    m_camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(QStringLiteral("65536/100")));
    QSignalSpy started(&controller, &CBaseGalleryScreenController::downloadStarted);
    controller.startDownload(QString());
    QVERIFY(started.wait(Wait));
    CMediaDownloadScreenController progress;
    // Connected before the project is closed, so that the end of the download is caught even if it
    // comes during one of the waits below.
    QSignalSpy finished(&progress, &CMediaIOScreenController::operationFinished);

    QSignalSpy closed(m_projects, &CProjectService::projectClosed);
    m_projects->closeProject(m_project);
    QVERIFY(closed.wait(Wait));
    m_runtime->setCurrentProject(nullptr, QString());
    if (openedAgain) {
        // Loading gives a new project object. The download was started for the old one, so its
        // record has to find the way to the object that is open now.
        QVERIFY(loadProject());
        m_runtime->setCurrentProject(m_project, m_projectPath);
    }
    // Closed before the photo had come.
    QVERIFY(progress.operationInProgress());
    QVERIFY(finished.wait(Wait));
    QCOMPARE(progress.queryProcessedFiles(), QStringList{m_projectPath + QStringLiteral("Photos/IMG_0001.JPG")});
    QVERIFY(waitForRecordedDownload(QStringLiteral("Photos/IMG_0001.JPG")));
    if (!openedAgain)
        return;
    // The open project has it too: its next save keeps it.
    QVERIFY(m_project->surveys().first()->photos().first()->cameraOrigin().isDownloaded());
    QSignalSpy saved(m_projects, &CProjectService::projectSaved);
    m_projects->saveProject(m_project);
    QVERIFY(saved.wait(Wait));
    QCOMPARE(saved.first().at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    QVERIFY(waitForRecordedDownload(QStringLiteral("Photos/IMG_0001.JPG")));
}

// Runs the tests with an event loop but without a window system, so the suite also works on a
// machine without a display. The include below is needed because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CameraGallery)
#include "tst_cameragallery.moc"
