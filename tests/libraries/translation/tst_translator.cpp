/*
 * Tests the translator by writing small table files into a temporary directory, loading them and
 * looking keys up. A table is a header line naming the locales, then one row per key, with columns
 * split by an arrow character. The tests follow that path in order: accepting or rejecting the
 * header, parsing rows, reloading and clearing, choosing a locale id, building keys for the four
 * text kinds, and filling numbered placeholders. Number and date formatting depends on the
 * process-wide default locale, which is put back after every test.
 */
#include "translator.h"
#include "testsupport.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

using Quelto::Translation::CTranslator;

namespace {

// The UTF-8 form of U+2194, three bytes long. Byte counts in the overlong-line test depend on that
// length.
const QByteArray kArrow("\xE2\x86\x94");

// Joins the columns without a line end, so each caller picks its own or leaves it out.
QByteArray row(std::initializer_list<const char *> columns)
{
    QByteArray line;
    bool first = true;
    for (const char *c : columns) {
        // Uses a flag and not line.isEmpty(), because an empty first column must still be followed
        // by an arrow: {"", "ignored"} becomes the arrow and then "ignored".
        if (!first)
            line += kArrow;
        line += c;
        first = false;
    }
    return line;
}

} // namespace

// Fixture files live in m_dir, which is removed with the test object.
class TestTranslator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The counter gives every call a new file, table1.lng, table2.lng and so on, so a test can
    // load several tables without overwriting one.
    QString writeTable(const QByteArray &content)
    {
        static int counter = 0;
        const QString path = m_dir.filePath(QStringLiteral("table%1.lng").arg(++counter));
        // QVERIFY returns without a value and cannot be used in a function that returns a string,
        // so a failed write aborts the run.
        if (!GvTest::writeFile(path, content))
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    // Runs after each test function and each data row, so a default locale set by one does not
    // change number formatting in the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void loadOutcomes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("localeIds");

        const QStringList two{QStringLiteral("ENG_USA"), QStringLiteral("DEU_D")};
        QTest::newRow("header only") << row({"Keys", "ENG_USA", "DEU_D"}) + "\n" << true << two;
        QTest::newRow("header only, no line end") << row({"Keys", "ENG_USA", "DEU_D"}) << true << two;
        QTest::newRow("empty file") << QByteArray() << false << QStringList();
        // The header must be the very first line; a blank line before the rows is not skipped
        // over.
        QTest::newRow("empty first line") << QByteArray("\n") + row({"K", "a"}) << false << QStringList();
        QTest::newRow("wrong case") << row({"keys", "ENG_USA"}) + "\n" << false << QStringList();
        QTest::newRow("leading space") << row({" Keys", "ENG_USA"}) + "\n" << false << QStringList();
        QTest::newRow("tab separated") << QByteArray("Keys\tENG_USA\n") << false << QStringList();
        // The mark is dropped before the first column is compared, otherwise it would read as part
        // of "Keys".
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + row({"Keys", "ENG_USA", "DEU_D"}) + "\n"
                                         << true << two;
        QTest::newRow("CR LF header") << row({"Keys", "ENG_USA", "DEU_D"}) + "\r\n" << true << two;
        // An empty locale column keeps its place, so DEU_D stays third and row values still line
        // up with the header.
        QTest::newRow("empty locale column") << row({"Keys", "ENG_USA", "", "DEU_D"}) + "\n" << true
                                             << QStringList{QStringLiteral("ENG_USA"), QString(), QStringLiteral("DEU_D")};
    }

    void loadOutcomes()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(QStringList, localeIds);

        CTranslator translator;
        QCOMPARE(translator.loadTranslationsFromFile(writeTable(content)), loaded);
        QCOMPARE(translator.localeIds(), localeIds);
    }

    void missingFileGivesDefaults()
    {
        CTranslator translator;
        QVERIFY(!translator.loadTranslationsFromFile(m_dir.filePath(QStringLiteral("absent.lng"))));
        // A locale is set so that the missing table, not a missing locale, is what leads to the
        // default.
        translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The default comes back untouched: its backslash and n are not turned into a line break.
        QCOMPARE(translator.txt(QStringLiteral("C"), QStringLiteral("TxtA"), QStringLiteral("Default\\n")),
                 QStringLiteral("Default\\n"));
    }

    void rowsAndLookups_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("localeId");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first column") << "K" << "ENG_USA" << "Hello";
        QTest::newRow("second column") << "K" << "DEU_D" << "Hallo";
        QTest::newRow("locale not in header") << "K" << "FRA_F" << "dflt\\n";
        QTest::newRow("key missing") << "Nope" << "ENG_USA" << "dflt\\n";
        // Contrast with the missing key above: a row that exists but has an empty value also gives
        // the default, yet here its escapes are resolved into a real line break.
        QTest::newRow("empty value uses default, escapes resolved") << "E" << "ENG_USA" << "dflt\n";
        QTest::newRow("value after empty column") << "E" << "DEU_D" << "Hallo";
        QTest::newRow("row with no values") << "Only" << "ENG_USA" << "dflt\\n";
        QTest::newRow("short row") << "Short" << "DEU_D" << "dflt\\n";
        QTest::newRow("short row, present column") << "Short" << "ENG_USA" << "one";
        QTest::newRow("duplicate key: last wins") << "Dup" << "ENG_USA" << "second";
        // The later row replaces the earlier one whole. "erste" from the first Dup row is gone,
        // although the second row has no value for that column.
        QTest::newRow("duplicate key: no trace of first") << "Dup" << "DEU_D" << "dflt\\n";
        QTest::newRow("CR CR LF stripped") << "CR" << "ENG_USA" << "a";
        QTest::newRow("escapes") << "Esc" << "ENG_USA" << "a\nb\tc";
        // Two backslashes and an n in the file: the second backslash pairs with the n to make a
        // line break, and the first stays. A doubled backslash is not an escape of its own.
        QTest::newRow("double backslash") << "Bs" << "ENG_USA" << "x\\\ny";
        QTest::newRow("keys are case-sensitive") << "k" << "ENG_USA" << "dflt\\n";
        QTest::newRow("keys are not trimmed") << " K" << "ENG_USA" << "dflt\\n";
        QTest::newRow("line after ignored one") << "After" << "ENG_USA" << "yes";
    }

    void rowsAndLookups()
    {
        QFETCH(QString, key);
        QFETCH(QString, localeId);
        QFETCH(QString, expected);

        // Line ends are mixed on purpose, and the last row has none, so each style is read within
        // one file.
        QByteArray content;
        content += row({"Keys", "ENG_USA", "DEU_D"}) + "\r\n";
        content += row({"K", "Hello", "Hallo"}) + "\n";
        content += row({"E", "", "Hallo"}) + "\r\n";
        content += "Only\n";
        content += row({"Short", "one"}) + "\n";
        content += row({"Dup", "first", "erste"}) + "\n";
        content += row({"Dup", "second"}) + "\n";
        content += row({"CR", "a"}) + "\r\r\n";
        content += row({"Esc", "a\\nb\\tc"}) + "\n";
        content += row({"Bs", "x\\\\ny"}) + "\n";
        // A row with an empty key and then a blank line; neither may stop the rows after them from
        // loading.
        content += row({"", "ignored"}) + "\n";
        content += "\n";
        content += row({"After", "yes"});

        CTranslator translator;
        QVERIFY(translator.loadTranslationsFromFile(writeTable(content)));
        // The default contains an unresolved backslash and n, which lets the expected column show
        // whether escapes were processed.
        QCOMPARE(translator.translate(key, QStringLiteral("dflt\\n"), localeId), expected);
    }

    void overlongLineBecomesTwoRows()
    {
        QByteArray content = row({"Keys", "ENG_USA"}) + "\n";
        // Ten bytes more than a full read, so the line is split inside the value and not at an
        // arrow.
        const QByteArray value(CTranslator::MaxLineBytes + 10, 'v');
        // The first read takes the key, the arrow and the value up to the buffer's size;
        // the rest is read as a line of its own whose first column is its key.
        QByteArray longLine = "Long" + kArrow + value;
        longLine += kArrow + QByteArray("tail");
        content += longLine + "\n";
        content += row({"Next", "n"}) + "\n";

        CTranslator translator;
        QVERIFY(translator.loadTranslationsFromFile(writeTable(content)));
        const QString first = translator.translate(QStringLiteral("Long"), QString(), QStringLiteral("ENG_USA"));
        // Of the first MaxLineBytes bytes, 4 are "Long" and 3 the arrow, which leaves MaxLineBytes
        // - 7 for the value.
        QCOMPARE(first.size(), int(CTranslator::MaxLineBytes - 4 - kArrow.size()));
        // The whole line is 4 + 3 + (MaxLineBytes + 10) + 3 + 4 bytes, so 24 remain: 17 times v,
        // the arrow and "tail". The 17 letters become the key of the second row.
        const int restLength = longLine.size() - int(CTranslator::MaxLineBytes);
        const QString restKey = QString::fromUtf8(longLine.right(restLength)).split(QChar(0x2194)).first();
        QCOMPARE(translator.translate(restKey, QString(), QStringLiteral("ENG_USA")), QStringLiteral("tail"));
        // Shows that reading is back in step with the line ends after the split.
        QCOMPARE(translator.translate(QStringLiteral("Next"), QString(), QStringLiteral("ENG_USA")), QStringLiteral("n"));
    }

    void secondLoadReplacesFirst()
    {
        CTranslator translator;
        QVERIFY(translator.loadTranslationsFromFile(writeTable(row({"Keys", "ENG_USA"}) + "\n" + row({"A", "a"}))));
        QVERIFY(translator.loadTranslationsFromFile(writeTable(row({"Keys", "DEU_D"}) + "\n" + row({"B", "b"}))));
        // Both tables have a single locale column in the same position, so a row kept from the
        // first load would answer "a" here.
        QCOMPARE(translator.translate(QStringLiteral("A"), QStringLiteral("d"), QStringLiteral("DEU_D")), QStringLiteral("d"));
        QCOMPARE(translator.translationIndexOfLocale(QStringLiteral("ENG_USA")), -1);

        // A rejected file still discards the earlier table: B falls back to its default and no
        // locale ids remain. A failed load does not keep the old data.
        QVERIFY(!translator.loadTranslationsFromFile(writeTable("garbage")));
        QCOMPARE(translator.translate(QStringLiteral("B"), QStringLiteral("d"), QStringLiteral("DEU_D")), QStringLiteral("d"));
        QVERIFY(translator.localeIds().isEmpty());
    }

    void clearKeepsLocale()
    {
        CTranslator translator;
        translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(translator.loadTranslationsFromFile(writeTable(row({"Keys", "DEU_D"}) + "\n" + row({"A", "a"}))));
        translator.clearData();
        QCOMPARE(translator.currentLocaleId(), QStringLiteral("DEU_D"));
        // The two-argument form uses the current locale, which clearData() leaves set; only the
        // rows are gone.
        QCOMPARE(translator.translate(QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));
    }

    void localeSelection_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("id");
        QTest::newRow("en_US") << "en_US" << "ENG_USA";
        QTest::newRow("en_GB") << "en_GB" << "ENG_UK";
        QTest::newRow("de_AT") << "de_AT" << "DEU_A";
        QTest::newRow("de_DE") << "de_DE" << "DEU_D";
        // Swiss German is reached through gsw_CH; de_CH further down has no id, so the language
        // counts and not only the country.
        QTest::newRow("gsw_CH") << "gsw_CH" << "DEU_CH";
        QTest::newRow("nb_NO") << "nb_NO" << "NOR_N";
        QTest::newRow("zh_CN") << "zh_CN" << "ZHO_RC";
        QTest::newRow("ru_RU") << "ru_RU" << "RUS_RUS";
        QTest::newRow("cs_CZ") << "cs_CZ" << "CES_CZ";
        QTest::newRow("tr_TR") << "tr_TR" << "TUR_TR";
        // A locale without an id gives an empty string. It does not borrow that of a related one:
        // fr_BE has none although fr_CH does.
        QTest::newRow("pt_BR") << "pt_BR" << "";
        QTest::newRow("fr_BE") << "fr_BE" << "";
        QTest::newRow("de_CH") << "de_CH" << "";
        QTest::newRow("fr_CH") << "fr_CH" << "FRA_CH";
    }

    void localeSelection()
    {
        QFETCH(QString, locale);
        QFETCH(QString, id);
        CTranslator translator;
        // The locale id is worked out without any table loaded, so it does not depend on which
        // columns exist.
        translator.setCurrentLocale(QLocale(locale));
        QCOMPARE(translator.currentLocaleId(), id);
    }

    void kindsBuildKeys()
    {
        QByteArray content = row({"Keys", "ENG_USA"}) + "\n";
        // A key is the context, the kind and the name joined by dots. The name keeps its own Txt
        // prefix, hence ".Txt.TxtButtonYes".
        content += row({"Halvorstead.Peerscope.App.MessageBox.Txt.TxtButtonYes", "Yes!"}) + "\n";
        content += row({"C.Tip.X", "tip"}) + "\n" + row({"C.Msg.X", "msg"}) + "\n" + row({"C.Alt.X", "alt"}) + "\n";
        CTranslator translator;
        QVERIFY(translator.loadTranslationsFromFile(writeTable(content)));
        translator.setCurrentLocale(QLocale(QStringLiteral("en_US")));
        QCOMPARE(translator.txt(QStringLiteral("Halvorstead.Peerscope.App.MessageBox"), QStringLiteral("TxtButtonYes"),
                                QStringLiteral("Yes")),
                 QStringLiteral("Yes!"));
        QCOMPARE(translator.tip(QStringLiteral("C"), QStringLiteral("X"), QString()), QStringLiteral("tip"));
        QCOMPARE(translator.msg(QStringLiteral("C"), QStringLiteral("X"), QString()), QStringLiteral("msg"));
        QCOMPARE(translator.alt(QStringLiteral("C"), QStringLiteral("X"), QString()), QStringLiteral("alt"));
        // C.X exists as Tip, Msg and Alt but not as Txt, and one kind does not stand in for
        // another.
        QCOMPARE(translator.txt(QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
        // A locale without a column gives defaults.
        translator.setCurrentLocale(QLocale(QStringLiteral("pt_BR")));
        QCOMPARE(translator.tip(QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("parameters");
        QTest::addColumn<QString>("expected");

        // Wrapped in QVariant because the column has that type; a bare list would not match it.
        const QVariant ab = QVariantList{QStringLiteral("A"), QStringLiteral("B")};
        const QVariant a = QVariantList{QStringLiteral("A")};
        QTest::newRow("file name") << "Saved photo to: {0}" << QVariant(QVariantList{QStringLiteral("/p/x.jpg")})
                                   << "Saved photo to: /p/x.jpg";
        QTest::newRow("reversed") << "{1} before {0}" << ab << "B before A";
        QTest::newRow("twice") << "{0}{0}" << a << "AA";
        // The first placeholder that cannot be used ends the whole replacement, so the valid {0}
        // after it also stays as written.
        QTest::newRow("letter stops") << "{x} {0}" << a << "{x} {0}";
        QTest::newRow("empty stops") << "{} {0}" << a << "{} {0}";
        QTest::newRow("sign stops") << "{-} {0}" << a << "{-} {0}";
        QTest::newRow("negative stops") << "{-1} {0}" << a << "{-1} {0}";
        // Replacements made before the stop are kept: the first {0} becomes A, {5} has no
        // parameter, and the last {0} is left alone.
        QTest::newRow("out of range stops") << "{0} {5} {0}" << a << "A {5} {0}";
        // The scan goes on behind the inserted text. The {1} that came in as a parameter stays,
        // while the {1} of the original text becomes B.
        QTest::newRow("inserted braces not processed") << "{0} {1}"
                                                       << QVariant(QVariantList{QStringLiteral("{1}"), QStringLiteral("B")})
                                                       << "{1} B";
        QTest::newRow("no braces") << "plain" << ab << "plain";
        QTest::newRow("brace at end") << "x{" << a << "x{";
        QTest::newRow("unclosed") << "x{0" << a << "x{0";
        QTest::newRow("string list") << "{0}-{1}" << QVariant(QStringList{QStringLiteral("p"), QStringLiteral("q")}) << "p-q";
        // A string held in a QVariant converts to an empty list, so index 0 is already out of
        // range. A single value must be passed inside a list.
        QTest::newRow("single string converts to empty list") << "{0}" << QVariant(QStringLiteral("s")) << "{0}";
        QTest::newRow("int with group separator") << "{0} minutes" << QVariant(QVariantList{1500}) << "1,500 minutes";
        QTest::newRow("double") << "{0}" << QVariant(QVariantList{3.14159265}) << "3.14159";
        QTest::newRow("bool") << "{0}" << QVariant(QVariantList{true}) << "true";
        // An unsigned int gets no group separator, unlike the int 1500 above.
        QTest::newRow("uint is not grouped") << "{0}" << QVariant(QVariantList{4000u}) << "4000";
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, parameters);
        QFETCH(QString, expected);
        // The expected "1,500" and "3.14159" depend on this locale; cleanup() resets it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CTranslator translator;
        // With no table loaded, txt() falls back to the given text, so the placeholders are filled
        // in the default as well.
        QCOMPARE(translator.txt(QStringLiteral("C"), QStringLiteral("X"), text, parameters), expected);
    }

    void threeArgumentFormNeverTouchesBraces()
    {
        CTranslator translator;
        // Without a parameters argument no replacement takes place, so a text may contain literal
        // braces.
        QCOMPARE(translator.msg(QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("{0}")), QStringLiteral("{0}"));
    }

    void parametersFollowDefaultLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(CTranslator::parameterToString(1500), QStringLiteral("1.500"));
        QCOMPARE(CTranslator::parameterToString(2.5), QStringLiteral("2,5"));
        // The expected text is computed, not spelled out, because the long date format comes from
        // Qt's locale data.
        QCOMPARE(CTranslator::parameterToString(QDate(2026, 12, 16)),
                 QLocale().toString(QDate(2026, 12, 16), QLocale::LongFormat));
        // Grouped, in contrast to the plain unsigned int in the placeholder rows.
        QCOMPARE(CTranslator::parameterToString(QVariant::fromValue<qulonglong>(1234567)), QStringLiteral("1.234.567"));
    }

    void invokablesAreListedInOrder()
    {
        const QMetaObject *meta = &CTranslator::staticMetaObject;
        QStringList signatures;
        // Starting at methodOffset() leaves out what is inherited from QObject. Any signal, slot
        // or invokable added to the translator lands in this list, and both order and signatures
        // must match.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            signatures << QString::fromLatin1(meta->method(i).methodSignature());
        QCOMPARE(signatures, (QStringList{
                                 QStringLiteral("translate(QString,QString)"),
                                 QStringLiteral("translate(QString,QString,QString)"),
                                 QStringLiteral("txt(QString,QString,QString,QVariant)"),
                                 QStringLiteral("txt(QString,QString,QString)"),
                                 QStringLiteral("tip(QString,QString,QString,QVariant)"),
                                 QStringLiteral("tip(QString,QString,QString)"),
                                 QStringLiteral("msg(QString,QString,QString,QVariant)"),
                                 QStringLiteral("msg(QString,QString,QString)"),
                                 QStringLiteral("alt(QString,QString,QString,QVariant)"),
                                 QStringLiteral("alt(QString,QString,QString)"),
                             }));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
