#include "core/systemtables.h"

#include <QMetaEnum>
#include <QtTest>

using namespace Ryn;
using CT = Ryn::CommunicationTypes;

class TestSystemTables : public QObject
{
    Q_OBJECT

private slots:
    void enumerations();
    void networkNames_data();
    void networkNames();
    void connectionInfo_data();
    void connectionInfo();
    void familyRows_data();
    void familyRows();
    void hardwareIds_data();
    void hardwareIds();
    void systemTypes_data();
    void systemTypes();
    void tableOrder();
    void decoderPreferencesOfAFamily_data();
    void decoderPreferencesOfAFamily();
};

void TestSystemTables::enumerations()
{
    const QMetaObject &meta = CommunicationTypes::staticMetaObject;
    const QMetaEnum family = meta.enumerator(meta.indexOfEnumerator("SystemFamily"));
    const QMetaEnum type = meta.enumerator(meta.indexOfEnumerator("SystemType"));
    QCOMPARE(family.keyCount(), 5);
    QCOMPARE(family.valueToKey(CT::SystemFamilyKestro), "SystemFamilyKestro");
    QCOMPARE(type.keyCount(), 7);
    QCOMPARE(type.keyToValue("SystemTypeBurrowhelm"), 5);
    QVERIFY(meta.indexOfEnumerator("ConnectionState") >= 0);
    QVERIFY(meta.indexOfEnumerator("CommunicationError") >= 0);
}

void TestSystemTables::networkNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("family");

    QTest::newRow("Peerscope") << QStringLiteral("Peerscope_SN01234") << int(CT::SystemFamilyPeerscope);
    QTest::newRow("Peerscope any case") << QStringLiteral("pEERSCOPE_sn01234") << int(CT::SystemFamilyPeerscope);
    QTest::newRow("Peerscope 16 characters") << QStringLiteral("Peerscope_SN0123") << int(CT::SystemFamilyUnknown);
    QTest::newRow("Peerscope 18 characters") << QStringLiteral("Peerscope_SN012345") << int(CT::SystemFamilyUnknown);
    QTest::newRow("Peerscope letter in serial") << QStringLiteral("Peerscope_SN0123A") << int(CT::SystemFamilyUnknown);
    QTest::newRow("Peerscope signed serial") << QStringLiteral("Peerscope_SN-1234") << int(CT::SystemFamilyPeerscope);
    QTest::newRow("Peerscope blank-padded serial") << QStringLiteral("Peerscope_SN 1234")
                                                   << int(CT::SystemFamilyPeerscope);
    QTest::newRow("Rillcam") << QStringLiteral("vexa+_SN00042") << int(CT::SystemFamilyRillcam);
    QTest::newRow("Rillcam wrong case") << QStringLiteral("VEXA+_SN00042") << int(CT::SystemFamilyUnknown);
    QTest::newRow("Rillcam 14 characters") << QStringLiteral("vexa+_SN000421") << int(CT::SystemFamilyUnknown);
    QTest::newRow("Burrowhelm") << QStringLiteral("Burrowhelm_SN31337") << int(CT::SystemFamilyBurrowhelm);
    QTest::newRow("Burrowhelm wrong case") << QStringLiteral("burrowhelm_SN31337") << int(CT::SystemFamilyUnknown);
    QTest::newRow("Kestro prefix") << QStringLiteral("Kestro-Cam 7") << int(CT::SystemFamilyKestro);
    QTest::newRow("Kestro LMW42") << QStringLiteral("LMW42") << int(CT::SystemFamilyKestro);
    QTest::newRow("Kestro TPH63") << QStringLiteral("TPH63_x") << int(CT::SystemFamilyKestro);
    QTest::newRow("Kestro OKZ") << QStringLiteral("OKZ") << int(CT::SystemFamilyKestro);
    QTest::newRow("Kestro wrong case") << QStringLiteral("okz") << int(CT::SystemFamilyUnknown);
    QTest::newRow("unknown") << QStringLiteral("HomeNetwork") << int(CT::SystemFamilyUnknown);
    QTest::newRow("empty") << QString() << int(CT::SystemFamilyUnknown);
}

void TestSystemTables::networkNames()
{
    QFETCH(QString, name);
    QTEST(int(systemFamilyFromNetworkName(name)), "family");
}

void TestSystemTables::connectionInfo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("familyName");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("spectator");

    QTest::newRow("Peerscope") << QStringLiteral("PEERSCOPE_SN01234") << QStringLiteral("Peerscope")
                               << QStringLiteral("01234") << QStringLiteral("PeerScope") << true;
    QTest::newRow("Rillcam") << QStringLiteral("vexa+_SN00042") << QStringLiteral("Rillcam") << QStringLiteral("00042")
                             << QStringLiteral("RillCam") << false;
    QTest::newRow("Burrowhelm") << QStringLiteral("Burrowhelm_SN31337") << QStringLiteral("Burrow Helm")
                                << QStringLiteral("31337") << QStringLiteral("Burrowhelm") << true;
    QTest::newRow("Kestro") << QStringLiteral("Kestro-Cam 7") << QStringLiteral("Kestro") << QStringLiteral("am 7")
                            << QStringLiteral("Kestro") << true;
    QTest::newRow("Kestro shorter than four") << QStringLiteral("OKZ") << QStringLiteral("Kestro")
                                              << QStringLiteral("OKZ") << QStringLiteral("Kestro") << true;
    QTest::newRow("unknown: all empty") << QStringLiteral("HomeNetwork") << QString() << QString() << QString()
                                        << false;
}

void TestSystemTables::connectionInfo()
{
    QFETCH(QString, name);
    const CSystemConnectionInfo info = connectionInfoFromNetworkName(name);
    QTEST(info.familyName(), "familyName");
    QTEST(info.serialNumber(), "serial");
    QTEST(info.displayName(), "displayName");
    QTEST(info.supportsSpectatorMode(), "spectator");
    if (info.family() == CT::SystemFamilyUnknown) {
        QVERIFY(info.networkName().isEmpty());
        QCOMPARE(info, CSystemConnectionInfo());
    } else {
        QCOMPARE(info.networkName(), name);
    }
}

void TestSystemTables::familyRows_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("keyIsNull");

    QTest::newRow("Peerscope") << int(CT::SystemFamilyPeerscope) << QStringLiteral("58206913") << false;
    QTest::newRow("Rillcam") << int(CT::SystemFamilyRillcam) << QStringLiteral("7391046285") << false;
    QTest::newRow("Burrowhelm") << int(CT::SystemFamilyBurrowhelm) << QStringLiteral("58206913") << false;
    QTest::newRow("Kestro: open network") << int(CT::SystemFamilyKestro) << QString() << true;
    QTest::newRow("unknown") << int(CT::SystemFamilyUnknown) << QString() << true;
}

void TestSystemTables::familyRows()
{
    QFETCH(int, family);
    const QString key = defaultWifiKey(CT::SystemFamily(family));
    QTEST(key, "key");
    QTEST(key.isNull(), "keyIsNull");
    QCOMPARE(systemFamilyInfo(CT::SystemFamily(family)) != nullptr, family != CT::SystemFamilyUnknown);
}

void TestSystemTables::hardwareIds_data()
{
    QTest::addColumn<QString>("hardwareId");
    QTest::addColumn<int>("type");
    QTest::newRow("YQA") << QStringLiteral("YQA_4.0 V01") << int(CT::SystemTypeYQA);
    QTest::newRow("YQB") << QStringLiteral("YQB_1.0 V01") << int(CT::SystemTypeYQB);
    QTest::newRow("YQB2") << QStringLiteral("YQB_2.0 V01") << int(CT::SystemTypeYQB2);
    QTest::newRow("Burrowhelm") << QStringLiteral("BRWHL_1.0 V01") << int(CT::SystemTypeBurrowhelm);
    QTest::newRow("Kestro") << QStringLiteral("Kestro_1.0 V01") << int(CT::SystemTypeKestro);
    QTest::newRow("empty is the camera-CGI family") << QString() << int(CT::SystemTypeRillcam);
    QTest::newRow("case matters") << QStringLiteral("yqa_4.0 v01") << int(CT::SystemTypeUnknown);
    QTest::newRow("unknown") << QStringLiteral("YQC_1.0 V01") << int(CT::SystemTypeUnknown);
}

void TestSystemTables::hardwareIds()
{
    QFETCH(QString, hardwareId);
    QTEST(int(systemTypeFromHardwareId(hardwareId)), "type");
}

void TestSystemTables::systemTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("caps");
    QTest::addColumn<int>("latency");
    QTest::addColumn<bool>("sequence");
    QTest::addColumn<bool>("softwareDecoder");
    QTest::addColumn<bool>("overTcp");
    QTest::addColumn<bool>("pauseByStopping");

    const QByteArray byteStream("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
    const QByteArray avc("video/x-h264, stream-format=(string)avc, alignment=(string)au");
    QTest::newRow("YQB2") << int(CT::SystemTypeYQB2) << QStringLiteral("rtsp://192.168.16.254:9001/stream")
                          << byteStream << 10 << true << false << false << false;
    QTest::newRow("Rillcam") << int(CT::SystemTypeRillcam) << QStringLiteral("rtsp://192.72.1.1/liveRTSP/av2") << avc
                             << 300 << false << true << true << true;
    QTest::newRow("Burrowhelm") << int(CT::SystemTypeBurrowhelm) << QStringLiteral("rtsp://192.168.16.254:9001/stream")
                                << byteStream << 10 << true << false << false << false;
    QTest::newRow("YQB") << int(CT::SystemTypeYQB) << QStringLiteral("rtsp://192.168.16.1/cam0_0") << byteStream << 100
                         << false << false << false << false;
    QTest::newRow("YQA") << int(CT::SystemTypeYQA) << QStringLiteral("rtsp://YQ:6093@192.168.16.1") << byteStream << 100
                         << false << false << false << false;
    QTest::newRow("Kestro") << int(CT::SystemTypeKestro) << QStringLiteral("rtsp://:@192.168.0.100/0") << byteStream
                            << 100 << false << false << false << false;
    QTest::newRow("unknown") << int(CT::SystemTypeUnknown) << QString() << QByteArray() << 0 << false << false << false
                             << false;
}

void TestSystemTables::systemTypes()
{
    QFETCH(int, type);
    const auto t = CT::SystemType(type);
    QTEST(streamUrl(t), "url");
    QTEST(streamCaps(t), "caps");
    QTEST(streamLatency(t), "latency");
    QTEST(usesMessageSequence(t), "sequence");
    QTEST(preferSoftwareDecoder(t), "softwareDecoder");
    QTEST(rtspOverTcp(t), "overTcp");
    QTEST(pauseByStopping(t), "pauseByStopping");
}

void TestSystemTables::tableOrder()
{
    QList<int> families;
    for (const SystemFamilyInfo &row : systemFamilyTable())
        families.append(row.family);
    QCOMPARE(families, (QList<int>{CT::SystemFamilyPeerscope, CT::SystemFamilyRillcam, CT::SystemFamilyBurrowhelm,
                                   CT::SystemFamilyKestro}));
    QList<int> types;
    for (const SystemTypeInfo &row : systemTypeTable())
        types.append(row.type);
    QCOMPARE(types, (QList<int>{CT::SystemTypeYQB2, CT::SystemTypeRillcam, CT::SystemTypeBurrowhelm,
                                CT::SystemTypeYQB, CT::SystemTypeYQA, CT::SystemTypeKestro}));
}

void TestSystemTables::decoderPreferencesOfAFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QList<bool>>("preferences");
    QTest::newRow("Peerscope") << int(CT::SystemFamilyPeerscope) << QList<bool>{false};
    QTest::newRow("Rillcam") << int(CT::SystemFamilyRillcam) << QList<bool>{true};
    QTest::newRow("Burrowhelm") << int(CT::SystemFamilyBurrowhelm) << QList<bool>{false};
    QTest::newRow("Kestro") << int(CT::SystemFamilyKestro) << QList<bool>{false};
    QTest::newRow("unknown") << int(CT::SystemFamilyUnknown) << QList<bool>{};
}

// What a system in range will need is known from its network name: every type belongs to a family,
// and a family's preferences are those of its types.
void TestSystemTables::decoderPreferencesOfAFamily()
{
    QFETCH(int, family);
    QTEST(softwareDecoderPreferences(CT::SystemFamily(family)), "preferences");
    for (const SystemTypeInfo &type : systemTypeTable()) {
        bool listed = false;
        for (const SystemFamilyInfo &row : systemFamilyTable())
            listed = listed || row.systemTypes.contains(type.type);
        QVERIFY2(listed, qPrintable(QString::number(type.type)));
    }
}

QTEST_GUILESS_MAIN(TestSystemTables)
#include "tst_systemtables.moc"
