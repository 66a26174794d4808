// The encoder boards' stream configuration logics against the board simulator on loopback, with
// the live stream played by a real streamer: a query reads what the board streams; a change stops
// the stream, writes, reads back and plays it again at the new size; every fault ends an operation
// with an error within its time limit.

#include "communication/peeraddress.h"
#include "encoderboardsimulator.h"
#include "framesizesurface.h"
#include "families/vro/tavixvideostreamconfiglogic.h"
#include "families/vro/yqbvideostreamconfiglogic.h"
#include "gstvideosurfacesink.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "testsupport.h"

#include <gst/gst.h>

#include <QJsonArray>
#include <QSettings>
#include <QVideoSurfaceFormat>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Multimedia;
using Gv::Simulators::CgiAccept;
using Gv::Simulators::EncoderBoardFaults;
using Gv::Simulators::EncoderBoardKind;
using Gv::Simulators::EncoderBoardOptions;
using Gv::Simulators::EncoderBoardSimulator;
using VC = MultimediaTypes::VideoConfig;
using SCE = MultimediaTypes::StreamConfigError;

// These declarations let the enum types be stored in a QVariant. The data tables need that for
// their columns, and the tests need it when they read a signal's argument back from a QSignalSpy
// with value<SCE>().
Q_DECLARE_METATYPE(Ryn::MultimediaTypes::VideoConfig)
Q_DECLARE_METATYPE(Ryn::MultimediaTypes::StreamConfigError)
Q_DECLARE_METATYPE(Gv::Simulators::CgiAccept)

namespace {

// Generous: the machine running the tests may be loaded.
constexpr int Wait = 30000;

// H.264 with start codes, one NAL unit per buffer. The streamer is given these caps in init() and
// again with each URL in startStream(), so both places must stay in agreement.
QByteArray byteStreamCaps()
{
    return QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
}

} // namespace

// Each test follows the same path: startBoard() brings up the simulator, a logic is created on the
// stack over the shared streamer, signal spies are attached, an operation is started, and the
// logic's state is compared with the board's own request log. Qt Test runs init() and cleanup()
// around every data row too, so no row sees the streamer or board of another. The logic is local
// to the test function and therefore gone before cleanup() destroys the streamer it points to.
class TestEncoderStreamConfigLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void jsonQueryReadsTheBoard_data();
    void jsonQueryReadsTheBoard();
    void jsonChangeRestartsTheStreamAtTheNewSize();
    void changesThatMeanNothingAreIgnored();
    void configurationsWithoutAWireNameAreRefusedBeforeTheStreamStops_data();
    void configurationsWithoutAWireNameAreRefusedBeforeTheStreamStops();
    void jsonQueryFaultsEndWithAnError_data();
    void jsonQueryFaultsEndWithAnError();
    void anUnansweredWriteEndsTheChange();
    void aRestartedStreamThatNeverReturnsEndsTheChange();
    void cgiQueryReadsFirmwareAndSettings_data();
    void cgiQueryReadsFirmwareAndSettings();
    void cgiChangePostsTheFirmwaresCodesAndRestarts();
    void cgiLoginsAreTriedAfreshForEveryOperation_data();
    void cgiLoginsAreTriedAfreshForEveryOperation();
    void aSlowCgiBoardIsGivenTheLimitForEachLogin_data();
    void aSlowCgiBoardIsGivenTheLimitForEachLogin();
    void cgiChangeWithLoginsRefusedIsAnAuthenticationError();
    void cgiChangeUnderUnknownFirmwareIsRefused();
    void changedLoginSettingsAreUsed();

private:
    // Returns false both when the simulator cannot start and when its peer map is not accepted, so
    // tests wrap the call in QVERIFY and go no further without a board.
    bool startBoard(EncoderBoardOptions options);
    void startStream(const QString &url);
    QJsonArray requests(const QString &board) const;
    QStringList requestLines(const QString &board) const;

    // Created first in init() and released last in cleanup(), so the streamer, the board and any
    // settings a test writes all fall within its lifetime.
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    // Null until a test calls startBoard(). The request helpers use it unchecked and may be called
    // only after that.
    std::unique_ptr<EncoderBoardSimulator> m_board;
    std::unique_ptr<CRTSPVideoStreamerLogic> m_streamer;
    // The one object here that lives across tests. That is why init() clears its last size and
    // cleanup() detaches it from the sink before the streamer is destroyed.
    GvTest::FrameSizeSurface m_surface;
};

void TestEncoderStreamConfigLogic::initTestCase()
{
    // QSignalSpy can record the argument of errorOccurred only if its type is registered at run
    // time. Doing it here covers the tests that have no data column of that type.
    qRegisterMetaType<SCE>();
    gst_init(nullptr, nullptr);
    // Short limits keep the fault tests quick. The 600 ms restart delay is twice the 300 ms that
    // startBoard() gives the simulated board, and the 25000 ms restart limit stays below Wait, so
    // a change that fails to restart ends before a test's own wait does.
    CEncoderStreamConfigTiming timing;
    timing.requestTimeoutMs = 2000;
    timing.restartDelayMs = 600;
    timing.restartLimitMs = 25000;
    // The default is static and is set before any logic exists. A test that needs other limits
    // copies it and calls setTiming() on its own logic, which leaves the remaining tests
    // unaffected.
    CEncoderStreamConfigLogic::setDefaultTiming(timing);
}

void TestEncoderStreamConfigLogic::init()
{
    m_home = std::make_unique<GvTest::TemporaryHome>();
    m_streamer = std::make_unique<CRTSPVideoStreamerLogic>();
    m_streamer->setRestartInterval(200);
    // The sink gets a plain pointer to a member of the fixture; cleanup() takes it back before the
    // streamer goes.
    m_streamer->videoSurfaceSink()->setVideoSurface(&m_surface);
    m_streamer->setVideoOutputEnabled(true);
    // Tests without a board stream restart nothing that could leave this machine.
    m_streamer->setStreamUrl(QStringLiteral("rtsp://127.0.0.1:1/none"));
    m_streamer->setStreamCaps(byteStreamCaps());
    // Without this, a test waiting for 1280x720 could be satisfied by the size left over from the
    // test before it, although its own stream had not shown a frame.
    m_surface.lastSize = QSize();
}

void TestEncoderStreamConfigLogic::cleanup()
{
    // Stopping is not finished when stop() returns, so the streamer is given until Wait to reach
    // the stopped state before it is destroyed. The result of the wait is not checked: cleanup
    // goes on either way.
    if (m_streamer->state() != MultimediaTypes::StreamingStopped) {
        m_streamer->stop();
        GvTest::waitUntil([this] { return m_streamer->state() == MultimediaTypes::StreamingStopped; }, Wait);
    }
    // The order matters: the surface is detached while the sink still exists, the streamer goes
    // before the board it may be connected to, and the peer map is cleared once the board it
    // describes is gone. The map is static, so it would otherwise carry over into the next test.
    m_streamer->videoSurfaceSink()->setVideoSurface(nullptr);
    m_streamer.reset();
    m_board.reset();
    Communication::CPeerAddress::clearPeerMap();
    m_home.reset();
}

bool TestEncoderStreamConfigLogic::startBoard(EncoderBoardOptions options)
{
    // Set here for every test, replacing whatever the caller passed. The delay must stay below the
    // logic's own restart delay of 600 ms, or the stream would be played again before the board is
    // back.
    options.restartDelayMs = 300;
    // The cheapest x264 preset, since picture quality is of no interest here and the encoder
    // shares the machine with the test.
    options.encoderPreset = QStringLiteral("ultrafast");
    m_board = std::make_unique<EncoderBoardSimulator>(options);
    QString error;
    if (!m_board->start(&error)) {
        qWarning() << error;
        return false;
    }
    return Communication::CPeerAddress::setPeerMap(m_board->peerMap());
}

// Only starts the stream and does not wait for it. Callers wait themselves, either for the running
// state or, where the picture size matters, for the first frame on the surface.
void TestEncoderStreamConfigLogic::startStream(const QString &url)
{
    m_streamer->setStreamUrl(url);
    m_streamer->setStreamCaps(byteStreamCaps());
    m_streamer->setLatency(0);
    m_streamer->start();
}

// Both boards write to one log, so the entries are filtered by their "board" field. The order of
// arrival is kept, which the tests rely on when they compare whole sequences or take entry 0 as
// the first request.
QJsonArray TestEncoderStreamConfigLogic::requests(const QString &board) const
{
    QJsonArray entries;
    for (const QJsonValue &entry : m_board->requestLog())
        if (entry.toObject().value(QStringLiteral("board")).toString() == board)
            entries.append(entry);
    return entries;
}

// "METHOD path" of each request the board received.
QStringList TestEncoderStreamConfigLogic::requestLines(const QString &board) const
{
    // An entry with method "GET" and path "/api/version" becomes "GET /api/version". Bodies and
    // headers are left out; tests that need them go through requests().
    QStringList lines;
    for (const QJsonValue &entry : requests(board))
        lines << entry.toObject().value(QStringLiteral("method")).toString() + QLatin1Char(' ')
                     + entry.toObject().value(QStringLiteral("path")).toString();
    return lines;
}

// Each row pairs the mode name the board reports with the value the logic must make of it. The
// rows cover a whole frame rate, a size given by name instead of lines, and a fractional rate.
void TestEncoderStreamConfigLogic::jsonQueryReadsTheBoard_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<VC>("config");
    QTest::newRow("720p@30fps") << QStringLiteral("720p@30fps") << MultimediaTypes::VideoConfig720P30FPS;
    QTest::newRow("1080p@25fps") << QStringLiteral("1080p@25fps") << MultimediaTypes::VideoConfig1080P25FPS;
    QTest::newRow("PAL@25fps") << QStringLiteral("PAL@25fps") << MultimediaTypes::VideoConfigPAL25FPS;
    QTest::newRow("1080p@29.97fps") << QStringLiteral("1080p@29.97fps") << MultimediaTypes::VideoConfig1080P29_97FPS;
}

void TestEncoderStreamConfigLogic::jsonQueryReadsTheBoard()
{
    QFETCH(QString, mode);
    QFETCH(VC, config);
    EncoderBoardOptions options;
    // A query talks to the board over HTTP only, so no video is encoded for it.
    options.streams = false;
    options.cgiBoard = false;
    options.jsonMode = mode;
    QVERIFY(startBoard(options));
    GvTest::LogCapture log;
    CTavixVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    QVERIFY(!logic.supportsConfigChange());
    // The answer arrives through the event loop, never inside this call. The operation is
    // therefore still running on the next line, and the spy's wait() cannot miss the signal.
    logic.queryConfig();
    QVERIFY(logic.operationRunning());
    QVERIFY(succeeded.wait(Wait));
    QCOMPARE(logic.activeConfig(), config);
    QVERIFY(logic.supportsConfigChange());
    QVERIFY(!logic.configChangeInProgress());
    QVERIFY(!logic.operationRunning());
    QCOMPARE(errors.count(), 0);
    // The complete list is compared, so this also proves the order, version before settings, and
    // that nothing is asked twice.
    QCOMPARE(requestLines(QStringLiteral("json")),
             (QStringList{QStringLiteral("GET /api/version"), QStringLiteral("GET /api/1/videostream/settings")}));
    QVERIFY(log.contains(QStringLiteral("Firmware info:")));
    // Read but not acted on: a query never stops the stream.
    QCOMPARE(m_streamer->state(), MultimediaTypes::StreamingStopped);

    // For this board a reset forgets everything, including whether changes are supported. The CGI
    // logic differs: its support survives a reset.
    logic.reset();
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfigInvalid);
    QVERIFY(!logic.supportsConfigChange());
}

void TestEncoderStreamConfigLogic::jsonChangeRestartsTheStreamAtTheNewSize()
{
    EncoderBoardOptions options;
    options.cgiBoard = false;
    options.jsonMode = QStringLiteral("720p@15fps");
    QVERIFY(startBoard(options));
    CTavixVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    startStream(QStringLiteral("rtsp://192.168.16.254:9001/stream"));
    // Waiting for a real frame, not just the running state, proves the old size was on screen. The
    // 1920x1080 seen later can then only come from the restarted stream.
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1280, 720); }, Wait));
    // Drops the requests of the first query, so that the log compared at the end holds those of
    // the change alone.
    m_board->clearRequestLog();

    // The stop is only a passing state: by the time the change has ended the streamer runs again.
    // The states are therefore recorded as they occur.
    QList<int> streamStates;
    // Serves as the context of the connection below. It is declared after the list and so
    // destroyed before it, which cuts the connection in time: cleanup() stops the streamer later,
    // and that signal must not reach a list that no longer exists.
    QObject watcher;
    connect(m_streamer.get(), &CRTSPVideoStreamerLogic::stateChanged, &watcher,
            [&] { streamStates << int(m_streamer->state()); });
    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P15FPS);
    QVERIFY(logic.configChangeInProgress());
    QVERIFY(GvTest::waitUntil([&] { return logic.activeConfig() == MultimediaTypes::VideoConfig1080P15FPS; }, Wait));
    // Read back, now waiting for the board: still in progress, the stream still away.
    QVERIFY(logic.configChangeInProgress());
    // The read-back reports through the same signal as a query: one from the query at the start,
    // one from the change.
    QCOMPARE(succeeded.count(), 2);
    QVERIFY(GvTest::waitUntil([&] { return !logic.configChangeInProgress(); }, Wait));
    QCOMPARE(m_streamer->state(), MultimediaTypes::StreamingRunning);
    QVERIFY(streamStates.contains(int(MultimediaTypes::StreamingStopped)));
    // Waited for separately, because the streamer can be running before the first frame at the new
    // size has reached the surface.
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1920, 1080); }, Wait));
    QCOMPARE(errors.count(), 0);

    const QJsonArray entries = requests(QStringLiteral("json"));
    // A change writes and reads the settings once each and does not ask for the version again.
    QCOMPARE(requestLines(QStringLiteral("json")),
             (QStringList{QStringLiteral("PUT /api/1/videostream/settings"),
                          QStringLiteral("GET /api/1/videostream/settings")}));
    QCOMPARE(entries.at(0).toObject().value(QStringLiteral("body")).toString(),
             QStringLiteral(R"({"new_config":"1080p@15fps"})"));
    QCOMPARE(entries.at(0).toObject().value(QStringLiteral("headers")).toObject().value(
                 QStringLiteral("content-type")).toString(),
             QStringLiteral("application/json"));
}

void TestEncoderStreamConfigLogic::changesThatMeanNothingAreIgnored()
{
    EncoderBoardOptions options;
    options.streams = false;
    options.cgiBoard = false;
    EncoderBoardFaults slow;
    // With 800 ms per answer the overlapping calls below fall well inside a running operation,
    // while each answer still arrives within the 2000 ms limit.
    slow.slowAnswerMs = 800;
    options.jsonFaults = slow;
    QVERIFY(startBoard(options));
    CTavixVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy progress(&logic, &CAbstractVideoStreamConfigLogic::configChangeInProgressChanged);
    logic.queryConfig();
    // A change while the query runs is ignored, and so is a second query.
    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P30FPS);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    // A query is not a change and must not report one. A single signal here would mean that the
    // change requested during the query had been accepted.
    QCOMPARE(progress.count(), 0);
    // Version and settings of one query. Had the second query run as well, there would be four.
    QCOMPARE(requestLines(QStringLiteral("json")).size(), 2);

    // The active configuration again: nothing, not even a stop.
    logic.changeActiveConfig(MultimediaTypes::VideoConfig720P30FPS);
    QVERIFY(!logic.operationRunning());
    QCOMPARE(progress.count(), 0);

    // During a change a second change and a query are ignored.
    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P30FPS);
    // This asks for a different configuration than the running change, so it would show if it were
    // accepted or queued: the active configuration must still become 1080p at 30 fps.
    logic.changeActiveConfig(MultimediaTypes::VideoConfig720P15FPS);
    logic.queryConfig();
    QVERIFY(GvTest::waitUntil([&] { return logic.activeConfig() == MultimediaTypes::VideoConfig1080P30FPS; }, Wait));
    // The read-back does not end a change, which still has the restart ahead of it. This request
    // therefore falls within the change and has to be ignored like the one before.
    logic.changeActiveConfig(MultimediaTypes::VideoConfig720P15FPS);
    QCOMPARE(requestLines(QStringLiteral("json")),
             (QStringList{QStringLiteral("GET /api/version"), QStringLiteral("GET /api/1/videostream/settings"),
                          QStringLiteral("PUT /api/1/videostream/settings"),
                          QStringLiteral("GET /api/1/videostream/settings")}));
}

// The first three are proper configurations that the board has no name for; the last is no
// configuration at all. All must be refused in the same way.
void TestEncoderStreamConfigLogic::configurationsWithoutAWireNameAreRefusedBeforeTheStreamStops_data()
{
    QTest::addColumn<VC>("config");
    QTest::newRow("720p60") << MultimediaTypes::VideoConfig720P60FPS;
    QTest::newRow("1080p60") << MultimediaTypes::VideoConfig1080P60FPS;
    QTest::newRow("1440p30") << MultimediaTypes::VideoConfig1440P30FPS;
    QTest::newRow("invalid") << MultimediaTypes::VideoConfigInvalid;
}

void TestEncoderStreamConfigLogic::configurationsWithoutAWireNameAreRefusedBeforeTheStreamStops()
{
    QFETCH(VC, config);
    EncoderBoardOptions options;
    options.cgiBoard = false;
    options.jsonMode = QStringLiteral("720p@15fps");
    QVERIFY(startBoard(options));
    CTavixVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    startStream(QStringLiteral("rtsp://192.168.16.254:9001/stream"));
    // The stream has to be running first, or finding it still running after the refusal would
    // prove nothing.
    QVERIFY(GvTest::waitUntil([this] { return m_streamer->state() == MultimediaTypes::StreamingRunning; }, Wait));
    m_board->clearRequestLog();

    // The refusal happens inside the call, so the checks follow without any wait. The error is
    // already there, the stream was not touched, and the empty log shows that nothing was sent.
    logic.changeActiveConfig(config);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<SCE>(), MultimediaTypes::StreamConfigErrorInvalidConfig);
    QVERIFY(!logic.configChangeInProgress());
    QVERIFY(!logic.operationRunning());
    QCOMPARE(m_streamer->state(), MultimediaTypes::StreamingRunning);
    QVERIFY(requests(QStringLiteral("json")).isEmpty());
}

// An answer that arrives but cannot be used is an internal error. A missing answer is a time-out,
// and a dropped connection is reported the same way.
void TestEncoderStreamConfigLogic::jsonQueryFaultsEndWithAnError_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<SCE>("error");
    QTest::newRow("API version 1 missing") << QStringLiteral("no-api-version-1")
                                           << MultimediaTypes::StreamConfigErrorInternal;
    QTest::newRow("not JSON") << QStringLiteral("not-json") << MultimediaTypes::StreamConfigErrorInternal;
    QTest::newRow("no answer") << QStringLiteral("no-answer") << MultimediaTypes::StreamConfigErrorTimeOut;
    QTest::newRow("connection dropped") << QStringLiteral("drop") << MultimediaTypes::StreamConfigErrorTimeOut;
}

void TestEncoderStreamConfigLogic::jsonQueryFaultsEndWithAnError()
{
    QFETCH(QString, fault);
    QFETCH(SCE, error);
    EncoderBoardOptions options;
    options.streams = false;
    options.cgiBoard = false;
    QString message;
    // The fault is chosen by name. A name the simulator does not know fails the test with its
    // message, instead of letting it run against a healthy board.
    QVERIFY2(options.jsonFaults.set(fault, EncoderBoardKind::Json, &message), qPrintable(message));
    QVERIFY(startBoard(options));
    CTavixVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    // With a request limit of 2000 ms the error is due after about two seconds. The bound of 10000
    // ms checked below leaves room for a loaded machine and is still far less than Wait.
    QElapsedTimer clock;
    clock.start();
    logic.queryConfig();
    QVERIFY(errors.wait(Wait));
    QCOMPARE(errors.first().first().value<SCE>(), error);
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(!logic.operationRunning());
    QVERIFY(!logic.supportsConfigChange());
    // An unanswered request is given up after its time limit, not later.
    QVERIFY(clock.elapsed() < 10000);
}

void TestEncoderStreamConfigLogic::anUnansweredWriteEndsTheChange()
{
    EncoderBoardOptions options;
    options.cgiBoard = false;
    options.jsonMode = QStringLiteral("720p@15fps");
    QVERIFY(startBoard(options));
    CTavixVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    startStream(QStringLiteral("rtsp://192.168.16.254:9001/stream"));
    QVERIFY(GvTest::waitUntil([this] { return m_streamer->state() == MultimediaTypes::StreamingRunning; }, Wait));

    EncoderBoardFaults silent;
    silent.noAnswer = true;
    // Switched on only now, because the query and the stream need a board that answers. From here
    // on the write is the first request to go unanswered.
    m_board->setFaults(EncoderBoardKind::Json, silent);
    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P15FPS);
    QVERIFY(logic.configChangeInProgress());
    QVERIFY(errors.wait(Wait));
    QCOMPARE(errors.first().first().value<SCE>(), MultimediaTypes::StreamConfigErrorTimeOut);
    QVERIFY(!logic.configChangeInProgress());
    QVERIFY(!logic.operationRunning());
    // The active configuration is what was last read from the board, not what was asked for. The
    // write was never confirmed, so the old value stays.
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfig720P15FPS);
    // The session decides what happens to the stream the change stopped.
    QVERIFY(GvTest::waitUntil([this] { return m_streamer->state() == MultimediaTypes::StreamingStopped; }, Wait));
}

void TestEncoderStreamConfigLogic::aRestartedStreamThatNeverReturnsEndsTheChange()
{
    EncoderBoardOptions options;
    options.cgiBoard = false;
    options.jsonMode = QStringLiteral("720p@15fps");
    // Can be set from the start, because it takes effect only when the board restarts after a
    // write. The query and the first stream work normally.
    options.jsonFaults.restartNeverReturns = true;
    QVERIFY(startBoard(options));
    CTavixVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    startStream(QStringLiteral("rtsp://192.168.16.254:9001/stream"));
    QVERIFY(GvTest::waitUntil([this] { return m_streamer->state() == MultimediaTypes::StreamingRunning; }, Wait));

    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P15FPS);
    // Writing and reading back still succeed with this fault. Only the stream stays away, so the
    // change must remain in progress after the new value is known.
    QVERIFY(GvTest::waitUntil([&] { return logic.activeConfig() == MultimediaTypes::VideoConfig1080P15FPS; }, Wait));
    QVERIFY(logic.configChangeInProgress());
    // The streamer tries its restarts and gives up; the change ends with it.
    QVERIFY(GvTest::waitUntil([&] { return !errors.isEmpty(); }, 60000));
    QCOMPARE(errors.first().first().value<SCE>(), MultimediaTypes::StreamConfigErrorTimeOut);
    QVERIFY(!logic.configChangeInProgress());
    QCOMPARE(m_streamer->state(), MultimediaTypes::StreamingStopped);
}

// A version in the expected form gives a configuration and support for changes. Without the dash,
// or without any version, the board's mode cannot be interpreted: the result is the invalid
// configuration although the board is set to 720p at 30 fps.
void TestEncoderStreamConfigLogic::cgiQueryReadsFirmwareAndSettings_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<VC>("config");
    QTest::addColumn<bool>("supported");
    QTest::newRow("4.28, 1080p30") << QStringLiteral("4.28-0015") << QStringLiteral("1080p@30fps")
                                   << MultimediaTypes::VideoConfig1080P30FPS << true;
    QTest::newRow("4.24, 720p15") << QStringLiteral("4.24-0001") << QStringLiteral("720p@15fps")
                                  << MultimediaTypes::VideoConfig720P15FPS << true;
    QTest::newRow("version without dash") << QStringLiteral("4.26") << QStringLiteral("720p@30fps")
                                          << MultimediaTypes::VideoConfigInvalid << false;
    QTest::newRow("no version") << QString() << QStringLiteral("720p@30fps") << MultimediaTypes::VideoConfigInvalid
                                << false;
}

void TestEncoderStreamConfigLogic::cgiQueryReadsFirmwareAndSettings()
{
    QFETCH(QString, firmware);
    QFETCH(QString, mode);
    QFETCH(VC, config);
    QFETCH(bool, supported);
    EncoderBoardOptions options;
    options.streams = false;
    options.jsonBoard = false;
    options.cgiFirmware = firmware;
    options.cgiMode = mode;
    QVERIFY(startBoard(options));
    GvTest::LogCapture log;
    CYQBVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    logic.queryConfig();
    // An unknown firmware is no error for a query. It succeeds in all four rows, and the
    // difference shows only in the configuration and in whether changes are supported.
    QVERIFY(succeeded.wait(Wait));
    QCOMPARE(logic.activeConfig(), config);
    QCOMPARE(logic.supportsConfigChange(), supported);
    // Checked with contains() and not as an exact list, because a request is repeated with a login
    // after it was refused without one, and each try is logged.
    QVERIFY(requestLines(QStringLiteral("cgi")).contains(QStringLiteral("GET /index_multi.asp")));
    QVERIFY(requestLines(QStringLiteral("cgi")).contains(QStringLiteral("GET /asp-get/fwvmdget.asp")));
    // The version is logged whenever the board reports one, even in a form that is not recognised,
    // as with "4.26".
    QCOMPARE(log.contains(QStringLiteral("Firmware version of encoding board:")), !firmware.isEmpty());

    // The firmware outlives a reset: the same board answers after a re-connect.
    logic.reset();
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfigInvalid);
    QCOMPARE(logic.supportsConfigChange(), supported);
}

void TestEncoderStreamConfigLogic::cgiChangePostsTheFirmwaresCodesAndRestarts()
{
    EncoderBoardOptions options;
    options.jsonBoard = false;
    options.cgiFirmware = QStringLiteral("4.29-0003");
    options.cgiMode = QStringLiteral("1080p@15fps");
    QVERIFY(startBoard(options));
    CYQBVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfig1080P15FPS);
    startStream(QStringLiteral("rtsp://192.168.16.1/cam0_0"));
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1920, 1080); }, Wait));
    m_board->clearRequestLog();

    logic.changeActiveConfig(MultimediaTypes::VideoConfig720P30FPS);
    QVERIFY(logic.configChangeInProgress());
    QVERIFY(GvTest::waitUntil([&] { return !logic.configChangeInProgress(); }, Wait));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfig720P30FPS);
    QCOMPARE(m_streamer->state(), MultimediaTypes::StreamingRunning);
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1280, 720); }, Wait));
    // The count of login attempts is back at 0 when the operation has ended, so the next one
    // begins with the first login again.
    QCOMPARE(logic.authenticationAttempt(), 0);

    // Guards the loop below: if no accepted POST were in the log, its comparisons would never run
    // and the test would pass without checking anything.
    bool posted = false;
    for (const QJsonValue &value : requests(QStringLiteral("cgi"))) {
        const QJsonObject entry = value.toObject();
        // The log also holds the tries that were turned away for lack of a login. Only a POST the
        // board accepted counts as the write.
        if (entry.value(QStringLiteral("method")).toString() != QLatin1String("POST")
            || !entry.value(QStringLiteral("auth_accepted")).toBool())
            continue;
        posted = true;
        QCOMPARE(entry.value(QStringLiteral("path")).toString(), QStringLiteral("/cgi-bin/admin/fwvmdset.cgi"));
        // The body is compared as one string, so the order of the fields counts as well as the
        // codes for this firmware.
        QCOMPARE(entry.value(QStringLiteral("body")).toString(),
                 QStringLiteral("AudioInstalled=0&OsdTimeStamp=0&FrameRate0=10&ImgSize0=6&CodecType0=2&FwModId=0"
                                "&FwCgiVer=0x0001"));
    }
    QVERIFY(posted);
}

void TestEncoderStreamConfigLogic::cgiLoginsAreTriedAfreshForEveryOperation_data()
{
    QTest::addColumn<CgiAccept>("accept");
    QTest::newRow("first pair") << CgiAccept::First;
    QTest::newRow("second pair") << CgiAccept::Second;
    QTest::newRow("either") << CgiAccept::Both;
}

void TestEncoderStreamConfigLogic::cgiLoginsAreTriedAfreshForEveryOperation()
{
    QFETCH(CgiAccept, accept);
    EncoderBoardOptions options;
    options.streams = false;
    options.jsonBoard = false;
    options.cgiAccept = accept;
    QVERIFY(startBoard(options));
    GvTest::LogCapture log;
    CYQBVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    // A change after a query starts with the first login again, on a manager of its own.
    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P30FPS);
    QVERIFY(GvTest::waitUntil([&] { return logic.activeConfig() == MultimediaTypes::VideoConfig1080P30FPS; }, Wait));
    QCOMPARE(errors.count(), 0);
    // The board's own view, independent of what the logic read back.
    QCOMPARE(m_board->cgiMode(), QStringLiteral("1080p@30fps"));

    // Which login was offered is logged by the board; the passwords never by us.
    bool second = false;
    for (const QJsonValue &value : requests(QStringLiteral("cgi")))
        second = second || value.toObject().value(QStringLiteral("auth")).toString() == QLatin1String("second");
    // The second login may be offered only after the first was refused. When the board accepts the
    // first, alone or along with the second, it must not appear in the log at all.
    QCOMPARE(second, accept == CgiAccept::Second);
    for (const QString &line : log.messages()) {
        QVERIFY(!line.contains(QStringLiteral("tk3095mrzel")));
        QVERIFY(!line.contains(QStringLiteral("lumo")));
    }
}

void TestEncoderStreamConfigLogic::aSlowCgiBoardIsGivenTheLimitForEachLogin_data()
{
    QTest::addColumn<CgiAccept>("accept");
    // Two round trips per request (none offered, first pair), or three (then the second pair).
    QTest::newRow("first pair") << CgiAccept::First;
    QTest::newRow("second pair") << CgiAccept::Second;
}

void TestEncoderStreamConfigLogic::aSlowCgiBoardIsGivenTheLimitForEachLogin()
{
    QFETCH(CgiAccept, accept);
    // Each round trip takes 8 of the limit's 10 parts, as a slow board in the field does (8 s of
    // 10 s); GV_SLOW_BOARD_MS=8000 runs it at the field's own figures.
    bool ok = false;
    // A variable that is unset, not a number, zero or negative falls back to 4000 ms per round
    // trip.
    int roundTripMs = qEnvironmentVariableIntValue("GV_SLOW_BOARD_MS", &ok);
    if (!ok || roundTripMs <= 0)
        roundTripMs = 4000;
    CEncoderStreamConfigTiming timing = CEncoderStreamConfigLogic::defaultTiming();
    // 4000 ms gives a limit of 5000 ms, and 8000 ms gives 10000 ms. One round trip fits into the
    // limit but two do not (8000 against 5000), so the test passes only if the limit starts anew
    // with each login.
    timing.requestTimeoutMs = roundTripMs * 10 / 8;
    // The longest a single request can take: refused without a login, refused with the first,
    // accepted with the second. At 4000 ms per round trip that is 12000 ms.
    const int requestMs = 3 * roundTripMs;

    EncoderBoardOptions options;
    options.jsonBoard = false;
    options.cgiAccept = accept;
    options.cgiMode = QStringLiteral("720p@30fps");
    options.cgiFaults.slowAnswerMs = roundTripMs;
    QVERIFY(startBoard(options));
    CYQBVideoStreamConfigLogic logic(m_streamer.get());
    // Must come before the first query so that its requests already run under the new limit. Only
    // this logic is affected.
    logic.setTiming(timing);
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);

    // Connecting: the firmware page, then the settings.
    logic.queryConfig();
    // Waits for the end of the operation and not for success, so a failure ends the wait at once
    // and shows in the error count. Two requests of at most 12000 ms plus Wait make 54000 ms.
    QVERIFY(GvTest::waitUntil([&] { return !logic.operationRunning(); }, 2 * requestMs + Wait));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfig720P30FPS);
    startStream(QStringLiteral("rtsp://192.168.16.1/cam0_0"));
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1280, 720); }, Wait));

    // The change: written, read back, and the stream plays at the new size.
    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P30FPS);
    // The write and the read-back take up to two request times again; the second Wait is for the
    // restart of the stream, which has a limit of its own.
    QVERIFY(GvTest::waitUntil([&] { return !logic.configChangeInProgress(); }, 2 * requestMs + 2 * Wait));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfig1080P30FPS);
    QCOMPARE(m_board->cgiMode(), QStringLiteral("1080p@30fps"));
    QVERIFY(GvTest::waitUntil([this] { return m_surface.lastSize == QSize(1920, 1080); }, Wait));

    // Every round trip was as slow as set.
    bool offeredSecond = false;
    for (const QJsonValue &value : requests(QStringLiteral("cgi"))) {
        QCOMPARE(value.toObject().value(QStringLiteral("delay_ms")).toInt(), roundTripMs);
        offeredSecond = offeredSecond || value.toObject().value(QStringLiteral("auth")).toString() == QLatin1String("second");
    }
    // Confirms that each row took the path it is meant for: two round trips per request with the
    // first login, three when the second was needed.
    QCOMPARE(offeredSecond, accept == CgiAccept::Second);
}

void TestEncoderStreamConfigLogic::cgiChangeWithLoginsRefusedIsAnAuthenticationError()
{
    EncoderBoardOptions options;
    options.streams = false;
    options.jsonBoard = false;
    QVERIFY(startBoard(options));
    CYQBVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));

    // The logins are withdrawn only after a successful query, so the logic knows the firmware and
    // the change gets as far as the write.
    m_board->setCgiAccept(CgiAccept::None);
    logic.changeActiveConfig(MultimediaTypes::VideoConfig1080P30FPS);
    QVERIFY(errors.wait(Wait));
    QCOMPARE(errors.first().first().value<SCE>(), MultimediaTypes::StreamConfigErrorAuthentication);
    QVERIFY(!logic.configChangeInProgress());

    // Refused while reading: a failure like any other.
    errors.clear();
    logic.reset();
    EncoderBoardFaults loop;
    loop.unauthorizedLoop = true;
    m_board->setFaults(EncoderBoardKind::Cgi, loop);
    // The logins are accepted again, which leaves the endless demand for a login as the only
    // fault. While reading it is reported as a time-out, not as an authentication error.
    m_board->setCgiAccept(CgiAccept::Both);
    logic.queryConfig();
    QVERIFY(errors.wait(Wait));
    QCOMPARE(errors.first().first().value<SCE>(), MultimediaTypes::StreamConfigErrorTimeOut);
}

void TestEncoderStreamConfigLogic::cgiChangeUnderUnknownFirmwareIsRefused()
{
    EncoderBoardOptions options;
    options.streams = false;
    options.jsonBoard = false;
    // A well-formed version that is not among the supported ones. The query still succeeds, but
    // changes are not offered.
    options.cgiFirmware = QStringLiteral("4.23-0001");
    QVERIFY(startBoard(options));
    CYQBVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    QVERIFY(!logic.supportsConfigChange());
    m_board->clearRequestLog();
    logic.changeActiveConfig(MultimediaTypes::VideoConfig720P30FPS);
    // Refused within the call, before anything is sent: the error is counted without a wait and
    // the request log stays empty.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<SCE>(), MultimediaTypes::StreamConfigErrorInvalidConfig);
    QVERIFY(!logic.configChangeInProgress());
    QVERIFY(requests(QStringLiteral("cgi")).isEmpty());
}

void TestEncoderStreamConfigLogic::changedLoginSettingsAreUsed()
{
    EncoderBoardOptions options;
    options.streams = false;
    options.jsonBoard = false;
    // The password contains characters that have a meaning in URLs and form bodies, so it is
    // accepted only if it reaches the board unaltered.
    options.secondCredentials = {QStringLiteral("operator"), QStringLiteral("s3cr&t=x")};
    // With the first login refused, the query can succeed only through the pair written to the
    // settings below.
    options.cgiAccept = CgiAccept::Second;
    QVERIFY(startBoard(options));
    {
        // The inner scope ends before the logic is created. Destroying the QSettings object writes
        // its values out, so they are in place when the logic looks for them.
        QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
        settings.setValue(QStringLiteral("SystemAccess/YQBEncoderSecondUser"), QStringLiteral("operator"));
        settings.setValue(QStringLiteral("SystemAccess/YQBEncoderSecondPassword"), QStringLiteral("s3cr&t=x"));
    }
    CYQBVideoStreamConfigLogic logic(m_streamer.get());
    QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
    logic.queryConfig();
    QVERIFY(succeeded.wait(Wait));
    QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfig720P30FPS);
}

// Provides the application object and runs the private slots as tests. The class is declared in
// this source file, so its moc output has to be included after it.
QTEST_MAIN(TestEncoderStreamConfigLogic)
#include "tst_encoderstreamconfiglogic.moc"
