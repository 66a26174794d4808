// The survey gallery's controller on its base: a project loaded through the real project service
// from a temporary projects root, drawing templates stamped through the real template service.
// Saving, failed saves, deletions, file states, templates and the data-field texts of photos.

#include "gallerytesting.h"
#include "surveygalleryscreencontroller.h"

#include "drawingobjects.h"
#include "drawingtemplateservice.h"
#include "projectservice.h"
#include "projectxml.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "uiqmlresources.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QtTest>

using namespace GalleryTesting;

// Each test starts from a fresh project folder that init() writes and loads, so a test may delete
// or overwrite files without affecting the next one. The members hold the services and the
// project; the controller is a local of the test, made from services(), and is gone before
// cleanup() deletes the objects it works with. Loading, saving and stamping answer through
// signals, so the tests create their spies before the call and then wait in the event loop.
class tst_SurveyGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void surveyListAndIndexFillTheGrid();
    void sameSurveyListKeepsTheGrid();
    void surveyListFromJavaScript();
    void fileStates_data();
    void fileStates();
    void cameraStatesFollowMediaFiledElsewhere();
    void deleteRecordsInTheChangeSetAndSaveRemovesFiles();
    void failedSaveKeepsTheChangesAndOffersTheSaveAgain();
    void foreignResultsChangeNothing();
    void templateStampsThePhotosInPlace();
    void templateWithOnlyVideosSelected();
    void templateErrorIsShown();
    void fieldTextsComeFromThePhotosOwnSurvey();
    void fieldTextsWithoutProject();

private:
    CServiceRegistry services() const;
    SurveyProjectPtr loadProject();

    QTemporaryDir *m_dir = nullptr;
    // Ends with a slash, so relative paths such as "Photos/s0a.jpg" are appended to it directly.
    QString m_projectPath;
    CSettings *m_settings = nullptr;
    CAppRuntimeData *m_runtime = nullptr;
    CProjectService *m_projects = nullptr;
    CDrawingTemplateService *m_templates = nullptr;
    // One of several handles to the same project: the runtime data is given one too, and
    // controllers are handed its surveys. A change made through a service is therefore seen here
    // without loading again.
    SurveyProjectPtr m_project;
};

void tst_SurveyGallery::initTestCase()
{
    // Comes before the fonts: paths that begin with ":/" are looked up among the registered
    // resources.
    gvInitUiQmlResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Roboto-Bold.ttf"));
}

// Runs before each test function and before each data row, so the five rows of fileStates() each
// get their own copy of the project.
void tst_SurveyGallery::init()
{
    m_dir = new QTemporaryDir;
    const QString root = m_dir->path() + QStringLiteral("/root/");
    // The project is a folder one level below the root that the settings are given further down.
    m_projectPath = root + QStringLiteral("Elm Road/");
    QVERIFY(QDir().mkpath(m_projectPath));

    // Survey 0 (MH1): two photos (one missing on disk) and a video; survey 1 (MH2): one photo.
    const QDateTime firstDate(QDate(2024, 5, 6), QTime(8, 30), Qt::LocalTime);
    // The surveys differ in operator, day and time, so a text taken from the wrong survey shows.
    // This one is expected back as "07.05.2024" and "14:05".
    const QDateTime secondDate(QDate(2024, 5, 7), QTime(14, 5), Qt::LocalTime);
    const SurveyProjectPtr written = project(
        QStringLiteral("Elm Road"),
        {survey(QStringLiteral("MH1"), {QStringLiteral("s0a.jpg"), QStringLiteral("s0b.png")}, {QStringLiteral("s0v.mp4")},
                QStringLiteral("Anna"), firstDate),
         survey(QStringLiteral("MH2"), {QStringLiteral("s1a.jpg")}, {}, QStringLiteral("Bea"), secondDate)});
    QVERIFY(CProjectXmlWriter().write(written, m_projectPath + QStringLiteral("project.xml")));
    // s0b.png is the photo that gets no file. The state tests need it: its record exists while
    // nothing lies on the disk.
    QVERIFY(writePicture(m_projectPath + QStringLiteral("Photos/s0a.jpg"), 320, 240));
    QVERIFY(writePicture(m_projectPath + QStringLiteral("Photos/s1a.jpg"), 320, 240));
    // The content does not matter, since the state depends on the file being there and no test
    // here decodes it.
    QVERIFY(GvTest::writeFile(m_projectPath + QStringLiteral("Videos/s0v.mp4"), QByteArray("not played here")));

    m_settings = new CSettings;
    // The settings are complete before the project service is created from them.
    m_settings->setCustomProjectFolder(root);
    m_settings->setWorkType(CSettings::WorkWithProjectsCustomRoot);
    m_settings->setStorageMigrationDone(true);
    // Date and time format are set explicitly, so that the expected field texts do not depend on
    // defaults.
    m_settings->setDateFormat(QStringLiteral("dd.MM.yyyy"));
    m_settings->setUse24hTime(true);
    m_runtime = new CAppRuntimeData;
    m_projects = new CProjectService(m_settings);
    QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/templates")));
    m_templates = new CDrawingTemplateService(m_dir->path() + QStringLiteral("/templates/"));
    m_project = loadProject();
    QVERIFY(m_project);
    // Done before any controller exists: surveyListAndIndexFillTheGrid() expects the base path to
    // be right as soon as the controller is constructed.
    m_runtime->setCurrentProject(m_project, m_projectPath);
}

void tst_SurveyGallery::cleanup()
{
    // The runtime data and the test let go of the project first, then the services go, and the
    // settings follow the project service that was created with them. The temporary folder is last
    // because deleting it removes the files the others work on.
    m_runtime->setCurrentProject(nullptr, QString());
    m_project.reset();
    delete m_templates;
    delete m_projects;
    delete m_runtime;
    delete m_settings;
    delete m_dir;
}

// Copies the pointers as they are at the time of the call, so it is of use only after init() has
// created all four objects. Ownership stays with the test.
CServiceRegistry tst_SurveyGallery::services() const
{
    CServiceRegistry services;
    services.settings = m_settings;
    services.appRuntimeData = m_runtime;
    services.projectService = m_projects;
    services.drawingTemplateService = m_templates;
    return services;
}

SurveyProjectPtr tst_SurveyGallery::loadProject()
{
    // The spy is set up before the load starts, so the answer cannot slip past it.
    QSignalSpy loaded(m_projects, &CProjectService::projectLoaded);
    const uint task = m_projects->loadProject(m_projectPath);
    // The first argument of the signal is the task number that loadProject() returned. No answer
    // within ten seconds, or an answer to another task, gives null, which init() turns into a
    // failure.
    if (!loaded.wait(10000) || loaded.first().at(0).toUInt() != task)
        return nullptr;
    return loaded.first().at(2).value<SurveyProjectPtr>();
}

void tst_SurveyGallery::surveyListAndIndexFillTheGrid()
{
    CSurveyGalleryScreenController controller(services());
    QCOMPARE(controller.provider()->basePath(), m_projectPath);
    // Compares the raw pointers: the variant must lead to the very provider the controller uses,
    // not to a second one with equal content.
    QVERIFY(galleryDataProviderFromVariant(controller.modelDataProvider()).get() == controller.provider().get());
    QCOMPARE(controller.surveyMediaListModel()->rowCount(), 0);

    QSignalSpy listChanged(&controller, &CSurveyGalleryScreenController::surveyListChanged);
    controller.setSurveyList(m_project->surveys());
    QCOMPARE(listChanged.count(), 1);
    QCOMPARE(controller.surveyListModel()->rowCount(), 2);
    QCOMPARE(controller.surveyListModel()->data(controller.surveyListModel()->index(1, 0), 256).toString(),
             QStringLiteral("MH2"));
    // No survey chosen yet: an empty grid.
    QCOMPARE(controller.surveyMediaListModel()->rowCount(), 0);

    controller.setCurrentSurveyIndex(0);
    QAbstractListModel *grid = controller.surveyMediaListModel();
    // One video and two photos make three rows, videos first: row 0 is s0v.mp4, row 1 s0a.jpg and
    // row 2 s0b.png. Row 2 is the photo without a file, hence the state "not available" below.
    // Other tests select their media by these row numbers.
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->data(grid->index(0, 0), CGalleryModel::FileNameRole).toString(), QStringLiteral("s0v.mp4"));
    QCOMPARE(grid->data(grid->index(0, 0), CGalleryModel::FileStateRole).toInt(), int(GalleryTypes::FileStateStoredLocally));
    QCOMPARE(grid->data(grid->index(2, 0), CGalleryModel::FileStateRole).toInt(), int(GalleryTypes::FileStateNotAvailable));

    // There are two surveys, so 5 is out of range. It counts as no survey: the same model object
    // becomes empty and no survey is selected.
    controller.setCurrentSurveyIndex(5);
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(!controller.selectedSurvey());
}

void tst_SurveyGallery::sameSurveyListKeepsTheGrid()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    // The selection is what a needless reset would cost the user, so one row is selected before
    // the list is set again.
    controller.galleryModel()->setSelectedRows({1});
    QSignalSpy reset(controller.galleryModel(), &QAbstractItemModel::modelReset);
    QSignalSpy listChanged(&controller, &CSurveyGalleryScreenController::surveyListChanged);
    // The same surveys arrive once more, this time wrapped explicitly in a QVariant. The
    // controller has to compare the content: a reset or a change signal here would mean that it
    // rebuilt the grid for nothing.
    controller.setSurveyList(QVariant::fromValue(m_project->surveys()));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(listChanged.count(), 0);
    QCOMPARE(controller.selectionCount(), 1);
}

void tst_SurveyGallery::surveyListFromJavaScript()
{
    QJSEngine engine;
    // The surveys go in reversed, with a number between them, so that the order and the treatment
    // of foreign values both show.
    QJSValue array = engine.newArray(3);
    array.setProperty(0, engine.toScriptValue(QVariant::fromValue(m_project->surveys().at(1))));
    array.setProperty(1, QJSValue(42));
    array.setProperty(2, engine.toScriptValue(QVariant::fromValue(m_project->surveys().at(0))));
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(QVariant::fromValue(array));
    const QVector<SurveyPtr> list = controller.surveyList().value<QVector<SurveyPtr>>();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0), m_project->surveys().at(1));
    // The number becomes a null entry and is not dropped. Otherwise the entries behind it would
    // move up and an index chosen in the array would point to another survey.
    QVERIFY(!list.at(1));
    QCOMPARE(list.at(2), m_project->surveys().at(0));
    // Index 1 is within the list but holds the null entry, which has to behave like no survey.
    controller.setCurrentSurveyIndex(1);
    QCOMPARE(controller.surveyMediaListModel()->rowCount(), 0);
}

// Two questions decide the state: does the file lie in the project folder, and does the camera
// list its name. From init(), s0a.jpg lies on the disk and s0b.png does not.
void tst_SurveyGallery::fileStates_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QStringList>("cameraFiles");
    QTest::addColumn<int>("state");
    QTest::newRow("on the tablet") << QStringLiteral("s0a.jpg") << QStringList() << int(GalleryTypes::FileStateStoredLocally);
    // The local file wins when both places have it.
    QTest::newRow("on the tablet and the camera")
        << QStringLiteral("s0a.jpg") << QStringList{QStringLiteral("s0a.jpg")} << int(GalleryTypes::FileStateStoredLocally);
    // The match is the second name in the list, so looking at the first alone would miss it.
    QTest::newRow("only on the camera")
        << QStringLiteral("s0b.png") << QStringList{QStringLiteral("x.jpg"), QStringLiteral("s0b.png")}
        << int(GalleryTypes::FileStateStoredRemotely);
    // "S0B.PNG" is not "s0b.png": a comparison that ignores case would report the photo as stored
    // on the camera.
    QTest::newRow("names compared exactly")
        << QStringLiteral("s0b.png") << QStringList{QStringLiteral("S0B.PNG")} << int(GalleryTypes::FileStateNotAvailable);
    QTest::newRow("nowhere") << QStringLiteral("s0b.png") << QStringList() << int(GalleryTypes::FileStateNotAvailable);
}

// Calls the static computation directly with records made here, so neither a controller nor a
// camera is involved.
void tst_SurveyGallery::fileStates()
{
    QFETCH(QString, photo);
    QFETCH(QStringList, cameraFiles);
    QFETCH(int, state);
    QVector<int> photoStates;
    QVector<int> videoStates;
    // Records hold paths relative to the project, here "Photos/s0b.png" for example. The full path
    // comes from putting m_projectPath in front.
    const auto photoRecord = std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/") + photo, QString(), 0, 0, 0);
    const auto videoRecord = std::make_shared<CSurveyVideo>(QStringLiteral("Videos/s0v.mp4"), QString());
    QVector<Ryn::Multimedia::CRemoteFileInfo> files;
    for (const QString &name : cameraFiles)
        files << Ryn::Multimedia::CRemoteFileInfo(name, QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/") + name,
                                                  QDateTime::currentDateTime(), 1, Ryn::RemoteMediaTypes::FileTypePhoto);
    CSurveyGalleryScreenController::computeFileStates(
        {photoRecord}, {videoRecord}, m_projectPath,
        {{m_projectPath + photoRecord->path(), {}}, {m_projectPath + videoRecord->path(), {}}}, files, photoStates,
        videoStates);
    // The result has one entry for each record handed in, photos and videos apart.
    QCOMPARE(photoStates, QVector<int>({state}));
    // The video is on the disk in each row, so its state must not move whatever the camera lists.
    QCOMPARE(videoStates, QVector<int>({int(GalleryTypes::FileStateStoredLocally)}));
}

// The records of the surveys not shown are kept between updates while the camera's list stays;
// a medium filed into one of them meanwhile counts at the next update, as in a gallery opened then.
void tst_SurveyGallery::cameraStatesFollowMediaFiledElsewhere()
{
    using Ryn::Multimedia::CRemoteFileInfo;
    // The camera lists a single file, s0b.png, so at most one record can rightly count as stored
    // on it.
    const QVector<CRemoteFileInfo> camera{CRemoteFileInfo(QStringLiteral("s0b.png"),
                                                          QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/s0b.png"),
                                                          QDateTime::currentDateTime(), 1,
                                                          Ryn::RemoteMediaTypes::FileTypePhoto)};
    // Hands the controller the same camera list each time, as if the camera had reported no
    // change. That is the case in which it keeps the records of the other surveys. Only the photo
    // states are passed on.
    const auto statesOf = [&](CSurveyGalleryScreenController &controller) {
        QVector<int> photos;
        QVector<int> videos;
        controller.fileStatesWith(camera, photos, videos);
        return photos;
    };
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    QCOMPARE(statesOf(controller),
             QVector<int>({GalleryTypes::FileStateStoredLocally, GalleryTypes::FileStateStoredRemotely}));
    // Asked a second time with nothing changed, the controller must give the same answer from what
    // it has kept.
    QCOMPARE(statesOf(controller),
             QVector<int>({GalleryTypes::FileStateStoredLocally, GalleryTypes::FileStateStoredRemotely}));

    // The camera's counter started again: its new s0b.png went into the other survey, listed beside
    // the first, and the camera's one file of the name is the newer record's.
    QSignalSpy created(m_projects, &CProjectService::surveyPhotoCreated);
    // Survey 0 already has a record named s0b.png, so the new photo is filed as s0b_1.png although
    // no file of the first name lies on the disk.
    m_projects->createSurveyPhoto(m_project, m_project->surveys().at(1), QStringLiteral("s0b.png"), QString(), 0, 0, 0);
    QVERIFY(created.wait(10000));
    QCOMPARE(created.first().at(2).value<SurveyPhotoPtr>()->path(), QStringLiteral("Photos/s0b_1.png"));
    // The second entry changes from "stored remotely" to "not available": the camera's s0b.png now
    // belongs to the record in survey 1, and one camera file must not stand for two records.
    const QVector<int> expected({GalleryTypes::FileStateStoredLocally, GalleryTypes::FileStateNotAvailable});
    QCOMPARE(statesOf(controller), expected);
    controller.setCurrentSurveyIndex(1);
    // The same seen from the other survey: s1a.jpg is local, and s0b_1.png is matched with the
    // camera's s0b.png despite its changed name.
    QCOMPARE(statesOf(controller), QVector<int>({GalleryTypes::FileStateStoredLocally,
                                                 GalleryTypes::FileStateStoredRemotely}));
    controller.setCurrentSurveyIndex(0);
    QCOMPARE(statesOf(controller), expected);
    // A new controller has kept nothing from before, so its answer is the measure for the one that
    // was updated along the way.
    CSurveyGalleryScreenController opened(services());
    opened.setSurveyList(m_project->surveys());
    opened.setCurrentSurveyIndex(0);
    QCOMPARE(statesOf(opened), expected);
}

// Deleting takes two steps. deleteSelectedFiles() takes the rows out of the grid and notes the
// records in the change set; the files and project.xml stay as they are until saveChanges() has
// been through the project service.
void tst_SurveyGallery::deleteRecordsInTheChangeSetAndSaveRemovesFiles()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    // The video and the first photo.
    controller.galleryModel()->setSelectedRows({0, 1});
    QSignalSpy modified(&controller, &CBaseGalleryScreenController::projectModifiedChanged);
    controller.deleteSelectedFiles();
    QVERIFY(controller.projectModified());
    // Two media go in one deletion, and the flag changes once.
    QCOMPARE(modified.count(), 1);
    QCOMPARE(controller.selectionCount(), 0);
    QCOMPARE(controller.surveyMediaListModel()->rowCount(), 1);
    QCOMPARE(controller.changeSet()->removedPhotos().size(), 1);
    QCOMPARE(controller.changeSet()->removedVideos().size(), 1);
    // Nothing leaves the disk before the save.
    QVERIFY(QFile::exists(m_projectPath + QStringLiteral("Photos/s0a.jpg")));

    QSignalSpy saved(&controller, &CBaseGalleryScreenController::changesSaved);
    controller.saveChanges();
    // The save has only started when the call returns. Its result comes through the event loop,
    // and until then the controller reports that it is busy.
    QVERIFY(controller.processing());
    QVERIFY(saved.wait(10000));
    QCOMPARE(saved.count(), 1);
    QVERIFY(!controller.processing());
    QVERIFY(!controller.projectModified());
    QVERIFY(!controller.saveFailed());
    // The change set is empty after a successful save, so a further save does not repeat the
    // deletions.
    QVERIFY(controller.changeSet()->removedPhotos().isEmpty());
    QVERIFY(!QFile::exists(m_projectPath + QStringLiteral("Photos/s0a.jpg")));
    QVERIFY(!QFile::exists(m_projectPath + QStringLiteral("Videos/s0v.mp4")));
    // Read from the disk and not from m_project, whose state in memory would not prove that
    // anything was written. Of the three media s0b.png is left.
    const SurveyProjectPtr reread = CProjectXmlReader().read(m_projectPath + QStringLiteral("project.xml"), false);
    QVERIFY(reread);
    QCOMPARE(reread->surveys().first()->photos().size(), 1);
    QCOMPARE(reread->surveys().first()->videos().size(), 0);
}

// The user is told, nothing is lost, and closing offers the save again.
void tst_SurveyGallery::failedSaveKeepsTheChangesAndOffersTheSaveAgain()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    // Row 1 is s0a.jpg, a photo with a file, so it shows whether a failed save removed anything.
    controller.galleryModel()->setSelectedRows({1});
    controller.deleteSelectedFiles();

    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    QSignalSpy saved(&controller, &CBaseGalleryScreenController::changesSaved);
    {
        // A full disk: no file can grow beyond one byte.
        GvTest::FileSizeLimit full(1);
        // If the limit could not be set, the save would succeed and the test would not exercise
        // the failure at all.
        QVERIFY(full.isActive());
        controller.saveChanges();
        // The wait stays inside the block, because the limit ends with the scope and has to hold
        // until the save has failed.
        QVERIFY(errors.wait(10000));
    }
    QCOMPARE(saved.count(), 0);
    // Looks for the error code in the message and leaves the wording open.
    QVERIFY2(errors.first().at(0).toString().contains(QLatin1String("0x6000")), qPrintable(errors.first().at(0).toString()));
    QVERIFY(controller.projectModified());
    QVERIFY(controller.saveFailed());
    QVERIFY(!controller.processing());
    QCOMPARE(controller.changeSet()->removedPhotos().size(), 1);
    // The photo must outlast a failed save: the project.xml on the disk still names it.
    QVERIFY(QFile::exists(m_projectPath + QStringLiteral("Photos/s0a.jpg")));

    // Offered again, the same changes reach the disk.
    controller.saveChanges();
    QVERIFY(saved.wait(10000));
    QVERIFY(!controller.projectModified());
    QVERIFY(!controller.saveFailed());
    QVERIFY(!QFile::exists(m_projectPath + QStringLiteral("Photos/s0a.jpg")));
    const SurveyProjectPtr reread = CProjectXmlReader().read(m_projectPath + QStringLiteral("project.xml"), false);
    QVERIFY(reread);
    QCOMPARE(reread->surveys().first()->photos().size(), 1);
}

// Hands the controller successful results for a task it never started. It must recognise its own
// answers by the task number, since other users of the same services receive the same signals.
void tst_SurveyGallery::foreignResultsChangeNothing()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    controller.galleryModel()->setSelectedRows({1});
    controller.deleteSelectedFiles();
    QSignalSpy processing(&controller, &CBaseGalleryScreenController::processingChanged);
    QSignalSpy modified(&controller, &CBaseGalleryScreenController::projectModifiedChanged);
    QSignalSpy saved(&controller, &CBaseGalleryScreenController::changesSaved);
    // The controller's own change set and "no error" are passed, so the number 77 is all that
    // marks the result as foreign. If it were accepted, the change set would be emptied and the
    // deletion lost without a save.
    controller.onChangeSetApplied(77, controller.changeSet(), ProjectTypes::ProjectErrorNone);
    controller.onTemplateApplied(77, nullptr, {}, {}, DrawingTemplateTypes::DrawingTemplateErrorNone);
    QCOMPARE(processing.count() + modified.count() + saved.count(), 0);
    QVERIFY(controller.projectModified());
    QCOMPARE(controller.changeSet()->removedPhotos().size(), 1);
}

void tst_SurveyGallery::templateStampsThePhotosInPlace()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    // The photo on disk and the video.
    controller.galleryModel()->setSelectedRows({0, 1});
    // The lambda runs at once and closes the file when it returns, before the template service
    // opens the same file.
    const QByteArray before = [&] {
        QFile file(m_projectPath + QStringLiteral("Photos/s0a.jpg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QSignalSpy applied(m_templates, &CDrawingTemplateService::templateApplied);
    QSignalSpy changed(controller.galleryModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    controller.applyDrawingTemplateToSelectedPhotos(QStringLiteral("Peerscope (1080p)"));
    QVERIFY(controller.processing());
    // The selection is given up when the stamping starts, not when it ends.
    QCOMPARE(controller.selectionCount(), 0);
    QVERIFY(applied.wait(20000));
    const QStringList inputs = applied.first().at(2).toStringList();
    // The inputs hold the photo alone, although the video was selected with it. The next
    // comparison finds the outputs equal to the inputs, which means that the photo is overwritten
    // where it lies.
    QCOMPARE(inputs, QStringList{m_projectPath + QStringLiteral("Photos/s0a.jpg")});
    QCOMPARE(applied.first().at(3).toStringList(), inputs);
    // The spy may have seen the service's signal before the controller has dealt with it, so the
    // state is polled.
    QTRY_VERIFY(!controller.processing());
    QCOMPARE(errors.count(), 0);
    // Every row asks for its thumbnail again.
    QVERIFY(!changed.isEmpty());
    // The second argument of dataChanged is the bottom-right index. Row 2 is the last of three, so
    // the signal reaches down to the end of the grid.
    QCOMPARE(changed.last().at(1).toModelIndex().row(), 2);
    QFile stamped(m_projectPath + QStringLiteral("Photos/s0a.jpg"));
    QVERIFY(stamped.open(QIODevice::ReadOnly));
    QVERIFY(stamped.readAll() != before);
}

void tst_SurveyGallery::templateWithOnlyVideosSelected()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    // Row 0 is the video, which leaves no photo to stamp. The request still goes to the service,
    // with an empty list, and its answer ends the processing state; without an answer the gallery
    // would stay busy.
    controller.galleryModel()->setSelectedRows({0});
    QSignalSpy applied(m_templates, &CDrawingTemplateService::templateApplied);
    controller.applyDrawingTemplateToSelectedPhotos(QStringLiteral("Peerscope (1080p)"));
    QVERIFY(controller.processing());
    QVERIFY(applied.wait(10000));
    QVERIFY(applied.first().at(2).toStringList().isEmpty());
    QTRY_VERIFY(!controller.processing());
}

void tst_SurveyGallery::templateErrorIsShown()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    controller.setCurrentSurveyIndex(0);
    // Marks unsaved changes beforehand, to show that a failed stamping does not clear the flag.
    controller.setProjectModified();
    QSignalSpy errors(&controller, &CBaseGalleryScreenController::errorOccurred);
    QSignalSpy changed(controller.galleryModel(), &QAbstractItemModel::dataChanged);
    controller.applyDrawingTemplate(QStringLiteral("No such template"),
                                    {m_projectPath + QStringLiteral("Photos/s0a.jpg")}, 0);
    QVERIFY(errors.wait(10000));
    QVERIFY2(errors.first().at(0).toString().contains(QLatin1String("0x8000")), qPrintable(errors.first().at(0).toString()));
    QVERIFY(!controller.processing());
    QVERIFY(controller.projectModified());
    // No photo was changed, so no row has to ask for its thumbnail again.
    QCOMPARE(changed.count(), 0);
}

// Each photo is stamped with the texts of the survey that holds it, never blindly the first.
void tst_SurveyGallery::fieldTextsComeFromThePhotosOwnSurvey()
{
    CSurveyGalleryScreenController controller(services());
    controller.setSurveyList(m_project->surveys());
    // The photo is looked up by its file name in all surveys of the list. No survey index has been
    // chosen here, so the answer cannot come from the survey on show. Name, operator and date of
    // the second survey differ from those of the first, which a wrong lookup would return.
    const DynamicFieldData second = controller.queryDynamicFieldData(QStringLiteral("s1a.jpg"));
    QCOMPARE(second.value(CDrawingDynamicText::ProjectName), QStringLiteral("Elm Road"));
    QCOMPARE(second.value(CDrawingDynamicText::SurveyName), QStringLiteral("MH2"));
    QCOMPARE(second.value(CDrawingDynamicText::OperatorName), QStringLiteral("Bea"));
    QCOMPARE(second.value(CDrawingDynamicText::InspectionDate), QStringLiteral("07.05.2024"));
    QCOMPARE(second.value(CDrawingDynamicText::InspectionTime), QStringLiteral("14:05"));

    // A photo filed in this session is found through the change set.
    controller.setCurrentSurveyIndex(1);
    // The photo goes to the survey chosen just before and is not saved, so the records of the
    // project alone would not find it.
    controller.provider()->addPhoto(QStringLiteral("Photos/frame.png"));
    QCOMPARE(controller.queryDynamicFieldData(QStringLiteral("frame.png")).value(CDrawingDynamicText::SurveyName),
             QStringLiteral("MH2"));

    // A photo no survey holds: the survey named by index, else the current survey, else only the project.
    const SurveyPtr first = m_project->surveys().at(0);
    // The survey passed along is the fallback for photos that no survey holds, hence the operator
    // of survey 0.
    const DynamicFieldDataList byIndex =
        controller.dynamicFieldDataList({QStringLiteral("/elsewhere/new.jpg")}, first);
    QCOMPARE(byIndex.first().value(CDrawingDynamicText::OperatorName), QStringLiteral("Anna"));
    // Survey 1 is still chosen in the gallery, yet just the project name comes back. The fallback
    // is the current survey of the runtime data, and that is not set until the next line.
    QCOMPARE(controller.queryDynamicFieldData(QStringLiteral("new.jpg")).keys(), QList<int>{CDrawingDynamicText::ProjectName});
    m_runtime->setCurrentSurvey(m_project->surveys().at(1));
    QCOMPARE(controller.queryDynamicFieldData(QStringLiteral("new.jpg")).value(CDrawingDynamicText::SurveyName),
             QStringLiteral("MH2"));
    // Undone so that the runtime data holds no survey when cleanup() takes the project away.
    m_runtime->setCurrentSurvey(nullptr);
}

void tst_SurveyGallery::fieldTextsWithoutProject()
{
    // Takes away the project that init() set, before the controller is made.
    m_runtime->setCurrentProject(nullptr, QString());
    CSurveyGalleryScreenController controller(services());
    const DynamicFieldDataList list = controller.dynamicFieldDataList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
                                                                      nullptr);
    // Each photo gets its entry even when there is nothing to fill in, so that texts and photos
    // can be matched by position.
    QCOMPARE(list.size(), 2);
    QVERIFY(list.at(0).isEmpty() && list.at(1).isEmpty());
}

// The class is declared in this source file, so the generated meta-object code has to be included
// below for its slots to be found.
QTEST_MAIN(tst_SurveyGallery)
#include "tst_surveygallery.moc"
