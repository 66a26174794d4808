/*
 * Tests an RTSP server from the client's side, first inside the test process and at the end as a
 * child process. A test fills an Options value, starts a server with it, then connects a Client
 * that decodes the stream and counts frames, or a HandClient that sends each RTSP request itself.
 * What a test learns comes from frames pulled, from errors or end of stream on the pipeline's bus,
 * and from bytes or status codes read off a socket. The clients' waits have time limits, so a
 * silent server fails a check rather than hanging the run. GStreamer has to be initialised before
 * the first Client is built.
 */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "rtsptestserver.h"
#include "rtsptestserverprocess.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Gv::Simulators::RtspTestServer;
using Gv::Simulators::RtspTestServerProcess;

namespace {

// An RTSP client that decodes to RGB; frames are pulled straight from its appsink.
class Client
{
public:
    // With "udp+tcp", rtspsrc tries UDP first and can fall back to TCP; a test that must know the
    // transport passes just one of them. Playback starts here, so frames may already be waiting at
    // the first pull().
    explicit Client(const QString &url, const QString &protocols = QStringLiteral("udp+tcp"))
    {
        // Both timeouts are in microseconds, so 3000000 is 3 s, well inside the 10 s that tests
        // wait for an error. sync=false hands frames over as soon as they are decoded, and
        // drop=true with max-buffers=4 throws away the oldest, so a test that stops pulling never
        // blocks the pipeline.
        const QByteArray launch = QStringLiteral("rtspsrc name=src location=\"%1\" latency=0 protocols=%2 tcp-timeout=3000000 "
                                                 "timeout=3000000 ! rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! "
                                                 "video/x-raw,format=RGB ! appsink name=sink sync=false max-buffers=4 drop=true")
                                      .arg(url, protocols)
                                      .toUtf8();
        m_pipeline = gst_parse_launch(launch.constData(), nullptr);
        GstElement *sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
        m_sink = GST_APP_SINK(sink);
        // The lookup returned a reference of its own. The pipeline still holds the sink, so m_sink
        // stays valid for as long as m_pipeline does.
        gst_object_unref(sink);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }

    ~Client()
    {
        // The pipeline must reach the NULL state before its last reference goes, because this
        // stops its streaming threads and closes the connection.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }

    // Pulls up to count frames; stops early at an error or the end of the stream.
    int pull(int count, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        int frames = 0;
        // The time is checked between pulls of at most 100 ms, so a call can overrun timeoutMs by
        // about that much. The calling thread blocks without running Qt's event loop, so a server
        // in the same process must do its work on other threads.
        while (frames < count && timer.elapsed() < timeoutMs && !ended()) {
            if (GstSample *sample = gst_app_sink_try_pull_sample(m_sink, 100 * GST_MSECOND)) {
                // The caps and their structure belong to the sample, so they are read before it is
                // released and are not freed here.
                GstStructure *s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
                gst_structure_get_int(s, "width", &width);
                gst_structure_get_int(s, "height", &height);
                gst_sample_unref(sample);
                ++frames;
            }
        }
        return frames;
    }

    // True once the bus has reported an error or the end of the stream.
    bool ended()
    {
        GstBus *bus = gst_element_get_bus(m_pipeline);
        // Popping with a filter discards messages of other types on the way, so this loop empties
        // the bus. If several errors are queued, the text of the last one is kept.
        while (GstMessage *message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                GError *e = nullptr;
                gst_message_parse_error(message, &e, nullptr);
                error = QString::fromUtf8(e->message);
                g_error_free(e);
            } else {
                endOfStream = true;
            }
            // The messages are consumed, so a later call finds an empty bus. This flag is never
            // cleared and keeps the answer true from then on.
            m_ended = true;
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        return m_ended;
    }

    // Waits for an error or the end of the stream, throwing frames away meanwhile. The pull also
    // paces the loop, as it blocks for up to 50 ms when no frame is there. False means that the
    // time ran out first.
    bool waitForEnd(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!ended() && timer.elapsed() < timeoutMs) {
            if (GstSample *sample = gst_app_sink_try_pull_sample(m_sink, 50 * GST_MSECOND))
                gst_sample_unref(sample);
        }
        return m_ended;
    }

    // Size of the last frame pulled, 0 until there is one.
    int width = 0;
    int height = 0;
    // Stays empty when the stream merely ends, so a test can tell a refusal from a normal end.
    QString error;
    bool endOfStream = false;

private:
    GstElement *m_pipeline = nullptr;
    // Borrowed from m_pipeline and not released separately.
    GstAppSink *m_sink = nullptr;
    bool m_ended = false;
};

// Whether something listens on the loopback port now.
bool acceptsConnections(quint16 port)
{
    // SOCK_CLOEXEC keeps the descriptor from leaking into a program started meanwhile. A failure
    // to create the socket counts as nobody listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Speaks RTSP by hand over one TCP connection, so that a test decides how long each step takes.
class HandClient
{
public:
    // Only begins to connect. QTcpSocket queues what request() writes until the connection stands,
    // so no wait is needed here.
    explicit HandClient(const QString &url)
        : m_url(url.toUtf8())
    {
        m_socket.connectToHost(QHostAddress::LocalHost, QUrl(url).port());
    }

    // Sends one request and waits for its answer's head; the answer's status code, or 0.
    int request(const QByteArray &method, const QByteArray &url, const QByteArray &headers = QByteArray())
    {
        // CSeq starts at 1 and grows with each request. The Session line appears once an answer
        // has named a session, which ties PLAY to the SETUP before it. Each line in headers must
        // bring its own CR LF, since only the closing empty line is added after them.
        const QByteArray text = method + ' ' + url + " RTSP/1.0\r\nCSeq: " + QByteArray::number(++m_sequence)
                                + "\r\n" + (m_session.isEmpty() ? QByteArray() : "Session: " + m_session + "\r\n")
                                + headers + "\r\n";
        m_socket.write(text);
        QElapsedTimer timer;
        timer.start();
        int end = -1;
        // An empty line ends the head. The 10 s cover head and body together, as the same timer
        // runs on below.
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0 && timer.elapsed() < 10000) {
            m_socket.waitForReadyRead(100);
            m_buffer += m_socket.readAll();
        }
        if (end < 0)
            return 0;
        const QByteArray head = m_buffer.left(end);
        int length = 0;
        // Splitting at LF leaves a CR on each line, which trimmed() removes. Header names are
        // compared in lower case because their case does not matter.
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:"))
                length = trimmed.mid(15).trimmed().toInt();
            // The server may add parameters: "abc;timeout=60" must be sent back as "abc".
            if (trimmed.toLower().startsWith("session:"))
                m_session = trimmed.mid(8).trimmed().split(';').first();
            if (trimmed.toLower().startsWith("content-base:"))
                m_base = trimmed.mid(13).trimmed();
        }
        // The 4 is the empty line's CR LF CR LF. With a head of 100 bytes and a length of 50, the
        // answer is complete at 154 bytes.
        while (m_buffer.size() < end + 4 + length && timer.elapsed() < 10000) {
            m_socket.waitForReadyRead(100);
            m_buffer += m_socket.readAll();
        }
        m_body = m_buffer.mid(end + 4, length);
        // Removes just this answer. Stream data that arrived right behind the answer to PLAY stays
        // in the buffer, and receive() counts it.
        m_buffer.remove(0, end + 4 + length);
        // "RTSP/1.0 200 OK" splits at the spaces, and the second part is the status.
        const QList<QByteArray> status = head.left(head.indexOf('\r')).split(' ');
        return status.size() > 1 ? status.at(1).toInt() : 0;
    }

    // Must come before setupAndPlay(), which reads the description from m_body and the base
    // address from m_base.
    int describe() { return request("DESCRIBE", m_url, "Accept: application/sdp\r\n"); }

    // SETUP of the first stream the description names, interleaved on this connection, then PLAY.
    int setupAndPlay()
    {
        QByteArray control;
        for (const QByteArray &line : m_body.split('\n')) {
            // "a=control:*" stands for the whole session, not for a stream that can be set up. The
            // prefix is 10 characters long.
            if (line.trimmed().startsWith("a=control:") && line.trimmed() != "a=control:*")
                control = line.trimmed().mid(10);
        }
        // A control value may be a full address or relative. A relative one such as "stream=0" is
        // appended to the Content-Base, or to the requested URL and a slash if the server sent
        // none.
        const QByteArray streamUrl = control.startsWith("rtsp://") ? control
                                     : (m_base.isEmpty() ? m_url + '/' : m_base) + control;
        // Channels 0 and 1 carry RTP and RTCP on the RTSP connection itself, so receive() sees the
        // stream without opening further sockets. When SETUP fails its status is returned, and
        // PLAY is not sent.
        const int setup = request("SETUP", streamUrl, "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
        if (setup != 200)
            return setup;
        return request("PLAY", m_base.isEmpty() ? m_url : m_base, "Range: npt=0-\r\n");
    }

    // Bytes that come within timeoutMs, or until the server closes the connection.
    qint64 receive(int timeoutMs)
    {
        // Begins with what request() read beyond its last answer, then empties the buffer so that
        // the next call does not count those bytes again.
        qint64 bytes = m_buffer.size();
        m_buffer.clear();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && m_socket.state() == QAbstractSocket::ConnectedState) {
            m_socket.waitForReadyRead(100);
            bytes += m_socket.readAll().size();
        }
        return bytes;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_url;
    QByteArray m_base;
    QByteArray m_session;
    QByteArray m_buffer;
    QByteArray m_body;
    int m_sequence = 0;
};

// At 30 frames a second, the five frames many tests ask for are about 170 ms of video, far below
// their 10 s limit.
RtspTestServer::Options smallOptions()
{
    RtspTestServer::Options options;
    options.width = 160;
    options.height = 120;
    options.frameRate = 30;
    return options;
}

// toString() keeps the password in the text, which the client needs in order to log in.
QString withCredentials(const QString &url, const QString &user, const QString &password)
{
    QUrl u(url);
    u.setUserName(user);
    u.setPassword(password);
    return u.toString();
}

} // namespace

// Servers and clients are locals of the test functions, so tests share no server. A client is
// declared after its server and is therefore destroyed first.
class TestRtspTestServer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, and so before any pipeline is parsed.
    void initTestCase() { gst_init(nullptr, nullptr); }

    void servesEveryMountOnAFreeLoopbackPort()
    {
        RtspTestServer::Options options = smallOptions();
        // The second path has no leading slash on purpose: its URL is compared below and must come
        // out with one.
        options.mountPaths = QStringList{QStringLiteral("/stream"), QStringLiteral("cam0_0"), QStringLiteral("/liveRTSP/av2")};
        RtspTestServer server(options);
        // Capturing has to begin before start(), because the log is then searched for the server's
        // first URL.
        GvTest::LogCapture log;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.port() > 0);
        const QStringList urls = server.urls();
        QCOMPARE(urls.size(), 3);
        QCOMPARE(urls.at(1), QStringLiteral("rtsp://127.0.0.1:%1/cam0_0").arg(server.port()));
        QVERIFY(log.contains(urls.at(0)));
        for (const QString &url : urls) {
            Client client(url);
            QVERIFY2(client.pull(5, 10000) == 5, qPrintable(url + QLatin1Char(' ') + client.error));
            QCOMPARE(client.width, 160);
            QCOMPARE(client.height, 120);
        }
        // A minimum rather than an exact count, since rtspsrc may begin again when it changes from
        // UDP to TCP.
        QVERIFY(server.playRequests() >= 3);

        Client missing(server.url(QStringLiteral("/nothing")));
        QVERIFY(missing.waitForEnd(10000));
        QVERIFY(!missing.error.isEmpty());
        server.stop();
        QVERIFY(!server.isRunning());
    }

    void basicAuthentication_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("plays");
        QTest::newRow("right credentials") << "YQ" << "6093" << true;
        QTest::newRow("wrong password") << "YQ" << "6094" << false;
        QTest::newRow("no credentials") << "" << "" << false;
    }

    void basicAuthentication()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, plays);
        RtspTestServer::Options options = smallOptions();
        options.userName = QStringLiteral("YQ");
        options.password = QStringLiteral("6093");
        RtspTestServer server(options);
        QVERIFY(server.start());
        // The server's own URL must not reveal the password, so withCredentials() adds it for the
        // client.
        QVERIFY(!server.url().contains(QLatin1String("6093")));
        Client client(user.isEmpty() ? server.url() : withCredentials(server.url(), user, password));
        if (plays) {
            QVERIFY2(client.pull(5, 10000) == 5, qPrintable(client.error));
        } else {
            QVERIFY(client.waitForEnd(10000));
            // The text shows that the login was refused. A timeout or a lost connection would also
            // end the client, but with another message.
            QVERIFY2(client.error.contains(QLatin1String("Unauthorized"), Qt::CaseInsensitive), qPrintable(client.error));
        }
    }

    void tcpOnlyRefusesUdp()
    {
        RtspTestServer::Options options = smallOptions();
        options.tcpOnly = true;
        RtspTestServer server(options);
        QVERIFY(server.start());
        // With UDP as its only choice the client cannot fall back, so the refusal surfaces as an
        // error.
        Client udp(server.url(), QStringLiteral("udp"));
        QVERIFY(udp.waitForEnd(10000));
        QVERIFY(!udp.error.isEmpty());
        Client tcp(server.url(), QStringLiteral("tcp"));
        QVERIFY2(tcp.pull(5, 10000) == 5, qPrintable(tcp.error));
    }

    void cutAfterEndsTheStream_data()
    {
        QTest::addColumn<QString>("protocols");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("udp") << "udp";
    }

    void cutAfterEndsTheStream()
    {
        QFETCH(QString, protocols);
        RtspTestServer::Options options = smallOptions();
        options.cutAfterSeconds = 2;
        RtspTestServer server(options);
        QVERIFY(server.start());
        Client client(server.url(), protocols);
        QVERIFY(client.pull(5, 10000) == 5);
        QElapsedTimer timer;
        timer.start();
        // Frames stop: the client sees the end or an error, or at least no frames any more.
        client.pull(1000, 6000);
        // 1000 frames last over 33 s at this rate, so the pull above ends through the cut at 2 s
        // or after its own 6 s. Frames arriving in the next 1.5 s without an end having been seen
        // mean that the stream was not cut.
        const int late = client.pull(5, 1500);
        QVERIFY2(client.ended() || late == 0, qPrintable(QString::number(late)));
        // The two pulls take at most about 7.5 s together, which leaves some slack.
        QVERIFY(timer.elapsed() < 9000);
    }

    // The seconds count from when the stream plays: a client slow to set up still gets them.
    void cutAfterCountsFromPlay()
    {
        RtspTestServer::Options options = smallOptions();
        options.cutAfterSeconds = 2;
        RtspTestServer server(options);
        QVERIFY(server.start());
        HandClient client(server.url());
        QCOMPARE(client.describe(), 200);
        // Longer than the 2 s limit: a count that began at DESCRIBE would be over before PLAY.
        QTest::qWait(2500);
        QCOMPARE(client.setupAndPlay(), 200);
        // One second lies within the two that the stream is allowed, so data must flow.
        QVERIFY2(client.receive(1000) > 1000, "no stream after a slow set-up");
        // And it is still cut.
        QVERIFY(GvTest::waitUntil([&] { return client.receive(200) == 0; }, 8000));
    }

    void stopAndResumeServing()
    {
        RtspTestServer server(smallOptions());
        QVERIFY(server.start());
        const quint16 port = server.port();
        {
            Client client(server.url(), QStringLiteral("tcp"));
            QVERIFY(client.pull(3, 10000) == 3);
            server.stopServing();
            QVERIFY(!server.isServing());
            client.pull(1000, 2000);
            // The pull above has 2 s to use up frames still on their way. After that nothing may
            // arrive.
            QCOMPARE(client.pull(3, 1500), 0);
        }
        {
            Client refused(server.url());
            QVERIFY(refused.waitForEnd(10000));
            QVERIFY(!refused.error.isEmpty());
        }
        QVERIFY(server.resumeServing());
        // Clients keep using the old URL, so serving has to resume on the same port.
        QCOMPARE(server.port(), port);
        Client again(server.url());
        QVERIFY2(again.pull(3, 10000) == 3, qPrintable(again.error));
    }

    void corruptPayloadStillFlows()
    {
        RtspTestServer::Options options = smallOptions();
        options.corruptPayload = true;
        RtspTestServer server(options);
        QVERIFY(server.start());
        // TCP rules out lost packets as a second cause of damage.
        Client client(server.url(), QStringLiteral("tcp"));
        // The decoder conceals what it can; data keeps arriving and nothing hangs.
        client.pull(5, 5000);
        // One PLAY shows that the session was set up normally although its payload is damaged.
        QVERIFY(server.playRequests() == 1);
        // Switched while the client is connected. Either the picture recovers or the decoder has
        // already given up, and both are accepted.
        server.setCorruptPayload(false);
        QVERIFY2(client.pull(5, 10000) == 5 || client.ended(), qPrintable(client.error));
    }

    void argumentsRoundTrip()
    {
        RtspTestServer::Options options;
        options.port = 8554;
        options.mountPaths = QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
        options.width = 1920;
        options.height = 1080;
        options.frameRate = 30;
        options.userName = QStringLiteral("user");
        options.password = QStringLiteral("secret");
        options.tcpOnly = true;
        options.cutAfterSeconds = 3;
        options.corruptPayload = true;
        const QStringList arguments = RtspTestServer::toArguments(options);
        // Other processes can read a command line, so the password must stay out of it. For that
        // reason the parsed password is not compared below.
        QVERIFY(!arguments.contains(QStringLiteral("secret")));
        RtspTestServer::Options parsed;
        // Starts as true so that parsing has to clear it.
        bool help = true;
        QString error;
        QVERIFY2(RtspTestServer::parseArguments(arguments, parsed, &help, &error), qPrintable(error));
        QVERIFY(!help);
        QCOMPARE(parsed.port, options.port);
        QCOMPARE(parsed.mountPaths, options.mountPaths);
        QCOMPARE(parsed.width, 1920);
        QCOMPARE(parsed.height, 1080);
        QCOMPARE(parsed.userName, options.userName);
        QVERIFY(parsed.tcpOnly && parsed.corruptPayload);
        QCOMPARE(parsed.cutAfterSeconds, 3);

        // The first three are well-formed options with values out of range, a port for instance
        // ending at 65535. The last is an unknown option.
        for (const QStringList &bad : {QStringList{QStringLiteral("--size"), QStringLiteral("4000x3000")},
                                       QStringList{QStringLiteral("--framerate"), QStringLiteral("0")},
                                       QStringList{QStringLiteral("--port"), QStringLiteral("70000")},
                                       QStringList{QStringLiteral("--bogus")}}) {
            QVERIFY(!RtspTestServer::parseArguments(bad, parsed, &help, &error));
            QVERIFY(!error.isEmpty());
        }
        // Asking for help counts as success and is reported through the flag alone.
        QVERIFY(RtspTestServer::parseArguments({QStringLiteral("--help")}, parsed, &help, &error));
        QVERIFY(help);
        QVERIFY(RtspTestServer::helpText().contains(QLatin1String("--cut-after")));
    }

    void runsAsAChildProcess()
    {
        QProcess help;
        // Shows first that the program can be found, starts and exits by itself, before the longer
        // part relies on it.
        help.start(RtspTestServerProcess::defaultProgram(), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(10000));
        QCOMPARE(help.exitCode(), 0);
        QVERIFY(help.readAllStandardOutput().contains("--tcp-only"));

        RtspTestServer::Options options = smallOptions();
        options.mountPaths = QStringList{QStringLiteral("/stream"), QStringLiteral("/0")};
        options.userName = QStringLiteral("YQ");
        options.password = QStringLiteral("6093");
        RtspTestServerProcess process;
        QString error;
        QVERIFY2(process.start(options, 15000, &error), qPrintable(error));
        QCOMPARE(process.urls().size(), 2);
        QCOMPARE(process.url(), QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(process.port()));
        {
            // Using the second mount with a login shows that both the mount list and the
            // credentials reached the child.
            Client client(withCredentials(process.urls().at(1), options.userName, options.password));
            QVERIFY2(client.pull(5, 10000) == 5, qPrintable(client.error));
        }
        // The signals take effect when the child gets to them: its listening socket says when.
        process.stopServing();
        QVERIFY(GvTest::waitUntil([&] { return !acceptsConnections(process.port()); }, 20000));
        {
            Client refused(process.url());
            QVERIFY(refused.waitForEnd(10000));
        }
        process.resumeServing();
        // A client that connected before the child listens again would be refused and end at once,
        // so the port is probed first.
        QVERIFY(GvTest::waitUntil([&] { return acceptsConnections(process.port()); }, 20000));
        {
            Client client(withCredentials(process.url(), options.userName, options.password));
            QVERIFY2(client.pull(3, 10000) == 3, qPrintable(client.error));
        }
        process.stop();
        QVERIFY(!process.isRunning());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included after it
// holds the meta-object code for the class defined above.
QTEST_GUILESS_MAIN(TestRtspTestServer)
#include "tst_rtsptestserver.moc"
