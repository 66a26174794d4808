/*
 * Drives a simulated cloud service with real HTTP requests and checks its answers, its request log
 * and the objects it stores. One simulator lives through the whole run, while each test starts
 * from a reset simulator, the base configuration, a new network manager and no token. Web calls go
 * through web() with the bearer token that login() fetches, storage calls go through storage()
 * with HMAC-signed headers, and both end in send(), which blocks until the reply is done and
 * copies it. Faults and variations come from setConfig() patches, which are laid over the base
 * configuration. One test repeats the basics against the simulator running as a child process.
 */
#include "cloudsimulator.h"
#include "cloudsimulatorprocess.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslSocket>
#include <QUuid>
#include <QtTest>

using Gv::Simulators::CloudSimulator;
using Gv::Simulators::CloudSimulatorProcess;
using Gv::Simulators::RequestRecord;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// These values must agree with the literals in baseConfig(), which repeats them inside its JSON
// text. A change here alone makes logins and storage signatures fail.
const QByteArray ClientId = "test-client";
const QByteArray SecretKey = "test-secret";
const QString UserName = QStringLiteral("ina@example.com");
// Holds characters that have a meaning in form bodies, so a login works only if form() encodes the
// value and the service decodes it again.
const QString Password = QStringLiteral("p&ss=w+rd%");
// Attributes for the root element of bodies sent to the web host. They differ from NsService only
// in the default namespace, and the service tells the two apart unless checkNamespaces is off.
const QString NsWeb =
    QStringLiteral("xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns=\"http://schemas.datacontract.org/2004/07/KORVA.Quelto.Web.Business.Models\"");
const QString NsService =
    QStringLiteral("xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns=\"http://schemas.datacontract.org/2004/07/KORVA.Quelto.Service.SDK.Models.Request\"");
// Belongs on the Prefixes element of a listing request, which carries this declaration even though
// the list inside is empty.
const QString NsArrays = QStringLiteral("xmlns:d2p1=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"");
// 4 MiB, that is 4194304 bytes. The multipart test cuts its data into pieces of this size and also
// expects the number in the request log.
constexpr int PartSize = 4 * 1024 * 1024;

// A copy of what a network reply held, so that tests can look at it after the reply object is
// gone.
struct Answer
{
    // Stays 0 when no HTTP status line arrived, for example after a failed handshake or a dropped
    // connection.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    // Measured from just before the request is issued until it finished or timed out, so it
    // includes connecting and the TLS handshake.
    qint64 elapsedMs = 0;
    QByteArray contentType;
};

// JSON written with single quotes, which keeps the test texts readable (and moc copes with them).
QByteArray jsonText(const char *text)
{
    // Replaces every single quote, so a text passed here can't contain an apostrophe as data.
    return QByteArray(text).replace('\'', '"');
}

QJsonObject json(const char *text)
{
    // Text that does not parse gives an empty object and no error. A typing mistake in a test's
    // JSON therefore shows up only in that test's later checks.
    return QJsonDocument::fromJson(jsonText(text)).object();
}

// The configuration init() applies before every test. The first account has all its details and a
// token lifetime of 7200 seconds, which the expiry tests count on. The second has a two-factor
// code but no role, and token() expects the role END_USER for it.
QJsonObject baseConfig()
{
    return json("{ "
                "'clientId': 'test-client', "
                "'secretKey': 'test-secret', "
                "'accounts': [ "
                "{'userName': 'ina@example.com', 'password': 'p&ss=w+rd%', 'role': 'COMPANY_ADMINISTRATOR', "
                "'firstName': 'Ina', 'lastName': 'Example', 'companyId': 'c0ffee00-0000-4000-8000-000000000001', "
                "'tokenLifetimeSeconds': 7200}, "
                "{'userName': 'two@example.com', 'password': 'pw', 'twoFactorCode': '123456'} "
                "] "
                "}");
}

// Builds a form body in the order given. Names go in as they are and must not need encoding, while
// values are percent-encoded, so the value "a&b" becomes "a%26b" and a plus sign becomes "%2B" and
// is not read as a blank.
QByteArray form(const QList<QPair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &field : fields) {
        if (!out.isEmpty())
            out += '&';
        out += field.first.toUtf8() + '=' + QUrl::toPercentEncoding(field.second);
    }
    return out;
}

// Puts the children in as finished markup, so text in them must already have been escaped by
// element(). The three-argument arg() replaces all markers in one pass, which keeps a "%1" inside
// the children from being replaced.
QByteArray xmlBody(const QString &root, const QString &ns, const QString &children)
{
    return QStringLiteral("<%1 %2>%3</%1>").arg(root, ns, children).toUtf8();
}

// Escapes the value but not the name, so "Main & Side" goes out as "Main &amp; Side". An empty
// value gives an opening and a closing tag with nothing between them.
QString element(const QString &name, const QString &value)
{
    return QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
}

// The same size and seed give the same bytes on every run, so a failure can be repeated. Whole
// 32-bit words are filled in one go and the rest byte by byte: 20971523 bytes are 5242880 words
// and 3 single bytes.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), int(size / 4));
    // Rounding down to a multiple of 4 finds the first byte the word fill left out. Each step
    // draws a new 32-bit number and keeps its lowest byte.
    for (qint64 i = (size / 4) * 4; i < size; ++i)
        data[int(i)] = char(generator.generate());
    return data;
}

// Reads the file through the hash in pieces instead of loading it whole. A file that can't be
// opened or read gives an empty array, which never equals a 32-byte digest, so the comparison in
// the test fails as it should.
QByteArray sha256File(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// The time is printed unconverted and labelled GMT, so the caller must pass UTC. The C locale
// keeps day and month names English on every machine. Fractions of a second are lost, which makes
// one second the smallest difference two dates can show.
QByteArray httpDate(const QDateTime &utc)
{
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT";
}

} // namespace

// Qt Test calls init() before every test function and again before every data row, so rows don't
// see each other's requests, objects or settings. The ports and the certificate authority stay the
// same throughout.
class TestCloudSimulator : public QObject
{
    Q_OBJECT

private:
    CloudSimulator m_sim;
    // Replaced in init(), which ends the old manager's connections. Tests that count connections
    // or log entries would otherwise depend on what ran before them.
    std::unique_ptr<QNetworkAccessManager> m_manager;
    // Empty after init(). login() fills it and web() sends it, and some tests set it by hand to
    // present a token the service never issued.
    QString m_token;

    // Sends one request and waits for its end in a local event loop, so a test reads as a sequence
    // of steps. Any method name works, and a null ssl leaves Qt's default TLS configuration in
    // force. Failures are reported in the returned value and don't fail the test here.
    Answer send(const QByteArray &method, const QUrl &url, const Headers &headers = {}, const QByteArray &body = {},
                int timeoutMs = 60000, const QSslConfiguration *ssl = nullptr)
    {
        QNetworkRequest request(url);
        for (const auto &header : headers)
            request.setRawHeader(header.first, header.second);
        if (ssl)
            request.setSslConfiguration(*ssl);
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = m_manager->sendCustomRequest(request, method, body);
        // The spy is attached after sending, so a reply that had already finished would never
        // signal it. The isFinished() test avoids waiting out the whole timeout in that case.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(timeoutMs);
        Answer answer;
        answer.elapsedMs = timer.elapsed();
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply still running after the wait reports no error of its own, so the timeout has to
        // be recorded here.
        answer.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
        answer.body = reply->readAll();
        answer.contentType = reply->rawHeader("Content-Type");
        // Ends a reply that timed out. It must come after the fields are copied, because aborting
        // a running reply changes its error and closes it for reading.
        reply->abort();
        reply->deleteLater();
        return answer;
    }

    // The base URL already ends in a slash, so routes are given without one in front. With bearer
    // true the current m_token is sent even if it is empty, while false leaves the header out
    // altogether.
    Answer web(const QByteArray &method, const QString &route, const QByteArray &body = {},
               const QByteArray &contentType = "application/xml; charset=UTF-8", bool bearer = true)
    {
        Headers headers{{"Content-Type", contentType}, {"X-QueltoService-ClientId", ClientId}};
        if (bearer)
            headers.append({"Authorization", "Bearer " + m_token.toUtf8()});
        return send(method, QUrl(m_sim.webBaseUrl() + route), headers, body);
    }

    // Signs five lines joined by line feeds: method, date, message token, client ID and path. The
    // path is relative to the storage base URL, has no leading slash or query and is not
    // percent-encoded. The defaults give a valid request, and tests replace single arguments to
    // get a wrong one. The default date is taken anew at each call.
    static Headers signedHeaders(const QByteArray &method, const QString &path, const QByteArray &key = SecretKey,
                                 const QByteArray &clientId = ClientId,
                                 const QDateTime &date = QDateTime::currentDateTimeUtc())
    {
        const QByteArray dateText = httpDate(date);
        // A new UUID for each call, so two otherwise equal requests carry different signatures.
        const QByteArray token = QUuid::createUuid().toByteArray();
        // The text uses the same dateText and token that go into the headers below, as the service
        // has to rebuild it from those. The path goes in as plain UTF-8, so "a b.jpg" is signed
        // with its blank although the URL carries "%20".
        const QByteArray text = method + '\n' + dateText + '\n' + token + '\n' + clientId + '\n' + path.toUtf8();
        // The raw 32-byte HMAC is encoded, not its hex form, which gives 44 Base64 characters.
        const QByteArray signature = QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toBase64();
        // The order matters to tamperedRequestsAreRefused(), which removes the date by its index 3
        // and the authorization as the last entry.
        return {{"Content-Type", "application/xml; charset=UTF-8"},
                {"X-QueltoService-ClientId", clientId},
                {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                {"Date", dateText},
                {"X-QueltoService-MessageToken", token},
                {"Authorization", "QueltoService " + signature}};
    }

    // Uses one string for both the URL and the signature, so the two can't drift apart. Tests that
    // need a query or a deliberate mismatch call send() with signedHeaders() themselves.
    Answer storage(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        return send(method, QUrl(m_sim.storageBaseUrl() + path), signedHeaders(method, path), body);
    }

    // Fetches a token for the first account. A failed check returns from this helper only: the
    // test is marked as failed, but its caller goes on with whatever m_token holds.
    void login()
    {
        const Answer answer = send(
            "PUT", QUrl(m_sim.webBaseUrl() + QStringLiteral("Token")),
            {{"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"}},
            form({{"grant_type", "password"}, {"keepInMind", "true"}, {"username", UserName}, {"password", Password}}));
        QCOMPARE(answer.status, 200);
        m_token = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("access_token")).toString();
        QVERIFY(!m_token.isEmpty());
    }

    // The route takes the name in lower case while the body keeps the spelling given, since the
    // service refuses capitals in the route. As in login(), a failed check does not stop the
    // calling test.
    void createBucket(const QString &name)
    {
        const Answer answer = storage("PUT", QStringLiteral("api/bucket/") + name.toLower(),
                                      xmlBody("BucketRequest", NsService, element("BucketName", name)));
        QCOMPARE(answer.status, 200);
    }

    // Sends the content inside the XML as Base64, which makes it a third longer: 4194304 bytes
    // become 5592408 characters. The order of the elements is part of the format, and
    // bodiesMustHaveTheirShape() shows another order being refused.
    Answer putFile(const QString &bucket, const QString &key, const QByteArray &content)
    {
        return storage("PUT", QStringLiteral("api/bucket/putfile"),
                       xmlBody("PutFileRequest", NsService,
                               element("BucketName", bucket)
                                   + element("InputFileArray", QString::fromLatin1(content.toBase64()))
                                   + element("OutputFilePath", key) + element("ProjectFolderName", QString())));
    }

    // An empty delimiter and no prefixes ask for everything in the bucket, including the entries
    // for its folders.
    Answer listFiles(const QString &bucket)
    {
        return storage("POST", QStringLiteral("api/bucket/listoffilesfromlocations"),
                       xmlBody("FileListFromLocationsRequest", NsService,
                               element("BucketName", bucket) + element("Delimiter", QString())
                                   + QStringLiteral("<Prefixes %1></Prefixes>").arg(NsArrays)));
    }

    // Announces an upload and returns the bucket name the service assigns to it. It needs login()
    // first, and it returns an empty string both for a refused request and for an answer without a
    // bucket name. The fixed creation date comes back in the project list, where uploadRoundTrip()
    // looks for it.
    QString beginUpload(const QString &projectId, const QString &name)
    {
        const Answer answer = web("POST", QStringLiteral("api/UploadProject/Init"),
                                  xmlBody("InitUploadProcesModel", NsWeb,
                                          element("CompanyId", QStringLiteral("c0ffee00-0000-4000-8000-000000000001"))
                                              + element("CreationDate", QStringLiteral("2024-03-05T14:03:09Z"))
                                              + element("Email", UserName)
                                              + element("HasPermissionsToOverrideAllProject", QStringLiteral("true"))
                                              + element("ProjectId", projectId) + element("ProjectName", name)));
        if (answer.status != 200)
            return {};
        QXmlStreamReader reader(answer.body);
        // readNextStartElement() returns false at each end tag, not just at the end of the
        // document. The second condition carries the search on past those, and a parse error ends
        // it because atEnd() is then true.
        while (reader.readNextStartElement() || !reader.atEnd()) {
            if (reader.isStartElement() && reader.name() == QLatin1String("BucketName"))
                return reader.readElementText();
        }
        return {};
    }

    // Turns a flat list of records into one map per record, from child name to text. Of two
    // children with the same name the last one wins. A child that has elements of its own is an
    // error to the reader, so reading stops and that record is left out.
    static QList<QMap<QString, QString>> records(const QByteArray &xml, const QString &recordName)
    {
        QList<QMap<QString, QString>> out;
        QMap<QString, QString> current;
        bool inRecord = false;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == recordName) {
                inRecord = true;
            } else if (reader.isStartElement() && inRecord) {
                // The name has to be taken before the text is read, because reading the text moves
                // the reader on to the child's end tag.
                const QString name = reader.name().toString();
                current.insert(name, reader.readElementText());
            } else if (reader.isEndElement() && reader.name() == recordName) {
                // Reached at the record's own end tag, as readElementText() has already consumed
                // those of the children.
                out.append(current);
                // Without clearing, a field missing from the next record would show this record's
                // value.
                current.clear();
                inRecord = false;
            }
        }
        return out;
    }

    // Finds the first element of that name at any depth, ignoring namespace prefixes. A missing
    // element and an empty one both give an empty string.
    static QString xmlText(const QByteArray &xml, const QString &name)
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == name)
                return reader.readElementText();
        }
        return {};
    }

private slots:
    // Starts the simulator shared by all tests. If a check fails here, Qt Test skips the test
    // functions, so none of them has to cope with a service that isn't running.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sim.start(CloudSimulator::Options(), &error), qPrintable(error));
        // Requests sent without a TLS configuration of their own depend on this call. It comes
        // before init() creates the first manager.
        m_sim.trustCertificateAuthority();
        // Two listeners are expected, one for TLS and one for plain HTTP. The ports aren't fixed
        // in advance, so the base URLs are checked against the port in use.
        QVERIFY(m_sim.port() != 0);
        QVERIFY(m_sim.plainPort() != 0);
        QCOMPARE(m_sim.webBaseUrl(), QStringLiteral("https://127.0.0.1:%1/").arg(m_sim.port()));
        QCOMPARE(m_sim.storageBaseUrl(), QStringLiteral("https://127.0.0.1:%1/queltoservice/").arg(m_sim.port()));
    }

    // Resetting first and configuring afterwards leaves the base configuration in force. A test
    // then patches just the settings it is about and can rely on the rest, such as the accounts.
    void init()
    {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_sim.reset();
        QString error;
        QVERIFY2(m_sim.setConfig(baseConfig(), &error), qPrintable(error));
        m_token.clear();
    }

    // --- TLS and the HTTP layer ---

    void tlsNeedsTheThrowAwayCa()
    {
        QVERIFY(QFile::exists(m_sim.caCertificatePath()));
        // A single self-signed certificate is expected, so the root is also the direct issuer of
        // the server certificate checked further down.
        QCOMPARE(m_sim.caCertificates().size(), 1);
        const QSslCertificate ca = m_sim.caCertificates().first();
        QVERIFY(ca.isSelfSigned());

        // Without the CA the handshake fails; nothing ignores TLS errors.
        QSslConfiguration withoutCa = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities instead of adding to it, so an authority present in the
        // default configuration no longer counts.
        withoutCa.setCaCertificates(QSslConfiguration::systemCaCertificates());
        const QUrl url(m_sim.webBaseUrl() + QStringLiteral("api/Users/CheckTwoStepAuthentication?username=x"));
        Answer refused = send("GET", url, {}, {}, 20000, &withoutCa);
        // A fresh manager: connections are shared per host whatever their TLS configuration.
        m_manager = std::make_unique<QNetworkAccessManager>();
        QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);
        // An empty log shows that the refusal came during the handshake, before any HTTP request
        // reached the service.
        QVERIFY(m_sim.requests().isEmpty());

        // With it the certificate checks out for 127.0.0.1.
        QNetworkRequest request(url);
        // Sent directly and not through send(), because the certificate chain has to be read from
        // the reply while it still exists.
        QNetworkReply *reply = m_manager->get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // The first entry of the chain is the server's own certificate.
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        QVERIFY(!chain.isEmpty());
        QCOMPARE(chain.first().issuerInfo(QSslCertificate::CommonName), ca.subjectInfo(QSslCertificate::CommonName));
        // Clients connect by address and not by host name, so the certificate must list the
        // address among its alternative names.
        QVERIFY(
            chain.first().subjectAlternativeNames().values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
        delete reply;
    }

    // The plain port knows the admin routes but answers 404 for a web route that the TLS port does
    // serve. That it serves media is shown in mediaLinkSchemes().
    void plainPortServesOnlyMediaAndAdmin()
    {
        const Answer web = send("GET", QUrl(m_sim.plainBaseUrl() + QStringLiteral("api/Projects")));
        QCOMPARE(web.status, 404);
        const Answer admin = send("GET", QUrl(m_sim.plainBaseUrl() + QStringLiteral("_sim/config")));
        QCOMPARE(admin.status, 200);
    }

    void keepAliveServesSeveralRequestsOnOneConnection()
    {
        // The three requests run one after another through the same manager, which can then reuse
        // its connection. Replacing the manager in between would defeat the check.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                web("GET", QStringLiteral("api/Users/CheckTwoStepAuthentication?username=x"), {}, {}, false).status,
                200);
        const QList<RequestRecord> log = m_sim.requests();
        QCOMPARE(log.size(), 3);
        // The log gives each request an identifier of its connection, and equal values mean the
        // service kept it open.
        QCOMPARE(log.at(1).connection, log.at(0).connection);
        QCOMPARE(log.at(2).connection, log.at(0).connection);
    }

    // Works on a bare TLS socket because QNetworkAccessManager gives no control over chunk
    // boundaries, pipelining or broken request lines.
    void rawHttpChunkedPipelinedAndMalformed()
    {
        QSslSocket socket;
        socket.setSslConfiguration(m_sim.sslConfiguration());
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_sim.port());
        QVERIFY(socket.waitForEncrypted(20000));
        // Collects everything received so far. The counts below cover the whole buffer, so it must
        // be cleared before the next step starts to count.
        QByteArray received;
        // Reads repeatedly until the marker has appeared the given number of times or 20 seconds
        // have passed, and returns whether it did.
        auto readUntil = [&](const QByteArray &marker, int count) {
            return GvTest::waitUntil(
                [&] {
                    received += socket.readAll();
                    return received.count(marker) >= count;
                },
                20000);
        };

        // A chunked body with a chunk extension and a trailer, then a second request in the same write.
        const QByteArray chunked = "PUT /_sim/objects/raw/chunked.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Transfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n"
                                   "5;name=x\r\nhello\r\n7\r\n, world\r\n0\r\nTrailer: yes\r\n\r\n"
                                   "GET /api/Users/CheckTwoStepAuthentication?username=two%40example.com HTTP/1.1\r\n"
                                   "Host: 127.0.0.1\r\n\r\n";
        // The chunk sizes 5 and 7 cover "hello" and ", world", which makes 12 bytes in the stored
        // object. The second request must not be lost or taken for part of the first body.
        socket.write(chunked);
        // The interim "100 Continue" line does not match this marker, so a count of 2 means both
        // requests have their final status.
        QVERIFY(readUntil("HTTP/1.1 200", 2));
        QVERIFY(received.startsWith("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"));
        // The pipelined request is answered last, so its bare body ends the stream.
        QVERIFY(received.endsWith("\r\n\r\ntrue"));
        QCOMPARE(m_sim.object(QStringLiteral("raw"), QStringLiteral("chunked.bin")), QByteArray("hello, world"));

        received.clear();
        // This goes over the connection that has just served two requests. After a line it can't
        // parse the service has no way to tell where a next request would begin, so it answers 400
        // and closes.
        socket.write("NONSENSE\r\n\r\n");
        QVERIFY(readUntil("HTTP/1.1 400", 1));
        QVERIFY(received.contains("Connection: close"));
        // The connection may already be closed, and waiting for a disconnect that has happened
        // would fail, so the state is tested first.
        QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(20000));
    }

    void largeBodiesAreSpooledAndKeptByteExact()
    {
        // Above the in-memory limit, so the request body goes through a spool file both ways.
        const QByteArray data = randomBytes(20 * 1024 * 1024 + 3, 7);
        const Answer put = send("PUT", QUrl(m_sim.webBaseUrl() + QStringLiteral("_sim/objects/big/a%20b.bin")),
                                {{"Content-Type", "application/octet-stream"}}, data);
        QCOMPARE(put.status, 200);
        // The "%20" in the URL stands for a blank, so the object is looked up under the decoded
        // key.
        QCOMPARE(sha256File(m_sim.objectFilePath(QStringLiteral("big"), QStringLiteral("a b.bin"))),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        const Answer get = send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("_sim/objects/big/a%20b.bin")));
        QCOMPARE(get.status, 200);
        // Comparing the sizes first shows both lengths when a body is cut short. The QVERIFY on
        // the bytes that follows reports no more than true or false.
        QCOMPARE(get.body.size(), data.size());
        QVERIFY(get.body == data);
    }

    // --- web host ---

    void twoStepCheck_data()
    {
        // The rows show that user names are matched without regard to case, and that an unknown
        // user gets the same "false" as one without a code.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("with code") << QStringLiteral("two@example.com") << QByteArray("true");
        QTest::newRow("other case") << QStringLiteral("TWO@example.com") << QByteArray("true");
        QTest::newRow("without code") << UserName << QByteArray("false");
        QTest::newRow("unknown") << QStringLiteral("nobody+x y@example.com") << QByteArray("false");
    }

    void twoStepCheck()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, answer);
        // Sent without a token, since this question is asked before a login. The name is
        // percent-encoded because one row holds a plus sign and a blank, which would otherwise be
        // ambiguous in a query.
        const Answer reply =
            send("GET",
                 QUrl(m_sim.webBaseUrl() + QStringLiteral("api/Users/CheckTwoStepAuthentication?username=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(user))));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, answer); // bare, no quotes, no line break
        QCOMPARE(m_sim.requests().last().route, QStringLiteral("twoStepCheck"));
    }

    void token_data()
    {
        // In each row an empty error column stands for success, and token() picks its checks by
        // it.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");

        const QByteArray formType = "application/x-www-form-urlencoded; charset=UTF-8";
        // A null code leaves the field out, while an empty one that isn't null would still be
        // sent. This is how the row for a missing code differs from a wrong one.
        auto fields = [](const QString &user, const QString &password, const QString &code = QString()) {
            QList<QPair<QString, QString>> list{
                {"grant_type", "password"}, {"keepInMind", "true"}, {"username", user}, {"password", password}};
            if (!code.isNull())
                list.append({"twoFactorAuthenticationCode", code});
            return form(list);
        };
        QTest::newRow("right") << fields(UserName, Password) << formType << 200 << QString();
        QTest::newRow("wrong password") << fields(UserName, QStringLiteral("p&ss")) << formType << 400
                                        << QStringLiteral("invalid_grant");
        QTest::newRow("unknown user") << fields(QStringLiteral("x@example.com"), Password) << formType << 400
                                      << QStringLiteral("invalid_grant");
        QTest::newRow("code right") << fields(QStringLiteral("two@example.com"), QStringLiteral("pw"),
                                              QStringLiteral("123456"))
                                    << formType << 200 << QString();
        // A correct password alone isn't enough for an account with a code, and the error is the
        // same as for a wrong password.
        QTest::newRow("code missing") << fields(QStringLiteral("two@example.com"), QStringLiteral("pw")) << formType
                                      << 400 << QStringLiteral("invalid_grant");
        QTest::newRow("code wrong") << fields(QStringLiteral("two@example.com"), QStringLiteral("pw"),
                                              QStringLiteral("654321"))
                                    << formType << 400 << QStringLiteral("invalid_grant");
        QTest::newRow("other grant") << QByteArray("grant_type=client_credentials&username=x&password=y") << formType
                                     << 400 << QStringLiteral("unsupported_grant_type");
        // The body is the one from the accepted row, so the content type alone causes the refusal.
        QTest::newRow("not a form") << fields(UserName, Password) << QByteArray("application/json") << 400
                                    << QStringLiteral("invalid_request");
        // The raw ampersand ends the password field after its first character, so the service
        // compares a shortened password and refuses it.
        QTest::newRow("unencoded password")
            << QByteArray("grant_type=password&keepInMind=true&username=ina%40example.com"
                          "&password=p&ss=w+rd%")
            << formType << 400 << QStringLiteral("invalid_grant");
    }

    void token()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Taken one second early because the expiry has whole seconds. If the clock reads 10.9 and
        // the token is issued at 10.95, the expiry may be cut to 10 plus 7200, which is still not
        // below 9.9 plus 7200.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Answer answer =
            send("PUT", QUrl(m_sim.webBaseUrl() + QStringLiteral("Token")), {{"Content-Type", contentType}}, body);
        QCOMPARE(answer.status, status);
        QVERIFY(answer.contentType.startsWith("application/json"));
        const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
        // Rows for refusals end here, as the checks below need a token in the answer.
        if (!error.isEmpty()) {
            QCOMPARE(reply.value(QStringLiteral("error")).toString(), error);
            QVERIFY(!reply.contains(QStringLiteral("access_token")));
            return;
        }
        QVERIFY(!reply.value(QStringLiteral("access_token")).toString().isEmpty());
        const QDateTime expires =
            QDateTime::fromString(reply.value(QStringLiteral(".expires")).toString(), Qt::RFC2822Date);
        QVERIFY(expires.isValid());
        // The details are known for the first account alone. The other one falls to the branch
        // that checks the default role.
        if (reply.value(QStringLiteral("userName")).toString() == UserName) {
            QCOMPARE(reply.value(QStringLiteral("userRoles")).toString(), QStringLiteral("COMPANY_ADMINISTRATOR"));
            QCOMPARE(reply.value(QStringLiteral("userFirstName")).toString(), QStringLiteral("Ina"));
            QCOMPARE(reply.value(QStringLiteral("userCompanyId")).toString(),
                     QStringLiteral("c0ffee00-0000-4000-8000-000000000001"));
            // The window is two seconds wide: one second is the head start of the reference time
            // and one is left for the request itself.
            QVERIFY(expires >= before.addSecs(7200) && expires <= before.addSecs(7202));
        } else {
            QCOMPARE(reply.value(QStringLiteral("userRoles")).toString(), QStringLiteral("END_USER"));
        }
    }

    void bearerRoutesRefuseWithoutAValidToken_data()
    {
        // The last column is the name the log gives the route. It is also the name under which
        // setConfig() takes faults for that route.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("name");
        QTest::newRow("credentials") << QByteArray("GET") << QStringLiteral("api/Projects/companyqueltoservice")
                                     << QStringLiteral("credentials");
        QTest::newRow("projects") << QByteArray("GET") << QStringLiteral("api/Projects?pageSize=1000000")
                                  << QStringLiteral("projects");
        QTest::newRow("statuses") << QByteArray("POST") << QStringLiteral("api/UploadProject/Statuses")
                                  << QStringLiteral("uploadStatuses");
        QTest::newRow("init") << QByteArray("POST") << QStringLiteral("api/UploadProject/Init")
                              << QStringLiteral("uploadInit");
        QTest::newRow("uploaded") << QByteArray("POST") << QStringLiteral("api/UploadProject/Uploaded")
                                  << QStringLiteral("uploadFinished");
        QTest::newRow("cancel") << QByteArray("POST") << QStringLiteral("api/UploadProject/Cancel")
                                << QStringLiteral("uploadCancel");
        QTest::newRow("surveys") << QByteArray("GET") << QStringLiteral("api/Projects/p1/Peerscope/Surveys")
                                 << QStringLiteral("surveysDocument");
        QTest::newRow("all media") << QByteArray("GET") << QStringLiteral("api/Projects/p1/Peerscope/Media/Download")
                                   << QStringLiteral("allMediaLinks");
        QTest::newRow("one medium") << QByteArray("GET")
                                    << QStringLiteral("api/Projects/p1/Peerscope/Media/a b.jpg/Download")
                                    << QStringLiteral("mediaLink");
    }

    // Runs every route twice, once with no authorization header and once with an invented token.
    // Both must be refused before the route looks at its input, since the bodies sent here are
    // empty.
    void bearerRoutesRefuseWithoutAValidToken()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, route);
        QFETCH(QString, name);
        m_token.clear();
        const Answer none = web(method, route, {}, "application/xml; charset=UTF-8", false);
        QCOMPARE(none.status, 401);
        QCOMPARE(none.error, QNetworkReply::AuthenticationRequiredError);
        m_token = QStringLiteral("forged");
        QCOMPARE(web(method, route).status, 401);
        const QList<RequestRecord> log = m_sim.requests();
        // Exactly two entries also show that Qt did not repeat a request after the 401.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.last().route, name);
        // An unknown token gets its own note, which differs from the one for an expired token in
        // clockSkewExpiresTokens().
        QCOMPARE(log.last().note, QStringLiteral("unknown bearer token"));
    }

    void credentialsHandOutTheStorageMaterial()
    {
        login();
        const Answer answer = web("GET", QStringLiteral("api/Projects/companyqueltoservice"));
        QCOMPARE(answer.status, 200);
        QCOMPARE(xmlText(answer.body, QStringLiteral("ClientId")), QString::fromLatin1(ClientId));
        QCOMPARE(xmlText(answer.body, QStringLiteral("SecretKey")), QString::fromLatin1(SecretKey));
        // Clients learn the storage address from this answer, so it has to match the URL the
        // simulator really serves.
        QCOMPARE(xmlText(answer.body, QStringLiteral("Url")), m_sim.storageBaseUrl());

        // Another storage URL is handed out and served as well.
        QVERIFY(m_sim.setConfig(
            QJsonObject{{QStringLiteral("storageUrl"), QString(m_sim.webBaseUrl() + QStringLiteral("store2/"))}}));
        // The token from the login above still works, so changing the configuration leaves issued
        // tokens in place.
        QCOMPARE(xmlText(web("GET", QStringLiteral("api/Projects/companyqueltoservice")).body, QStringLiteral("Url")),
                 m_sim.webBaseUrl() + QStringLiteral("store2/"));
        // The signed path is relative to the storage URL in force, so it does not include
        // "store2/".
        const QString path = QStringLiteral("api/bucket/anything");
        const Answer moved =
            send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("store2/") + path), signedHeaders("GET", path));
        QCOMPARE(moved.status, 200);
        QCOMPARE(m_sim.requests().last().signature, QStringLiteral("valid"));
    }

    // --- storage signatures ---

    void signedRequestsAreAccepted_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("key");

        // The bodies are built once here because their content is not part of the signature. Only
        // method, path and the header values are.
        const QByteArray bucketBody =
            xmlBody("BucketRequest", NsService, element("BucketName", QStringLiteral("Signed")));
        const QByteArray listBody =
            xmlBody("FileListFromLocationsRequest", NsService,
                    element("BucketName", QStringLiteral("Signed")) + element("Delimiter", QString())
                        + QStringLiteral("<Prefixes %1></Prefixes>").arg(NsArrays));
        QTest::newRow("PUT bucket") << QByteArray("PUT") << QStringLiteral("api/bucket/signed") << bucketBody
                                    << SecretKey;
        QTest::newRow("GET bucket") << QByteArray("GET") << QStringLiteral("api/bucket/signed") << QByteArray()
                                    << SecretKey;
        QTest::newRow("POST list") << QByteArray("POST") << QStringLiteral("api/bucket/listoffilesfromlocations")
                                   << listBody << SecretKey;
        QTest::newRow("webdav plain") << QByteArray("GET") << QStringLiteral("webdav/Signed/Video/Sec/a.mp4")
                                      << QByteArray() << SecretKey;
        // Blanks, umlauts and a dash are percent-encoded in the URL but signed as plain UTF-8, so
        // this row fails if the service signs the encoded form.
        QTest::newRow("webdav blanks and letters")
            << QByteArray("GET") << QStringLiteral("webdav/Signed/Picture/Sec/Schacht Ä1 – ø.jpg") << QByteArray()
            << SecretKey;
        QTest::newRow("empty key") << QByteArray("GET") << QStringLiteral("api/bucket/signed") << QByteArray()
                                   << QByteArray();
    }

    void signedRequestsAreAccepted()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, key);
        // The service gets the key of the row, and the same key signs the request below.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("secretKey"), QString::fromLatin1(key)}}));
        // Stores directly in the simulator, without a request, so the log and the signature checks
        // see nothing of the preparation.
        QVERIFY(m_sim.putObject(QStringLiteral("Signed"), QStringLiteral("Video/Sec/a.mp4"), "video"));
        QVERIFY(m_sim.putObject(QStringLiteral("Signed"), QStringLiteral("Picture/Sec/Schacht Ä1 – ø.jpg"), "photo"));
        // The query is not signed.
        const QString query = path.startsWith(QLatin1String("webdav")) ? QStringLiteral("?download=true") : QString();
        // The query goes into the URL but not into signedHeaders(), and the request must still
        // count as valid.
        const Answer answer =
            send(method, QUrl(m_sim.storageBaseUrl() + path + query), signedHeaders(method, path, key), body);
        QCOMPARE(answer.status, 200);
        const RequestRecord record = m_sim.requests().last();
        QCOMPARE(record.signature, QStringLiteral("valid"));
        QCOMPARE(record.service, QStringLiteral("storage"));
        // The content proves that the encoded path was mapped back to the stored key and not
        // merely accepted.
        if (path.contains(QLatin1String("Schacht")))
            QCOMPARE(answer.body, QByteArray("photo"));
    }

    void tamperedRequestsAreRefused_data()
    {
        // Each row names one change to an otherwise valid request. A missing signature is the one
        // case answered with 401, and the others get 403.
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("other path") << QStringLiteral("path") << 403 << QStringLiteral("mismatch");
        QTest::newRow("path with leading slash") << QStringLiteral("slash") << 403 << QStringLiteral("mismatch");
        QTest::newRow("query signed too") << QStringLiteral("query") << 403 << QStringLiteral("mismatch");
        QTest::newRow("other method") << QStringLiteral("method") << 403 << QStringLiteral("mismatch");
        QTest::newRow("date changed") << QStringLiteral("date") << 403 << QStringLiteral("mismatch");
        QTest::newRow("token changed") << QStringLiteral("token") << 403 << QStringLiteral("mismatch");
        QTest::newRow("wrong key") << QStringLiteral("key") << 403 << QStringLiteral("mismatch");
        // The changed client ID would spoil the signature too, yet it is reported as a wrong
        // client, which is the more exact verdict.
        QTest::newRow("other client id") << QStringLiteral("client") << 403 << QStringLiteral("wrong-client");
        QTest::newRow("hex instead of Base64") << QStringLiteral("hex") << 403 << QStringLiteral("mismatch");
        QTest::newRow("other scheme") << QStringLiteral("scheme") << 403 << QStringLiteral("malformed");
        // The signature of this row is correct for its date, so the age of the date alone leads to
        // the refusal.
        QTest::newRow("stale date") << QStringLiteral("stale") << 403 << QStringLiteral("outside-window");
        QTest::newRow("no date") << QStringLiteral("nodate") << 403 << QStringLiteral("no-date");
        QTest::newRow("unsigned") << QStringLiteral("missing") << 401 << QStringLiteral("missing");
    }

    // Changes the request at two points. Some rows sign something other than what is sent, and the
    // others alter the headers after signing. The request itself always goes to the same path with
    // the same method.
    void tamperedRequestsAreRefused()
    {
        QFETCH(QString, tamper);
        QFETCH(int, status);
        QFETCH(QString, verdict);
        QVERIFY(m_sim.putObject(QStringLiteral("b"), QStringLiteral("k"), "x"));
        QString path = QStringLiteral("api/bucket/b");
        QByteArray method = "GET";
        // Kept apart from the path that is requested, so that a row can sign a different one.
        QString signedPath = path;
        QByteArray signMethod = method;
        QByteArray key = SecretKey;
        QDateTime date = QDateTime::currentDateTimeUtc();
        if (tamper == QLatin1String("path"))
            signedPath = QStringLiteral("api/bucket/c");
        else if (tamper == QLatin1String("slash"))
            signedPath = QLatin1Char('/') + path;
        else if (tamper == QLatin1String("query"))
            signedPath = path + QStringLiteral("?download=true");
        else if (tamper == QLatin1String("method"))
            signMethod = "PUT";
        else if (tamper == QLatin1String("key"))
            key = "test-secreT";
        else if (tamper == QLatin1String("stale"))
            date = date.addSecs(-3600);
        Headers headers = signedHeaders(signMethod, signedPath, key, ClientId, date);
        // Works on finished headers, so the signature stays the one for the old values. The client
        // ID is changed here for that reason and not passed to signedHeaders().
        for (auto &header : headers) {
            // One second is enough, because the header has no finer resolution.
            if (tamper == QLatin1String("date") && header.first == "Date")
                header.second = httpDate(date.addSecs(1));
            if (tamper == QLatin1String("token") && header.first == "X-QueltoService-MessageToken")
                header.second = QUuid::createUuid().toByteArray();
            if (tamper == QLatin1String("client") && header.first == "X-QueltoService-ClientId")
                header.second = "other-client";
            // "QueltoService " is 14 characters long, so mid(14) leaves the Base64 text. It is the
            // right signature, written in hex.
            if (tamper == QLatin1String("hex") && header.first == "Authorization")
                header.second = "QueltoService " + QByteArray::fromBase64(header.second.mid(14)).toHex();
            if (tamper == QLatin1String("scheme") && header.first == "Authorization")
                header.second = "Bearer " + header.second.mid(14);
        }
        if (tamper == QLatin1String("missing"))
            headers.removeLast();
        // Index 3 is the date in the list from signedHeaders(). The signature still covers the
        // date, but the service no longer gets it.
        if (tamper == QLatin1String("nodate"))
            headers.removeAt(3);
        const Answer answer = send(method, QUrl(m_sim.storageBaseUrl() + path), headers);
        QCOMPARE(answer.status, status);
        // Qt reports 401 and 403 as different errors, which a client can use to tell a missing
        // signature from a refused one.
        QCOMPARE(answer.error,
                 status == 401 ? QNetworkReply::AuthenticationRequiredError : QNetworkReply::ContentAccessDenied);
        const RequestRecord record = m_sim.requests().last();
        QCOMPARE(record.signature, verdict);
        // The note of every refused request must contain this phrase, whatever the verdict is.
        QVERIFY(record.note.contains(QLatin1String("the service signs")));
    }

    void serverStatusIsUnsignedAndFollowsTheSkew()
    {
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("clockSkewSeconds"), 7200}}));
        // Answered without any signature, so a client whose clock is wrong can still ask for the
        // service's time.
        const Answer answer = send("GET", QUrl(m_sim.storageBaseUrl() + QStringLiteral("api/Status/Get")));
        QCOMPARE(answer.status, 200);
        const QString text = xmlText(answer.body, QStringLiteral("CurrentDate"));
        QVERIFY(text.endsWith(QLatin1Char('Z')));
        const QDateTime served = QDateTime::fromString(text, Qt::ISODate);
        // The served time has to lie two hours ahead of the local one. The tolerance of two
        // minutes covers the time the request takes.
        QVERIFY(qAbs(QDateTime::currentDateTimeUtc().addSecs(7200).secsTo(served)) < 120);
        // An empty verdict means that no signature was checked, which is different from "missing".
        QCOMPARE(m_sim.requests().last().signature, QString());
    }

    void clockSkewDecidesWhichDatesPass()
    {
        // The service's clock runs two hours behind, so a request dated with the local time looks
        // two hours early to it.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("clockSkewSeconds"), -7200}}));
        const QString path = QStringLiteral("api/bucket/b");
        QCOMPARE(send("GET", QUrl(m_sim.storageBaseUrl() + path), signedHeaders("GET", path)).status, 403);
        QCOMPARE(m_sim.requests().last().signature, QStringLiteral("outside-window"));
        // Shifting the date by the same 7200 seconds brings it back into the window, as a client
        // does after reading the service's time.
        const Answer corrected =
            send("GET", QUrl(m_sim.storageBaseUrl() + path),
                 signedHeaders("GET", path, SecretKey, ClientId, QDateTime::currentDateTimeUtc().addSecs(-7200)));
        QCOMPARE(corrected.status, 200);

        // The window can be switched off.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("dateWindowSeconds"), 0}}));
        // The skew of the first patch is still active here, so this uncorrected date passes
        // because the window is off and for no other reason.
        QCOMPARE(send("GET", QUrl(m_sim.storageBaseUrl() + path), signedHeaders("GET", path)).status, 200);
    }

    void clockSkewExpiresTokens()
    {
        login();
        QCOMPARE(web("GET", QStringLiteral("api/Projects")).status, 200);
        // The token lasts 7200 seconds, so a clock moved on by 7201 is one second past its end.
        // The test needs no waiting.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("clockSkewSeconds"), 7201}}));
        QCOMPARE(web("GET", QStringLiteral("api/Projects")).status, 401);
        QCOMPARE(m_sim.requests().last().note, QStringLiteral("bearer token expired"));
    }

    // --- storage routes ---

    void bucketsAreNamedInLowerCaseInRoutes()
    {
        // Asking for a bucket that does not exist is not an error. The answer is 200 as well and
        // simply lacks the name, so a client has to look at the body.
        QCOMPARE(storage("GET", QStringLiteral("api/bucket/mybucket")).status, 200);
        QCOMPARE(storage("GET", QStringLiteral("api/bucket/mybucket")).body.contains("<Name>"), false);
        createBucket(QStringLiteral("MyBucket"));
        const Answer exists = storage("GET", QStringLiteral("api/bucket/mybucket"));
        // The bucket is found by its lower-case route but reports the spelling it was created
        // with.
        QCOMPARE(xmlText(exists.body, QStringLiteral("Name")), QStringLiteral("MyBucket"));
        QCOMPARE(storage("GET", QStringLiteral("api/bucket/MyBucket")).status, 400);
        QCOMPARE(storage("PUT", QStringLiteral("api/bucket/MyBucket"),
                         xmlBody("BucketRequest", NsService, element("BucketName", QStringLiteral("MyBucket"))))
                     .status,
                 400);
        // Route and body have to name the same bucket apart from case, so a mismatch is refused
        // and does not create either.
        QCOMPARE(storage("PUT", QStringLiteral("api/bucket/other"),
                         xmlBody("BucketRequest", NsService, element("BucketName", QStringLiteral("MyBucket"))))
                     .status,
                 400);
    }

    void putFileKeepsTheBytesAndTheListingShowsThem()
    {
        createBucket(QStringLiteral("Files"));
        const QByteArray photo = randomBytes(PartSize, 11); // the largest single piece
        const QByteArray xml = "<project>&amp;</project>";
        QCOMPARE(putFile(QStringLiteral("Files"), QStringLiteral("Picture/Sec/a b.jpg"), photo).status, 200);
        QCOMPARE(putFile(QStringLiteral("Files"), QStringLiteral("project.xml"), xml).status, 200);
        QCOMPARE(putFile(QStringLiteral("Files"), QStringLiteral("empty.txt"), QByteArray()).status, 200);
        QCOMPARE(m_sim.object(QStringLiteral("Files"), QStringLiteral("Picture/Sec/a b.jpg")), photo);
        // The bucket was created as "Files", and the lower-case name finds the same objects.
        QCOMPARE(m_sim.object(QStringLiteral("files"), QStringLiteral("project.xml")), xml);
        // An empty file has no bytes to compare, so the test asks whether it exists.
        QVERIFY(m_sim.hasObject(QStringLiteral("files"), QStringLiteral("empty.txt")));

        const Answer listing = listFiles(QStringLiteral("Files"));
        QCOMPARE(listing.status, 200);
        const auto entries = records(listing.body, QStringLiteral("ObjectModel"));
        // The count in the answer includes the folders, as it has to match the number of entries.
        QCOMPARE(xmlText(listing.body, QStringLiteral("Count")).toInt(), entries.size());
        QMap<QString, QMap<QString, QString>> byKey;
        // Keyed by object key, so the checks below don't depend on the order of the listing.
        for (const auto &entry : entries)
            byKey.insert(entry.value(QStringLiteral("Key")), entry);
        QCOMPARE(byKey.size(), 5); // three files and the folders Picture/ and Picture/Sec/
        QCOMPARE(byKey.value(QStringLiteral("Picture/Sec/a b.jpg")).value(QStringLiteral("FileName")),
                 QStringLiteral("a b.jpg"));
        QCOMPARE(byKey.value(QStringLiteral("Picture/Sec/a b.jpg")).value(QStringLiteral("Size")),
                 QString::number(PartSize));
        QCOMPARE(byKey.value(QStringLiteral("Picture/Sec/a b.jpg")).value(QStringLiteral("Type")),
                 QStringLiteral("File"));
        // A folder's key ends in a slash, which keeps it apart from a file of the same name.
        QCOMPARE(byKey.value(QStringLiteral("Picture/Sec/")).value(QStringLiteral("Type")),
                 QStringLiteral("Directory"));
        QVERIFY(QDateTime::fromString(byKey.value(QStringLiteral("project.xml")).value(QStringLiteral("ModifiedDate")),
                                      Qt::ISODate)
                    .isValid());

        const Answer download = storage("GET", QStringLiteral("webdav/Files/Picture/Sec/a b.jpg"));
        QCOMPARE(download.status, 200);
        QVERIFY(download.body == photo);
        // A bucket that was never created is an error here, unlike in the query for a bucket.
        QCOMPARE(putFile(QStringLiteral("Missing"), QStringLiteral("x"), "x").status, 404);
    }

    // Goes through a whole multipart upload: init returns an ID, each part is sent under that ID
    // with its number, and complete joins them into the object. The last steps show that the ID
    // stays known for a repeated complete but takes no more parts.
    void multipartIsAssembledByPartNumber()
    {
        createBucket(QStringLiteral("Video"));
        const QByteArray data = randomBytes(50 * 1024 * 1024 + 12345, 50);
        const Answer init = storage("PUT", QStringLiteral("api/multipartupload/init"),
                                    xmlBody("InitMultipartUploadRequest", NsService,
                                            element("BucketName", QStringLiteral("Video"))
                                                + element("OutputFilePath", QStringLiteral("Video/Sec/big.mp4"))));
        QCOMPARE(init.status, 200);
        QVERIFY(init.body.contains("InitMultipartUploadResponse"));
        const QString uploadId = xmlText(init.body, QStringLiteral("MultipartUploadId"));
        QVERIFY(!uploadId.isEmpty());

        // Rounds up: 52441145 bytes fill 12 whole parts, and the remaining 2109497 bytes need a
        // thirteenth.
        const int parts = (data.size() + PartSize - 1) / PartSize;
        QCOMPARE(parts, 13);
        // The second part arrives first; the object still follows the part numbers.
        QList<int> order;
        for (int part = 1; part <= parts; ++part)
            order.append(part);
        order.swapItemsAt(0, 1);
        for (int part : order) {
            // Part numbers start at 1, so part 2 begins at byte 4194304. mid() stops at the end of
            // the data, which makes the last piece shorter.
            const QByteArray piece = data.mid((part - 1) * PartSize, PartSize);
            const Answer answer = storage("PUT", QStringLiteral("api/multipartupload/upload"),
                                          xmlBody("PutMultipartUploadRequest", NsService,
                                                  element("InputFilePartArray", QString::fromLatin1(piece.toBase64()))
                                                      + element("MultipartUploadId", uploadId)
                                                      + element("PartNumber", QString::number(part))));
            QCOMPARE(answer.status, 200);
            QVERIFY(answer.body.contains("PutMultipartUploadResponse"));
            // The root element tells which step was answered, so an answer that also names another
            // step would mislead a client searching for that name.
            QVERIFY(!answer.body.contains("InitMultipartUploadResponse"));
        }
        // Kept in a variable because the same bytes are sent again below.
        const QByteArray completeBody =
            xmlBody("CompleteMultipartUploadRequest", NsService,
                    element("MultipartUploadId", uploadId) + element("ProjectFolderName", QString()));
        const Answer complete = storage("PUT", QStringLiteral("api/multipartupload/complete"), completeBody);
        QCOMPARE(complete.status, 200);
        QVERIFY(complete.body.contains("CompleteMultipartUploadResponse"));
        for (const char *other :
             {"InitMultipartUploadResponse", "PutMultipartUploadResponse", "AbortMultipartUploadResponse"})
            QVERIFY(!complete.body.contains(other));
        // Parts joined in order of arrival would swap the first 8 MiB and give another digest.
        QCOMPARE(sha256File(m_sim.objectFilePath(QStringLiteral("video"), QStringLiteral("Video/Sec/big.mp4"))),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        // A re-sent complete gets the same answer; a late part does not change the object.
        QCOMPARE(storage("PUT", QStringLiteral("api/multipartupload/complete"), completeBody).status, 200);
        // The text "AAAA" is valid Base64 for three bytes, so the 404 comes from the finished
        // upload and not from a malformed body.
        QCOMPARE(
            storage("PUT", QStringLiteral("api/multipartupload/upload"),
                    xmlBody("PutMultipartUploadRequest", NsService,
                            element("InputFilePartArray", QStringLiteral("AAAA"))
                                + element("MultipartUploadId", uploadId) + element("PartNumber", QStringLiteral("1"))))
                .status,
            404);
        const QList<RequestRecord> uploads = m_sim.requestsFor(QStringLiteral("multipartUpload"));
        // The refused late part is logged as well, which makes 14 entries.
        QCOMPARE(uploads.size(), parts + 1);
        QVERIFY(uploads.first().bodyTruncated);
        // The log does not keep large contents. It names their decoded size, 4194304 bytes, and
        // not the longer Base64 length.
        QCOMPARE(uploads.first().xmlElements.first(),
                 qMakePair(QStringLiteral("InputFilePartArray"), QStringLiteral("<%1 bytes>").arg(PartSize)));
    }

    void multipartAbortDropsTheParts()
    {
        createBucket(QStringLiteral("Video"));
        const Answer init = storage("PUT", QStringLiteral("api/multipartupload/init"),
                                    xmlBody("InitMultipartUploadRequest", NsService,
                                            element("BucketName", QStringLiteral("Video"))
                                                + element("OutputFilePath", QStringLiteral("Video/Sec/x.mp4"))));
        const QString uploadId = xmlText(init.body, QStringLiteral("MultipartUploadId"));
        // One part has to be accepted first, so that the abort really has something to drop.
        QCOMPARE(
            storage("PUT", QStringLiteral("api/multipartupload/upload"),
                    xmlBody("PutMultipartUploadRequest", NsService,
                            element("InputFilePartArray", QStringLiteral("AAAA"))
                                + element("MultipartUploadId", uploadId) + element("PartNumber", QStringLiteral("1"))))
                .status,
            200);
        const Answer abort =
            storage("PUT", QStringLiteral("api/multipartupload/abort"),
                    xmlBody("AbortMultipartUploadRequest", NsService, element("MultipartUploadId", uploadId)));
        QCOMPARE(abort.status, 200);
        QVERIFY(abort.body.contains("AbortMultipartUploadResponse"));
        QVERIFY(!abort.body.contains("CompleteMultipartUploadResponse"));
        // After the abort the upload ID is unknown to the service, so completing it gives 404.
        QCOMPARE(storage("PUT", QStringLiteral("api/multipartupload/complete"),
                         xmlBody("CompleteMultipartUploadRequest", NsService,
                                 element("MultipartUploadId", uploadId) + element("ProjectFolderName", QString())))
                     .status,
                 404);
        // The part that was sent must not turn up as an object under the planned key.
        QVERIFY(!m_sim.hasObject(QStringLiteral("video"), QStringLiteral("Video/Sec/x.mp4")));
    }

    void bodiesMustHaveTheirShape_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("checkNamespaces");
        QTest::addColumn<int>("status");
        // The accepted order is bucket name, content, key and folder. Each refused row differs
        // from that body in one respect.
        const QString name = element("BucketName", QStringLiteral("Shape"));
        const QString key = element("OutputFilePath", QStringLiteral("k"));
        const QString folder = element("ProjectFolderName", QString());
        const QString content = element("InputFileArray", QStringLiteral("aGVsbG8="));
        QTest::newRow("as sent") << xmlBody("PutFileRequest", NsService, name + content + key + folder) << true << 200;
        // An empty element may be written either way, since both forms mean the same in XML.
        QTest::newRow("self-closing empty value")
            << xmlBody("PutFileRequest", NsService, name + content + key + QStringLiteral("<ProjectFolderName/>"))
            << true << 200;
        QTest::newRow("other root") << xmlBody("PutFile", NsService, name + content + key + folder) << true << 400;
        QTest::newRow("web namespace") << xmlBody("PutFileRequest", NsWeb, name + content + key + folder) << true
                                       << 400;
        // The same body as in the row before. It is accepted here because the namespace check is
        // off.
        QTest::newRow("web namespace, unchecked")
            << xmlBody("PutFileRequest", NsWeb, name + content + key + folder) << false << 200;
        // Written out by hand because xmlBody() with either constant would add the declaration
        // this row has to lack.
        QTest::newRow("no schema-instance declaration")
            << QByteArray("<PutFileRequest xmlns=\"http://schemas.datacontract.org/2004/07/"
                          "KORVA.Quelto.Service.SDK.Models.Request\">")
                + (name + content + key + folder).toUtf8() + "</PutFileRequest>"
            << true << 400;
        QTest::newRow("out of order") << xmlBody("PutFileRequest", NsService, content + name + key + folder) << true
                                      << 400;
        QTest::newRow("missing child") << xmlBody("PutFileRequest", NsService, name + content + key) << true << 400;
        QTest::newRow("extra child") << xmlBody("PutFileRequest", NsService,
                                                name + content + key + folder + element("X", "1"))
                                     << true << 400;
        // The padding character is missing, so the last group has 3 characters instead of 4. The
        // service refuses this and does not decode what is there.
        QTest::newRow("bad Base64") << xmlBody(
            "PutFileRequest", NsService, name + element("InputFileArray", QStringLiteral("aGVsbG8")) + key + folder)
                                    << true << 400;
        QTest::newRow("not XML") << QByteArray("<PutFileRequest") << true << 400;
    }

    void bodiesMustHaveTheirShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, checkNamespaces);
        QFETCH(int, status);
        // The setting doesn't disturb createBucket() on the next line, as its body has the right
        // namespace in either case.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("checkNamespaces"), checkNamespaces}}));
        createBucket(QStringLiteral("Shape"));
        QCOMPARE(storage("PUT", QStringLiteral("api/bucket/putfile"), body).status, status);
        // Accepted rows must have stored the decoded text. For the others the note shows that the
        // body was the reason, and not the signature or the bucket.
        if (status == 200)
            QCOMPARE(m_sim.object(QStringLiteral("shape"), QStringLiteral("k")), QByteArray("hello"));
        else
            QVERIFY(m_sim.requests().last().note.startsWith(QLatin1String("body refused")));
    }

    // --- upload bookkeeping, documents and media links ---

    void uploadRoundTrip()
    {
        // Walks through the life of an uploaded project: announce it, fill its bucket, report it
        // finished, then find it in the project list and fetch its document and media. Each step
        // builds on the state left by the one before.
        login();
        const QString projectId = QStringLiteral("0e040499-1277-2820-0008-27e2da893ae2");
        const QString bucket = beginUpload(projectId, QStringLiteral("Main & Side"));
        QCOMPARE(bucket, QStringLiteral("Project-") + projectId);
        const RequestRecord init = m_sim.requestsFor(QStringLiteral("uploadInit")).last();
        QCOMPARE(init.xmlRoot, QStringLiteral("InitUploadProcesModel"));
        // One entry for each of the six elements beginUpload() sends.
        QCOMPARE(init.xmlElements.size(), 6);
        // The log holds the decoded text, so the ampersand appears as itself and not as an entity.
        QCOMPARE(init.xmlElements.last(), qMakePair(QStringLiteral("ProjectName"), QStringLiteral("Main & Side")));

        createBucket(bucket);
        const QByteArray projectXml = "<project name=\"Main &amp; Side\"/>";
        const QByteArray photo = randomBytes(1000, 3);
        QCOMPARE(putFile(bucket, QStringLiteral("project.xml"), projectXml).status, 200);
        QCOMPARE(putFile(bucket, QStringLiteral("Picture/Sec/a b.jpg"), photo).status, 200);
        QCOMPARE(putFile(bucket, QStringLiteral("Video/Sec/clip.mp4"), "clip").status, 200);
        const Answer job =
            storage("PUT", QStringLiteral("api/job/putforeachpresets"),
                    xmlBody("PutJobForEachPresetRequest", NsService,
                            element("BucketName", bucket) + element("FileKey", QStringLiteral("Video/Sec/clip.mp4"))
                                + element("OutputKeyWithoutExtension", QStringLiteral("Video/sec/web/clip"))));
        QCOMPARE(job.status, 200);
        // The job is recorded in the state, where a test can look at it.
        QCOMPARE(m_sim.state().value(QStringLiteral("transcodingJobs")).toArray().size(), 1);

        const Answer finished =
            web("POST", QStringLiteral("api/UploadProject/Uploaded"),
                xmlBody("UploadProcesMessageModel", NsWeb,
                        element("ImportType", QStringLiteral("Peerscope")) + element("ProjectId", projectId)));
        QCOMPARE(finished.status, 200);
        // The import type is kept from the request that finished the upload, not from the one that
        // began it.
        QCOMPARE(m_sim.state()
                     .value(QStringLiteral("finishedUploads"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("importType")),
                 QJsonValue(QStringLiteral("Peerscope")));

        const Answer list = web("GET", QStringLiteral("api/Projects?pageSize=1000000"));
        const auto projects = records(list.body, QStringLiteral("ProjectInfo"));
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects.first().value(QStringLiteral("ProjectId")), projectId);
        QCOMPARE(projects.first().value(QStringLiteral("ProjectName")), QStringLiteral("Main & Side"));
        QCOMPARE(projects.first().value(QStringLiteral("ProjectFolderName")), bucket);
        // The date sent with the upload had a trailing "Z", and the list gives it without one.
        QCOMPARE(projects.first().value(QStringLiteral("ProjectDate")), QStringLiteral("2024-03-05T14:03:09"));
        // The sum over the three objects: 33 bytes of XML, 1000 of the photo and 4 of the text
        // "clip", so 1037.
        QCOMPARE(projects.first().value(QStringLiteral("DiskUsage")),
                 QString::number(projectXml.size() + photo.size() + 4));

        const Answer statuses =
            web("POST", QStringLiteral("api/UploadProject/Statuses"),
                QJsonDocument(QJsonObject{{QStringLiteral("Projects"), QJsonArray{projectId}}}).toJson(),
                "application/json; charset=UTF-8");
        // The comparison covers the whole array, so an additional entry or field would fail it
        // too.
        QCOMPARE(QJsonDocument::fromJson(statuses.body).array(),
                 (QJsonArray{QJsonObject{{QStringLiteral("projectId"), projectId}, {QStringLiteral("status"), 2}}}));

        const Answer surveys = web("GET", QStringLiteral("api/Projects/%1/Peerscope/Surveys").arg(projectId));
        QCOMPARE(surveys.status, 200);
        // The surveys document is the uploaded project.xml, byte for byte. No manholes document
        // was uploaded, so the next request gets 404.
        QCOMPARE(surveys.body, projectXml);
        QCOMPARE(web("GET", QStringLiteral("api/Projects/%1/Peerscope/Manholes").arg(projectId)).status, 404);

        const Answer links = web("GET", QStringLiteral("api/Projects/%1/Peerscope/Media/Download").arg(projectId));
        const auto items = records(links.body, QStringLiteral("media-item"));
        // Three files were uploaded but just two are media. The type follows from the folder:
        // Picture gives Photos and Video gives Videos.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).value(QStringLiteral("type")), QStringLiteral("Photos"));
        QCOMPARE(items.at(0).value(QStringLiteral("name")), QStringLiteral("a b.jpg"));
        QCOMPARE(items.at(1).value(QStringLiteral("type")), QStringLiteral("Videos"));
        const QString url = items.at(0).value(QStringLiteral("url"));
        QVERIFY(url.startsWith(m_sim.webBaseUrl()));
        // The link alone grants access: no header at all.
        const Answer media = send("GET", QUrl(url));
        QCOMPARE(media.status, 200);
        QCOMPARE(media.body, photo);

        const Answer single =
            web("GET", QStringLiteral("api/Projects/%1/Peerscope/Media/a b.jpg/Download").arg(projectId));
        QCOMPARE(records(single.body, QStringLiteral("media-item")).size(), 1);
        const Answer none =
            web("GET", QStringLiteral("api/Projects/%1/Peerscope/Media/missing.jpg/Download").arg(projectId));
        // A name without a match is not an error. The answer is an empty list, so a client has to
        // count the entries.
        QCOMPARE(none.status, 200);
        QCOMPARE(records(none.body, QStringLiteral("media-item")).size(), 0);

        // Finishing needs a begun upload; a cancel removes one.
        QCOMPARE(beginUpload(QStringLiteral("p2"), QStringLiteral("Other")), QStringLiteral("Project-p2"));
        // Cancelling takes the same kind of body as finishing, here without an import type.
        QCOMPARE(web("POST", QStringLiteral("api/UploadProject/Cancel"),
                     xmlBody("UploadProcesMessageModel", NsWeb, element("ProjectId", QStringLiteral("p2"))))
                     .status,
                 200);
        QCOMPARE(web("POST", QStringLiteral("api/UploadProject/Uploaded"),
                     xmlBody("UploadProcesMessageModel", NsWeb, element("ProjectId", QStringLiteral("p2"))))
                     .status,
                 404);
        // The first upload left the list when it finished and the second when it was cancelled.
        QVERIFY(m_sim.state().value(QStringLiteral("pendingUploads")).toArray().isEmpty());
    }

    void configuredProjectsServeTheirDocumentsAndMedia()
    {
        // Projects can be set up by configuration alone, without an upload. The media content is
        // given as Base64, and "AAEC" stands for the bytes 0, 1 and 2.
        QVERIFY(m_sim.setConfig(json("{'projects': [ "
                                     "{'projectId': 'p1', 'projectName': 'Configured', 'projectDate': "
                                     "'2023-01-02T03:04:05', 'diskUsage': 1048576, "
                                     "'surveysDocument': '<project/>', 'manholesDocument': '<manholes/>', "
                                     "'media': [{'type': 'Photos', 'name': 'x 1.jpg', 'base64': 'AAEC'}]}]}")));
        login();
        const auto projects =
            records(web("GET", QStringLiteral("api/Projects?pageSize=1000000")).body, QStringLiteral("ProjectInfo"));
        QCOMPARE(projects.size(), 1);
        // The folder name isn't configured and is derived from the project ID, in the same form as
        // the bucket name of an upload.
        QCOMPARE(projects.first().value(QStringLiteral("ProjectFolderName")), QStringLiteral("Project-p1"));
        QCOMPARE(projects.first().value(QStringLiteral("DiskUsage")), QStringLiteral("1048576"));
        QCOMPARE(web("GET", QStringLiteral("api/Projects/p1/Peerscope/Surveys")).body, QByteArray("<project/>"));
        QCOMPARE(web("GET", QStringLiteral("api/Projects/p1/Peerscope/Manholes")).body, QByteArray("<manholes/>"));
        // The path without a document name is not a route of its own.
        QCOMPARE(web("GET", QStringLiteral("api/Projects/p1/Peerscope")).status, 404);
        QCOMPARE(web("GET", QStringLiteral("api/Projects/p9/Peerscope/Surveys")).status, 404);
        const auto items = records(web("GET", QStringLiteral("api/Projects/p1/Peerscope/Media/x 1.jpg/Download")).body,
                                   QStringLiteral("media-item"));
        QCOMPARE(items.size(), 1);
        // The length is given because the first byte is zero, which would otherwise end the string
        // at once.
        QCOMPARE(send("GET", QUrl(items.first().value(QStringLiteral("url")))).body, (QByteArray("\x00\x01\x02", 3)));
    }

    // --- knobs ---

    void routeStatusesMapToQtErrors_data()
    {
        // Each row pairs an HTTP status with the error Qt derives from it, which is what client
        // code sees.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("401") << 401 << int(QNetworkReply::AuthenticationRequiredError);
        QTest::newRow("500") << 500 << int(QNetworkReply::InternalServerError);
        QTest::newRow("404") << 404 << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("403") << 403 << int(QNetworkReply::ContentAccessDenied);
        QTest::newRow("400") << 400 << int(QNetworkReply::ProtocolInvalidOperationError);
        QTest::newRow("409") << 409 << int(QNetworkReply::ContentConflictError);
        QTest::newRow("503") << 503 << int(QNetworkReply::ServiceUnavailableError);
        QTest::newRow("302 is not followed") << 302 << int(QNetworkReply::NoError);
    }

    void routeStatusesMapToQtErrors()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        // The fault is tied to the projects route, so login() below still works. The Location
        // header goes out with every status and gives the 302 row a target it could follow.
        QVERIFY(m_sim.setConfig(QJsonObject{
            {QStringLiteral("routes"),
             QJsonObject{{QStringLiteral("projects"),
                          QJsonObject{{QStringLiteral("status"), status},
                                      {QStringLiteral("body"), QStringLiteral("<Error/>")},
                                      {QStringLiteral("headers"),
                                       QJsonObject{{QStringLiteral("Location"), m_sim.webBaseUrl()}}}}}}}}));
        login();
        const Answer answer = web("GET", QStringLiteral("api/Projects"));
        QCOMPARE(answer.status, status);
        QCOMPARE(int(answer.error), error);
        QCOMPARE(answer.body, QByteArray("<Error/>"));
        QCOMPARE(m_sim.requests().last().fault, QStringLiteral("status"));
    }

    void failFirstFailsOnlyTheFirstAttempts()
    {
        // The first two listings fail and later ones pass. createBucket() uses another route and
        // does not count towards the two.
        QVERIFY(m_sim.setConfig(json("{'routes': {'listFiles': {'status': 503, 'failFirst': 2}}}")));
        createBucket(QStringLiteral("Retry"));
        QCOMPARE(listFiles(QStringLiteral("Retry")).status, 503);
        QCOMPARE(listFiles(QStringLiteral("Retry")).status, 503);
        QCOMPARE(listFiles(QStringLiteral("Retry")).status, 200);
        QCOMPARE(listFiles(QStringLiteral("Retry")).status, 200);
        // The counter goes on after the fault has ended: two failed and two good requests make 4.
        QCOMPARE(m_sim.config()
                     .value(QStringLiteral("routes"))
                     .toObject()
                     .value(QStringLiteral("listFiles"))
                     .toObject()
                     .value(QStringLiteral("attempts")),
                 QJsonValue(4));
        // Clearing the knob ends the fault.
        QVERIFY(m_sim.setConfig(json("{'routes': {'listFiles': {'status': 500}}}")));
        // Without failFirst the fault applies to every request until it is removed, and setting
        // the route to null does that.
        QCOMPARE(listFiles(QStringLiteral("Retry")).status, 500);
        QVERIFY(m_sim.setConfig(json("{'routes': {'listFiles': null}}")));
        QCOMPARE(listFiles(QStringLiteral("Retry")).status, 200);
    }

    void delayHoldsTheAnswer()
    {
        // A delay without a status holds back the regular answer, so the request still succeeds.
        QVERIFY(m_sim.setConfig(json("{'routes': {'serverStatus': {'delayMs': 800, 'failFirst': 1}}}")));
        const Answer slow = send("GET", QUrl(m_sim.storageBaseUrl() + QStringLiteral("api/Status/Get")));
        QCOMPARE(slow.status, 200);
        // Measured on the client's side, so it shows that the answer really came late and was not
        // just logged as delayed.
        QVERIFY2(slow.elapsedMs >= 800, qPrintable(QString::number(slow.elapsedMs)));
        QCOMPARE(m_sim.requests().last().delayMs, 800);
        QCOMPARE(m_sim.requests().last().fault, QStringLiteral("delay"));
        send("GET", QUrl(m_sim.storageBaseUrl() + QStringLiteral("api/Status/Get")));
        QCOMPARE(m_sim.requests().last().delayMs, 0);

        // A client that gives up first leaves the service unharmed.
        QVERIFY(m_sim.setConfig(json("{'routes': {'serverStatus': {'delayMs': 3000}}}")));
        QNetworkReply *reply =
            m_manager->get(QNetworkRequest(QUrl(m_sim.storageBaseUrl() + QStringLiteral("api/Status/Get"))));
        // Two requests to this route were logged before, so a third entry means that this one has
        // arrived. Its answer is held for 3 seconds, which leaves time to abort it.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim.requestsFor(QStringLiteral("serverStatus")).size(), 3, 20000);
        reply->abort();
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        delete reply;
        // Sent after the abort to show that the service goes on answering others.
        QCOMPARE(
            send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("api/Users/CheckTwoStepAuthentication?username=x")))
                .status,
            200);
    }

    void dropClosesWithoutAnswer()
    {
        QVERIFY(m_sim.setConfig(json("{'routes': {'twoStepCheck': {'drop': true}}}")));
        const Answer dropped =
            send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("api/Users/CheckTwoStepAuthentication?username=x")));
        // The connection closes before a status line, so there is no HTTP status and the cause is
        // visible only in the error.
        QCOMPARE(dropped.status, 0);
        QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
        // Qt may repeat a request whose connection closes before an answer, so the test asks for
        // at least one entry and not for an exact number.
        const QList<RequestRecord> log = m_sim.requestsFor(QStringLiteral("twoStepCheck"));
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().fault, QStringLiteral("drop"));
        QCOMPARE(log.last().status, 0);
    }

    void dropAfterBytesCutsADownload()
    {
        const QByteArray data = randomBytes(300000, 5);
        QVERIFY(m_sim.putObject(QStringLiteral("Cut"), QStringLiteral("Video/Sec/a.mp4"), data));
        // Cuts the first download after 1000 bytes of 300000 and lets the next one through.
        QVERIFY(m_sim.setConfig(json("{'routes': {'webdavDownload': {'dropAfterBytes': 1000, 'failFirst': 1}}}")));
        const QString path = QStringLiteral("webdav/Cut/Video/Sec/a.mp4");
        const Answer cut = storage("GET", path);
        // The headers went out before the cut, so the status still says 200. A client has to check
        // the error or the length to notice the loss.
        QCOMPARE(cut.status, 200);
        QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);
        // The client may have received less than was sent when the connection closed, so this is
        // an upper limit.
        QVERIFY(cut.body.size() <= 1000);
        QCOMPARE(m_sim.requests().last().fault, QStringLiteral("dropAfterBytes"));
        const Answer whole = storage("GET", path);
        QCOMPARE(whole.error, QNetworkReply::NoError);
        QVERIFY(whole.body == data);
    }

    void importStatusScript()
    {
        // A script lists the status for one query after another. The project p1 is known but has
        // no script, p2 has a script but is no project, and p3 is neither.
        QVERIFY(m_sim.setConfig(json("{ "
                                     "'projects': [{'projectId': 'p1', 'projectName': 'One'}], "
                                     "'importStatus': {'p2': [1, 1, 3]}}")));
        login();
        // Asks for all three projects in one request and returns the answer as a map. Each call
        // moves the script on by one step.
        auto query = [this] {
            const Answer answer =
                web("POST", QStringLiteral("api/UploadProject/Statuses"),
                    QJsonDocument(
                        QJsonObject{{QStringLiteral("Projects"),
                                     QJsonArray{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}}})
                        .toJson(),
                    "application/json; charset=UTF-8");
            QMap<QString, int> out;
            for (const QJsonValue &value : QJsonDocument::fromJson(answer.body).array())
                out.insert(value[QStringLiteral("projectId")].toString(), value[QStringLiteral("status")].toInt());
            return out;
        };
        // The script has three values but four queries are made, which shows that the last value
        // is repeated: 1, 1, 3, 3.
        const QList<int> expected{1, 1, 3, 3};
        for (int step : expected) {
            const QMap<QString, int> statuses = query();
            QCOMPARE(statuses.value(QStringLiteral("p2")), step);
            QCOMPARE(statuses.value(QStringLiteral("p1")), 2); // known, unscripted: imported
            QVERIFY(!statuses.contains(QStringLiteral("p3"))); // unknown ids are left out
        }
        QVERIFY(m_sim.setConfig(json("{'importStatus': {'*': [0]}}")));
        // The star applies to projects that have no script of their own, even unknown ones. The
        // default of -1 tells a missing entry from the status 0.
        QCOMPARE(query().value(QStringLiteral("p3"), -1), 0);
        // A bare array is valid JSON, but the route needs an object with the project list in it.
        QCOMPARE(web("POST", QStringLiteral("api/UploadProject/Statuses"), "[]", "application/json").status, 400);
    }

    void hostileListingKeysAndMediaLinks()
    {
        // Makes the service hand out keys and names that no proper upload would create, so that
        // client code can be tested against them. They are passed on literally and not tidied up.
        QVERIFY(m_sim.setConfig(json("{ "
                                     "'projects': [{'projectId': 'p1', 'projectName': 'One'}], "
                                     "'hostileListingKeys': ['../../outside.txt', '/etc/evil'], "
                                     "'hostileMediaLinks': [{'type': '../../.config/autostart', 'name': "
                                     "'evil<&>.desktop', 'content': 'boo'}]}")));
        createBucket(QStringLiteral("Project-p1"));
        QStringList keys;
        for (const auto &entry : records(listFiles(QStringLiteral("Project-p1")).body, QStringLiteral("ObjectModel")))
            keys.append(entry.value(QStringLiteral("Key")));
        // The bucket is empty, so the listing holds exactly the configured keys in their order.
        QCOMPARE(keys, (QStringList{QStringLiteral("../../outside.txt"), QStringLiteral("/etc/evil")}));

        login();
        // The second route asks for a name that doesn't exist and gets the configured link all the
        // same.
        for (const QString &route : {QStringLiteral("api/Projects/p1/Peerscope/Media/Download"),
                                     QStringLiteral("api/Projects/p1/Peerscope/Media/other.jpg/Download")}) {
            const auto items = records(web("GET", route).body, QStringLiteral("media-item"));
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first().value(QStringLiteral("type")), QStringLiteral("../../.config/autostart"));
            // The reader gives back the plain characters, so the service must have escaped them in
            // the XML.
            QCOMPARE(items.first().value(QStringLiteral("name")), QStringLiteral("evil<&>.desktop"));
            QCOMPARE(send("GET", QUrl(items.first().value(QStringLiteral("url")))).body, QByteArray("boo"));
        }
    }

    void mediaLinkSchemes_data()
    {
        // The three schemes a configured media link can have, and each leads to a different
        // source: the TLS port, the plain port or a local file.
        QTest::addColumn<QString>("scheme");
        QTest::newRow("https") << QStringLiteral("https");
        QTest::newRow("http") << QStringLiteral("http");
        QTest::newRow("file") << QStringLiteral("file");
    }

    void mediaLinkSchemes()
    {
        QFETCH(QString, scheme);
        QVERIFY(m_sim.setConfig(QJsonObject{
            {QStringLiteral("mediaLinkScheme"), scheme},
            {QStringLiteral("projects"),
             QJsonArray{QJsonObject{{QStringLiteral("projectId"), QStringLiteral("p1")},
                                    {QStringLiteral("media"),
                                     QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("Photos")},
                                                            {QStringLiteral("name"), QStringLiteral("a.jpg")},
                                                            {QStringLiteral("content"), QStringLiteral("A")}}}}}}}}));
        login();
        const auto items = records(web("GET", QStringLiteral("api/Projects/p1/Peerscope/Media/Download")).body,
                                   QStringLiteral("media-item"));
        QCOMPARE(items.size(), 1);
        const QUrl url(items.first().value(QStringLiteral("url")));
        QCOMPARE(url.scheme(), scheme);
        // This link names a file on the same machine, so it is read directly and there is no
        // request to check.
        if (scheme == QLatin1String("file")) {
            QFile file(url.toLocalFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("A"));
            return;
        }
        // The port has to fit the scheme, because a plain request to the TLS port would get no
        // usable answer.
        QCOMPARE(url.port(), int(scheme == QLatin1String("http") ? m_sim.plainPort() : m_sim.port()));
        const Answer media = send("GET", url);
        QCOMPARE(media.body, QByteArray("A"));
        QCOMPARE(m_sim.requests().last().tls, scheme == QLatin1String("https"));
        QCOMPARE(m_sim.requests().last().route, QStringLiteral("mediaFile"));
    }

    void badKnobsAreRefused_data()
    {
        // Each patch has one mistake. Misspelt names count as errors, and route names are
        // case-sensitive: "putfile" is refused where "putFile" is known.
        QTest::addColumn<QByteArray>("patch");
        QTest::newRow("unknown knob") << jsonText("{'clockSkew': 5}");
        QTest::newRow("unknown route") << jsonText("{'routes': {'putfile': {'status': 500}}}");
        QTest::newRow("unknown fault field") << jsonText("{'routes': {'putFile': {'stat': 500}}}");
        QTest::newRow("status out of range") << jsonText("{'routes': {'putFile': {'status': 42}}}");
        QTest::newRow("account without name") << jsonText("{'accounts': [{'password': 'x'}]}");
        QTest::newRow("scheme") << jsonText("{'mediaLinkScheme': 'ftp'}");
        // A storage URL at the root would cover the paths of the web host, and the two could not
        // be told apart.
        QTest::newRow("storage on the web path") << jsonText("{'storageUrl': 'https://127.0.0.1:1/'}");
    }

    void badKnobsAreRefused()
    {
        QFETCH(QByteArray, patch);
        // Saved first to show that a refused patch changes nothing, not even in part.
        const QJsonObject before = m_sim.config();
        QString error;
        QVERIFY(!m_sim.setConfig(QJsonDocument::fromJson(patch).object(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(m_sim.config(), before);
        // The admin route refuses it the same way.
        const Answer answer = send("POST", QUrl(m_sim.webBaseUrl() + QStringLiteral("_sim/config")),
                                   {{"Content-Type", "application/json"}}, patch);
        QCOMPARE(answer.status, 400);
    }

    // --- request log and admin routes ---

    void requestLogListsRequests()
    {
        const QString path = QStringLiteral("api/bucket/logged");
        // The path is signed without the query, while the log has to show the query decoded.
        send("GET", QUrl(m_sim.storageBaseUrl() + path + QStringLiteral("?x=1%202")), signedHeaders("GET", path));
        send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("api/Nothing")));
        send("DELETE", QUrl(m_sim.storageBaseUrl() + path), signedHeaders("DELETE", path));
        // Attached after three requests, so it counts the fourth alone.
        QSignalSpy handled(&m_sim, &CloudSimulator::requestHandled);
        send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("api/Users/CheckTwoStepAuthentication?username=x")));
        // The client can see its answer before the signal is emitted, so the check waits for it.
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(handled.first().at(1).toString(), QStringLiteral("twoStepCheck"));
        QCOMPARE(handled.first().at(2).toInt(), 200);

        const QList<RequestRecord> log = m_sim.requests();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.at(0).route, QStringLiteral("bucketGet"));
        QCOMPARE(log.at(0).method, QByteArray("GET"));
        QCOMPARE(log.at(0).path, QStringLiteral("/queltoservice/api/bucket/logged"));
        QCOMPARE(log.at(0).query, QStringLiteral("x=1 2"));
        QCOMPARE(log.at(0).header("X-QueltoService-ClientId"), ClientId);
        QVERIFY(log.at(0).header("Authorization").startsWith("QueltoService "));
        QCOMPARE(log.at(0).status, 200);
        QCOMPARE(log.at(1).route, QStringLiteral("unknown"));
        QCOMPARE(log.at(1).status, 404);
        // The path is known but not with this method, which gives 405. The unknown path before it
        // gives 404.
        QCOMPARE(log.at(2).status, 405);
        QVERIFY(log.at(0).sequence < log.at(1).sequence);

        // The same over the admin route, which itself stays out of the log.
        const Answer all = send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("_sim/log")));
        const QJsonArray entries = QJsonDocument::fromJson(all.body).array();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.at(0)[QStringLiteral("route")].toString(), QStringLiteral("bucketGet"));
        // Entries come back if their sequence number is greater than the one given. Starting from
        // the second of four leaves two.
        const Answer later =
            send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("_sim/log?since=%1").arg(log.at(1).sequence)));
        QCOMPARE(QJsonDocument::fromJson(later.body).array().size(), 2);
        const Answer byRoute = send("GET", QUrl(m_sim.webBaseUrl() + QStringLiteral("_sim/log?route=twoStepCheck")));
        QCOMPARE(QJsonDocument::fromJson(byRoute.body).array().size(), 1);
        // Three admin requests were made in between, and the number is still 4.
        QCOMPARE(m_sim.requests().size(), 4);
        QCOMPARE(send("DELETE", QUrl(m_sim.webBaseUrl() + QStringLiteral("_sim/log"))).status, 200);
        QVERIFY(m_sim.requests().isEmpty());
    }

    // --- the program as a child ---

    void childProcess()
    {
        // Runs the same simulator in a process of its own and controls it from outside, next to
        // the one in this process.
        CloudSimulatorProcess child;
        QString error;
        // Returns once the child is ready, or fails after 30 seconds with a reason in error.
        QVERIFY2(child.start({QStringLiteral("--verbose")}, 30000, &error), qPrintable(error));
        QVERIFY(child.port() != 0 && child.port() != m_sim.port());
        QVERIFY(child.plainPort() != 0);
        QCOMPARE(child.storageBaseUrl(), QStringLiteral("https://127.0.0.1:%1/queltoservice/").arg(child.port()));
        const QString caPath = child.caCertificatePath();
        QVERIFY(QFile::exists(caPath));
        // Each simulator makes its own authority, so trusting one does not mean trusting the
        // other.
        QVERIFY(child.caCertificatePem() != m_sim.caCertificatePem());
        // The environment carries the child's address, so another program can be pointed at it.
        QCOMPARE(child.hostOverrideEnvironment().value(QLatin1String(CloudSimulator::WebUrlVariable)),
                 child.webBaseUrl());

        QVERIFY(child.setConfig(json("{'accounts': [{'userName': 'c', 'twoFactorCode': '1'}]}"), &error));
        QVERIFY(!child.setConfig(json("{'nonsense': 1}"), &error));
        // The message names the setting that was refused, so the reason also gets across the
        // process boundary.
        QVERIFY(error.contains(QLatin1String("nonsense")));
        // The default configuration knows the authority of the simulator in this process, not the
        // child's, so this one has to be passed along.
        const QSslConfiguration ssl = child.sslConfiguration();
        const Answer answer =
            send("GET", QUrl(child.webBaseUrl() + QStringLiteral("api/Users/CheckTwoStepAuthentication?username=c")),
                 {}, {}, 20000, &ssl);
        QCOMPARE(answer.body, QByteArray("true"));
        const QJsonArray log = child.requestLog();
        // The two configuration calls before it are not in the log, so the one request is all it
        // holds.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first()[QStringLiteral("route")].toString(), QStringLiteral("twoStepCheck"));

        // The length is given because of the zero byte at the start. The test also sends a blank
        // in the key and a byte above 127.
        QVERIFY(child.putObject(QStringLiteral("B"), QStringLiteral("dir/a b.bin"), QByteArray("\x00\xff", 2)));
        bool found = false;
        // Read back under the lower-case bucket name. The flag tells an object that is missing
        // from one that is empty.
        QCOMPARE(child.object(QStringLiteral("b"), QStringLiteral("dir/a b.bin"), &found), (QByteArray("\x00\xff", 2)));
        QVERIFY(found);
        QCOMPARE(child.state().value(QStringLiteral("buckets")).toArray().size(), 1);
        QVERIFY(child.reset());
        QVERIFY(child.requestLog().isEmpty());

        // SIGTERM ends it cleanly: its temporary folder goes with it.
        child.stop();
        QVERIFY(!child.isRunning());
        // The path was saved before the stop and is used here to see that the file is gone.
        QVERIFY(!QFileInfo::exists(caPath));
    }

    void cleanupTestCase()
    {
        // The folder has to be asked for before the simulator stops, because it is checked for
        // afterwards.
        const QString folder = QFileInfo(m_sim.caCertificatePath()).absolutePath();
        m_sim.stop();
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// Provides main() with a core application only, so the tests have an event loop for networking and
// run without a display. The moc output is included after it because the class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(TestCloudSimulator)
#include "tst_cloudsimulator.moc"
