/*
 * Feeds small update-info texts, bracketed group lines with key=value lines beneath, to
 * UpdateInfoParser and checks what its lookups return. Rows of lookups_data() supply a body, a
 * group, a key and the expected value, and lookups() takes each through parse(), beginGroup(),
 * value() and endGroup(). An invalid QVariant stands for an absent key, so absent and empty stay
 * two different results. Two further tests show that a second parse() starts from nothing and that
 * fullNames() returns sorted "group.key" names. Each test run builds its own parser.
 */
#include "updateinfoparser.h"

#include <QtTest>

class TestUpdateInfoParser : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: absent

        // Version stands in both groups with different values and File in the second alone, so a
        // lookup that mixed the two groups up would show.
        const QByteArray two = "[Linux]\nVersion=1.7.0\n[Linux.Udal]\nVersion=1.8.0\nFile=u.deb\n";
        QTest::newRow("group") << two << "Linux.Udal" << "Version" << QVariant(QStringLiteral("1.8.0"));
        QTest::newRow("plain group") << two << "Linux" << "Version" << QVariant(QStringLiteral("1.7.0"));
        QTest::newRow("key of another group") << two << "Linux" << "File" << QVariant();
        QTest::newRow("missing group") << two << "Linux.Kestro" << "Version" << QVariant();
        // Lines ahead of the first group line belong to the group with the empty name.
        QTest::newRow("before the first group") << QByteArray("Version=0.1\n[Linux]\n") << "" << "Version"
                                                << QVariant(QStringLiteral("0.1"));
        QTest::newRow("trimmed") << QByteArray("[Linux]\n  Version =  1.7.0 \t\n") << "Linux" << "Version"
                                 << QVariant(QStringLiteral("1.7.0"));
        // QVariant(QString()) is valid although its string is empty, QVariant() is not: a key with
        // nothing after the equals sign is present.
        QTest::newRow("empty value") << QByteArray("[Linux]\nFile=\n") << "Linux" << "File" << QVariant(QString());
        QTest::newRow("later line wins") << QByteArray("[Linux]\nVersion=1\n[Linux]\nVersion=2\n") << "Linux"
                                         << "Version" << QVariant(QStringLiteral("2"));
        // A line needs exactly one equals sign; otherwise it is dropped whole, not cut at the
        // first one.
        QTest::newRow("two equals ignored") << QByteArray("[Linux]\nVersion=1=2\n") << "Linux" << "Version" << QVariant();
        QTest::newRow("no equals ignored") << QByteArray("[Linux]\nVersion\n") << "Linux" << "Version" << QVariant();
        // A group line is not trimmed: with a blank after "]" it is no group line.
        QTest::newRow("group line not trimmed") << QByteArray("[Linux]\nVersion=1\n[Linux.Udal] \nVersion=2\n")
                                                << "Linux" << "Version" << QVariant(QStringLiteral("2"));
        // CR LF files: the group lines still count, the values lose the CR.
        QTest::newRow("crlf group") << QByteArray("[Other]\r\nVersion=9\r\n[Linux]\r\nVersion=1.7.0\r\n") << "Linux"
                                    << "Version" << QVariant(QStringLiteral("1.7.0"));
        QTest::newRow("crlf keeps other groups apart") << QByteArray("[Other]\r\nVersion=9\r\n[Linux]\r\nFile=a\r\n")
                                                       << "Linux" << "Version" << QVariant();
        // The length is passed because the constructor would otherwise stop at the NUL and leave
        // Version=9 out of the body: 8 + 10 + 1 + 1 + 10 = 30 bytes.
        QTest::newRow("reading stops at NUL") << QByteArray("[Linux]\nVersion=1\n\0\nVersion=9\n", 30) << "Linux"
                                              << "Version" << QVariant(QStringLiteral("1"));
        // The NUL ends the text inside the value, and what was read up to there still counts as a
        // line.
        QTest::newRow("NUL inside a value") << QByteArray("[Linux]\nVersion=1.7\0.9\n", 23) << "Linux" << "Version"
                                            << QVariant(QStringLiteral("1.7"));
        QTest::newRow("UTF-8") << QByteArray("[Linux.Ødal]\nFile=\xc3\xa6.deb\n") << QString::fromUtf8("Linux.Ødal")
                               << "File" << QVariant(QString::fromUtf8("æ.deb"));
        QTest::newRow("unknown keys kept") << QByteArray("[Linux]\nSha256=ABC\n") << "Linux" << "Sha256"
                                           << QVariant(QStringLiteral("ABC"));
        QTest::newRow("empty body") << QByteArray() << "Linux" << "Version" << QVariant();
        QTest::newRow("empty group name") << QByteArray("[]\nVersion=3\n") << "" << "Version"
                                          << QVariant(QStringLiteral("3"));
    }

    void lookups()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        UpdateInfoParser parser;
        parser.parse(body);
        parser.beginGroup(group);
        QCOMPARE(parser.group(), group);
        const QVariant found = parser.value(key);
        // Validity is compared first, since toString() gives an empty string for an absent key as
        // well as for an empty value.
        QCOMPARE(found.isValid(), value.isValid());
        if (value.isValid()) {
            QCOMPARE(found.type(), QVariant::String);
            QCOMPARE(found.toString(), value.toString());
        }
        parser.endGroup();
        QCOMPARE(parser.group(), QString());
    }

    void parseStartsAfresh()
    {
        UpdateInfoParser parser;
        parser.parse("[Linux]\nVersion=1\nFile=a.deb\n");
        parser.beginGroup(QStringLiteral("Linux"));
        parser.parse("[Linux]\nVersion=2\n");
        // parse() also leaves the open group, so "Linux" has to be opened again before the lookups
        // below.
        QCOMPARE(parser.group(), QString());
        QCOMPARE(parser.fullNames(), QStringList{QStringLiteral("Linux.Version")});
        parser.beginGroup(QStringLiteral("Linux"));
        QVERIFY(!parser.value(QStringLiteral("File")).isValid());
        QCOMPARE(parser.value(QStringLiteral("Version")).toString(), QStringLiteral("2"));
    }

    void fullNamesAreSorted()
    {
        UpdateInfoParser parser;
        parser.parse("[b]\nz=1\na=2\n[a]\nk=3\n");
        // The text has them in the order b.z, b.a, a.k; sorting works across groups as well as
        // within one.
        QCOMPARE(parser.fullNames(), (QStringList{QStringLiteral("a.k"), QStringLiteral("b.a"), QStringLiteral("b.z")}));
    }
};

QTEST_GUILESS_MAIN(TestUpdateInfoParser)
#include "tst_updateinfoparser.moc"
