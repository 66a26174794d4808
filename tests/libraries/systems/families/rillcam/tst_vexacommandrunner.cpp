// The camera command runner against the camera simulator: one command at a time, the login
// and its single repeat, aborts, time-outs, cut replies and the login's secrecy.
#include "families/rillcam/vexacommandrunner.h"
#include "families/rillcam/vexacommands.h"
#include "families/rillcam/vexatables.h"
#include "testsupport.h"
#include "vexatestsupport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Ryn::Communication;
using namespace VexaTest;

namespace {

// Upper limit in milliseconds for one wait. The waits end as soon as their condition holds, so
// only a failing test takes this long.
constexpr int WaitMs = 15000;

// Options for a camera that answers without demanding a login. Tests of the queue use it so that
// no login requests show up between the expected ones.
CameraSimulator::Options optionalLogin()
{
    CameraSimulator::Options options;
    options.loginMode = CameraSimulator::LoginMode::Optional;
    return options;
}

// Remembers each finished command's type and result, in order of finishing.
class FinishLog
{
public:
    // The result is turned into text within the signal, for example "GetCameraInfo Success", so
    // the entry stays readable after the command is deleted. The command is also the connection's
    // context, which ends the connection with it. The log itself must outlive any command that can
    // still finish.
    void watch(CAbstractVexaCommand *command)
    {
        QObject::connect(command, &CAbstractVexaCommand::finished, command, [this, command] {
            m_entries << QString::fromLatin1(CAbstractVexaCommand::typeKey(command->type()) + ' '
                                             + CAbstractVexaCommand::resultKey(command->result()));
        });
    }

    QStringList entries() const { return m_entries; }
    int count() const { return m_entries.size(); }

private:
    QStringList m_entries;
};

// Picks the lines that start with the prefix and keeps their order, so other log output does not
// disturb an exact comparison.
QStringList linesFrom(const QStringList &messages, const QString &prefix)
{
    QStringList lines;
    for (const QString &message : messages) {
        if (message.startsWith(prefix))
            lines << message;
    }
    return lines;
}

// One HTTP answer that promises more body than it sends, then closes.
class ShortReplyServer : public QTcpServer
{
public:
    // Sends the given bytes unchanged to whoever asks, whatever was requested. A complete answer
    // works as well, which gives the tests a counterpart to the cut one.
    explicit ShortReplyServer(QByteArray answer)
        : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // A request header can arrive in pieces. The answer waits for the blank line
                    // that ends it; until then the bytes collect in m_request.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // The buffer is shared by the connections, so it is emptied for the next
                    // request. This works for requests that come one after another, not for
                    // overlapping ones.
                    m_request.clear();
                    socket->write(m_answer);
                    // Closes only after the pending bytes are written. Closing is what tells the
                    // client that no more body will follow.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray m_answer;
    QByteArray m_request;
};

} // namespace

class TestVexaCommandRunner : public QObject
{
    Q_OBJECT

private slots:
    // Replaced before each test function and data row, because some login tests store a camera
    // password in the settings while others count on having none.
    void init() { m_home = std::make_unique<GvTest::TemporaryHome>(); }

    void cleanup()
    {
        m_home.reset();
        // The peer map is static and would outlive the test. Without this a later test could be
        // sent to the port of a server that no longer exists.
        CPeerAddress::clearPeerMap();
    }

    // Two commands are handed over at once, and the camera's request log shows when each one was
    // sent. The first answer is slowed down so that an early second request would have time to
    // appear.
    void commandsRunOneAtATime()
    {
        auto camera = startCamera(optionalLogin());
        QVERIFY(camera);
        // A slow first answer: the second request must still wait for it.
        camera->setFault(CameraSimulator::FaultSlowBody, faultSwitch(1, QStringLiteral("Config.cgi"), QStringLiteral("4/60")));
        CVexaCommandRunner runner;
        auto *info = new CGetCameraInfoCommand({VexaPropertyBatteryLevel, VexaPropertyUiMode});
        auto *alert = new CGetCameraAlertCommand;
        FinishLog finished;
        finished.watch(info);
        finished.watch(alert);
        // Starts at -1 so that a handler that never ran cannot be mistaken for a count.
        int requestsWhenInfoFinished = -1;
        connect(info, &CAbstractVexaCommand::finished, this,
                [&] { requestsWhenInfoFinished = camera->requestLog().size(); });
        runner.runCommand(info);
        runner.runCommand(alert);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        QCOMPARE(finished.entries(),
                 (QStringList{QStringLiteral("GetCameraInfo Success"), QStringLiteral("GetCameraAlert Success")}));
        // Taken at the moment the first command finished. A count of 2 would mean that the alert
        // was sent while the first answer was still coming in.
        QCOMPARE(requestsWhenInfoFinished, 1);
        QCOMPARE(scripts(*camera), (QStringList{QStringLiteral("Config.cgi get"), QStringLiteral("Alert.cgi get")}));
    }

    // Follows one command through the whole login detour: the camera refuses it, the runner logs
    // in, sends it again and only then reports it as finished. A second command waits in the queue
    // to show that it cannot slip in between.
    void loginRequiredIsRepeatedOnceAfterALogin()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        GvTest::LogCapture log;
        CVexaCommandRunner runner;
        auto *info = new CGetCameraInfoCommand({VexaPropertyBatteryLevel});
        auto *alert = new CGetCameraAlertCommand;
        FinishLog finished;
        finished.watch(info);
        finished.watch(alert);
        QSignalSpy infoFinished(info, &CAbstractVexaCommand::finished);
        QHash<int, QVariant> properties;
        // The properties are copied inside the signal, because the command belongs to the runner
        // and may be gone once the test continues.
        connect(info, &CAbstractVexaCommand::finished, this, [&] { properties = info->properties(); });
        runner.runCommand(info);
        runner.runCommand(alert);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        // The refused first attempt must not be announced; a listener sees one finished signal
        // with the final result.
        QCOMPARE(infoFinished.count(), 1);
        QCOMPARE(finished.entries(),
                 (QStringList{QStringLiteral("GetCameraInfo Success"), QStringLiteral("GetCameraAlert Success")}));
        QCOMPARE(properties.value(VexaPropertyBatteryLevel), QVariant(87));
        // The login runs at once, before the repeat and ahead of the queued alert.
        QCOMPARE(scripts(*camera), (QStringList{QStringLiteral("Config.cgi get"), QStringLiteral("User.cgi login"),
                                                QStringLiteral("Config.cgi get"), QStringLiteral("Alert.cgi get")}));
        // Entry 0 is the refused attempt and entry 2 its repeat. Entry 1 between them is the
        // login.
        QCOMPARE(camera->requestLog().at(0).cameraStatus, QStringLiteral("712"));
        QCOMPARE(camera->requestLog().at(2).cameraStatus, QStringLiteral("0"));
        const QStringList messages = log.messages();
        // The log lists attempts rather than commands, so the repeated command appears twice,
        // first with LoginRequired and then with Success.
        QCOMPARE(linesFrom(messages, QStringLiteral("Processing Vexa command:")),
                 (QStringList{QStringLiteral("Processing Vexa command: GetCameraInfo LoginRequired"),
                              QStringLiteral("Processing Vexa command: Login Success"),
                              QStringLiteral("Processing Vexa command: GetCameraInfo Success"),
                              QStringLiteral("Processing Vexa command: GetCameraAlert Success")}));
        // The decision to repeat has to be logged after the refusal and before the login's result.
        // indexOf gives -1 for a missing line, which the first comparison would catch.
        const int repeating = messages.indexOf(QStringLiteral("Repeating command: GetCameraInfo LoginRequired"));
        QVERIFY(repeating > messages.indexOf(QStringLiteral("Processing Vexa command: GetCameraInfo LoginRequired")));
        QVERIFY(repeating < messages.indexOf(QStringLiteral("Processing Vexa command: Login Success")));
    }

    // When the login fails, the waiting command must end with the result it already had instead of
    // being sent once more or left hanging.
    void failedLoginEndsTheRepeat()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        // The login queued for the repeat is refused.
        camera->setFault(CameraSimulator::FaultReply712, faultSwitch(1, QStringLiteral("action=login")));
        GvTest::LogCapture log;
        CVexaCommandRunner runner;
        auto *info = new CGetCameraInfoCommand({VexaPropertyBatteryLevel});
        auto *alert = new CGetCameraAlertCommand;
        FinishLog finished;
        finished.watch(info);
        finished.watch(alert);
        QSignalSpy infoFinished(info, &CAbstractVexaCommand::finished);
        runner.runCommand(info);
        runner.runCommand(alert);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        // The end is announced once, even though the command was both refused and given up.
        QCOMPARE(infoFinished.count(), 1);
        QCOMPARE(finished.entries(), (QStringList{QStringLiteral("GetCameraInfo LoginRequired"),
                                                  QStringLiteral("GetCameraAlert Success")}));
        QVERIFY(log.messages().contains(QStringLiteral("Repeating of command failed.")));
        // The next queued command runs and gets its own login.
        QCOMPARE(scripts(*camera), (QStringList{QStringLiteral("Config.cgi get"), QStringLiteral("User.cgi login"),
                                                QStringLiteral("Alert.cgi get"), QStringLiteral("User.cgi login"),
                                                QStringLiteral("Alert.cgi get")}));
    }

    // Guards against an endless loop of login and repeat. The first read is refused for want of a
    // session and its repeat by the fault; after that the runner must give up.
    void repeatThatNeedsALoginAgainFails()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        camera->setFault(CameraSimulator::FaultReply712, faultSwitch(1, QStringLiteral("Config.cgi")));
        GvTest::LogCapture log;
        CVexaCommandRunner runner;
        FinishLog finished;
        auto *info = new CGetCameraInfoCommand({VexaPropertyBatteryLevel});
        finished.watch(info);
        runner.runCommand(info);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.entries(), QStringList{QStringLiteral("GetCameraInfo LoginRequired")});
        QVERIFY(log.messages().contains(QStringLiteral("Repeating of command failed.")));

        // A later command that meets a login demand is repeated again.
        camera->expireSessions();
        // Remembers where the log stands, so that only the requests made from here on are
        // compared.
        const int before = camera->requestLog().size();
        auto *alert = new CGetCameraAlertCommand;
        finished.watch(alert);
        runner.runCommand(alert);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        QCOMPARE(finished.entries().last(), QStringLiteral("GetCameraAlert Success"));
        QCOMPARE(scripts(*camera, before), (QStringList{QStringLiteral("Alert.cgi get"), QStringLiteral("User.cgi login"),
                                                        QStringLiteral("Alert.cgi get")}));
    }

    // Logging in just to log out again would be pointless, so a refused logout ends at once. The
    // camera sees a single request and no login.
    void logoutIsNotRepeated()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        camera->setFault(CameraSimulator::FaultReply712, faultSwitch(-1, QStringLiteral("logout")));
        CVexaCommandRunner runner;
        FinishLog finished;
        auto *logout = new CLogoutCommand;
        finished.watch(logout);
        runner.runCommand(logout);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.entries(), QStringList{QStringLiteral("Logout LoginRequired")});
        QCOMPARE(scripts(*camera), QStringList{QStringLiteral("User.cgi logout")});
    }

    // An empty password means that no setting is written, and the runner then logs in with what it
    // uses by default. The mode is stored as int and cast back in the test.
    void loginOutcomes_data()
    {
        QTest::addColumn<int>("loginMode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result");
        QTest::newRow("accepted") << int(CameraSimulator::LoginMode::Required) << QString() << QStringLiteral("Success");
        QTest::newRow("configured password")
            << int(CameraSimulator::LoginMode::Required) << QStringLiteral("kelpo") << QStringLiteral("Success");
        QTest::newRow("wrong password") << int(CameraSimulator::LoginMode::Required) << QStringLiteral("Geheim-42")
                                        << QStringLiteral("LoginRequired");
        QTest::newRow("camera without login")
            << int(CameraSimulator::LoginMode::Unavailable) << QString() << QStringLiteral("LoginNotAvailable");
    }

    void loginOutcomes()
    {
        QFETCH(int, loginMode);
        QFETCH(QString, password);
        QFETCH(QString, result);
        CameraSimulator::Options options;
        options.loginMode = CameraSimulator::LoginMode(loginMode);
        auto camera = startCamera(options);
        QVERIFY(camera);
        if (!password.isEmpty()) {
            // The settings object lives only in this block. Its destructor writes the value out
            // before the runner reads it.
            QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
            settings.setValue(QStringLiteral("SystemAccess/RillcamCameraPassword"), password);
        }
        GvTest::LogCapture log;
        CVexaCommandRunner runner;
        FinishLog finished;
        auto *login = new CLoginCommand;
        finished.watch(login);
        runner.runCommand(login);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.entries(), QStringList{QStringLiteral("Login ") + result});
        // The camera's own count confirms the result: only an accepted login opens a session.
        QCOMPARE(camera->sessionCount(), result == QLatin1String("Success") ? 1 : 0);
        // A failed login is not repeated.
        QCOMPARE(scripts(*camera), QStringList{QStringLiteral("User.cgi login")});
        // Every message is searched, whatever the outcome, because a failure path is as likely to
        // print the request as a successful one.
        for (const QString &message : log.messages()) {
            QVERIFY2(!message.contains(QStringLiteral("kelpo")) && !message.contains(QStringLiteral("Geheim")),
                     qPrintable(message));
        }
    }

    // The login's password travels only in its request: a failed login is logged with it masked.
    void loginCredentialsAreNeverLogged()
    {
        CameraSimulator::Options options;
        // This password contains characters that separate parts of a URL query. Unless they are
        // escaped, the camera receives a shortened password and refuses the login.
        options.password = QStringLiteral("s3&c=r#t");
        auto camera = startCamera(options);
        QVERIFY(camera);
        {
            QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
            settings.setValue(QStringLiteral("SystemAccess/RillcamCameraPassword"), QStringLiteral("s3&c=r#t"));
        }
        // Only the first login hangs. It times out and is logged as failed, which gives a log line
        // to inspect; the second one then proves that the password arrived whole.
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(1, QStringLiteral("action=login")));
        GvTest::LogCapture log;
        CVexaCommandRunner runner;
        // Short, because the test has to sit through one full time-out.
        runner.setRequestTimeout(300);
        FinishLog finished;
        auto *first = new CLoginCommand;
        auto *second = new CLoginCommand;
        finished.watch(first);
        finished.watch(second);
        runner.runCommand(first);
        runner.runCommand(second);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        // The password with its delimiters arrives whole.
        QCOMPARE(finished.entries(), (QStringList{QStringLiteral("Login NetworkError"), QStringLiteral("Login Success")}));
        const QStringList failed = linesFrom(log.messages(), QStringLiteral("Vexa request failed:"));
        // The second login succeeds and must not add a line, so exactly one failure is expected.
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().contains(QStringLiteral("user=***&pass=***")), qPrintable(failed.first()));
        // Searching for just the beginning of the password also finds it in escaped form, since
        // its first characters need no escaping.
        for (const QString &message : log.messages()) {
            QVERIFY2(!message.contains(QStringLiteral("s3")) && !message.contains(QStringLiteral("admin")),
                     qPrintable(message));
        }
    }

    // One command is running and two are waiting when everything is aborted, and a fourth is added
    // from a finished handler during the abort. All four must end as aborted, in the order in
    // which they were queued.
    void abortAllEndsEveryCommandInOrder()
    {
        auto camera = startCamera(optionalLogin());
        QVERIFY(camera);
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(1));
        CVexaCommandRunner runner;
        FinishLog finished;
        auto *info = new CGetCameraInfoCommand({VexaPropertyBatteryLevel});
        auto *alert = new CGetCameraAlertCommand;
        auto *delay = new CDelayCommand(10);
        // A guarded pointer, as the command is created inside the handler and deleted by the
        // runner.
        QPointer<CLogoutCommand> queuedWhileAborting;
        // A finished handler that queues another command: it is aborted too.
        connect(alert, &CAbstractVexaCommand::finished, this, [&] {
            queuedWhileAborting = new CLogoutCommand;
            finished.watch(queuedWhileAborting);
            runner.runCommand(queuedWhileAborting);
        });
        // The casts give the list elements one common type, without which the range cannot be
        // deduced. The order of the list is the order of queueing.
        for (CAbstractVexaCommand *command : {static_cast<CAbstractVexaCommand *>(info), static_cast<CAbstractVexaCommand *>(alert),
                                              static_cast<CAbstractVexaCommand *>(delay)}) {
            finished.watch(command);
            runner.runCommand(command);
        }
        // Waits until the camera has the first request. Before that the abort would only meet
        // commands that were never sent.
        QTRY_COMPARE_WITH_TIMEOUT(camera->requestLog().size(), 1, WaitMs);
        runner.abortAllCommands();
        // Checked right after the call, so the abort must finish all commands synchronously,
        // including the one added on the way.
        QCOMPARE(finished.entries(), (QStringList{QStringLiteral("GetCameraInfo Aborted"),
                                                  QStringLiteral("GetCameraAlert Aborted"), QStringLiteral("Delay Aborted"),
                                                  QStringLiteral("Logout Aborted")}));

        // Nothing of it reaches the camera afterwards; the runner serves new commands.
        auto *marker = new CGetCameraAlertCommand;
        finished.watch(marker);
        runner.runCommand(marker);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 5, WaitMs);
        QCOMPARE(finished.entries().last(), QStringLiteral("GetCameraAlert Success"));
        QCOMPARE(scripts(*camera), (QStringList{QStringLiteral("Config.cgi get"), QStringLiteral("Alert.cgi get")}));
        // Asked again at the end, so a late second finished signal from an aborted command would
        // be noticed.
        QCOMPARE(finished.count(), 5);
    }

    // With nothing to abort the call must have no lasting effect; in particular it must not cause
    // the next command to be aborted.
    void abortAllOnAnIdleRunner()
    {
        auto camera = startCamera(optionalLogin());
        QVERIFY(camera);
        CVexaCommandRunner runner;
        runner.abortAllCommands();
        FinishLog finished;
        auto *alert = new CGetCameraAlertCommand;
        finished.watch(alert);
        runner.runCommand(alert);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.entries(), QStringList{QStringLiteral("GetCameraAlert Success")});
    }

    void destroyingTheRunnerDeletesItsCommandsSilently()
    {
        auto camera = startCamera(optionalLogin());
        QVERIFY(camera);
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(1));
        auto runner = std::make_unique<CVexaCommandRunner>();
        FinishLog finished;
        // Guarded pointers become null when the object is deleted, so the test can ask about the
        // commands after the runner is gone.
        QPointer<CAbstractVexaCommand> running = new CGetCameraAlertCommand;
        QPointer<CAbstractVexaCommand> queued = new CLogoutCommand;
        finished.watch(running);
        finished.watch(queued);
        runner->runCommand(running);
        runner->runCommand(queued);
        // Makes sure that one command is in the middle of a request while the other still waits,
        // so both cases are covered.
        QTRY_COMPARE_WITH_TIMEOUT(camera->requestLog().size(), 1, WaitMs);
        runner.reset();
        // Checked before any events run, so the commands have to be deleted within the destructor
        // and not later.
        QVERIFY(running.isNull());
        QVERIFY(queued.isNull());
        // Gives a late signal the chance to arrive. Silence matters to callers whose handlers
        // refer to objects that are destroyed before the runner, as the local variables in these
        // tests are.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
    }

    // A camera that stops answering is detected: the request ends as a network error and
    // the queue goes on.
    void silentCameraTimesOut()
    {
        auto camera = startCamera(optionalLogin());
        QVERIFY(camera);
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(1));
        CVexaCommandRunner runner;
        // Ties the initial value to the public constant before the test shortens it.
        QCOMPARE(runner.requestTimeout(), CVexaCommandRunner::DefaultRequestTimeoutMs);
        runner.setRequestTimeout(400);
        FinishLog finished;
        auto *info = new CGetCameraInfoCommand({VexaPropertyBatteryLevel});
        auto *alert = new CGetCameraAlertCommand;
        finished.watch(info);
        finished.watch(alert);
        QElapsedTimer timer;
        timer.start();
        runner.runCommand(info);
        runner.runCommand(alert);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        // The limit of 400 is compared with some slack, because Qt's default timers are coarse and
        // may fire slightly early. The lower bound shows that the error came from the time-out and
        // not from a refused connection.
        QVERIFY(timer.elapsed() >= 350);
        QCOMPARE(finished.entries(),
                 (QStringList{QStringLiteral("GetCameraInfo NetworkError"), QStringLiteral("GetCameraAlert Success")}));
    }

    // The cut body carries the same text as the complete one and could be parsed on its own. Only
    // the announced length of 200 bytes tells that something is missing, so the runner must check
    // it before trusting the content.
    void incompleteReplyIsANetworkError_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("body cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 200\r\n\r\n0\nOK\nCamera.Battery.Level=87\n")
            << QStringLiteral("NetworkError");
        QTest::newRow("complete") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\n0\nOK\nCamera.Battery.Level=87\n")
                                  << QStringLiteral("Success");
        QTest::newRow("server error") << QByteArray("HTTP/1.1 500 Internal\r\nContent-Length: 0\r\n\r\n")
                                      << QStringLiteral("NetworkError");
    }

    void incompleteReplyIsANetworkError()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        ShortReplyServer server(answer);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Sends the requests meant for the camera to the local server. The port is chosen by the
        // system when listening starts, so the map can only be set afterwards.
        CPeerAddress::setPeerMap(QStringLiteral("192.72.1.1=127.0.0.1:%1").arg(server.serverPort()));
        CVexaCommandRunner runner;
        FinishLog finished;
        auto *info = new CGetCameraInfoCommand({VexaPropertyBatteryLevel});
        QHash<int, QVariant> properties;
        connect(info, &CAbstractVexaCommand::finished, this, [&] { properties = info->properties(); });
        finished.watch(info);
        runner.runCommand(info);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        QCOMPARE(finished.entries(), QStringList{QStringLiteral("GetCameraInfo ") + result});
        // Properties may be filled only on success. A battery level taken from a cut reply would
        // otherwise look like a valid reading.
        QCOMPARE(properties.isEmpty(), result != QLatin1String("Success"));
    }

    // The camera ends its lines with CR and LF here. A carriage return left on a value would break
    // the lookup of names such as the video resolution, and the conversion of the alert to a
    // number.
    void crlfRepliesReadLikeLf()
    {
        CameraSimulator::Options options = optionalLogin();
        options.values.insert(QStringLiteral("Camera.Menu.VideoRes"), QStringLiteral("720P30"));
        auto camera = startCamera(options);
        QVERIFY(camera);
        camera->setFault(CameraSimulator::FaultCrlf, true);
        CVexaCommandRunner runner;
        auto *info = new CGetCameraInfoCommand({VexaPropertyVideoRes, VexaPropertyUiMode, VexaPropertyFirmwareVersion});
        auto *alert = new CGetCameraAlertCommand;
        QHash<int, QVariant> properties;
        int alertValue = -1;
        connect(info, &CAbstractVexaCommand::finished, this, [&] { properties = info->properties(); });
        connect(alert, &CAbstractVexaCommand::finished, this, [&] { alertValue = alert->alert(); });
        QSignalSpy alertFinished(alert, &CAbstractVexaCommand::finished);
        // Has to be set before the commands start, so that the alert read later returns 34 and not
        // the simulator's usual value.
        camera->setCameraValue(QStringLiteral("Camera.Menu.Alert"), QStringLiteral("34"));
        runner.runCommand(info);
        runner.runCommand(alert);
        // Waiting for the alert is enough: it was queued second, so the first command's handler
        // has already run by then.
        QVERIFY(alertFinished.wait(WaitMs));
        QCOMPARE(properties.value(VexaPropertyVideoRes), QVariant(int(VexaVideo720P30)));
        QCOMPARE(properties.value(VexaPropertyUiMode), QVariant(int(VexaModeVideo)));
        // The version is free text and is not looked up in a table, so a leftover carriage return
        // would pass unnoticed without this check.
        QVERIFY(!properties.value(VexaPropertyFirmwareVersion).toString().endsWith(QLatin1Char('\r')));
        QCOMPARE(alertValue, 34);
    }

    // A delay takes its turn in the queue like a camera command but sends nothing, so it can space
    // out other commands.
    void delayWaitsWithoutTheCamera()
    {
        auto camera = startCamera(optionalLogin());
        QVERIFY(camera);
        CVexaCommandRunner runner;
        FinishLog finished;
        auto *delay = new CDelayCommand(150);
        finished.watch(delay);
        QElapsedTimer timer;
        timer.start();
        runner.runCommand(delay);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
        // Ten milliseconds less than requested, to allow for the precision of the timer.
        QVERIFY(timer.elapsed() >= 140);
        QCOMPARE(finished.entries(), QStringList{QStringLiteral("Delay Success")});
        QVERIFY(camera->requestLog().isEmpty());
    }

    // Commands for files that are not the camera's never reach it.
    void commandsForForeignFilesAreRefused_data()
    {
        // The rows differ in what makes the URL unacceptable: the wrong host, the right host
        // without a file, and a path with a character that is refused.
        QTest::addColumn<QString>("fileUrl");
        QTest::newRow("other host") << QStringLiteral("http://10.0.0.1/SD/A.JPG");
        QTest::newRow("no path") << QStringLiteral("http://192.72.1.1");
        QTest::newRow("dollar in the path") << QStringLiteral("http://192.72.1.1/SD/A$B.JPG");
    }

    // A refusal is an ordinary result: the command finishes with an internal error and the queue
    // moves on to the alert, which is the only request the camera sees.
    void commandsForForeignFilesAreRefused()
    {
        QFETCH(QString, fileUrl);
        auto camera = startCamera(optionalLogin());
        QVERIFY(camera);
        CVexaCommandRunner runner;
        FinishLog finished;
        auto *remove = new CDeleteFileCommand(fileUrl);
        auto *alert = new CGetCameraAlertCommand;
        finished.watch(remove);
        finished.watch(alert);
        runner.runCommand(remove);
        runner.runCommand(alert);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, WaitMs);
        QCOMPARE(finished.entries(),
                 (QStringList{QStringLiteral("DeleteFile InternalError"), QStringLiteral("GetCameraAlert Success")}));
        QCOMPARE(scripts(*camera), QStringList{QStringLiteral("Alert.cgi get")});
        // The thumbnail command is tried with the first two kinds of URL only; the row with the
        // dollar sign covers deletion alone.
        if (!fileUrl.contains(QLatin1Char('$'))) {
            auto *thumbnail = new CGetThumbnailCommand(fileUrl);
            finished.watch(thumbnail);
            runner.runCommand(thumbnail);
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, WaitMs);
            QCOMPARE(finished.entries().last(), QStringLiteral("GetThumbnail InternalError"));
            // Still the single alert request from before, so the thumbnail command was refused
            // without contacting the camera.
            QCOMPARE(camera->requestLog().size(), 1);
        }
    }

private:
    // Held by pointer so that cleanup() can end it after each test, while the test object itself
    // lives for the whole run.
    std::unique_ptr<GvTest::TemporaryHome> m_home;
};

// The runner needs an event loop for its network replies and timers, but no display, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestVexaCommandRunner)
#include "tst_vexacommandrunner.moc"
