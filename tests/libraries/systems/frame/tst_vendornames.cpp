// The vendor flavour's family display names reach the list of systems in range. The family
// table copies them once per process, so this suite holds a single case.

#include "communication/sessionmanager.h"
#include "core/systemtables.h"
#include "flavors/vendordata.h"
#include "frame/rynsystemslibrary.h"
#include "testsupport.h"

#include <QDir>
#include <QtTest>

using namespace Ryn;
using CT = Ryn::CommunicationTypes;

class TestVendorNames : public QObject
{
    Q_OBJECT

private slots:
    void listShowsTheVendorsDisplayNames();
};

void TestVendorNames::listShowsTheVendorsDisplayNames()
{
    GvTest::TemporaryHome home;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    // config.ini is read from the working folder, as the program is started.
    QVERIFY(GvTest::writeFile(folder.filePath(QStringLiteral("config.ini")),
                              "reseller=Udal\nPEERSCOPE_DISPLAY_NAME=Udal Scope\nKESTRO_DISPLAY_NAME=Udal Live\n"));
    QVERIFY(GvTest::writeFile(
        folder.filePath(QStringLiteral("wlan.json")),
        R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN", "state": "disconnected", "networks": [
             { "ssid": "Peerscope_SN12345", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -48 },
             { "ssid": "Kestro-0815", "authentication": "OPEN", "cipher": "NONE", "rssi": -55 },
             { "ssid": "vexa+_SN54321", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -63 } ] } ] })"));
    qputenv("GV_WLAN_SIM", QFile::encodeName(folder.filePath(QStringLiteral("wlan.json"))));
    QVERIFY(QDir::setCurrent(folder.path()));

    CRynSystemsLibrary::initialize();
    Communication::CSessionManager *manager = CRynSystemsLibrary::sessionManager();
    manager->setNetworkScanEnabled(true);
    const bool listed = GvTest::waitUntil([manager] { return manager->availableSystems().size() == 3; }, 20000);
    QStringList names;
    for (const CSystemConnectionInfo &info : manager->availableSystems())
        names.append(info.displayName());
    CRynSystemsLibrary::finalize();
    QDir::setCurrent(previous);
    qunsetenv("GV_WLAN_SIM");

    QVERIFY(listed);
    // In list order: Kestro, Peerscope, Rillcam; a name the file leaves out keeps its default.
    QCOMPARE(names, (QStringList{QStringLiteral("Udal Live"), QStringLiteral("Udal Scope"), QStringLiteral("RillCam")}));
    QCOMPARE(systemFamilyInfo(CT::SystemFamilyPeerscope)->displayName, QStringLiteral("Udal Scope"));
}

QTEST_GUILESS_MAIN(TestVendorNames)
#include "tst_vendornames.moc"
