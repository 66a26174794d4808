/*
 * Runs a media import from a made-up memory card to the finished files on disk. Before each test,
 * init() writes the card and creates a project whose survey names media it does not have yet. The
 * tests scan the card, hand the scan's parallel lists of found files and destinations to an
 * import, and compare the resulting files byte by byte with the content kept in m_cardFiles. They
 * cover a project as target, two plain folders, and a write that fails halfway and is then
 * repeated.
 */
#include "files/filesystemhelpers.h"
#include "mediafixtures.h"
#include "mediaimport.h"
#include "mediaimporterrormessages.h"
#include "mediaimportservice.h"
#include "mediascan.h"
#include "projectservice.h"
#include "projectxml.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// MISSING.jpg is listed here but never written to the card, while the card's OTHER.jpg is not
// listed here. A scan for the project must therefore leave out both.
const QStringList ProjectPhotos{"IMG_0001.JPG", "IMG_0002.jpeg", "SHOT.png", "EMPTY.jpg", "NOTES.jpg", "MISSING.jpg"};
const QStringList ProjectVideos{"CLIP0001.MP4", "CLIP0002.mp4"};

// A file that cannot be opened yields a marker instead of an empty array, so that a missing file
// and an empty one such as EMPTY.jpg compare as different.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Every file below folder with its content.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Entries are relative to the folder and get appended to it directly, so the folder has to end
    // with a slash.
    QMap<QString, QByteArray> files;
    for (const QString &entry : MediaFixtures::entriesBelow(folder))
        files.insert(entry, readAll(folder + entry));
    return files;
}

} // namespace

// A memory card made by the test, scanned and imported into an open project's survey (the files
// the project lists) and into plain folders, with the project store and the import service on
// their own worker threads.
class TestMediaImportEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, so no test sees files or
    // projects left by another.
    void init();
    void cleanup();

    void importIntoTheProjectsSurvey();
    void importIntoPlainFolders();
    void fullDiskLeavesTheProjectAsItWas();

private:
    void createCard();
    void createProject();
    std::shared_ptr<CMediaScan> scan(const QStringList &matchFiles);
    std::shared_ptr<CMediaImport> import(const std::shared_ptr<CMediaScan> &scan, const QStringList &overwriteable);

    // The raw pointers are owned by this class: created in init(), deleted in cleanup().
    QTemporaryDir *m_dir = nullptr;
    QString m_card;
    QString m_root;
    CSettings *m_settings = nullptr;
    CProjectService *m_projectService = nullptr;
    CMediaImportService *m_importService = nullptr;
    // Ends with a slash, so relative names like "Photos/EMPTY.jpg" can be appended directly.
    QString m_projectPath;
    SurveyProjectPtr m_project;
    // Path relative to the card mapped to the bytes written there; the tests take their expected
    // content from it.
    QMap<QString, QByteArray> m_cardFiles;
};

void TestMediaImportEndToEnd::init()
{
    m_dir = new QTemporaryDir;
    m_card = m_dir->path() + QStringLiteral("/card/");
    m_root = m_dir->path() + QStringLiteral("/projects/");
    QVERIFY(QDir().mkpath(m_root));
    m_settings = new CSettings;
    m_settings->setCustomProjectFolder(m_root);
    m_settings->setWorkType(CSettings::WorkWithProjectsCustomRoot);
    m_settings->setStorageMigrationDone(true);
    m_projectService = new CProjectService(m_settings);
    m_importService = new CMediaImportService;
    createCard();
    createProject();
}

void TestMediaImportEndToEnd::cleanup()
{
    // The services go first, then the settings that the project service was given, and last the
    // temporary directory, whose destructor deletes the card and the projects.
    delete m_importService;
    delete m_projectService;
    delete m_settings;
    delete m_dir;
    // The same test object serves all test functions, so the members that init() does not allocate
    // anew are emptied here.
    m_project.reset();
    m_cardFiles.clear();
}

void TestMediaImportEndToEnd::createCard()
{
    // EMPTY.jpg has no bytes and NOTES.jpg holds plain text; both are still expected to be
    // imported, as the name decides and not the content. The last three entries must never turn
    // up: a different suffix, a name that is nothing but a suffix, and a photo in a hidden folder.
    m_cardFiles = {
        {"DCIM/100CAM/IMG_0001.JPG", MediaFixtures::photoBytes(300000, 1)},
        {"DCIM/100CAM/IMG_0002.jpeg", MediaFixtures::photoBytes(5 * 1024 * 1024, 2)},
        {"DCIM/101CAM/deep/er/SHOT.png", MediaFixtures::photoBytes(20000, 3)},
        {"EMPTY.jpg", QByteArray()},
        {"MISC/NOTES.jpg", QByteArray("Manhole 7: lid stuck, come back with the hook.\n")},
        {"VIDEO/CLIP0001.MP4", MediaFixtures::clipBytes(true, 3 * 1024 * 1024, 4)},
        {"VIDEO/CLIP0002.mp4", MediaFixtures::clipBytes(false, 200000, 5)},
        {"OTHER.jpg", MediaFixtures::photoBytes(1000, 6)},
        {"readme.txt", QByteArray("not media")},
        {".jpg", QByteArray("hidden")},
        {".thumbs/IMG_9999.jpg", MediaFixtures::photoBytes(100, 7)},
    };
    for (auto it = m_cardFiles.constBegin(); it != m_cardFiles.constEnd(); ++it)
        QVERIFY(GvTest::writeFile(m_card + it.key(), it.value()));
    // Links back up the tree and a second way into a folder.
    QVERIFY(QFile::link(QStringLiteral(".."), m_card + QStringLiteral("DCIM/loop")));
    // Four steps up from DCIM/101CAM/deep/er is the card's root again, as is DCIM/loop. A scan
    // that followed these links blindly would go round in circles, and VIDEO/alias would deliver
    // the files of 100CAM twice; the expected lists hold each name once.
    QVERIFY(QFile::link(QStringLiteral("../../../.."), m_card + QStringLiteral("DCIM/101CAM/deep/er/up")));
    QVERIFY(QFile::link(QStringLiteral("../DCIM/100CAM"), m_card + QStringLiteral("VIDEO/alias")));
}

// A project whose survey lists media recorded on the camera but not yet on the tablet.
void TestMediaImportEndToEnd::createProject()
{
    // The spy has to exist before the request, or a signal sent early would be lost. The answer
    // carries the path as argument 1, the project as 2 and the error as 3.
    QSignalSpy created(m_projectService, &CProjectService::projectCreated);
    m_projectService->createProject(QStringLiteral("Harbour Road"), QStringLiteral("en_US"),
                                    ProjectTypes::DistanceUnitMetric, m_root);
    QVERIFY(created.wait(10000));
    QCOMPARE(created.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    m_projectPath = withTrailingSlash(created.at(0).at(1).toString());
    m_project = created.at(0).at(2).value<SurveyProjectPtr>();
    QVERIFY(m_project);
    auto survey = std::make_shared<CSurvey>();
    m_project->addSurvey(survey);

    // The requests are answered by signals, one per medium, so the loops only queue the work. The
    // test goes on once 6 photos and 2 videos have been reported, and then checks each answer's
    // error.
    QSignalSpy photos(m_projectService, &CProjectService::surveyPhotoCreated);
    QSignalSpy videos(m_projectService, &CProjectService::surveyVideoCreated);
    for (const QString &name : ProjectPhotos)
        m_projectService->createSurveyPhoto(m_project, survey, name, QString(), 9.99, 53.55, 6.0);
    for (const QString &name : ProjectVideos)
        m_projectService->createSurveyVideo(m_project, survey, name, QString());
    QTRY_COMPARE_WITH_TIMEOUT(photos.count() + videos.count(), ProjectPhotos.size() + ProjectVideos.size(), 10000);
    for (const QList<QVariant> &result : photos + videos)
        QCOMPARE(result.at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
}

// Looks for card files that match the given destination paths. After 20 seconds the run is
// returned even if it is unfinished; its result is then still NotAvailable, which the caller's
// comparison with Success catches.
std::shared_ptr<CMediaScan> TestMediaImportEndToEnd::scan(const QStringList &matchFiles)
{
    std::shared_ptr<CMediaScan> run = m_importService->startScan(m_card, matchFiles);
    GvTest::waitUntil([&]() { return run->result() != CMediaScan::NotAvailable; }, 20000);
    return run;
}

// The overwriteable list holds destination paths, not card paths. If no run was started there is
// nothing to wait for and the null pointer is returned.
std::shared_ptr<CMediaImport> TestMediaImportEndToEnd::import(const std::shared_ptr<CMediaScan> &scan,
                                                              const QStringList &overwriteable)
{
    std::shared_ptr<CMediaImport> run = m_importService->startImport(scan->foundFiles(), scan->destFiles(), overwriteable);
    if (run)
        GvTest::waitUntil([&]() { return run->result() != CMediaImport::NotAvailable; }, 30000);
    return run;
}

void TestMediaImportEndToEnd::importIntoTheProjectsSurvey()
{
    // Kept from before the import to show afterwards that the project file has the same bytes.
    const QByteArray projectFile = readAll(m_projectPath + ProjectFileName);
    const std::shared_ptr<CMediaScan> found = scan(projectMediaFilePaths(m_project, m_projectPath));
    QCOMPARE(found->result(), CMediaScan::Success);
    QStringList names = fileNamesFromPaths(found->foundFiles());
    // Sorted by file name across folders: the clips from VIDEO come before the photos from DCIM.
    // Of the 8 listed names, 7 are found, all but MISSING.jpg.
    QCOMPARE(names, (QStringList{"CLIP0001.MP4", "CLIP0002.mp4", "EMPTY.jpg", "IMG_0001.JPG", "IMG_0002.jpeg",
                                 "NOTES.jpg", "SHOT.png"}));
    // The survey lists the files but none is on disk yet, so all 7 states are false.
    QCOMPARE(found->foundFileStates(), QVector<bool>(names.size(), false).toList());

    QSignalSpy importFinished(m_importService, &CMediaImportService::importFinished);
    const std::shared_ptr<CMediaImport> run = import(found, QStringList());
    QCOMPARE(run->result(), CMediaImport::Success);
    QCOMPARE(run->completedFiles().toList(), found->foundFiles());
    // EMPTY.jpg adds 0 bytes and is left out of the sum. Starting with a qint64 keeps the addition
    // in 64 bits.
    QCOMPARE(run->totalSize(), qint64(0) + m_cardFiles.value("DCIM/100CAM/IMG_0001.JPG").size()
                                   + m_cardFiles.value("DCIM/100CAM/IMG_0002.jpeg").size()
                                   + m_cardFiles.value("DCIM/101CAM/deep/er/SHOT.png").size()
                                   + m_cardFiles.value("MISC/NOTES.jpg").size()
                                   + m_cardFiles.value("VIDEO/CLIP0001.MP4").size()
                                   + m_cardFiles.value("VIDEO/CLIP0002.mp4").size());
    // One signal for the whole run, not one per file.
    QCOMPARE(importFinished.count(), 1);

    // The files are where project.xml says they are, the rotated clip is upright, and the project
    // file itself was not touched.
    QCOMPARE(readAll(m_projectPath + ProjectFileName), projectFile);
    // The project is read again from disk, so the destinations are checked against the stored file
    // and not against the object in memory.
    CProjectXmlReader reader;
    const SurveyProjectPtr stored = reader.read(m_projectPath + ProjectFileName, false);
    QVERIFY(stored);
    const QStringList listed = projectMediaFilePaths(stored, m_projectPath);
    for (const QString &destination : found->destFiles())
        QVERIFY2(listed.contains(destination), qPrintable(destination));
    QCOMPARE(readAll(m_projectPath + "Photos/IMG_0002.jpeg"), m_cardFiles.value("DCIM/100CAM/IMG_0002.jpeg"));
    QCOMPARE(readAll(m_projectPath + "Photos/EMPTY.jpg"), QByteArray());
    QCOMPARE(readAll(m_projectPath + "Photos/NOTES.jpg"), m_cardFiles.value("MISC/NOTES.jpg"));
    // The card's clip was made with true as first argument; the import must turn it into exactly
    // what false yields for the same other arguments.
    QVERIFY(readAll(m_projectPath + "Videos/CLIP0001.MP4") == MediaFixtures::clipBytes(false, 3 * 1024 * 1024, 4));
    QVERIFY(readAll(m_projectPath + "Videos/CLIP0002.mp4") == m_cardFiles.value("VIDEO/CLIP0002.mp4"));
    // Only the two media folders are compared, but completely, so a leftover partial file in
    // either would fail the test.
    QStringList media = MediaFixtures::entriesBelow(m_projectPath).filter(QRegularExpression("^(Photos|Videos)/"));
    QCOMPARE(media, (QStringList{"Photos/EMPTY.jpg", "Photos/IMG_0001.JPG", "Photos/IMG_0002.jpeg", "Photos/NOTES.jpg",
                                 "Photos/SHOT.png", "Videos/CLIP0001.MP4", "Videos/CLIP0002.mp4"}));

    // The project opens with every medium it lists but the one the card did not have.
    QSignalSpy loaded(m_projectService, &CProjectService::projectLoaded);
    m_projectService->loadProject(m_projectPath);
    QVERIFY(loaded.wait(10000));
    const SurveyProjectPtr reopened = loaded.at(0).at(2).value<SurveyProjectPtr>();
    QVERIFY(reopened);
    // Checks both directions: each listed file must exist, and MISSING.jpg must not.
    for (const QString &path : projectMediaFilePaths(reopened, m_projectPath))
        QCOMPARE(QFile::exists(path), !path.endsWith(QLatin1String("MISSING.jpg")));
}

void TestMediaImportEndToEnd::importIntoPlainFolders()
{
    const QString photos = m_dir->path() + QStringLiteral("/plain/Photos/");
    const QString videos = m_dir->path() + QStringLiteral("/plain/Videos/");
    QVERIFY(QDir().mkpath(photos));
    QVERIFY(QDir().mkpath(videos));
    // This overload takes two target folders instead of a list of names, so OTHER.jpg is found as
    // well, making 8 files.
    std::shared_ptr<CMediaScan> found = m_importService->startScan(m_card, photos, videos);
    QVERIFY(GvTest::waitUntil([&]() { return found->result() != CMediaScan::NotAvailable; }, 20000));
    QCOMPARE(found->result(), CMediaScan::Success);
    QCOMPARE(fileNamesFromPaths(found->destFiles()),
             (QStringList{"CLIP0001.MP4", "CLIP0002.mp4", "EMPTY.jpg", "IMG_0001.JPG", "IMG_0002.jpeg", "NOTES.jpg",
                          "OTHER.jpg", "SHOT.png"}));

    const std::shared_ptr<CMediaImport> run = import(found, QStringList());
    QCOMPARE(run->result(), CMediaImport::Success);
    QCOMPARE(MediaFixtures::entriesBelow(m_dir->path() + QStringLiteral("/plain/")),
             (QStringList{"Photos/EMPTY.jpg", "Photos/IMG_0001.JPG", "Photos/IMG_0002.jpeg", "Photos/NOTES.jpg",
                          "Photos/OTHER.jpg", "Photos/SHOT.png", "Videos/CLIP0001.MP4", "Videos/CLIP0002.mp4"}));
    QVERIFY(readAll(videos + "CLIP0001.MP4") == MediaFixtures::clipBytes(false, 3 * 1024 * 1024, 4));
    QVERIFY(readAll(photos + "SHOT.png") == m_cardFiles.value("DCIM/101CAM/deep/er/SHOT.png"));

    // Scanned again, everything is there already.
    found = m_importService->startScan(m_card, photos, videos);
    QVERIFY(GvTest::waitUntil([&]() { return found->result() != CMediaScan::NotAvailable; }, 20000));
    // All 8 count as present, including CLIP0001.MP4, whose content was changed by the import.
    QCOMPARE(found->foundFileStates(), QVector<bool>(8, true).toList());
}

void TestMediaImportEndToEnd::fullDiskLeavesTheProjectAsItWas()
{
    // An earlier import brought two of the files already; the user chose to replace them.
    QVERIFY(GvTest::writeFile(m_projectPath + "Videos/CLIP0001.MP4", MediaFixtures::clipBytes(false, 1000, 9)));
    QVERIFY(GvTest::writeFile(m_projectPath + "Photos/IMG_0001.JPG", MediaFixtures::photoBytes(1000, 9)));
    // Taken after the two older files were put in place, so they are part of the state that must
    // survive.
    const QMap<QString, QByteArray> before = snapshot(m_projectPath);

    const std::shared_ptr<CMediaScan> found = scan(projectMediaFilePaths(m_project, m_projectPath));
    QCOMPARE(found->result(), CMediaScan::Success);
    QStringList overwriteable;
    // States and destinations share their index; a true state means that the destination already
    // exists.
    for (int i = 0; i < found->destFiles().size(); ++i) {
        if (found->foundFileStates().at(i))
            overwriteable.append(found->destFiles().at(i));
    }
    QCOMPARE(fileNamesFromPaths(overwriteable), (QStringList{"CLIP0001.MP4", "IMG_0001.JPG"}));

    std::shared_ptr<CMediaImport> run;
    {
        // Caps file size at 1 MiB, too little for the first clip, made with 3 MiB. The inner block
        // ends the limit before the second import.
        GvTest::FileSizeLimit limit(1024 * 1024);
        QVERIFY(limit.isActive());
        run = import(found, overwriteable);
    }
    QCOMPARE(run->result(), CMediaImport::FileWriteFailure);
    // Comparing whole maps reveals added, removed and altered files alike, so both older files
    // must still have their old bytes.
    QCOMPARE(snapshot(m_projectPath), before);
    const QString message =
        mediaImportErrorMessage(mediaImportErrorForResult(run->result()), fileNameFromPath(run->currentFileName()));
    QCOMPARE(message, QStringLiteral("Failed to import the file CLIP0001.MP4.\n\nPlease verify that the file import "
                                     "folder is not write-protected and try again.\n\nError Code: 0x90005"));

    // With room again, the same selection goes through and replaces both.
    run = import(found, overwriteable);
    // Scan and list are those of the failed run, so a failure must leave them usable.
    QCOMPARE(run->result(), CMediaImport::Success);
    QVERIFY(readAll(m_projectPath + "Videos/CLIP0001.MP4") == MediaFixtures::clipBytes(false, 3 * 1024 * 1024, 4));
    QVERIFY(readAll(m_projectPath + "Photos/IMG_0001.JPG") == m_cardFiles.value("DCIM/100CAM/IMG_0001.JPG"));
}

// Provides an application object without a GUI, which the signal spies need to wait for signals.
QTEST_GUILESS_MAIN(TestMediaImportEndToEnd)
#include "tst_mediaimportendtoend.moc"
