// Request building: headers of web-host and storage-service requests, query encoding, the storage
// signature (reproducing fixed vectors and recomputed from each request's own headers), and the XML
// bodies byte for byte.
#include "cloudhosts.h"
#include "networkrequestbodybuilder.h"
#include "networkrequestbuilder.h"
#include "webconstants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace Quelto::Web;
using namespace Quelto::Web::Constants;

// The tests make their own builders. The first constructor argument is the client id used while
// nobody is logged in, the second the signing key. An initialize call starts a new request, the
// chained calls refine it, and the conversion to QNetworkRequest yields the result, so nothing is
// sent over the network.
class TstRequestBuilding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void hmacVectors_data();
    void hmacVectors();
    void hmacAgreesWithQt_data();
    void hmacAgreesWithQt();
    void signatureVectors_data();
    void signatureVectors();
    void signedRequestVerifies_data();
    void signedRequestVerifies();
    void methodLeftAtInitSignsGet();
    void unknownMethodSignsEmptyLine();
    void retriedHeadersAreTakenOnce();

    void webRequestHeaders();
    void bearerHeader();
    void serviceRequestHeaders();
    void statusRequestIsUnsigned();
    void queryParameters();
    void servicePathOnTheWire_data();
    void servicePathOnTheWire();
    void contentTypeAndAccept();
    void dateIsEnglishWhateverTheLocale();
    void dateCarriesServerOffset();
    void userAgent();
    void loginDataLifecycle();
    void copyLeavesOriginalUntouched();

    void bodyBuilderRules();
    void bodies_data();
    void bodies();

private:
    // Signs the request a second time with Qt's own HMAC, from the headers that would really be
    // sent, so a header that differs from the signed text is noticed.
    static QByteArray recomputedSignature(const QNetworkRequest &request, RequestMethod method, const QString &path,
                                          const QByteArray &key);
};

void TstRequestBuilding::initTestCase()
{
    // Set before any builder exists. The addresses expected below follow from it: web routes come
    // directly under this base, service paths under its queltoservice/ folder. Nothing has to
    // listen on the port.
    qputenv(CloudHosts::WebUrlVariable, "https://127.0.0.1:9/");
    // The blank in the name is there for userAgent(), which expects it to be removed.
    QCoreApplication::setApplicationName(QStringLiteral("grid vane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("v1.2.3"));
}

void TstRequestBuilding::hmacVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("base64");
    // RFC 4231 test cases 2 and 6 (a key longer than the block is hashed first).
    QTest::newRow("RFC 4231 case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                     << QByteArray("W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    // The key has 131 bytes, the block of SHA-256 only 64.
    QTest::newRow("RFC 4231 case 6") << QByteArray(131, '\xaa')
                                     << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                     << QByteArray("YOQxWR7gtn8Niiaqy/W3f44LxiE3KMUUBUYEDw7jf1Q=");
}

void TstRequestBuilding::hmacVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, base64);
    const QByteArray mac = NetworkRequestBuilder::hmacSha256Base64(key, message);
    QCOMPARE(mac, base64);
    // The digest has 32 bytes, and Base64 writes 4 characters for every 3 bytes begun: 11 groups,
    // 44 characters including one padding sign.
    QCOMPARE(mac.size(), 44);
}

void TstRequestBuilding::hmacAgreesWithQt_data()
{
    QTest::addColumn<int>("keyLength");
    // The lengths surround the 64-byte block: 63 is padded, 64 fits exactly, 65 is hashed first. 0
    // is the empty key that remains after a logout.
    for (int length : {0, 1, 63, 64, 65, 200})
        QTest::newRow(qPrintable(QString::number(length))) << length;
}

void TstRequestBuilding::hmacAgreesWithQt()
{
    QFETCH(int, keyLength);
    QByteArray key;
    // The bytes run 3, 10, 17 and so on and wrap around at 256. From i = 18, which gives 129,
    // values above 127 occur, so a mix-up of signed and unsigned char in the padding step would
    // show.
    for (int i = 0; i < keyLength; ++i)
        key.append(static_cast<char>(i * 7 + 3));
    const QByteArray message = "PUT\nTue, 05 Mar 2024 14:03:09 GMT\n{x}\nc\napi/bucket/b";
    // The argument orders differ: the builder's function takes the key first, Qt's takes the
    // message first.
    QCOMPARE(NetworkRequestBuilder::hmacSha256Base64(key, message),
             QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toBase64());
}

void TstRequestBuilding::signatureVectors_data()
{
    // The method travels as an int because a column type has to be known to Qt's meta-type system;
    // the test casts it back.
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("bucket, PUT") << int(RequestMethodPut) << "api/bucket/mybucket" << QByteArray("s3cr3t-key")
                                 << QByteArray("GB+E74g8PEpQX9qu3pjWpl7hBT7bOr7gaA6kbi0QxxE=");
    QTest::newRow("download, GET") << int(RequestMethodGet) << "webdav/b/Video/Sec/a.mp4" << QByteArray("s3cr3t-key")
                                   << QByteArray("tI7IhMpw1s/0XGH2pVr3ycupgqb55HcVoAlTZys6Py0=");
    // An empty key is no special case: a signature is still made, and it differs from the one for
    // the same path with a key.
    QTest::newRow("empty key") << int(RequestMethodPut) << "api/bucket/mybucket" << QByteArray()
                               << QByteArray("4B03eoQlgPZuETr0WyZT0RlZ7xd34qxs7cM3I0phujw=");
}

void TstRequestBuilding::signatureVectors()
{
    QFETCH(int, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, signature);
    // Date, message token and client id are fixed here, which makes the signatures repeatable; a
    // built request has a new token each time.
    const QByteArray text = NetworkRequestBuilder::textToSign(static_cast<RequestMethod>(method),
                                                              "Tue, 05 Mar 2024 14:03:09 GMT",
                                                              "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}", "client-123", path);
    // Five fields are joined by four line feeds with none after the path. One more at the end
    // would change every signature.
    QVERIFY(!text.endsWith('\n'));
    QCOMPARE(text.count('\n'), 4);
    QCOMPARE(NetworkRequestBuilder::hmacSha256Base64(key, text), signature);
}

// The path is passed in as the caller gave it and signed as plain UTF-8, not percent-encoded. The
// method line comes from the builder's own methodText(), so a wrong method name would not show
// here; the fixed vectors of signatureVectors() cover that.
QByteArray TstRequestBuilding::recomputedSignature(const QNetworkRequest &request, RequestMethod method,
                                                   const QString &path, const QByteArray &key)
{
    const QByteArray text = NetworkRequestBuilder::methodText(method) + '\n' + request.rawHeader("Date") + '\n'
        + request.rawHeader("X-QueltoService-MessageToken") + '\n' + request.rawHeader("X-QueltoService-ClientId")
        + '\n' + path.toUtf8();
    return "QueltoService " + QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toBase64();
}

void TstRequestBuilding::signedRequestVerifies_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("PUT bucket") << int(RequestMethodPut) << "api/bucket/mybucket" << QByteArray("s3cr3t-key");
    QTest::newRow("POST listing") << int(RequestMethodPost) << "api/bucket/listoffilesfromlocations" << QByteArray("k");
    // Blanks and non-ASCII letters are encoded in the address but must be signed unencoded, so a
    // signature over the encoded path fails in this row and the next.
    QTest::newRow("GET with blanks") << int(RequestMethodGet) << "webdav/b/Photos/a b c.jpg" << QByteArray("k");
    QTest::newRow("GET non-ASCII") << int(RequestMethodGet) << QStringLiteral("webdav/b/Bilder/Straße Ø.jpg")
                                   << QByteArray("k");
    QTest::newRow("empty key") << int(RequestMethodPut) << "api/multipartupload/upload" << QByteArray();
    QTest::newRow("long key") << int(RequestMethodPut) << "api/multipartupload/complete" << QByteArray(100, 'x');
}

void TstRequestBuilding::signedRequestVerifies()
{
    QFETCH(int, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, key);
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    // Replaces both the client id and the empty key given to the constructor. The letter outside
    // ASCII checks that the header and the signed text use the same UTF-8 bytes.
    builder.setClientData(QStringLiteral("client-Ä"), QString::fromUtf8(key));
    builder.initializeServiceRequest(path).usingMethod(static_cast<RequestMethod>(method)).withAuthHeader();
    const QNetworkRequest request = builder;
    QCOMPARE(request.rawHeader("Authorization"),
             recomputedSignature(request, static_cast<RequestMethod>(method), path, key));
    QCOMPARE(request.rawHeader("X-QueltoService-ClientId"), QStringLiteral("client-Ä").toUtf8());

    // A tampered path or method no longer matches.
    QVERIFY(request.rawHeader("Authorization")
            != recomputedSignature(request, static_cast<RequestMethod>(method), path + QLatin1Char('x'), key));
    QVERIFY(request.rawHeader("Authorization")
            != recomputedSignature(request, method == RequestMethodGet ? RequestMethodPut : RequestMethodGet, path, key));
}

void TstRequestBuilding::methodLeftAtInitSignsGet()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray("key"));
    // The PUT belongs to this request only. The next initialize call goes back to GET, so a caller
    // that leaves out usingMethod() does not inherit the method of an earlier call.
    builder.initializeServiceRequest(QStringLiteral("api/bucket/b")).usingMethod(RequestMethodPut);
    builder.initializeServiceRequest(QStringLiteral("api/bucket/b")).withAuthHeader();
    const QNetworkRequest request = builder;
    QCOMPARE(request.rawHeader("Authorization"),
             recomputedSignature(request, RequestMethodGet, QStringLiteral("api/bucket/b"), "key"));
}

// A value outside the enum gives an empty method text, but its line feed stays, so the other four
// fields keep their places in the signed text.
void TstRequestBuilding::unknownMethodSignsEmptyLine()
{
    QCOMPARE(NetworkRequestBuilder::methodText(static_cast<RequestMethod>(7)), QByteArray());
    QCOMPARE(NetworkRequestBuilder::textToSign(static_cast<RequestMethod>(7), "d", "t", "c", QStringLiteral("p")),
             QByteArray("\nd\nt\nc\np"));
}

// Date, token and signature are fixed when the request is built and not when it is converted. A
// request taken twice from the builder is therefore identical, and only a new initialize call
// draws a new token.
void TstRequestBuilding::retriedHeadersAreTakenOnce()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray("key"));
    builder.initializeServiceRequest(QStringLiteral("api/bucket/b")).withAuthHeader();
    const QNetworkRequest first = builder;
    const QNetworkRequest second = builder;
    QCOMPARE(second.rawHeader("Date"), first.rawHeader("Date"));
    QCOMPARE(second.rawHeader("X-QueltoService-MessageToken"), first.rawHeader("X-QueltoService-MessageToken"));
    QCOMPARE(second.rawHeader("Authorization"), first.rawHeader("Authorization"));
    builder.initializeServiceRequest(QStringLiteral("api/bucket/b")).withAuthHeader();
    const QNetworkRequest next = builder;
    // The dates are not compared, because both requests may well be built within the same second.
    QVERIFY(next.rawHeader("X-QueltoService-MessageToken") != first.rawHeader("X-QueltoService-MessageToken"));
}

// A web request names the client but has neither date nor message token, which belong to the
// signed service requests. Authorization is missing because withAuthHeader() was not called.
void TstRequestBuilding::webRequestHeaders()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    builder.initializeWebRequest(Route::PROJECT);
    const QNetworkRequest request = builder;
    QCOMPARE(request.url().toString(), QStringLiteral("https://127.0.0.1:9/api/Projects"));
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/xml; charset=UTF-8"));
    QCOMPARE(request.rawHeader("X-QueltoService-ClientId"), QByteArray("Corvanta"));
    QVERIFY(!request.hasRawHeader("Date"));
    QVERIFY(!request.hasRawHeader("X-QueltoService-MessageToken"));
    QVERIFY(!request.hasRawHeader("Accept"));
    QVERIFY(!request.hasRawHeader("Authorization"));

    // A bare request carries nothing until the call adds it.
    builder.initializeRequest(true, Route::USER_2STEP_AUTH);
    const QNetworkRequest bare = builder;
    QVERIFY(bare.rawHeaderList().isEmpty());
    QVERIFY(!bare.header(QNetworkRequest::UserAgentHeader).isValid());
}

void TstRequestBuilding::bearerHeader()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    builder.initializeWebRequest(Route::PROJECT).withAuthHeader();
    // Without a token the header is still sent, with nothing after the blank.
    QCOMPARE(QNetworkRequest(builder).rawHeader("Authorization"), QByteArray("Bearer "));
    builder.setBearerToken(QStringLiteral("tok-1"));
    // The request is started anew after the token is set, so the check does not depend on whether
    // a request already under way would pick it up.
    builder.initializeWebRequest(Route::PROJECT).withAuthHeader();
    QCOMPARE(QNetworkRequest(builder).rawHeader("Authorization"), QByteArray("Bearer tok-1"));
}

// Checks the form of the values that change with each request, since their content cannot be known
// in advance; signedRequestVerifies() checks that the signature fits them.
void TstRequestBuilding::serviceRequestHeaders()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray("key"));
    builder.initializeServiceRequest(QStringLiteral("api/bucket/mybucket")).usingMethod(RequestMethodPut).withAuthHeader();
    const QNetworkRequest request = builder;
    QCOMPARE(request.url().toString(), QStringLiteral("https://127.0.0.1:9/queltoservice/api/bucket/mybucket"));
    QCOMPARE(request.rawHeader("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/xml; charset=UTF-8"));
    // English names, a two-digit day and GMT are what HTTP requires of a date, whatever the
    // language of the system.
    QVERIFY(QRegularExpression(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                                              "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                              "\\d\\d:\\d\\d:\\d\\d GMT$"))
                .match(QString::fromLatin1(request.rawHeader("Date")))
                .hasMatch());
    // The token is a UUID in lower case with its braces. The braces are part of the signed text,
    // so they may not be dropped from the header alone.
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                .match(QString::fromLatin1(request.rawHeader("X-QueltoService-MessageToken")))
                .hasMatch());
    QVERIFY(request.rawHeader("Authorization").startsWith("QueltoService "));
    // The scheme name with its blank takes 14 characters, the Base64 signature 44.
    QCOMPARE(request.rawHeader("Authorization").size(), 14 + 44);
}

// Having a key does not cause a signature; only withAuthHeader() does. Date and token are sent all
// the same.
void TstRequestBuilding::statusRequestIsUnsigned()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray("key"));
    builder.initializeServiceRequest(Route::STATUS).usingMethod(RequestMethodGet);
    const QNetworkRequest request = builder;
    QVERIFY(!request.hasRawHeader("Authorization"));
    QVERIFY(request.hasRawHeader("Date"));
    QVERIFY(request.hasRawHeader("X-QueltoService-MessageToken"));
}

void TstRequestBuilding::queryParameters()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray("key"));
    builder.initializeWebRequest(Route::USER_2STEP_AUTH)
        .withParam(QStringLiteral("user name"), QStringLiteral("a b&c+d"))
        .withParam(QStringLiteral("x"), QStringLiteral("ü~._-"));
    // Compared in the fully encoded form, because the default text form of QUrl decodes some
    // characters and would hide a missing encoding.
    QCOMPARE(QNetworkRequest(builder).url().toString(QUrl::FullyEncoded),
             QStringLiteral("https://127.0.0.1:9/api/Users/CheckTwoStepAuthentication?user%20name=a%20b%26c%2Bd&x=%C3%BC~._-"));

    // The query is not part of the signed path.
    builder.initializeServiceRequest(QStringLiteral("webdav/b/a.mp4")).withAuthHeader().withParam(QStringLiteral("download"), QStringLiteral("true"));
    const QNetworkRequest request = builder;
    QCOMPARE(request.url().query(), QStringLiteral("download=true"));
    QCOMPARE(request.rawHeader("Authorization"),
             recomputedSignature(request, RequestMethodGet, QStringLiteral("webdav/b/a.mp4"), "key"));
}

// The last three names hold characters with a meaning of their own in an address: an unencoded "?"
// would start the query, "#" a fragment, and "%41" would reach the service as the letter A.
void TstRequestBuilding::servicePathOnTheWire_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "webdav/b/Video/Sec/a.mp4";
    QTest::newRow("blank") << "webdav/b/Photos/a b.jpg";
    QTest::newRow("non-ASCII") << QStringLiteral("webdav/b/Fotos/Größe €.jpg");
    QTest::newRow("question mark") << "webdav/b/Docs/what?.txt";
    QTest::newRow("hash") << "webdav/b/Docs/no#1.txt";
    QTest::newRow("percent") << "webdav/b/Docs/100%41.txt";
}

void TstRequestBuilding::servicePathOnTheWire()
{
    // What the service decodes from the request line is exactly the signed path.
    QFETCH(QString, path);
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray("key"));
    builder.initializeServiceRequest(path).withAuthHeader().withParam(QStringLiteral("download"), QStringLiteral("true"));
    const QNetworkRequest request = builder;
    // One round of decoding must give back the path exactly; a name encoded twice would still
    // contain percent codes here.
    QCOMPARE(request.url().path(QUrl::FullyDecoded), QStringLiteral("/queltoservice/") + path);
    // Nothing but the parameter may be in the query: a question mark from the file name would have
    // brought ".txt" into it.
    QCOMPARE(request.url().query(), QStringLiteral("download=true"));
    QVERIFY(!request.url().hasFragment());
    QCOMPARE(request.rawHeader("Authorization"), recomputedSignature(request, RequestMethodGet, path, "key"));
}

void TstRequestBuilding::contentTypeAndAccept()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    builder.initializeServiceRequest(Route::STATUS).withContentTypeHeader(QByteArray("application/json; charset=UTF-8"));
    QNetworkRequest request = builder;
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json; charset=UTF-8"));
    QCOMPARE(request.rawHeader("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));

    // The two empty values act differently: an empty content type replaces the default, while an
    // empty Accept value leaves the default in place.
    builder.initializeServiceRequest(Route::STATUS).withContentTypeHeader(QByteArray("")).withAcceptHeader(QString());
    request = builder;
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toString(), QString());
    QCOMPARE(request.rawHeader("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));

    // The length of 15 is given explicitly, as the literal would otherwise end at the zero byte.
    // The header keeps only the 10 characters before it.
    builder.initializeServiceRequest(Route::STATUS).withContentTypeHeader(QByteArray("text/plain\0junk", 15));
    request = builder;
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/plain"));
}

void TstRequestBuilding::dateIsEnglishWhateverTheLocale()
{
    // The default locale is shared by the whole process. It is put back before the first check,
    // because a failed QCOMPARE leaves the function at once and the later tests would then run in
    // German.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray date = NetworkRequestBuilder::httpDate(QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::UTC));
    QLocale::setDefault(saved);
    QCOMPARE(date, QByteArray("Tue, 05 Mar 2024 14:03:09 GMT"));
    // Another zone is converted to UTC first.
    QCOMPARE(NetworkRequestBuilder::httpDate(QDateTime(QDate(2024, 12, 31), QTime(23, 30, 0), Qt::OffsetFromUTC, -3600)),
             QByteArray("Wed, 01 Jan 2025 00:30:00 GMT"));
}

void TstRequestBuilding::dateCarriesServerOffset()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    // The offset is in seconds and is added to the local clock, so -7200 gives a date two hours in
    // the past. It is set before the request is started, which is when the date is made.
    builder.setServerTimeOffset(-7200);
    builder.initializeServiceRequest(Route::STATUS);
    const QNetworkRequest request = builder;
    // Cuts off the four characters of " GMT", which the format string below does not cover.
    const QString text = QString::fromLatin1(request.rawHeader("Date")).chopped(4);
    QDateTime sent = QLocale(QLocale::English).toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
    // The parser takes the text for local time. This keeps the digits and only declares them to be
    // UTC; a conversion would shift them by the zone of the machine.
    sent.setTimeSpec(Qt::UTC);
    QVERIFY(sent.isValid());
    // The distance from the sent date to now is 7200 seconds plus the running time of the test;
    // five seconds of play allow for a slow machine.
    QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTimeUtc()) - 7200) <= 5);
}

void TstRequestBuilding::userAgent()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    builder.initializeWebRequest(Route::PROJECT);
    QCOMPARE(QNetworkRequest(builder).header(QNetworkRequest::UserAgentHeader).toString(), QStringLiteral("gridvane / v1.2.3"));
}

void TstRequestBuilding::loginDataLifecycle()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    builder.setClientData(QStringLiteral("client"), QStringLiteral("secret"));
    builder.setBearerToken(QStringLiteral("token"));
    builder.setQueltoServiceUrl(QStringLiteral("https://storage.test/base/"));
    builder.setServerTimeOffset(42);
    // A call of init() must not log the user out: client id and token are still there afterwards.
    builder.init();
    QCOMPARE(builder.clientId(), QByteArray("client"));
    QCOMPARE(builder.bearerToken(), QStringLiteral("token"));

    // Only what belongs to the user goes. The client id falls back to the one from the
    // constructor, while the service address and the clock offset describe the server and stay.
    builder.clearLoginData();
    QCOMPARE(builder.clientId(), QByteArray("Corvanta"));
    QVERIFY(builder.bearerToken().isEmpty());
    QCOMPARE(builder.serviceUrl(), QStringLiteral("https://storage.test/base/"));
    QCOMPARE(builder.serverTimeOffset(), qint64(42));
    // The key is gone: a signature is made with the empty key.
    builder.initializeServiceRequest(QStringLiteral("api/bucket/b")).withAuthHeader();
    const QNetworkRequest request = builder;
    QCOMPARE(request.url().toString(), QStringLiteral("https://storage.test/base/api/bucket/b"));
    QCOMPARE(request.rawHeader("Authorization"),
             recomputedSignature(request, RequestMethodGet, QStringLiteral("api/bucket/b"), QByteArray()));
}

// The builder is a value type: a copy starts from the same state and shares nothing changeable
// with its source. If the two shared a request, the path and the Authorization header set on the
// copy would show up in the original.
void TstRequestBuilding::copyLeavesOriginalUntouched()
{
    NetworkRequestBuilder builder(QByteArray("Corvanta"), QByteArray());
    builder.initializeWebRequest(Route::PROJECT);
    NetworkRequestBuilder copy = builder;
    copy.initializeWebRequest(Route::PROJECT_UPLOAD_CANCEL).withAuthHeader();
    QCOMPARE(QNetworkRequest(copy).url().path(), QStringLiteral("/api/UploadProject/Cancel"));
    const QNetworkRequest original = builder;
    QCOMPARE(original.url().path(), QStringLiteral("/api/Projects"));
    QVERIFY(!original.hasRawHeader("Authorization"));
}

// Covers the rules on which callers can rely without checks of their own: what is ignored, what is
// escaped and what is closed automatically.
void TstRequestBuilding::bodyBuilderRules()
{
    NetworkRequestBodyBuilder builder;
    // Closing when nothing is open has no effect.
    builder.closeElement();
    QCOMPARE(builder.generate(), QByteArray());
    // Calls with an empty name are dropped, whether they open an element or add one, so "Empty"
    // ends up directly in "Root". An element with an empty value is written as a pair of tags and
    // not in the short form.
    builder.startElement("Root").startElement("", "ignored").addElement("", "ignored").addElement("Empty", "");
    builder.startElement(Xml::PREFIXES, Xml::PREFIX_API);
    // Copied while "Prefixes" is still open. The copy goes on inside that element, and the
    // original does not see what is added there.
    NetworkRequestBodyBuilder midway = builder;
    midway.addElement("Extra", "1");
    // The elements still open are closed in the generated text, innermost first, so callers need
    // no closing calls at the end.
    QCOMPARE(builder.generate(),
             QByteArray("<Root><Empty></Empty><Prefixes " + Xml::PREFIX_API + "></Prefixes></Root>"));
    // Closing happens in the output only and not in the builder, so a second call gives the same
    // text instead of more end tags.
    QCOMPARE(builder.generate(), builder.generate());
    QCOMPARE(midway.generate(),
             QByteArray("<Root><Empty></Empty><Prefixes " + Xml::PREFIX_API + "><Extra>1</Extra></Prefixes></Root>"));
    // addValue() writes its text as it is, so the caller has to escape it. addElement() below
    // escapes the ampersand and the angle brackets and leaves quotes alone, which need no escaping
    // in element text.
    QCOMPARE(NetworkRequestBodyBuilder().startElement("A").addValue("<raw & kept/>").generate(),
             QByteArray("<A><raw & kept/></A>"));
    QCOMPARE(NetworkRequestBodyBuilder().addElement("N", "Tom & Jerry <x> \"q\" 'a'").generate(),
             QByteArray("<N>Tom &amp; Jerry &lt;x&gt; \"q\" 'a'</N>"));
}

// Element names are spelled out in the expected texts, while the namespaces come from the same
// constants on both sides. A changed element name therefore fails here, but a changed namespace
// does not.
void TstRequestBuilding::bodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray web = Xml::NAMESPACE_WEB;
    const QByteArray service = Xml::NAMESPACE_SERVICE;

    QTest::newRow("password reset")
        << NetworkRequestBodyBuilder().startElement(Xml::RESET_PASSWORD, Xml::NAMESPACE_ACCOUNT_API)
               .addElement(Xml::USER_NAME, "anna@example.org").generate()
        << QByteArray("<AccountApiController.ResetPasswordBindingModel " + Xml::NAMESPACE_ACCOUNT_API
                      + "><UserName>anna@example.org</UserName></AccountApiController.ResetPasswordBindingModel>");
    // With no prefixes and an empty delimiter both elements are still sent, as empty pairs of
    // tags.
    QTest::newRow("list files, no prefixes")
        << NetworkRequestBodyBuilder().startElement(Xml::LIST_FILES_REQUEST, service).addElement(Xml::BUCKET_NAME, "b")
               .addElement(Xml::DELIMITER, "").startElement(Xml::PREFIXES, Xml::PREFIX_API).generate()
        << QByteArray("<FileListFromLocationsRequest " + service + "><BucketName>b</BucketName><Delimiter></Delimiter>"
                      "<Prefixes " + Xml::PREFIX_API + "></Prefixes></FileListFromLocationsRequest>");
    // The list entries are repeated elements of the same name inside "Prefixes" and keep the order
    // in which they were added.
    QTest::newRow("list files, two prefixes")
        << NetworkRequestBodyBuilder().startElement(Xml::LIST_FILES_REQUEST, service).addElement(Xml::BUCKET_NAME, "b")
               .addElement(Xml::DELIMITER, "/").startElement(Xml::PREFIXES, Xml::PREFIX_API)
               .addElement(Xml::STRING_D2P1, "Photos/").addElement(Xml::STRING_D2P1, "Videos/").generate()
        << QByteArray("<FileListFromLocationsRequest " + service + "><BucketName>b</BucketName><Delimiter>/</Delimiter>"
                      "<Prefixes " + Xml::PREFIX_API + "><d2p1:string>Photos/</d2p1:string><d2p1:string>Videos/"
                      "</d2p1:string></Prefixes></FileListFromLocationsRequest>");
    QTest::newRow("cancel upload")
        << NetworkRequestBodyBuilder().startElement(Xml::CANCEL_UPLOAD_REQUEST, web).addElement(Xml::PROJECT_ID, "p1").generate()
        << QByteArray("<UploadProcesMessageModel " + web + "><ProjectId>p1</ProjectId></UploadProcesMessageModel>");
}

// The bodies were already generated when the rows were set up, so only the comparison is left.
void TstRequestBuilding::bodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(body, expected);
}

// Building requests needs no window system, so a core application is enough and the test also runs
// without a display.
QTEST_GUILESS_MAIN(TstRequestBuilding)
#include "tst_requestbuilding.moc"
