/*
 * Checks how CAppRuntimeData restores and saves its last-used values, when its setters signal a
 * change, and how it answers questions about the current project and survey. Tests that need
 * stored values first write a "RuntimeData" group through writeGroup, then let a fresh object load
 * it, or save and read the group back through openStore. Signal spies count the notifications, so
 * each spy has to exist before the call it watches. The settings store is shared by the tests and
 * is cleared before each one, while the survey accessor is registered once for the whole run.
 */
#include "runtime/appruntimedata.h"

#include "testsupport.h"

#include <QSequentialIterable>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Stand-ins for the project store's records.
class CSurvey
{
};
class CSurveyProject
{
public:
    // The accessor registered in initTestCase reads this list, and surveyQueries compares its
    // results with it element by element.
    QVector<SurveyPtr> surveys;
};
class CGeoManhole
{
};

namespace {

// The caller owns the returned object and holds it in a QScopedPointer. QSettings objects on the
// same location within one process see each other's changes, so a value written through one is
// visible to the next one opened.
QSettings *openStore()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Halvorstead"),
                         QStringLiteral("Gullyvane"));
}

// Values go in under the "RuntimeData" group, the same group that saveRewritesGroup reads back
// after a save.
void writeGroup(const QVariantMap &values)
{
    QScopedPointer<QSettings> store(openStore());
    // Clearing comes before beginGroup, so it empties the whole store and not just one group.
    // Without it, keys from an earlier call would mix with the new values.
    store->clear();
    store->beginGroup(QStringLiteral("RuntimeData"));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        store->setValue(it.key(), it.value());
    store->endGroup();
}

} // namespace

class TestAppRuntimeData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set on the class and not on an object, so one call before the first test serves the
        // objects made later. The lambda returns the list by value, which gives the caller its own
        // copy.
        CAppRuntimeData::setSurveyListAccessor([](const CSurveyProject &project) { return project.surveys; });
    }

    // Qt Test runs this before each test function and before each data row, so a row of load never
    // sees what the previous row stored.
    void init()
    {
        QScopedPointer<QSettings> store(openStore());
        store->clear();
    }

    // Nothing is loaded or set here, so these are the values that construction alone leaves
    // behind.
    void startsEmpty()
    {
        CAppRuntimeData data;
        QVERIFY(data.lastProjectName().isEmpty());
        QVERIFY(data.photoDirectory().isEmpty());
        QVERIFY(!data.projectSelected());
        QVERIFY(!data.surveySelected());
        QVERIFY(!data.startUpProjectParamsAvailable());
        QVERIFY(!data.currentProject());
        QVERIFY(!data.manholeList());
    }

    // The word "existing" in photoFolder is replaced in load by the path of a temporary folder.
    // Other texts are stored as they are and have to name no folder.
    void load_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("projectFolderExists");
        QTest::addColumn<QString>("photoFolder");
        QTest::addColumn<bool>("projectRestored");
        QTest::addColumn<bool>("photoRestored");
        QTest::newRow("all restored") << 1 << true << "existing" << true << true;
        QTest::newRow("project folder deleted") << 1 << false << "existing" << false << true;
        QTest::newRow("photo folder of blanks") << 1 << true << "   " << true << false;
        QTest::newRow("photo folder deleted") << 1 << true << "deleted" << true << false;
        // Blanks around an existing path do not stop it from being restored. The stored text
        // becomes the folder path with a blank on each side, and load expects exactly that text
        // back, blanks included.
        QTest::newRow("photo folder padded with blanks") << 1 << true << " existing " << true << true;
        // With version 2 nothing is restored although the folders exist, so the version decides
        // before any folder is looked at.
        QTest::newRow("other version") << 2 << true << "existing" << false << false;
    }

    void load()
    {
        QFETCH(int, version);
        QFETCH(bool, projectFolderExists);
        QFETCH(QString, photoFolder);
        QFETCH(bool, projectRestored);
        QFETCH(bool, photoRestored);
        QTemporaryDir dir;
        // The "." entry names the temporary folder itself, so it exists, and the path is expected
        // back just as stored, with the dot. "gone" is never created.
        const QString project = dir.filePath(projectFolderExists ? QStringLiteral(".") : QStringLiteral("gone"));
        // The trimmed text is compared, but the replacement works on the untrimmed one, which
        // keeps the blanks of the padded row.
        const QString photos = photoFolder.trimmed() == QLatin1String("existing")
                                   ? photoFolder.replace(QStringLiteral("existing"), dir.path())
                                   : photoFolder;
        // The download folder points to a missing place in every row, so it is expected empty
        // throughout. The video folder exists in every row and depends on the version alone.
        writeGroup({{QStringLiteral("Version"), version},
                    {QStringLiteral("LastProjectName"), QStringLiteral("Main Street")},
                    {QStringLiteral("LastProjectPath"), project},
                    {QStringLiteral("LastPhotoFolder"), photos},
                    {QStringLiteral("LastVideoFolder"), dir.path()},
                    {QStringLiteral("LastDownloadFolder"), dir.filePath(QStringLiteral("gone"))}});
        CAppRuntimeData data;
        QSignalSpy name(&data, &CAppRuntimeData::lastProjectNameChanged);
        QSignalSpy photo(&data, &CAppRuntimeData::lastPhotoFolderChanged);
        data.load();
        QCOMPARE(data.lastProjectName(), projectRestored ? QStringLiteral("Main Street") : QString());
        QCOMPARE(data.lastProjectPath(), projectRestored ? project : QString());
        // A value that is not restored must not be announced either, so the count is 0 and not one
        // signal with an empty name.
        QCOMPARE(name.count(), projectRestored ? 1 : 0);
        QCOMPARE(data.lastPhotoFolder(), photoRestored ? photos : QString());
        QCOMPARE(photo.count(), photoRestored ? 1 : 0);
        QCOMPARE(data.lastVideoFolder(), version == 1 ? dir.path() : QString());
        QCOMPARE(data.lastDownloadFolder(), QString());
    }

    void saveRewritesGroup()
    {
        // The stale key shows that save replaces the group: a save that only overwrote its own
        // keys would leave it in the list compared below.
        writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("Stale"), 1}});
        CAppRuntimeData data;
        data.setLastProject(QStringLiteral("P"), QStringLiteral("/p/"));
        data.setLastPhotoFolder(QStringLiteral("/photos/"));
        // This folder belongs to the running session and gets no key, unlike the last photo folder
        // set just before.
        data.setPhotoDirectory(QStringLiteral("/not/stored/"));
        data.save();
        QScopedPointer<QSettings> store(openStore());
        store->beginGroup(QStringLiteral("RuntimeData"));
        QStringList keys = store->childKeys();
        // Sorting makes the comparison independent of the order in which the settings backend
        // lists its keys. The video and download folders appear although they were never set, so
        // empty values are written too.
        keys.sort();
        QCOMPARE(keys, QStringList({QStringLiteral("LastDownloadFolder"), QStringLiteral("LastPhotoFolder"),
                                    QStringLiteral("LastProjectName"), QStringLiteral("LastProjectPath"),
                                    QStringLiteral("LastVideoFolder"), QStringLiteral("Version")}));
        QCOMPARE(store->value(QStringLiteral("Version")).toInt(), 1);
        QCOMPARE(store->value(QStringLiteral("LastProjectPath")).toString(), QStringLiteral("/p/"));
        QCOMPARE(store->value(QStringLiteral("LastPhotoFolder")).toString(), QStringLiteral("/photos/"));
    }

    // Setting the same name and path again still signals, unlike the folder setters tested next,
    // which stay silent on an equal value.
    void setLastProjectAlwaysEmits()
    {
        CAppRuntimeData data;
        QSignalSpy spy(&data, &CAppRuntimeData::lastProjectNameChanged);
        data.setLastProject(QStringLiteral("A"), QStringLiteral("/a/"));
        data.setLastProject(QStringLiteral("A"), QStringLiteral("/a/"));
        QCOMPARE(spy.count(), 2);
    }

    void folderSettersCompare()
    {
        CAppRuntimeData data;
        QSignalSpy spy(&data, &CAppRuntimeData::videoDirectoryChanged);
        data.setVideoDirectory(QStringLiteral("/v/"));
        data.setVideoDirectory(QStringLiteral("/v/"));
        QCOMPARE(spy.count(), 1);
    }

    // Either a project name or survey parameters alone make start-up parameters available. The
    // availability signal counts 1 for the name, 2 when the name is emptied and 3 for the survey;
    // repeated equal values add nothing.
    void startUpParameters()
    {
        CAppRuntimeData data;
        QSignalSpy name(&data, &CAppRuntimeData::startUpProjectNameChanged);
        QSignalSpy params(&data, &CAppRuntimeData::startUpSurveyParamsChanged);
        QSignalSpy available(&data, &CAppRuntimeData::startUpProjectParamsAvailabilityChanged);
        data.setStartUpProjectName(QStringLiteral("P"));
        QVERIFY(data.startUpProjectParamsAvailable());
        QCOMPARE(name.count(), 1);
        QCOMPARE(available.count(), 1);
        data.setStartUpProjectName(QStringLiteral("P"));
        QCOMPARE(available.count(), 1);
        data.setStartUpProjectName(QString());
        QVERIFY(!data.startUpProjectParamsAvailable());

        StartUpSurveyParameters survey;
        survey.manholeName = QStringLiteral("MH1");
        data.setStartUpSurveyParams(survey);
        QVERIFY(data.startUpProjectParamsAvailable());
        QCOMPARE(params.count(), 1);
        data.setStartUpSurveyParams(survey);
        QCOMPARE(params.count(), 1);
        QCOMPARE(available.count(), 3);
    }

    void currentProject()
    {
        CAppRuntimeData data;
        auto project = std::make_shared<CSurveyProject>();
        QSignalSpy changed(&data, &CAppRuntimeData::currentProjectChanged);
        QSignalSpy selected(&data, &CAppRuntimeData::projectSelectedChanged);
        data.setCurrentProject(project, QStringLiteral("/p/"));
        QVERIFY(data.projectSelected());
        QCOMPARE(data.currentProjectPath(), QStringLiteral("/p/"));
        // One reference is the local variable and the other is held by the data object, which
        // therefore keeps the current project alive.
        QCOMPARE(project.use_count(), 2);
        // Same project, other path: nothing changes.
        data.setCurrentProject(project, QStringLiteral("/other/"));
        QCOMPARE(data.currentProjectPath(), QStringLiteral("/p/"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(selected.count(), 1);
        // The folder always ends with "/": callers put relative media paths after it.
        auto other = std::make_shared<CSurveyProject>();
        data.setCurrentProject(other, QStringLiteral("/q"));
        QCOMPARE(data.currentProjectPath(), QStringLiteral("/q/"));
        QCOMPARE(changed.count(), 2);
        // A null project deselects and leaves the path empty, with no "/" added. The use count of
        // the first project is back to 1, so no reference to it stayed behind after it was
        // replaced.
        data.setCurrentProject(nullptr, QString());
        QVERIFY(!data.projectSelected());
        QCOMPARE(project.use_count(), 1);
        QCOMPARE(data.currentProjectPath(), QString());
        QCOMPARE(changed.count(), 3);
    }

    void currentSurveyAndForceNotify()
    {
        CAppRuntimeData data;
        auto survey = std::make_shared<CSurvey>();
        QSignalSpy changed(&data, &CAppRuntimeData::currentSurveyChanged);
        QSignalSpy selected(&data, &CAppRuntimeData::surveySelectedChanged);
        data.setCurrentSurvey(survey, false);
        data.setCurrentSurvey(survey, false);
        QCOMPARE(changed.count(), 1);
        // The second argument forces the notification for an unchanged survey. Both signals then
        // go out again, so selected also counts 2 although a survey was selected all along.
        data.setCurrentSurvey(survey, true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(selected.count(), 2);
        QVERIFY(data.surveySelected());
    }

    void manholeList()
    {
        CAppRuntimeData data;
        auto list = std::make_shared<ManholeList>();
        QSignalSpy spy(&data, &CAppRuntimeData::manholeListChanged);
        data.setManholeList(list);
        data.setManholeList(list);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(data.manholeList(), list);
    }

    void surveyQueries()
    {
        CAppRuntimeData data;
        QCOMPARE(data.queryCurrentSurveyIndex(), -1);
        QVERIFY(!data.querySurveyList().isValid());

        auto project = std::make_shared<CSurveyProject>();
        auto first = std::make_shared<CSurvey>();
        auto second = std::make_shared<CSurvey>();
        project->surveys = {first, second};
        data.setCurrentProject(project, QStringLiteral("/p/"));
        QCOMPARE(data.queryCurrentSurveyIndex(), -1); // no current survey
        data.setCurrentSurvey(second);
        QCOMPARE(data.queryCurrentSurveyIndex(), 1);
        // CSurvey has no content to compare, so this new object differs from the listed ones only
        // by its address. The index is found by pointer.
        data.setCurrentSurvey(std::make_shared<CSurvey>());
        QCOMPARE(data.queryCurrentSurveyIndex(), -1); // not in the list

        const QVariant list = data.querySurveyList();
        QVERIFY(list.isValid());
        QCOMPARE(list.value<QVector<SurveyPtr>>(), project->surveys);
        // The list also has to be readable element by element without naming its vector type,
        // which the loop below does, checking order and count.
        QVERIFY(list.canConvert<QVariantList>());
        int count = 0;
        for (const QVariant &element : list.value<QSequentialIterable>()) {
            QCOMPARE(element.value<SurveyPtr>(), project->surveys.at(count));
            ++count;
        }
        QCOMPARE(count, 2);
        // A copy: later changes of the project do not reach it.
        project->surveys.clear();
        QCOMPARE(list.value<QVector<SurveyPtr>>().size(), 2);
    }
};

// No GUI is needed, so a core application is enough. The class with Q_OBJECT is defined in this
// source file, which is why its generated moc output is included after it.
QTEST_GUILESS_MAIN(TestAppRuntimeData)
#include "tst_appruntimedata.moc"
