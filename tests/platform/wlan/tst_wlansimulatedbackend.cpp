/*
 * Tests the simulated WLAN backend from its JSON script to the notifications it sends, along with
 * the reader for temporary profiles and the functions that hide keys in text. Several tests build
 * a fresh backend from the one shared script, so a change to that JSON moves the counts, codes and
 * strings they expect. The tests that watch notifications clear a shared list, register a callback
 * that appends to it, and then let the Qt event loop run until the entries arrive. Qt Test runs a
 * slot ending in _data before the slot it is named after, and that slot fetches the columns by
 * name.
 */
#include "wlanbackend.h"
#include "wlanprofilereader.h"
#include "wlansimulatedbackend.h"

#include "testsupport.h"

#include <QDir>
#include <QTest>

using namespace Quelto::Wlan;

namespace {

// The tests find interfaces and networks by position, so new entries belong at the end of their
// lists. The event times of 30 and 40 ms lie below the 60 ms that scriptedEvents() waits before it
// calls open(); a longer wait is needed there if they grow. The joins take 5 ms, which keeps the
// tests short and still leaves time to cancel one.
const QByteArray Script = R"({
  "currentIndex": 1,
  "failures": { "scan": "The device is busy." },
  "interfaces": [
    { "id": "a", "description": "First adapter", "state": "notReady" },
    { "id": "b", "description": "Second adapter", "phyCount": 2, "hardwareRadio": false,
      "connected": "Home",
      "networks": [
        { "ssid": "Home", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -61 },
        { "ssidHex": "4361666e", "authentication": 4, "cipher": "TKIP" },
        { "ssid": "PS-Locked", "authentication": "OPEN", "cipher": "WEP", "join": "profilesExhausted",
          "joinDelayMs": 5 },
        { "ssid": "Keyed", "key": "right-key", "joinDelayMs": 5 }
      ] }
  ],
  "storedProfiles": [ { "name": "Home", "flags": 2, "grantedAccess": 131073,
                        "xml": "<WLANProfile><keyMaterial>stored-secret</keyMaterial></WLANProfile>" } ],
  "events": [ { "afterMs": 30, "action": "linkLoss", "interface": "b" },
              { "afterMs": 40, "action": "removeNetwork", "interface": "b", "network": { "ssid": "Home" } } ]
})";

// The key goes into the XML as it stands, without escaping. A test key must therefore not hold
// characters such as & or <, or the profile would no longer be well-formed.
QString profile(const QString &key)
{
    return QStringLiteral("<WLANProfile><MSM><security><authEncryption><authentication>WPA2PSK</authentication>"
                          "<encryption>AES</encryption></authEncryption><sharedKey><keyMaterial>")
        + key + QStringLiteral("</keyMaterial></sharedKey></security></MSM></WLANProfile>");
}

} // namespace

class TestWlanSimulatedBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void script();
    void malformedScripts_data();
    void malformedScripts();
    void scriptedEvents();
    void joins_data();
    void joins();
    void disconnectCancelsPendingJoin();
    void selection();
    void profileReader();
    void keyMaterialHidden_data();
    void keyMaterialHidden();
    void redaction();

private:
    // Qt Test runs the test functions on one object, so entries would carry over from one to the
    // next. A test that registers a callback clears the list first.
    QList<Notification> m_notifications;
};

void TestWlanSimulatedBackend::script()
{
    QString error;
    std::unique_ptr<SimulatedWlanBackend> sim = SimulatedWlanBackend::fromJson(Script, &error);
    // A null result means the script was refused; the message then gives the reason in the test's
    // log.
    QVERIFY2(sim, qPrintable(error));
    QVERIFY(sim->open().ok);
    QList<InterfaceInfo> interfaces;
    int current = -1;
    QVERIFY(sim->enumerateInterfaces(&interfaces, &current).ok);
    QCOMPARE(current, 1);
    QCOMPARE(interfaces.size(), 2);
    QCOMPARE(interfaces.at(0).state, InterfaceState::NotReady);
    QCOMPARE(interfaces.at(1).description, QStringLiteral("Second adapter"));
    // The script gives "b" no state. Its "connected" entry naming "Home" is what makes the
    // interface report Connected.
    QCOMPARE(interfaces.at(1).state, InterfaceState::Connected);

    QList<NetworkInfo> networks;
    QVERIFY(sim->availableNetworks(QStringLiteral("b"), &networks).ok);
    QCOMPARE(networks.size(), 4);
    QCOMPARE(networks.at(0).ssid, QByteArray("Home"));
    // Algorithms can be scripted by name or by number: "WPA2PSK" becomes AuthRsnaPsk here, and the
    // bare 4 of the second network becomes AuthWpaPsk below.
    QCOMPARE(networks.at(0).authAlgorithm, quint32(AuthRsnaPsk));
    QCOMPARE(networks.at(0).cipherAlgorithm, quint32(CipherCcmp));
    QVERIFY(networks.at(0).connected);
    // The script spells this name as bytes in ssidHex: 43 61 66 6e are the letters C, a, f and n.
    QCOMPARE(networks.at(1).ssid, QByteArray("Cafn"));
    QCOMPARE(networks.at(1).authAlgorithm, quint32(AuthWpaPsk));
    QCOMPARE(networks.at(1).cipherAlgorithm, quint32(CipherTkip));
    QCOMPARE(networks.at(2).cipherAlgorithm, quint32(CipherWep));

    QList<PhyRadioState> phys;
    QVERIFY(sim->queryRadioState(QStringLiteral("b"), &phys).ok);
    QCOMPARE(phys.size(), 2);
    // phyCount 2 gives two radio entries. hardwareRadio false turns off the hardware switch alone;
    // the software switch, which the script leaves out, stays on.
    QVERIFY(phys.at(0).softwareOn && !phys.at(0).hardwareOn);
    int dbm = 0;
    QVERIFY(sim->queryRssi(QStringLiteral("b"), &dbm).ok);
    // The signal strength of the interface is that of the network it is connected to, -61 for
    // "Home".
    QCOMPARE(dbm, -61);

    // An entry under "failures" is keyed by the operation, and its text comes back unchanged as
    // the error of the call.
    const Result scan = sim->scan(QStringLiteral("b"));
    QVERIFY(!scan.ok);
    QCOMPARE(scan.errorText, QStringLiteral("The device is busy."));

    // Stored profiles from a script never keep their key material.
    StoredProfile stored;
    QVERIFY(sim->getProfile(QStringLiteral("b"), QStringLiteral("Home"), &stored).ok);
    QCOMPARE(stored.flags, 2u);
    QCOMPARE(stored.grantedAccess, 131073u);
    QVERIFY(!stored.xml.contains(QLatin1String("stored-secret")));
    // The lookup that worked a moment ago has to fail after the deletion, which shows that the
    // profile left the backend's own store.
    QVERIFY(sim->deleteProfile(QStringLiteral("b"), QStringLiteral("Home")).ok);
    QVERIFY(!sim->getProfile(QStringLiteral("b"), QStringLiteral("Home"), &stored).ok);
}

// Rows from "interface without id" on are well-formed JSON with one bad entry, so a failing row
// points at the check that no longer holds.
void TestWlanSimulatedBackend::malformedScripts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not json") << QByteArray("{ interfaces: ");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("interface without id") << QByteArray(R"({"interfaces":[{"description":"x"}]})");
    QTest::newRow("unknown state") << QByteArray(R"({"interfaces":[{"id":"a","state":"sleeping"}]})");
    QTest::newRow("unknown authentication")
        << QByteArray(R"({"interfaces":[{"id":"a","networks":[{"ssid":"n","authentication":"WPA9"}]}]})");
    QTest::newRow("unknown cipher")
        << QByteArray(R"({"interfaces":[{"id":"a","networks":[{"ssid":"n","cipher":"ROT13"}]}]})");
    QTest::newRow("unknown join") << QByteArray(R"({"interfaces":[{"id":"a","networks":[{"ssid":"n","join":"maybe"}]}]})");
    QTest::newRow("empty ssid") << QByteArray(R"({"interfaces":[{"id":"a","networks":[{"ssid":""}]}]})");
    // The name has 33 characters, one more than the 32 bytes an SSID can have.
    QTest::newRow("ssid over 32 bytes")
        << QByteArray(R"({"interfaces":[{"id":"a","networks":[{"ssid":"123456789012345678901234567890123"}]}]})");
    QTest::newRow("unknown event") << QByteArray(R"({"events":[{"afterMs":1,"action":"explode"}]})");
}

void TestWlanSimulatedBackend::malformedScripts()
{
    QFETCH(QByteArray, json);
    QString error;
    // A refused script must give both a null backend and a reason, since without the text nobody
    // could tell which entry was bad.
    QVERIFY(!SimulatedWlanBackend::fromJson(json, &error));
    QVERIFY(!error.isEmpty());
}

void TestWlanSimulatedBackend::scriptedEvents()
{
    QString error;
    std::unique_ptr<SimulatedWlanBackend> sim = SimulatedWlanBackend::fromJson(Script, &error);
    QVERIFY(sim);
    m_notifications.clear();
    QVERIFY(sim->registerNotifications([this](const Notification &n) { m_notifications.append(n); }).ok);
    // The last event is due at 40 ms. Had the clock started when the script was read or the
    // callback registered, both events would have passed within this wait.
    QTest::qWait(60);
    QVERIFY(m_notifications.isEmpty()); // the script's clock starts with open()
    QVERIFY(sim->open().ok);
    // One linkLoss produces two notifications, first the disassociation and then the
    // disconnection, and both are needed before the entries are read.
    QTRY_COMPARE(m_notifications.size(), 2);
    QCOMPARE(m_notifications.at(0).code, quint32(MsmDisassociating));
    QCOMPARE(m_notifications.at(0).ssid, QByteArray("Home"));
    QCOMPARE(m_notifications.at(1).code, quint32(MsmDisconnected));
    QCOMPARE(m_notifications.at(1).interfaceId, QStringLiteral("b"));
    // The removal comes 10 ms after the link loss, so the list is polled until it drops from four
    // networks to three.
    QTRY_COMPARE(sim->interfaces().at(1).networks.size(), 3);

    sim->removeInterface(QStringLiteral("b"));
    // There is no wait here: the removal has to be notified before removeInterface() returns.
    QCOMPARE(m_notifications.constLast().code, quint32(AcmInterfaceRemoval));
    QCOMPARE(m_notifications.constLast().source, quint32(SourceAcm));
}

// The source and code columns describe the second notification, the outcome of the join. The first
// one is MsmStart in each row and is checked in joins() itself.
void TestWlanSimulatedBackend::joins_data()
{
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<bool>("secured");
    QTest::addColumn<QString>("key");
    QTest::addColumn<quint32>("source");
    QTest::addColumn<quint32>("code");
    QTest::newRow("right key") << QByteArray("Keyed") << true << "right-key" << quint32(SourceMsm) << quint32(MsmConnected);
    QTest::newRow("wrong key") << QByteArray("Keyed") << true << "wrong" << quint32(SourceAcm) << quint32(AcmProfilesExhausted);
    // With secured false the join goes through connectUnsecured(), which takes no profile, so the
    // empty key is not used.
    QTest::newRow("no key for a secured network") << QByteArray("Keyed") << false << QString() << quint32(SourceAcm)
                                                  << quint32(AcmProfilesExhausted);
    // This network has no key in the script. Its "join" entry decides the outcome.
    QTest::newRow("scripted exhaustion") << QByteArray("PS-Locked") << true << "k" << quint32(SourceAcm)
                                         << quint32(AcmProfilesExhausted);
    // "Gone" is not among the scripted networks, and that ends with another code than a wrong key
    // does.
    QTest::newRow("out of range") << QByteArray("Gone") << true << "k" << quint32(SourceAcm)
                                  << quint32(AcmConnectionAttemptFail);
}

void TestWlanSimulatedBackend::joins()
{
    QFETCH(QByteArray, ssid);
    QFETCH(bool, secured);
    QFETCH(QString, key);
    QFETCH(quint32, source);
    QFETCH(quint32, code);
    QString error;
    std::unique_ptr<SimulatedWlanBackend> sim = SimulatedWlanBackend::fromJson(Script, &error);
    m_notifications.clear();
    // The backend is not opened in this test, so the scripted events stay silent and the two
    // notifications counted below come from the join.
    sim->registerNotifications([this](const Notification &n) { m_notifications.append(n); });
    const Result started = secured ? sim->connectWithTemporaryProfile(QStringLiteral("b"), ssid, profile(key))
                                   : sim->connectUnsecured(QStringLiteral("b"), ssid);
    // The call reports that the join has started, not how it ends. It succeeds even in the rows
    // whose join fails later.
    QVERIFY(started.ok);
    QTRY_COMPARE(m_notifications.size(), 2);
    QCOMPARE(m_notifications.at(0).code, quint32(MsmStart));
    QCOMPARE(m_notifications.at(0).ssid, ssid);
    QCOMPARE(m_notifications.at(1).source, source);
    QCOMPARE(m_notifications.at(1).code, code);
    // The log of calls must not show the key, even in the row that passed it inside the profile.
    QVERIFY(!sim->calls().join(QLatin1Char(' ')).contains(QLatin1String("right-key")));
}

void TestWlanSimulatedBackend::disconnectCancelsPendingJoin()
{
    QString error;
    std::unique_ptr<SimulatedWlanBackend> sim = SimulatedWlanBackend::fromJson(Script, &error);
    m_notifications.clear();
    sim->registerNotifications([this](const Notification &n) { m_notifications.append(n); });
    QVERIFY(sim->connectWithTemporaryProfile(QStringLiteral("b"), "Keyed", profile(QStringLiteral("right-key"))).ok);
    // The event loop has not run since the join was started, so its 5 ms delay cannot have ended
    // yet.
    QVERIFY(sim->disconnect(QStringLiteral("b")).ok);
    QTest::qWait(50);
    QList<quint32> codes;
    for (const Notification &n : qAsConst(m_notifications))
        codes.append(n.code);
    // The wait was ten times the join's delay. Comparing the whole list rules out a late MsmStart
    // as well as MsmConnected.
    QCOMPARE(codes, (QList<quint32>{MsmDisassociating, MsmDisconnected}));

    // A scripted refusal fails the call itself.
    sim->setFailure(QStringLiteral("connect"), QStringLiteral("refused"));
    const Result refused = sim->connectUnsecured(QStringLiteral("b"), "Home");
    QVERIFY(!refused.ok);
    QCOMPARE(refused.errorText, QStringLiteral("refused"));
}

void TestWlanSimulatedBackend::selection()
{
    // The variable belongs to the whole process, so its value is kept here and put back at the
    // end.
    const QByteArray saved = qgetenv(SimulationEnvironmentVariable);
    const QString path = QDir(qEnvironmentVariable("GV_TEST_WORKDIR", QDir::tempPath())).filePath(QStringLiteral("sim.json"));
    QVERIFY(GvTest::writeFile(path, Script));

    qputenv(SimulationEnvironmentVariable, path.toUtf8());
    std::unique_ptr<IWlanBackend> backend = createSystemWlanBackend();
    // The cast shows which kind of backend was chosen, and open() below shows that it could use
    // its script.
    QVERIFY(dynamic_cast<SimulatedWlanBackend *>(backend.get()));
    QVERIFY(backend->open().ok);

    qputenv(SimulationEnvironmentVariable, QFile::encodeName(path + QStringLiteral(".missing")));
    // A missing script still gives a backend object. The error comes out of open(), so a mistyped
    // path is reported instead of quietly leading to the real adapters.
    backend = createSystemWlanBackend();
    Result opened = backend->open();
    QVERIFY(!opened.ok);
    QVERIFY2(opened.errorText.contains(QLatin1String("simulation script")), qPrintable(opened.errorText));

    // No simulation and no WLAN service on the (test's empty) system bus: no WiFi at all.
    qunsetenv(SimulationEnvironmentVariable);
    backend = createSystemWlanBackend();
    opened = backend->open();
    QVERIFY(!opened.ok);
    QVERIFY(opened.errorText.startsWith(QLatin1String("No WiFi interface")));
    QList<InterfaceInfo> interfaces;
    int current = 0;
    QVERIFY(!backend->enumerateInterfaces(&interfaces, &current).ok);

    // A null value means the variable was not set, and the qunsetenv() above has already restored
    // that. A variable set to an empty text is not null and is put back.
    if (!saved.isNull())
        qputenv(SimulationEnvironmentVariable, saved);
}

void TestWlanSimulatedBackend::profileReader()
{
    // Three ways to be invalid: another root element, no MSM part, and XML that breaks off before
    // its end.
    QVERIFY(!readTemporaryProfile(QStringLiteral("<Other><MSM/></Other>")).valid);
    QVERIFY(!readTemporaryProfile(QStringLiteral("<WLANProfile><name>x</name></WLANProfile>")).valid);
    QVERIFY(!readTemporaryProfile(QStringLiteral("<WLANProfile><MSM>")).valid);
    const TemporaryProfile open = readTemporaryProfile(QStringLiteral(
        "<WLANProfile><MSM><security><authEncryption><authentication>OPEN</authentication>"
        "<encryption>NONE</encryption></authEncryption></security></MSM></WLANProfile>"));
    QVERIFY(open.valid);
    // A missing key does not make a profile invalid; it has its own flag, as an open network has
    // none.
    QVERIFY(!open.hasSharedKey);
}

void TestWlanSimulatedBackend::keyMaterialHidden_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "<a><keyMaterial>s3cret</keyMaterial></a>" << "<a><keyMaterial>(hidden)</keyMaterial></a>";
    QTest::newRow("two") << "<keyMaterial>s3cret</keyMaterial><keyMaterial>s3cret</keyMaterial>"
                         << "<keyMaterial>(hidden)</keyMaterial><keyMaterial>(hidden)</keyMaterial>";
    // Without a closing tag the rest of the text is hidden, so a profile cut short does not show
    // its key.
    QTest::newRow("unterminated") << "<a><keyMaterial>s3cret" << "<a><keyMaterial>(hidden)";
    QTest::newRow("attribute") << "<keyMaterial enc=\"x\">s3cret</keyMaterial>" << "<keyMaterial enc=\"x\">(hidden)</keyMaterial>";
    QTest::newRow("prefixed") << "<p:keyMaterial>s3cret</p:keyMaterial>" << "<p:keyMaterial>(hidden)</p:keyMaterial>";
    // The CDATA wrapper goes together with its content.
    QTest::newRow("cdata") << "<keyMaterial><![CDATA[s3cret]]></keyMaterial>" << "<keyMaterial>(hidden)</keyMaterial>";
    // Line breaks inside the element are replaced with the key, and the space in the closing tag
    // is accepted and kept.
    QTest::newRow("multi-line") << "<keyMaterial>\ns3cret\n</keyMaterial >" << "<keyMaterial>(hidden)</keyMaterial >";
    QTest::newRow("other elements kept") << "<keyType>passPhrase</keyType>" << "<keyType>passPhrase</keyType>";
}

void TestWlanSimulatedBackend::keyMaterialHidden()
{
    QFETCH(QString, xml);
    QFETCH(QString, expected);
    QCOMPARE(profileWithoutKeyMaterial(xml), expected);
}

void TestWlanSimulatedBackend::redaction()
{
    QCOMPARE(redactSecret(QStringLiteral("x secret y secret"), QStringLiteral("secret")), QStringLiteral("x (hidden) y (hidden)"));
    // Without a secret the text must come back as it was. A plain QString::replace() with an empty
    // search text would put the marker between the characters.
    QCOMPARE(redactSecret(QStringLiteral("unchanged"), QString()), QStringLiteral("unchanged"));
    QCOMPARE(redactSecret(QStringLiteral("unchanged"), QStringLiteral("")), QStringLiteral("unchanged"));
}

// This main creates a QCoreApplication, which gives the timers an event loop without needing a
// display. The moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestWlanSimulatedBackend)
#include "tst_wlansimulatedbackend.moc"
