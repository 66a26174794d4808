// Every language the setup and the settings offer has its own texts in the shipped translation table.
#include <QtTest>

#include "settings/settings.h"
#include "translator.h"

using Quelto::Translation::CTranslator;

class TestLanguageTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString table = qEnvironmentVariable("GV_SOURCE_DIR") + QStringLiteral("/app/translation/translation.lng");
        QVERIFY2(m_translator.loadTranslationsFromFile(table), qPrintable(table));
    }

    void offeredLanguageHasItsColumn_data()
    {
        QTest::addColumn<QString>("code");
        const QStringList codes = CSettings::localeCodes();
        const QStringList names = CSettings::languageDisplayNames();
        QCOMPARE(codes.size(), names.size());
        for (int i = 0; i < codes.size(); ++i)
            QTest::newRow(qPrintable(names.at(i))) << codes.at(i);
    }

    void offeredLanguageHasItsColumn()
    {
        QFETCH(QString, code);
        const QString id = CTranslator::localeIdFor(QLocale(code));
        QVERIFY2(!id.isEmpty(), "the translator knows no column for this language");
        QVERIFY2(m_translator.localeIds().contains(id), qPrintable(id + QStringLiteral(" is not in the table")));

        // A user who picks the language sees it: the question that comes first on a fresh start is translated.
        const QString key = QStringLiteral("Halvorstead.Peerscope.App.InitialSetupScreen.Txt.SelectLanguage");
        const QString english = QStringLiteral("Please choose your language:");
        const QString text = m_translator.translate(key, english, id);
        QVERIFY(!text.isEmpty());
        if (!code.startsWith(QLatin1String("en")))
            QVERIFY2(text != english, qPrintable(id));
    }

private:
    CTranslator m_translator;
};

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "tst_languagetable.moc"
