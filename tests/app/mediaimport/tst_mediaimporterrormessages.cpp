/*
 * Checks the texts shown for media import errors and the mapping from an import's result to an
 * error number. The built-in English texts are compared in full, one table row per error, and the
 * German ones by their beginning and end, with a translator set for that test alone.
 */
#include "mediaimporterrormessages.h"
#include "messages/errorcode.h"
#include "testsupport.h"
#include "translator.h"

#include <QtTest>

class TestMediaImportErrorMessages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with defaultTexts() by its name and runs that test once per row.
    void defaultTexts_data();
    void defaultTexts();
    void germanTextsFromTheProgramsTable();
    void resultsMapToMessages();
};

void TestMediaImportErrorMessages::defaultTexts_data()
{
    // Column names and types must match the QFETCH lines in defaultTexts().
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << QString();
    // The last known error is 5, so 6 is the first number past the end; like 0 it yields an empty
    // text.
    QTest::newRow("beyond the table") << 6 << QString();
    // The test passes a file name for each row; texts without a place for it, like this one,
    // ignore it.
    QTest::newRow("internal") << 1
                              << "An unknown internal error related to the import download occurred.\n\n"
                                 "Please notify your service station about this error.\n\nError Code: 0x90001";
    QTest::newRow("free space") << 2
                                << "The import could not be started because there is insufficient free space on "
                                   "your tablet.\n\nPlease free up some space and try again.\n\nError Code: 0x90002";
    QTest::newRow("overwrite") << 3
                               << "The import could not be started because the file IMG {1}.jpg on your tablet "
                                  "could not be overwritten.\n\nPlease remove the file manually and try "
                                  "again.\n\nError Code: 0x90003";
    QTest::newRow("read") << 4
                          << "Failed to import the file IMG {1}.jpg.\n\nPlease check whether the media source is "
                             "still connected and try again.\n\nError Code: 0x90004";
    QTest::newRow("write") << 5
                           << "Failed to import the file IMG {1}.jpg.\n\nPlease verify that the file import folder "
                              "is not write-protected and try again.\n\nError Code: 0x90005";
}

void TestMediaImportErrorMessages::defaultTexts()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    // A name that looks like a placeholder is shown as it is.
    QCOMPARE(mediaImportErrorMessage(error, QStringLiteral("IMG {1}.jpg")), text);
}

void TestMediaImportErrorMessages::germanTextsFromTheProgramsTable()
{
    // The translator lives on the stack while the error code module is given its address, so it
    // has to be unset before this function returns.
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(GvTest::sourceDir() + QStringLiteral("/app/translation/translation.lng")));
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    setErrorCodeTranslator(&translator);
    const QString write = mediaImportErrorMessage(MediaImportErrorFileWriteFailed, QStringLiteral("CLIP.MP4"));
    const QString free = mediaImportErrorMessage(MediaImportErrorInsufficientFreeSpace);
    // Unset before the checks, because a failing QVERIFY2 returns at once and would leave a
    // dangling pointer. That is why both texts are fetched first.
    setErrorCodeTranslator(nullptr);
    QVERIFY2(write.startsWith(QStringLiteral("Die Datei CLIP.MP4 konnte nicht importiert werden.")), qPrintable(write));
    QVERIFY2(write.endsWith(QStringLiteral("\n\nFehlercode: 0x90005")), qPrintable(write));
    QVERIFY2(free.startsWith(QStringLiteral("Der Import konnte nicht gestartet werden")), qPrintable(free));
}

void TestMediaImportErrorMessages::resultsMapToMessages()
{
    // An unfinished, a cancelled and a successful import are no errors, so they lead to no
    // message.
    QCOMPARE(mediaImportErrorForResult(CMediaImport::NotAvailable), MediaImportErrorNone);
    QCOMPARE(mediaImportErrorForResult(CMediaImport::Cancelled), MediaImportErrorNone);
    QCOMPARE(mediaImportErrorForResult(CMediaImport::Success), MediaImportErrorNone);
    QCOMPARE(mediaImportErrorForResult(CMediaImport::FileReadFailure), MediaImportErrorFileReadFailed);
    QCOMPARE(mediaImportErrorForResult(CMediaImport::FileWriteFailure), MediaImportErrorFileWriteFailed);
}

QTEST_GUILESS_MAIN(TestMediaImportErrorMessages)
#include "tst_mediaimporterrormessages.moc"
