/*
 * Checks how numeric authentication and cipher values become profile texts, and how those texts, a
 * network name and a key become a WLAN profile document. Generated documents are read back, either
 * by a plain XML stream reader or by the backend's own profile reader, so writer and reader are
 * held to the same format. A last test covers the Linux permission checker, which shares no state
 * with the profile code.
 */
#include "wlan/wlanpermissionchecker.h"
#include "wlan/wlanprofile.h"

#include "wlanprofilereader.h"

#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

using namespace Ryn::Communication;

class TestWlanProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void documentLayout();
    void keyIsEscapedAndReadBack();
    void permissionsGranted();
};

void TestWlanProfile::texts_data()
{
    // The columns are quint32, so the rows need unsigned literals; a plain int would not match the
    // column type.
    QTest::addColumn<quint32>("auth");
    QTest::addColumn<quint32>("cipher");
    QTest::addColumn<QString>("authText");
    QTest::addColumn<QString>("cipherText");
    QTest::newRow("open/none") << 1u << 0u << "OPEN" << "NONE";
    QTest::newRow("shared/wep40") << 2u << 1u << "WEP" << "WEP";
    // The mapping is many to one: 3, 4 and 5 all give WPAPSK, while 6 and 7 both give WPA2PSK. The
    // number cannot be recovered from the text.
    QTest::newRow("wpa/tkip") << 3u << 2u << "WPAPSK" << "TKIP";
    QTest::newRow("wpa-psk/aes") << 4u << 4u << "WPAPSK" << "AES";
    QTest::newRow("wpa-none/aes") << 5u << 4u << "WPAPSK" << "AES";
    QTest::newRow("rsna/aes") << 6u << 4u << "WPA2PSK" << "AES";
    QTest::newRow("rsna-psk/tkip") << 7u << 2u << "WPA2PSK" << "TKIP";
    // A default-constructed QString marks a value without a text. From here on each row lacks
    // exactly one of the two texts.
    QTest::newRow("wep104 has no text") << 1u << 5u << "OPEN" << QString();
    QTest::newRow("wep generic has no text") << 1u << 0x101u << "OPEN" << QString();
    QTest::newRow("sae has no text") << 9u << 4u << QString() << "AES";
    QTest::newRow("auth 0 has no text") << 0u << 0u << QString() << "NONE";
}

void TestWlanProfile::texts()
{
    QFETCH(quint32, auth);
    QFETCH(quint32, cipher);
    QFETCH(QString, authText);
    QFETCH(QString, cipherText);
    QCOMPARE(wlanAuthenticationText(auth), authText);
    // QString treats null and empty as equal, so the comparison above would accept an empty text
    // where null is required. Nullness is therefore compared on its own.
    QCOMPARE(wlanAuthenticationText(auth).isNull(), authText.isNull());
    QCOMPARE(wlanCipherText(cipher), cipherText);
    const QString xml = wlanProfileXml(QStringLiteral("Net"), auth, cipher, QStringLiteral("k"));
    // One missing text is enough to give no document: authentication 9 with cipher 4 has "AES" but
    // still yields a null string.
    QCOMPARE(xml.isNull(), authText.isNull() || cipherText.isNull());
    // Only the first seven rows get here; the other four have no document to read back.
    if (!xml.isNull()) {
        const Quelto::Wlan::TemporaryProfile profile = Quelto::Wlan::readTemporaryProfile(xml);
        QVERIFY(profile.valid);
        QCOMPARE(profile.authentication, authText);
        QCOMPARE(profile.encryption, cipherText);
    }
}

void TestWlanProfile::documentLayout()
{
    const QString xml = wlanProfileXml(QStringLiteral("PS-0123456789ABC"), 7, 4, QStringLiteral("secret-key"));
    // The document starts directly with its root element, without an XML declaration.
    QVERIFY(!xml.startsWith(QLatin1String("<?xml")));
    QVERIFY(xml.contains(QLatin1Char('\n'))); // auto-formatted

    // Element paths in document order with their texts.
    QStringList seen;
    QStringList path;
    QXmlStreamReader reader(xml);
    // atEnd() is also true after a parse error, so malformed output ends the loop and is caught by
    // the hasError() check below.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // path holds the currently open elements, outermost first. Each start pushes and each
            // end pops, so text inside the nested name element is recorded as
            // WLANProfile/SSIDConfig/SSID/name.
            path.append(reader.name().toString());
            // The namespace is checked on the root element only, when it is the sole entry in
            // path.
            if (path.size() == 1) {
                QCOMPARE(reader.namespaceUri().toString(),
                         QStringLiteral("http://www.microsoft.com/networking/WLAN/profile/v1"));
            }
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            seen.append(path.join(QLatin1Char('/')) + QLatin1Char('=') + reader.text().toString());
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Compared as an ordered list, so moving an element fails just as a missing one does. The
    // inputs 7 and 4 show up as WPA2PSK and AES, and the network name appears twice.
    const QStringList expected = {
        QStringLiteral("WLANProfile/name=PS-0123456789ABC"),
        QStringLiteral("WLANProfile/SSIDConfig/SSID/name=PS-0123456789ABC"),
        QStringLiteral("WLANProfile/connectionType=ESS"),
        QStringLiteral("WLANProfile/connectionMode=auto"),
        QStringLiteral("WLANProfile/autoSwitch=false"),
        QStringLiteral("WLANProfile/MSM/security/authEncryption/authentication=WPA2PSK"),
        QStringLiteral("WLANProfile/MSM/security/authEncryption/encryption=AES"),
        QStringLiteral("WLANProfile/MSM/security/authEncryption/useOneX=false"),
        QStringLiteral("WLANProfile/MSM/security/sharedKey/keyType=passPhrase"),
        QStringLiteral("WLANProfile/MSM/security/sharedKey/protected=false"),
        QStringLiteral("WLANProfile/MSM/security/sharedKey/keyMaterial=secret-key"),
    };
    QCOMPARE(seen, expected);
}

void TestWlanProfile::keyIsEscapedAndReadBack()
{
    // Holds all five characters XML treats specially plus a literal closing tag. Written
    // unescaped, the key would end its own element early.
    const QString key = QStringLiteral("a<b>&\"c'</keyMaterial>");
    const QString xml = wlanProfileXml(QStringLiteral("N&<"), 4, 2, key);
    const Quelto::Wlan::TemporaryProfile profile = Quelto::Wlan::readTemporaryProfile(xml);
    QVERIFY(profile.valid);
    QCOMPARE(profile.keyMaterial, key);
    QCOMPARE(profile.name, QStringLiteral("N&<"));
    const QString hidden = Quelto::Wlan::profileWithoutKeyMaterial(xml);
    // Looks for the escaped form, since that is how the start of the key appears in the document
    // text.
    QVERIFY(!hidden.contains(QLatin1String("a&lt;b")));
    QVERIFY(hidden.contains(QLatin1String("<keyMaterial>(hidden)</keyMaterial>")));

    // An empty, non-null key still gives the shared-key section with empty key material.
    const Quelto::Wlan::TemporaryProfile empty =
        Quelto::Wlan::readTemporaryProfile(wlanProfileXml(QStringLiteral("N"), 7, 4, QStringLiteral("")));
    QVERIFY(empty.valid);
    QVERIFY(empty.hasSharedKey);
    QVERIFY(empty.keyMaterial.isEmpty());
}

void TestWlanProfile::permissionsGranted()
{
    CLinuxPermissionChecker checker;
    // Attached before the first call, so a change signal from the getters would count as well as
    // one from the two open calls.
    QSignalSpy storage(&checker, &CAbstractPermissionChecker::permissionWriteExternalStorageChanged);
    QVERIFY(checker.permissionWriteExternalStorage());
    QVERIFY(checker.permissionAccessLocation());
    QVERIFY(checker.permissionAllFilesAccess());
    checker.openLocationSettings();
    checker.openManageAllFilesSettings();
    QCOMPARE(storage.count(), 0);
}

QTEST_GUILESS_MAIN(TestWlanProfile)
#include "tst_wlanprofile.moc"
