// The facade's login road and queries against the cloud simulator: login with and without a second
// factor, wrong credentials and codes, cancel, token expiry and a new login, a credentials fetch that
// fails, a logout while the login waits for the service, the password kept only as long as it is
// needed, the project list, media links and upload states.
#include "cloudsimulator.h"
#include "simulatorknobs.h"
#include "networkrequestbuilder.h"
#include "queltowebapi.h"
#include "queltowebapiworker.h"
#include "queltoweblibrary.h"
#include "testsupport.h"
#include "webcommunicator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Quelto::Web;
using Gv::Simulators::CloudSimulator;
using Gv::Simulators::RequestRecord;
using LoginResult = QueltoWebApi::LoginResult;
using LoginStatus = QueltoWebApi::LoginStatus;

namespace {

// init() gives these values to the simulator and the tests compare against them, so both sides
// change together. The second account differs by having a code, which is what makes its login stop
// and ask.
const QString User = QStringLiteral("inspector@example.com");
const QString Password = QStringLiteral("inspector");
const QString TwoStepUser = QStringLiteral("second@example.com");
const QString TwoStepPassword = QStringLiteral("second-pass");
const QString Code = QStringLiteral("314159");
const QString ProjectId = QStringLiteral("7d4c1f9e-2b1a-4c55-9e0d-3f6a8b2c1d00");
const QString Bucket = QStringLiteral("north-sewer");

// The fields of a token request as the simulator received them.
QUrlQuery tokenForm(const RequestRecord &record)
{
    // The body is form-encoded, which has the shape of a URL query. Callers that read values ask
    // for QUrl::FullyDecoded, as the default can leave some percent escapes in place.
    return QUrlQuery(QString::fromUtf8(record.body));
}

} // namespace

// One simulator runs for the whole class, and init() resets it, fills it with two accounts, one
// project and one object, and makes a new facade. A test sets knobs to delay or fail a route,
// makes a call, waits on a QSignalSpy and then compares the signals with the requests the
// simulator recorded. The spy must exist before the call, since answers come through the event
// loop that the wait runs.
class TstWebApiLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void loginWithoutSecondFactor();
    void loginWithSecondFactor();
    void wrongCredentials();
    void cancelWhileTokenRequestRuns();
    void cancelAtTwoStepCheck();
    void expiryThenNewLogin();
    void failedCredentialsFailTheLogin();
    void logoutDuringLoginWaitLeavesNoKey_data();
    void logoutDuringLoginWaitLeavesNoKey();
    void passwordIsForgottenAfterUse_data();
    void passwordIsForgottenAfterUse();

    void projectList();
    void projectListError();
    void singleMediaLink();
    void missingSingleMediaLink();
    void allMediaLinks();
    void failedAllMediaLinksIsAnError();
    void uploadStates();

private:
    LoginResult logIn(const QString &user = User, const QString &password = Password);
    // Requests are counted from the start of the test, because init() resets the simulator. Tests
    // that expect an exact number of token requests rely on that.
    QList<RequestRecord> tokenRequests() const { return m_sim.requestsFor(QStringLiteral("token")); }

    // The simulator is declared before the facade and so destroyed after it, and no facade is left
    // talking to a server that has gone.
    CloudSimulator m_sim;
    std::unique_ptr<QueltoWebApi> m_api;
};

void TstWebApiLogin::initTestCase()
{
    // The order matters: the certificate and the host override belong to a simulator that has
    // started, and both must be in place before init() makes the first facade.
    QueltoWebLibrary::initialize();
    QString error;
    QVERIFY2(m_sim.start(CloudSimulator::Options(), &error), qPrintable(error));
    m_sim.trustCertificateAuthority();
    m_sim.applyHostOverride();
}

void TstWebApiLogin::init()
{
    // Delays and error states set by one test would otherwise carry over to the next, and so would
    // its recorded requests. The reset also clears the way for the accounts and the project below.
    m_sim.reset();
    const QJsonObject plain{{QStringLiteral("userName"), User},
                            {QStringLiteral("password"), Password},
                            {QStringLiteral("role"), QStringLiteral("COMPANY_ADMINISTRATOR")},
                            {QStringLiteral("firstName"), QStringLiteral("Ina")},
                            {QStringLiteral("lastName"), QStringLiteral("Inspector")},
                            {QStringLiteral("companyId"), QStringLiteral("company-1")}};
    const QJsonObject twoStep{{QStringLiteral("userName"), TwoStepUser},
                              {QStringLiteral("password"), TwoStepPassword},
                              {QStringLiteral("twoFactorCode"), Code}};
    // The date carries no time zone and is read back as local time in projectList(). The disk
    // usage is 3 times 1048576, that is 3145728.
    const QJsonObject project{{QStringLiteral("projectId"), ProjectId},
                              {QStringLiteral("projectName"), QStringLiteral("North Sewer")},
                              {QStringLiteral("projectDate"), QStringLiteral("2024-03-05T14:03:09")},
                              {QStringLiteral("projectFolderName"), Bucket},
                              {QStringLiteral("diskUsage"), 1048576 * 3}};
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("accounts"), QJsonArray{plain, twoStep}},
                       {QStringLiteral("projects"), QJsonArray{project}}}));
    // This one object is the project's only medium. The link tests find it as "a.jpg" of type
    // "Photos", although its key begins with "Picture/Sec".
    QVERIFY(m_sim.putObject(Bucket, QStringLiteral("Picture/Sec/a.jpg"), "photo a"));
    // The facade comes last, so whatever it may ask for from its start on meets a simulator that
    // is already filled.
    m_api = std::make_unique<QueltoWebApi>();
}

void TstWebApiLogin::cleanup()
{
    // The facade ends while the simulator still runs. Connections that use it as context object
    // end with it, so a lambda of one test cannot act in the next.
    m_api.reset();
}

// The signal's arguments are the user and the result, hence at(1). If no result comes within 20
// seconds, this returns LoginResultCancelled, which the callers never expect, so a timeout shows
// up as a failed compare. A test that expects a cancel must therefore use its own spy.
LoginResult TstWebApiLogin::logIn(const QString &user, const QString &password)
{
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    m_api->login(user, password);
    if (!results.wait(20000))
        return LoginResult::LoginResultCancelled;
    return results.first().at(1).value<LoginResult>();
}

void TstWebApiLogin::loginWithoutSecondFactor()
{
    QSignalSpy status(m_api.get(), &QueltoWebApi::loginStatusChanged);
    QSignalSpy users(m_api.get(), &QueltoWebApi::currentUserChanged);
    QSignalSpy codes(m_api.get(), &QueltoWebApi::tokenAuthenticationNeeded);
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    m_api->login(User, Password);
    QVERIFY(results.wait(20000));
    // The getters below are read straight after the wait, so the facade must have taken over the
    // user and status by the time loginResult has been delivered.
    QCOMPARE(results.first().at(0).toString(), User);
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultSuccess);
    QCOMPARE(codes.count(), 0);
    QCOMPARE(users.count(), 1);
    QCOMPARE(users.first().first().toString(), User);
    QCOMPARE(status.count(), 2);  // logging in, then no longer
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedIn);
    QCOMPARE(m_api->currentUser(), User);
    QCOMPARE(m_api->currentUserFirstName(), QStringLiteral("Ina"));
    QCOMPARE(m_api->currentUserLastName(), QStringLiteral("Inspector"));
    QCOMPARE(m_api->currentUserCompanyId(), QStringLiteral("company-1"));
    QCOMPARE(m_api->currentUserRole(), QueltoWebApi::UserRole::CompanyAdministrator);

    // On the wire: the check, the token, the storage clock, then the credentials.
    QStringList routes;
    for (const RequestRecord &record : m_sim.requests())
        routes.append(record.route);
    // The two-step check is sent for this account too, since the client learns only from its
    // answer whether a code is needed. The credentials come last, and the login counts as
    // successful only once they have arrived.
    QCOMPARE(routes, (QStringList{QStringLiteral("twoStepCheck"), QStringLiteral("token"), QStringLiteral("serverStatus"),
                                  QStringLiteral("credentials")}));
    // Without a second factor the field is left out of the form entirely and not sent empty.
    QVERIFY(!tokenForm(tokenRequests().first()).hasQueryItem(QStringLiteral("twoFactorAuthenticationCode")));

    // Logged out, the user's name stays.
    QSignalSpy statusAfter(m_api.get(), &QueltoWebApi::loginStatusChanged);
    // The logout also works asynchronously: the status changes only when its signal arrives, so
    // the getters may be read only after the wait.
    m_api->logout();
    QVERIFY(statusAfter.wait(5000));
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedOut);
    QCOMPARE(m_api->currentUser(), User);
    QCOMPARE(statusAfter.count(), 1);
}

void TstWebApiLogin::loginWithSecondFactor()
{
    QSignalSpy status(m_api.get(), &QueltoWebApi::loginStatusChanged);
    QSignalSpy codes(m_api.get(), &QueltoWebApi::tokenAuthenticationNeeded);
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    m_api->login(TwoStepUser, TwoStepPassword);
    QVERIFY(codes.wait(20000));
    QCOMPARE(results.count(), 0);
    // The status went to logging in and back while the code is awaited. In that state the facade
    // reports logged out and has sent no loginResult, so the user interface has to go by
    // tokenAuthenticationNeeded.
    QCOMPARE(status.count(), 2);
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedOut);
    // The password is held back until the code is there, so one token request can carry both.
    QVERIFY(tokenRequests().isEmpty());

    // A wrong code fails; the same password goes with the next code.
    m_api->loginWithToken(QStringLiteral("000000"));
    QVERIFY(results.wait(20000));
    // The spy collects the results of both attempts, so last() is used from here on; first() would
    // still show the failed one after the second wait.
    QCOMPARE(results.last().at(1).value<LoginResult>(), LoginResult::LoginResultFalseCredentials);
    // The refused code leaves no user name behind, but the login stays open: the next
    // loginWithToken() needs no new login() call.
    QCOMPARE(m_api->currentUser(), QString());
    QString code = Code;
    m_api->loginWithToken(code);
    code.clear();  // the call took its own copy
    QVERIFY(results.wait(20000));
    QCOMPARE(results.last().at(0).toString(), TwoStepUser);
    QCOMPARE(results.last().at(1).value<LoginResult>(), LoginResult::LoginResultSuccess);
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedIn);
    QCOMPARE(m_api->currentUser(), TwoStepUser);

    const QList<RequestRecord> tokens = tokenRequests();
    // One request for the wrong code and one for the right one. The facade neither repeats a
    // refused request by itself nor sends one without a code.
    QCOMPARE(tokens.size(), 2);
    const QUrlQuery last = tokenForm(tokens.last());
    QCOMPARE(last.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), TwoStepUser);
    QCOMPARE(last.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), TwoStepPassword);
    QCOMPARE(last.queryItemValue(QStringLiteral("twoFactorAuthenticationCode"), QUrl::FullyDecoded), Code);
}

void TstWebApiLogin::wrongCredentials()
{
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    m_api->login(User, QStringLiteral("wrong"));
    QVERIFY(results.wait(20000));
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultFalseCredentials);
    QCOMPARE(m_api->currentUser(), QString());
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedOut);
    // The credentials are fetched with a granted token only, so a refused password ends the login
    // before that request.
    QVERIFY(m_sim.requestsFor(QStringLiteral("credentials")).isEmpty());
}

void TstWebApiLogin::cancelWhileTokenRequestRuns()
{
    // The token answer is held back for 5 seconds, while the simulator reports the request before
    // answering. This leaves a wide gap in which the cancel arrives while the request is still
    // running.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("routes"),
                        QJsonObject{{QStringLiteral("token"), QJsonObject{{QStringLiteral("delayMs"), 5000}}}}}}));
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    // The facade is the context object, so this connection ends in cleanup(). Otherwise the
    // simulator, which lives on, would cancel the logins of later tests.
    connect(&m_sim, &CloudSimulator::requestHandled, m_api.get(), [this](quint64, const QString &route) {
        if (route == QLatin1String("token"))
            m_api->cancelLogin();
    });
    m_api->login(User, Password);
    QVERIFY(results.wait(20000));
    // The cancelled request must not be reported as a timeout or as false credentials, although it
    // brought no token either.
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultCancelled);
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedOut);
    QVERIFY(m_sim.requestsFor(QStringLiteral("credentials")).isEmpty());
}

void TstWebApiLogin::cancelAtTwoStepCheck()
{
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("routes"), QJsonObject{{QStringLiteral("twoStepCheck"),
                                                                QJsonObject{{QStringLiteral("delayMs"), 1500}}}}}}));
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    QSignalSpy checks(&m_sim, &CloudSimulator::requestHandled);
    m_api->login(User, Password);
    // The check is the first request of a login, so the first signal from the simulator means that
    // it has arrived and its answer is pending for 1500 ms.
    QVERIFY(checks.wait(10000));
    m_api->cancelLogin();
    QVERIFY(results.wait(10000));
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultCancelled);
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedOut);
    // The check's late answer sends no token request: the user gave the login up.
    QTest::qWait(2500);
    // The wait of 2500 ms outlasts the delay of 1500 ms, so the answer has had time to arrive. It
    // must neither carry the login on nor bring a second loginResult.
    QVERIFY(tokenRequests().isEmpty());
    QCOMPARE(results.count(), 1);
}

void TstWebApiLogin::expiryThenNewLogin()
{
    // The lifetime is the margin plus 6 seconds. The client treats the login as expired that
    // margin before the token ends, so the signal is due about 6 seconds after the login, well
    // within the 15 seconds waited for.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("accounts"),
                        QJsonArray{QJsonObject{{QStringLiteral("userName"), User},
                                               {QStringLiteral("password"), Password},
                                               {QStringLiteral("tokenLifetimeSeconds"),
                                                WebCommunicator::LoginExpiryMarginSeconds + 6}}}}}));
    QSignalSpy expired(m_api.get(), &QueltoWebApi::loginExpired);
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedIn);
    QVERIFY(expired.wait(15000));
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedOut);
    // Nothing is renewed by itself; a new login works.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("accounts"), QJsonArray{QJsonObject{{QStringLiteral("userName"), User},
                                                                           {QStringLiteral("password"), Password}}}}}));
    // The account now has no short lifetime, so this second login does not run out while the test
    // is checking it.
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedIn);
}

void TstWebApiLogin::failedCredentialsFailTheLogin()
{
    // The token is granted and only the step after it fails. The login must then fail as a whole,
    // because a token without storage credentials is not enough for a logged-in state.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("routes"),
                        QJsonObject{{QStringLiteral("credentials"), QJsonObject{{QStringLiteral("status"), 500}}}}}}));
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    m_api->login(User, Password);
    QVERIFY(results.wait(20000));
    // A server error at this step is reported as LoginResultTimeOut, not as false credentials: the
    // password was accepted before.
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultTimeOut);
    QCOMPARE(m_api->loginStatus(), LoginStatus::LoginStatusLoggedOut);
    QCOMPARE(m_api->currentUser(), QString());
    // A single request shows that the failed fetch is not repeated within the login.
    QCOMPARE(m_sim.requestsFor(QStringLiteral("credentials")).size(), 1);
}

void TstWebApiLogin::logoutDuringLoginWaitLeavesNoKey_data()
{
    QTest::addColumn<QString>("route");
    // Both routes are asked after the token has been granted, so at each of them the worker
    // already holds something that a logout has to take back.
    QTest::newRow("storage clock") << "serverStatus";
    QTest::newRow("credentials") << "credentials";
}

// The worker on this thread: its waits run this thread's loop, where the logout arrives.
void TstWebApiLogin::logoutDuringLoginWaitLeavesNoKey()
{
    QFETCH(QString, route);
    // The delay keeps the worker waiting for this route's answer for 1500 ms, and the logout falls
    // into that time.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("routes"), QJsonObject{{route, QJsonObject{{QStringLiteral("delayMs"), 1500}}}}}}));
    // Without the facade, the worker below is the only client, so the recorded requests and the
    // signals belong to it alone.
    m_api.reset();
    QueltoWebApiWorker worker;
    worker.initialize();
    QSignalSpy results(&worker, &QueltoWebApiWorker::loginResult);
    // The flag makes sure that the logout happens once, and at the end it proves that the chosen
    // route was reached at all.
    bool loggedOut = false;
    connect(&m_sim, &CloudSimulator::requestHandled, &worker, [&](quint64, const QString &handled) {
        if (handled == route && !loggedOut) {
            loggedOut = true;
            // This call runs inside the worker's own wait. When it returns, the wait ends and the
            // login code goes on from there, so that code must notice that its login has been
            // given up before it stores anything.
            worker.logout();
        }
    });
    worker.login(User, Password);
    // wait() counts only signals emitted after it has begun, so login() must return before the
    // result comes and may not wait for the server itself.
    QVERIFY(results.wait(20000));
    QVERIFY(loggedOut);
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultCancelled);
    // The wait has ended after the logout; nothing of the abandoned login stays applied.
    QCOMPARE(m_sim.requestsFor(route).size(), 1);
    QVERIFY(!worker.isLoggedIn());
    QVERIFY(!worker.isLoggingIn());
    // The credentials would have put their own client id in place of the default one, and the
    // token request a bearer token. Both must be back at their start values, or later requests
    // would go out in the name of a user who has logged out.
    QCOMPARE(worker.communicator()->requestBuilder().clientId(), QByteArray(NetworkRequestBuilder::DefaultClientId));
    QCOMPARE(worker.communicator()->requestBuilder().bearerToken(), QString());
    QCOMPARE(results.count(), 1);
}

void TstWebApiLogin::passwordIsForgottenAfterUse_data()
{
    QTest::addColumn<QString>("after");
    // The first two rows end the login with a result. The last two leave it at the code step,
    // where the password is still kept for the coming token request.
    QTest::newRow("a successful login") << "success";
    QTest::newRow("a refused login") << "refused";
    QTest::newRow("a logout at the code step") << "logout";
    QTest::newRow("a cancel at the code step") << "cancel";
}

// The worker keeps the password only for the token requests of one login. A token request after that
// carries no password.
void TstWebApiLogin::passwordIsForgottenAfterUse()
{
    QFETCH(QString, after);
    QSignalSpy results(m_api.get(), &QueltoWebApi::loginResult);
    QSignalSpy codes(m_api.get(), &QueltoWebApi::tokenAuthenticationNeeded);
    if (after == QLatin1String("success")) {
        QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    } else if (after == QLatin1String("refused")) {
        QCOMPARE(logIn(User, QStringLiteral("wrong")), LoginResult::LoginResultFalseCredentials);
    } else {
        m_api->login(TwoStepUser, TwoStepPassword);
        QVERIFY(codes.wait(20000));
        // Calls run in the order they were made: the code below comes after this.
        if (after == QLatin1String("logout"))
            m_api->logout();
        else
            m_api->cancelLogin();
    }
    // This removes the result of the first two rows. In the other two, no event has been delivered
    // since the logout or cancel, so a loginResult sent by either would come first below and fail
    // the compare; at the code step they must end the login silently.
    results.clear();
    // For the two-step account this is the right code, so the refusal that follows can only come
    // from the missing password.
    m_api->loginWithToken(Code);
    QVERIFY(results.wait(20000));
    QCOMPARE(results.first().at(1).value<LoginResult>(), LoginResult::LoginResultFalseCredentials);
    const QUrlQuery last = tokenForm(tokenRequests().last());
    // queryItemValue() returns empty text for a missing field too. Asking for the field first
    // shows that it was sent, with nothing in it.
    QVERIFY(last.hasQueryItem(QStringLiteral("password")));
    QCOMPARE(last.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), QString());
}

void TstWebApiLogin::projectList()
{
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QSignalSpy projects(m_api.get(), &QueltoWebApi::projectInfoReceived);
    m_api->queryRemoteProjects();
    QVERIFY(projects.wait(10000));
    const auto list = projects.first().first().value<QList<ProjectInfo>>();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().projectId(), ProjectId);
    QCOMPARE(list.first().projectName(), QStringLiteral("North Sewer"));
    QCOMPARE(list.first().projectFolderName(), Bucket);
    QCOMPARE(list.first().diskUsage(), quint64(1048576 * 3));
    // The time sent has no zone, so it must be taken as local time. Read as UTC it would differ
    // from this value on a machine in another zone.
    QCOMPARE(list.first().creationDate(), QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9)));
    QVERIFY(list.first().isImportedByWeb());
}

void TstWebApiLogin::projectListError()
{
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("routes"),
                        QJsonObject{{QStringLiteral("projects"), QJsonObject{{QStringLiteral("status"), 500}}}}}}));
    QSignalSpy projects(m_api.get(), &QueltoWebApi::projectInfoReceived);
    QSignalSpy errors(m_api.get(), &QueltoWebApi::queryRemoteProjectsError);
    m_api->queryRemoteProjects();
    QVERIFY(errors.wait(10000));
    // A failed project query has its own signal instead of errorOccurred, and status 500 becomes
    // ErrorServer. The list signal must stay away, as an empty list would look like an account
    // without projects.
    QCOMPARE(errors.first().first().value<Quelto::Web::Error>(), ErrorServer);
    QCOMPARE(projects.count(), 0);
}

void TstWebApiLogin::singleMediaLink()
{
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QSignalSpy links(m_api.get(), &QueltoWebApi::singleFileDownloadLinkReceived);
    // QUuid writes itself with braces by default, so the facade has to leave them out when it
    // builds the path checked at the end.
    m_api->startSingleProjectFileDownload(QUuid(ProjectId), QStringLiteral("a.jpg"));
    QVERIFY(links.wait(10000));
    const auto link = links.first().first().value<SingleMediaFileLinkData>();
    QCOMPARE(link.name, QStringLiteral("a.jpg"));
    // The type is the name of the local folder, not the key's "Picture/Sec", and the receiver can
    // use it with the name as parts of a download path.
    QCOMPARE(link.type, QStringLiteral("Photos"));
    QVERIFY(link.url.startsWith(m_sim.webBaseUrl()));
    // The id went out as lower-case text without braces.
    QVERIFY(m_sim.requestsFor(QStringLiteral("mediaLink")).first().path.contains(ProjectId));
}

void TstWebApiLogin::missingSingleMediaLink()
{
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QSignalSpy links(m_api.get(), &QueltoWebApi::singleFileDownloadLinkReceived);
    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    m_api->startSingleProjectFileDownload(QUuid(ProjectId), QStringLiteral("missing.jpg"));
    QVERIFY(errors.wait(10000));
    // A file the project does not have is an error of its own, apart from ErrorServer, and no link
    // with an empty address is handed out.
    QCOMPARE(errors.first().first().value<Quelto::Web::Error>(), ErrorEmptyDownloadLink);
    QCOMPARE(links.count(), 0);
}

void TstWebApiLogin::allMediaLinks()
{
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QSignalSpy links(m_api.get(), &QueltoWebApi::allProjectsMediaDownloadLinkReceived);
    m_api->startAllProjectsMediaDownload(ProjectId);
    QVERIFY(links.wait(10000));
    const auto list = links.first().first().value<QList<SingleMediaFileLinkData>>();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().name, QStringLiteral("a.jpg"));
}

// A failed request is an error, not a project without media ("Download finished." with nothing).
void TstWebApiLogin::failedAllMediaLinksIsAnError()
{
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("routes"),
                        QJsonObject{{QStringLiteral("allMediaLinks"), QJsonObject{{QStringLiteral("status"), 500}}}}}}));
    QSignalSpy links(m_api.get(), &QueltoWebApi::allProjectsMediaDownloadLinkReceived);
    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    m_api->startAllProjectsMediaDownload(ProjectId);
    QVERIFY(errors.wait(10000));
    QCOMPARE(errors.first().first().value<Quelto::Web::Error>(), ErrorServer);
    // The error has already come. This short wait gives a link signal sent after it the chance to
    // arrive, so the zero below means more than "not yet".
    QTest::qWait(200);
    QCOMPARE(links.count(), 0);
}

void TstWebApiLogin::uploadStates()
{
    QCOMPARE(logIn(), LoginResult::LoginResultSuccess);
    QSignalSpy states(m_api.get(), &QueltoWebApi::uploadStatusInfoReceived);
    // The argument is a list, so the states of several projects can be asked for at once, and each
    // entry of the answer names its project.
    m_api->queryUploadProjectStatus({ProjectId});
    QVERIFY(states.wait(10000));
    QCOMPARE(states.first().first().value<QList<UploadStatusInfo>>(), (QList<UploadStatusInfo>{{ProjectId, 2}}));
    // A failed request answers with an empty list.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("routes"),
                        QJsonObject{{QStringLiteral("uploadStatuses"), QJsonObject{{QStringLiteral("status"), 500}}}}}}));
    m_api->queryUploadProjectStatus({ProjectId});
    QVERIFY(states.wait(10000));
    // The spy now holds both answers, so last() is the failed one. The receiver gets the same
    // signal in both cases and cannot tell a failure from projects without a state.
    QVERIFY(states.last().first().value<QList<UploadStatusInfo>>().isEmpty());
}

QTEST_MAIN(TstWebApiLogin)
#include "tst_webapilogin.moc"
