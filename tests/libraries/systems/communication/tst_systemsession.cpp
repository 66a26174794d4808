// The connection state machine of a session, with a scripted connection controller, a simulated
// WLAN service and the real streamer logic playing from the loopback RTSP server.

#include "communication/peeraddress.h"
#include "communication/sessionsystem.h"
#include "families/kestro/kestrosession.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "teststream.h"
#include "testsupport.h"
#include "wlan/wlannetworkmanager.h"
#include "wlan/wlanpermissionchecker.h"
#include "wlansimulatedbackend.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::Communication;
using namespace Quelto::Wlan;
using CT = Ryn::CommunicationTypes;
using Controller = CAbstractConnectionController;

namespace {

constexpr int Wait = 15000;
const QString Network = QStringLiteral("Kestro-0815");

// A controller whose link the test decides.
class ScriptedController : public CAbstractConnectionController
{
public:
    bool controlOnline() const override { return state() == StateConnected; }
    void connectToSystem(int mode) override
    {
        modes.append(mode);
        if (state() != StateDisconnected)
            return;
        setConnectedSystemType(CT::SystemTypeKestro);
        setState(connectAtOnce ? StateConnected : StateConnecting);
    }
    void disconnectFromSystem(DisconnectType type) override
    {
        disconnects.append(type);
        if (state() == StateConnecting || state() == StateConnected)
            setState(StateDisconnected);
    }
    void abort() override { ++aborts; }
    bool systemAnswering() const override
    {
        return answering && (state() == StateConnecting || state() == StateConnected);
    }
    void drop() { setState(StateDisconnected); }
    void report(Error error) { emit errorOccurred(error); }

    bool connectAtOnce = true;
    bool answering = false;
    QList<int> modes;
    QList<DisconnectType> disconnects;
    int aborts = 0;
};

class ScriptedSession : public CAbstractSystemSession
{
public:
    ScriptedSession(CAbstractNetworkManager *network, CAbstractPermissionChecker *permissions,
                    Multimedia::CRTSPVideoStreamerLogic *streamer)
        : CAbstractSystemSession(network, permissions, streamer)
    {
        connectSignals();
    }
    ~ScriptedSession() override { delete logic; }
    void createLogics() override
    {
        if (!logic)
            logic = new Multimedia::CKestroVideoStreamConfigLogic;
    }
    CAbstractConnectionController *connectionController() const override { return const_cast<ScriptedController *>(&controller); }
    Multimedia::CAbstractRemoteMediaCaptureLogic *remoteMediaCaptureLogic() const override { return nullptr; }
    Multimedia::CAbstractRemoteMediaStorageLogic *remoteMediaStorageLogic() const override { return nullptr; }
    Multimedia::CAbstractVideoStreamConfigLogic *videoStreamConfigLogic() const override { return logic; }
    SystemControl::CAbstractCommandFactory *commandFactory() const override { return nullptr; }
    VideoOverlay::CAbstractVideoOverlayLogic *videoOverlayLogic() const override { return nullptr; }

    ScriptedController controller;
    Multimedia::CKestroVideoStreamConfigLogic *logic = nullptr;
};

} // namespace

class TestSystemSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void comesOnlineAndGoesOffline();
    void connectWhileNotOfflineDoesNothing();
    void disconnectWhileEstablishingNeverShutsDown();
    void shutdownOnlyForAnOnlineSession();
    void controllerLossIsReestablished_data();
    void controllerLossIsReestablished();
    void connectionErrorAloneChangesNothing();
    void controllerErrorsEndTheSession_data();
    void controllerErrorsEndTheSession();
    void wlanFailureWhileReestablishingIsNoError();
    void wlanFailureAfterTheEndIsNotReported();
    void establishingTimesOut();
    void giveUpEndsAReestablishThatDoesNotComeBack_data();
    void giveUpEndsAReestablishThatDoesNotComeBack();
    void giveUpWaitsOnceForASystemThatAnswersAgain_data();
    void giveUpWaitsOnceForASystemThatAnswersAgain();
    void wlanLossIsRejoined();

private:
    bool waitState(CT::ConnectionState state) const
    {
        return GvTest::waitUntil([&] { return m_session->state() == state; }, Wait);
    }
    bool goOnline(bool spectator = false)
    {
        m_session->connectToSystem(Network, spectator);
        return waitState(CT::ConnectionOnline);
    }

    std::unique_ptr<Gv::Simulators::RtspTestServer> m_rtsp;
    SimulatedWlanBackend *m_wlanSim = nullptr;
    std::unique_ptr<CWlanNetworkManager> m_wlan;
    std::unique_ptr<CLinuxPermissionChecker> m_permissions;
    std::unique_ptr<Multimedia::CRTSPVideoStreamerLogic> m_streamer;
    std::unique_ptr<ScriptedSession> m_session;
    std::unique_ptr<QSignalSpy> m_errors;
};

void TestSystemSession::initTestCase()
{
    QString error;
    m_rtsp = GvTest::startTestStream(QStringList{QStringLiteral("/0")}, &error);
    QVERIFY2(m_rtsp, qPrintable(error));
    QVERIFY(CPeerAddress::setPeerMap(QStringLiteral("192.168.0.100=127.0.0.1:%1").arg(m_rtsp->port())));
    CSystemSessionTiming timing;
    timing.retryIntervalMs = 200;
    timing.giveUpIntervalMs = 1500;
    timing.establishTimeoutMs = 4000;
    CAbstractSystemSession::setDefaultTiming(timing);
}

void TestSystemSession::init()
{
    if (!m_rtsp->isServing())
        QVERIFY(m_rtsp->resumeServing());
    auto backend = std::make_unique<SimulatedWlanBackend>();
    SimulatedWlanBackend::Interface adapter;
    adapter.id = QStringLiteral("sim0");
    adapter.description = QStringLiteral("Adapter");
    SimulatedWlanBackend::Network open;
    open.ssid = Network.toUtf8();
    open.authAlgorithm = AuthOpen;
    open.cipherAlgorithm = CipherNone;
    open.joinDelayMs = 20;
    adapter.networks.append(open);
    backend->addInterface(adapter);
    m_wlanSim = backend.get();
    m_wlan = std::make_unique<CWlanNetworkManager>(std::move(backend));
    m_permissions = std::make_unique<CLinuxPermissionChecker>();
    m_streamer = std::make_unique<Multimedia::CRTSPVideoStreamerLogic>();
    m_streamer->setRestartInterval(100);
    m_session = std::make_unique<ScriptedSession>(m_wlan.get(), m_permissions.get(), m_streamer.get());
    m_errors = std::make_unique<QSignalSpy>(m_session.get(), &CAbstractSystemSession::errorOccurred);
}

void TestSystemSession::cleanup()
{
    if (m_session && m_session->state() != CT::ConnectionOffline) {
        m_session->disconnectFromSystem(false);
        waitState(CT::ConnectionOffline);
    }
    m_errors.reset();
    m_session.reset();
    m_streamer->stop();
    GvTest::waitUntil([&] { return m_streamer->state() == MultimediaTypes::StreamingStopped; }, Wait);
    m_streamer.reset();
    m_wlan.reset();
    m_permissions.reset();
}

void TestSystemSession::comesOnlineAndGoesOffline()
{
    QList<int> states;
    connect(m_session.get(), &CAbstractSystemSession::stateChanged, this,
            [&] { states.append(int(m_session->state())); });
    QVERIFY(goOnline());
    QCOMPARE(m_session->controller.modes, QList<int>{Controller::ModeEstablishing});
    QCOMPARE(m_wlan->connectedNetworkName(), Network);
    QCOMPARE(m_streamer->state(), MultimediaTypes::StreamingRunning);

    m_session->disconnectFromSystem(false);
    QVERIFY(waitState(CT::ConnectionOffline));
    QCOMPARE(states, (QList<int>{CT::ConnectionEstablishing, CT::ConnectionOnline, CT::ConnectionShuttingDown,
                                 CT::ConnectionOffline}));
    QCOMPARE(m_session->controller.disconnects.first(), Controller::DisconnectTypeNormal);
    // The network is left once controller and stream have stopped.
    QVERIFY(GvTest::waitUntil([&] { return m_wlan->state() == CAbstractNetworkManager::StateDisconnected; }, Wait));
    QVERIFY(m_errors->isEmpty());
}

void TestSystemSession::connectWhileNotOfflineDoesNothing()
{
    QVERIFY(goOnline());
    m_session->connectToSystem(QStringLiteral("Kestro-9999"), true);
    QCOMPARE(m_session->networkName(), Network);
    QVERIFY(!m_session->spectatorMode());
    QCOMPARE(m_session->state(), CT::ConnectionOnline);
}

void TestSystemSession::disconnectWhileEstablishingNeverShutsDown()
{
    m_session->controller.connectAtOnce = false;
    m_session->connectToSystem(Network, false);
    QVERIFY(GvTest::waitUntil([&] { return m_session->controller.state() == Controller::StateConnecting; }, Wait));
    m_session->disconnectFromSystem(true);
    QVERIFY(!m_session->shutdownRequested());
    QCOMPARE(m_session->controller.disconnects, QList<Controller::DisconnectType>{Controller::DisconnectTypeForced});
    QVERIFY(waitState(CT::ConnectionOffline));
    QVERIFY(m_errors->isEmpty());
}

void TestSystemSession::shutdownOnlyForAnOnlineSession()
{
    QVERIFY(goOnline());
    m_session->disconnectFromSystem(true);
    QVERIFY(m_session->shutdownRequested());
    QCOMPARE(m_session->controller.disconnects.first(), Controller::DisconnectTypeShutdown);
    QVERIFY(waitState(CT::ConnectionOffline));
    // A second disconnect finds nothing to do.
    m_session->disconnectFromSystem(false);
    QCOMPARE(m_session->controller.disconnects.size(), 1);
}

void TestSystemSession::controllerLossIsReestablished_data()
{
    QTest::addColumn<bool>("spectator");
    QTest::addColumn<int>("mode");
    QTest::newRow("operator") << false << int(Controller::ModeReestablishing);
    QTest::newRow("spectator") << true << int(Controller::ModeSpectator);
}

void TestSystemSession::controllerLossIsReestablished()
{
    QFETCH(bool, spectator);
    QFETCH(int, mode);
    QVERIFY(goOnline(spectator));
    m_session->controller.drop();
    QVERIFY(waitState(CT::ConnectionReestablishing));
    QVERIFY(waitState(CT::ConnectionOnline));
    QCOMPARE(m_session->controller.modes.last(), mode);
    // Back online, so the give-up started by the retry is over.
    QVERIFY(!m_session->giveUpTimerActive());
    QTest::qWait(m_session->timing().giveUpIntervalMs + 500);
    QCOMPARE(m_session->state(), CT::ConnectionOnline);
    QVERIFY(m_errors->isEmpty());
}

void TestSystemSession::connectionErrorAloneChangesNothing()
{
    QVERIFY(goOnline());
    m_session->controller.report(Controller::ErrorConnection);
    QTest::qWait(300);
    QCOMPARE(m_session->state(), CT::ConnectionOnline);
    QVERIFY(m_errors->isEmpty());
}

void TestSystemSession::controllerErrorsEndTheSession_data()
{
    QTest::addColumn<int>("controllerError");
    QTest::addColumn<int>("error");
    QTest::newRow("denied") << int(Controller::ErrorWriteAccessDenied)
                            << int(CT::CommunicationErrorCommunicatorControlAccessDenied);
    QTest::newRow("unsupported") << int(Controller::ErrorUnsupportedSystem)
                                 << int(CT::CommunicationErrorCommunicatorUnsupportedSystem);
    QTest::newRow("internal") << int(Controller::ErrorInternal) << int(CT::CommunicationErrorCommunicatorInternal);
    QTest::newRow("none") << int(Controller::ErrorNone) << int(CT::CommunicationErrorCommunicatorInternal);
}

void TestSystemSession::controllerErrorsEndTheSession()
{
    QFETCH(int, controllerError);
    QFETCH(int, error);
    m_session->controller.connectAtOnce = false;
    m_session->connectToSystem(Network, false);
    QVERIFY(GvTest::waitUntil([&] { return m_session->controller.state() == Controller::StateConnecting; }, Wait));
    m_session->controller.report(Controller::Error(controllerError));
    QVERIFY(waitState(CT::ConnectionOffline));
    QCOMPARE(m_errors->size(), 1);
    QCOMPARE(m_errors->first().at(0).toInt(), error);
}

void TestSystemSession::wlanFailureWhileReestablishingIsNoError()
{
    QVERIFY(goOnline());
    m_session->controller.drop();
    QVERIFY(waitState(CT::ConnectionReestablishing));
    m_wlan->notifyConnectionFailed();
    QVERIFY(waitState(CT::ConnectionOnline));
    QVERIFY(m_errors->isEmpty());
}

void TestSystemSession::wlanFailureAfterTheEndIsNotReported()
{
    QVERIFY(goOnline());
    m_session->disconnectFromSystem(false);
    QVERIFY(waitState(CT::ConnectionOffline));
    m_wlan->notifyConnectionFailed();
    QTest::qWait(200);
    QVERIFY(m_errors->isEmpty());
}

void TestSystemSession::establishingTimesOut()
{
    m_session->controller.connectAtOnce = false;
    m_session->connectToSystem(Network, false);
    QVERIFY(waitState(CT::ConnectionOffline));
    QCOMPARE(m_errors->size(), 1);
    QCOMPARE(m_errors->first().at(0).toInt(), int(CT::CommunicationErrorCommunicatorConnection));
    QCOMPARE(m_session->controller.disconnects.first(), Controller::DisconnectTypeForced);
}

// The error names the part that did not come back: the WLAN, the system behind a WLAN that is
// still there, or its video stream.
void TestSystemSession::giveUpEndsAReestablishThatDoesNotComeBack_data()
{
    QTest::addColumn<QString>("lost");
    QTest::addColumn<int>("error");
    QTest::newRow("WLAN") << QStringLiteral("wlan") << int(CT::CommunicationErrorNetworkManagerConnectionFailed);
    QTest::newRow("system") << QStringLiteral("system") << int(CT::CommunicationErrorSystemNotAnswering);
    QTest::newRow("stream") << QStringLiteral("stream") << int(CT::CommunicationErrorVideoStreamerConnection);
}

void TestSystemSession::giveUpEndsAReestablishThatDoesNotComeBack()
{
    QFETCH(QString, lost);
    QFETCH(int, error);
    QVERIFY(goOnline());
    if (lost == QLatin1String("wlan")) {
        m_session->controller.connectAtOnce = false;
        m_wlanSim->removeNetwork(QStringLiteral("sim0"), Network.toUtf8());
        m_wlanSim->loseLink(QStringLiteral("sim0"));
    } else if (lost == QLatin1String("system")) {
        m_session->controller.connectAtOnce = false;
        m_session->controller.drop();
    } else {
        m_rtsp->stopServing();
    }
    QVERIFY(waitState(CT::ConnectionReestablishing));
    QVERIFY(waitState(CT::ConnectionOffline));
    QCOMPARE(m_errors->size(), 1);
    QCOMPARE(m_errors->first().at(0).toInt(), error);
    QVERIFY(m_session->controller.aborts >= 1);
}

// A system that answers again on the link being re-established is not cut off by the give-up
// while that link comes up: it gets one more give-up period. A link that still does not come up
// then ends the session, but not as a system that stopped answering.
void TestSystemSession::giveUpWaitsOnceForASystemThatAnswersAgain_data()
{
    QTest::addColumn<bool>("comesUp");
    QTest::newRow("link comes up in the extra period") << true;
    QTest::newRow("link never comes up") << false;
}

void TestSystemSession::giveUpWaitsOnceForASystemThatAnswersAgain()
{
    QFETCH(bool, comesUp);
    // Long enough for the stream to start within the extra period on a loaded machine.
    CSystemSessionTiming timing = m_session->timing();
    timing.giveUpIntervalMs = 4000;
    m_session->setTiming(timing);
    QVERIFY(goOnline());
    ScriptedController &controller = m_session->controller;
    controller.connectAtOnce = false;
    controller.answering = true;
    controller.drop();
    QVERIFY(waitState(CT::ConnectionReestablishing));
    QVERIFY(GvTest::waitUntil([&] { return m_session->giveUpTimerActive(); }, Wait));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(controller.state(), Controller::StateConnecting);
    const int giveUpMs = m_session->timing().giveUpIntervalMs;

    QVERIFY(!GvTest::waitUntil([&] { return m_session->state() != CT::ConnectionReestablishing; },
                               giveUpMs + 300));
    if (comesUp) {
        controller.setState(Controller::StateConnected);
        QVERIFY(waitState(CT::ConnectionOnline));
        QVERIFY(m_errors->isEmpty());
        return;
    }
    QVERIFY(waitState(CT::ConnectionOffline));
    QVERIFY2(clock.elapsed() >= giveUpMs * 3 / 2, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_errors->size(), 1);
    QCOMPARE(m_errors->first().at(0).toInt(), int(CT::CommunicationErrorCommunicatorConnection));
    QVERIFY(controller.aborts >= 1);
}

void TestSystemSession::wlanLossIsRejoined()
{
    QVERIFY(goOnline());
    m_wlanSim->loseLink(QStringLiteral("sim0"));
    QVERIFY(waitState(CT::ConnectionReestablishing));
    QVERIFY(waitState(CT::ConnectionOnline));
    QCOMPARE(m_wlan->connectedNetworkName(), Network);
    QVERIFY(m_errors->isEmpty());
    QTest::qWait(m_session->timing().giveUpIntervalMs + 500);
    QCOMPARE(m_session->state(), CT::ConnectionOnline);
}

QTEST_GUILESS_MAIN(TestSystemSession)
#include "tst_systemsession.moc"
