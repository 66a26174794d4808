/*
 * Exercises the HTTP server, the child process launcher and the option parsers that the simulators
 * share. The server tests use real loopback sockets and, as client and server live on the same
 * thread, wait by running the event loop instead of blocking. Server holds the handler: a test
 * sets answer, sends bytes, then looks at the raw bytes received and at the last request. Ranges,
 * credentials and option values are checked directly, without a connection.
 */
#include "httpserver.h"
#include "simulatorchild.h"
#include "simulatorprogram.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using Gv::Simulators::HttpLimits;
using Gv::Simulators::HttpRequest;
using Gv::Simulators::HttpResponse;
using Gv::Simulators::HttpServer;
using Gv::Simulators::SimulatorChild;

namespace {

constexpr int WaitMs = 10000;

// The statuses of every response head in what a server sent.
QList<int> statusesIn(const QByteArray &received)
{
    QList<int> statuses;
    // The search text is 9 characters long, so the three status digits start at at + 9.
    for (int at = received.indexOf("HTTP/1.1 "); at >= 0; at = received.indexOf("HTTP/1.1 ", at + 1))
        statuses << received.mid(at + 9, 3).toInt();
    return statuses;
}

// A server on a free loopback port of the test's thread that answers with what answer() makes of a
// request, and keeps the last request it saw.
class Server
{
public:
    explicit Server(const HttpLimits &limits = HttpLimits())
        : m_server([this](HttpRequest &request) {
                       // The copy is taken before answer() runs, so a test can inspect the request
                       // after the exchange, whatever the response does to the connection.
                       last = request;
                       return answer ? answer(request) : HttpResponse::text(200, "text/plain", "ok");
                   },
                   limits)
    {
        QString error;
        // Port 0 lets the system choose a free port, which port() then tells. A failure shows only
        // in listening and a warning, so the tests check listening before they send anything.
        listening = m_server.listenPlain(QHostAddress::LocalHost, 0, &error);
        if (!listening)
            qWarning("%s", qPrintable(error));
    }

    quint16 port() const { return m_server.plainPort(); }

    bool listening = false;
    std::function<HttpResponse(const HttpRequest &)> answer;
    HttpRequest last;

private:
    // Declared last and so destroyed first: the handler uses answer and last through this, and
    // both have to outlive the server.
    HttpServer m_server;
};

// Writes bytes on a fresh connection and collects what comes back until the server closes it.
QByteArray exchangeUntilClosed(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(bytes);
    // QSignalSpy::wait() runs the event loop, which the server on this thread needs to accept,
    // read and answer; a blocking waitForDisconnected() would starve it. Nothing is served before
    // wait(), so the spy is in place in time.
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    if (!closed.wait(WaitMs))
        return "still open: " + received;
    return received + socket.readAll();
}

} // namespace

class TestSimHttp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the function ending in _data first and then runs its partner once for each
    // row.
    void byteRanges_data();
    void byteRanges();
    void authorization_data();
    void authorization();
    void framing_data();
    void framing();
    void hungAnswerLeavesTheConnectionWaiting();
    void slowBody_data();
    void slowBody();
    void cutBodyEndsTheConnection();
    void handlerMayStopTheServer();
    void childStartsOnItsLastStartupLine();
    void childThatDoesNotGetReadyIsReported_data();
    void childThatDoesNotGetReadyIsReported();
    void commandLineValues_data();
    void commandLineValues();
};

void TestSimHttp::byteRanges_data()
{
    // The body has 10 bytes, numbered 0 to 9, and both ends of a range count. A range that fits
    // gives 206, one that selects no byte gives 416 with only the size, and a header that can't be
    // used is ignored, which means 200 and the whole body.
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("none") << QByteArray() << 200 << QByteArray() << QByteArray("0123456789");
    QTest::newRow("closed") << QByteArray("bytes=2-4") << 206 << QByteArray("bytes 2-4/10") << QByteArray("234");
    QTest::newRow("open end") << QByteArray("bytes=7-") << 206 << QByteArray("bytes 7-9/10") << QByteArray("789");
    // The end is cut to the last byte: 8-10 becomes 8-9, two bytes.
    QTest::newRow("end beyond the body") << QByteArray("bytes=8-10") << 206 << QByteArray("bytes 8-9/10")
                                         << QByteArray("89");
    QTest::newRow("suffix") << QByteArray("bytes=-3") << 206 << QByteArray("bytes 7-9/10") << QByteArray("789");
    // A suffix longer than the body covers all of it, but is still answered as a range with 206.
    QTest::newRow("suffix longer than the body") << QByteArray("bytes=-30") << 206 << QByteArray("bytes 0-9/10")
                                                 << QByteArray("0123456789");
    QTest::newRow("start beyond the end") << QByteArray("bytes=10-") << 416 << QByteArray("bytes */10") << QByteArray();
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << QByteArray("bytes */10") << QByteArray();
    QTest::newRow("end before start") << QByteArray("bytes=5-2") << 200 << QByteArray() << QByteArray("0123456789");
    QTest::newRow("several") << QByteArray("bytes=0-1,4-5") << 200 << QByteArray() << QByteArray("0123456789");
    // QByteArray::toInt() would take the plus sign, so a conversion alone doesn't refuse this.
    QTest::newRow("signed") << QByteArray("bytes=+1-2") << 200 << QByteArray() << QByteArray("0123456789");
    QTest::newRow("other unit") << QByteArray("items=1-2") << 200 << QByteArray() << QByteArray("0123456789");
}

void TestSimHttp::byteRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(QByteArray, body);

    HttpResponse response = HttpResponse::text(200, "application/octet-stream", "0123456789");
    response.applyRange(range);
    QCOMPARE(response.status, status);
    QCOMPARE(response.header("Content-Range"), contentRange);
    QCOMPARE(response.body, body);
}

void TestSimHttp::authorization_data()
{
    QTest::addColumn<QByteArray>("header"); // null: none sent
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("basic");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("none") << QByteArray() << false << QString() << false << QString() << QString();
    QTest::newRow("empty") << QByteArray("") << true << QString() << false << QString() << QString();
    // Only the first colon separates user and password; later ones belong to the password.
    QTest::newRow("basic") << "Basic " + QByteArray("root:se:cret").toBase64() << true << "Basic" << true << "root"
                           << "se:cret";
    QTest::newRow("scheme in lower case") << "basic " + QByteArray("u:p").toBase64() << true << "basic" << true
                                          << "u" << "p";
    // The scheme is still reported when the credentials can't be used; only basic turns false.
    QTest::newRow("no colon") << "Basic " + QByteArray("root").toBase64() << true << "Basic" << false << QString()
                              << QString();
    QTest::newRow("not Base64") << QByteArray("Basic r@@t") << true << "Basic" << false << QString() << QString();
    QTest::newRow("scheme alone") << QByteArray("Basic") << true << "Basic" << false << QString() << QString();
    QTest::newRow("other scheme") << QByteArray("Bearer abc") << true << "Bearer" << false << QString() << QString();
}

void TestSimHttp::authorization()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, present);
    QFETCH(QString, scheme);
    QFETCH(bool, basic);
    QFETCH(QString, user);
    QFETCH(QString, password);

    HttpRequest request;
    // Null and empty differ here: null sends no header, so present is false, while an empty header
    // is present without a scheme.
    if (!header.isNull())
        request.headers.append({"authorization", header});
    const Gv::Simulators::HttpAuthorization sent = request.authorization();
    QCOMPARE(sent.present, present);
    QCOMPARE(sent.scheme, scheme);
    QCOMPARE(sent.basic, basic);
    QCOMPARE(sent.user, user);
    QCOMPARE(sent.password, password);
}

void TestSimHttp::framing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QByteArray>("body"); // of the last request handled

    // exchangeUntilClosed() needs the server to close. The good HTTP/1.1 requests ask for it with
    // this header; the refused ones leave it out and count on the server closing after the error.
    const QByteArray close = "Connection: close\r\n";
    QTest::newRow("plain") << "GET / HTTP/1.1\r\n" + close + "\r\n" << QList<int>{200} << QByteArray();
    QTest::newRow("empty lines first") << "\r\n\r\nGET / HTTP/1.1\r\n" + close + "\r\n" << QList<int>{200}
                                       << QByteArray();
    // Content-Length 2 takes exactly hi, and the next request starts at the following byte. The
    // body expected is that of the second request, which has none.
    QTest::newRow("pipelined") << "PUT /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiGET /b HTTP/1.1\r\n" + close + "\r\n"
                               << QList<int>{200, 200} << QByteArray();
    // Chunks of 3 and 2 bytes join to abcde. The extension after the semicolon and the trailer
    // after the zero chunk must not end up in the body.
    QTest::newRow("chunked") << "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + close
            + "\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: t\r\n\r\n"
                             << QList<int>{200} << QByteArray("abcde");
    QTest::newRow("HTTP/1.0 closes") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QList<int>{200} << QByteArray();
    QTest::newRow("blank before the colon") << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n") << QList<int>{400}
                                            << QByteArray();
    QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n") << QList<int>{400}
                                   << QByteArray();
    QTest::newRow("absolute target") << QByteArray("GET http://h/ HTTP/1.1\r\n\r\n") << QList<int>{400}
                                     << QByteArray();
    // The z isn't a hex digit, so the escape ends after 01 and the target holds that single
    // control byte.
    QTest::newRow("control byte in the target") << QByteArray("GET /a\x01z HTTP/1.1\r\n\r\n") << QList<int>{400}
                                                << QByteArray();
    QTest::newRow("method not a token") << QByteArray("G(T / HTTP/1.1\r\n\r\n") << QList<int>{400} << QByteArray();
    QTest::newRow("other protocol") << QByteArray("GET / RTSP/1.0\r\n\r\n") << QList<int>{400} << QByteArray();
    QTest::newRow("lengths disagree")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd") << QList<int>{400}
        << QByteArray();
    QTest::newRow("signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc") << QList<int>{400}
                                   << QByteArray();
    // Either header alone would place the end of the body elsewhere, so the pair is refused rather
    // than one of them preferred.
    QTest::newRow("length and chunked")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << QList<int>{400} << QByteArray();
    // One byte above the limit of 100 set in framing(). No body follows, so the refusal has to
    // come from the announced length.
    QTest::newRow("body above the limit") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n")
                                          << QList<int>{413} << QByteArray();
    // Chunk sizes are hexadecimal: 65 is 6 * 16 + 5 = 101, one above the limit.
    QTest::newRow("chunk above the limit")
        << "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n65\r\n" + QByteArray(101, 'x') << QList<int>{413}
        << QByteArray();
    // The head never ends: without a closing blank line the server has to give up once past 1024
    // bytes instead of waiting for it.
    QTest::newRow("head above the limit") << "GET / HTTP/1.1\r\nX: " + QByteArray(2000, 'a') << QList<int>{431}
                                          << QByteArray();
}

void TestSimHttp::framing()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, statuses);
    QFETCH(QByteArray, body);

    HttpLimits limits;
    limits.maxHeadSize = 1024;
    limits.maxBodySize = 100;
    Server server(limits);
    QVERIFY(server.listening);
    const QByteArray received = exchangeUntilClosed(server.port(), request);
    QCOMPARE(statusesIn(received), statuses);
    QCOMPARE(server.last.body, body);
}

void TestSimHttp::hungAnswerLeavesTheConnectionWaiting()
{
    Server server;
    QVERIFY(server.listening);
    server.answer = [](const HttpRequest &request) {
        HttpResponse response = HttpResponse::text(200, "text/plain", "ok");
        response.hang = request.rawPath() == "/hang";
        return response;
    };
    QTcpSocket hung;
    QSignalSpy hungRead(&hung, &QTcpSocket::readyRead);
    hung.connectToHost(QHostAddress::LocalHost, server.port());
    // A request behind the hung one on the same connection stays unread as well.
    hung.write("GET /hang HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n");
    // Once the handler has seen /hang, the next exchange is sure to overlap with the hung request.
    QTRY_COMPARE_WITH_TIMEOUT(server.last.rawPath(), QByteArray("/hang"), WaitMs);

    // Another connection is served meanwhile; by then the hung one has had time to get an answer.
    QCOMPARE(statusesIn(exchangeUntilClosed(server.port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n")),
             QList<int>{200});
    QCOMPARE(hungRead.count(), 0);
    QCOMPARE(hung.state(), QAbstractSocket::ConnectedState);
}

void TestSimHttp::slowBody_data()
{
    QTest::addColumn<bool>("leadingPause");
    QTest::newRow("first piece at once") << false;
    QTest::newRow("first piece after a pause") << true;
}

void TestSimHttp::slowBody()
{
    QFETCH(bool, leadingPause);
    constexpr int IntervalMs = 60;
    Server server;
    QVERIFY(server.listening);
    server.answer = [leadingPause](const HttpRequest &) {
        HttpResponse response = HttpResponse::text(200, "text/plain", "abcdef");
        // Six bytes in steps of 2 make three pieces, so at 60 ms a pause the body takes at least
        // 120 ms, or 180 ms with the leading pause.
        response.throttleBytes = 2;
        response.throttleIntervalMs = IntervalMs;
        response.throttleLeadingPause = leadingPause;
        return response;
    };
    QTcpSocket socket;
    QByteArray received;
    qint64 firstBodyMs = -1;
    QElapsedTimer clock;
    connect(&socket, &QTcpSocket::readyRead, this, [&] {
        received += socket.readAll();
        // The letter after the blank line is the first body byte; a head that arrives alone
        // doesn't count.
        if (firstBodyMs < 0 && received.contains("\r\n\r\na"))
            firstBodyMs = clock.elapsed();
    });
    // Started before the connection, so the measured time includes all of the server's pauses.
    // Just lower bounds are tested, since a busy machine may stretch them.
    clock.start();
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    socket.write("GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(received.endsWith("\r\n\r\nabcdef"), WaitMs);
    const qint64 totalMs = clock.elapsed();
    // Three pieces: two pauses between them, and one more before the first when asked for.
    QVERIFY2(totalMs >= (leadingPause ? 3 : 2) * IntervalMs, qPrintable(QString::number(totalMs)));
    if (leadingPause)
        QVERIFY2(firstBodyMs >= IntervalMs, qPrintable(QString::number(firstBodyMs)));
}

void TestSimHttp::cutBodyEndsTheConnection()
{
    Server server;
    QVERIFY(server.listening);
    server.answer = [](const HttpRequest &) {
        HttpResponse response = HttpResponse::text(200, "text/plain", "0123456789");
        response.dropAfterBytes = 4;
        return response;
    };
    const QByteArray received = exchangeUntilClosed(server.port(), "GET / HTTP/1.1\r\n\r\n");
    // The head announces all 10 bytes although 4 are sent, so a client can tell that the body was
    // cut. The request doesn't ask for the close; it comes from the server.
    QVERIFY2(received.contains("Content-Length: 10\r\n"), received.constData());
    QVERIFY2(received.endsWith("\r\n\r\n0123"), received.constData());
}

void TestSimHttp::handlerMayStopTheServer()
{
    HttpServer *server = nullptr;
    server = new HttpServer([&server](HttpRequest &) {
        delete server;
        server = nullptr;
        return HttpResponse::text(200, "text/plain", "ok");
    });
    QString error;
    QVERIFY2(server->listenPlain(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    // The port is read before the exchange begins, because the handler deletes the server during
    // it. The response that the handler returns must then not be sent, and the client sees a close
    // without any bytes.
    const QByteArray received = exchangeUntilClosed(server->plainPort(), "GET / HTTP/1.1\r\n\r\n");
    QVERIFY(!server);
    QCOMPARE(received, QByteArray());
}

void TestSimHttp::childStartsOnItsLastStartupLine()
{
    SimulatorChild child(QStringLiteral("/bin/sh"));
    child.setOutput(SimulatorChild::Output::Keep);
    QStringList lines;
    QString error;
    // Returning true ends the startup, so start() comes back at ready and the line after it isn't
    // handed to this function.
    const auto onLine = [&lines](const QString &line) {
        lines << line;
        return line == QLatin1String("ready");
    };
    // exec replaces the shell by sleep, so stop() ends the process that is really running and no
    // sleep is left behind.
    const QString script = QStringLiteral("echo ' first '; echo ready; echo later; exec sleep 60");
    QVERIFY2(child.start({QStringLiteral("-c"), script}, WaitMs, onLine, &error), qPrintable(error));
    QCOMPARE(lines, (QStringList{QStringLiteral("first"), QStringLiteral("ready")}));
    QVERIFY(child.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(child.output().contains("later\n"), WaitMs);
    QVERIFY(child.output().startsWith(" first \nready\n"));
    child.stop();
    QVERIFY(!child.isRunning());
}

void TestSimHttp::childThatDoesNotGetReadyIsReported_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    // The rows fail at different stages: one program runs but ends without the line ready, the
    // other cannot be launched at all, and the message has to tell which.
    QTest::newRow("ends before") << "/bin/sh" << "echo starting; exit 3" << "did not report";
    QTest::newRow("no such program") << "/nonexistent/gv-sim" << QString() << "cannot start";
}

void TestSimHttp::childThatDoesNotGetReadyIsReported()
{
    QFETCH(QString, program);
    QFETCH(QString, script);
    QFETCH(QString, message);
    SimulatorChild child(program);
    QString error;
    const auto onLine = [](const QString &line) { return line == QLatin1String("ready"); };
    QVERIFY(!child.start({QStringLiteral("-c"), script}, WaitMs, onLine, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!child.isRunning());
}

void TestSimHttp::commandLineValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("port") << "port" << "65535" << true;
    // 65535 is the highest value of a quint16; 65536 would wrap to 0 if it were converted without
    // a check.
    QTest::newRow("port too high") << "port" << "65536" << false;
    QTest::newRow("negative port") << "port" << "-1" << false;
    QTest::newRow("port not a number") << "port" << "http" << false;
    QTest::newRow("count") << "count" << "1000" << true;
    QTest::newRow("count too high") << "count" << "1001" << false;
    QTest::newRow("size") << "size" << "640x480" << true;
    QTest::newRow("size at the maximum") << "size" << "1920x1080" << true;
    QTest::newRow("size too wide") << "size" << "1921x1080" << false;
    // The caller passes only a maximum, so the lower bound is parseSizeOption()'s own.
    QTest::newRow("size too small") << "size" << "15x480" << false;
    QTest::newRow("size without height") << "size" << "640x" << false;
    QTest::newRow("size with a star") << "size" << "640*480" << false;
}

void TestSimHttp::commandLineValues()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, valid);

    if (kind == QLatin1String("port")) {
        quint16 port = 0;
        QCOMPARE(Gv::Simulators::parsePortOption(text, &port), valid);
        if (valid)
            QCOMPARE(QString::number(port), text);
    } else if (kind == QLatin1String("count")) {
        // -1 lies outside the permitted 0 to 1000, so finding it again after a refusal shows that
        // the parser left the target alone.
        int count = -1;
        QCOMPARE(Gv::Simulators::parseIntOption(text, 0, 1000, &count), valid);
        QCOMPARE(count, valid ? text.toInt() : -1);
    } else {
        QSize size;
        QCOMPARE(Gv::Simulators::parseSizeOption(text, QSize(1920, 1080), &size), valid);
        if (valid)
            QCOMPARE(Gv::Simulators::sizeOptionText(size), text);
    }
}

QTEST_GUILESS_MAIN(TestSimHttp)
#include "tst_simhttp.moc"
