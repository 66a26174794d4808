// The direct transport of the storage service's requests: bodies sent and received whole, in chunks or
// up to the close; statuses turned into the same network errors as Qt's own replies give for the same
// answer; cut-off answers, aborts and untrusted certificates; kept-alive connections reused, and a
// request whose kept-alive connection the server closed sent once more; a peer that falls silent.
#include "cloudsimulator.h"
#include "directhttpreply.h"
#include "httpanswerparser.h"
#include "httpstub.h"
#include "stallwatch.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

using Quelto::Web::DirectHttpConnections;
using Quelto::Web::DirectHttpReply;
using Quelto::Web::HttpAnswerParser;
using GvTest::HttpResponse;
using GvTest::HttpStub;

namespace {

// The step of 131 alone would repeat every 256 bytes; the (i >> 9) term shifts each 512-byte block
// by one, so byte 0 is 0 and byte 512 is 1. A lost, doubled or swapped block therefore changes the
// data. The whole pattern repeats after 131072 bytes. Sizes above about 16 million would overflow
// the int product.
QByteArray pattern(int size)
{
    // The loop writes each byte, so zero-filling first would be wasted work.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + (i >> 9)) & 0xff);
    return bytes;
}

// What is left of a reply once finish() has deleted it. A status of 0 means that no HTTP status
// was received.
struct Outcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

// Takes ownership of the reply and runs the event loop until it finishes, for at most 20 seconds.
// The body is gathered piece by piece as it arrives, so the tests also cover reading during the
// transfer. A reply that does not end in time is reported as UnknownNetworkError with status 0 and
// an empty body.
Outcome finish(QNetworkReply *reply)
{
    std::unique_ptr<QNetworkReply> owned(reply);
    Outcome outcome;
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body] { body += reply->readAll(); });
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // use up the full 20 seconds and report a false failure.
    if (!reply->isFinished() && !finished.wait(20000)) {
        outcome.error = QNetworkReply::UnknownNetworkError;
        return outcome;
    }
    // Picks up what was buffered without a further readyRead, for example bytes that came in just
    // before the end.
    body += reply->readAll();
    outcome.error = reply->error();
    // Without an HTTP answer the attribute is an invalid variant, which toInt() turns into 0.
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.body = body;
    return outcome;
}

} // namespace

class TstDirectHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void answersParse_data();
    void answersParse();

    void bodiesArrive_data();
    void bodiesArrive();
    void requestBodyIsSentWhole();
    void statusesMapAsQtMapsThem_data();
    void statusesMapAsQtMapsThem();
    void cutOffAnswerIsAClosedConnection();
    void abortEndsAtOnce();
    void untrustedCertificateIsRefused();
    void keptAliveConnectionIsReused();
    void closedKeptAliveConnectionIsTriedOnceMore();
    void silentPeerEndsWithATimeOut_data();
    void silentPeerEndsWithATimeOut();

private:
    QNetworkRequest requestTo(const QString &url) const;

    // Replaced before each test and each data row, so request counts start at 0 and
    // requests().first() is the request of the current row.
    std::unique_ptr<HttpStub> m_stub;
    // One pool serves the whole run and outlives the single tests. The idle count checked in
    // keptAliveConnectionIsReused() is read from this same pool.
    DirectHttpConnections m_connections;
};

void TstDirectHttp::initTestCase()
{
    // Has to come before the first request: the tests that set no SSL configuration of their own
    // rely on this trust, and untrustedCertificateIsRefused() takes it away for one request.
    QVERIFY(HttpStub::trustCertificate());
}

void TstDirectHttp::init()
{
    m_stub = std::make_unique<HttpStub>(true);
    QVERIFY(m_stub->start());
}

void TstDirectHttp::cleanup()
{
    // Done here and not at the end of the stall test, because a failed check returns from the test
    // function early and the short limit would then stay in force for the tests after it.
    qunsetenv(Quelto::Transfer::StallWatch::LimitVariable);
}

// A malformed row may still expect a body: the bytes decoded before the error was noticed are
// handed over all the same.
void TstDirectHttp::answersParse_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closeAfter");   // the connection closes once the bytes are through
    QTest::addColumn<int>("status");        // 0: malformed
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keepAlive");
    QTest::newRow("with its length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false << 200
                                     << QByteArray("hello") << true;
    // The chunk sizes 3 and 2 give "hel" and "lo". The extension after the semicolon and the
    // trailer line are read over, and the answer is complete only at the blank line after the
    // trailer, which leaves the connection usable.
    QTest::newRow("chunks, extension, trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nT: 1\r\n\r\n")
        << false << 200 << QByteArray("hello") << true;
    // With neither a length nor chunks only the close can mark the end, so such a connection
    // cannot be kept.
    QTest::newRow("up to the close") << QByteArray("HTTP/1.1 200 OK\r\n\r\nhello") << true << 200 << QByteArray("hello") << false;
    QTest::newRow("interim answer first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok") << false << 201
        << QByteArray("ok") << true;
    // A 204 answer has no body whatever its length header says. A parser that waited for the 9
    // bytes would hang on a kept-alive connection.
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n") << false << 204
                                << QByteArray() << true;
    // HTTP/1.0 closes after the answer unless it says otherwise, so the missing Connection header
    // means the opposite of what it means in HTTP/1.1.
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok") << false << 200
                              << QByteArray("ok") << false;
    QTest::newRow("closing") << QByteArray("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx")
                             << false << 404 << QByteArray("x") << false;
    QTest::newRow("no status") << QByteArray("HTTP/1.1 OK\r\n\r\n") << false << 0 << QByteArray() << false;
    QTest::newRow("other protocol") << QByteArray("SSH-2.0-x\r\n\r\n") << false << 0 << QByteArray() << false;
    // The whole value must be a number; taking the leading 5 would make this answer look well
    // formed.
    QTest::newRow("bad length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello") << false << 0
                                << QByteArray() << false;
    QTest::newRow("conflicting lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello") << false << 0 << QByteArray()
        << false;
    QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello")
                                    << false << 0 << QByteArray() << false;
    // The two announced bytes are already handed over when "XX" turns up where the line end of the
    // chunk belongs, so "ok" is expected together with the error.
    QTest::newRow("chunk not closed")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXX\r\n0\r\n\r\n") << false << 0
        << QByteArray("ok") << false;
    // Five of nine bytes are no error as long as more may come; only the call of closed() makes
    // the answer malformed.
    QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello") << true << 0
                               << QByteArray("hello") << false;
    // The connection stays open in this row, so the error has to come from feed() itself: the
    // parser must give up on a head that does not end before all of these roughly 70000 bytes are
    // taken in.
    QTest::newRow("endless head") << QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(70000, 'a') << false << 0
                                  << QByteArray() << false;
}

// The same answer in one piece and byte by byte: the same outcome.
void TstDirectHttp::answersParse()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeAfter);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, keepAlive);
    // Pieces of 7 bytes cut at places that neither of the other sizes tests alone: the status line
    // arrives as "HTTP/1.", "1 200 O" and "K" with its line end.
    for (int pieceSize : {answer.size(), 1, 7}) {
        HttpAnswerParser parser;
        QByteArray received;
        // Feeding stops at the first error, so the parser is not asked to recover from one.
        for (int offset = 0; offset < answer.size() && !parser.hasError(); offset += pieceSize) {
            parser.feed(answer.mid(offset, pieceSize));
            // Each call returns only what was decoded since the previous one; a parser that
            // returned the whole body again would fail the comparison below.
            received += parser.takeBody();
        }
        // Rows that do not close must be complete, or in error, from their bytes alone.
        if (closeAfter && !parser.hasError())
            parser.closed();
        received += parser.takeBody();
        QCOMPARE(received, body);
        if (status == 0) {
            QVERIFY(parser.hasError());
            QVERIFY(!parser.isComplete());
            // The status and keep-alive columns mean nothing for a malformed answer and are not
            // compared.
            continue;
        }
        QVERIFY2(parser.isComplete(), qPrintable(parser.errorText()));
        QCOMPARE(parser.status(), status);
        QCOMPARE(parser.keepAlive(), keepAlive);
    }
}

QNetworkRequest TstDirectHttp::requestTo(const QString &url) const
{
    QNetworkRequest request{QUrl(url)};
    // A header of the caller's own, which bodiesArrive() looks for on the server's side.
    request.setRawHeader("X-Test", "yes");
    return request;
}

void TstDirectHttp::bodiesArrive_data()
{
    // The numbers select the branches in bodiesArrive(); 0 has none and leaves the response as
    // HttpResponse::ok() made it.
    QTest::addColumn<int>("mode");
    QTest::newRow("with its length") << 0;
    QTest::newRow("in chunks") << 1;
    QTest::newRow("up to the close") << 2;
    QTest::newRow("in two halves") << 3;
}

void TstDirectHttp::bodiesArrive()
{
    QFETCH(int, mode);
    const QByteArray body = pattern(300000);
    HttpResponse response = HttpResponse::ok(body);
    if (mode == 1) {
        QByteArray chunked;
        for (int offset = 0; offset < body.size(); offset += 70000) {
            const QByteArray piece = body.mid(offset, 70000);
            // Chunk sizes are hexadecimal: the 300000 bytes go out as four chunks of 70000,
            // written 11170, and a last one of 20000, written 4e20.
            chunked += QByteArray::number(piece.size(), 16) + ";ext=1\r\n" + piece + "\r\n";
        }
        chunked += "0\r\nX-Trailer: t\r\n\r\n";
        response.body = chunked;
        // The length header has to go, so that the chunks alone decide where the body ends.
        response.omitContentLength = true;
        response.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    } else if (mode == 2) {
        response.omitContentLength = true;
    } else if (mode == 3) {
        response.chunkDelayMs = 50;
    }
    m_stub->enqueue(response);
    const Outcome outcome = finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation,
                                                       requestTo(m_stub->baseUrl() + QStringLiteral("file?x=1")),
                                                       QByteArray()));
    QCOMPARE(int(outcome.error), int(QNetworkReply::NoError));
    QCOMPARE(outcome.status, 200);
    QVERIFY(outcome.body == body);
    const GvTest::HttpRequest sent = m_stub->requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.target, QByteArray("/file?x=1"));
    QCOMPARE(sent.header("X-Test"), QByteArray("yes"));
    // The stub's port is not the default one of the scheme, so the Host header has to name it.
    QVERIFY(sent.header("Host").endsWith(QByteArray::number(m_stub->serverPort())));
}

void TstDirectHttp::requestBodyIsSentWhole()
{
    // The 17 bytes beyond 3 MiB make sure that the last piece is a partial one if the body is
    // written in power-of-two blocks.
    const QByteArray body = pattern(3 * 1024 * 1024 + 17);
    m_stub->enqueue(HttpResponse::ok("done"));
    auto *reply = new DirectHttpReply(&m_connections, QNetworkAccessManager::PutOperation,
                                      requestTo(m_stub->baseUrl() + QStringLiteral("api/bucket/putfile")), body);
    // Attached before finish() runs the event loop, so early progress is recorded too. The spy
    // keeps its own copies of the arguments, which stay readable after finish() has deleted the
    // reply.
    QSignalSpy progress(reply, &QNetworkReply::uploadProgress);
    const Outcome outcome = finish(reply);
    QCOMPARE(int(outcome.error), int(QNetworkReply::NoError));
    QCOMPARE(outcome.body, QByteArray("done"));
    const GvTest::HttpRequest sent = m_stub->requests().first();
    QCOMPARE(sent.method, QByteArray("PUT"));
    QCOMPARE(sent.header("Content-Length").toInt(), body.size());
    QVERIFY(sent.body == body);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(body.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(body.size()));
}

void TstDirectHttp::statusesMapAsQtMapsThem_data()
{
    QTest::addColumn<int>("status");
    for (int status : {200, 204, 302, 400, 401, 403, 404, 405, 409, 410, 418, 422, 500, 501, 502, 503})
        QTest::newRow(qPrintable(QString::number(status))) << status;
}

// The same answer to Qt's own reply and to the direct one: the same network error and body.
void TstDirectHttp::statusesMapAsQtMapsThem()
{
    QFETCH(int, status);
    HttpResponse response = HttpResponse::withStatus(status, status == 204 ? QByteArray() : QByteArray("answer text"));
    // HTTP demands a challenge in a 401 answer, and Qt's own reply looks at it before it reports
    // the error.
    if (status == 401)
        response.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    // Queued twice because each of the two replies below uses up one answer.
    m_stub->enqueue(response);
    m_stub->enqueue(response);
    const QString url = m_stub->baseUrl() + QStringLiteral("route");
    QNetworkAccessManager manager;
    QNetworkRequest plain = requestTo(url);
    // The 302 row compares the redirect answer itself, so Qt's manager must not follow it.
    plain.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const Outcome qt = finish(manager.get(plain));
    const Outcome direct = finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation, requestTo(url),
                                                      QByteArray()));
    QCOMPARE(int(direct.error), int(qt.error));
    QCOMPARE(direct.status, status);
    QCOMPARE(direct.body, qt.body);
}

void TstDirectHttp::cutOffAnswerIsAClosedConnection()
{
    HttpResponse response = HttpResponse::ok(pattern(100000));
    // The connection ends after 40000 of the 100000 bytes, in the middle of the body.
    response.sendBodyBytes = 40000;
    m_stub->enqueue(response);
    const Outcome outcome = finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation,
                                                       requestTo(m_stub->baseUrl() + QStringLiteral("file")), QByteArray()));
    QCOMPARE(int(outcome.error), int(QNetworkReply::RemoteHostClosedError));

    HttpResponse dropped;
    dropped.drop = true;
    m_stub->enqueue(dropped);
    const Outcome none = finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation,
                                                    requestTo(m_stub->baseUrl() + QStringLiteral("file")), QByteArray()));
    QCOMPARE(int(none.error), int(QNetworkReply::RemoteHostClosedError));
    // A new connection that is closed is not tried again.
    QCOMPARE(m_stub->requestCount(), 2);
}

void TstDirectHttp::abortEndsAtOnce()
{
    HttpResponse late = HttpResponse::ok("late");
    late.delayMs = 5000;
    m_stub->enqueue(late);
    auto *reply = new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation,
                                      requestTo(m_stub->baseUrl() + QStringLiteral("slow")), QByteArray());
    std::unique_ptr<QNetworkReply> owned(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waits until the request has reached the server, so that the abort meets a reply waiting for
    // its answer and not one still connecting.
    QTRY_COMPARE(m_stub->requestCount(), 1);
    reply->abort();
    // No event loop runs between the abort and this check, so finished() must be emitted inside
    // abort() itself.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(int(reply->error()), int(QNetworkReply::OperationCanceledError));
    QVERIFY(!reply->isOpen());
    // A second abort must change nothing; another finished() would make callers handle the same
    // end twice.
    reply->abort();
    QCOMPARE(finished.count(), 1);
}

void TstDirectHttp::untrustedCertificateIsRefused()
{
    m_stub->enqueue(HttpResponse::ok("secret"));
    QNetworkRequest request = requestTo(m_stub->baseUrl() + QStringLiteral("file"));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Changes a copy that only this request carries; the default configuration keeps its
    // certificates for the other tests.
    configuration.setCaCertificates({});
    request.setSslConfiguration(configuration);
    const Outcome outcome = finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation, request,
                                                       QByteArray()));
    QCOMPARE(int(outcome.error), int(QNetworkReply::SslHandshakeFailedError));
    QVERIFY(outcome.body.isEmpty());
    // The handshake fails before the request is written, so the server sees neither its headers
    // nor its path.
    QCOMPARE(m_stub->requestCount(), 0);
}

void TstDirectHttp::keptAliveConnectionIsReused()
{
    Gv::Simulators::CloudSimulator sim;
    QVERIFY(sim.start());
    sim.trustCertificateAuthority();
    const QString url = sim.webBaseUrl() + QStringLiteral("media/missing");
    // The requests run one after another. Each one has ended before the next starts, so a single
    // connection is enough for all three.
    for (int i = 0; i < 3; ++i)
        finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation, requestTo(url), QByteArray()));
    const auto requests = sim.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(1).connection, requests.at(0).connection);
    QCOMPARE(requests.at(2).connection, requests.at(0).connection);
    QCOMPARE(m_connections.idleCount(), 1);
}

void TstDirectHttp::closedKeptAliveConnectionIsTriedOnceMore()
{
    Gv::Simulators::CloudSimulator sim;
    QVERIFY(sim.start());
    sim.trustCertificateAuthority();
    const QString url = sim.webBaseUrl() + QStringLiteral("media/missing");
    finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation, requestTo(url), QByteArray()));
    // Set only after the first request has left an idle connection behind; set earlier, the drop
    // would hit that request on a new connection. With failFirst at 1 the second request is
    // dropped and its repetition is answered with 404.
    QVERIFY(sim.setConfig({{QStringLiteral("routes"),
                            QJsonObject{{QStringLiteral("mediaFile"),
                                         QJsonObject{{QStringLiteral("drop"), true}, {QStringLiteral("failFirst"), 1}}}}}}));
    const Outcome outcome =
        finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation, requestTo(url), QByteArray()));
    QCOMPARE(outcome.status, 404);
    const auto requests = sim.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(1).connection, requests.at(0).connection);
    // The simulator saw the second request twice: first on the reused connection, then on a new
    // one. Repeating it on a pooled connection could meet a closed one again.
    QVERIFY(requests.at(2).connection != requests.at(1).connection);
}

// The peer takes the connection and the TLS handshake and then sends nothing, before the answer or in
// the middle of its body: the reply ends with a time-out once it has been quiet for the stall limit. A
// slow answer whose pauses are each shorter is no stall, however long it takes in all.
void TstDirectHttp::silentPeerEndsWithATimeOut_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("chunkDelayMs");
    QTest::addColumn<bool>("stalls");
    // A pause of 60000 ms exceeds both the stall limit and the 20 seconds of finish(), so only the
    // reply's own time-out can end these rows properly. The slow row pauses twice for 1200 ms,
    // 2400 ms in all against a limit of 2000 ms.
    QTest::newRow("silent before the answer") << 60000 << 0 << true;
    QTest::newRow("silent in the middle of the body") << 0 << 60000 << true;
    QTest::newRow("slow, never silent for the limit") << 1200 << 1200 << false;
}

void TstDirectHttp::silentPeerEndsWithATimeOut()
{
    QFETCH(int, delayMs);
    QFETCH(int, chunkDelayMs);
    QFETCH(bool, stalls);
    const int limitMs = 2000;
    // Set before the reply is created, so that the short limit is in place whenever the reply
    // reads it.
    qputenv(Quelto::Transfer::StallWatch::LimitVariable, QByteArray::number(limitMs));
    const QByteArray body = pattern(300000);
    HttpResponse answer = HttpResponse::ok(body);
    answer.delayMs = delayMs;
    answer.chunkDelayMs = chunkDelayMs;
    m_stub->enqueue(answer);
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = finish(new DirectHttpReply(&m_connections, QNetworkAccessManager::GetOperation,
                                                       requestTo(m_stub->baseUrl() + QStringLiteral("webdav/b/clip.mp4")),
                                                       QByteArray()));
    const qint64 elapsed = clock.elapsed();
    if (stalls) {
        QCOMPARE(int(outcome.error), int(QNetworkReply::TimeoutError));
        // The range is 1800 to 6000 ms: the lower bound allows for timers that fire a little
        // early, the upper one shows that the reply did not sit out the long pause.
        QVERIFY2(elapsed >= limitMs * 9 / 10 && elapsed < 3 * limitMs, qPrintable(QString::number(elapsed)));
    } else {
        QCOMPARE(int(outcome.error), int(QNetworkReply::NoError));
        QCOMPARE(outcome.body, body);
        // Shows that the transfer as a whole did take longer than the limit; otherwise the row
        // would prove nothing about slow answers.
        QVERIFY2(elapsed > limitMs, qPrintable(QString::number(elapsed)));
    }
}

QTEST_MAIN(TstDirectHttp)
#include "tst_directhttp.moc"
