/*
 * Runs the board simulator on loopback ports and checks it from outside, as a client would: over
 * HTTP with Qt's network classes or a raw socket, over RTSP with a GStreamer pipeline, and as a
 * separate child program. Rows come from a _data function, and the function of the same name runs
 * once for each row, so no board state carries over between rows. Requests pass through
 * sendRequest and waitFor, which turn a network reply into a plain Reply. The tests then compare
 * that answer with the simulator's own view: its mode, its state object, its stream and its
 * request log. Faults and accepted credentials are set before start through the options, or at run
 * time through the admin port.
 */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "boardstream.h"
#include "encoderboardprocess.h"
#include "encoderboardsimulator.h"
#include "encoderoverlay.h"
#include "testsupport.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using Gv::Simulators::BoardStream;
using Gv::Simulators::CgiAccept;
using Gv::Simulators::EncoderBoardFaults;
using Gv::Simulators::EncoderBoardKind;
using Gv::Simulators::EncoderBoardOptions;
using Gv::Simulators::EncoderBoardProcess;
using Gv::Simulators::EncoderBoardSimulator;

namespace {

// Limit for one request. Reaching it raises no failure here: waitFor then returns a Reply whose
// finished flag is false, and the calling test has to notice.
constexpr int ReplyTimeoutMs = 10000;

// A copy of what the tests need from a network reply. It outlives the QNetworkReply, which waitFor
// hands over for deletion.
struct Reply
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no HTTP status arrived, for example when the connection was closed without an
    // answer.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // Counted from the call of waitFor, not from the sending of the request, so the two calls must
    // follow each other closely for the figure to mean anything.
    qint64 elapsedMs = 0;
    bool finished = false;

    // A body that does not parse gives an empty object, the same as a body of {}. A test that
    // cares about the difference has to parse the body itself, as jsonRoutes does.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// A plain client that sets the request attributes the tablet sets on every board request.
QNetworkRequest boardRequest(const QUrl &url, const QByteArray &contentType = QByteArray())
{
    // The bodies in these tests are byte arrays, so Qt knows their length even though it is told
    // not to buffer the upload.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Tests count log entries, so a request must reach the board and must not be answered from a
    // cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // With no type given the header is left out, as for a GET without a body.
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return request;
}

// Starts the request and returns at once. The caller owns the reply: it either gives it to
// waitFor, which frees it, or aborts and deletes it, as the unanswered case in faultSwitches does.
// A custom request lets one path serve GET, PUT, POST and DELETE, with or without a body.
QNetworkReply *sendRequest(QNetworkAccessManager &manager, const QByteArray &method, const QUrl &url,
                           const QByteArray &body = QByteArray(), const QByteArray &contentType = QByteArray())
{
    return manager.sendCustomRequest(boardRequest(url, contentType), method, body);
}

// Waits for the reply, copies it and gives it up for deletion. The wait runs the event loop, so
// network objects that live in this thread go on working meanwhile. The pointer must not be used
// after this call.
Reply waitFor(QNetworkReply *reply, int timeoutMs = ReplyTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    Reply result;
    // A reply that has already finished will not emit the signal again, so waiting on it would use
    // up the whole timeout.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(timeoutMs);
    }
    // Asked of the reply itself and not taken from the wait, so it is right for both paths:
    // finished before the wait, or during it.
    result.finished = reply->isFinished();
    result.elapsedMs = timer.elapsed();
    result.error = reply->error();
    // Without a received status the attribute is invalid and toInt gives 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Deletion waits for the event loop, and everything needed has been copied by now.
    reply->deleteLater();
    return result;
}

// Sends and waits in one step, for requests that are expected to end within ReplyTimeoutMs.
Reply send(QNetworkAccessManager &manager, const QByteArray &method, const QUrl &url,
           const QByteArray &body = QByteArray(), const QByteArray &contentType = QByteArray())
{
    return waitFor(sendRequest(manager, method, url, body, contentType));
}

// Qt keeps the keys of a JSON object sorted, so equal objects give equal bytes whatever order they
// were filled in.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds one entry of an overlay request. The board answers with a list in which the result at
// position n belongs to the command at position n.
QJsonObject command(const QString &name, const QJsonObject &params)
{
    return QJsonObject{{QStringLiteral("command"), name}, {QStringLiteral("params"), params}};
}

QByteArray commands(const QJsonArray &list)
{
    return compact(QJsonObject{{QStringLiteral("commands"), list}});
}

// A complete and valid set of parameters for create_text. Tests for refusals start from it and
// spoil a single field, so the refusal can only come from that field. The position is in pixels,
// and the board works out row and column from it.
QJsonObject textParams(int x, int y, const QString &text)
{
    return QJsonObject{{"x", x},
                       {"y", y},
                       {"z", 1},
                       {"font", "Inconsolata"},
                       {"font_size", 64},
                       {"text_color", "#ffffffff"},
                       {"background_color", "#80000000"},
                       {"visible", true},
                       {"text", text}};
}

// Encodes a real picture, because the board reads the picture's type and size from this data.
QString pngBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // QImage can only save to a device that is open for writing. The bytes land in png, which is
    // therefore read only after the save.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// The size is not a parameter of its own; it travels only inside the PNG. A picture of 40 by 24 is
// accepted and one of 37 by 21 is refused, since the sides must be multiples of 4.
QJsonObject imageParams(int width, int height)
{
    return QJsonObject{{"x", 22}, {"y", 22}, {"z", 0}, {"visible", true}, {"fill_color", "#FFFFFFFF"},
                       {"data", pngBase64(width, height)}};
}

// What an RTSP client sees of a stream: the picture size and rate its H.264 parser reports.
struct StreamCaps
{
    // Zero means that no picture has been seen yet, and probeStream keeps polling while it is
    // zero.
    int width = 0;
    int height = 0;
    // The rate is a fraction, such as 30/1. Both parts stay 0 if the caps carry none, so callers
    // raise the denominator to at least 1 before they divide.
    int rateNumerator = 0;
    int rateDenominator = 0;
    // Empty exactly when a picture arrived and no pipeline error was read, so callers can test
    // this field alone.
    QString error;
};

// Plays the stream until the first picture, the first pipeline error or the timeout, whichever
// comes first. GStreamer must be initialised before this. The polling does not run Qt's event
// loop, so anything that depends on this thread's loop, such as a pending restart timer, stands
// still during a probe.
StreamCaps probeStream(const QString &url, int timeoutMs = 15000)
{
    StreamCaps caps;
    // TCP keeps the media inside the RTSP connection, so no UDP ports are involved. The
    // tcp-timeout is in microseconds, here 5 seconds. The sink ignores the clock and drops old
    // buffers beyond two, so it neither delays the first picture nor blocks the pipeline.
    const QByteArray launch = QStringLiteral("rtspsrc location=\"%1\" latency=0 protocols=tcp tcp-timeout=5000000 ! "
                                             "rtph264depay ! h264parse ! appsink name=sink sync=false max-buffers=2 "
                                             "drop=true")
                                  .arg(url)
                                  .toUtf8();
    GstElement *pipeline = gst_parse_launch(launch.constData(), nullptr);
    // This call and the one for the bus each return a new reference, which is why both are
    // released separately at the end.
    GstElement *sinkElement = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstBus *bus = gst_element_get_bus(pipeline);
    // The change of state goes on in the background. A failure to connect shows up later as an
    // error message on the bus, where the loop looks for it.
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    QElapsedTimer timer;
    timer.start();
    // Each turn waits at most about 100 ms for a picture before it looks at the bus, so the
    // timeout can be overrun by roughly one turn.
    while (timer.elapsed() < timeoutMs && caps.width == 0 && caps.error.isEmpty()) {
        if (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sinkElement), 100 * GST_MSECOND)) {
            // The caps and their structure belong to the sample, so the values are copied out
            // before the sample is released.
            const GstStructure *structure = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
            gst_structure_get_int(structure, "width", &caps.width);
            gst_structure_get_int(structure, "height", &caps.height);
            gst_structure_get_fraction(structure, "framerate", &caps.rateNumerator, &caps.rateDenominator);
            gst_sample_unref(sample);
        }
        // Does not wait. Messages of other kinds that lie before the error are discarded, which
        // does no harm since nothing else reads this bus.
        if (GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            // The text is copied because the error is freed on the next line.
            caps.error = QString::fromUtf8(error->message);
            g_error_free(error);
            gst_message_unref(message);
        }
    }
    // Running out of time is reported in the same field as a pipeline error, so silence is not
    // mistaken for success.
    if (caps.width == 0 && caps.error.isEmpty())
        caps.error = QStringLiteral("no picture within %1 ms").arg(timeoutMs);
    // A pipeline has to be back in the NULL state before its last reference goes, or GStreamer
    // complains and its threads may still be running.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sinkElement);
    gst_object_unref(pipeline);
    return caps;
}

// Options for tests that only need HTTP. No RTSP stream is served, so the stream addresses are
// empty and the peer map has no stream entries, but modes still change and restarts are still
// counted. The short delay keeps a restart from slowing the tests.
EncoderBoardOptions quietOptions()
{
    EncoderBoardOptions options;
    options.streams = false;
    options.restartDelayMs = 100;
    return options;
}

// The path must begin with a slash and may carry a query, as in /asp-get/fwvmdget.asp?FwModId=0;
// QUrl separates the two when it parses the text.
QUrl urlOf(quint16 port, const QString &path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

// Answers the board's challenges the way the tablet does: the first pair, then the second, then
// no more credentials.
class ChallengeAnswerer : public QObject
{
public:
    // Must be created before the manager's first request. The options are copied into the handler,
    // so later changes to them have no effect, and the connection ends when this object is
    // destroyed.
    ChallengeAnswerer(QNetworkAccessManager &manager, const EncoderBoardOptions &options)
    {
        connect(&manager, &QNetworkAccessManager::authenticationRequired, this,
                [this, options](QNetworkReply *, QAuthenticator *authenticator) {
                    // The count runs for the life of this object and not per request. To start
                    // again with the first pair, a test makes a new manager and a new answerer. At
                    // a third challenge nothing is filled in, and Qt then ends the request with
                    // the 401.
                    ++challenges;
                    if (challenges == 1) {
                        authenticator->setUser(options.firstCredentials.user);
                        authenticator->setPassword(options.firstCredentials.password);
                    } else if (challenges == 2) {
                        authenticator->setUser(options.secondCredentials.user);
                        authenticator->setPassword(options.secondCredentials.password);
                    }
                });
    }
    // Read by the tests to see how many times credentials were asked for, including the time when
    // none were left to give.
    int challenges = 0;
};

// Keeps the log's order, so first() and last() on the result are the oldest and the newest request
// for exactly that path.
QJsonArray logOf(const EncoderBoardSimulator &board, const QString &path)
{
    QJsonArray entries;
    for (const QJsonValue &entry : board.requestLog()) {
        if (entry.toObject().value(QLatin1String("path")).toString() == path)
            entries.append(entry);
    }
    return entries;
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the table for the slot of the same name. A test function and its table must agree
// on column names and types, because QFETCH looks them up by both at run time.
class TestEncoderBoardSimulator : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, since both probeStream and the served streams need GStreamer to
    // be initialised.
    void initTestCase() { gst_init(nullptr, nullptr); }

    void peerMapLeadsEveryFixedAddressHere();
    void jsonRoutes_data();
    void jsonRoutes();
    void settingsChangeRestartsTheStreamAtTheNewSize_data();
    void settingsChangeRestartsTheStreamAtTheNewSize();
    void overlayCommandResults_data();
    void overlayCommandResults();
    void overlayObjectsAreStoredWithTheirPlaces();
    void cgiPages_data();
    void cgiPages();
    void cgiSettingsForm_data();
    void cgiSettingsForm();
    void cgiAuthentication_data();
    void cgiAuthentication();
    void faultSwitches_data();
    void faultSwitches();
    void restartThatNeverComesBack_data();
    void restartThatNeverComesBack();
    void adminRoutesRefuseWhatTheyCannotDo_data();
    void adminRoutesRefuseWhatTheyCannotDo();
    void commandLine_data();
    void commandLine();
    void httpFraming_data();
    void httpFraming();
    void programAsChildProcess();
    void programHelpAndRefusals();
};

// The peer map translates the boards' fixed addresses into the loopback ports in use. With both
// boards and their streams on it has four entries, two for HTTP and two for RTSP; with one board
// and no streams it has one.
void TestEncoderBoardSimulator::peerMapLeadsEveryFixedAddressHere()
{
    // Starts from the default options and not from quietOptions, because the stream entries exist
    // only while streams are served.
    EncoderBoardOptions options;
    options.restartDelayMs = 100;
    EncoderBoardSimulator board(options);
    QString error;
    QVERIFY2(board.start(&error), qPrintable(error));
    const QString map = board.peerMap();
    QVERIFY(map.contains(QStringLiteral("192.168.16.254:5002=127.0.0.1:%1").arg(board.jsonPort())));
    QVERIFY(map.contains(QStringLiteral("192.168.16.1:80=127.0.0.1:%1").arg(board.cgiPort())));
    QCOMPARE(QUrl(board.jsonStreamUrl()).path(), QStringLiteral("/stream"));
    QCOMPARE(QUrl(board.cgiStreamUrl()).path(), QStringLiteral("/cam0_0"));
    // A stream has a port of its own, different from the HTTP port, so the expected number is
    // taken from the stream's address.
    QVERIFY(map.contains(QStringLiteral("192.168.16.254:9001=127.0.0.1:%1").arg(QUrl(board.jsonStreamUrl()).port())));
    QVERIFY(map.contains(QStringLiteral("192.168.16.1:554=127.0.0.1:%1").arg(QUrl(board.cgiStreamUrl()).port())));
    // The map is printed as an assignment and must stay the last of the listening lines.
    QCOMPARE(board.listeningLines().last(), QStringLiteral("GV_PEER_MAP=") + map);

    EncoderBoardOptions jsonOnly = quietOptions();
    jsonOnly.cgiBoard = false;
    EncoderBoardSimulator single(jsonOnly);
    QVERIFY(single.start());
    // Compared as a whole and not with contains, so a stray separator or an entry for the disabled
    // board would fail.
    QCOMPARE(single.peerMap(), QStringLiteral("192.168.16.254:5002=127.0.0.1:%1").arg(single.jsonPort()));
    QCOMPARE(single.state().value("cgi").toObject().value("enabled").toBool(), false);
}

// Rows that are refused expect 720p@30fps afterwards, the mode a new board starts in, which shows
// that a refusal changes nothing.
void TestEncoderBoardSimulator::jsonRoutes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("modeAfter");

    const QString settings = QStringLiteral("/api/1/videostream/settings");
    QTest::newRow("read settings") << QByteArray("GET") << settings << QByteArray() << 200 << "720p@30fps";
    QTest::newRow("write a mode") << QByteArray("PUT") << settings << QByteArray(R"({"new_config":"1080p@25fps"})")
                                  << 200 << "1080p@25fps";
    QTest::newRow("write 29.97") << QByteArray("PUT") << settings << QByteArray(R"({"new_config":"720p@29.97fps"})")
                                 << 200 << "720p@29.97fps";
    // Differs from the valid row only in the capital P.
    QTest::newRow("names are case-exact") << QByteArray("PUT") << settings
                                          << QByteArray(R"({"new_config":"1080P@25fps"})") << 400 << "720p@30fps";
    QTest::newRow("empty name") << QByteArray("PUT") << settings << QByteArray(R"({"new_config":""})") << 400
                                << "720p@30fps";
    QTest::newRow("not JSON") << QByteArray("PUT") << settings << QByteArray("new_config=PAL@25fps") << 400
                              << "720p@30fps";
    // The body is valid on purpose. jsonRoutes sends a form content type when 415 is expected, so
    // the type alone causes the refusal.
    QTest::newRow("settings as a form") << QByteArray("PUT") << settings << QByteArray(R"({"new_config":"PAL@25fps"})")
                                        << 415 << "720p@30fps";
    QTest::newRow("version by POST") << QByteArray("POST") << "/api/version" << QByteArray() << 405 << "720p@30fps";
    QTest::newRow("unknown route") << QByteArray("GET") << "/api/2/videostream/settings" << QByteArray() << 404
                                   << "720p@30fps";
    QTest::newRow("overlay without commands") << QByteArray("POST") << "/api/1/videooverlay" << QByteArray("{}")
                                              << 400 << "720p@30fps";
}

// Sends the row's request and then a version request to the same board. The second shows that the
// board still answers after a refusal, and it gives the log a second entry to check order and
// numbering.
void TestEncoderBoardSimulator::jsonRoutes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, modeAfter);

    EncoderBoardSimulator board(quietOptions());
    QVERIFY(board.start());
    QNetworkAccessManager manager;
    // The table has no column for the content type; it follows from the row. An expected 415 means
    // the form type, an empty body means none, and the rest are sent as JSON.
    const QByteArray contentType = status == 415 ? QByteArray("application/x-www-form-urlencoded")
                                  : body.isEmpty() ? QByteArray()
                                                   : QByteArray("application/json");
    const Reply reply = send(manager, method, urlOf(board.jsonPort(), path), body, contentType);
    QCOMPARE(reply.status, status);
    // Refusals are JSON too, so a client can parse an answer whatever its status.
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    // Parsed directly, because Reply::json() would turn a broken body into an empty object and
    // hide the fault.
    QVERIFY2(!QJsonDocument::fromJson(reply.body).isNull(), reply.body.constData());
    QCOMPARE(board.jsonMode(), modeAfter);
    if (method == "GET" && status == 200)
        QCOMPARE(reply.json().value("current_config").toString(), modeAfter);

    const Reply version = send(manager, "GET", urlOf(board.jsonPort(), "/api/version"));
    QCOMPARE(version.status, 200);
    // The version is the text "1" and not the number 1; the no-api-version-1 fault in
    // faultSwitches relies on that difference.
    QCOMPARE(version.json().value("supported_api_versions").toArray(), QJsonArray{"1"});
    for (const char *key : {"platform", "platform_version", "api_revision"})
        QVERIFY2(version.json().value(QLatin1String(key)).isString(), key);

    // The log holds both requests in order, with what was sent and answered.
    const QJsonArray log = board.requestLog();
    // Exactly two, which also shows that the JSON board asks for no credentials: a challenge would
    // have added an entry.
    QCOMPARE(log.size(), 2);
    const QJsonObject first = log.at(0).toObject();
    QCOMPARE(first.value("board").toString(), QStringLiteral("json"));
    QCOMPARE(first.value("method").toString(), QString::fromLatin1(method));
    QCOMPARE(first.value("path").toString(), path);
    QCOMPARE(first.value("body").toString(), QString::fromUtf8(body));
    QCOMPARE(first.value("status").toInt(), status);
    QCOMPARE(first.value("answer").toString(), QStringLiteral("sent"));
    // Only the step between the numbers is checked, not the number the log starts with.
    QCOMPARE(log.at(1).toObject().value("seq").toInt(), first.value("seq").toInt() + 1);
    // The log stores header names in lower case, whatever spelling the client sent.
    if (!body.isEmpty())
        QCOMPARE(first.value("headers").toObject().value("content-type").toString(), QString::fromLatin1(contentType));
}

// The rate is in whole frames per second. The firmware is empty for the JSON rows, where the CGI
// board is switched off.
void TestEncoderBoardSimulator::settingsChangeRestartsTheStreamAtTheNewSize_data()
{
    QTest::addColumn<bool>("jsonBoard");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rate");

    QTest::newRow("JSON board to 1080p25") << true << QString() << QByteArray(R"({"new_config":"1080p@25fps"})")
                                           << "1080p@25fps" << 1920 << 1080 << 25;
    QTest::newRow("JSON board to PAL") << true << QString() << QByteArray(R"({"new_config":"PAL@25fps"})")
                                       << "PAL@25fps" << 720 << 576 << 25;
    // 4.28 names 1080p with image size 8, the other firmware with 9.
    QTest::newRow("CGI board 4.28 to 1080p15")
        << false << "4.28-0015"
        << QByteArray("AudioInstalled=0&OsdTimeStamp=0&FrameRate0=11&ImgSize0=8&CodecType0=2&FwModId=0&FwCgiVer=0x0001")
        << "1080p@15fps" << 1920 << 1080 << 15;
    // The same fields mean different things to this firmware: frame rate code 0 stands for 30
    // frames per second and size code 9 for 1080p.
    QTest::newRow("CGI board 4.26 to 1080p30")
        << false << "4.26-0003"
        << QByteArray("AudioInstalled=0&OsdTimeStamp=0&FrameRate0=0&ImgSize0=9&CodecType0=2&FwModId=0&FwCgiVer=0x0001")
        << "1080p@30fps" << 1920 << 1080 << 30;
}

// Measures the real stream before and after a change of mode, so it proves more than the mode
// name: the encoder must deliver the new size and rate at the unchanged address.
void TestEncoderBoardSimulator::settingsChangeRestartsTheStreamAtTheNewSize()
{
    QFETCH(bool, jsonBoard);
    QFETCH(QString, firmware);
    QFETCH(QByteArray, change);
    QFETCH(QString, mode);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rate);

    EncoderBoardOptions options;
    // Exactly one board runs per row, so only one stream has to be encoded.
    options.jsonBoard = jsonBoard;
    options.cgiBoard = !jsonBoard;
    options.cgiFirmware = firmware;
    options.restartDelayMs = 300;
    EncoderBoardSimulator board(options);
    QString error;
    QVERIFY2(board.start(&error), qPrintable(error));
    // This pointer is used again after the restart, so the restart has to happen inside the same
    // stream object.
    BoardStream *stream = jsonBoard ? board.jsonStream() : board.cgiStream();
    const QString url = stream->url();

    const StreamCaps before = probeStream(url);
    QVERIFY2(before.error.isEmpty(), qPrintable(before.error));
    // Both boards start at 720p30 when the options name no mode.
    QCOMPARE(before.width, 1280);
    QCOMPARE(before.height, 720);
    // Whole-number division: 30/1 gives 30, while 30000/1001 would give 29. The lower limit of 1
    // avoids a division by zero when the caps held no rate.
    QCOMPARE(before.rateNumerator / qMax(1, before.rateDenominator), 30);

    // Created before the request goes out; otherwise the change to Restarting could be over before
    // anyone counted it.
    QSignalSpy states(stream, &BoardStream::stateChanged);
    QNetworkAccessManager manager;
    // Only the CGI board asks for credentials; in the JSON rows this object stays idle.
    ChallengeAnswerer answerer(manager, options);
    const Reply reply = jsonBoard
        ? send(manager, "PUT", urlOf(board.jsonPort(), "/api/1/videostream/settings"), change, "application/json")
        : send(manager, "POST", urlOf(board.cgiPort(), "/cgi-bin/admin/fwvmdset.cgi"), change,
               "application/x-www-form-urlencoded");
    QCOMPARE(reply.status, 200);
    // The stream goes away and comes back on the same address.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, 10000);
    // Each recorded signal holds the new state as its first argument. Two signals in this order
    // mean a single clean restart, with no failure state in between.
    QCOMPARE(states.at(0).at(0).value<BoardStream::State>(), BoardStream::Restarting);
    QCOMPARE(states.at(1).at(0).value<BoardStream::State>(), BoardStream::Serving);
    QCOMPARE(stream->url(), url);
    // One request causes one restart, although the form for the CGI board sets rate and size
    // together.
    QCOMPARE(stream->restarts(), 1);
    QCOMPARE(jsonBoard ? board.jsonMode() : board.cgiMode(), mode);

    const StreamCaps after = probeStream(url);
    QVERIFY2(after.error.isEmpty(), qPrintable(after.error));
    QCOMPARE(after.width, width);
    QCOMPARE(after.height, height);
    QCOMPARE(after.rateNumerator / qMax(1, after.rateDenominator), rate);

    // The state object must tell the same story as the getters, since that is what the admin side
    // can show to a client in another process.
    const QJsonObject state = board.state().value(jsonBoard ? "json" : "cgi").toObject();
    QCOMPARE(state.value("mode").toString(), mode);
    QCOMPARE(state.value("stream").toObject().value("width").toInt(), width);
    QCOMPARE(state.value("stream").toObject().value("state").toString(), QStringLiteral("serving"));
}

// The codes seen here are 0 for success, 1 for an unknown command, 2 for bad parameters and 3 for
// a handle that names nothing. The last column tells whether the answer carries a handle, which
// only successful creates do.
void TestEncoderBoardSimulator::overlayCommandResults_data()
{
    QTest::addColumn<QJsonObject>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("handle");

    QTest::newRow("create text") << command("create_text", textParams(128, 164, "Project")) << 0 << true;
    QTest::newRow("create picture") << command("create_image", imageParams(40, 24)) << 0 << true;
    QTest::newRow("overlay on") << command("set_overlay_state", {{"enabled", true}}) << 0 << false;
    QTest::newRow("clear") << command("clear", {}) << 0 << false;
    QTest::newRow("unknown command") << command("draw_text", textParams(0, 0, "x")) << 1 << false;
    QJsonObject noFont = textParams(0, 0, "x");
    noFont.remove("font");
    QTest::newRow("text without font") << command("create_text", noFont) << 2 << false;
    QJsonObject badColour = textParams(0, 0, "x");
    badColour.insert("text_color", "#fff");
    QTest::newRow("colour without alpha") << command("create_text", badColour) << 2 << false;
    QJsonObject fraction = textParams(0, 0, "x");
    // A number, but not a whole one, so checking only the JSON type would let it through.
    fraction.insert("x", 1.5);
    QTest::newRow("x not whole") << command("create_text", fraction) << 2 << false;
    QTest::newRow("picture not padded to 4") << command("create_image", imageParams(37, 21)) << 2 << false;
    QJsonObject notPng = imageParams(40, 24);
    notPng.insert("data", QStringLiteral("bm90IGEgcGljdHVyZQ=="));
    QTest::newRow("picture not PNG") << command("create_image", notPng) << 2 << false;
    // The command is well formed and the board is new, so handle 77 cannot exist: the answer is 3
    // and not 2.
    QTest::newRow("update of no text") << command("update_text", {{"handle", 77}, {"text", "y"}}) << 3 << false;
    QTest::newRow("update without handle") << command("update_text", {{"text", "y"}}) << 2 << false;
    QTest::newRow("state without flag") << command("set_overlay_state", {}) << 2 << false;
    // Written out by hand because the helper accepts nothing but an object as parameters.
    QTest::newRow("params not an object") << QJsonObject{{"command", "clear"}, {"params", 1}} << 2 << false;
}

// Sends the row's command in the middle of three. If the board stopped at a failing command, or
// left its result out, the third result would be missing or out of place.
void TestEncoderBoardSimulator::overlayCommandResults()
{
    QFETCH(QJsonObject, command);
    QFETCH(int, result);
    QFETCH(bool, handle);

    EncoderBoardSimulator board(quietOptions());
    QVERIFY(board.start());
    QNetworkAccessManager manager;
    // Each command between two others, so results are matched to commands by position.
    const QJsonObject on = ::command("set_overlay_state", {{"enabled", false}});
    const Reply reply = send(manager, "POST", urlOf(board.jsonPort(), "/api/1/videooverlay"),
                             commands({on, command, on}), "application/json");
    // The request as a whole succeeds even when a command in it fails; the failure shows only in
    // that command's result.
    QCOMPARE(reply.status, 200);
    const QJsonArray results = reply.json().value("results").toArray();
    QCOMPARE(results.size(), 3);
    // The default of -1 makes a missing result fail, where a plain toInt would read it as 0,
    // meaning success.
    QCOMPARE(results.at(0).toObject().value("result").toInt(-1), 0);
    QCOMPARE(results.at(2).toObject().value("result").toInt(-1), 0);
    const QJsonObject own = results.at(1).toObject();
    QCOMPARE(own.value("result").toInt(-1), result);
    QCOMPARE(own.contains("handle"), handle);
    // Handles start at 1. Zero is what the overlay-zero-handle fault gives out, so it must not
    // appear in normal use.
    if (handle)
        QVERIFY(own.value("handle").toDouble() >= 1);
    if (result != 0)
        QVERIFY(!own.value("error").toString().isEmpty());
}

// Follows objects through three requests to one board: create, change by handle, clear. Between
// the requests the state object is read to see what the board has kept.
void TestEncoderBoardSimulator::overlayObjectsAreStoredWithTheirPlaces()
{
    EncoderBoardOptions options = quietOptions();
    // Row and column are worked out from pixels for the current mode, so the positions below hold
    // only for 1080p.
    options.jsonMode = QStringLiteral("1080p@25fps");
    EncoderBoardSimulator board(options);
    QVERIFY(board.start());
    QNetworkAccessManager manager;
    const QUrl url = urlOf(board.jsonPort(), "/api/1/videooverlay");

    // Row 2, column 3 at 1080p in Latin: x 3 * 32 + 32, y 2 * 68 + 28.
    Reply reply = send(manager, "POST", url,
                       commands({command("clear", {}), command("set_overlay_state", {{"enabled", true}}),
                                 command("create_text", textParams(128, 164, "Project P-17")),
                                 command("create_text", textParams(32, 28, "Survey S1")),
                                 command("create_image", imageParams(40, 24))}),
                       "application/json");
    QCOMPARE(reply.status, 200);
    const QJsonArray created = reply.json().value("results").toArray();
    // One result per command, including the clear and the overlay switch, so the three creates are
    // at positions 2, 3 and 4.
    QCOMPARE(created.size(), 5);
    // JSON numbers are doubles in Qt. Going through a double keeps handles that do not fit an int.
    const qint64 project = qint64(created.at(2).toObject().value("handle").toDouble());
    const qint64 survey = qint64(created.at(3).toObject().value("handle").toDouble());
    const qint64 logo = qint64(created.at(4).toObject().value("handle").toDouble());
    QVERIFY(project > 0 && survey > 0 && logo > 0);
    // Texts and pictures share one range of handles, so a picture never has the handle of a text
    // on the same board.
    QCOMPARE(QSet<qint64>({project, survey, logo}).size(), 3);

    // A later request changes objects by handle; only the fields sent change.
    reply = send(manager, "POST", url,
                 commands({command("update_text", {{"handle", project}, {"text_color", "#ffff0000"}}),
                           command("update_text", {{"handle", survey}, {"y", 232}, {"text", "Survey S2"}}),
                           command("update_image", {{"handle", logo}, {"visible", false}})}),
                 "application/json");
    // If the board sent no results at all, this loop would check nothing; the state checks that
    // follow are what prove that the updates took effect.
    for (const QJsonValue &result : reply.json().value("results").toArray()) {
        QCOMPARE(result.toObject().value("result").toInt(-1), 0);
        QVERIFY2(!result.toObject().contains("handle"), "only a create names a handle");
    }

    QJsonObject overlay = board.state().value("json").toObject().value("overlay").toObject();
    QCOMPARE(overlay.value("enabled").toBool(), true);
    const QJsonArray texts = overlay.value("texts").toArray();
    QCOMPARE(texts.size(), 2);
    // The board promises no order for its texts, so they are looked up by content. Finding Survey
    // S2 also shows that its text was replaced.
    QHash<QString, QJsonObject> byText;
    for (const QJsonValue &text : texts)
        byText.insert(text.toObject().value("text").toString(), text.toObject());
    const QJsonObject projectText = byText.value("Project P-17");
    QCOMPARE(projectText.value("row").toInt(), 2);
    QCOMPARE(projectText.value("column").toInt(), 3);
    QCOMPARE(projectText.value("text_color").toString(), QStringLiteral("#ffff0000"));
    // Not part of the update, so it must keep the value from the create.
    QCOMPARE(projectText.value("background_color").toString(), QStringLiteral("#80000000"));
    QCOMPARE(projectText.value("font").toString(), QStringLiteral("Inconsolata"));
    QCOMPARE(projectText.value("font_size").toInt(), 64);
    const QJsonObject surveyText = byText.value("Survey S2");
    // The update moved y to 232, which is 3 * 68 + 28 and so row 3. It did not send x, which stays
    // at 32, so the column stays 0.
    QCOMPARE(surveyText.value("row").toInt(), 3);
    QCOMPARE(surveyText.value("column").toInt(), 0);
    const QJsonObject image = overlay.value("images").toArray().first().toObject();
    // The size was never sent as a parameter; the board read it from the PNG.
    QCOMPARE(image.value("width").toInt(), 40);
    QCOMPARE(image.value("height").toInt(), 24);
    QCOMPARE(image.value("visible").toBool(), false);

    // Clearing takes the texts and keeps the picture; old text handles are gone.
    reply = send(manager, "POST", url,
                 commands({command("clear", {}), command("update_text", {{"handle", project}, {"text", "x"}}),
                           command("set_overlay_state", {{"enabled", false}})}),
                 "application/json");
    const QJsonArray results = reply.json().value("results").toArray();
    // The commands of one request run in order: the clear removes the text first, so the update
    // that follows it in the same request finds no such handle.
    QCOMPARE(results.at(1).toObject().value("result").toInt(), 3);
    overlay = board.state().value("json").toObject().value("overlay").toObject();
    QVERIFY(overlay.value("texts").toArray().isEmpty());
    QCOMPARE(overlay.value("images").toArray().size(), 1);
    QCOMPARE(overlay.value("enabled").toBool(), false);

    // The log keeps each command list as sent, for golden comparisons.
    const QJsonArray posts = logOf(board, "/api/1/videooverlay");
    // One entry for each of the three requests, not one for each command.
    QCOMPARE(posts.size(), 3);
    // Besides the raw body, an entry holds the parsed body under json, so that a comparison need
    // not depend on spacing or on the order of keys.
    const QJsonArray sent = posts.at(0).toObject().value("json").toObject().value("commands").toArray();
    QCOMPARE(sent.at(2).toObject().value("params").toObject().value("text").toString(), QStringLiteral("Project P-17"));
}

// The codes depend on the firmware as well as on the mode. For 15 frames per second 4.28 reports
// 11 and 4.26 reports 3; for 1080p 4.28 reports size 8, while 4.29 and a board without a version
// report 9.
void TestEncoderBoardSimulator::cgiPages_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("versionText");
    QTest::addColumn<int>("frameRateCode");
    QTest::addColumn<int>("imageSizeCode");

    QTest::newRow("4.28 720p30") << "4.28-0015" << "720p@30fps" << QByteArray("4.28-0015") << 10 << 6;
    QTest::newRow("4.28 1080p15") << "4.28-0015" << "1080p@15fps" << QByteArray("4.28-0015") << 11 << 8;
    QTest::newRow("4.29 1080p30") << "4.29-0001" << "1080p@30fps" << QByteArray("4.29-0001") << 10 << 9;
    QTest::newRow("4.26 720p15") << "4.26-0015" << "720p@15fps" << QByteArray("4.26-0015") << 3 << 6;
    QTest::newRow("no version") << "" << "1080p@30fps" << QByteArray() << 10 << 9;
}

// Reads the version page and the settings page by cutting the values out of the page text, then
// checks that unsuitable requests get their own status.
void TestEncoderBoardSimulator::cgiPages()
{
    QFETCH(QString, firmware);
    QFETCH(QString, mode);
    QFETCH(QByteArray, versionText);
    QFETCH(int, frameRateCode);
    QFETCH(int, imageSizeCode);

    EncoderBoardOptions options = quietOptions();
    options.cgiFirmware = firmware;
    options.cgiMode = mode;
    EncoderBoardSimulator board(options);
    QVERIFY(board.start());
    QNetworkAccessManager manager;
    ChallengeAnswerer answerer(manager, options);

    const Reply firmwarePage = send(manager, "GET", urlOf(board.cgiPort(), "/index_multi.asp"));
    QCOMPARE(firmwarePage.status, 200);
    const QByteArray startMarker("SYS_VER = \"");
    // Guards the marker's exact spelling: seven characters for the name, then space, equals sign,
    // space and quote.
    QCOMPARE(startMarker.size(), 11);
    const int start = firmwarePage.body.indexOf(startMarker);
    if (versionText.isEmpty()) {
        // Without a version the whole assignment is missing from the page; it is not there with an
        // empty value.
        QCOMPARE(start, -1);
    } else {
        QVERIFY(start >= 0);
        // The search starts behind the marker, so an earlier quote and semicolon on the page
        // cannot match. For SYS_VER = "4.28-0015"; the nine characters between marker and end are
        // returned.
        const int end = firmwarePage.body.indexOf("\";", start + startMarker.size());
        QCOMPARE(firmwarePage.body.mid(start + startMarker.size(), end - start - startMarker.size()), versionText);
    }

    const Reply settings = send(manager, "GET", urlOf(board.cgiPort(), "/asp-get/fwvmdget.asp?FwModId=0"));
    QCOMPARE(settings.status, 200);
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray &piece : settings.body.split(';')) {
        // Pieces without an equals sign give -1 and pieces without a name give 0; both are
        // skipped. Only the value is trimmed, so a name has to follow the preceding semicolon
        // directly: a line break there would become part of the name and the lookups below would
        // miss it.
        const int equals = piece.indexOf('=');
        if (equals > 0)
            values.insert(piece.left(equals), piece.mid(equals + 1).trimmed());
    }
    QCOMPARE(values.value("FRAMERATE0"), QByteArray::number(frameRateCode));
    QCOMPARE(values.value("IMGSIZE0"), QByteArray::number(imageSizeCode));
    // Reading the pages must not change the mode.
    QCOMPARE(board.cgiMode(), mode);

    // The manager still holds the pair accepted at the first request, so these three show the
    // status of the page itself and not a 401.
    QCOMPARE(send(manager, "GET", urlOf(board.cgiPort(), "/asp-get/fwvmdget.asp?FwModId=1")).status, 400);
    QCOMPARE(send(manager, "GET", urlOf(board.cgiPort(), "/nothing.asp")).status, 404);
    QCOMPARE(send(manager, "GET", urlOf(board.cgiPort(), "/cgi-bin/admin/fwvmdset.cgi")).status, 405);
}

// The board runs its default firmware, 4.28, so valid codes are 10 and 11 for the rate and 6 and 8
// for the size. Refused rows expect the starting mode, 720p@30fps.
void TestEncoderBoardSimulator::cgiSettingsForm_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("modeAfter");

    const QByteArray urlEncoded("application/x-www-form-urlencoded");
    const QByteArray pattern("AudioInstalled=0&OsdTimeStamp=0&FrameRate0=%1&ImgSize0=%2&CodecType0=2&FwModId=0&FwCgiVer=0x0001");
    // Fills the rate into the first place and the size into the second. It holds the pattern by
    // reference and so may be used only inside this function.
    auto form = [&pattern](int frameRate, int imageSize) {
        return QString::fromLatin1(pattern).arg(frameRate).arg(imageSize).toLatin1();
    };
    // Firmware 4.28.
    QTest::newRow("1080p30") << form(10, 8) << urlEncoded << 200 << "1080p@30fps";
    QTest::newRow("720p15") << form(11, 6) << urlEncoded << 200 << "720p@15fps";
    // Both numbers are valid for firmware 4.26, which shows that codes are judged by the board's
    // own firmware.
    QTest::newRow("codes of other firmware") << form(0, 9) << urlEncoded << 400 << "720p@30fps";
    QTest::newRow("empty body") << QByteArray() << urlEncoded << 400 << "720p@30fps";
    // One of the two codes alone is not enough; the board does not fill in the other from its
    // current mode.
    QTest::newRow("no image size") << QByteArray("FrameRate0=10&FwModId=0") << urlEncoded << 400 << "720p@30fps";
    QTest::newRow("not a number") << QByteArray("FrameRate0=ten&ImgSize0=6") << urlEncoded << 400 << "720p@30fps";
    // The same body as the first row, so only the content type can be the cause.
    QTest::newRow("form sent as text") << form(10, 8) << QByteArray("text/plain") << 415 << "720p@30fps";
}

// Posts one form to the CGI board, then checks the answer, the resulting mode, the number of
// restarts and the log entry.
void TestEncoderBoardSimulator::cgiSettingsForm()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QString, modeAfter);

    EncoderBoardOptions options = quietOptions();
    EncoderBoardSimulator board(options);
    QVERIFY(board.start());
    QNetworkAccessManager manager;
    ChallengeAnswerer answerer(manager, options);
    const Reply reply = send(manager, "POST", urlOf(board.cgiPort(), "/cgi-bin/admin/fwvmdset.cgi"), body,
                             contentType);
    QCOMPARE(reply.status, status);
    QCOMPARE(board.cgiMode(), modeAfter);
    // A refused form must not interrupt the stream. The count works here although quietOptions
    // serves no stream.
    QCOMPARE(board.cgiStream()->restarts(), status == 200 ? 1 : 0);
    // The form was sent twice: once without credentials, which drew the challenge, and once with
    // them. The last entry is the one that was judged.
    const QJsonObject entry = logOf(board, "/cgi-bin/admin/fwvmdset.cgi").last().toObject();
    QCOMPARE(entry.value("body").toString(), QString::fromLatin1(body));
    QCOMPARE(entry.value("auth").toString(), QStringLiteral("first"));
    if (status == 200)
        QCOMPARE(entry.value("form").toObject().value("CodecType0").toString(), QStringLiteral("2"));
}

// The presented column lists what the log should say about the credentials of each attempt. It
// begins with none because Qt sends no credentials until asked. With neither pair accepted there
// are three attempts but also three challenges: the third challenge finds no pair left, so no
// fourth request follows.
void TestEncoderBoardSimulator::cgiAuthentication_data()
{
    QTest::addColumn<QString>("accept");
    QTest::addColumn<bool>("customPairs");
    QTest::addColumn<int>("challenges");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("presented");

    QTest::newRow("first pair") << "first" << false << 1 << 200 << QStringList{"none", "first"};
    QTest::newRow("second pair") << "second" << false << 2 << 200 << QStringList{"none", "first", "second"};
    // The first pair is accepted at once, so the second is never tried.
    QTest::newRow("either pair") << "both" << false << 1 << 200 << QStringList{"none", "first"};
    QTest::newRow("neither pair") << "none" << false << 3 << 401 << QStringList{"none", "first", "second"};
    QTest::newRow("pairs from the environment") << "second" << true << 2 << 200
                                                << QStringList{"none", "first", "second"};
}

// Checks which pairs the board accepts, in what order a client offers them and that no password
// can be read back from the simulator.
void TestEncoderBoardSimulator::cgiAuthentication()
{
    QFETCH(QString, accept);
    QFETCH(bool, customPairs);
    QFETCH(int, challenges);
    QFETCH(int, status);
    QFETCH(QStringList, presented);

    EncoderBoardOptions options = quietOptions();
    if (customPairs) {
        // An environment of its own, so variables set for the test run cannot influence the
        // result.
        QProcessEnvironment environment;
        environment.insert("GV_ENCODER_CGI_FIRST", "admin:first-secret");
        // Only the first colon separates user from password. This value gives the user service and
        // the password second:secret, colon included.
        environment.insert("GV_ENCODER_CGI_SECOND", "service:second:secret");
        QString error;
        QVERIFY2(EncoderBoardOptions::applyEnvironment(environment, options, &error), qPrintable(error));
        QCOMPARE(options.secondCredentials.user, QStringLiteral("service"));
        QCOMPARE(options.secondCredentials.password, QStringLiteral("second:secret"));
    }
    EncoderBoardSimulator board(options);
    QVERIFY(board.start());
    // The choice can change at run time through the admin route as well.
    QNetworkAccessManager admin;
    const Reply switched = send(admin, "PUT", urlOf(board.adminPort(), "/admin/cgi/accept"),
                                compact({{"accept", accept}}), "application/json");
    QCOMPARE(switched.status, 200);
    QCOMPARE(Gv::Simulators::cgiAcceptName(board.cgiAccept()), accept);

    QNetworkAccessManager manager;
    ChallengeAnswerer answerer(manager, options);
    const Reply reply = send(manager, "GET", urlOf(board.cgiPort(), "/index_multi.asp"));
    QCOMPARE(answerer.challenges, challenges);
    QCOMPARE(reply.status, status);
    QStringList seen;
    // Admin requests are not logged, so the list holds the client's attempts and nothing else.
    for (const QJsonValue &entry : board.requestLog())
        seen << entry.toObject().value("auth").toString();
    QCOMPARE(seen, presented);
    QCOMPARE(board.requestLog().last().toObject().value("auth_accepted").toBool(), status == 200);

    // No password reaches the log or the state, in clear or encoded.
    const QByteArray everything = QJsonDocument(board.requestLog()).toJson() + QJsonDocument(board.state()).toJson();
    // Both pairs are searched for, also the one that was not used in this row.
    for (const Gv::Simulators::EncoderBoardCredentials *pair : {&options.firstCredentials, &options.secondCredentials}) {
        const QByteArray password = pair->password.toUtf8();
        QVERIFY(!everything.contains(password));
        // HTTP Basic sends user:password in base64, so a logged Authorization header would expose
        // the password in this form even though the clear text is nowhere to be found.
        QVERIFY(!everything.contains(QByteArray(pair->user.toUtf8() + ':' + password).toBase64()));
    }
}

// The last column selects the branch in faultSwitches. For the overlay rows it is also the
// expected text: the word results followed by the result codes in order.
void TestEncoderBoardSimulator::faultSwitches_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expect");

    const QString version = QStringLiteral("/api/version");
    const QString overlay = QStringLiteral("/api/1/videooverlay");
    // Two commands are needed to tell a full result list from a shortened one.
    const QByteArray twoCommands = commands({command("create_text", textParams(22, 22, "a")), command("clear", {})});
    QTest::newRow("json no answer") << "json" << QJsonObject{{"no-answer", true}} << QByteArray("GET") << version
                                    << QByteArray() << "unanswered";
    QTest::newRow("cgi no answer") << "cgi" << QJsonObject{{"no-answer", true}} << QByteArray("GET")
                                   << "/index_multi.asp" << QByteArray() << "unanswered";
    QTest::newRow("json drop") << "json" << QJsonObject{{"drop", true}} << QByteArray("GET") << version << QByteArray()
                               << "dropped";
    QTest::newRow("cgi drop") << "cgi" << QJsonObject{{"drop", true}} << QByteArray("GET") << "/index_multi.asp"
                              << QByteArray() << "dropped";
    // The delay is in milliseconds, and this is the one switch in the table that takes a number
    // and not a flag.
    QTest::newRow("json slow answer") << "json" << QJsonObject{{"slow-answer", 700}} << QByteArray("GET") << version
                                      << QByteArray() << "slow";
    QTest::newRow("cgi slow answer") << "cgi" << QJsonObject{{"slow-answer", 700}} << QByteArray("GET")
                                     << "/index_multi.asp" << QByteArray() << "slow";
    QTest::newRow("not JSON") << "json" << QJsonObject{{"not-json", true}} << QByteArray("GET")
                              << "/api/1/videostream/settings" << QByteArray() << "not json";
    QTest::newRow("no API version 1") << "json" << QJsonObject{{"no-api-version-1", true}} << QByteArray("GET")
                                      << version << QByteArray() << "no api 1";
    QTest::newRow("401 loop") << "cgi" << QJsonObject{{"unauthorized-loop", true}} << QByteArray("GET")
                              << "/index_multi.asp" << QByteArray() << "401 loop";
    // Code 4 is given to both commands, although both are valid.
    QTest::newRow("overlay commands fail") << "json" << QJsonObject{{"overlay-fail", true}} << QByteArray("POST")
                                           << overlay << twoCommands << "results 4 4";
    QTest::newRow("overlay handle 0") << "json" << QJsonObject{{"overlay-zero-handle", true}} << QByteArray("POST")
                                      << overlay << twoCommands << "results 0 0";
    // The board reports one result for two commands, so a client cannot match them by position.
    QTest::newRow("overlay short results") << "json" << QJsonObject{{"overlay-short-results", true}}
                                           << QByteArray("POST") << overlay << twoCommands << "results 0";
}

// Goes through the life of a fault: switched on while the board runs, seen by a client, switched
// off, and then the same request must succeed.
void TestEncoderBoardSimulator::faultSwitches()
{
    QFETCH(QString, board);
    QFETCH(QJsonObject, faults);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, expect);

    const EncoderBoardOptions options = quietOptions();
    EncoderBoardSimulator simulator(options);
    QVERIFY(simulator.start());
    const bool json = board == QLatin1String("json");
    const quint16 port = json ? simulator.jsonPort() : simulator.cgiPort();

    // Switched on at run time through the admin route.
    QNetworkAccessManager admin;
    const Reply switched = send(admin, "POST", urlOf(simulator.adminPort(), "/admin/faults"),
                                compact({{board, faults}}), "application/json");
    QCOMPARE(switched.status, 200);
    // The admin answer repeats the switches now in force, so a switch that was accepted but
    // ignored would show here.
    for (auto it = faults.begin(); it != faults.end(); ++it)
        QCOMPARE(switched.json().value(board).toObject().value(it.key()), it.value());

    QNetworkAccessManager manager;
    ChallengeAnswerer answerer(manager, options);
    // Not waited for here, because with no-answer on the reply would never finish.
    QNetworkReply *pending = sendRequest(manager, method, urlOf(port, path), body,
                                         body.isEmpty() ? QByteArray() : QByteArray("application/json"));

    if (expect == QLatin1String("unanswered")) {
        // Tried repeatedly, since the request arrives only as the event loop runs. The log has a
        // single entry for the CGI board too: without an answer there is no challenge and so no
        // second attempt.
        QTRY_COMPARE(simulator.requestLog().size(), 1);
        QCOMPARE(simulator.requestLog().first().toObject().value("answer").toString(), QStringLiteral("none"));
        // Once the switch is off, the board answers again; the request it swallowed stays unanswered.
        QCOMPARE(send(admin, "DELETE", urlOf(simulator.adminPort(), "/admin/faults")).status, 200);
        // A new client gets its own connection and offers the first pair again; the old one still
        // has a request hanging.
        QNetworkAccessManager other;
        ChallengeAnswerer otherAnswerer(other, options);
        QCOMPARE(send(other, method, urlOf(port, path)).status, 200);
        // Switching the fault off does not answer the old request late.
        QVERIFY(!pending->isFinished());
        // This reply never goes through waitFor, so it is ended and freed here. The return skips
        // the common end of the test, whose steps this branch has already taken.
        pending->abort();
        delete pending;
        return;
    }

    const Reply reply = waitFor(pending);
    QVERIFY(reply.finished);
    if (expect == QLatin1String("dropped")) {
        QCOMPARE(reply.error, QNetworkReply::RemoteHostClosedError);
        QCOMPARE(simulator.requestLog().last().toObject().value("answer").toString(), QStringLiteral("dropped"));
    } else if (expect == QLatin1String("slow")) {
        QCOMPARE(reply.status, 200);
        // Only a lower bound is checked, because a loaded machine may take longer. The clock
        // starts in waitFor, right after the request was sent.
        QVERIFY2(reply.elapsedMs >= 700, qPrintable(QString::number(reply.elapsedMs)));
        QCOMPARE(simulator.requestLog().last().toObject().value("delay_ms").toInt(), 700);
    } else if (expect == QLatin1String("not json")) {
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.body.isEmpty());
        QJsonParseError error{};
        // The document itself is of no interest; the call is made for the parse error.
        QJsonDocument::fromJson(reply.body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
    } else if (expect == QLatin1String("no api 1")) {
        QCOMPARE(reply.status, 200);
        const QJsonArray versions = reply.json().value("supported_api_versions").toArray();
        // The comparison is strict about the type: the text is gone while the number is still in
        // the list.
        QVERIFY(!versions.contains(QJsonValue(QStringLiteral("1"))));
        QVERIFY2(versions.contains(QJsonValue(1)), "the number 1 stays, to catch clients that take it for the text");
        // The fault is more than a changed list: the routes of version 1 are gone as well.
        QCOMPARE(send(manager, "GET", urlOf(port, "/api/1/videostream/settings")).status, 404);
    } else if (expect == QLatin1String("401 loop")) {
        // The right pair comes first and is refused all the same.
        QCOMPARE(reply.status, 401);
        // The attempts carry no pair, the first pair and the second pair. All are refused, and the
        // third challenge finds nothing left to offer.
        QCOMPARE(answerer.challenges, 3);
        QCOMPARE(simulator.requestLog().at(1).toObject().value("auth").toString(), QStringLiteral("first"));
        QCOMPARE(simulator.requestLog().at(1).toObject().value("auth_accepted").toBool(), false);
    } else {
        QCOMPARE(reply.status, 200);
        // Joined with spaces after the word results, codes of 0 and 0 give "results 0 0", to be
        // compared with the expected column as it stands.
        QStringList codes;
        const QJsonArray results = reply.json().value("results").toArray();
        for (const QJsonValue &result : results)
            codes << QString::number(result.toObject().value("result").toInt(-1));
        // The create is answered with handle 0 and success.
        if (faults.contains("overlay-zero-handle"))
            QCOMPARE(results.first().toObject().value("handle").toInt(-1), 0);
        QCOMPARE(QStringLiteral("results ") + codes.join(QLatin1Char(' ')), expect);
        // Failing and zero-handle creates leave nothing on the board.
        if (!faults.contains("overlay-short-results"))
            QVERIFY(simulator.overlay().texts().isEmpty());
    }

    // Switched off, the board behaves again.
    QCOMPARE(send(admin, "DELETE", urlOf(simulator.adminPort(), "/admin/faults")).status, 200);
    // A default-made fault set has all switches off, so equality shows that nothing was left on.
    QCOMPARE(simulator.faults(json ? EncoderBoardKind::Json : EncoderBoardKind::Cgi), EncoderBoardFaults());
    // A new client again, since the old one may have used up its pairs in the 401 case.
    QNetworkAccessManager fresh;
    ChallengeAnswerer freshAnswerer(fresh, options);
    const Reply normal = send(fresh, method, urlOf(port, path), body,
                              body.isEmpty() ? QByteArray() : QByteArray("application/json"));
    QCOMPARE(normal.status, 200);
    QCOMPARE(normal.error, QNetworkReply::NoError);
}

void TestEncoderBoardSimulator::restartThatNeverComesBack_data()
{
    QTest::addColumn<bool>("jsonBoard");
    QTest::newRow("JSON board") << true;
    QTest::newRow("CGI board") << false;
}

// The fault acts on a restart and not on the first start: the stream serves normally, the change
// of mode is accepted, and then the stream stays away.
void TestEncoderBoardSimulator::restartThatNeverComesBack()
{
    QFETCH(bool, jsonBoard);

    EncoderBoardOptions options;
    options.jsonBoard = jsonBoard;
    options.cgiBoard = !jsonBoard;
    // Starts in a mode other than the one requested below, so the request is a real change. The
    // CGI board goes from its default to 720p at 15 frames per second.
    options.jsonMode = QStringLiteral("PAL@25fps");
    options.restartDelayMs = 100;
    (jsonBoard ? options.jsonFaults : options.cgiFaults).restartNeverReturns = true;
    EncoderBoardSimulator board(options);
    QString error;
    QVERIFY2(board.start(&error), qPrintable(error));
    BoardStream *stream = jsonBoard ? board.jsonStream() : board.cgiStream();
    // Makes sure the stream was there to begin with, so that its absence later can only come from
    // the restart.
    QCOMPARE(stream->state(), BoardStream::Serving);

    QNetworkAccessManager manager;
    ChallengeAnswerer answerer(manager, options);
    const Reply reply = jsonBoard
        ? send(manager, "PUT", urlOf(board.jsonPort(), "/api/1/videostream/settings"),
               R"({"new_config":"NTSC@30fps"})", "application/json")
        : send(manager, "POST", urlOf(board.cgiPort(), "/cgi-bin/admin/fwvmdset.cgi"), "FrameRate0=11&ImgSize0=6",
               "application/x-www-form-urlencoded");
    // The client is told of success; that the stream does not return can be learned only from the
    // stream.
    QCOMPARE(reply.status, 200);
    // Tried repeatedly because the stream passes through the restart delay before it reaches this
    // state.
    QTRY_COMPARE(stream->state(), BoardStream::Gone);
    QCOMPARE(board.state().value(jsonBoard ? "json" : "cgi").toObject().value("stream").toObject().value("state"),
             QJsonValue("gone"));
    // A shorter limit than usual, since a picture is not expected and the full wait would only
    // cost time.
    const StreamCaps caps = probeStream(stream->url(), 5000);
    QVERIFY2(!caps.error.isEmpty(), "the stream must stay away");
    QCOMPARE(caps.width, 0);
}

// Covers bodies that are sound JSON but ask for something impossible, a body that is not JSON, and
// routes that the admin port does not have.
void TestEncoderBoardSimulator::adminRoutesRefuseWhatTheyCannotDo_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // The switch exists, but only for the CGI board.
    QTest::newRow("switch the board lacks") << QByteArray("POST") << "/admin/faults"
                                            << QByteArray(R"({"json":{"unauthorized-loop":true}})") << 400;
    QTest::newRow("unknown switch") << QByteArray("POST") << "/admin/faults" << QByteArray(R"({"cgi":{"fire":true}})")
                                    << 400;
    QTest::newRow("flag as text") << QByteArray("POST") << "/admin/faults"
                                  << QByteArray(R"({"json":{"no-answer":"yes"}})") << 400;
    QTest::newRow("negative delay") << QByteArray("POST") << "/admin/faults"
                                    << QByteArray(R"({"json":{"slow-answer":-5}})") << 400;
    QTest::newRow("unknown board") << QByteArray("POST") << "/admin/faults" << QByteArray(R"({"rtsp":{}})") << 400;
    QTest::newRow("body not JSON") << QByteArray("POST") << "/admin/faults" << QByteArray("no-answer") << 400;
    QTest::newRow("unknown pair choice") << QByteArray("PUT") << "/admin/cgi/accept"
                                         << QByteArray(R"({"accept":"third"})") << 400;
    QTest::newRow("unknown route") << QByteArray("GET") << "/admin/nothing" << QByteArray() << 404;
    // The admin port and the board ports are separate: a route that works on the JSON board is
    // unknown here.
    QTest::newRow("a board route") << QByteArray("GET") << "/api/version" << QByteArray() << 404;
}

// Each refusal must name an error and leave the faults, the accepted pair and the log as they were
// on a new board.
void TestEncoderBoardSimulator::adminRoutesRefuseWhatTheyCannotDo()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    EncoderBoardSimulator board(quietOptions());
    QVERIFY(board.start());
    QNetworkAccessManager manager;
    const Reply reply = send(manager, method, urlOf(board.adminPort(), path), body, "application/json");
    QCOMPARE(reply.status, status);
    QVERIFY(!reply.json().value("error").toString().isEmpty());
    // Nothing half-applied, and admin requests stay out of the boards' log.
    QCOMPARE(board.faults(EncoderBoardKind::Json), EncoderBoardFaults());
    QCOMPARE(board.faults(EncoderBoardKind::Cgi), EncoderBoardFaults());
    // First is the setting a new board starts with.
    QCOMPARE(board.cgiAccept(), CgiAccept::First);
    QVERIFY(board.requestLog().isEmpty());
}

// The two fault columns use the notation that switchedOn produces: names joined by commas, in the
// sorted order of JSON keys, with a value only for the delay. Invalid rows leave them empty
// because they are not compared.
void TestEncoderBoardSimulator::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("jsonFaults");
    QTest::addColumn<QString>("cgiFaults");

    QTest::newRow("defaults") << QStringList() << true << "" << "";
    QTest::newRow("fault for every board") << QStringList{"--fault", "no-answer"} << true << "no-answer"
                                           << "no-answer";
    QTest::newRow("fault of one board") << QStringList{"--fault", "cgi:drop"} << true << "" << "drop";
    // Without a board name a fault goes to the boards that have it, so this one reaches the JSON
    // board alone and is no error.
    QTest::newRow("JSON-only fault") << QStringList{"--fault", "not-json"} << true << "not-json" << "";
    QTest::newRow("CGI-only fault") << QStringList{"--fault", "unauthorized-loop"} << true << ""
                                    << "unauthorized-loop";
    QTest::newRow("delay") << QStringList{"--fault", "json:slow-answer=1500"} << true << "slow-answer=1500" << "";
    QTest::newRow("several") << QStringList{"--fault", "json:no-api-version-1", "--fault", "restart-never-returns"}
                             << true << "no-api-version-1,restart-never-returns" << "restart-never-returns";
    // With a board name the request is explicit, and a fault that this board lacks is an error.
    QTest::newRow("fault the board lacks") << QStringList{"--fault", "cgi:not-json"} << false << "" << "";
    QTest::newRow("unknown fault") << QStringList{"--fault", "fire"} << false << "" << "";
    QTest::newRow("delay without value") << QStringList{"--fault", "slow-answer"} << false << "" << "";
    QTest::newRow("delay not a number") << QStringList{"--fault", "slow-answer=soon"} << false << "" << "";
    // Only loopback addresses are accepted, so the simulator cannot be reached from the network.
    QTest::newRow("other address") << QStringList{"--address", "192.168.16.254"} << false << "" << "";
    QTest::newRow("all addresses") << QStringList{"--address", "0.0.0.0"} << false << "" << "";
    QTest::newRow("unknown mode") << QStringList{"--json-mode", "1080P@25fps"} << false << "" << "";
    QTest::newRow("mode the CGI board lacks") << QStringList{"--cgi-mode", "PAL@25fps"} << false << "" << "";
    QTest::newRow("unknown pair choice") << QStringList{"--cgi-accept", "third"} << false << "" << "";
    // Beyond 65535, the highest TCP port.
    QTest::newRow("bad port") << QStringList{"--json-port", "70000"} << false << "" << "";
    QTest::newRow("stray argument") << QStringList{"json"} << false << "" << "";
}

// Parses the arguments, checks which faults came out and then sends the options through
// toArguments and back, the way they reach a child process.
void TestEncoderBoardSimulator::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(QString, jsonFaults);
    QFETCH(QString, cgiFaults);

    EncoderBoardOptions options;
    QString error;
    bool help = false;
    QCOMPARE(EncoderBoardOptions::parseArguments(arguments, options, &help, &error), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        // After a failed parse the options may be partly filled, so nothing more is compared.
        return;
    }
    // Turns a fault set back into text. A number is not true as a JSON flag, so the delay falls
    // through to the second test and is written with its value, as in slow-answer=1500; a delay of
    // 0 counts as off and is left out.
    auto switchedOn = [](const EncoderBoardFaults &faults, EncoderBoardKind board) {
        QStringList on;
        const QJsonObject object = faults.toJson(board);
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().toBool())
                on << it.key();
            else if (it.value().toInt() > 0)
                on << it.key() + QLatin1Char('=') + QString::number(it.value().toInt());
        }
        return on.join(QLatin1Char(','));
    };
    QCOMPARE(switchedOn(options.jsonFaults, EncoderBoardKind::Json), jsonFaults);
    QCOMPARE(switchedOn(options.cgiFaults, EncoderBoardKind::Cgi), cgiFaults);

    // The arguments a child gets reproduce the options, and never carry a password.
    EncoderBoardOptions again;
    const QStringList childArguments = EncoderBoardOptions::toArguments(options);
    // Parsed into fresh options, so a setting missing from the arguments would show up as a
    // default value below.
    QVERIFY(EncoderBoardOptions::parseArguments(childArguments, again, &help, &error));
    QCOMPARE(again.jsonFaults, options.jsonFaults);
    QCOMPARE(again.cgiFaults, options.cgiFaults);
    QCOMPARE(again.jsonMode, options.jsonMode);
    // Arguments of a process can be seen by other users of the machine. The passwords go to the
    // child through its environment.
    QVERIFY(!childArguments.join(' ').contains(options.firstCredentials.password));
    QVERIFY(!childArguments.join(' ').contains(options.secondCredentials.password));
}

// The statuses are those of the answers on one connection, in order. Each request either ends the
// connection itself or is broken in a way that makes the board close it, which httpFraming needs
// to know when it has read everything.
void TestEncoderBoardSimulator::httpFraming_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<int>>("statuses");

    // Both requests are sent in one write. The first leaves the connection open, as HTTP/1.1 does
    // by default, and only the second asks for it to be closed.
    QTest::newRow("two requests on one connection")
        << QByteArray("GET /api/version HTTP/1.1\r\nHost: b\r\n\r\nGET /api/1/videostream/settings HTTP/1.1\r\n"
                      "Host: b\r\nConnection: close\r\n\r\n")
        << QList<int>{200, 200};
    // Chunk sizes are hexadecimal: 10 is 16 bytes, up to and including the P, and 0a is 10 bytes,
    // from AL to the brace. The cut runs through the mode name, so the body makes sense only when
    // the chunks are joined correctly.
    QTest::newRow("chunked body")
        << QByteArray("PUT /api/1/videostream/settings HTTP/1.1\r\nHost: b\r\nTransfer-Encoding: chunked\r\n"
                      "Content-Type: application/json\r\nConnection: close\r\n\r\n10\r\n{\"new_config\":\"P\r\n0a\r\nAL@25fps\"}\r\n0\r\n\r\n")
        << QList<int>{200};
    // HTTP/1.0 closes after the answer unless asked otherwise, so no Connection header is needed.
    QTest::newRow("HTTP/1.0 closes") << QByteArray("GET /api/version HTTP/1.0\r\n\r\n") << QList<int>{200};
    QTest::newRow("bad request line") << QByteArray("GET /api/version\r\n\r\n") << QList<int>{400};
    QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost b\r\n\r\n") << QList<int>{400};
    QTest::newRow("bad length") << QByteArray("PUT / HTTP/1.1\r\nContent-Length: -4\r\n\r\n") << QList<int>{400};
    // No body follows, so the board must refuse on the announced length alone and not wait for the
    // data.
    QTest::newRow("body too large") << QByteArray("PUT / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n")
                                    << QList<int>{413};
    // 71680 bytes with no blank line to end the headers, so the board must give up while it is
    // still reading them.
    QTest::newRow("headers too large") << QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(70 * 1024, 'a')
                                       << QList<int>{431};
}

// Uses a bare socket because Qt's HTTP client would neither send malformed requests nor put two
// requests into one write.
void TestEncoderBoardSimulator::httpFraming()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, statuses);

    EncoderBoardSimulator board(quietOptions());
    QVERIFY(board.start());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, board.jsonPort());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(request);
    QByteArray received;
    // Every case ends with the board closing the connection.
    QVERIFY(GvTest::waitUntil(
        [&] {
            // Read at each check, so the data is collected while the connection is still open.
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000));
    // Picks up what arrived between the last read and the close.
    received += socket.readAll();
    QList<int> seen;
    // Finds the start of each status line. The prefix is 9 characters long, and the 3 after it are
    // the code: HTTP/1.1 200 OK gives 200.
    for (int at = received.indexOf("HTTP/1.1 "); at >= 0; at = received.indexOf("HTTP/1.1 ", at + 1))
        seen << received.mid(at + 9, 3).toInt();
    QCOMPARE(seen, statuses);
}

// Runs the simulator as its own program and repeats the main checks through EncoderBoardProcess,
// to show that options, credentials, faults and log cross the process boundary.
void TestEncoderBoardSimulator::programAsChildProcess()
{
    EncoderBoardOptions options = quietOptions();
    // Reaches the child as a command line argument, while the password set below must not.
    options.jsonFaults.noApiVersion1 = true;
    options.firstCredentials = {QStringLiteral("admin"), QStringLiteral("child-secret")};
    options.cgiAccept = CgiAccept::First;
    EncoderBoardProcess process;
    QString error;
    QVERIFY2(process.start(options, 20000, &error), qPrintable(error));
    // The ports are known only once the child has started and reported them.
    QVERIFY(process.jsonPort() > 0 && process.cgiPort() > 0 && process.adminPort() > 0);
    // Without streams there is no stream address, and the peer map below has just the two HTTP
    // entries.
    QVERIFY(process.jsonStreamUrl().isEmpty());
    QCOMPARE(process.peerMap(), QStringLiteral("192.168.16.254:5002=127.0.0.1:%1,192.168.16.1:80=127.0.0.1:%2")
                                    .arg(process.jsonPort())
                                    .arg(process.cgiPort()));

    // The fault from the command line is on; switched off through the admin route, it is gone.
    QNetworkAccessManager manager;
    Reply version = send(manager, "GET", urlOf(process.jsonPort(), "/api/version"));
    QVERIFY(!version.json().value("supported_api_versions").toArray().contains(QJsonValue("1")));
    QVERIFY(process.clearFaults());
    version = send(manager, "GET", urlOf(process.jsonPort(), "/api/version"));
    QCOMPARE(version.json().value("supported_api_versions").toArray(), QJsonArray{"1"});
    QVERIFY(process.setFaults(EncoderBoardKind::Cgi, {{"slow-answer", 50}}));
    // The CGI board has no such switch. The refusal must also leave the earlier setting alone,
    // which the next check confirms.
    QVERIFY(!process.setFaults(EncoderBoardKind::Cgi, {{"not-json", true}}));
    QCOMPARE(process.state().value("cgi").toObject().value("faults").toObject().value("slow-answer").toInt(), 50);

    // The credentials reached the child through its environment.
    ChallengeAnswerer answerer(manager, options);
    const Reply page = send(manager, "GET", urlOf(process.cgiPort(), "/index_multi.asp"));
    QCOMPARE(page.status, 200);
    // One challenge means that the first pair was accepted, so the child knew the password set
    // above and not its default.
    QCOMPARE(answerer.challenges, 1);

    const QJsonArray log = process.requestLog();
    // Two version requests, then the page without credentials and again with them. The calls for
    // faults and state went to the admin port and are not counted.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.last().toObject().value("auth").toString(), QStringLiteral("first"));
    // The user name may be logged; the password may not.
    QCOMPARE(log.last().toObject().value("auth_user").toString(), QStringLiteral("admin"));
    QVERIFY(!QJsonDocument(log).toJson().contains("child-secret"));
    // The status is returned through this variable, and starting from 0 makes a call that never
    // got an answer fail the check.
    int status = 0;
    process.admin("DELETE", QStringLiteral("/admin/log"), QJsonObject(), &status);
    QCOMPARE(status, 200);
    QVERIFY(process.requestLog().isEmpty());

    process.stop();
    QVERIFY(!process.isRunning());
}

// Starts the program directly with QProcess, because exit codes and printed text are what is
// checked here, and a start that is refused never gets to serve anything.
void TestEncoderBoardSimulator::programHelpAndRefusals()
{
    QProcess help;
    help.start(EncoderBoardProcess::defaultProgram(), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    for (const char *option : {"--fault", "--cgi-accept", "--restart-delay", "--only", "--json-port"})
        QVERIFY2(text.contains(option), option);
    QVERIFY(!text.contains("tk3095mrzel"));

    QProcess refused;
    refused.start(EncoderBoardProcess::defaultProgram(), {QStringLiteral("--address"), QStringLiteral("10.0.0.1")});
    QVERIFY(refused.waitForFinished(10000));
    // Code 2 is used for refused input, from the command line as well as from the environment, and
    // so differs from the 0 of the help text.
    QCOMPARE(refused.exitCode(), 2);
    QVERIFY(refused.readAllStandardError().contains("loopback"));

    QProcess badEnvironment;
    // Copied from the current environment, so the program still finds its libraries; only the one
    // variable is changed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // There is no colon to separate a user from a password, so the pair cannot be read.
    environment.insert(QStringLiteral("GV_ENCODER_CGI_FIRST"), QStringLiteral("no-colon-secret"));
    badEnvironment.setProcessEnvironment(environment);
    badEnvironment.start(EncoderBoardProcess::defaultProgram(), {QStringLiteral("--no-streams")});
    QVERIFY(badEnvironment.waitForFinished(10000));
    QCOMPARE(badEnvironment.exitCode(), 2);
    const QByteArray message = badEnvironment.readAllStandardError();
    // The message names the variable so that the user can find the mistake, but must not repeat
    // its value, which may be a password.
    QVERIFY(message.contains("GV_ENCODER_CGI_FIRST"));
    QVERIFY(!message.contains("no-colon-secret"));
}

// Creates a QCoreApplication, which gives the tests their event loop without needing a display.
// The include that follows brings in the generated meta-object code, needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEncoderBoardSimulator)
#include "tst_encoderboardsimulator.moc"
