#include "communication/peeraddress.h"

#include <QtTest>

using Ryn::Communication::CPeerAddress;

class TestPeerAddress : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CPeerAddress::clearPeerMap(); }
    void resolve_data();
    void resolve();
    void unreadableEntriesAreSkipped();
    void environmentIsReadOnRequest();
    void resolveUrl_data();
    void resolveUrl();
};

void TestPeerAddress::resolve_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<int>("expectedPort");

    const QString map = QStringLiteral("192.168.16.254:5000=127.0.0.1:40123, 192.72.1.1=127.0.0.1:8080,"
                                       "192.168.16.1=127.0.0.2, 192.168.16.254=127.0.0.1:40999");
    QTest::newRow("no map: unchanged") << QString() << QStringLiteral("192.168.16.254") << 5000
                                       << QStringLiteral("192.168.16.254") << 5000;
    QTest::newRow("exact entry") << map << QStringLiteral("192.168.16.254") << 5000 << QStringLiteral("127.0.0.1")
                                 << 40123;
    QTest::newRow("exact wins over host-only; other port takes host-only")
        << map << QStringLiteral("192.168.16.254") << 5002 << QStringLiteral("127.0.0.1") << 40999;
    QTest::newRow("host-only with port") << map << QStringLiteral("192.72.1.1") << 80 << QStringLiteral("127.0.0.1")
                                         << 8080;
    QTest::newRow("host-only keeping the port") << map << QStringLiteral("192.168.16.1") << 554
                                                << QStringLiteral("127.0.0.2") << 554;
    QTest::newRow("unlisted host unchanged") << map << QStringLiteral("192.168.0.100") << 554
                                             << QStringLiteral("192.168.0.100") << 554;
    QTest::newRow("IPv6 brackets") << QStringLiteral("[fe80::1]:5000=[::1]:6000") << QStringLiteral("fe80::1") << 5000
                                   << QStringLiteral("::1") << 6000;
}

void TestPeerAddress::resolve()
{
    QFETCH(QString, map);
    QFETCH(QString, host);
    QFETCH(int, port);
    QVERIFY(CPeerAddress::setPeerMap(map));
    const CPeerAddress::Endpoint endpoint = CPeerAddress::resolve(host, static_cast<quint16>(port));
    QTEST(endpoint.host, "expectedHost");
    QTEST(int(endpoint.port), "expectedPort");
}

void TestPeerAddress::unreadableEntriesAreSkipped()
{
    QVERIFY(!CPeerAddress::setPeerMap(QStringLiteral("nonsense, 1.2.3.4:99999=127.0.0.1:1, 10.0.0.1:5000=127.0.0.1:7")));
    QCOMPARE(CPeerAddress::resolve(QStringLiteral("10.0.0.1"), 5000).port, quint16(7));
    QCOMPARE(CPeerAddress::resolve(QStringLiteral("1.2.3.4"), 9).host, QStringLiteral("1.2.3.4"));
}

void TestPeerAddress::environmentIsReadOnRequest()
{
    qputenv(CPeerAddress::EnvironmentVariable, "192.168.16.254:5000=127.0.0.1:41000");
    CPeerAddress::reloadFromEnvironment();
    QCOMPARE(CPeerAddress::resolve(QStringLiteral("192.168.16.254"), 5000).port, quint16(41000));
    CPeerAddress::clearPeerMap();
    QCOMPARE(CPeerAddress::resolve(QStringLiteral("192.168.16.254"), 5000).port, quint16(5000));
    qunsetenv(CPeerAddress::EnvironmentVariable);
}

void TestPeerAddress::resolveUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rtsp with port and path") << QStringLiteral("rtsp://192.168.16.254:9001/stream")
                                             << QStringLiteral("rtsp://127.0.0.1:18554/stream");
    QTest::newRow("rtsp default port, credentials kept") << QStringLiteral("rtsp://YQ:6093@192.168.16.1")
                                                         << QStringLiteral("rtsp://YQ:6093@127.0.0.1:28554");
    QTest::newRow("http default port") << QStringLiteral("http://192.72.1.1/cgi-bin/x?a=1")
                                       << QStringLiteral("http://127.0.0.1:8080/cgi-bin/x?a=1");
    QTest::newRow("unmapped") << QStringLiteral("rtsp://192.168.0.100/0") << QStringLiteral("rtsp://192.168.0.100/0");
}

void TestPeerAddress::resolveUrl()
{
    QFETCH(QString, url);
    QVERIFY(CPeerAddress::setPeerMap(QStringLiteral(
        "192.168.16.254:9001=127.0.0.1:18554,192.168.16.1:554=127.0.0.1:28554,192.72.1.1:80=127.0.0.1:8080")));
    QTEST(CPeerAddress::resolveUrl(QUrl(url)).toString(), "expected");
}

QTEST_GUILESS_MAIN(TestPeerAddress)
#include "tst_peeraddress.moc"
