// The survey list screen's controller, the survey property model with its input types and filter,
// with the real project service on a projects folder of the test's own.

#include "projectstesting.h"
#include "projectxml.h"
#include "surveylistscreencontroller.h"
#include "surveypropertymodel.h"

#include "messages/errorcode.h"
#include "testsupport.h"
#include "translator.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>

using namespace ProjectsTesting;

// Checks survey editing from the single typed value up to the controller that saves and closes a
// project. The lower tests use the input types, the property model and its filter on surveys made
// by hand; the others open a project through the service and drive the controller as the screen
// would. Typed text becomes a survey value in the property model, edits gather in the controller's
// change set, and saving hands that to the service. The answers come back as signals, so a test
// sets up its spy before it makes the request. Services, runtime data and settings live in
// m_services, and the project is opened there before a controller is built.
class TestSurveyListScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void displayValues_data();
    void displayValues();
    void listChoices();
    void rowsShownByType_data();
    void rowsShownByType();
    void writingAValue();
    void captionsFollowTheLanguage();
    void openWithoutCurrentSurvey();
    void createAndDelete();
    void editRefreshesOnlyItsRow();
    void saveWritesTheProject();
    void failedSaveKeepsTheEdits_data();
    void failedSaveKeepsTheEdits();
    void closeWithoutSaving();
    void foreignAnswersChangeNothing();
    void filedMediaShowInTheSurvey();
    void surveyListReadWhileTheWorkerReplacesIt();

private:
    // Opens the project of folder as the current one, through the service.
    SurveyProjectPtr openProject(const QString &folder, const QString &name, int version = 1);

    // Owned by the fixture: init makes it and cleanup deletes it, for each test function and each
    // data row. Controllers and models are locals of the test functions, so they are gone before
    // the services they use.
    Services *m_services = nullptr;
};

void TestSurveyListScreen::init()
{
    // Values are turned into text and back with the default locale, so a text such as "12.5" is
    // read as intended only under a fixed one, whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_services = new Services;
}

// QtTest runs this after a failed test too, so the locale that displayValues or
// captionsFollowTheLanguage switched to does not leak into the next one.
void TestSurveyListScreen::cleanup()
{
    delete m_services;
    m_services = nullptr;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Makes a project folder, has the service load it and installs the result as the current project.
// The pointer returned is the one put into the runtime data, so tests can compare later state with
// it by identity. The result is null if the folder cannot be made or no answer comes within five
// seconds.
SurveyProjectPtr TestSurveyListScreen::openProject(const QString &folder, const QString &name, int version)
{
    if (!m_services->addProjectFolder(folder, name, version))
        return SurveyProjectPtr();
    QSignalSpy loaded(m_services->service.get(), &CProjectService::projectLoaded);
    const QString path = m_services->root + folder + QLatin1Char('/');
    m_services->service->loadProject(path);
    // The wait counts just the signals that arrive while it runs, so the answer has to come
    // through the event loop after loadProject has returned.
    if (!loaded.wait(5000))
        return SurveyProjectPtr();
    // The loaded project is the third argument of the signal; the path handed to the runtime data
    // is the one that was asked for, with its trailing slash.
    const SurveyProjectPtr project = loaded.at(0).at(2).value<SurveyProjectPtr>();
    m_services->runtimeData.setCurrentProject(project, path);
    return project;
}

// NaN is the stored form of "not measured" and shows as an empty text. The last row has more
// decimals than are shown, so 3.14159 must come out as 3.14.
void TestSurveyListScreen::displayValues_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("displayed");
    QTest::newRow("English") << "en_US" << QVariant(12.5) << "12.50";
    QTest::newRow("German") << "de_DE" << QVariant(12.5) << "12,50";
    QTest::newRow("not measured") << "en_US" << QVariant(std::nan("")) << "";
    QTest::newRow("two decimals always") << "en_US" << QVariant(3.14159) << "3.14";
}

void TestSurveyListScreen::displayValues()
{
    QFETCH(QString, locale);
    QFETCH(QVariant, stored);
    QFETCH(QString, displayed);
    QLocale::setDefault(QLocale(locale));
    // The length may run from -99999.99 to 99999.99 and is shown with two decimals.
    CPropertyInputType length(CPropertyInputType::TypeDouble, QStringLiteral("Length"), QStringLiteral("m"),
                              -99999.99, 99999.99, 2);
    QCOMPARE(length.toDisplayValue(stored).toString(), displayed);
    // Reading the text back gives the rounded number, not the stored one: 3.14159 shows as 3.14,
    // and round(314.159) / 100 is 3.14 as well. The row with the empty text has no number to read
    // back.
    if (!displayed.isEmpty())
        QCOMPARE(length.fromDisplayValue(displayed).toDouble(), std::round(stored.toDouble() * 100) / 100);
    // Text that is no number becomes NaN, so it ends up as "not measured" rather than as zero.
    QVERIFY(std::isnan(length.fromDisplayValue(QStringLiteral("twelve")).toDouble()));
}

void TestSurveyListScreen::listChoices()
{
    // Texts and stored values are paired by position, and the values differ from the list indexes
    // on purpose: "Three" stands at index 2 but is stored as 0. Mixing up value and index would
    // therefore show at once.
    CPropertyInputType choice(CPropertyInputType::TypeTextList, QStringLiteral("Kind"),
                              {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}, {1, 2, 0});
    QCOMPARE(choice.toDisplayValue(2).toString(), QStringLiteral("Two"));
    QCOMPARE(choice.toDisplayValue(7).toString(), QString());
    QCOMPARE(choice.fromDisplayValue(QStringLiteral("Three")), QVariant(0));
    // Matching is case-sensitive. An unknown text gives an invalid variant, which stays distinct
    // from the valid value 0 of "Three".
    QVERIFY(!choice.fromDisplayValue(QStringLiteral("three")).isValid());
    // Indexes just outside the list, -1 and 3 for three entries, give an empty text; an unknown
    // text gives -1 in return.
    QCOMPARE(choice.textFromListIndex(-1), QString());
    QCOMPARE(choice.textFromListIndex(3), QString());
    QCOMPARE(choice.listIndexFromText(QStringLiteral("Two")), 1);
    QCOMPARE(choice.listIndexFromText(QStringLiteral("Four")), -1);
}

// The numbers are rows of the source model, not of the filter. Row 9 is the leg: it appears for a
// section with the leg enabled, while a manhole leaves it out even then.
void TestSurveyListScreen::rowsShownByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("leg");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("manhole") << 3 << false << QList<int>{0, 1, 5, 6, 7, 8};
    QTest::newRow("manhole with leg") << 3 << true << QList<int>{0, 1, 5, 6, 7, 8};
    QTest::newRow("lateral") << 2 << false << QList<int>{0, 2, 3, 4, 6, 7, 8};
    QTest::newRow("section with leg") << 1 << true << QList<int>{0, 2, 3, 4, 6, 7, 8, 9};
}

// Types count from 1 and list indexes from 0, so type 3 picks the text at index 2. A new survey
// already has type 1, so writing that type changes nothing and setData returns false; the check
// allows for this case, and the comparison of the survey's type still covers it.
void TestSurveyListScreen::rowsShownByType()
{
    QFETCH(int, type);
    QFETCH(bool, leg);
    QFETCH(QList<int>, rows);
    CSurveyPropertyModel model;
    model.setLegPropertyEnabled(leg);
    // The filter is attached before the survey is set and its type chosen, so it has to react to
    // the model's signals instead of finding the final state ready.
    SurveyPropertyFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    auto survey = std::make_shared<CSurvey>();
    model.setSurvey(survey);
    // The type is chosen through the editor: the filter follows it.
    QVERIFY(model.setData(model.index(0), model.index(0).data(CSurveyPropertyModel::RoleInputType)
                                              .value<CPropertyInputType *>()->textFromListIndex(type - 1),
                          CSurveyPropertyModel::RolePropertyValue) || type == 1);
    QCOMPARE(survey->type(), type);
    // Filter rows are mapped back to source rows, since the count alone would not tell which rows
    // are shown. For a manhole, filter row 2 is source row 5.
    QList<int> shown;
    for (int row = 0; row < proxy.rowCount(); ++row)
        shown << proxy.mapToSource(proxy.index(row, 0)).row();
    QCOMPARE(shown, rows);
}

void TestSurveyListScreen::writingAValue()
{
    CSurveyPropertyModel model;
    model.setLengthUnit(QStringLiteral("m"));
    auto survey = std::make_shared<CSurvey>();
    model.setSurvey(survey);
    // An untouched survey already has a direction and a manhole direction, and the editor shows
    // them as texts.
    QCOMPARE(model.index(CSurveyPropertyModel::PropertyDirection).data(CSurveyPropertyModel::RolePropertyValue).toString(),
             QStringLiteral("Downstream"));
    QCOMPARE(model.index(CSurveyPropertyModel::PropertyManholeDirection).data(CSurveyPropertyModel::RolePropertyValue).toString(),
             QStringLiteral("Upwards"));
    QSignalSpy changed(&model, &CSurveyPropertyModel::propertyValueChanged);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex length = model.index(CSurveyPropertyModel::PropertySurveyLength);
    QVERIFY(model.setData(length, QStringLiteral("12.5"), CSurveyPropertyModel::RolePropertyValue));
    QCOMPARE(survey->inspectedLength(), 12.5);
    // One write announces one change, and it covers the length row.
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.at(0).at(0).toModelIndex().row(), int(CSurveyPropertyModel::PropertySurveyLength));
    // The same text again changes nothing.
    QVERIFY(!model.setData(length, QStringLiteral("12.50"), CSurveyPropertyModel::RolePropertyValue));
    // Writes are accepted under RolePropertyValue; the display role is refused even with a valid
    // text.
    QVERIFY(!model.setData(length, QStringLiteral("1"), Qt::DisplayRole));
    // The comparison is made on the value, not the text: "12.50" reads as 12.5, which is already
    // stored. Neither refused write may add a signal, so the count stays at 1.
    QCOMPARE(changed.count(), 1);
    // A new type looks at every row again.
    QVERIFY(model.setData(model.index(0), QStringLiteral("Manhole"), CSurveyPropertyModel::RolePropertyValue));
    // The type decides which rows the filter shows, so the announced range must reach the last row
    // and not stop at the type's own.
    QCOMPARE(data.last().at(1).toModelIndex().row(), model.rowCount() - 1);
    // With no survey set there is nothing to write to, and setData reports that by returning
    // false.
    model.setSurvey(SurveyPtr());
    QVERIFY(!model.setData(length, QStringLiteral("3"), CSurveyPropertyModel::RolePropertyValue));
}

// The editor's captions, its choices and the values it shows are those of the language chosen
// last, in the rows the screen already shows; so is the name of an unnamed survey in the list.
void TestSurveyListScreen::captionsFollowTheLanguage()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("translation.lng"));
    // The key starts with a line break, so appending it also ends the record before it. Within a
    // record the fields are separated by U+2194 and follow the order of the header: key, English,
    // German, Polish.
    const QString key = QStringLiteral("\nHalvorstead.Peerscope.App.TranslationHelper.Txt.");
    QVERIFY(GvTest::writeFile(
        table,
        (QStringLiteral("Keys\u2194ENG_USA\u2194DEU_D\u2194POL_PL") + key
         + QStringLiteral("PropertyUpstreamManhole\u2194Upstream Manhole\u2194Oberer Schacht\u2194Studzienka g\u00f3rna")
         + key + QStringLiteral("PropertySurveyType\u2194Survey type\u2194Inspektionsart\u2194Rodzaj inspekcji") + key
         + QStringLiteral("SurveyTypeSection\u2194Section (default)\u2194Haltung (Standard)\u2194Odcinek") + key
         + QStringLiteral("SurveyTypeLateral\u2194Lateral\u2194Anschlussleitung\u2194Przy\u0142\u0105cze") + key
         + QStringLiteral("SurveyTypeManhole\u2194Manhole\u2194Schacht\u2194Studzienka") + key
         + QStringLiteral("UnspecifiedSurvey\u2194Unspecified Survey\u2194Unbestimmte Inspektion\u2194Inspekcja")
         + QStringLiteral("\n"))
            .toUtf8()));
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(table));
    // As the UI engine switches: the numbers' form, the texts, then the word to what follows them.
    const auto switchTo = [&translator](const QLocale &locale) {
        QLocale::setDefault(locale);
        translator.setCurrentLocale(locale);
        announceLanguageChange();
    };
    switchTo(QLocale(QLocale::English, QLocale::UnitedStates));
    setMessageTranslator(&translator);
    // The translator is a local that was registered globally. The guard withdraws it on every way
    // out, a failed check included, and runs before the translator is destroyed because it was
    // declared after it.
    const auto withdraw = qScopeGuard([] { setMessageTranslator(nullptr); });

    CSurveyPropertyModel model;
    model.setLengthUnit(QStringLiteral("m"));
    SurveyPropertyFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    auto survey = std::make_shared<CSurvey>();
    // A lateral of 12.5 m gives the editor both a listed choice and a number to show, so texts and
    // number form can be followed through each switch.
    survey->setType(ProjectTypes::SurveyTypeLateral);
    survey->setInspectedLength(12.5);
    model.setSurvey(survey);
    CSurveyListModel list;
    list.setSurveyList({survey});
    const auto typeOf = [&model](int row) {
        return model.index(row).data(CSurveyPropertyModel::RoleInputType).value<CPropertyInputType *>();
    };
    const auto shown = [&model](int row) {
        return model.index(row).data(CSurveyPropertyModel::RolePropertyValue).toString();
    };
    // This pointer is kept over the language changes below. The model has to give the same object
    // a new caption rather than replace it, because a row on the screen may still hold it.
    CPropertyInputType *upstream = typeOf(CSurveyPropertyModel::PropertyUpstreamManhole);
    QVERIFY(upstream);
    QCOMPARE(upstream->description(), QStringLiteral("Upstream Manhole"));
    QCOMPARE(shown(CSurveyPropertyModel::PropertySurveyType), QStringLiteral("Lateral"));
    // The survey has neither manhole set, so the list falls back to the translated placeholder
    // name.
    QCOMPARE(list.index(0).data(Qt::UserRole).toString(), QStringLiteral("Unspecified Survey"));

    // The spies start after the switch to English, so the single signal expected of each model
    // belongs to the switch to German.
    QSignalSpy shownAgain(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy listShownAgain(&list, &QAbstractItemModel::dataChanged);
    switchTo(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(typeOf(CSurveyPropertyModel::PropertyUpstreamManhole), upstream);
    QCOMPARE(upstream->description(), QStringLiteral("Oberer Schacht"));
    QCOMPARE(typeOf(CSurveyPropertyModel::PropertySurveyType)->description(), QStringLiteral("Inspektionsart"));
    QCOMPARE(typeOf(CSurveyPropertyModel::PropertySurveyType)->textList(),
             (QStringList{"Haltung (Standard)", "Anschlussleitung", "Schacht"}));
    // Every row is read again, so the screen shows the values in the new language and number form.
    QCOMPARE(shownAgain.count(), 1);
    QCOMPARE(shownAgain.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(shownAgain.at(0).at(1).toModelIndex().row(), model.rowCount() - 1);
    QCOMPARE(shown(CSurveyPropertyModel::PropertySurveyType), QStringLiteral("Anschlussleitung"));
    QCOMPARE(shown(CSurveyPropertyModel::PropertySurveyLength), QStringLiteral("12,50"));
    QCOMPARE(listShownAgain.count(), 1);
    QCOMPARE(list.index(0).data(Qt::UserRole).toString(), QStringLiteral("Unbestimmte Inspektion"));

    // A choice made in the new language is understood.
    QVERIFY(model.setData(model.index(CSurveyPropertyModel::PropertySurveyType), QStringLiteral("Schacht"),
                          CSurveyPropertyModel::RolePropertyValue));
    // "Schacht" is matched against the German texts but stored as the type's number, so the choice
    // survives the next language change.
    QCOMPARE(survey->type(), int(ProjectTypes::SurveyTypeManhole));
    // The filter follows as well: a manhole has the six source rows 0, 1, 5, 6, 7 and 8.
    QCOMPARE(proxy.rowCount(), 6);

    switchTo(QLocale(QLocale::Polish, QLocale::Poland));
    QCOMPARE(upstream->description(), QStringLiteral("Studzienka g\u00f3rna"));
    QCOMPARE(shown(CSurveyPropertyModel::PropertySurveyType), QStringLiteral("Studzienka"));
    QCOMPARE(list.index(0).data(Qt::UserRole).toString(), QStringLiteral("Inspekcja"));
}

void TestSurveyListScreen::openWithoutCurrentSurvey()
{
    QVERIFY(openProject(QStringLiteral("p"), QStringLiteral("P")));
    // The current survey is one the open project does not contain. The controller must then start
    // with nothing selected, index -1, and leave the property editor empty.
    m_services->runtimeData.setCurrentSurvey(std::make_shared<CSurvey>());
    CSurveyListScreenController controller;
    QCOMPARE(controller.currentSurveyIndex(), -1);
    QVERIFY(!static_cast<CSurveyPropertyModel *>(controller.surveyPropertyModel())->survey());
    QCOMPARE(controller.surveyListModel()->rowCount(), 0);
    QVERIFY(controller.mediaImportSupported());
}

void TestSurveyListScreen::createAndDelete()
{
    QVERIFY(openProject(QStringLiteral("p"), QStringLiteral("P")));
    m_services->settings.setDefaultOperatorName(QStringLiteral("Olga"));
    CSurveyListScreenController controller;
    // Nothing is selected yet, so deleting must do nothing and must not mark the project as
    // modified.
    controller.deleteSurvey();
    QVERIFY(!controller.projectModified());
    // Each new survey is selected at once: the index goes from -1 to 0 and then to 1, which makes
    // two signals.
    QSignalSpy index(&controller, &CSurveyListScreenController::currentSurveyIndexChanged);
    controller.createSurvey();
    controller.createSurvey();
    QCOMPARE(controller.surveyListModel()->rowCount(), 2);
    QCOMPARE(controller.currentSurveyIndex(), 1);
    QCOMPARE(index.count(), 2);
    for (const SurveyPtr &survey : controller.changeSet()->surveys())
        QCOMPARE(survey->operatorName(), QStringLiteral("Olga"));
    QVERIFY(controller.projectModified());
    // Deleting the selected survey does not move the selection to its neighbour. The index falls
    // back to -1 and the editor is emptied while the other survey stays in the list.
    controller.deleteSurvey();
    QCOMPARE(controller.currentSurveyIndex(), -1);
    QCOMPARE(controller.surveyListModel()->rowCount(), 1);
    QVERIFY(!static_cast<CSurveyPropertyModel *>(controller.surveyPropertyModel())->survey());
}

void TestSurveyListScreen::editRefreshesOnlyItsRow()
{
    QVERIFY(openProject(QStringLiteral("p"), QStringLiteral("P")));
    CSurveyListScreenController controller;
    controller.createSurvey();
    controller.createSurvey();
    // Creating left the second survey selected. Going back to the first makes a refresh of the
    // whole list visible, because its range would end at row 1 and not at row 0.
    controller.setCurrentSurveyIndex(0);
    QSignalSpy rows(controller.surveyListModel(), &QAbstractItemModel::dataChanged);
    // Upstream and downstream manhole: proxy rows 1 and 2 of a section.
    controller.setSurveyPropertyValue(1, QStringLiteral("MH1"));
    // The controller takes rows of the filter. For a section these leave out source row 1, so
    // filter rows 1 and 2 are source rows 2 and 3.
    controller.setSurveyPropertyValue(2, QStringLiteral("MH2"));
    QCOMPARE(rows.count(), 2);
    for (const QList<QVariant> &signal : rows) {
        QCOMPARE(signal.at(0).toModelIndex().row(), 0);
        QCOMPARE(signal.at(1).toModelIndex().row(), 0);
    }
    QCOMPARE(controller.surveyListModel()->index(0).data(Qt::UserRole).toString(), QStringLiteral("MH1 -> MH2"));
}

void TestSurveyListScreen::saveWritesTheProject()
{
    const SurveyProjectPtr project = openProject(QStringLiteral("p"), QStringLiteral("P"));
    QVERIFY(project);
    CSurveyListScreenController controller;
    controller.createSurvey();
    controller.setSurveyPropertyValue(1, QStringLiteral("MH1"));
    QSignalSpy saved(&controller, &CSurveyListScreenController::changesSaved);
    controller.saveChanges();
    // Saving only starts here. The controller counts as busy until the service has answered, and
    // the project as modified until the save has succeeded.
    QVERIFY(controller.processing());
    QVERIFY(saved.wait(5000));
    QVERIFY(!controller.processing());
    QVERIFY(!controller.projectModified());
    // The file is read back with a reader of the test's own, so the check sees what is on disk and
    // not the project held in memory.
    CProjectXmlReader reader;
    const SurveyProjectPtr written = reader.read(m_services->root + QStringLiteral("p/project.xml"), false);
    QVERIFY(written);
    QCOMPARE(written->surveys().size(), 1);
    QCOMPARE(written->surveys().first()->upstreamManhole(), QStringLiteral("MH1"));

    // What is saved is what discarding later goes back to.
    controller.setSurveyPropertyValue(1, QStringLiteral("MH9"));
    // The save moved the point that discarding returns to: MH9 goes and the saved MH1 stays,
    // rather than the empty survey the project was opened with.
    controller.discardChanges();
    QCOMPARE(project->surveys().first()->upstreamManhole(), QStringLiteral("MH1"));

    // This makes the selected survey the application's current one, and it must be the very object
    // in the project's list, not a copy.
    controller.updateGlobalSurvey();
    QCOMPARE(m_services->runtimeData.currentSurvey(), project->surveys().first());
    const QVariant list = controller.querySurveyList();
    QCOMPARE(list.value<QVector<SurveyPtr>>(), project->surveys());
}

// A project written by a newer version cannot be saved: the edits stay, and so does the question
// when the screen is left.
void TestSurveyListScreen::failedSaveKeepsTheEdits_data()
{
    // Saving alone and saving on the way out are different calls, and a failure must leave both in
    // the same state.
    QTest::addColumn<bool>("closing");
    QTest::newRow("save") << false;
    QTest::newRow("save and close") << true;
}

void TestSurveyListScreen::failedSaveKeepsTheEdits()
{
    QFETCH(bool, closing);
    // The last argument is the version written into the project's files: 3 here, where the other
    // tests keep the default of 1.
    QVERIFY(openProject(QStringLiteral("n"), QStringLiteral("Newer"), 3));
    CSurveyListScreenController controller;
    controller.createSurvey();
    QSignalSpy errors(&controller, &CSurveyListScreenController::projectErrorOccurred);
    QSignalSpy closed(&controller, &CSurveyListScreenController::projectClosed);
    if (closing)
        controller.closeProject(true);
    else
        controller.saveChanges();
    QVERIFY(errors.wait(5000));
    QVERIFY(errors.at(0).at(0).toString().endsWith(QStringLiteral("0x60012")));
    // A failure has to end the busy state too, or the screen would stay blocked with the edits
    // still in it.
    QVERIFY(!controller.processing());
    QVERIFY(controller.projectModified());
    // Closing with a save depends on the save: after the error no close is reported and the
    // project stays current.
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_services->runtimeData.currentProject());
}

void TestSurveyListScreen::closeWithoutSaving()
{
    QVERIFY(openProject(QStringLiteral("p"), QStringLiteral("P")));
    // The manhole list is set here and the current survey below so that the checks after closing
    // have something to see cleared; left null, they would pass without proving anything.
    m_services->runtimeData.setManholeList(std::make_shared<ManholeList>());
    m_services->media.update();
    CSurveyListScreenController controller;
    controller.createSurvey();
    controller.updateGlobalSurvey();
    QSignalSpy closed(&controller, &CSurveyListScreenController::projectClosed);
    controller.closeProject(false);
    QVERIFY(closed.wait(5000));
    QVERIFY(!controller.processing());
    QVERIFY(!m_services->runtimeData.currentProject());
    QVERIFY(m_services->runtimeData.currentProjectPath().isEmpty());
    QVERIFY(!m_services->runtimeData.currentSurvey());
    QVERIFY(!m_services->runtimeData.manholeList());
    QVERIFY(m_services->runtimeData.photoDirectory().isEmpty());
    CProjectXmlReader reader;
    // The survey existed in the change set alone. Closing without saving must leave the file with
    // no survey in it.
    QCOMPARE(reader.read(m_services->root + QStringLiteral("p/project.xml"), false)->surveys().size(), 0);
}

void TestSurveyListScreen::foreignAnswersChangeNothing()
{
    const SurveyProjectPtr project = openProject(QStringLiteral("p"), QStringLiteral("P"));
    CSurveyListScreenController controller;
    controller.createSurvey();
    QSignalSpy saved(&controller, &CSurveyListScreenController::changesSaved);
    QSignalSpy closed(&controller, &CSurveyListScreenController::projectClosed);
    // Both answers report success and carry this controller's own change set and project. Just the
    // number in front, which belongs to no request of this controller, tells them apart, so it
    // alone must make the controller ignore them.
    controller.onChangeSetApplied(4711, controller.changeSet(), ProjectTypes::ProjectErrorNone);
    controller.onProjectClosed(4711, project, ProjectTypes::ProjectErrorNone);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(closed.count(), 0);
    QVERIFY(controller.projectModified());
    QCOMPARE(m_services->runtimeData.currentProject(), project);
}

void TestSurveyListScreen::filedMediaShowInTheSurvey()
{
    const SurveyProjectPtr project = openProject(QStringLiteral("p"), QStringLiteral("P"));
    CSurveyListScreenController controller;
    controller.createSurvey();
    QSignalSpy saved(&controller, &CSurveyListScreenController::changesSaved);
    // The new survey has to be saved first: after that the project's own list holds it, and the
    // media are filed into the survey taken from there.
    controller.saveChanges();
    QVERIFY(saved.wait(5000));
    const SurveyPtr survey = project->surveys().first();
    QSignalSpy media(&controller, &CSurveyListScreenController::currentSurveyMediaChanged);
    QSignalSpy filed(m_services->service.get(), &CProjectService::surveyVideoCreated);
    m_services->service->createSurveyPhoto(project, survey, QStringLiteral("a.jpg"), QString(), 1, 2, 3);
    m_services->service->createSurveyVideo(project, survey, QStringLiteral("b.mp4"), QString());
    // The video was requested second, so the test waits for its answer and expects the photo to be
    // filed by then.
    QVERIFY(filed.wait(5000));
    // At least one signal for each file is needed; further ones do no harm, so the count is not
    // fixed.
    QVERIFY(media.count() >= 2);
    QCOMPARE(controller.currentSurveyPhotos(), QStringList{"a.jpg"});
    QCOMPARE(controller.currentSurveyVideos(), QStringList{"b.mp4"});
}

// The screens read the open project's survey list on the GUI thread while the project worker
// replaces it and files media into its surveys: every read sees a whole list.
void TestSurveyListScreen::surveyListReadWhileTheWorkerReplacesIt()
{
    const SurveyProjectPtr project = openProject(QStringLiteral("p"), QStringLiteral("P"));
    QVERIFY(project);
    auto survey = std::make_shared<CSurvey>();
    project->setSurveys({survey});
    m_services->runtimeData.setCurrentSurvey(survey);
    CProjectService *service = m_services->service.get();
    QSignalSpy applied(service, &CProjectService::changeSetApplied);
    QSignalSpy photos(service, &CProjectService::surveyPhotoCreated);
    // Each round requests one replacement of the survey list and one photo, so 60 rounds give the
    // worker 120 jobs to do while the loop below reads.
    constexpr int Rounds = 60;
    for (int i = 0; i < Rounds; ++i) {
        auto changeSet = std::make_shared<CSurveyChangeSet>(project);
        changeSet->createSurvey();
        service->applyChangeSet(changeSet);
        service->createSurveyPhoto(project, survey, QStringLiteral("p%1.jpg").arg(i), QString(), 0, 0, 0);
    }
    int reads = 0;
    while (applied.count() < Rounds || photos.count() < Rounds) {
        const QVector<SurveyPtr> list = project->surveys();
        // The list is copied once and examined as a snapshot. No change set deletes a survey, so
        // the first one must be found in every state of the list.
        QVERIFY(list.contains(survey));
        QVERIFY(m_services->runtimeData.queryCurrentSurveyIndex() >= -1);
        QVERIFY(m_services->runtimeData.querySurveyList().isValid());
        QVERIFY(survey->photos().size() <= Rounds);
        // The name itself is not used. The call reads the survey's fields while the worker may be
        // filing photos into it.
        surveyDisplayName(survey);
        ++reads;
        // This loop holds the GUI thread, so events are handled here; without this call, answers
        // that come through the event loop would not be counted and the loop would not end.
        QCoreApplication::processEvents();
    }
    // Had all the answers been there before the first pass, nothing would have been read and the
    // test would say nothing about reading during the changes.
    QVERIFY(reads > 0);
    // Every photo must have stayed in this survey although the list around it was replaced 60
    // times.
    QCOMPARE(survey->photos().size(), Rounds);
}

// Runs with a core application: signals and timers work, but no display is needed, as the
// controller and models are tested without their screen.
QTEST_GUILESS_MAIN(TestSurveyListScreen)
#include "tst_surveylistscreen.moc"
