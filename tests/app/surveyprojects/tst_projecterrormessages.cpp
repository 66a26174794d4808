/*
 * Checks the texts shown to the user for project errors, for a project opened from its backup and
 * for a missing projects folder. Each message function is called with a null translator for the
 * default text and, in some tests, with a translator loaded from a table. Two tests also install
 * shared state, the error code translator and the service registry, which point to local objects
 * and therefore have to be reset before those go out of scope.
 */
#include "messages/errorcode.h"
#include "projecterrormessages.h"
#include "projectservice.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "testsupport.h"
#include "translator.h"

#include <QtTest>

class TestProjectErrorMessages : public QObject
{
    Q_OBJECT

private slots:
    void defaultTexts_data();
    void defaultTexts();
    void translatedText();
    void loadedFromBackupNamesTheProject();
    void projectsFolderUnavailableNamesTheFolder();
};

void TestProjectErrorMessages::defaultTexts_data()
{
    QTest::addColumn<uint>("error");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("code");
    // An empty start stands for an error without a message: 0, and 22 as the first value after the
    // last row's 21 in this table.
    QTest::newRow("none") << 0u << QString() << QString();
    QTest::newRow("beyond the table") << 22u << QString() << QString();
    // The code is 0x60000 plus the error value in hexadecimal: 1 gives 0x60001, 11 gives 0x6000B
    // and 21 gives 0x60015.
    QTest::newRow("internal") << 1u << "An internal error related to the project occurred" << "0x60001";
    QTest::newRow("rename of open project") << 11u << "An internal error related to the project occurred"
                                            << "0x6000B";
    QTest::newRow("too new") << 6u << "Some of the project's details might be lost" << "0x60006";
    QTest::newRow("manhole file invalid") << 17u << "The manhole data file could not be opened because it is either damaged"
                                          << "0x60011";
    QTest::newRow("refused: newer version") << 18u << "The project could not be changed because it was saved by a newer"
                                            << "0x60012";
    QTest::newRow("delete of open project") << 19u << "The project could not be deleted because it is open"
                                            << "0x60013";
    QTest::newRow("name too long for its folder")
        << 21u << "The project name is too long for a folder name.\n\nPlease use a shorter name" << "0x60015";
    QTest::newRow("folder exists") << 9u << "The project could not be created because a folder with the name" << "0x60009";
}

void TestProjectErrorMessages::defaultTexts()
{
    QFETCH(uint, error);
    QFETCH(QString, start);
    QFETCH(QString, code);
    const QString text = projectErrorMessage(error, nullptr);
    if (start.isEmpty()) {
        // Not even the error code may appear when there is no message, so this row ends here.
        QVERIFY(text.isEmpty());
        return;
    }
    // Only the start and the end are compared, so the wording in between can change without
    // touching the table.
    QVERIFY2(text.startsWith(start), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n\nError Code: ") + code), qPrintable(text));
}

void TestProjectErrorMessages::translatedText()
{
    QTemporaryDir dir;
    // One translated row; every other key keeps its default text.
    const QString table = dir.filePath(QStringLiteral("table.lng"));
    // The arrow character separates the columns. The first row names the key column and the
    // languages, and the file has to be UTF-8 for the arrow to be recognised.
    QVERIFY(GvTest::writeFile(table, QStringLiteral("Keys\u2194ENG_USA\u2194DEU_D\n"
                                                    "Halvorstead.Peerscope.App.TranslationHelper.Msg.ProjectErrorInternal"
                                                    "\u2194Internal\u2194Interner Fehler\n")
                                         .toUtf8()));
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(table));
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(projectErrorMessage(1, &translator).startsWith(QStringLiteral("Interner Fehler\n\n")));
    // Values 1 and 11 share key and text; only the code differs.
    QVERIFY(projectErrorMessage(11, &translator).startsWith(QStringLiteral("Interner Fehler\n\n")));
    // Value 4 has no row in this table, so the translator must yield the same text as no
    // translator at all.
    QCOMPARE(projectErrorMessage(4, &translator), projectErrorMessage(4, nullptr));
    // The one-argument form uses the translator installed here. It is a plain pointer to a local
    // object, so it is taken out again before the test returns.
    setErrorCodeTranslator(&translator);
    QVERIFY(projectErrorMessage(1).startsWith(QStringLiteral("Interner Fehler")));
    setErrorCodeTranslator(nullptr);
}

void TestProjectErrorMessages::loadedFromBackupNamesTheProject()
{
    // The name contains what looks like a placeholder. It must come out unchanged, which fails if
    // the finished text is searched for placeholders a second time.
    const QString text = projectLoadedFromBackupMessage(QStringLiteral("Main {1} Street"), nullptr);
    QVERIFY2(text.startsWith(QStringLiteral("The project \"Main {1} Street\" was opened from its backup file")),
             qPrintable(text));
    // The project did open, so this is a notice and carries no code.
    QVERIFY(!text.contains(QStringLiteral("Error Code")));
}

// The folder the settings name is away: the message is the project list's, with the folder and a code.
void TestProjectErrorMessages::projectsFolderUnavailableNamesTheFolder()
{
    const QString folder = QStringLiteral("/media/card/Projects/");
    const QString text = projectsFolderUnavailableMessage(folder, nullptr);
    QVERIFY2(text.startsWith(QStringLiteral("The projects folder is not available:\n/media/card/Projects/\n\nInsert "
                                            "the card")),
             qPrintable(text));
    // 0x60014 is error 20, the value missing from the rows of defaultTexts_data().
    QVERIFY2(text.endsWith(QStringLiteral("\n\nError Code: 0x60014")), qPrintable(text));

    Quelto::Translation::CTranslator translator;
    // This is the application's own table, so the test fails if its German row is lost or no
    // longer takes the folder.
    QVERIFY(translator.loadTranslationsFromFile(GvTest::sourceDir() + QStringLiteral("/app/translation/translation.lng")));
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY2(projectsFolderUnavailableMessage(folder, &translator)
                 .startsWith(QStringLiteral("Der Projektordner ist nicht verfügbar:\n/media/card/Projects/\n")),
             qPrintable(projectsFolderUnavailableMessage(folder, &translator)));

    // The error of a refused save names the projects folder of the settings.
    QTemporaryDir dir;
    CSettings settings;
    settings.setStorageMigrationDone(true);
    // The folder is never created, and it is set without a final slash; the message is expected to
    // show it with one.
    settings.setCustomProjectFolder(dir.path() + QStringLiteral("/card/Projects"));
    settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
    CProjectService service(&settings);
    CServiceRegistry services;
    services.projectService = &service;
    // projectErrorMessage() takes no folder, so it has to find it through the registered project
    // service.
    CServiceRegistry::install(services);
    const QString refused = projectErrorMessage(ProjectTypes::ProjectErrorProjectsFolderUnavailable, nullptr);
    // The registry is emptied before the comparison because a failing QCOMPARE returns at once and
    // would leave it pointing to the destroyed service.
    CServiceRegistry::install(CServiceRegistry());
    QCOMPARE(refused, projectsFolderUnavailableMessage(dir.path() + QStringLiteral("/card/Projects/"), nullptr));
}

QTEST_GUILESS_MAIN(TestProjectErrorMessages)
#include "tst_projecterrormessages.moc"
