// The message tables: texts, error-code suffixes, empty texts for values without an entry, and
// lookups through the published translator.

#include "messages/errorcode.h"
#include "messages/messagetables.h"
#include "testsupport.h"
#include "translator.h"

#include <QtTest>

using Ryn::CommunicationTypes;
using Ryn::SystemTypes;

namespace {

// Names the message function a data row is meant for. The rows store it as int, and message()
// turns it back into a call.
enum Table { Streaming, Recording, Application, Communication, Logged, MediaStorage, SoftwareUpdate, SurveyTerm };

// Lets one test function serve all the tables. Two of the functions take an enum and the others a
// plain int, hence the casts; the default branch serves SurveyTerm and gives every path a return
// value.
QString message(int table, int value)
{
    switch (table) {
    case Streaming: return streamingErrorMessage(value);
    case Recording: return recordingErrorMessage(value);
    case Application: return applicationErrorMessage(value);
    case Communication: return communicationErrorMessage(CommunicationTypes::CommunicationError(value));
    case Logged: return loggedErrorMessage(SystemTypes::LoggedError(value));
    case MediaStorage: return mediaStorageStateMessage(value);
    case SoftwareUpdate: return softwareUpdateErrorMessage(value);
    default: return surveyTermText(value);
    }
}

// The default English text between a message and its code. The code follows directly, for example
// "10002" for streaming error 2, and its first digit tells the tables apart: 1 streaming, 2
// communication, 3 update, 4 recording, A application.
const QString Suffix = QStringLiteral("\n\nError Code: 0x");

} // namespace

// The message functions read translators that are published process-wide through two setters.
// Tests that publish one change what every later call returns, so the class resets both in
// cleanup().
class tst_MessageTables : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void texts_data();
    void texts();
    void sharedKeys();
    void publishedTranslator();
    void errorCodeSuffixFromTable();
};

// Qt Test calls this after each test function and each data row, also after a failed check. The
// translators live on the stack of the tests, so their pointers must be withdrawn before the next
// test asks for a text.
void tst_MessageTables::cleanup()
{
    setErrorCodeTranslator(nullptr);
    setMessageTranslator(nullptr);
}

void tst_MessageTables::texts_data()
{
    // The rows take known values from each table and, for most tables, values without an entry,
    // where the result must be wholly empty: a bare suffix with a code would look like an error.
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("streaming connection")
        << int(Streaming) << 2
        << QString(QStringLiteral("Failed to get a video stream from the camera.\nPlease try reconnecting to it.") + Suffix +
                   QStringLiteral("10002"));
    QTest::newRow("streaming internal capture")
        << int(Streaming) << 6
        << QString(QStringLiteral("An internal error has occurred when trying to capture an image.\n"
                                  "Please notify your service station about this error.") + Suffix + QStringLiteral("10006"));
    // 0 means no error here, so there is neither a text nor a suffix.
    QTest::newRow("streaming none") << int(Streaming) << 0 << QString();
    QTest::newRow("streaming photo on a full storage")
        << int(Streaming) << 7
        << QString(QStringLiteral("The photo was not saved because the storage of the tablet is full.\n"
                                  "Please free some space, for example by deleting photos and videos you no longer "
                                  "need, and take the photo again.") + Suffix + QStringLiteral("10007"));
    // 7 is the last streaming value with a text; 8 lies just past it.
    QTest::newRow("streaming unknown") << int(Streaming) << 8 << QString();
    QTest::newRow("recording internal")
        << int(Recording) << 1
        << QString(QStringLiteral("An unknown error occurred when trying to record video.\nThis was not supposed to happen.\n"
                                  "Please notify your service station about this error.") + Suffix + QStringLiteral("40001"));
    QTest::newRow("recording nothing recorded")
        << int(Recording) << 3
        << QString(QStringLiteral("Nothing was recorded: the recording ended before the camera sent a complete picture.\n"
                                  "Please record a little longer.") + Suffix + QStringLiteral("40003"));
    QTest::newRow("recording storage full")
        << int(Recording) << 4
        << QString(QStringLiteral("The video recording stopped because the storage of the tablet is full.\n"
                                  "Please free some space, for example by deleting photos and videos you no longer "
                                  "need, and record again.") + Suffix + QStringLiteral("40004"));
    QTest::newRow("recording 5") << int(Recording) << 5 << QString();
    QTest::newRow("application permissions")
        << int(Application) << 1
        << QString(QStringLiteral("This application does not have the permissions it needs and might not work "
                                  "correctly.\nPlease check whether access to external storage and location is allowed.") +
                   Suffix +
                   QStringLiteral("A0001"));
    QTest::newRow("application none") << int(Application) << 0 << QString();
    QTest::newRow("communication access denied")
        << int(Communication) << int(CommunicationTypes::CommunicationErrorCommunicatorControlAccessDenied)
        << QString(QStringLiteral("Unable to obtain control access to the camera system because someone else is "
                                  "already controlling it.") + Suffix + QStringLiteral("20005"));
    // Nearly the sentence of streaming error 2, but it names the camera system instead of the
    // camera. sharedKeys() shows that both are looked up under one key nevertheless.
    QTest::newRow("communication video streamer")
        << int(Communication) << int(CommunicationTypes::CommunicationErrorVideoStreamerConnection)
        << QString(QStringLiteral("Failed to get a video stream from the camera system.\nPlease try reconnecting to it.") +
                   Suffix + QStringLiteral("20006"));
    QTest::newRow("communication stream config")
        << int(Communication) << int(CommunicationTypes::CommunicationErrorVideoStreamConfigFailed)
        << QString(QStringLiteral("An internal communication error occurred which was not supposed to happen.\n"
                                  "Please notify your service station about this error.") + Suffix + QStringLiteral("20007"));
    QTest::newRow("communication system not answering")
        << int(Communication) << int(CommunicationTypes::CommunicationErrorSystemNotAnswering)
        << QString(QStringLiteral("The camera system stopped answering, although its Wi-Fi connection is still up.\n"
                                  "Please check that the camera system is switched on and working, then connect to "
                                  "it again.") + Suffix + QStringLiteral("20008"));
    QTest::newRow("communication none") << int(Communication) << 0 << QString();
    // Logged errors are bare texts, without the blank lines and the code that the other error
    // tables append.
    QTest::newRow("logged pressure low") << int(Logged) << int(SystemTypes::LoggedErrorPressureLow)
                                         << QStringLiteral("Pressure Too Low");
    QTest::newRow("logged uart 4") << int(Logged) << int(SystemTypes::LoggedErrorCommunicationUart4)
                                   << QStringLiteral("Uart Communication Error 4");
    QTest::newRow("logged invalid") << int(Logged) << int(SystemTypes::LoggedErrorInvalid) << QString();
    // Storage states carry no code either, and the blank line inside belongs to the text itself.
    QTest::newRow("media storage full")
        << int(MediaStorage) << 2
        << QStringLiteral("The SD card of the camera is full.\n\nPlease replace it or delete some files from it to free up "
                          "some space again.");
    QTest::newRow("media storage ready") << int(MediaStorage) << 0 << QString();
    QTest::newRow("update 1")
        << int(SoftwareUpdate) << 1
        << QString(QStringLiteral("An unknown internal error occurred which was not supposed to happen.\n"
                                  "Please notify your service station about this error.") + Suffix + QStringLiteral("30001"));
    // Values 1 and 3 give the same sentence, so the code is what tells them apart.
    QTest::newRow("update 3 shares the text of 1")
        << int(SoftwareUpdate) << 3
        << QString(QStringLiteral("An unknown internal error occurred which was not supposed to happen.\n"
                                  "Please notify your service station about this error.") + Suffix + QStringLiteral("30003"));
    QTest::newRow("update 4") << int(SoftwareUpdate) << 4
                              << QString(QStringLiteral("Your software is up to date: no update is available at this "
                                                        "time.") + Suffix + QStringLiteral("30004"));
    QTest::newRow("update 0") << int(SoftwareUpdate) << 0 << QString();
    // The placeholder comes back unfilled, because the function is given just the error number and
    // knows no file name.
    QTest::newRow("update 7, no installer") << int(SoftwareUpdate) << 7
                                            << QString(QStringLiteral("No program to install the update package was found on "
                                                                      "this device.\nThe package was saved as:\n{0}")
                                                       + Suffix + QStringLiteral("30007"));
    QTest::newRow("update 8") << int(SoftwareUpdate) << 8 << QString();
    // Unlike in the other tables, 0 is a real entry here and has a text.
    QTest::newRow("term 0") << int(SurveyTerm) << 0 << QStringLiteral("Unspecified Survey");
    QTest::newRow("term 4") << int(SurveyTerm) << 4 << QStringLiteral("Downstream");
    QTest::newRow("term 17") << int(SurveyTerm) << 17 << QStringLiteral("Remarks");
    // 17 is the last term. The value after it and the one before 0 give an empty text instead of
    // reading outside the table.
    QTest::newRow("term 18") << int(SurveyTerm) << 18 << QString();
    QTest::newRow("term -1") << int(SurveyTerm) << -1 << QString();
}

void tst_MessageTables::texts()
{
    QFETCH(int, table);
    QFETCH(int, value);
    QFETCH(QString, expected);

    // Without a published translator and with an empty one the default texts come back.
    QCOMPARE(message(table, value), expected);
    // Created after the first comparison, which has to run with nothing published. An empty
    // translator finds no key, so the result must be the same default text and not an empty one or
    // the key itself.
    Quelto::Translation::CTranslator translator;
    setMessageTranslator(&translator);
    setErrorCodeTranslator(&translator);
    QCOMPARE(message(table, value), expected);
}

void tst_MessageTables::sharedKeys()
{
    // One key, one translated sentence: a table row for it changes both tables' messages.
    const QByteArray table = QByteArrayLiteral("Keys\xE2\x86\x94" "ENG_USA\n"
                                               "Halvorstead.Peerscope.App.TranslationHelper.Msg.MsgMultimediaConnectionError"
                                               "\xE2\x86\x94" "No video.\n");
    // Written below the build directory, so the source tree stays untouched.
    const QString path = QDir(GvTest::binaryDir()).filePath(QStringLiteral("testwork/tst_messagetables/shared.lng"));
    QVERIFY(GvTest::writeFile(path, table));
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(path));
    // The locale selects the column; English of the United States belongs to ENG_USA.
    translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // This translator alone is enough for messages with a code: the sentence is looked up through
    // it as well as the suffix. The table has no row for the suffix, so its default text remains.
    setErrorCodeTranslator(&translator);
    // The same sentence from two tables, but each keeps its own code.
    QCOMPARE(streamingErrorMessage(2), QString(QStringLiteral("No video.") + Suffix + QStringLiteral("10002")));
    QCOMPARE(communicationErrorMessage(CommunicationTypes::CommunicationErrorVideoStreamerConnection),
             QString(QStringLiteral("No video.") + Suffix + QStringLiteral("20006")));
}

void tst_MessageTables::publishedTranslator()
{
    // The program's own table: texts follow the translator's current language on every call.
    Quelto::Translation::CTranslator translator;
    // Loads the table from the source tree, so changing one of the texts quoted below, or the
    // default it must match, means changing this test too.
    QVERIFY(translator.loadTranslationsFromFile(GvTest::sourceDir() + QStringLiteral("/app/translation/translation.lng")));
    // Both are published because the checks mix plain texts with messages that carry a code.
    setMessageTranslator(&translator);
    setErrorCodeTranslator(&translator);

    // The language is set after publishing and changed twice more below. A message function that
    // kept its first result would fail at the next language.
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(surveyTermText(3), QStringLiteral("Schacht"));
    QCOMPARE(loggedErrorMessage(SystemTypes::LoggedErrorPressureHigh), QStringLiteral("Druck zu hoch"));
    // The label before the code is translated, while the code itself stays the same in every
    // language. Checking the end alone leaves the wording of the sentence open.
    QVERIFY(softwareUpdateErrorMessage(2).endsWith(QStringLiteral("\n\nFehlercode: 0x30002")));
    // The leg row, shown only in Austria, has its German text too.
    QCOMPARE(surveyTermText(15), QStringLiteral("Strang"));
    translator.setCurrentLocale(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(surveyTermText(3), QStringLiteral("Regard"));

    translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(surveyTermText(3), QStringLiteral("Manhole"));
    // In English the table has to give the same words as the default text built into the program.
    QCOMPARE(softwareUpdateErrorMessage(2),
             QString(QStringLiteral("Could not connect to the update server.\nPlease check your internet connection.") +
                     Suffix + QStringLiteral("30002")));

    // Withdrawn translators leave the default texts.
    setMessageTranslator(nullptr);
    setErrorCodeTranslator(nullptr);
    // The translator still exists and now speaks German, so the English answer proves that it is
    // no longer asked.
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(surveyTermText(3), QStringLiteral("Manhole"));
}

void tst_MessageTables::errorCodeSuffixFromTable()
{
    // The one row replaces the text before the code. Its blanks at both ends matter: they have to
    // survive loading, or the sentence, the bracket and the number would run together.
    const QByteArray table = QByteArrayLiteral("Keys\xE2\x86\x94" "ENG_USA\n"
                                               "Halvorstead.Peerscope.App.TranslationHelper.Msg.ErrorCode"
                                               "\xE2\x86\x94" " [code \n");
    const QString path = QDir(GvTest::binaryDir()).filePath(QStringLiteral("testwork/tst_messagetables/suffix.lng"));
    QVERIFY(GvTest::writeFile(path, table));
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(path));
    translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setErrorCodeTranslator(&translator);
    // The sentence has no row in this table and falls back to its default, while the suffix comes
    // from the table. Each part is looked up on its own.
    const QString text = recordingErrorMessage(2);
    QVERIFY2(text.startsWith(QStringLiteral("Video recording error")), qPrintable(text));
    // The "0x" is gone too, so it belongs to the translatable suffix and not to the number that is
    // appended.
    QVERIFY2(text.endsWith(QStringLiteral("another file name. [code 40002")), qPrintable(text));
}

// Texts and files need no window system, so a core application is enough and the test also runs
// without a display.
QTEST_GUILESS_MAIN(tst_MessageTables)

#include "tst_messagetables.moc"
