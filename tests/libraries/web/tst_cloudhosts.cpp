// Where the cloud client sends its requests: the built-in hosts, the "UAT" marker and the overrides
// that point it at a simulator. Runs without an application object, so the marker is looked up in the
// current folder (the suite's private working folder).
#include "cloudhosts.h"
#include "networkrequestbuilder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

using namespace Quelto::Web;

class TstCloudHosts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void builtInHostsAreHttps();
    void markerSelectsTestHosts();
    void overrideValues_data();
    void overrideValues();
    void webOverrideAlsoMovesStorage();
    void storageOverrideAlone();
    void refusedOverrideSendsNowhere();

private:
    static QString markerPath() { return QDir::current().filePath(QStringLiteral("UAT")); }
};

void TstCloudHosts::init()
{
    qunsetenv(CloudHosts::WebUrlVariable);
    qunsetenv(CloudHosts::StorageUrlVariable);
    QFile::remove(markerPath());
}

void TstCloudHosts::cleanup()
{
    init();
}

void TstCloudHosts::builtInHostsAreHttps()
{
    const QUrl web(CloudHosts::webBaseUrl());
    const QUrl service(CloudHosts::serviceBaseUrl());
    QCOMPARE(web.scheme(), QStringLiteral("https"));
    QCOMPARE(web.path(), QStringLiteral("/"));
    QCOMPARE(service.scheme(), QStringLiteral("https"));
    QCOMPARE(service.path(), QStringLiteral("/queltoservice/"));
    QVERIFY(!CloudHosts::testHostSelected());
}

void TstCloudHosts::markerSelectsTestHosts()
{
    const QString productionWeb = CloudHosts::webBaseUrl();
    const QString productionService = CloudHosts::serviceBaseUrl();
    QFile marker(markerPath());
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(CloudHosts::testHostSelected());
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    QVERIFY(builder.webUrl() != productionWeb);
    QVERIFY(builder.serviceUrl() != productionService);
    QCOMPARE(QUrl(builder.serviceUrl()).path(), QStringLiteral("/queltoservice/"));
    QCOMPARE(QUrl(builder.webUrl()).host(), QUrl(builder.serviceUrl()).host());

    // The marker is looked at each time a base is chosen.
    QVERIFY(QFile::remove(markerPath()));
    builder.initQueltoWebURL();
    QCOMPARE(builder.webUrl(), productionWeb);
}

void TstCloudHosts::overrideValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("service");
    QTest::newRow("host and port") << "127.0.0.1:40123" << "https://127.0.0.1:40123/"
                                   << "https://127.0.0.1:40123/queltoservice/";
    QTest::newRow("https URL") << "https://127.0.0.1:40123" << "https://127.0.0.1:40123/"
                               << "https://127.0.0.1:40123/queltoservice/";
    QTest::newRow("https URL with slash") << "https://localhost:8443/" << "https://localhost:8443/"
                                          << "https://localhost:8443/queltoservice/";
    QTest::newRow("own path") << "https://127.0.0.1:4443/cloud" << "https://127.0.0.1:4443/cloud/"
                              << "https://127.0.0.1:4443/cloud/";
    QTest::newRow("blanks around") << "  https://127.0.0.1:4443/  " << "https://127.0.0.1:4443/"
                                   << "https://127.0.0.1:4443/queltoservice/";
    QTest::newRow("plain http") << "http://127.0.0.1:8080/" << "" << "";
    QTest::newRow("other scheme") << "file:///etc/" << "" << "";
    QTest::newRow("with credentials") << "https://user:pw@127.0.0.1:4443/" << "" << "";
    QTest::newRow("with query") << "https://127.0.0.1:4443/?x=1" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TstCloudHosts::overrideValues()
{
    QFETCH(QString, value);
    QFETCH(QString, web);
    QFETCH(QString, service);
    QCOMPARE(CloudHosts::baseFromOverride(value, QStringLiteral("/")), web);
    QCOMPARE(CloudHosts::baseFromOverride(value, QStringLiteral("/queltoservice/")), service);
}

void TstCloudHosts::webOverrideAlsoMovesStorage()
{
    qputenv(CloudHosts::WebUrlVariable, "127.0.0.1:40123");
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    QCOMPARE(builder.webUrl(), QStringLiteral("https://127.0.0.1:40123/"));
    QCOMPARE(builder.serviceUrl(), QStringLiteral("https://127.0.0.1:40123/queltoservice/"));

    // The override wins over the marker.
    QFile marker(markerPath());
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QCOMPARE(CloudHosts::webBaseUrl(), QStringLiteral("https://127.0.0.1:40123/"));
    QCOMPARE(CloudHosts::serviceBaseUrl(), QStringLiteral("https://127.0.0.1:40123/queltoservice/"));
}

void TstCloudHosts::storageOverrideAlone()
{
    qputenv(CloudHosts::StorageUrlVariable, "https://127.0.0.1:5000/store/");
    QCOMPARE(CloudHosts::serviceBaseUrl(), QStringLiteral("https://127.0.0.1:5000/store/"));
    QCOMPARE(QUrl(CloudHosts::webBaseUrl()).scheme(), QStringLiteral("https"));
    QVERIFY(!CloudHosts::webBaseUrl().contains(QStringLiteral("127.0.0.1")));
}

void TstCloudHosts::refusedOverrideSendsNowhere()
{
    qputenv(CloudHosts::WebUrlVariable, "http://127.0.0.1:8080/");
    QVERIFY(CloudHosts::webBaseUrl().isEmpty());
    // Never the built-in host instead.
    QVERIFY(CloudHosts::serviceBaseUrl().isEmpty());
}

QTEST_APPLESS_MAIN(TstCloudHosts)
#include "tst_cloudhosts.moc"
