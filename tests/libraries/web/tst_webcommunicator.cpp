// The REST calls of the communicator against a scripted HTTPS server standing in for both hosts:
// what each call puts on the wire (route, query, headers, signature, body byte for byte), the login
// material it keeps, and the multipart upload driven end to end.
#include "cloudhosts.h"
#include "httpstub.h"
#include "networkrequestbuilder.h"
#include "testsupport.h"
#include "webcommunicator.h"
#include "webconstants.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Quelto::Web;
using namespace Quelto::Web::Constants;
using GvTest::HttpRequest;
using GvTest::HttpResponse;
using GvTest::HttpStub;

namespace {

// One value for each communicator call that webCalls() checks. The calls differ in arguments and
// return type, so a data row carries only this tag and the switch in webCalls() makes the real
// call. A new value needs both a row in webCalls_data() and a case in that switch; without the
// case no request leaves and the request count check fails.
enum class Call {
    TwoStep,
    Token,
    TokenWithCode,
    Projects,
    Statuses,
    StatusesEmpty,
    ResetPassword,
    BeginUpload,
    ProjectDocument,
    SurveyDocument,
    ManholeDocument,
    MediaLink,
    AllMediaLinks,
    PlainUrl,
};

// The umlaut takes the key beyond ASCII. The same bytes have to survive the trip through the
// credentials XML into the communicator and its HMAC, otherwise signatureValid() computes a
// different signature from the one received.
const QByteArray SecretKey = "s3cr3t-Käy";
const QByteArray ClientId = "client-42";

// Repeatable file content. Within a block of 4096 bytes the value steps by 31 modulo 256, and the
// shifted term adds one per block: byte 0 is 0, byte 4095 is 225 and byte 4096 is 1. The int
// product limits this to sizes below about 69 million bytes, well above the largest file used
// here.
QByteArray patternBytes(qint64 size)
{
    // The buffer starts without defined content, which is fine only because the loop below writes
    // each byte of it.
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + (i >> 12)) & 0xff);
    return bytes;
}

// The text of one element of a request body.
QByteArray elementText(const QByteArray &body, const QByteArray &name)
{
    // Both searches take the first match, and the opening tag must stand without attributes, so an
    // element that declares a namespace is not found by its name. Entities are left as they are in
    // the text.
    const int start = body.indexOf("<" + name + ">");
    const int end = body.indexOf("</" + name + ">");
    // A missing closing tag gives -1 for end, which is below any valid start, so this one test
    // covers a missing opening tag, a missing closing tag and a closing tag that comes first.
    if (start < 0 || end < start)
        return QByteArray();
    // The 2 stands for the angle brackets of the opening tag. For "<A>xy</A>" start is 0 and end
    // is 5, so the text begins at 0 + 1 + 2 = 3 and has 5 - 0 - 1 - 2 = 2 characters: "xy".
    return body.mid(start + name.size() + 2, end - start - name.size() - 2);
}

} // namespace

// Needed before Call can be a QTest column type and be fetched with QFETCH. The macro has to stand
// at global scope, hence its place after the namespace has closed.
Q_DECLARE_METATYPE(Call)

class TstWebCommunicator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these three by name. The first runs once before everything else; init() and
    // cleanup() run around each test function and again around each data row, so no row sees the
    // requests or scripted answers of the row before it. A function ending in _data supplies the
    // rows for its namesake.
    void initTestCase();
    void init();
    void cleanup();

    void webCalls_data();
    void webCalls();
    void plainUrlMustBeHttps_data();
    void plainUrlMustBeHttps();
    void passwordResetReportsAndGoes();
    void finishAndCancelUpload_data();
    void finishAndCancelUpload();

    void credentialsAreApplied();
    void unusableCredentialsAreRefused_data();
    void unusableCredentialsAreRefused();
    void serverClockOffset();
    void lateServerClockLeavesLocalClock();
    void loginExpiresBeforeTheToken();
    void clearLogin();

    void storageCalls();
    void downloadFileRouteAndSignature();
    void missingUploadFileIsNotStarted();

    void multipartUploadReassembles_data();
    void multipartUploadReassembles();
    void multipartPauseAndResume();
    void multipartFailures_data();
    void multipartFailures();
    void multipartAbort();

private:
    std::unique_ptr<WebCommunicator> newCommunicator();
    void logIn(WebCommunicator &communicator);
    QList<HttpRequest> requestsTo(const QString &decodedPath) const;
    static bool signatureValid(const HttpRequest &request, const QByteArray &key);
    HttpResponse storageAnswer(const HttpRequest &request);

    // Made in init() and deleted in cleanup(), so it is valid only while a test runs. The parent
    // passed to it is just a second owner; the explicit delete also takes it off the parent's
    // child list.
    HttpStub *m_stub = nullptr;
    // One directory for the whole run, removed together with the test object. Files stay from test
    // to test, so a test that reuses a name overwrites the earlier file, as the rows of the
    // multipart tests do.
    QTemporaryDir m_dir;
    // Storage side of the stub: parts received per multipart upload, and scripted failures.
    QMap<int, QByteArray> m_parts;
    // How many of the coming part uploads are turned down with 503. storageAnswer() counts it
    // down, so parts are accepted again once it reaches zero.
    int m_partFailures = 0;
    // Body sent back for an accepted part. multipartFailures() replaces it to make the upload see
    // an answer of another kind.
    QByteArray m_partAnswer;
    // Body sent back for the start of a multipart upload. The id inside is the one the later part,
    // complete and abort requests are expected to repeat.
    QByteArray m_initAnswer;
};

void TstWebCommunicator::initTestCase()
{
    // The communicator accepts only https links, so the stub has to speak TLS with a certificate
    // this process trusts. When this check fails, Qt Test runs none of the test functions.
    QVERIFY2(HttpStub::trustCertificate(), "a TLS certificate for the stub could not be made (openssl)");
    // These two values make up the User-Agent "gullyvane / v9" that webCalls() and storageCalls()
    // compare with, so they have to be set before the first request is built.
    QCoreApplication::setApplicationName(QStringLiteral("gullyvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("v9"));
    // QSignalSpy can record arguments of these types only when they are known to the meta-type
    // system. Without the registration the values taken out of the spies would be unusable.
    qRegisterMetaType<Quelto::Web::Error>();
    qRegisterMetaType<UploadFileMultiPartFinishedResponse>();
    qRegisterMetaType<ResetPasswordResponse>();
    qRegisterMetaType<Check2StepAuthenticationResponse>();
    QVERIFY(m_dir.isValid());
}

void TstWebCommunicator::init()
{
    // The server has to be running before its address is read, because that address goes into the
    // environment variable below and from there to the communicators the tests create.
    m_stub = new HttpStub(true, this);
    QVERIFY(m_stub->start());
    // Both hosts go to the stub; the built-in hosts are never contacted.
    qputenv(CloudHosts::WebUrlVariable, m_stub->baseUrl().toUtf8());
    // The same test object serves all tests and rows, so whatever one of them scripted or received
    // has to be put back to the plain successful case here.
    m_parts.clear();
    m_partFailures = 0;
    m_partAnswer = "<PutMultipartUploadResponse/>";
    m_initAnswer = "<InitMultipartUploadResponse><MultipartUploadId>mp-1</MultipartUploadId></InitMultipartUploadResponse>";
    // Standing answer for requests that no test has scripted. An answer given to enqueue() is used
    // first and only once, after which requests come back to this handler;
    // passwordResetReportsAndGoes() relies on that for its second call.
    m_stub->setHandler([this](const HttpRequest &request) { return storageAnswer(request); });
}

void TstWebCommunicator::cleanup()
{
    delete m_stub;
    m_stub = nullptr;
    // The server behind the address is gone now, so the variable must not stay behind and point a
    // later communicator at it.
    qunsetenv(CloudHosts::WebUrlVariable);
}

std::unique_ptr<WebCommunicator> TstWebCommunicator::newCommunicator()
{
    // Call this only from within a test: by then init() has put the stub's address into the
    // environment, and the new communicator talks to the stub instead of the built-in hosts.
    return std::make_unique<WebCommunicator>();
}

QList<HttpRequest> TstWebCommunicator::requestsTo(const QString &decodedPath) const
{
    // The path is compared whole, including the "/queltoservice/" prefix where there is one, and
    // after percent-decoding. The query takes no part in the comparison. No match gives an empty
    // list, which the callers use to show that a request was not sent.
    QList<HttpRequest> result;
    for (const HttpRequest &request : m_stub->requests()) {
        if (request.decodedPath() == decodedPath)
            result.append(request);
    }
    return result;
}

// The signed text is five lines joined by newlines, with none at the end: method, Date, message
// token, client id and the path without its "/queltoservice/" prefix, such as
// "api/bucket/mybucket". Its HMAC-SHA256 under the key, in base64 after the scheme name, must
// equal the Authorization header. Neither the query nor the body is covered, so a change there
// leaves the signature valid.
bool TstWebCommunicator::signatureValid(const HttpRequest &request, const QByteArray &key)
{
    // Rebuilt as the service does: from the headers received and the decoded path below the base.
    const QByteArray text = request.method + '\n' + request.header("Date") + '\n'
        + request.header("X-QueltoService-MessageToken") + '\n' + request.header("X-QueltoService-ClientId") + '\n'
        + request.decodedPath(QStringLiteral("/queltoservice/")).toUtf8();
    const QByteArray expected = "QueltoService " + QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toBase64();
    return request.header("Authorization") == expected;
}

HttpResponse TstWebCommunicator::storageAnswer(const HttpRequest &request)
{
    // Paths of the storage service lose their prefix here and can be compared with the route
    // constants directly. Paths of the web host do not start with that prefix and keep their
    // leading slash, which is why the credentials route further down is compared with a slash put
    // in front.
    const QString path = request.decodedPath(QStringLiteral("/queltoservice/"));
    if (path == Route::MULTIPART_UPLOAD_INIT)
        return HttpResponse::ok(m_initAnswer);
    if (path == Route::MULTIPART_UPLOAD_UPLOAD) {
        // The refusal comes before the part is stored, so a failed attempt leaves nothing in
        // m_parts and only accepted parts count towards the reassembled file.
        if (m_partFailures > 0) {
            --m_partFailures;
            return HttpResponse::withStatus(503, "busy");
        }
        // Parts are filed under the number they carry and not in order of arrival. The map sorts
        // by that number, so its keys show directly which parts came, and a part sent again
        // replaces its earlier copy.
        m_parts.insert(elementText(request.body, "PartNumber").toInt(),
                       QByteArray::fromBase64(elementText(request.body, "InputFilePartArray")));
        return HttpResponse::ok(m_partAnswer);
    }
    if (path == Route::MULTIPART_UPLOAD_COMPLETE)
        return HttpResponse::ok("<CompleteMultipartUploadResponse/>");
    if (path == Route::MULTIPART_UPLOAD_ABORT)
        return HttpResponse::ok("<AbortMultipartUploadResponse/>");
    // Complete credentials whose base address leads back to this same stub, now with
    // "queltoservice/" appended. After logIn() the storage calls therefore arrive here too, signed
    // with SecretKey.
    if (path == QLatin1String("/") + Route::PROJECT_COMPANY_QUELTO_SERVICE)
        return HttpResponse::ok("<Credentials><Url>" + m_stub->baseUrl().toUtf8() + "queltoservice/</Url><ClientId>"
                                + ClientId + "</ClientId><SecretKey>" + SecretKey + "</SecretKey></Credentials>");
    // Everything else succeeds with a body that carries no data. Tests that look only at the
    // request need no answer of their own.
    return HttpResponse::ok("<Ok/>");
}

// Brings a communicator to the state most tests start from: a login that lasts a day, the client
// id, key and service address from the stub applied, and an empty request log. The login has to
// come first, because the credentials request carries its bearer token.
void TstWebCommunicator::logIn(WebCommunicator &communicator)
{
    LoginResponse login;
    login.setNetworkError(QNetworkReply::NoError);
    // The values come back in the request bodies: the user name becomes the Email element of the
    // upload start, and the company id holds an ampersand so that the escaping to "c&amp;1" is put
    // to use.
    login.parse(QStringLiteral("{\"access_token\":\"tok-1\",\"userName\":\"anna@example.org\",\"userCompanyId\":\"c&1\","
                               "\".expires\":\"%1\"}")
                    .arg(QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::RFC2822Date)));
    QVERIFY(login.isValid());
    communicator.setLoginResponse(login);
    QVERIFY(communicator.isLoggedIn());
    // This call waits for its answer and reports whether the credentials were taken over, so the
    // builder is ready for signing as soon as it returns.
    QVERIFY(communicator.requestClientCredentials());
    // Drops the credentials request from the log, so that a test can count its own requests from
    // zero and find the first of them at index 0.
    m_stub->clearRequests();
}

// Each row pairs a call with the exact request it must produce. Path and query are given
// separately and the path is already decoded, so a character that was not escaped properly moves
// text from one column to the other and the row fails.
void TstWebCommunicator::webCalls_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("ownHeaders");  // our User-Agent and client id
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("body");

    const QByteArray bearer = "Bearer tok-1";
    const QByteArray xml = "application/xml; charset=UTF-8";
    // The user name "anna+b c" must become "anna%2Bb%20c". A plus sign left as it is would be read
    // as a space by a server that decodes form data, and the name would change on the way.
    QTest::newRow("two-step check") << Call::TwoStep << QByteArray("GET") << "/api/Users/CheckTwoStepAuthentication"
                                    << "username=anna%2Bb%20c" << QByteArray() << false << QByteArray() << QByteArray();
    // The password "p&=+%ü" holds the characters that would split or distort a form body. Each is
    // percent-encoded, and the umlaut goes out as its two UTF-8 bytes, %C3%BC. The credentials
    // travel in the body and the query stays empty.
    QTest::newRow("token") << Call::Token << QByteArray("PUT") << "/Token" << "" << QByteArray("application/x-www-form-urlencoded; charset=UTF-8")
                           << false << QByteArray()
                           << QByteArray("grant_type=password&keepInMind=true&username=anna%2Bb%20c&password=p%26%3D%2B%25%C3%BC");
    // Same request as above with the code appended as a further field. Its inner space is sent as
    // %20 and not stripped.
    QTest::newRow("token with code") << Call::TokenWithCode << QByteArray("PUT") << "/Token" << "" << QByteArray("application/x-www-form-urlencoded; charset=UTF-8")
                                     << false << QByteArray()
                                     << QByteArray("grant_type=password&keepInMind=true&username=anna%2Bb%20c&password=p%26%3D%2B%25%C3%BC"
                                                   "&twoFactorAuthenticationCode=12%2034");
    QTest::newRow("project list") << Call::Projects << QByteArray("GET") << "/api/Projects" << "pageSize=1000000" << xml
                                  << true << bearer << QByteArray();
    QJsonArray ids{QStringLiteral("a"), QStringLiteral("b")};
    // toJson() without an argument gives the indented form, and the body is compared byte for
    // byte, so compact JSON would fail here although it means the same.
    QTest::newRow("upload statuses") << Call::Statuses << QByteArray("POST") << "/api/UploadProject/Statuses" << ""
                                     << QByteArray("application/json; charset=UTF-8") << false << bearer
                                     << QJsonDocument(QJsonObject{{QStringLiteral("Projects"), ids}}).toJson();
    // An empty list is not a reason to skip the request: it is still sent, with an empty array
    // under "Projects".
    QTest::newRow("upload statuses, none") << Call::StatusesEmpty << QByteArray("POST") << "/api/UploadProject/Statuses" << ""
                                           << QByteArray("application/json; charset=UTF-8") << false << bearer
                                           << QJsonDocument(QJsonObject{{QStringLiteral("Projects"), QJsonArray()}}).toJson();
    // No Authorization header is expected although the communicator is logged in at this point.
    // The user name stands unchanged in the XML, since a plus sign and a space need no escaping
    // there.
    QTest::newRow("password reset") << Call::ResetPassword << QByteArray("POST") << "/api/Account/ResetPassword" << "" << xml
                                    << true << QByteArray()
                                    << QByteArray("<AccountApiController.ResetPasswordBindingModel " + Xml::NAMESPACE_ACCOUNT_API
                                                  + "><UserName>anna+b c</UserName></AccountApiController.ResetPasswordBindingModel>");
    // Markup characters in the project name are escaped, so "North & South <2>" becomes "North
    // &amp; South &lt;2&gt;". The order of the elements is part of the comparison as well.
    QTest::newRow("begin upload") << Call::BeginUpload << QByteArray("POST") << "/api/UploadProject/Init" << "" << xml << true
                                  << bearer
                                  << QByteArray("<InitUploadProcesModel " + Xml::NAMESPACE_WEB
                                                + "><CompanyId>c&amp;1</CompanyId><CreationDate>2024-03-05T14:03:09Z</CreationDate>"
                                                  "<Email>anna@example.org</Email><HasPermissionsToOverrideAllProject>true"
                                                  "</HasPermissionsToOverrideAllProject><ProjectId>p-1</ProjectId>"
                                                  "<ProjectName>North &amp; South &lt;2&gt;</ProjectName></InitUploadProcesModel>");
    QTest::newRow("project document") << Call::ProjectDocument << QByteArray("GET") << "/api/Projects/p-1/Peerscope" << ""
                                      << QByteArray() << false << bearer << QByteArray();
    // The id "p/1?x#" has to stay inside the path. Left unescaped, the question mark would begin a
    // query and the hash a fragment, and the rest of the route would be lost to the server. The
    // media link row does the same with a file name.
    QTest::newRow("survey document") << Call::SurveyDocument << QByteArray("GET") << "/api/Projects/p/1?x#/Peerscope/Surveys"
                                     << "" << QByteArray() << false << bearer << QByteArray();
    QTest::newRow("manhole document") << Call::ManholeDocument << QByteArray("GET") << "/api/Projects/p-1/Peerscope/Manholes"
                                      << "" << QByteArray() << false << bearer << QByteArray();
    QTest::newRow("media link") << Call::MediaLink << QByteArray("GET")
                                << "/api/Projects/p-1/Peerscope/Media/a b#1?.jpg/Download" << "" << QByteArray() << false
                                << bearer << QByteArray();
    QTest::newRow("all media links") << Call::AllMediaLinks << QByteArray("GET") << "/api/Projects/p-1/Peerscope/Media/Download"
                                     << "" << QByteArray() << false << bearer << QByteArray();
    // A link handed over whole is treated differently from an id: its question mark does start a
    // query, and only the space in the path gets encoded. Neither the bearer token nor the client
    // id goes along.
    QTest::newRow("plain link") << Call::PlainUrl << QByteArray("GET") << "/media/x y.jpg" << "k=1" << QByteArray() << false
                                << QByteArray() << QByteArray();
}

void TstWebCommunicator::webCalls()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, ownHeaders);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, body);

    auto communicator = newCommunicator();
    logIn(*communicator);
    const QString user = QStringLiteral("anna+b c");
    // The calls return different handle types, or a bare reply, and the caller owns them.
    // QObject's virtual destructor lets one pointer hold any handle. Both pointers are declared
    // after the communicator, so they are destroyed before it.
    std::unique_ptr<QObject> handle;
    std::unique_ptr<QNetworkReply> reply;
    switch (call) {
    case Call::TwoStep: handle.reset(communicator->check2StepAuthentication(user)); break;
    case Call::Token: handle.reset(communicator->requestToken(user, QStringLiteral("p&=+%ü"))); break;
    case Call::TokenWithCode: handle.reset(communicator->requestToken(user, QStringLiteral("p&=+%ü"), QStringLiteral("12 34"))); break;
    case Call::Projects: handle.reset(communicator->requestUserProjects()); break;
    case Call::Statuses: handle.reset(communicator->requestUploadProjectsStatus({QStringLiteral("a"), QStringLiteral("b")})); break;
    case Call::StatusesEmpty: handle.reset(communicator->requestUploadProjectsStatus({})); break;
    // The returned handle is left alone on purpose: it deletes itself once the request has
    // finished, as passwordResetReportsAndGoes() shows, and a second owner would delete it twice.
    case Call::ResetPassword: communicator->requestPasswordReset(user); break;
    case Call::BeginUpload:
        // A creation date in another zone is sent with its own fields, marked UTC.
        handle.reset(communicator->beginUploadProject(QStringLiteral("p-1"), QStringLiteral("North & South <2>"),
                                                      QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::OffsetFromUTC, 7200)));
        break;
    case Call::ProjectDocument: reply.reset(communicator->getPeerscopeProjectData(QStringLiteral("p-1"))); break;
    case Call::SurveyDocument: reply.reset(communicator->getPeerscopeSurveyData(QStringLiteral("p/1?x#"))); break;
    case Call::ManholeDocument: reply.reset(communicator->getPeerscopeManholeData(QStringLiteral("p-1"))); break;
    case Call::MediaLink: handle.reset(communicator->requestSingleMediaLink(QStringLiteral("p-1"), QStringLiteral("a b#1?.jpg"))); break;
    case Call::AllMediaLinks: handle.reset(communicator->requestAllMediaLinks(QStringLiteral("p-1"))); break;
    case Call::PlainUrl: reply.reset(communicator->getUrl(m_stub->baseUrl() + QStringLiteral("media/x y.jpg?k=1"))); break;
    }
    // The calls only start the request. This keeps the event loop running until the stub has
    // received it, and the single request counted is the one from the switch because logIn() has
    // cleared its own.
    QTRY_COMPARE(m_stub->requestCount(), 1);
    const HttpRequest sent = m_stub->requests().first();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.decodedPath(), path);
    QCOMPARE(QString::fromUtf8(sent.query), query);
    QCOMPARE(sent.header("Content-Type"), contentType);
    const QByteArray ownUserAgent = "gullyvane / v9";
    // The User-Agent is decided per call and not by the ownHeaders column, since rows such as the
    // token request send it without a client id. Only the two-step check and the plain link go out
    // without it.
    const bool sendsOwnUserAgent = call != Call::TwoStep && call != Call::PlainUrl;
    QCOMPARE(sent.header("User-Agent") == ownUserAgent, sendsOwnUserAgent);
    QCOMPARE(sent.header("X-QueltoService-ClientId"), ownHeaders ? ClientId : QByteArray());
    QCOMPARE(sent.header("Authorization"), authorization);
    QCOMPARE(sent.body, body);
    // Date and message token belong to the signed requests of the storage service. Calls to the
    // web host are identified by the bearer token or by nothing at all, and must not carry them.
    QVERIFY(!sent.hasHeader("Date"));
    QVERIFY(!sent.hasHeader("X-QueltoService-MessageToken"));
    if (call == Call::ProjectDocument || call == Call::SurveyDocument || call == Call::MediaLink)
        QCOMPARE(sent.header("Accept"), QByteArray("application/xml"));
}

void TstWebCommunicator::plainUrlMustBeHttps_data()
{
    // The placeholder takes the stub's port, so a link that was fetched after all would reach the
    // stub and show up in its request count.
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << "http://127.0.0.1:%1/media/x.jpg";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/x.jpg";
    QTest::newRow("no scheme") << "127.0.0.1:%1/x.jpg";
}

void TstWebCommunicator::plainUrlMustBeHttps()
{
    QFETCH(QString, url);
    GvTest::LogCapture log;
    auto communicator = newCommunicator();
    // The file link has no placeholder, and calling arg() on a string without one would only print
    // a Qt warning.
    if (url.contains(QLatin1String("%1")))
        url = url.arg(m_stub->serverPort());
    // A refused link still gives a reply object, not null, so callers handle it like any failed
    // download. Its finished signal has to come later from the event loop; sent from within
    // getUrl() it would be over before the spy exists.
    std::unique_ptr<QNetworkReply> reply(communicator->getUrl(url));
    QVERIFY(reply);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
    QVERIFY(!WebCommunicator::hasSuccessStatus(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray());
    QCOMPARE(m_stub->requestCount(), 0);
    QVERIFY(log.contains(QStringLiteral("Refused to fetch a link that is not https")));
    // The log states that a link was refused without repeating it. The row with the file link is
    // the one that can prove this, as only its address contains the word.
    QVERIFY(!log.contains(QStringLiteral("passwd")));
}

void TstWebCommunicator::passwordResetReportsAndGoes()
{
    auto communicator = newCommunicator();
    m_stub->enqueue(HttpResponse::withStatus(404));
    // QPointer turns null when its object is destroyed, which makes the handle's self-deletion
    // visible without touching freed memory. No login is needed for this call.
    QPointer<ResetPasswordRequestHandle> failing = communicator->requestPasswordReset(QStringLiteral("a"));
    QSignalSpy failed(failing.data(), &ResetPasswordRequestHandle::requestFinished);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().first().value<ResetPasswordResponse>().error(), ErrorNetwork);
    // The handle is still alive while its signal is being delivered and disappears afterwards, so
    // the check has to keep the event loop going. Code connected to the signal must not hold on to
    // the handle.
    QTRY_VERIFY(failing.isNull());

    QPointer<ResetPasswordRequestHandle> good = communicator->requestPasswordReset(QStringLiteral("a"));
    QSignalSpy done(good.data(), &ResetPasswordRequestHandle::requestFinished);
    QVERIFY(done.wait(5000));
    QVERIFY(done.first().first().value<ResetPasswordResponse>().isSuccess());
    QTRY_VERIFY(good.isNull());
}

void TstWebCommunicator::finishAndCancelUpload_data()
{
    QTest::addColumn<int>("importType");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("error");
    const QByteArray head = "<UploadProcesMessageModel " + Xml::NAMESPACE_WEB + '>';
    // The import type decides which element goes in front of the project id: none for a plain
    // project, TessalineImport for ZK, ImportType for Peerscope. The expected body in each row is
    // what tells them apart.
    QTest::newRow("finished, project") << int(ImportTypeProject) << false << 200
                                       << QByteArray(head + "<ProjectId>p-1</ProjectId></UploadProcesMessageModel>") << int(ErrorNone);
    QTest::newRow("finished, ZK") << int(ImportTypeZK) << false << 200
                                  << QByteArray(head + "<TessalineImport>true</TessalineImport><ProjectId>p-1</ProjectId>"
                                                       "</UploadProcesMessageModel>") << int(ErrorNone);
    QTest::newRow("finished, Peerscope") << int(ImportTypePeerscope) << false << 200
                                         << QByteArray(head + "<ImportType>Peerscope</ImportType><ProjectId>p-1</ProjectId>"
                                                              "</UploadProcesMessageModel>") << int(ErrorNone);
    // A refused finish sends the same body as a successful one; only the result differs. Status
    // 500 here has to come back as ErrorServer, while the 403 of the cancel row below comes back
    // as ErrorNetwork.
    QTest::newRow("finished, refused") << int(ImportTypePeerscope) << false << 500
                                       << QByteArray(head + "<ImportType>Peerscope</ImportType><ProjectId>p-1</ProjectId>"
                                                            "</UploadProcesMessageModel>") << int(ErrorServer);
    // Cancelling takes just the project id, so the import type of 0 in this row and the next is a
    // filler that is never passed on.
    QTest::newRow("cancelled") << 0 << true << 200
                               << QByteArray(head + "<ProjectId>p-1</ProjectId></UploadProcesMessageModel>") << int(ErrorNone);
    QTest::newRow("cancel refused") << 0 << true << 403
                                    << QByteArray(head + "<ProjectId>p-1</ProjectId></UploadProcesMessageModel>") << int(ErrorNetwork);
}

void TstWebCommunicator::finishAndCancelUpload()
{
    QFETCH(int, importType);
    QFETCH(bool, cancel);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, error);
    auto communicator = newCommunicator();
    logIn(*communicator);
    QSignalSpy errors(communicator.get(), &WebCommunicator::errorOccurred);
    // This has to follow logIn(). Queued any earlier, the answer would be used up by the
    // credentials request and the login would fail in its place.
    m_stub->enqueue(HttpResponse::withStatus(status));
    // Both calls wait for the server and return the outcome, so the request can be inspected right
    // away without running the event loop again.
    const Error result = cancel ? communicator->cancelUploadProject(QStringLiteral("p-1"))
                                : communicator->finishUploadProject(QStringLiteral("p-1"), importType);
    QCOMPARE(int(result), error);
    QCOMPARE(m_stub->requestCount(), 1);
    const HttpRequest sent = m_stub->requests().first();
    QCOMPARE(sent.decodedPath(), cancel ? QStringLiteral("/api/UploadProject/Cancel") : QStringLiteral("/api/UploadProject/Uploaded"));
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(sent.body, body);
    // A failure is reported through the return value alone. Were errorOccurred emitted as well, a
    // caller that handles both would report the same failure twice.
    QCOMPARE(errors.count(), 0);
}

void TstWebCommunicator::credentialsAreApplied()
{
    auto communicator = newCommunicator();
    // Before any credentials arrive the builder uses a built-in client id. Several tests use this
    // value to tell whether credentials have been applied.
    QCOMPARE(communicator->requestBuilder().clientId(), QByteArray("Corvanta"));
    logIn(*communicator);
    QCOMPARE(communicator->requestBuilder().clientId(), ClientId);
    QCOMPARE(communicator->requestBuilder().serviceUrl(), m_stub->baseUrl() + QStringLiteral("queltoservice/"));
    // The credentials request itself carried the bearer token.
    m_stub->clearRequests();
    QVERIFY(communicator->requestClientCredentials());
    // value(0) gives an empty request when none was recorded, so the comparisons below fail
    // cleanly where first() on an empty list would be undefined.
    const HttpRequest sent = requestsTo(QStringLiteral("/api/Projects/companyqueltoservice")).value(0);
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-1"));
    // The second request already carries the client id received by the first, which shows that
    // applied credentials are used for web host requests too and not just for storage.
    QCOMPARE(sent.header("X-QueltoService-ClientId"), ClientId);
}

void TstWebCommunicator::unusableCredentialsAreRefused_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<bool>("errorSignalled");
    // This row has complete credentials, so the status alone must cause the refusal. Each of the
    // others succeeds as a request and has exactly one thing wrong with its content, either a
    // missing element or a base that is not https.
    QTest::newRow("HTTP 500") << HttpResponse::withStatus(500, "<r><Url>https://x/</Url><ClientId>c</ClientId><SecretKey>k</SecretKey></r>")
                              << false;
    QTest::newRow("no secret key") << HttpResponse::ok("<r><Url>https://x/</Url><ClientId>c</ClientId></r>") << false;
    QTest::newRow("no client id") << HttpResponse::ok("<r><Url>https://x/</Url><SecretKey>k</SecretKey></r>") << false;
    QTest::newRow("plain http base") << HttpResponse::ok("<r><Url>http://x/</Url><ClientId>c</ClientId><SecretKey>k</SecretKey></r>")
                                     << false;
    QTest::newRow("no base") << HttpResponse::ok("<r><ClientId>c</ClientId><SecretKey>k</SecretKey></r>") << false;
}

void TstWebCommunicator::unusableCredentialsAreRefused()
{
    QFETCH(HttpResponse, answer);
    auto communicator = newCommunicator();
    // The communicator is deliberately not logged in, because logIn() would apply usable
    // credentials first. The address is remembered here to show that a refusal changes nothing:
    // client id and address both keep their starting values, even where one of them was usable.
    const QString serviceBefore = communicator->requestBuilder().serviceUrl();
    m_stub->enqueue(answer);
    QVERIFY(!communicator->requestClientCredentials());
    QCOMPARE(communicator->requestBuilder().clientId(), QByteArray("Corvanta"));
    QCOMPARE(communicator->requestBuilder().serviceUrl(), serviceBefore);
}

void TstWebCommunicator::serverClockOffset()
{
    auto communicator = newCommunicator();
    // An hour's difference stands far above the few seconds a test may take, so a missing offset
    // cannot be mistaken for a slow run.
    const QDateTime server = QDateTime::currentDateTimeUtc().addSecs(3600);
    m_stub->enqueue(HttpResponse::ok("<Status><CurrentDate>" + server.toString(Qt::ISODate).toUtf8() + "</CurrentDate></Status>"));
    communicator->synchronizeServerTime();
    // The offset counts in seconds, positive when the server is ahead, and is ready when the call
    // returns. The date is sent in whole seconds and some time passes on the way, hence the
    // tolerance of two.
    QVERIFY(qAbs(communicator->serverTimeOffset() - 3600) <= 2);
    const HttpRequest status = m_stub->requests().first();
    QCOMPARE(status.decodedPath(), QStringLiteral("/queltoservice/api/Status/Get"));
    // The status request is the one storage call without a signature. It carries the Date and
    // message token headers all the same, with the built-in client id as nobody has logged in.
    QVERIFY(!status.hasHeader("Authorization"));
    QVERIFY(status.hasHeader("Date"));
    QVERIFY(status.hasHeader("X-QueltoService-MessageToken"));
    QCOMPARE(status.header("X-QueltoService-ClientId"), QByteArray("Corvanta"));

    // Later Date headers follow the server's clock.
    std::unique_ptr<BucketGetRequestHandle> handle(communicator->getBucket(QStringLiteral("b")));
    QTRY_COMPARE(m_stub->requestCount(), 2);
    // Cuts off the trailing " GMT", four characters, because the format string below has no place
    // for a zone.
    const QString date = QString::fromLatin1(m_stub->requests().at(1).header("Date")).chopped(4);
    // Day and month names in an HTTP date are English whatever the system language is, so the
    // parsing must not use the default locale. The result counts as local time until the next line
    // marks the same fields as UTC.
    QDateTime sent = QLocale(QLocale::English).toDateTime(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
    sent.setTimeSpec(Qt::UTC);
    QVERIFY(qAbs(sent.secsTo(server)) <= 5);
}

void TstWebCommunicator::lateServerClockLeavesLocalClock()
{
    auto communicator = newCommunicator();
    HttpResponse late = HttpResponse::ok("<Status><CurrentDate>2030-01-01T00:00:00Z</CurrentDate></Status>");
    // One second beyond the limit, so the first synchronisation gives up before this answer
    // arrives. The second answer comes in time but with status 500. Either date, if taken over,
    // would show as an offset other than zero.
    late.delayMs = WebCommunicator::ServerDateTimeoutMs + 1000;
    m_stub->enqueue(late);
    m_stub->enqueue(HttpResponse::withStatus(500, "<Status><CurrentDate>2030-01-01T00:00:00Z</CurrentDate></Status>"));
    communicator->synchronizeServerTime();
    QCOMPARE(communicator->serverTimeOffset(), qint64(0));
    communicator->synchronizeServerTime();
    QCOMPARE(communicator->serverTimeOffset(), qint64(0));
}

void TstWebCommunicator::loginExpiresBeforeTheToken()
{
    auto communicator = newCommunicator();
    QSignalSpy expired(communicator.get(), &WebCommunicator::loginExpired);
    LoginResponse soon;
    // The token outlives the margin by three seconds, so the login has to end about three seconds
    // from now, well before the token itself. The date has whole seconds only, which can shorten
    // this by up to one.
    soon.parse(QStringLiteral("{\"access_token\":\"t\",\".expires\":\"%1\"}")
                   .arg(QDateTime::currentDateTimeUtc().addSecs(WebCommunicator::LoginExpiryMarginSeconds + 3).toString(Qt::RFC2822Date)));
    communicator->setLoginResponse(soon);
    QVERIFY(communicator->isLoggedIn());
    QCOMPARE(communicator->requestBuilder().bearerToken(), QStringLiteral("t"));
    // Expiry is reported by a timer and needs the event loop. Once the signal has come, the
    // communicator no longer counts as logged in although the token would still be valid for the
    // length of the margin.
    QVERIFY(expired.wait(10000));
    QCOMPARE(expired.count(), 1);
    QVERIFY(!communicator->isLoggedIn());

    // Less than the margin ahead: never logged in, no timer.
    LoginResponse tooLate;
    // Sixty seconds lies inside the margin. A margin reduced to a minute or less would make this
    // login valid and the test would have to change with it.
    tooLate.parse(QStringLiteral("{\"access_token\":\"t\",\".expires\":\"%1\"}")
                      .arg(QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::RFC2822Date)));
    communicator->setLoginResponse(tooLate);
    QVERIFY(!communicator->isLoggedIn());
    QVERIFY(!expired.wait(1500));

    // Further ahead than a timer can run: logged in, and no early expiry.
    LoginResponse month;
    // Forty days are 3,456,000,000 ms, more than the 2,147,483,647 an int interval can hold,
    // roughly 24.8 days. An overflowing value would turn negative and end the login at once, which
    // the short wait below would notice.
    month.parse(QStringLiteral("{\"access_token\":\"t\",\".expires\":\"%1\"}")
                    .arg(QDateTime::currentDateTimeUtc().addDays(40).toString(Qt::RFC2822Date)));
    communicator->setLoginResponse(month);
    QVERIFY(communicator->isLoggedIn());
    QVERIFY(!expired.wait(500));
}

void TstWebCommunicator::clearLogin()
{
    auto communicator = newCommunicator();
    logIn(*communicator);
    // Logging out takes back the token and the client id but keeps the service address that came
    // with the credentials, so the address is noted here for comparison at the end.
    const QString serviceUrl = communicator->requestBuilder().serviceUrl();
    communicator->clearLogin();
    QVERIFY(!communicator->isLoggedIn());
    QVERIFY(communicator->loginResponse().accessToken().isEmpty());
    QVERIFY(communicator->requestBuilder().bearerToken().isEmpty());
    QCOMPARE(communicator->requestBuilder().clientId(), QByteArray("Corvanta"));
    QCOMPARE(communicator->requestBuilder().serviceUrl(), serviceUrl);
}

void TstWebCommunicator::storageCalls()
{
    auto communicator = newCommunicator();
    logIn(*communicator);
    const QString localFile = m_dir.filePath(QStringLiteral("photo.jpg"));
    const QByteArray content = patternBytes(1000);
    QVERIFY(GvTest::writeFile(localFile, content));
    const UploadFileData data(QStringLiteral("Bucket-1"), localFile, QString(), QStringLiteral("Video/Sec/clip.mp4"), true);
    const QByteArray service = Xml::NAMESPACE_SERVICE;

    // Nothing goes to the console on the way; the program's log is the place for what is worth noting.
    static QStringList consoleLines;
    // The list is static because a message handler is a plain function pointer and its lambda can
    // capture nothing. It therefore outlives the test and has to be emptied first.
    consoleLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            // Only debug and info messages count as console noise. Warnings and errors are let
            // through without failing the test.
            if (type == QtDebugMsg || type == QtInfoMsg)
                consoleLines << message;
        });
    std::unique_ptr<QObject> created(communicator->createBucket(QStringLiteral("MyBucket")));
    std::unique_ptr<QObject> got(communicator->getBucket(QStringLiteral("MyBucket")));
    std::unique_ptr<QObject> listed(communicator->listFilesFromLocations(QStringLiteral("Bucket-1"), QString(), {}));
    std::unique_ptr<QObject> put(communicator->putFile(data));
    communicator->startTranscoding(data);
    // The former handler is back before the first check, since a failing check leaves the function
    // at once and would otherwise keep the replacement installed. The watch covers the calls until
    // they return, not the handling of their answers.
    qInstallMessageHandler(previous);
    QVERIFY2(consoleLines.isEmpty(), qPrintable(consoleLines.join(QLatin1Char('\n'))));
    // The five requests run side by side and may arrive in any order, which is why they are looked
    // up in the list of expectations below and not compared by position.
    QTRY_COMPARE(m_stub->requestCount(), 5);

    struct Expected {
        QString path;
        QByteArray method;
        QByteArray body;
    };
    // The bucket name is lower-cased in the route but keeps its spelling in the body. For
    // transcoding, the key "Video/Sec/clip.mp4" gives the output key "Video/sec/web/clip": the
    // middle folder in lower case, "web" inserted and the extension removed. The small file is
    // sent whole, its 1000 bytes as 1336 base64 characters.
    const QList<Expected> expected = {
        {QStringLiteral("api/bucket/mybucket"), "PUT",
         "<BucketRequest " + service + "><BucketName>MyBucket</BucketName></BucketRequest>"},
        {QStringLiteral("api/bucket/mybucket"), "GET", QByteArray()},
        {QStringLiteral("api/bucket/listoffilesfromlocations"), "POST",
         "<FileListFromLocationsRequest " + service + "><BucketName>Bucket-1</BucketName><Delimiter></Delimiter><Prefixes "
             + Xml::PREFIX_API + "></Prefixes></FileListFromLocationsRequest>"},
        {QStringLiteral("api/bucket/putfile"), "PUT",
         "<PutFileRequest " + service + "><BucketName>Bucket-1</BucketName><InputFileArray>" + content.toBase64()
             + "</InputFileArray><OutputFilePath>Video/Sec/clip.mp4</OutputFilePath><ProjectFolderName></ProjectFolderName>"
               "</PutFileRequest>"},
        {QStringLiteral("api/job/putforeachpresets"), "PUT",
         "<PutJobForEachPresetRequest " + service + "><BucketName>Bucket-1</BucketName><FileKey>Video/Sec/clip.mp4</FileKey>"
             "<OutputKeyWithoutExtension>Video/sec/web/clip</OutputKeyWithoutExtension></PutJobForEachPresetRequest>"},
    };
    QSet<QString> seen;
    for (const HttpRequest &sent : m_stub->requests()) {
        const QString path = sent.decodedPath(QStringLiteral("/queltoservice/"));
        bool matched = false;
        for (const Expected &e : expected) {
            // The method has to be compared as well, because creating and fetching a bucket use
            // the same path.
            if (e.path == path && e.method == sent.method) {
                QCOMPARE(sent.body, e.body);
                matched = true;
                seen.insert(path + QString::fromLatin1(sent.method));
            }
        }
        QVERIFY2(matched, qPrintable(path));
        QVERIFY2(signatureValid(sent, SecretKey), qPrintable(path));
        QCOMPARE(sent.header("X-QueltoService-ClientId"), ClientId);
        QCOMPARE(sent.header("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/xml; charset=UTF-8"));
        QCOMPARE(sent.header("User-Agent"), QByteArray("gullyvane / v9"));
        // A tampered key no longer verifies.
        QVERIFY(!signatureValid(sent, SecretKey + 'x'));
    }
    // Each request matched some expectation, and five different pairs of path and method were
    // seen, so none of the calls was left out in favour of another one sent twice.
    QCOMPARE(seen.size(), 5);
}

void TstWebCommunicator::downloadFileRouteAndSignature()
{
    auto communicator = newCommunicator();
    logIn(*communicator);
    // Replaces the standing handler only after logIn(), which still needs the credentials answer
    // from it.
    m_stub->setHandler([](const HttpRequest &) { return HttpResponse::ok("video bytes"); });
    // The folders below the temporary directory do not exist yet, so the download has to create
    // them before it can write the file.
    const QString target = m_dir.filePath(QStringLiteral("dl/Video/Sec/a b.mp4"));
    std::unique_ptr<DownloadFileHandle> handle(
        communicator->downloadFile(QStringLiteral("b"), QStringLiteral("Video/Sec/a b#2.mp4"), target, 11));
    QSignalSpy finished(handle.get(), &DownloadFileHandle::requestFinished);
    QVERIFY(finished.wait(5000));
    const HttpRequest sent = m_stub->requests().first();
    // The hash and the space of the file key arrive as part of the path. The local name is
    // independent of the key, and the signature holds although the query is not part of the signed
    // text.
    QCOMPARE(sent.decodedPath(), QStringLiteral("/queltoservice/webdav/b/Video/Sec/a b#2.mp4"));
    QCOMPARE(sent.query, QByteArray("download=true"));
    QVERIFY(signatureValid(sent, SecretKey));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("video bytes"));
}

void TstWebCommunicator::missingUploadFileIsNotStarted()
{
    auto communicator = newCommunicator();
    logIn(*communicator);
    GvTest::LogCapture log;
    QSignalSpy errors(communicator.get(), &WebCommunicator::errorOccurred);
    const UploadFileData missing(QStringLiteral("b"), m_dir.filePath(QStringLiteral("gone.mp4")), QString(),
                                 QStringLiteral("Video/Sec/gone.mp4"), true);
    // Both calls open the file before anything is sent. They return null and have emitted
    // errorOccurred by then, so the spy can be read at once and callers have to be ready for a
    // null handle.
    QVERIFY(!communicator->putFile(missing));
    QVERIFY(!communicator->multipartUploadInit(missing));
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.at(0).first().value<Quelto::Web::Error>(), ErrorFileAccess);
    QCOMPARE(errors.at(1).first().value<Quelto::Web::Error>(), ErrorFileAccess);
    QVERIFY(log.contains(QStringLiteral("Error occurred during upload. Could not open file: ") + missing.url()));
    QVERIFY(log.contains(QStringLiteral("Couldn't open upload file: \"") + missing.url() + QLatin1Char('"')));
    // Gives a request that was started by mistake the time to reach the stub before the count is
    // taken.
    QTest::qWait(100);
    QCOMPARE(m_stub->requestCount(), 0);
}

void TstWebCommunicator::multipartUploadReassembles_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<int>>("partSizes");
    const int part = int(UploadFileMultiPartRequestHandle::PartSize);
    // The row also pins the part size: 10,485,760 bytes less the last 2,097,152 leave 8,388,608,
    // which is two parts of 4,194,304. A changed part size makes this row fail.
    QTest::newRow("10 MiB") << qint64(10 * 1024 * 1024) << QList<int>{part, part, 2097152};
    // A file that ends exactly on a part boundary must not be followed by an empty third part. The
    // next row checks the other side of the boundary, where a single byte needs a part of its own.
    QTest::newRow("exactly two parts") << qint64(2) * part << QList<int>{part, part};
    QTest::newRow("one byte over") << qint64(part) + 1 << QList<int>{part, 1};
}

void TstWebCommunicator::multipartUploadReassembles()
{
    QFETCH(qint64, size);
    QFETCH(QList<int>, partSizes);
    auto communicator = newCommunicator();
    logIn(*communicator);
    const QString localFile = m_dir.filePath(QStringLiteral("big.bin"));
    const QByteArray content = patternBytes(size);
    QVERIFY(GvTest::writeFile(localFile, content));
    // This one call sets off the whole chain. The answer to the start brings the upload id, each
    // accepted part leads to the next, and the last one to the completion, all driven by the event
    // loop while the test waits below.
    std::unique_ptr<UploadFileMultiPartRequestHandle> handle(communicator->multipartUploadInit(
        UploadFileData(QStringLiteral("bucket-1"), localFile, QStringLiteral("folder-9"), QStringLiteral("Docs/big.bin"), false)));
    QVERIFY(handle);
    QSignalSpy finished(handle.get(), &UploadFileMultiPartRequestHandle::requestFinished);
    QSignalSpy bytes(handle.get(), &AbstractUploadFileRequestHandle::uploadedBytes);
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.first().first().value<UploadFileMultiPartFinishedResponse>().isSuccess());

    QStringList steps;
    for (const HttpRequest &sent : m_stub->requests()) {
        steps.append(sent.decodedPath(QStringLiteral("/queltoservice/api/multipartupload/")));
        QVERIFY(signatureValid(sent, SecretKey));
        QCOMPARE(sent.method, QByteArray("PUT"));
    }
    // The comparison is strict about order and number: the parts go out one after the other
    // between start and completion, with no retry and no abort in a run without errors.
    QStringList expectedSteps{QStringLiteral("init")};
    for (int i = 0; i < partSizes.size(); ++i)
        expectedSteps.append(QStringLiteral("upload"));
    expectedSteps.append(QStringLiteral("complete"));
    QCOMPARE(steps, expectedSteps);

    const QList<HttpRequest> requests = m_stub->requests();
    QCOMPARE(requests.first().body, QByteArray("<InitMultipartUploadRequest " + Xml::NAMESPACE_SERVICE
                                               + "><BucketName>bucket-1</BucketName><OutputFilePath>Docs/big.bin</OutputFilePath>"
                                                 "</InitMultipartUploadRequest>"));
    QCOMPARE(requests.last().body, QByteArray("<CompleteMultipartUploadRequest " + Xml::NAMESPACE_SERVICE
                                              + "><MultipartUploadId>mp-1</MultipartUploadId><ProjectFolderName>folder-9"
                                                "</ProjectFolderName></CompleteMultipartUploadRequest>"));
    QByteArray reassembled;
    // Part numbers begin at 1 without gaps. The list is cut to the number of parts in the row, so
    // a row with more than three parts needs a longer list here.
    QCOMPARE(m_parts.keys(), QList<int>({1, 2, 3}).mid(0, partSizes.size()));
    for (int i = 0; i < partSizes.size(); ++i) {
        QCOMPARE(m_parts.value(i + 1).size(), partSizes[i]);
        // Index 0 is the start request, so part 1 is found at index 1 and part i + 1 at index i +
        // 1.
        QCOMPARE(elementText(requests.at(i + 1).body, "MultipartUploadId"), QByteArray("mp-1"));
        reassembled += m_parts.value(i + 1);
    }
    QVERIFY(reassembled == content);
    // Progress is counted in bytes of the file and not of the request body, where base64 makes
    // each part about a third larger. The last report therefore equals the file size exactly.
    QCOMPARE(bytes.last().at(0).toLongLong(), size);
    QCOMPARE(handle->totalUploadedBytes(), size);
}

void TstWebCommunicator::multipartPauseAndResume()
{
    auto communicator = newCommunicator();
    logIn(*communicator);
    const QString localFile = m_dir.filePath(QStringLiteral("paused.bin"));
    const QByteArray content = patternBytes(UploadFileMultiPartRequestHandle::PartSize + 100);
    QVERIFY(GvTest::writeFile(localFile, content));
    std::unique_ptr<UploadFileMultiPartRequestHandle> handle(communicator->multipartUploadInit(
        UploadFileData(QStringLiteral("b"), localFile, QString(), QStringLiteral("Docs/paused.bin"), false)));
    QSignalSpy parts(handle.get(), &UploadFileMultiPartRequestHandle::uploadNextPart);
    QSignalSpy finished(handle.get(), &UploadFileMultiPartRequestHandle::requestFinished);
    // The event loop has not run since the upload was started, so the pause is in place before the
    // answer to the start can be handled.
    handle->pause();
    // The start reply is handled, but no part is read while paused.
    QTRY_COMPARE(handle->uploadId(), QStringLiteral("mp-1"));
    QTest::qWait(100);
    QCOMPARE(parts.count(), 0);
    QCOMPARE(m_stub->requestCount(), 1);
    handle->resume();
    // resume() emits the signal for the waiting part before it returns, so the count is right
    // without waiting.
    QCOMPARE(parts.count(), 1);
    QCOMPARE(parts.first().at(2).toInt(), 1);
    // Pause and resume while the part is on its way do not send a part twice.
    handle->pause();
    handle->resume();
    QVERIFY(finished.wait(10000));
    QVERIFY(finished.first().first().value<UploadFileMultiPartFinishedResponse>().isSuccess());
    QCOMPARE(m_parts.keys(), QList<int>({1, 2}));
    QCOMPARE(m_parts.value(1) + m_parts.value(2), content);
}

void TstWebCommunicator::multipartFailures_data()
{
    QTest::addColumn<QByteArray>("initAnswer");
    QTest::addColumn<QByteArray>("partAnswer");
    QTest::addColumn<int>("partFailures");
    QTest::addColumn<bool>("abortSent");
    QTest::addColumn<int>("error");
    const QByteArray init = "<InitMultipartUploadResponse><MultipartUploadId>mp-1</MultipartUploadId></InitMultipartUploadResponse>";
    // A hundred refusals outlast the retries of a part. The upload then gives up and tells the
    // service to drop what it has stored so far.
    QTest::newRow("part fails every time") << init << QByteArray("<PutMultipartUploadResponse/>") << 100 << true << int(ErrorNetwork);
    QTest::newRow("part answered with an unknown kind") << init << QByteArray("<Whatever/>") << 0 << true << int(ErrorServer);
    // Here the service has already ended the upload, so sending an abort of our own would be
    // pointless. The outcome counts as cancelled and not as a server error.
    QTest::newRow("service aborts by itself") << init << QByteArray("<AbortMultipartUploadResponse/>") << 0 << false
                                              << int(ErrorCancelled);
    // Without an upload id there is nothing that an abort request could name, so in this row and
    // the next the upload ends without one.
    QTest::newRow("start without an id") << QByteArray("<InitMultipartUploadResponse/>") << QByteArray() << 0 << false
                                         << int(ErrorServer);
    QTest::newRow("start of unknown kind") << QByteArray("<html>proxy error</html>") << QByteArray() << 0 << false
                                           << int(ErrorServer);
}

void TstWebCommunicator::multipartFailures()
{
    QFETCH(QByteArray, initAnswer);
    QFETCH(QByteArray, partAnswer);
    QFETCH(int, partFailures);
    QFETCH(bool, abortSent);
    QFETCH(int, error);
    // The stub reads these members when a request arrives, so they have to be in place before the
    // upload starts. init() restores the defaults for the next row.
    m_initAnswer = initAnswer;
    m_partAnswer = partAnswer;
    m_partFailures = partFailures;
    auto communicator = newCommunicator();
    logIn(*communicator);
    const QString localFile = m_dir.filePath(QStringLiteral("failing.bin"));
    QVERIFY(GvTest::writeFile(localFile, patternBytes(UploadFileMultiPartRequestHandle::PartSize + 10)));
    std::unique_ptr<UploadFileMultiPartRequestHandle> handle(communicator->multipartUploadInit(
        UploadFileData(QStringLiteral("b"), localFile, QString(), QStringLiteral("Docs/failing.bin"), false)));
    QSignalSpy finished(handle.get(), &UploadFileMultiPartRequestHandle::requestFinished);
    // The long limit leaves room for the repeated attempts of the row in which a part keeps
    // failing.
    QVERIFY(finished.wait(20000));
    const auto response = finished.first().first().value<UploadFileMultiPartFinishedResponse>();
    QVERIFY(!response.isSuccess());
    QCOMPARE(int(response.error()), error);
    const QList<HttpRequest> aborts = requestsTo(QStringLiteral("/queltoservice/api/multipartupload/abort"));
    QCOMPARE(!aborts.isEmpty(), abortSent);
    if (abortSent)
        QCOMPARE(elementText(aborts.first().body, "MultipartUploadId"), QByteArray("mp-1"));
    QVERIFY(requestsTo(QStringLiteral("/queltoservice/api/multipartupload/complete")).isEmpty());
    // The abort request gets an answer of its own after the failure. Waiting a little shows that
    // this answer does not report the end of the upload a second time.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
}

void TstWebCommunicator::multipartAbort()
{
    auto communicator = newCommunicator();
    logIn(*communicator);
    const QString localFile = m_dir.filePath(QStringLiteral("aborted.bin"));
    // With three parts there is still work left when the first one goes out, so the abort comes in
    // the middle of the upload.
    QVERIFY(GvTest::writeFile(localFile, patternBytes(3 * UploadFileMultiPartRequestHandle::PartSize)));
    std::unique_ptr<UploadFileMultiPartRequestHandle> handle(communicator->multipartUploadInit(
        UploadFileData(QStringLiteral("b"), localFile, QString(), QStringLiteral("Docs/aborted.bin"), false)));
    QSignalSpy finished(handle.get(), &UploadFileMultiPartRequestHandle::requestFinished);
    QSignalSpy parts(handle.get(), &UploadFileMultiPartRequestHandle::uploadNextPart);
    QVERIFY(parts.wait(10000));
    handle->abort();
    QVERIFY(finished.wait(10000));
    const auto response = finished.first().first().value<UploadFileMultiPartFinishedResponse>();
    QVERIFY(!response.isSuccess());
    QVERIFY(response.isCancelled());
    QCOMPARE(response.error(), ErrorCancelled);
    // Exactly one abort request is expected, even though a part was on its way when the upload was
    // stopped.
    QCOMPARE(requestsTo(QStringLiteral("/queltoservice/api/multipartupload/abort")).size(), 1);
    QVERIFY(requestsTo(QStringLiteral("/queltoservice/api/multipartupload/complete")).isEmpty());

    // Aborted before the start reply: nothing to give up on the service, the answer still comes.
    HttpResponse slow = HttpResponse::ok("<InitMultipartUploadResponse><MultipartUploadId>mp-2</MultipartUploadId></InitMultipartUploadResponse>");
    // Long enough for abort() to be called while the start is still unanswered, and shorter than
    // the five seconds the test waits for the result.
    slow.delayMs = 3000;
    m_stub->enqueue(slow);
    m_stub->clearRequests();
    std::unique_ptr<UploadFileMultiPartRequestHandle> early(communicator->multipartUploadInit(
        UploadFileData(QStringLiteral("b"), localFile, QString(), QStringLiteral("Docs/early.bin"), false)));
    QSignalSpy earlyFinished(early.get(), &UploadFileMultiPartRequestHandle::requestFinished);
    QTRY_COMPARE(m_stub->requestCount(), 1);
    early->abort();
    QVERIFY(earlyFinished.wait(5000));
    QCOMPARE(earlyFinished.first().first().value<UploadFileMultiPartFinishedResponse>().error(), ErrorCancelled);
    // The count stays at the start request alone: as no upload id had been received, no abort
    // request follows it.
    QCOMPARE(m_stub->requestCount(), 1);
}

// Runs the tests with a QCoreApplication, which provides the event loop that network and timers
// need without requiring a display.
QTEST_GUILESS_MAIN(TstWebCommunicator)
#include "tst_webcommunicator.moc"
