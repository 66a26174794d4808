/*
 * Checks the error code text put after messages, in its built-in wording and in a translated one,
 * and the announcements that tell listeners about a language change. A code joins a category in
 * the high word with a value in the low word and is shown in hexadecimal. The translator is
 * process-wide state that is set by pointer, so cleanup withdraws it after each test. The last
 * test drives the announcements directly and needs no translator.
 */
#include "messages/errorcode.h"

#include "testsupport.h"
#include "translator.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Quelto::Translation::CTranslator;

class TestErrorCode : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and data row, also after a failed one. The translator is a local object
    // of its test, so a pointer left registered would outlive it and change the wording in later
    // tests.
    void cleanup()
    {
        setErrorCodeTranslator(nullptr);
        setMessageTranslator(nullptr);
    }

    // The expected code is the category shifted left by 16 bits, or-ed with the value: 9 and 3
    // give 0x90003. An empty message stays empty, whatever the code.
    void appendErrorCode_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<uint>("category");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty message stays empty") << QString() << 9u << 3u << QString();
        QTest::newRow("empty message, zero code") << QString() << 0u << 0u << QString();
        QTest::newRow("media import") << QStringLiteral("Failed.") << 9u << 3u
                                      << QStringLiteral("Failed.\n\nError Code: 0x90003");
        QTest::newRow("streaming connection") << QStringLiteral("M") << 1u << 2u
                                              << QStringLiteral("M\n\nError Code: 0x10002");
        QTest::newRow("application, letters upper case") << QStringLiteral("M") << 10u << 1u
                                                         << QStringLiteral("M\n\nError Code: 0xA0001");
        QTest::newRow("value fills low word") << QStringLiteral("M") << 6u << 0xFFFFu
                                              << QStringLiteral("M\n\nError Code: 0x6FFFF");
        QTest::newRow("no category, no leading zeros") << QStringLiteral("M") << 0u << 0x2Au
                                                       << QStringLiteral("M\n\nError Code: 0x2A");
        // The value already has bit 16 set, the same bit as category 1. Or-ing leaves 0x10005,
        // where adding would give 0x20005.
        QTest::newRow("value bits or-ed into category") << QStringLiteral("M") << 1u << 0x10005u
                                                        << QStringLiteral("M\n\nError Code: 0x10005");
    }

    void appendErrorCode()
    {
        QFETCH(QString, message);
        QFETCH(uint, category);
        QFETCH(uint, value);
        QFETCH(QString, expected);
        QCOMPARE(::appendErrorCode(message, category, value), expected);
    }

    void translatedSuffixReplacesDefaultAndKeepsCode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("translation.lng"));
        // Separates the columns of the translation file, so each line holds a key, the English
        // text and the German text.
        const QByteArray arrow("\xE2\x86\x94");
        // The file holds a backslash and an "n" as two characters, and the expected messages show
        // that they come out as real line breaks.
        QVERIFY(GvTest::writeFile(path, "Keys" + arrow + "ENG_USA" + arrow + "DEU_D\n" +
                                            "Halvorstead.Peerscope.App.TranslationHelper.Msg.ErrorCode" + arrow +
                                            "\\n\\nError Code: 0x" + arrow + "\\n\\nFehlercode: 0x\n"));
        CTranslator translator;
        QVERIFY(translator.loadTranslationsFromFile(path));
        translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
        setErrorCodeTranslator(&translator);
        QCOMPARE(::appendErrorCode(QStringLiteral("Fehler."), 7, 4), QStringLiteral("Fehler.\n\nFehlercode: 0x70004"));
        // errorCodeText takes the code already combined and returns just the suffix, with its
        // leading line breaks.
        QCOMPARE(::errorCodeText(0xA0001), QStringLiteral("\n\nFehlercode: 0xA0001"));

        // A locale change shows in the next message.
        translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(::appendErrorCode(QStringLiteral("E."), 7, 4), QStringLiteral("E.\n\nError Code: 0x70004"));

        // Withdrawn translator: default text again.
        setErrorCodeTranslator(nullptr);
        // Switching the withdrawn translator back to German proves that the English text below is
        // the built-in one and not its translation.
        translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(::appendErrorCode(QStringLiteral("E."), 7, 4), QStringLiteral("E.\n\nError Code: 0x70004"));
    }

    // What follows the language hears every change the UI engine announces, for as long as it lives.
    void followLanguageHearsEveryAnnouncedChange()
    {
        // The callbacks hold these counters by reference, so they are declared before the
        // receivers and outlive them.
        int first = 0;
        int second = 0;
        auto receiver = std::make_unique<QObject>();
        QObject other;
        QVERIFY(followLanguage(receiver.get(), [&first] { ++first; }));
        QVERIFY(followLanguage(&other, [&second] { ++second; }));
        announceLanguageChange();
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
        announceLanguageChange();
        QCOMPARE(first, 2);
        // Destroying the receiver ends its subscription: first stays at 2 while second goes on to
        // 3.
        receiver.reset();
        announceLanguageChange();
        QCOMPARE(first, 2);
        QCOMPARE(second, 3);
        // Without a receiver there is no lifetime to tie the callback to, so the call reports
        // failure.
        QVERIFY(!followLanguage(nullptr, [&first] { ++first; }));
    }
};

QTEST_GUILESS_MAIN(TestErrorCode)
#include "tst_errorcode.moc"
