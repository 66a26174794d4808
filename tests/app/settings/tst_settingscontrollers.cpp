// The controllers of the initial-setup and settings screens and the date-format model.

#include "../projects/projectstesting.h"
#include "settingsscreencontrollers.h"

#include <QSettings>
#include <QtTest>

using namespace ProjectsTesting;

// The controllers built here without arguments work on the settings and runtime data of the
// current Services object, so that object must exist before a controller is made. Each test checks
// the controller's effect there or in the QSettings store.
class TestSettingsControllers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void languages_data();
    void languages();
    void saveEndsTheFreshStart_data();
    void saveEndsTheFreshStart();
    void terminateDoesNotSave();
    void localeCodes();
    void resetClosesTheProject();
    void dateFormats();

private:
    Services *m_services = nullptr;
};

// Runs before every test function and every data row. The store outlasts a Services object, so it
// is emptied first; otherwise the values saved by one row would still be there in the next, and
// freshStart() or the check for "Settings/Version" would fail.
void TestSettingsControllers::init()
{
    QSettings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane")).clear();
    m_services = new Services;
}

// Runs after a failed test too. A failed QCOMPARE returns at once, so a delete at the end of a
// test function would be skipped.
void TestSettingsControllers::cleanup()
{
    delete m_services;
    m_services = nullptr;
}

// "index" is the place of the starting locale in the list, "chosen" the index then picked and
// "after" the locale that results. The list has 15 entries, so 0 to 14 are valid; 15 and -1 leave
// the locale as it was.
void TestSettingsControllers::languages_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("after");
    QTest::newRow("German") << "de_DE" << 2 << 14 << "tr_TR";
    QTest::newRow("first") << "en_US" << 3 << 0 << "cs_CZ";
    QTest::newRow("past the end") << "en_US" << 3 << 15 << "en_US";
    QTest::newRow("negative") << "en_US" << 3 << -1 << "en_US";
    // A locale that isn't in the list gives -1 as the starting index, but a valid choice still
    // replaces it.
    QTest::newRow("unknown locale") << "xx_YY" << -1 << 5 << "fr_FR";
}

void TestSettingsControllers::languages()
{
    QFETCH(QString, locale);
    QFETCH(int, index);
    QFETCH(int, chosen);
    QFETCH(QString, after);
    m_services->settings.setLocaleName(locale);
    CInitialSetupScreenController controller;
    QCOMPARE(controller.availableTranslations().size(), 15);
    // Asked before changeLanguage(), so the answer belongs to the starting locale of the row.
    QCOMPARE(controller.initialLanguageIndex(), index);
    controller.changeLanguage(chosen);
    QCOMPARE(m_services->settings.localeName(), after);
    // Nothing is stored by a language choice.
    QVERIFY(!QSettings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane")).contains(QStringLiteral("Settings/Version")));
}

// The work type is held as an int, a type that the test table can carry without registering the
// enum.
void TestSettingsControllers::saveEndsTheFreshStart_data()
{
    QTest::addColumn<bool>("simple");
    QTest::addColumn<int>("workType");
    QTest::newRow("simple mode") << true << int(CSettings::WorkWithDefaultDirectories);
    QTest::newRow("advanced mode") << false << int(CSettings::WorkWithProjects);
}

void TestSettingsControllers::saveEndsTheFreshStart()
{
    QFETCH(bool, simple);
    QFETCH(int, workType);
    QVERIFY(m_services->settings.freshStart());
    CInitialSetupScreenController controller;
    // The language is chosen before saving, so one saveSettings() call has to store both: index 2
    // must come back as "de_DE" beside the work type.
    controller.changeLanguage(2);
    controller.saveSettings(simple);
    QCOMPARE(m_services->settings.workType(), workType);
    QVERIFY(!m_services->settings.freshStart());
    // A second settings object that loads from the store plays the next start. It shows that the
    // values were written and not merely changed in memory.
    CSettings next;
    next.load();
    QVERIFY(!next.freshStart());
    QCOMPARE(next.workType(), workType);
    QCOMPARE(next.localeName(), QStringLiteral("de_DE"));
}

void TestSettingsControllers::terminateDoesNotSave()
{
    int calls = 0;
    // Starts as true so that the last check passes only if the callback was really given false.
    bool saved = true;
    // The callback refers to local variables, so it may be called only while this function runs.
    m_services->registry.terminate = [&](bool saveData) {
        ++calls;
        saved = saveData;
    };
    CInitialSetupScreenController controller(m_services->registry);
    controller.terminateApp();
    QCOMPARE(calls, 1);
    QVERIFY(!saved);
}

void TestSettingsControllers::localeCodes()
{
    CSettingsScreenController controller;
    QVERIFY(controller.wifiInterfaceChangeSupported());
    QCOMPARE(controller.availableTranslations().value(2), QStringLiteral("Deutsch"));
    QCOMPARE(controller.localeCodeFromIndex(2), QStringLiteral("de_DE"));
    // With 15 languages, 15 is the first index past the end. It and -1 give an empty code, not the
    // nearest language.
    QCOMPARE(controller.localeCodeFromIndex(15), QString());
    QCOMPARE(controller.localeCodeFromIndex(-1), QString());
    QCOMPARE(controller.indexFromLocaleCode(QStringLiteral("tr_TR")), 14);
    // The code has to match as a whole: "de" doesn't find "de_DE".
    QCOMPARE(controller.indexFromLocaleCode(QStringLiteral("de")), -1);
    // Without a systems library there are no interfaces to list.
    QVERIFY(controller.queryWifiInterfaces().isEmpty());
    // Saving from the settings screen ends the fresh start as well, not just saving from the
    // initial setup.
    controller.saveSettings();
    QVERIFY(!m_services->settings.freshStart());
}

// Leaving a work type or a projects folder lets go of the open project in the project store too,
// so that it can be moved or deleted at once.
void TestSettingsControllers::resetClosesTheProject()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("p"), QStringLiteral("P")));
    const QString path = m_services->root + QStringLiteral("p/");
    CProjectService *service = m_services->service.get();
    // The project arrives by signal, so the spy has to listen before loadProject() is called.
    QSignalSpy loaded(service, &CProjectService::projectLoaded);
    service->loadProject(path);
    QVERIFY(loaded.wait(5000));
    CAppRuntimeData &runtime = m_services->runtimeData;
    // Loading alone isn't relied on to fill the runtime data: the test sets the project, survey,
    // manhole list and last project by hand, so that each has something to lose in the reset.
    runtime.setCurrentProject(loaded.at(0).at(2).value<SurveyProjectPtr>(), path);
    runtime.setCurrentSurvey(std::make_shared<CSurvey>());
    runtime.setManholeList(std::make_shared<ManholeList>());
    runtime.setLastProject(QStringLiteral("P"), path);
    m_services->media.update();
    // Without this check the later test for an empty photo folder could pass with nothing having
    // been reset.
    QVERIFY(!runtime.photoDirectory().isEmpty());

    QSignalSpy closed(service, &CProjectService::projectClosed);
    CSettingsScreenController controller;
    controller.resetProjectsInfo();
    // The runtime data is empty as soon as resetProjectsInfo() returns. The project store answers
    // later, so its signal is waited for further down.
    QVERIFY(!runtime.currentProject());
    QVERIFY(!runtime.currentSurvey());
    QVERIFY(!runtime.manholeList());
    QVERIFY(runtime.lastProjectName().isEmpty());
    QVERIFY(runtime.lastProjectPath().isEmpty());
    QVERIFY(runtime.photoDirectory().isEmpty());
    QVERIFY(closed.wait(5000));
    QCOMPARE(closed.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    // Deleting the folder without an error confirms that the project store no longer holds the
    // project.
    QSignalSpy deleted(service, &CProjectService::projectDeleted);
    service->deleteProject(path);
    QVERIFY(deleted.wait(5000));
    QCOMPARE(deleted.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);

    // Without an open project nothing is asked of the project store.
    controller.resetProjectsInfo();
    // A signal that comes late needs a running event loop to be delivered. The wait gives a wrong
    // second close 100 ms to show up before the count is compared.
    QTest::qWait(100);
    QCOMPARE(closed.count(), 1);
}

void TestSettingsControllers::dateFormats()
{
    CDateFormatModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setDateFormats(CSettings::availableDateFormats());
    // Replacing the formats must be announced by exactly one reset, from which attached views
    // learn to read the rows again.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.index(3).data(Qt::UserRole).toString(), QStringLiteral("MM/dd/yyyy"));
    QCOMPARE(model.index(3).data(Qt::UserRole + 1).toString(), QStringLiteral("12/31/2015"));
    QCOMPARE(model.index(5).data(Qt::UserRole + 1).toString(), QStringLiteral("2015.12.31"));
    // The model answers only to its own roles, Qt::UserRole for the pattern and the one after it
    // for the example. The display role gives nothing, nor does row 6, one past the last.
    QVERIFY(!model.index(3).data(Qt::DisplayRole).isValid());
    QVERIFY(!model.index(6).data(Qt::UserRole).isValid());
    QCOMPARE(model.roleNames().value(Qt::UserRole + 1), QByteArray("modelData_DateFormatExample"));
    // 161 is 1 + 32 + 128: selectable, enabled and never having children.
    QCOMPARE(model.flags(model.index(0)), Qt::ItemFlags(161));
}

QTEST_GUILESS_MAIN(TestSettingsControllers)
#include "tst_settingscontrollers.moc"
