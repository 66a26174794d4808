// Request handles against a scripted HTTP server: re-sending and its limits, the synchronous wait and
// its time-out, the reply text cut at a zero byte, streaming downloads (only successful bodies are
// written, a re-send starts the file over), and the upload progress arithmetic.
#include "httpstub.h"
#include "requesthandle.h"
#include "testsupport.h"
#include "transferhandles.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Quelto::Web;
using GvTest::HttpResponse;
using GvTest::HttpStub;

// Qt Test calls init() and cleanup() around each test function and each data row, so a case starts
// with its own server and network manager, while m_dir is shared by the whole run. A typical case
// scripts the stub, attaches its spies, hands a reply to a handle and then runs the event loop
// until requestFinished arrives.
class TstRequestHandles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void retryRules_data();
    void retryRules();
    void connectionClosedMidwayIsRetried();
    void retrySucceedsAfterFailures();
    void retryIsOffUnlessEnabled();
    void retryBudgetIsSharedByTheHandle();
    void cancelledIsNeitherLoggedNorRetried();
    void networkErrorIsLogged();

    void waitTimesOutAndLateReplyIsStillHandled();
    void waitReturnsTextAndError_data();
    void waitReturnsTextAndError();
    void replyTextEndsAtZeroByte();

    void downloadStreamsIntoFile();
    void downloadRetryStartsFileOver();
    void downloadWritesOnlySuccessfulBodies();
    void downloadFailures_data();
    void downloadFailures();
    void downloadPathCannotBeCreated();
    void downloadAbortReportsNothing();

    void uploadProgressArithmetic();
    void multipartReplyKindPrecedence();

private:
    // The path is appended to the base URL as it stands, which is why callers pass it without a
    // leading slash. The fixed token header gives retryRules() something to look for in re-sent
    // requests, and the explicit content type keeps Qt from assuming a form encoding for posts.
    QNetworkRequest request(const QString &path) const
    {
        QNetworkRequest r(QUrl(m_stub->baseUrl() + path));
        r.setRawHeader("X-Test-Token", "{same-every-time}");
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml"));
        return r;
    }

    HttpStub *m_stub = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    // Files outlive the test that wrote them, so each test uses its own file names here.
    QTemporaryDir m_dir;
};

void TstRequestHandles::initTestCase()
{
    // QSignalSpy can record an argument only if its type is known to the meta-type system, so this
    // has to happen before the first spy is built.
    qRegisterMetaType<ListOfFilesFromLocationResponse>();
    qRegisterMetaType<LoginResponse>();
    qRegisterMetaType<Check2StepAuthenticationResponse>();
    qRegisterMetaType<DownloadFileResponse>();
    qRegisterMetaType<Quelto::Web::Error>();
    // A failure here stops the whole run, which is better than every download test failing for
    // want of a folder.
    QVERIFY(m_dir.isValid());
}

void TstRequestHandles::init()
{
    // A fresh stub starts with a request count of zero and no queued answers, and the exact counts
    // in the tests depend on that.
    m_stub = new HttpStub(false, this);
    QVERIFY(m_stub->start());
    m_manager = new QNetworkAccessManager(this);
}

void TstRequestHandles::cleanup()
{
    // The manager goes first because it owns the replies, and these should be gone before the
    // server they talk to. Deleting both by hand also removes them from this object's children, so
    // they are not deleted a second time.
    delete m_manager;
    m_manager = nullptr;
    delete m_stub;
    m_stub = nullptr;
}

void TstRequestHandles::retryRules_data()
{
    QTest::addColumn<HttpResponse>("answer");
    // Attempts include the first send: 6 means one request and five re-sends.
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("error");
    // Being re-sent and being reported are separate decisions: 503 and 500 are both repeated, yet
    // the first ends as ErrorNetwork and the second as ErrorServer.
    QTest::newRow("HTTP 503, re-sent five times") << HttpResponse::withStatus(503, "busy") << 6 << int(ErrorNetwork);
    QTest::newRow("HTTP 500, re-sent five times") << HttpResponse::withStatus(500) << 6 << int(ErrorServer);
    QTest::newRow("HTTP 404, never re-sent") << HttpResponse::withStatus(404) << 1 << int(ErrorNetwork);
    QTest::newRow("HTTP 401, never re-sent") << HttpResponse::withStatus(401) << 1 << int(ErrorAuthentication);
    QTest::newRow("HTTP 200") << HttpResponse::ok("<r><Count>2</Count></r>") << 1 << int(ErrorNone);
}

void TstRequestHandles::retryRules()
{
    QFETCH(HttpResponse, answer);
    QFETCH(int, attempts);
    QFETCH(int, error);
    // The handler answers every request alike, so a failing row keeps failing until the handle
    // gives up.
    m_stub->setHandler([answer](const GvTest::HttpRequest &) { return answer; });
    const QByteArray body = "<FileListFromLocationsRequest/>";
    ListFilesFromLocationsRequestHandle handle;
    QSignalSpy finished(&handle, &ListFilesFromLocationsRequestHandle::requestFinished);
    handle.setReply(m_manager->post(request(QStringLiteral("api/bucket/listoffilesfromlocations")), body));
    // A reply cannot give back the body it was sent with, so the handle needs the manager and the
    // body again to repeat the request. Both calls come before the event loop runs, so the reply
    // cannot finish in between.
    handle.enableRetry(m_manager, body);
    // The long limit has to cover all attempts of the failing rows, not one request.
    QVERIFY(finished.wait(20000));
    QCOMPARE(m_stub->requestCount(), attempts);
    // A re-send must repeat the method, the body and the headers; one built from the URL alone
    // would fail here.
    for (const GvTest::HttpRequest &sent : m_stub->requests()) {
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("X-Test-Token"), QByteArray("{same-every-time}"));
    }
    const auto response = finished.first().first().value<ListOfFilesFromLocationResponse>();
    QCOMPARE(int(response.error()), error);
    QCOMPARE(response.isSuccess(), error == ErrorNone);
    if (error == ErrorNone)
        QCOMPARE(response.count(), 2);
    // Nothing further arrives.
    QTest::qWait(100);
    // Six attempts still give one signal: failures that lead to a re-send are not reported. The
    // pause before this runs the event loop, so a surplus signal would have had time to show up.
    QCOMPARE(finished.count(), 1);
}

void TstRequestHandles::connectionClosedMidwayIsRetried()
{
    // The body ends before its announced length every time: a dropped connection, not an answer, even
    // where Qt ends the reply without an error.
    HttpResponse cut = HttpResponse::ok("<r><Count>2</Count></r>");
    // Only "<r><C" is sent, 5 of the 23 announced bytes.
    cut.sendBodyBytes = 5;
    m_stub->setHandler([cut](const GvTest::HttpRequest &) { return cut; });
    ListFilesFromLocationsRequestHandle handle;
    QSignalSpy finished(&handle, &ListFilesFromLocationsRequestHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("x"))));
    handle.enableRetry(m_manager, QByteArray());
    QVERIFY(finished.wait(20000));
    // The handle's own count is exact, while the server may see more requests than that, because
    // Qt can repeat one by itself when a connection drops. Hence the lower bound on the next line.
    QCOMPARE(handle.retryCount(), RequestHandle::MaxRetries);
    QVERIFY(m_stub->requestCount() >= 1 + RequestHandle::MaxRetries);
    const auto response = finished.first().first().value<ListOfFilesFromLocationResponse>();
    QCOMPARE(response.error(), ErrorNetwork);
    QCOMPARE(response.count(), 0);
}

void TstRequestHandles::retrySucceedsAfterFailures()
{
    // Queued answers are used up in order before the handler is asked, so the server says 503, 500
    // and then 200: three requests, two of them re-sends.
    m_stub->enqueue(HttpResponse::withStatus(503));
    m_stub->enqueue(HttpResponse::withStatus(500));
    m_stub->setHandler([](const GvTest::HttpRequest &) { return HttpResponse::ok("<r><Count>4</Count></r>"); });
    ListFilesFromLocationsRequestHandle handle;
    QSignalSpy finished(&handle, &ListFilesFromLocationsRequestHandle::requestFinished);
    QSignalSpy errors(&handle, &RequestHandle::errorOccurred);
    handle.setReply(m_manager->get(request(QStringLiteral("x"))));
    handle.enableRetry(m_manager, QByteArray());
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_stub->requestCount(), 3);
    QCOMPARE(handle.retryCount(), 2);
    const auto response = finished.first().first().value<ListOfFilesFromLocationResponse>();
    QVERIFY(response.isSuccess());
    QCOMPARE(response.count(), 4);
    // A failure that a re-send makes good must not reach errorOccurred either.
    QCOMPARE(errors.count(), 0);
}

void TstRequestHandles::retryIsOffUnlessEnabled()
{
    m_stub->setHandler([](const GvTest::HttpRequest &) { return HttpResponse::withStatus(503); });
    ListFilesFromLocationsRequestHandle handle;
    QSignalSpy finished(&handle, &ListFilesFromLocationsRequestHandle::requestFinished);
    // enableRetry() is left out on purpose: the same 503 that leads to six requests in
    // retryRules() must end after one here.
    handle.setReply(m_manager->get(request(QStringLiteral("x"))));
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_stub->requestCount(), 1);
}

void TstRequestHandles::retryBudgetIsSharedByTheHandle()
{
    // Three failures on the first request and three on the second: the second request gets the two
    // re-sends that are left, then its failure is the answer.
    for (int i = 0; i < 3; ++i)
        m_stub->enqueue(HttpResponse::withStatus(503));
    // This ends the first request after 4 sends, with 3 of the 5 re-sends spent.
    m_stub->enqueue(HttpResponse::ok("<r/>"));
    m_stub->setHandler([](const GvTest::HttpRequest &) { return HttpResponse::withStatus(503); });
    ListFilesFromLocationsRequestHandle handle;
    QSignalSpy finished(&handle, &ListFilesFromLocationsRequestHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("first"))));
    handle.enableRetry(m_manager, QByteArray());
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_stub->requestCount(), 4);
    handle.setReply(m_manager->get(request(QStringLiteral("second"))));
    // Enabling again must not refill the budget. The second request is sent once and repeated
    // twice, so the total is 4 + 3 = 7; a fresh budget would make it 4 + 6 = 10.
    handle.enableRetry(m_manager, QByteArray());
    // wait() returns only for a signal emitted after it was called, so this waits for the second
    // answer, which the spy holds at index 1.
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_stub->requestCount(), 7);
    QCOMPARE(handle.retryCount(), RequestHandle::MaxRetries);
    QCOMPARE(finished.at(1).first().value<ListOfFilesFromLocationResponse>().error(), ErrorNetwork);
}

void TstRequestHandles::cancelledIsNeitherLoggedNorRetried()
{
    GvTest::LogCapture log;
    HttpResponse late = HttpResponse::ok("true");
    // The delay keeps the request open long enough to be aborted.
    late.delayMs = 5000;
    m_stub->setHandler([late](const GvTest::HttpRequest &) { return late; });
    LoginRequestHandle handle;
    QSignalSpy finished(&handle, &LoginRequestHandle::requestFinished);
    handle.setReply(m_manager->put(request(QStringLiteral("Token")), QByteArray("grant_type=password")));
    handle.enableRetry(m_manager, QByteArray("grant_type=password"));
    // Aborting only after the server has the request makes sure that a running request is
    // cancelled, not one that was never sent.
    QTRY_COMPARE(m_stub->requestCount(), 1);
    handle.abortReply();
    // An abort can finish the reply before abortReply() returns. QTRY_COMPARE accepts a signal
    // that has already come, while finished.wait() would wait for another one and time out.
    QTRY_COMPARE(finished.count(), 1);
    const auto response = finished.first().first().value<LoginResponse>();
    QVERIFY(response.isCancelled());
    QCOMPARE(response.loginResult(), QueltoWebApi::LoginResult::LoginResultCancelled);
    QCOMPARE(log.count(), 0);
    QCOMPARE(m_stub->requestCount(), 1);
}

void TstRequestHandles::networkErrorIsLogged()
{
    GvTest::LogCapture log;
    // Qt turns a 404 into ContentNotFoundError, the name expected in the message below. Retry is
    // not enabled, so one failure gives exactly one log line.
    m_stub->setHandler([](const GvTest::HttpRequest &) { return HttpResponse::withStatus(404); });
    ListFilesFromLocationsRequestHandle handle;
    QSignalSpy finished(&handle, &ListFilesFromLocationsRequestHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("missing"))));
    QVERIFY(finished.wait(10000));
    QCOMPARE(log.count(), 1);
    const GvTest::LogCapture::Line line = log.lines().first();
    // The category is the qualified name of the concrete handle class, not of its base.
    QCOMPARE(line.category, QStringLiteral("Quelto::Web::ListFilesFromLocationsRequestHandle"));
    QCOMPARE(int(line.level), 1);
    // The start of the message is compared letter for letter, so a change to the wording in the
    // handle has to be made here as well. The text after it is left open.
    QVERIFY2(line.message.startsWith(QStringLiteral("Network Error: \"ContentNotFoundError\" occured.\n Message: \n")),
             qPrintable(line.message));
}

void TstRequestHandles::waitTimesOutAndLateReplyIsStillHandled()
{
    // The upper-case word must be read as true just like the lower-case one in
    // replyTextEndsAtZeroByte().
    HttpResponse late = HttpResponse::ok("TRUE");
    late.delayMs = 1500;
    m_stub->setHandler([late](const GvTest::HttpRequest &) { return late; });
    Check2StepAuthenticationRequestHandle handle;
    QSignalSpy finished(&handle, &Check2StepAuthenticationRequestHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("api/Users/CheckTwoStepAuthentication"))));
    // It starts as NoError, so the TimeoutError checked below can only have been written by the
    // wait.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // The wait gives up after 200 ms, well before the answer at 1500 ms. It then returns an empty
    // text but neither aborts nor drops the reply, which is what lets requestFinished still
    // deliver the answer later.
    const QString text = handle.waitForReply(200, &error);
    QCOMPARE(error, QNetworkReply::TimeoutError);
    QVERIFY(text.isEmpty());
    QVERIFY(handle.reply());
    QVERIFY(finished.wait(10000));
    QVERIFY(finished.first().first().value<Check2StepAuthenticationResponse>().isTwoStepEnabled());
}

void TstRequestHandles::waitReturnsTextAndError_data()
{
    QTest::addColumn<HttpResponse>("answer");
    // The bucket is expected even in the HTTP 500 row: the body is parsed although the request
    // failed, so a filled field is no sign of success and callers have to look at isSuccess() or
    // error().
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<int>("error");
    QTest::newRow("answer") << HttpResponse::ok("<r><BucketName>b-1</BucketName></r>") << "b-1" << int(ErrorNone);
    // A failed request is no success, whatever its body holds.
    QTest::newRow("HTTP 500 with a body") << HttpResponse::withStatus(500, "<r><BucketName>b-1</BucketName></r>") << "b-1"
                                          << int(ErrorServer);
    QTest::newRow("HTTP 403") << HttpResponse::withStatus(403) << "" << int(ErrorNetwork);
}

void TstRequestHandles::waitReturnsTextAndError()
{
    QFETCH(HttpResponse, answer);
    QFETCH(QString, bucket);
    QFETCH(int, error);
    m_stub->setHandler([answer](const GvTest::HttpRequest &) { return answer; });
    auto *handle = new BeginUploadProjectRequestHandle;
    handle->setReply(m_manager->post(request(QStringLiteral("api/UploadProject/Init")), QByteArray("<x/>")));
    // The result comes straight from the call, so no spy is needed.
    const BeginUploadProjectResponse response = handle->waitForResponse(10000);
    QCOMPARE(int(response.error()), error);
    QCOMPARE(response.isSuccess(), error == ErrorNone);
    QCOMPARE(response.bucketName(), bucket);
    // Once the wait has got its answer the handle lets go of the reply, unlike after a time-out,
    // where it keeps it.
    QVERIFY(!handle->reply());
    delete handle;
}

void TstRequestHandles::replyTextEndsAtZeroByte()
{
    // The length is given because the constructor would otherwise stop at the zero byte itself,
    // and the check would pass without replyText() cutting anything: 3 + 1 + 3 = 7 bytes.
    QCOMPARE(RequestHandle::replyText(QByteArray("abc\0def", 7)), QStringLiteral("abc"));
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // and "\x9fe" would be read as one character. The bytes c3 b6 and c3 9f are ö and ß in UTF-8.
    QCOMPARE(RequestHandle::replyText(QByteArray("Gr\xc3\xb6\xc3\x9f" "e")), QStringLiteral("Größe"));
    m_stub->setHandler([](const GvTest::HttpRequest &) { return HttpResponse::ok(QByteArray("true\0junk", 9)); });
    Check2StepAuthenticationRequestHandle handle;
    QSignalSpy finished(&handle, &Check2StepAuthenticationRequestHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("x"))));
    QVERIFY(finished.wait(10000));
    QVERIFY(finished.first().first().value<Check2StepAuthenticationResponse>().isTwoStepEnabled());
}

// Makes content in which a lost, doubled or shifted block shows up. Within 256 bytes no value
// repeats, since 131 is odd, and i / 256 moves each following block on by one: byte 0 is 0 and
// byte 256 is 1. The pattern repeats after 65536 bytes, and the product stays within int for sizes
// up to about 16 million.
static QByteArray patternBytes(int size)
{
    // The fill can be skipped because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xff);
    return bytes;
}

// A file that cannot be opened yields a marker text, so it cannot be mistaken for an empty file
// and the failed comparison shows the cause.
static QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TstRequestHandles::downloadStreamsIntoFile()
{
    const QByteArray content = patternBytes(3 * 1024 * 1024 + 17);
    HttpResponse answer = HttpResponse::ok(content);
    // The pauses spread the body over time; the check for at least two progress reports needs
    // that.
    answer.chunkDelayMs = 300;
    m_stub->enqueue(answer);
    // The folders stream/a do not exist yet, so the handle has to create them.
    const QString target = m_dir.filePath(QStringLiteral("stream/a/clip.mp4"));
    DownloadFileHandle handle(target, QStringLiteral("Video/Sec/clip.mp4"), content.size());
    QSignalSpy finished(&handle, &DownloadFileHandle::requestFinished);
    QSignalSpy progress(&handle, &DownloadFileHandle::downloadedBytesChanged);
    handle.setReply(m_manager->get(request(QStringLiteral("webdav/b/Video/Sec/clip.mp4"))));
    handle.enableRetry(m_manager, QByteArray());
    QVERIFY(finished.wait(10000));
    QVERIFY(finished.first().first().value<DownloadFileResponse>().isSuccess());
    // Written while it arrived, not at the end.
    QVERIFY(progress.count() >= 2);
    // A report carries the bytes so far, the step since the last report, the expected size and the
    // name given to the handle. The steps must add up to the size, so that a listener can total
    // several downloads by adding steps alone.
    qlonglong sum = 0;
    for (const QList<QVariant> &report : progress) {
        sum += report.at(1).toLongLong();
        QCOMPARE(report.at(2).toLongLong(), qlonglong(content.size()));
        QCOMPARE(report.at(3).toString(), QStringLiteral("Video/Sec/clip.mp4"));
    }
    QCOMPARE(sum, qlonglong(content.size()));
    QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(content.size()));
    QCOMPARE(fileContent(target), content);
}

void TstRequestHandles::downloadRetryStartsFileOver()
{
    const QByteArray content = patternBytes(200000);
    HttpResponse cut = HttpResponse::ok(content);
    // The connection ends after 120000 of 200000 bytes, so that part of the file has been written
    // when the re-send begins.
    cut.sendBodyBytes = 120000;
    m_stub->enqueue(cut);
    m_stub->setHandler([content](const GvTest::HttpRequest &) { return HttpResponse::ok(content); });
    const QString target = m_dir.filePath(QStringLiteral("retry.bin"));
    DownloadFileHandle handle(target, QStringLiteral("retry.bin"), content.size());
    QSignalSpy finished(&handle, &DownloadFileHandle::requestFinished);
    QSignalSpy progress(&handle, &DownloadFileHandle::downloadedBytesChanged);
    handle.setReply(m_manager->get(request(QStringLiteral("webdav/b/retry.bin"))));
    handle.enableRetry(m_manager, QByteArray());
    QVERIFY(finished.wait(10000));
    // Qt may send the request once more by itself when a connection ends early.
    QVERIFY(m_stub->requestCount() >= 2);
    QVERIFY(finished.first().first().value<DownloadFileResponse>().isSuccess());
    QCOMPARE(fileContent(target), content);
    // The step that starts the file over takes back what the first attempt wrote.
    qlonglong sum = 0;
    // Without this flag the loop would also pass if no report ever took bytes back.
    bool restart = false;
    for (const QList<QVariant> &report : progress) {
        if (report.at(1).toLongLong() < 0) {
            QCOMPARE(report.at(0).toLongLong(), 0);
            // If all 120000 bytes had been written, the report would be 0 so far with a step of
            // -120000. The running sum is then 0 again and the second attempt brings it to 200000.
            QCOMPARE(report.at(1).toLongLong(), -sum);
            restart = true;
        }
        sum += report.at(1).toLongLong();
    }
    QVERIFY(restart);
    QCOMPARE(sum, qlonglong(content.size()));
}

void TstRequestHandles::downloadWritesOnlySuccessfulBodies()
{
    // A long error page, then the short real file: no byte of the page may stay in the file.
    const QByteArray content = "the real file";
    // The page has 5000 bytes and the file 13. If the page were written and then only overwritten
    // from the start, 4987 of its bytes would remain behind the real content.
    m_stub->enqueue(HttpResponse::withStatus(503, QByteArray(5000, 'E')));
    m_stub->enqueue(HttpResponse::ok(content));
    const QString target = m_dir.filePath(QStringLiteral("page.txt"));
    DownloadFileHandle handle(target, QStringLiteral("page.txt"), content.size());
    QSignalSpy finished(&handle, &DownloadFileHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("webdav/b/page.txt"))));
    handle.enableRetry(m_manager, QByteArray());
    QVERIFY(finished.wait(10000));
    QVERIFY(finished.first().first().value<DownloadFileResponse>().isSuccess());
    QCOMPARE(fileContent(target), content);
}

void TstRequestHandles::downloadFailures_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("error");
    QTest::newRow("HTTP 404") << HttpResponse::withStatus(404, "not here") << 1 << int(ErrorNetwork);
    HttpResponse redirect = HttpResponse::withStatus(302, "moved");
    // Where Qt does not follow a redirect it ends the reply without an error, so only the status
    // tells that the body is not the wanted file. The .invalid domain never resolves, so no
    // outside server is reached even if the redirect is followed.
    redirect.headers.append(qMakePair(QByteArray("Location"), QByteArray("https://elsewhere.invalid/x")));
    QTest::newRow("redirect") << redirect << 1 << int(ErrorNetwork);
    QTest::newRow("HTTP 500 every time") << HttpResponse::withStatus(500, "oops") << 6 << int(ErrorServer);
}

void TstRequestHandles::downloadFailures()
{
    QFETCH(HttpResponse, answer);
    QFETCH(int, attempts);
    QFETCH(int, error);
    m_stub->setHandler([answer](const GvTest::HttpRequest &) { return answer; });
    // All rows use the same path, so a file left by one row would also fail the next.
    const QString target = m_dir.filePath(QStringLiteral("failed.bin"));
    DownloadFileHandle handle(target, QStringLiteral("failed.bin"), 10);
    QSignalSpy finished(&handle, &DownloadFileHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("webdav/b/failed.bin"))));
    handle.enableRetry(m_manager, QByteArray());
    QVERIFY(finished.wait(20000));
    QCOMPARE(m_stub->requestCount(), attempts);
    const auto response = finished.first().first().value<DownloadFileResponse>();
    QVERIFY(!response.isSuccess());
    QCOMPARE(int(response.error()), error);
    // Neither the file nor a partial one beside it.
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + QLatin1String(DownloadFileHandle::PartialSuffix)));
}

void TstRequestHandles::downloadPathCannotBeCreated()
{
    GvTest::LogCapture log;
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    // A plain file in place of a parent folder makes creating the path fail on every platform and
    // for every user, which missing permissions would not.
    QVERIFY(GvTest::writeFile(blocker, "a file where a folder should be"));
    m_stub->setHandler([](const GvTest::HttpRequest &) { return HttpResponse::ok("content"); });
    DownloadFileHandle handle(blocker + QStringLiteral("/sub/x.jpg"), QStringLiteral("x.jpg"), 7);
    // Connected after construction, as the creator does.
    QSignalSpy errors(&handle, &RequestHandle::errorOccurred);
    QSignalSpy finished(&handle, &DownloadFileHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("webdav/b/x.jpg"))));
    // The handle still finishes, so a caller that waits for requestFinished is not left hanging
    // when the path is unusable.
    QVERIFY(finished.wait(10000));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<Quelto::Web::Error>(), ErrorDownloadPath);
    // The unusable path does not hold the request back: it is still sent once.
    QCOMPARE(m_stub->requestCount(), 1);
    // Only the part up to the opening quote is compared, as the temporary path differs from run to
    // run.
    QVERIFY(log.contains(QStringLiteral("Couldn't create download path: \"")));
    QVERIFY(!QFile::exists(blocker + QStringLiteral("/sub/x.jpg")));
}

void TstRequestHandles::downloadAbortReportsNothing()
{
    HttpResponse late = HttpResponse::ok("late");
    late.delayMs = 3000;
    m_stub->setHandler([late](const GvTest::HttpRequest &) { return late; });
    DownloadFileHandle handle(m_dir.filePath(QStringLiteral("aborted.bin")), QStringLiteral("aborted.bin"), 4);
    QSignalSpy finished(&handle, &DownloadFileHandle::requestFinished);
    handle.setReply(m_manager->get(request(QStringLiteral("webdav/b/aborted.bin"))));
    handle.enableRetry(m_manager, QByteArray());
    QTRY_COMPARE(m_stub->requestCount(), 1);
    // Unlike abortReply() in the login test, which ends in a cancelled response, abort() must
    // bring no requestFinished at all.
    handle.abort();
    // The pause gives an unwanted signal or re-send time to appear, and it stays well below the
    // 3000 ms after which the real answer would come.
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_stub->requestCount(), 1);
}

void TstRequestHandles::uploadProgressArithmetic()
{
    // No reply is set: the progress slot is called directly, so the numbers do not depend on how a
    // network splits the data.
    UploadFileRequestHandle handle(UploadFileData(QStringLiteral("b"), QStringLiteral("/tmp/f.jpg"), QString(),
                                                  QStringLiteral("Picture/Sec/f.jpg"), false));
    // With 1000 file bytes and 1400 bytes to send in all, the overhead is 400 and is counted as
    // sent first. File bytes are therefore the sent bytes minus 400, never below zero: 100 gives
    // 0, 900 gives 500 and 1400 gives 1000.
    handle.setFileSize(1000);
    QSignalSpy bytes(&handle, &AbstractUploadFileRequestHandle::uploadedBytes);
    handle.reportInitialProgress();
    handle.onUploadProgress(100, 1400);   // only overhead sent
    handle.onUploadProgress(900, 1400);   // 500 file bytes
    handle.onUploadProgress(900, 1400);   // nothing new
    handle.onUploadProgress(0, 0);        // no information
    handle.onUploadProgress(1400, 1400);  // the rest
    // Six calls give five signals: the one with a total of zero is dropped, while the repeated 900
    // is still reported with a step of 0.
    QCOMPARE(bytes.count(), 5);
    // Each pair holds the file bytes so far and the step since the previous report.
    const QList<QList<qlonglong>> expected = {{0, 0}, {0, 0}, {500, 500}, {500, 0}, {1000, 500}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(bytes.at(i).at(0).toLongLong(), expected[i][0]);
        QCOMPARE(bytes.at(i).at(1).toLongLong(), expected[i][1]);
        QCOMPARE(bytes.at(i).at(2).toLongLong(), 1000);
        QCOMPARE(bytes.at(i).at(3).toString(), QStringLiteral("/tmp/f.jpg"));
    }
}

void TstRequestHandles::multipartReplyKindPrecedence()
{
    const QString path = m_dir.filePath(QStringLiteral("small.bin"));
    QVERIFY(GvTest::writeFile(path, "0123456789"));
    UploadFileMultiPartRequestHandle handle(UploadFileData(QStringLiteral("b"), path, QStringLiteral("folder"),
                                                           QStringLiteral("Docs/small.bin"), false));
    // The size is not set by hand here, unlike in the test above: the handle has opened the file
    // and taken the 10 bytes from it.
    QVERIFY(handle.isFileOpen());
    QCOMPARE(handle.fileSize(), qint64(10));
    QSignalSpy parts(&handle, &UploadFileMultiPartRequestHandle::uploadNextPart);
    QSignalSpy finishes(&handle, &UploadFileMultiPartRequestHandle::finishUpload);
    // Both kinds named: the start reply wins.
    handle.handleReply(QStringLiteral("<InitMultipartUploadResponse><Note>PutMultipartUploadResponse</Note>"
                                      "<MultipartUploadId>u-7</MultipartUploadId></InitMultipartUploadResponse>"),
                       QNetworkReply::NoError);
    // Replies are handed over as text without any network. Had the other kind been recognised
    // first, this one would have been taken for the answer to a part.
    QCOMPARE(handle.uploadId(), QStringLiteral("u-7"));
    // The start reply sets off the first part at once, with the upload id, the data and the part
    // number, which begins at 1. Ten bytes fit into a single part.
    QCOMPARE(parts.count(), 1);
    QCOMPARE(parts.first().at(0).toString(), QStringLiteral("u-7"));
    QCOMPARE(parts.first().at(1).toByteArray(), QByteArray("0123456789"));
    QCOMPARE(parts.first().at(2).toInt(), 1);
    handle.handleReply(QStringLiteral("<PutMultipartUploadResponse/>"), QNetworkReply::NoError);
    // The answer to a part finds no data left, so the handle asks for the upload to be finished
    // and passes on the folder from its upload data.
    QCOMPARE(finishes.count(), 1);
    QCOMPARE(finishes.first().at(1).toString(), QStringLiteral("folder"));
}

// The guiless main runs a QCoreApplication, which gives the network code its event loop without
// needing a display. The moc include after it is required because the Q_OBJECT class is declared
// in a source file.
QTEST_GUILESS_MAIN(TstRequestHandles)
#include "tst_requesthandles.moc"
