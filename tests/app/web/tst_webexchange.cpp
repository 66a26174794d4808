// The web exchange against the cloud simulator, without screens: the error texts with their codes,
// every one the simulator's knobs can bring about shown by the controller that meets it; login with
// a second factor, the password reset's real outcome, the remembered password only in protected
// form; the cloud project list and its upload states; the main screen's checks; uploads, project
// and single media downloads, hostile media links, and errors that end the client's transfer too.

#include "webtesting.h"

#include "files/filesystemhelpers.h"
#include "projectxml.h"
#include "settings/passwordprotector.h"
#include "surveyproject.h"
#include "weberrormessages.h"
#include "webdownloadhandlers.h"
#include "webprojectservice.h"
#include "webscreencontrollers.h"
#include "webtransferscreencontrollers.h"

#include "projectlistmodels.h"
#include "queltoweblibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <QSettings>
#include <QtTest>

using namespace WebTesting;
using Gv::Simulators::CloudSimulator;
using Quelto::Web::ProjectInfo;
using Quelto::Web::QueltoWebApi;
using Quelto::Web::UploadStatusInfo;
using Roles = CProjectItemRolesModel::Roles;

namespace {

// Milliseconds. The spies and the QTRY macros return as soon as the signal or condition comes, so
// the full 30 seconds are spent only by a step that fails.
constexpr int Wait = 30000;

// The path is stored exactly as given. The callers here pass one relative to the project folder,
// such as "Photos/pipe.jpg", and writeLocalProject puts a file of that name beside the XML.
SurveyPhotoPtr photoAt(const QString &path)
{
    auto photo = std::make_shared<CSurveyPhoto>();
    photo->setPath(path);
    return photo;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing with
// bytes that are not empty therefore also proves that the file exists.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A local project with a section survey and a manhole survey, each with a photo. It arrives in the
// root whole, as a finished copy does.
QString writeLocalProject(const QString &root, const QString &name)
{
    const QString target = root + sanitizeDirectoryName(name);
    // The staging folder is a sibling of the projects root. The project can be built there without
    // the project service seeing a half-written folder, and it then moves into the root with a
    // single rename.
    const QString folder = root + QStringLiteral("../staging/") + sanitizeDirectoryName(name);
    if (!createMediaDirectories(folder))
        return QString();
    // No project id is passed in or returned. A test that needs the id reads it back from the
    // project service's list, as mainScreenUploadChecks does for "Alpha".
    auto project = std::make_shared<CSurveyProject>(name, QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric);
    // This survey keeps the type that a new CSurvey has. The manhole survey below sets its type
    // explicitly, and uploadWithProgress expects only that one's photo among the manhole media.
    auto section = std::make_shared<CSurvey>();
    section->setUpstreamManhole(QStringLiteral("MH-1"));
    section->setDownstreamManhole(QStringLiteral("MH-2"));
    section->setPhotos({photoAt(QStringLiteral("Photos/pipe.jpg"))});
    auto manhole = std::make_shared<CSurvey>();
    manhole->setType(ProjectTypes::SurveyTypeManhole);
    manhole->setManholeName(QStringLiteral("MH-1"));
    manhole->setPhotos({photoAt(QStringLiteral("Photos/cover.jpg"))});
    project->setSurveys({section, manhole});
    // The files hold filler bytes, 614400 of 'p' and 204800 of 'c'. Any step that fails ends the
    // function with an empty string, so a caller can test the result with isEmpty.
    if (!GvTest::writeFile(folder + QStringLiteral("Photos/pipe.jpg"), QByteArray(600 * 1024, 'p'))
        || !GvTest::writeFile(folder + QStringLiteral("Photos/cover.jpg"), QByteArray(200 * 1024, 'c')))
        return QString();
    CProjectXmlWriter writer;
    // The XML has to be written before the rename, because the project service may read the folder
    // as soon as it appears in the root. A failed write skips the rename. The rename fails when
    // the target exists, so a name can be used once per root.
    if (!writer.write(project, folder + ProjectFileName) || !QDir().rename(folder, target))
        return QString();
    return withTrailingSlash(target);
}

// Builds the code line by hand instead of asking the application for it, so the tests compare two
// independent sources. For code 13, (5 << 16) | 13 is 327693, or 5000D in hexadecimal, which gives
// "Error Code: 0x5000D". Only the digits are upper-cased and the "0x" keeps its small x.
QString codeText(int code)
{
    return QStringLiteral("Error Code: 0x") + QString::number((5 << 16) | code, 16).toUpper();
}

} // namespace

// QtTest runs the private slots: initTestCase once, then init before and cleanup after every test
// and every row of its table. A slot ending in _data fills the table for the test of the same
// name, whose QFETCH names and types must match the columns. The tests share the simulator but get
// fresh services for each row, so they do not depend on their order.
class TstWebExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void errorMessages_data();
    void errorMessages();
    void errorTextsFromSimulatorKnobs_data();
    void errorTextsFromSimulatorKnobs();

    void loginWithSecondFactor();
    void missingCredentialsSendNothing_data();
    void missingCredentialsSendNothing();
    void passwordResetReportsOutcome_data();
    void passwordResetReportsOutcome();
    void rememberedPasswordOnlyProtected();

    void projectListAndUploadStates();
    void projectSizeTexts_data();
    void projectSizeTexts();
    void aWayOfWorkingWithoutTheCloudLogsOut_data();
    void aWayOfWorkingWithoutTheCloudLogsOut();
    void failedStatusQueryKeepsImportMarker();
    void mainScreenUploadChecks();

    void uploadWithProgress();
    void errorEndsTheClientUpload();
    void projectDownloadIntoProjectsRoot();
    void pauseWhileTheProjectIsMade();
    void cancelRemovesTheDownloadedProject();
    void hostileMediaLinksStayInside_data();
    void hostileMediaLinksStayInside();
    void singleMediaIntoCurrentProject();

    void pauseOrCancelAsADocumentCompletes_data();
    void pauseOrCancelAsADocumentCompletes();
    void lostConnectionWaitsForTheUser_data();
    void lostConnectionWaitsForTheUser();
    void anotherProjectsUnfinishedDownloadIsNeverContinued_data();
    void anotherProjectsUnfinishedDownloadIsNeverContinued();
    void mediaLinkMustNameTheFileAskedFor();
    void mediaDownloadTakesOnlyItsOwnErrors();

private:
    // One simulator serves the whole run, and init resets it between rows. It is declared before
    // the services because members are destroyed in reverse order, so it outlives the client that
    // talks to it.
    CloudSimulator m_sim;
    // Holds the login, project list, client, settings and current project of a single row. It is
    // empty outside the span between init and cleanup.
    std::unique_ptr<Services> m_services;
};

// Prepares what is needed once per run. A failure here makes QtTest skip all the tests, so none of
// them runs against a simulator that did not start.
void TstWebExchange::initTestCase()
{
    Quelto::Web::QueltoWebLibrary::initialize();
    QString error;
    QVERIFY2(m_sim.start(CloudSimulator::Options(), &error), qPrintable(error));
    // The certificate authority and the host override are in place before init builds the first
    // Services, so the first client already reaches the simulator under them.
    m_sim.trustCertificateAuthority();
    m_sim.applyHostOverride();
}

// Gives each row a clean start. The reset comes before the standard knobs so that they are applied
// to a simulator free of the previous row's faults. If a check here fails, QtTest does not run the
// test itself.
void TstWebExchange::init()
{
    m_sim.reset();
    QVERIFY(GvTest::applyKnobs(m_sim, standardKnobs()));
    m_services = std::make_unique<Services>();
    // Waits until the project service has read the empty root. A later waitForList(1) or
    // waitForList(2) then counts only what the test itself put there.
    QVERIFY(m_services->waitForList(0));
}

// Runs after a failed check too, since a failing QVERIFY merely returns from the test. The
// controllers that are local to a test are gone by then, so the services are not destroyed under
// them.
void TstWebExchange::cleanup()
{
    m_services.reset();
}

// The table holds the texts without their code line, which errorMessages appends. An empty text
// stands for a number that has no message at all.
void TstWebExchange::errorMessages_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const QString internal = QStringLiteral("An unexpected internal error related to Quelto Web occurred.\n"
                                            "Please notify your service station about this error.");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("time-out") << 1
                              << QStringLiteral("Failed to connect to the Quelto Web server.\nPlease check your Internet connection.");
    QTest::newRow("server") << 2 << internal;
    QTest::newRow("credentials") << 3
                                 << QStringLiteral("Failed to connect to the Quelto Web server - your email address or password is incorrect.");
    // These nine codes share the text of code 2 and differ in the code line alone, so that line is
    // what tells them apart for support. The gaps 6 and 13 have texts of their own below.
    for (int code : {4, 5, 7, 8, 9, 10, 11, 12, 14})
        QTest::newRow(qPrintable(QStringLiteral("internal %1").arg(code))) << code << internal;
    QTest::newRow("file access") << 6
                                 << QStringLiteral("Upload to Quelto Web failed - could not read one of the files you selected for upload.\n"
                                                   "Please check whether the files you selected for upload are still present and readable.");
    QTest::newRow("empty link") << 13
                                << QStringLiteral("The media file could not be downloaded. Please make sure that the file and "
                                                  "its project still exist in your Quelto Web account.");
    QTest::newRow("connection lost") << 15
                                     << QStringLiteral("The connection to the Quelto Web server was lost before the transfer "
                                                       "was complete.\nPlease check your Internet connection.");
    // The values 16 and -1 lie just outside the known range of 0 to 15. They must give an empty
    // string, not the internal error text with a made-up code.
    QTest::newRow("unknown") << 16 << QString();
    QTest::newRow("negative") << -1 << QString();
}

// Compares the complete message, not parts of it, so a change of wording, line break or code
// format shows up here first. The controller tests can then rely on webErrorMessage for the text
// they expect.
void TstWebExchange::errorMessages()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    const QString message = webErrorMessage(error);
    // An empty expected text means that the code line must be missing as well. Without this branch
    // the comparison below would expect a message made of a code alone.
    if (text.isEmpty()) {
        QVERIFY(message.isEmpty());
        return;
    }
    // For error 3 this is the credentials text, a blank line and "Error Code: 0x50003".
    QCOMPARE(message, text + QStringLiteral("\n\n") + codeText(error));
}

// Chooses which controller or service errorTextsFromSimulatorKnobs drives. MissingMedia shares its
// code with MediaDownload and differs in the file name it asks for.
enum class Action { Login, ProjectList, Upload, ProjectDownload, MediaDownload, MissingMedia };
// Needed before the type can be a column of a test table or be read with QFETCH, and it has to
// stand at namespace scope ahead of that first use.
Q_DECLARE_METATYPE(Action)

void TstWebExchange::errorTextsFromSimulatorKnobs_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("shownCode");

    const auto status = [](int value) { return QJsonObject{{QStringLiteral("status"), value}}; };
    // The OAuth answer for a refused grant: status 400 with a JSON error body. It yields code 3,
    // the wrong credentials, whereas a failed fetch one step earlier in the login yields code 1.
    const QJsonObject invalidGrant{{QStringLiteral("status"), 400},
                                   {QStringLiteral("contentType"), QStringLiteral("application/json")},
                                   {QStringLiteral("body"), QStringLiteral("{\"error\":\"invalid_grant\"}")}};
    QTest::newRow("login: credentials fetch fails -> time-out") << Action::Login << "credentials" << status(500) << 1;
    QTest::newRow("login: token refused -> wrong credentials") << Action::Login << "token" << invalidGrant << 3;
    // From here on a status of 500 gives code 2, 401 gives code 3, and 403 or 404 gives code 14.
    // The table has two exceptions: the upload shows 2 for a 401, and a failed media link query
    // shows 13.
    QTest::newRow("project list: server error") << Action::ProjectList << "projects" << status(500) << 2;
    QTest::newRow("project list: token refused") << Action::ProjectList << "projects" << status(401) << 3;
    QTest::newRow("upload: init server error") << Action::Upload << "uploadInit" << status(500) << 2;
    QTest::newRow("upload: token refused shows internal 2") << Action::Upload << "uploadInit" << status(401) << 2;
    QTest::newRow("upload: storage refuses") << Action::Upload << "putFile" << status(403) << 14;
    QTest::newRow("download: survey document missing") << Action::ProjectDownload << "surveysDocument" << status(404) << 14;
    QTest::newRow("download: manhole document server error") << Action::ProjectDownload << "manholesDocument" << status(500) << 2;
    QTest::newRow("download: media links server error") << Action::ProjectDownload << "allMediaLinks" << status(500) << 2;
    // The client reports a link it could not get as an empty one.
    QTest::newRow("media: link server error") << Action::MediaDownload << "mediaLink" << status(500) << 13;
    QTest::newRow("media: file missing") << Action::MediaDownload << "mediaFile" << status(404) << 14;
    // The route is empty, so no fault is set. The code comes from asking a healthy cloud for a
    // file that it does not have.
    QTest::newRow("media: no such file -> empty link") << Action::MissingMedia << "" << QJsonObject() << 13;
}

// Each text appears, with its code, where the user would see it: the controller's message signal.
void TstWebExchange::errorTextsFromSimulatorKnobs()
{
    QFETCH(Action, action);
    QFETCH(QString, route);
    QFETCH(QJsonObject, fault);
    QFETCH(int, shownCode);

    // The other actions need a session. The login comes before the fault is set, so the fault can
    // hit only the request under test, and the login action starts logged out because logging in
    // is what it tests.
    if (action != Action::Login)
        QVERIFY(m_services->logIn());
    if (!route.isEmpty())
        QVERIFY(GvTest::routeFault(m_sim, route, fault));

    QString message;
    // Each case creates its spy before it starts the action, because a spy records nothing that
    // was emitted before it existed. Each case also leaves the text it saw in message, which is
    // checked after the switch for all of them.
    switch (action) {
    case Action::Login: {
        QSignalSpy failed(m_services->login.get(), &WebLoginService::loginFailed);
        m_services->login->login(User, Password);
        // The wait counts an emission that happens while it runs. It therefore also shows that the
        // failure arrived through the event loop and not inside the call to login().
        QVERIFY(failed.wait(Wait));
        message = failed.first().first().toString();
        QVERIFY(!m_services->login->isLoggedIn());
        break;
    }
    case Action::ProjectList: {
        CWebMainScreenController controller;
        controller.setWebProjectService(m_services->projects.get());
        controller.setProjectService(m_services->projectService.get());
        QSignalSpy errors(&controller, &CWebMainScreenController::queryRemoteProjectsError);
        controller.startRemoteProjectsQuerying();
        QVERIFY(errors.wait(Wait));
        message = errors.first().first().toString();
        break;
    }
    case Action::Upload: {
        const QString folder = writeLocalProject(m_services->root, QStringLiteral("Upload Me"));
        QVERIFY(!folder.isEmpty());
        CWebUploadScreenController controller;
        QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
        controller.startUpload(QUuid::createUuid(), QStringLiteral("Upload Me"), folder, QDateTime::currentDateTime());
        // The operation must count as running as soon as startUpload returns, before the event
        // loop has had a turn.
        QVERIFY(controller.operationInProgress());
        QVERIFY(errors.wait(Wait));
        message = errors.first().first().toString();
        QVERIFY(!controller.operationInProgress());
        // The screen reports its error before the client has wound up the transfer, so this
        // condition is polled. The check of the uploadFinished requests has to come after it, when
        // the client can no longer send one.
        QTRY_VERIFY_WITH_TIMEOUT(!m_services->api->anyUploadActive(), Wait);
        QVERIFY(m_sim.requestsFor(QStringLiteral("uploadFinished")).isEmpty());
        break;
    }
    case Action::ProjectDownload: {
        // The media links are requested only when all media are wanted. The setting is on for the
        // row whose fault sits on that route, and off for the document rows, which fail before any
        // media.
        m_services->settings.setDownloadAllMedia(route == QLatin1String("allMediaLinks"));
        CWebDownloadScreenController controller;
        QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
        controller.startDownload(RemoteId, RemoteName);
        QVERIFY(errors.wait(Wait));
        message = errors.first().first().toString();
        QVERIFY(!controller.operationInProgress());
        // Nothing of the failed project is left behind.
        QVERIFY(!QDir(m_services->root + RemoteName).exists());
        break;
    }
    case Action::MediaDownload:
    case Action::MissingMedia: {
        const QString folder = m_services->root + QStringLiteral("Open/");
        QVERIFY(QDir().mkpath(folder));
        // The open project carries the id of the cloud project and no surveys. The single media
        // download takes both the project and the target folder from the runtime data set below.
        auto project = std::make_shared<CSurveyProject>(QUuid(RemoteId), QVector<SurveyPtr>(), QStringLiteral("Open"),
                                                        QString(), QStringLiteral("en_US"), QDateTime::currentDateTime(),
                                                        int(ProjectTypes::DistanceUnitMetric));
        m_services->runtimeData.setCurrentProject(project, folder);
        CWebDownloadScreenController controller;
        controller.setSingleMediaDownload(true);
        QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
        controller.downloadFile(action == Action::MissingMedia ? QStringLiteral("missing.jpg") : RemotePhoto);
        QVERIFY(errors.wait(Wait));
        message = errors.first().first().toString();
        QVERIFY(!controller.operationInProgress());
        // A failed download must not leave a file under the photo's name, since a partial or empty
        // one would look like the real photo. For the missing.jpg row this holds trivially.
        QVERIFY(!QFile::exists(folder + QStringLiteral("Photos/") + RemotePhoto));
        m_services->runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
        break;
    }
    }
    // Checks the code line, with the blank line before it, at the very end of the message. For
    // code 14 the message must end in "Error Code: 0x5000E".
    QVERIFY2(message.endsWith(QStringLiteral("\n\n") + codeText(shownCode)), qPrintable(message));
    // The section call keeps what stands before the first blank line, so the code line is cut off
    // and the text alone is looked for. Using contains leaves a controller free to put words of
    // its own in front.
    QVERIFY2(message.contains(webErrorMessage(shownCode).section(QStringLiteral("\n\n"), 0, 0)), qPrintable(message));
}

// Walks one login through password, wrong code, right code and logout on the same service. The
// password step must end in the question for the code and not in a login.
void TstWebExchange::loginWithSecondFactor()
{
    WebLoginService *login = m_services->login.get();
    QSignalSpy codeAsked(login, &WebLoginService::tokenAuthenticationNeeded);
    QSignalSpy succeeded(login, &WebLoginService::loginSucceeded);
    QSignalSpy failed(login, &WebLoginService::loginFailed);
    QSignalSpy userChanged(login, &WebLoginService::currentUserChanged);
    login->login(TwoStepUser, TwoStepPassword);
    QVERIFY(codeAsked.wait(Wait));
    QVERIFY(!login->isLoggedIn());
    // A wrong code is refused and may be typed again.
    login->loginWithToken(QStringLiteral("000000"));
    QVERIFY(failed.wait(Wait));
    // A refused second factor shows the same code as a wrong password.
    QVERIFY(failed.first().first().toString().endsWith(codeText(3)));
    // login() is not called again, so the service must have kept the pending login after the wrong
    // code. Without that the user would have to start over with the password.
    login->loginWithToken(Code);
    QVERIFY(succeeded.wait(Wait));
    QVERIFY(login->isLoggedIn());
    QCOMPARE(login->currentUser(), TwoStepUser);
    // Allows more than one change, since the test cares that the user was announced and not how
    // often.
    QVERIFY(userChanged.count() >= 1);

    // Set to true before the logout so that the last check can show that the logout put it back.
    // This choice belongs to the session and must not carry over to the next user.
    m_services->settings.setDoNotRemindAboutAllMediaDownload(true);
    QSignalSpy loggedOut(login, &WebLoginService::logoutSucceeded);
    login->logout();
    QVERIFY(loggedOut.wait(Wait));
    QVERIFY(!login->isLoggedIn());
    QVERIFY(!m_services->settings.doNotRemindAboutAllMediaDownload());
}

void TstWebExchange::missingCredentialsSendNothing_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("nothing") << QString() << QString();
    QTest::newRow("user only") << User << QString();
    QTest::newRow("password only") << QString() << Password;
}

// An incomplete login is turned away on the spot with the text for wrong credentials, before
// anything goes over the network.
void TstWebExchange::missingCredentialsSendNothing()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QSignalSpy failed(m_services->login.get(), &WebLoginService::loginFailed);
    m_services->login->login(user, password);
    // Read straight after the call, without a wait, so the signal has to be emitted inside login()
    // itself.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), webErrorMessage(3));
    // A request sent by mistake would need a moment to reach the simulator. Reading the log at
    // once could miss it, and the log holds nothing older because init has reset the simulator.
    QTest::qWait(300);
    QVERIFY(m_sim.requestLog().isEmpty());
}

// A status of 0 means that no fault is set. The expected code is then not looked at, because the
// reset succeeds.
void TstWebExchange::passwordResetReportsOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("shownCode");
    QTest::newRow("sent") << 0 << true << 0;
    QTest::newRow("server error") << 500 << false << 2;
    QTest::newRow("refused") << 400 << false << 14;
}

void TstWebExchange::passwordResetReportsOutcome()
{
    QFETCH(int, status);
    QFETCH(bool, succeeds);
    QFETCH(int, shownCode);
    if (status != 0)
        QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("resetPassword"), {{QStringLiteral("status"), status}}));
    QSignalSpy sent(m_services->login.get(), &WebLoginService::passwordResetSucceeded);
    QSignalSpy failed(m_services->login.get(), &WebLoginService::passwordResetFailed);
    m_services->login->resetPassword(User);
    // Waits for whichever of the two outcomes comes. A spy on the expected signal alone would
    // spend the whole time-out when the wrong one arrives, and the next line tells which it was.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + failed.count(), 1, Wait);
    QCOMPARE(sent.count(), succeeds ? 1 : 0);
    if (!succeeds)
        QVERIFY(failed.first().first().toString().endsWith(codeText(shownCode)));
}

// Looks at the settings file itself and not only at what CSettings returns, since a password in
// plain text would read back just as well.
void TstWebExchange::rememberedPasswordOnlyProtected()
{
    const QString secret = QStringLiteral("Tr0ub4dor&3-field");
    CWebLoginScreenController controller;
    controller.storeLogin(User, secret, true);
    // Built with an organisation and application name simply to learn the file's path. The file
    // lies in the temporary home that main sets up, so the settings of whoever runs the tests are
    // not touched.
    const QString file = QSettings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane")).fileName();
    QFile stored(file);
    QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(file));
    const QByteArray content = stored.readAll();
    stored.close();
    // The user name is stored in readable form, which proves that this is the right file and that
    // it has been written. Without this check the two absence checks below would also pass on an
    // empty file.
    QVERIFY(content.contains(User.toUtf8()));
    QVERIFY(!content.contains(secret.toUtf8()));
    // Base64 is an encoding and not protection, so a password stored that way has to fail the test
    // too.
    QVERIFY(!content.contains(secret.toUtf8().toBase64()));
    QVERIFY(content.contains("gvsecret1:"));
    // A new object reads everything from disk. This shows that the protected form can be turned
    // back into the password, and not just that the controller remembers it.
    CSettings reloaded;
    reloaded.load();
    QCOMPARE(reloaded.webUserName(), User);
    QCOMPARE(reloaded.webPassword(), secret);

    // Without "Remember me" both are forgotten.
    controller.storeLogin(User, secret, false);
    // Again a new object, so the test proves that the stored values are gone and not merely those
    // held in memory.
    CSettings forgotten;
    forgotten.load();
    QVERIFY(forgotten.webUserName().isEmpty());
    QVERIFY(forgotten.webPassword().isEmpty());
}

void TstWebExchange::projectSizeTexts_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // 20000 bytes are about 0.02 MB, below the smallest amount shown, so the text is a bound and
    // not "0 MB". The Polish row has the same size with a decimal comma.
    QTest::newRow("small") << quint64(20000) << QStringLiteral("en_US") << QStringLiteral("< 0.1 MB");
    QTest::newRow("small, Polish") << quint64(20000) << QStringLiteral("pl_PL") << QStringLiteral("< 0,1 MB");
    // 524288 is half of 1048576, so a megabyte here is 1024 * 1024 bytes.
    QTest::newRow("below a megabyte") << quint64(524288) << QStringLiteral("fr_FR") << QStringLiteral("0,5 MB");
    // 5243880 bytes are just over 5.0009 MB. The excess is dropped and a whole number appears
    // without decimals, as "5 MB" and not "5.0 MB".
    QTest::newRow("megabytes") << quint64(5 * 1048576 + 1000) << QStringLiteral("en_US") << QStringLiteral("5 MB");
    // Zero is not treated as a small size: it reads "0 MB" and not "< 0.1 MB".
    QTest::newRow("nothing yet") << quint64(0) << QStringLiteral("en_US") << QStringLiteral("0 MB");
}

// The cloud's project sizes read as the camera's file sizes do, in the language's form.
void TstWebExchange::projectSizeTexts()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // The default locale is global to the process. The guard restores it even when the comparison
    // below fails and returns early, so the later tests do not run in a foreign locale.
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    CWebProjectListModel model;
    model.setProjectList({ProjectInfo(QStringLiteral("Small"), QStringLiteral("id"), QStringLiteral("bucket"),
                                      QDateTime::currentDateTime(), bytes, true)});
    QCOMPARE(model.index(0).data(Roles::RoleProjectSizeString).toString(), text);
}

void TstWebExchange::aWayOfWorkingWithoutTheCloudLogsOut_data()
{
    QTest::addColumn<int>("workType");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("custom base directory") << int(CSettings::WorkWithProjectsCustomRoot) << false;
    QTest::newRow("simple mode") << int(CSettings::WorkWithDefaultDirectories) << false;
    QTest::newRow("simple mode, custom directories") << int(CSettings::WorkWithCustomDirectories) << false;
    QTest::newRow("project-based again") << int(CSettings::WorkWithProjects) << true;
}

// Only the project-based way of working with the default folders offers the cloud and its logout:
// a change to another ends the login, which could not be ended there.
void TstWebExchange::aWayOfWorkingWithoutTheCloudLogsOut()
{
    QFETCH(int, workType);
    QFETCH(bool, loggedIn);
    // Fixes the starting point, so the change further down is a real one in the first three rows.
    // In the last row the same value is set again, which must leave the login alone.
    m_services->settings.setWorkType(CSettings::WorkWithProjects);
    QVERIFY(m_services->logIn());
    WebLoginService *login = m_services->login.get();
    QSignalSpy loggedOut(login, &WebLoginService::logoutSucceeded);
    m_services->settings.setWorkType(workType);
    if (loggedIn) {
        // The logout would be asked for at once, within the change.
        QVERIFY(login->isLoggedIn());
        // No event loop has run since the change, so a logout that was completed inside the setter
        // would show here.
        QCOMPARE(loggedOut.count(), 0);
    } else {
        // Unlike the unchanged case, the end of the login is polled, because the logout may need
        // turns of the event loop to complete.
        QTRY_VERIFY_WITH_TIMEOUT(!login->isLoggedIn(), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, Wait);
    }
}

// Follows the list through a whole session: first answer, a fresh upload waiting for its import,
// the import, and the end of the query. Each stage builds on the state left by the one before, so
// the blocks cannot be reordered.
void TstWebExchange::projectListAndUploadStates()
{
    QVERIFY(m_services->logIn());
    WebProjectService *service = m_services->projects.get();
    CWebProjectListModel *model = service->webProjectListModel();
    QSignalSpy initialised(service, &WebProjectService::webProjectListInitilized);
    service->startRemoteProjectsQuerying();
    QVERIFY(initialised.wait(Wait));
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex row = model->index(0);
    QCOMPARE(row.data(Roles::RoleProjectName).toString(), RemoteName);
    QCOMPARE(row.data(Roles::RoleProjectSizeString).toString(), QStringLiteral("5 MB"));
    QVERIFY(row.data(Roles::RoleIsImportedByWeb).toBool());
    // The model does not hand out the project id through this role. Code that has an id therefore
    // goes through rowOfProjectId or indexOfProjectId, as the steps below do.
    QVERIFY(!row.data(Roles::RoleProjectId).isValid());

    // A project uploaded from here waits for its import, then becomes an ordinary row.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The list gives the answers to successive status queries for this id: 1 for the first and 2
    // for the second. The knob has to be set before the upload is reported, because that report
    // starts the first query.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("importStatus"), QJsonObject{{id, QJsonArray{1, 2}}}}}));
    QSignalSpy states(m_services->api.get(), &Quelto::Web::QueltoWebApi::uploadStatusInfoReceived);
    service->projectUploadFinished(ProjectInfo(QStringLiteral("Fresh"), id, QStringLiteral("/x/Fresh/"),
                                               QDateTime::currentDateTime(), 1048576, false));
    QCOMPARE(model->rowCount(), 2);
    QVERIFY(!model->index(model->rowOfProjectId(id)).data(Roles::RoleIsImportedByWeb).toBool());
    // Nothing in the test has asked for the status yet, so the first query comes from
    // projectUploadFinished itself.
    QVERIFY(states.wait(Wait));
    QCOMPARE(states.last().first().value<QList<UploadStatusInfo>>(), (QList<UploadStatusInfo>{{id, 1}}));
    // Status 1 means that the import is still going on, so the service has to keep asking. After
    // status 2 below, the following stops.
    QVERIFY(service->uploadStatusQueryActive());
    // Asks at once, so the test need not wait for the service's own next query.
    service->queryPendingUploadStatus();
    QVERIFY(states.wait(Wait));
    QCOMPARE(states.last().first().value<QList<UploadStatusInfo>>(), (QList<UploadStatusInfo>{{id, 2}}));
    QVERIFY(!service->uploadStatusQueryActive());
    // Hands over a new project list directly, as the cloud would deliver it after the import: the
    // known project unchanged, and the fresh one with the same id but another name and size. The
    // id has to match the rows, since the name no longer does.
    service->onProjectInfoReceived({model->projectAt(model->rowOfProjectId(RemoteId)),
                                    ProjectInfo(QStringLiteral("Fresh on the web"), id, QStringLiteral("bucket"),
                                                QDateTime::currentDateTime(), 7 * 1048576, true)});
    // Looked up anew by id, because a new list may have put the project in another row.
    const QModelIndex fresh = model->indexOfProjectId(id);
    QVERIFY(fresh.data(Roles::RoleIsImportedByWeb).toBool());
    QCOMPARE(fresh.data(Roles::RoleProjectSizeString).toString(), QStringLiteral("7 MB"));
    QVERIFY(service->pendingUploadIds().isEmpty());

    // Stopping must also empty the model, so that no rows of an ended session stay on the screen.
    service->stopRemoteProjectsQuerying();
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!service->remoteQueryActive());
}

// The client answers a failed status query with an empty list: the project keeps its marker and
// is asked about again.
void TstWebExchange::failedStatusQueryKeepsImportMarker()
{
    QVERIFY(m_services->logIn());
    WebProjectService *service = m_services->projects.get();
    CWebProjectListModel *model = service->webProjectListModel();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The fault is set before the upload is reported, because the report starts a status query at
    // once.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("uploadStatuses"), {{QStringLiteral("status"), 500}}));
    QSignalSpy states(m_services->api.get(), &Quelto::Web::QueltoWebApi::uploadStatusInfoReceived);
    service->projectUploadFinished(ProjectInfo(QStringLiteral("Fresh"), id, QStringLiteral("/x/Fresh/"),
                                               QDateTime::currentDateTime(), 1048576, false));
    QVERIFY(states.wait(Wait));
    // The empty list carries no word about the project. The service must not read it as "nothing
    // pending", or the project would lose its import marker although nothing is known about it.
    QVERIFY(states.last().first().value<QList<UploadStatusInfo>>().isEmpty());
    QCOMPARE(service->pendingUploadIds(), QStringList{id});
    QVERIFY(!model->index(model->rowOfProjectId(id)).data(Roles::RoleIsImportedByWeb).toBool());
    QVERIFY(service->uploadStatusQueryActive());

    // An answer without pending projects ends the following.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("uploadStatuses"), {}));
    // A single entry of 2 reports the import as complete on the next query. The project then
    // leaves the pending list and the asking ends.
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("importStatus"), QJsonObject{{id, QJsonArray{2}}}}}));
    service->queryPendingUploadStatus();
    QVERIFY(states.wait(Wait));
    QVERIFY(!service->uploadStatusQueryActive());
    QVERIFY(service->pendingUploadIds().isEmpty());
}

// Covers the decisions taken on the main screen before a transfer starts: still importing, already
// there, name taken, or free to go. It needs no login, because the cloud's lists are handed
// straight to the project service.
void TstWebExchange::mainScreenUploadChecks()
{
    QVERIFY(!writeLocalProject(m_services->root, QStringLiteral("Alpha")).isEmpty());
    QVERIFY(!writeLocalProject(m_services->root, QStringLiteral("Riverside drive")).isEmpty());
    QVERIFY(m_services->waitForList(2));
    const QVector<CProjectListEntry> local = m_services->projectService->projectList();
    const auto entryNamed = [&](const QString &name) {
        for (const CProjectListEntry &entry : local) {
            if (entry.name() == name)
                return entry;
        }
        // An unknown name gives an empty entry, so a misspelt name shows up in the checks that
        // follow and does not crash the test.
        return CProjectListEntry();
    };
    const QString alphaId = entryNamed(QStringLiteral("Alpha")).projectId().toString(QUuid::WithoutBraces);

    CWebMainScreenController controller;
    controller.setWebProjectService(m_services->projects.get());
    controller.setProjectService(m_services->projectService.get());
    // The screen counts as loading until the first cloud list arrives, while the local projects
    // are already shown.
    QVERIFY(controller.loadingWebProjectList());
    QCOMPARE(controller.localProjectListProxyModel()->rowCount(), 2);
    // Alpha gets the id of the local project and is marked as not yet imported. The other entry
    // has its own id and a name that differs from the local one in case.
    m_services->projects->onProjectInfoReceived(
        {ProjectInfo(QStringLiteral("Alpha"), alphaId, QStringLiteral("a"), QDateTime::currentDateTime(), 0, false),
         ProjectInfo(RemoteName, RemoteId, QStringLiteral("r"), QDateTime::currentDateTime(), 0, true)});
    QVERIFY(!controller.loadingWebProjectList());

    QSignalSpy pending(&controller, &CWebMainScreenController::uploadWebImportPendingProjectFail);
    QSignalSpy reupload(&controller, &CWebMainScreenController::reuploadProject);
    QSignalSpy nameTaken(&controller, &CWebMainScreenController::uploadedProjectNameTaken);
    QSignalSpy initiated(&controller, &CWebMainScreenController::uploadInitiated);
    QSignalSpy downloadRefused(&controller, &CWebMainScreenController::downloadFailWebImportPending);
    QSignalSpy download(&controller, &CWebMainScreenController::downloadInitiated);
    // The controller takes a row of the sorted view and not a name, so the row is searched for
    // each time. If the name is not there, the previous selection stays.
    const auto select = [&](const QString &name) {
        for (int row = 0; row < controller.localProjectListProxyModel()->rowCount(); ++row) {
            if (controller.localProjectListProxyModel()->index(row, 0).data(Roles::RoleProjectName).toString() == name)
                controller.setLocalProjectProxyIndex(row);
        }
    };

    // Nothing chosen: nothing happens.
    controller.uploadProject(true);
    controller.downloadProject();
    QCOMPARE(pending.count() + reupload.count() + nameTaken.count() + initiated.count() + download.count(), 0);

    // Same id, still importing on the web.
    select(QStringLiteral("Alpha"));
    // With true the checks run first. The call without an argument further down is the user's yes,
    // which goes past them.
    controller.uploadProject(true);
    QCOMPARE(pending.count(), 1);
    QCOMPARE(pending.first().first().toString(), QStringLiteral("Alpha"));
    QVERIFY(!controller.hasPendingUpload());
    // A name differing only in case is another project.
    select(QStringLiteral("Riverside drive"));
    controller.uploadProject(true);
    QCOMPARE(nameTaken.count(), 0);
    // This is the one path here that passes every check, so the upload starts and the controller
    // holds it as pending until releasePendingUpload is called.
    QCOMPARE(initiated.count(), 1);
    QVERIFY(controller.hasPendingUpload());
    controller.releasePendingUpload();
    QVERIFY(!controller.hasPendingUpload());

    // The imported one with the same id asks for an update; yes uploads without the checks.
    m_services->projects->onProjectInfoReceived(
        {ProjectInfo(QStringLiteral("Alpha"), alphaId, QStringLiteral("a"), QDateTime::currentDateTime(), 0, true),
         ProjectInfo(RemoteName, RemoteId, QStringLiteral("r"), QDateTime::currentDateTime(), 0, true),
         ProjectInfo(QStringLiteral("Riverside drive"), QUuid::createUuid().toString(QUuid::WithoutBraces),
                     QStringLiteral("x"), QDateTime::currentDateTime(), 0, true)});
    select(QStringLiteral("Alpha"));
    controller.uploadProject(true);
    // The id is found in the cloud and its import is complete, so the user is asked and initiated
    // stays at 1 until the next call.
    QCOMPARE(reupload.count(), 1);
    controller.uploadProject();
    QCOMPARE(initiated.count(), 2);
    QCOMPARE(initiated.last().at(1).toString(), QStringLiteral("Alpha"));
    // A project of the same name and another id.
    select(QStringLiteral("Riverside drive"));
    controller.uploadProject(true);
    // The cloud now has an entry with exactly this name under a random id. An upload would make
    // two projects of one name, so the name is reported as taken.
    QCOMPARE(nameTaken.count(), 1);

    // Downloads: a project still importing is refused.
    QVERIFY(controller.webProjectListProxyModel()->rowCount() >= 2);
    // Adds a cloud project that is not imported, the single one in the list at this point.
    m_services->projects->projectUploadFinished(ProjectInfo(QStringLiteral("Waiting"), QStringLiteral("w-1"),
                                                            QString(), QDateTime::currentDateTime(), 0, false));
    // Tries each row in turn, so the test does not depend on where the sorting puts the waiting
    // project.
    for (int row = 0; row < controller.webProjectListProxyModel()->rowCount(); ++row) {
        controller.setWebProjectProxyIndex(row);
        controller.downloadProject();
    }
    QCOMPARE(downloadRefused.count(), 1);
    QCOMPARE(downloadRefused.first().first().toString(), QStringLiteral("Waiting"));
    // Every row but the refused one must have started a download. With four rows shown that makes
    // three.
    QCOMPARE(download.count(), controller.webProjectListProxyModel()->rowCount() - 1);
    m_services->projects->resetSessionBackup();
}

// An upload without faults, from the start to the one notice to the web host that it is complete.
void TstWebExchange::uploadWithProgress()
{
    QVERIFY(m_services->logIn());
    const QString folder = writeLocalProject(m_services->root, QStringLiteral("Main Street"));
    QVERIFY(!folder.isEmpty());
    const QUuid id = QUuid::createUuid();
    CWebUploadScreenController controller;
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    QSignalSpy overall(&controller, &CMediaIOScreenController::overallProgressChanged);
    QSignalSpy fileNames(&controller, &CMediaIOScreenController::currentFileNameChanged);
    controller.startUpload(id, QStringLiteral("Main Street"), folder, QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    QVERIFY(controller.operationInProgress());
    // Only the manhole survey's photo is marked as manhole media.
    QCOMPARE(controller.manholeMedia(), (Quelto::Web::MediaNamesList{QStringLiteral("Photos/cover.jpg")}));
    QVERIFY(finished.wait(Wait));
    QVERIFY(!controller.operationInProgress());
    // Lower bounds, because the number of progress steps depends on how the transfer is cut up.
    // Each of the two photos should at least bring its name to the screen.
    QVERIFY(overall.count() >= 2);
    QVERIFY(fileNames.count() >= 2);
    QVERIFY(controller.queryProcessedFiles().isEmpty());
    // Exactly one notice: none would leave the project without an import, and a second one would
    // report the same upload twice.
    QCOMPARE(m_sim.requestsFor(QStringLiteral("uploadFinished")).size(), 1);
}

// An error of another request ends the screen's upload; the client's upload ends with it and the
// web host is never told that the project was uploaded.
void TstWebExchange::errorEndsTheClientUpload()
{
    QVERIFY(m_services->logIn());
    const QString folder = writeLocalProject(m_services->root, QStringLiteral("Main Street"));
    // Holds each file for 1.5 seconds so that the upload is surely still running when the other
    // request fails.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 1500}}));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("allMediaLinks"), {{QStringLiteral("status"), 500}}));
    CWebUploadScreenController controller;
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    controller.startUpload(QUuid::createUuid(), QStringLiteral("Main Street"), folder, QDateTime::currentDateTime());
    // Waits until the upload has reached the cloud. Failing the other request earlier would test
    // an upload that had not begun.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("uploadInit")).isEmpty(), Wait);
    // A request that has nothing to do with the upload but goes through the same client, whose
    // error signal both share.
    m_services->api->startAllProjectsMediaDownload(RemoteId);
    QVERIFY(errors.wait(Wait));
    QVERIFY(errors.first().first().toString().endsWith(codeText(2)));
    QTRY_VERIFY_WITH_TIMEOUT(!m_services->api->anyUploadActive(), Wait);
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {}));
    // Longer than the 1.5 seconds for which a file was held. A transfer that had survived the
    // error would have ended by now and sent its notice, so the empty log below means something.
    QTest::qWait(2000);
    QVERIFY(m_sim.requestsFor(QStringLiteral("uploadFinished")).isEmpty());
}

// A complete project download: the two documents, then the photo, then the renaming of the survey
// document, after which the project store can list it.
void TstWebExchange::projectDownloadIntoProjectsRoot()
{
    QVERIFY(m_services->logIn());
    m_services->settings.setDownloadAllMedia(true);
    // The photo's first bytes keep the download waiting for a while after the documents.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("mediaFile"), {{QStringLiteral("delayMs"), 1500}}));
    CWebDownloadScreenController controller;
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    QSignalSpy overall(&controller, &CMediaIOScreenController::overallProgressChanged);
    controller.startDownload(RemoteId, RemoteName);
    QVERIFY(controller.operationInProgress());
    // While it waits, the screen names the photo it waits for, not the manhole document before it.
    QTRY_COMPARE_WITH_TIMEOUT(controller.projectDownloadHandler()->state(), int(CProjectDownloadHandler::StateMedia), Wait);
    QCOMPARE(controller.currentFileName(), RemotePhoto);
    // The value must start again at 0 for the photo. A 100 left over from the finished document
    // would show the photo as complete while it is still awaited.
    QCOMPARE(controller.currentFileProgress(), 0);
    QVERIFY(finished.wait(Wait));
    QVERIFY(!controller.operationInProgress());
    QVERIFY(overall.count() >= 1);
    const QString folder = m_services->root + RemoteName + QLatin1Char('/');
    // project.xml is the name by which the project counts as complete. Its presence together with
    // the absence of project.xml.download shows that the document was renamed and not copied.
    QVERIFY(QFile::exists(folder + QStringLiteral("project.xml")));
    QVERIFY(QFile::exists(folder + QStringLiteral("manholes.xml")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("project.xml.download")));
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/") + RemotePhoto), RemotePhotoBytes);
    // The project store lists it.
    QVERIFY(m_services->waitForList(1));
    QCOMPARE(m_services->projectService->projectList().first().name(), RemoteName);
}

// Paused before the placeholder project exists: no document is fetched until the resume.
void TstWebExchange::pauseWhileTheProjectIsMade()
{
    QVERIFY(m_services->logIn());
    CWebDownloadScreenController controller;
    CProjectDownloadHandler *handler = controller.projectDownloadHandler();
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    QSignalSpy states(handler, &CProjectDownloadHandler::stateChanged);
    controller.startDownload(RemoteId, RemoteName);
    // Read before the event loop runs, so the project is still being made when the pause is set in
    // the next line.
    QCOMPARE(handler->state(), int(CProjectDownloadHandler::StateCreatingProject));
    controller.pauseCurrentDownload();
    QTRY_COMPARE_WITH_TIMEOUT(handler->state(), int(CProjectDownloadHandler::StateSurveyDocument), Wait);
    // Gives a request that ignored the pause half a second to show up in the simulator's log.
    QTest::qWait(500);
    QVERIFY(m_sim.requestsFor(QStringLiteral("surveysDocument")).isEmpty());
    QCOMPARE(finished.count(), 0);
    controller.resumeCurrentDownload();
    QVERIFY(finished.wait(Wait));
    // Exactly one request: the resume starts the fetch that the pause held back and does not add a
    // second one.
    QCOMPARE(m_sim.requestsFor(QStringLiteral("surveysDocument")).size(), 1);
    QVERIFY(QFile::exists(m_services->root + RemoteName + QStringLiteral("/project.xml")));
}

void TstWebExchange::cancelRemovesTheDownloadedProject()
{
    QVERIFY(m_services->logIn());
    // Holds the second document for 3 seconds, so that the cancel falls between the documents: the
    // first is on disk and the second is on its way.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("manholesDocument"), {{QStringLiteral("delayMs"), 3000}}));
    CWebDownloadScreenController controller;
    QSignalSpy cancelled(&controller, &CMediaIOScreenController::operationCancelled);
    controller.startDownload(RemoteId, RemoteName);
    QTRY_COMPARE_WITH_TIMEOUT(controller.projectDownloadHandler()->state(),
                              int(CProjectDownloadHandler::StateManholeDocument), Wait);
    // Taken before the cancel, since the path is needed afterwards to check that the folder is
    // gone.
    const QString folder = controller.projectDownloadHandler()->projectPath();
    // The survey document keeps its temporary name until the whole project is there.
    QVERIFY(QFile::exists(folder + QStringLiteral("project.xml.download")));
    controller.cancelOperation();
    // The screen reports the cancel inside the call and does not wait for the client to answer the
    // abort.
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(!controller.operationInProgress());
    QVERIFY(!controller.cancelInProgress());
    // Also once the client has dropped the aborted transfer, which may have made the folder anew.
    QSignalSpy aborted(m_services->api.get(), &Quelto::Web::QueltoWebApi::downloadAborted);
    // The abort may have been answered already or may still be coming. Calling wait alone would
    // time out in the first case, because it looks for a new emission.
    QVERIFY(aborted.count() == 1 || aborted.wait(Wait));
    // Lets whatever was queued in reaction to the abort run, so that the folder is checked after
    // the last chance to remove it.
    QCoreApplication::processEvents();
    QVERIFY(!QDir(folder).exists());
    QVERIFY(!m_services->api->anyDownloadActive());
}

void TstWebExchange::hostileMediaLinksStayInside_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    // From the project folder, two steps up lead out of the projects root, so the file would land
    // beside the root.
    QTest::newRow("type climbs") << "../.." << "escaped.txt";
    // The climb starts in Photos: one step up is the project folder and the second is the projects
    // root, so the file would land in the root itself.
    QTest::newRow("name climbs") << "Photos" << "../../escaped.txt";
    QTest::newRow("absolute name") << "Photos" << "/tmp/escaped.txt";
    // The type looks like the permitted "Photos" at its start, but it climbs three levels from
    // there and ends beside the projects root. A check of the beginning alone would let it
    // through.
    QTest::newRow("type with separator") << "Photos/../../.." << "escaped.txt";
}

void TstWebExchange::hostileMediaLinksStayInside()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QVERIFY(m_services->logIn());
    QVERIFY(GvTest::applyKnobs(
        m_sim, {{QStringLiteral("hostileMediaLinks"),
                 QJsonArray{QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("name"), name},
                                        {QStringLiteral("content"), QStringLiteral("not for the tablet")}}}}}));
    m_services->settings.setDownloadAllMedia(true);
    CWebDownloadScreenController controller;
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    controller.startDownload(RemoteId, RemoteName);
    // Waits for the end of the operation and not for one particular signal. The two counts below
    // then tell whether it finished or failed.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.operationInProgress(), Wait);
    // The link is not followed; the project comes without it, and the user is told which and why.
    QCOMPARE(errors.count(), 0);
    QCOMPARE(finished.count(), 1);
    QVERIFY2(controller.leftOutFilesNotice().endsWith(name), qPrintable(controller.leftOutFilesNotice()));
    // Together the three paths cover where the rows would have written: beside the root, in the
    // root and in the absolute place.
    QVERIFY(!QFile::exists(m_services->dir.path() + QStringLiteral("/escaped.txt")));
    QVERIFY(!QFile::exists(m_services->root + QStringLiteral("escaped.txt")));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped.txt")));
}

// Fetches one photo into the project that is open, then shows that the same call does nothing but
// report an error when no project is open.
void TstWebExchange::singleMediaIntoCurrentProject()
{
    QVERIFY(m_services->logIn());
    const QString folder = m_services->root + QStringLiteral("Open Project/");
    QVERIFY(QDir().mkpath(folder));
    auto project = std::make_shared<CSurveyProject>(QUuid(RemoteId), QVector<SurveyPtr>(), QStringLiteral("Open Project"),
                                                    QString(), QStringLiteral("en_US"), QDateTime::currentDateTime(),
                                                    int(ProjectTypes::DistanceUnitMetric));
    m_services->runtimeData.setCurrentProject(project, folder);
    CWebDownloadScreenController controller;
    controller.setSingleMediaDownload(true);
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    QSignalSpy progress(&controller, &CMediaIOScreenController::overallProgressChanged);
    controller.downloadFile(RemotePhoto);
    QVERIFY(controller.operationInProgress());
    QVERIFY(finished.wait(Wait));
    QVERIFY(!controller.operationInProgress());
    QVERIFY(progress.count() >= 1);
    QCOMPARE(controller.currentFileName(), RemotePhoto);
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/") + RemotePhoto), RemotePhotoBytes);

    // Without an open project nothing is asked for.
    m_services->runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
    CWebDownloadScreenController second;
    second.setSingleMediaDownload(true);
    QSignalSpy errors(&second, &CMediaIOScreenController::operationErrorOccurred);
    // The first download has filled the log. It is emptied so that the last check sees only what
    // the second controller sends.
    m_sim.clearRequests();
    second.downloadFile(RemotePhoto);
    // Counted without a wait: the error comes from inside downloadFile, before any request could
    // be made.
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().endsWith(codeText(14)));
    QVERIFY(m_sim.requestLog().isEmpty());
}

void TstWebExchange::pauseOrCancelAsADocumentCompletes_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("pause") << false;
    QTest::newRow("cancel") << true;
}

// The user's pause or cancel crosses the end of the survey document: the client has finished and let
// go of the transfer before the screen learns of it. Neither is an error, and a pause loses nothing.
void TstWebExchange::pauseOrCancelAsADocumentCompletes()
{
    QFETCH(bool, cancel);
    QVERIFY(m_services->logIn());
    QueltoWebApi *api = m_services->api.get();
    CWebDownloadScreenController controller;
    CProjectDownloadHandler *handler = controller.projectDownloadHandler();
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    QSignalSpy cancelled(&controller, &CMediaIOScreenController::operationCancelled);
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    // Watches the client itself, next to the screen's own errors. A late call could fail in the
    // client without the screen passing it on.
    QSignalSpy clientErrors(api, &QueltoWebApi::errorOccurred);
    QSignalSpy finishedIds(api, &QueltoWebApi::downloadFinished);
    // Held a while, so the screen is surely waiting for the document before it ends.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("surveysDocument"), {{QStringLiteral("delayMs"), 1000}}));
    controller.startDownload(RemoteId, RemoteName);
    QTRY_COMPARE_WITH_TIMEOUT(handler->state(), int(CProjectDownloadHandler::StateSurveyDocument), Wait);
    const QString folder = handler->projectPath();

    // Without a turn of this thread's event loop: the client finishes the document meanwhile, and the
    // screen still takes it to be running.
    QElapsedTimer waited;
    waited.start();
    // Both conditions are needed. The client has no active download before it begins either, so
    // the loop first has to see that the request has reached the simulator. The loop can end only
    // because client and simulator go on working while this thread stands still.
    while (m_sim.requestsFor(QStringLiteral("surveysDocument")).isEmpty() || api->anyDownloadActive()) {
        // Keeps the test from hanging if the document never completes.
        QVERIFY(waited.elapsed() < Wait);
        // A plain sleep and not QTest::qWait, which would run the event loop and deliver the end
        // of the document to the screen before the pause or cancel.
        QThread::msleep(5);
    }
    if (cancel)
        controller.cancelOperation();
    else
        controller.pauseCurrentDownload();

    // The document's end reaches the screen, then whatever the client answered to the late call;
    // an abort of the ended download posted behind it is answered after both.
    QVERIFY(finishedIds.count() == 1 || finishedIds.wait(Wait));
    // The id of the download that has already ended, used to send the client one more call whose
    // answer marks the end of the queue.
    const uint ended = finishedIds.first().first().toUInt();
    // Created here so that it records nothing but the answers from now on, not an abort that the
    // cancel may have caused earlier.
    QSignalSpy aborted(api, &QueltoWebApi::downloadAborted);
    api->abortDownload(ended);
    QVERIFY(aborted.wait(Wait));
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 0);
    QCOMPARE(clientErrors.count(), 0);

    if (cancel) {
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!controller.operationInProgress());
        QVERIFY(!QDir(folder).exists());
        return;
    }
    // The document counted as received although the pause came first, so the handler has moved on
    // to the next step and stands there without having sent its request.
    QCOMPARE(handler->state(), int(CProjectDownloadHandler::StateManholeDocument));
    QVERIFY(QFile::exists(folder + QStringLiteral("project.xml.download")));
    QVERIFY(m_sim.requestsFor(QStringLiteral("manholesDocument")).isEmpty());
    controller.resumeCurrentDownload();
    QVERIFY(finished.wait(Wait));
    QCOMPARE(errors.count(), 0);
    QVERIFY(QFile::exists(folder + QStringLiteral("project.xml")));
    QVERIFY(m_services->waitForList(1));
}

// What the user does with an interrupted download: continue, remove, or leave the screen and start
// the same project again later.
enum class Answer { Continue, Remove, LeaveAndDownloadAgain };
Q_DECLARE_METATYPE(Answer)

void TstWebExchange::lostConnectionWaitsForTheUser_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<Answer>("userAnswer");
    // The connection is cut after this many bytes, inside the file, so a part of it is already
    // there when the user is asked.
    QTest::newRow("survey document, continued") << "surveysDocument" << 100 << Answer::Continue;
    QTest::newRow("manhole document, removed") << "manholesDocument" << 10 << Answer::Remove;
    QTest::newRow("photo, continued") << "mediaFile" << 4096 << Answer::Continue;
    QTest::newRow("photo, removed") << "mediaFile" << 4096 << Answer::Remove;
    QTest::newRow("photo, screen left, downloaded again") << "mediaFile" << 4096 << Answer::LeaveAndDownloadAgain;
}

// The cloud goes away mid-file: one message that says so, with its own code; what arrived stays and
// is no project of the list (also for a project service that starts afresh) until the user has the
// download continued, or removed. A screen left without an answer leaves the folder to the next
// download of the project, which continues in it.
void TstWebExchange::lostConnectionWaitsForTheUser()
{
    QFETCH(QString, route);
    QFETCH(int, bytes);
    QFETCH(Answer, userAnswer);
    QVERIFY(m_services->logIn());
    m_services->settings.setDownloadAllMedia(true);
    // Only the first request is cut off. The continued download can then complete without the test
    // having to remove the fault.
    QVERIFY(GvTest::routeFault(m_sim, route, {{QStringLiteral("dropAfterBytes"), bytes}, {QStringLiteral("failFirst"), 1}}));

    // Held by pointer because one of the answers destroys the controller in the middle of the test
    // and makes a new one.
    auto controller = std::make_unique<CWebDownloadScreenController>();
    QSignalSpy interrupted(controller.get(), &CWebDownloadScreenController::operationInterrupted);
    QSignalSpy errors(controller.get(), &CMediaIOScreenController::operationErrorOccurred);
    controller->startDownload(RemoteId, RemoteName);
    QVERIFY(interrupted.wait(Wait));
    const QString folder = controller->projectDownloadHandler()->projectPath();
    const QString message = interrupted.first().first().toString();
    QVERIFY2(message.startsWith(QStringLiteral("The connection to the Quelto Web server was lost")), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("\n\n") + codeText(15)), qPrintable(message));
    // An interruption is not an end: the operation stays open so that it can be resumed or
    // cancelled.
    QVERIFY(controller->operationInProgress());
    QVERIFY(!QFile::exists(folder + QStringLiteral("project.xml")));
    {
        // A second service reads the root from scratch, as after a restart of the program. It must
        // not take the unfinished folder for a project either.
        CProjectService afresh(&m_services->settings);
        QVERIFY(GvTest::waitUntil([&] { return afresh.isProjectListReady(); }, Wait));
        QVERIFY(afresh.projectList().isEmpty());
    }
    QVERIFY(m_services->projectService->projectList().isEmpty());

    QSignalSpy finished(controller.get(), &CMediaIOScreenController::operationFinished);
    QSignalSpy cancelled(controller.get(), &CMediaIOScreenController::operationCancelled);
    switch (userAnswer) {
    case Answer::Continue:
        controller->resumeCurrentDownload();
        QVERIFY(finished.wait(Wait));
        break;
    case Answer::Remove:
        controller->cancelOperation();
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!controller->operationInProgress());
        QVERIFY(!QDir(folder).exists());
        // The single count is the interruption itself. Removing the download must add neither an
        // error nor a second message.
        QCOMPARE(errors.count() + interrupted.count(), 1);
        // The checks after the switch expect a complete project, which this answer has just
        // removed.
        return;
    case Answer::LeaveAndDownloadAgain: {
        // Destroys the controller without an answer from the user. The spies on it keep their
        // counts, so the checks after the switch still hold for the first controller.
        controller.reset();
        QVERIFY(QDir(folder).exists());
        controller = std::make_unique<CWebDownloadScreenController>();
        QSignalSpy again(controller.get(), &CMediaIOScreenController::operationFinished);
        QSignalSpy againErrors(controller.get(), &CMediaIOScreenController::operationErrorOccurred);
        controller->startDownload(RemoteId, RemoteName);
        QVERIFY(again.wait(Wait));
        QCOMPARE(againErrors.count(), 0);
        // The same path shows that the folder left behind was continued, and not set aside for a
        // second one under another name.
        QCOMPARE(controller->projectDownloadHandler()->projectPath(), folder);
        break;
    }
    }
    QCOMPARE(errors.count(), 0);
    QCOMPARE(interrupted.count(), 1);
    QVERIFY(QFile::exists(folder + QStringLiteral("project.xml")));
    QVERIFY(QFile::exists(folder + QStringLiteral("manholes.xml")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("project.xml.download")));
    // The whole content is compared. A continuation at the wrong offset would leave a gap or
    // repeat some bytes, and the file would still exist.
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/") + RemotePhoto), RemotePhotoBytes);
    QVERIFY(m_services->waitForList(1));
    QCOMPARE(m_services->projectService->projectList().first().folderPath(), folder);
}

void TstWebExchange::anotherProjectsUnfinishedDownloadIsNeverContinued_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("kept") << false;
    QTest::newRow("removed") << true;
}

// A folder of the same name that another project's interrupted download left is not continued: its
// files would go up with this project. The user is asked; it is removed only on Yes, and then the
// download goes into a fresh folder.
void TstWebExchange::anotherProjectsUnfinishedDownloadIsNeverContinued()
{
    QFETCH(bool, remove);
    QVERIFY(m_services->logIn());
    const QString folder = m_services->root + RemoteName + QLatin1Char('/');
    const QString otherId = QStringLiteral("0d9c8b7a-6f5e-4d3c-2b1a-0f9e8d7c6b5a");
    // Creates the folder just as an interrupted download leaves it. Name and layout fit the
    // requested project, and only the id inside the document shows that it belongs to another.
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("project.xml.download"),
                              remoteSurveysDocument(RemoteName).replace(RemoteId, otherId).toUtf8()));
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("Photos/another-project.jpg"), "another project's photo"));

    CWebDownloadScreenController controller;
    QSignalSpy asked(&controller, &CWebDownloadScreenController::unfinishedDownloadTakesName);
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    QSignalSpy cancelled(&controller, &CMediaIOScreenController::operationCancelled);
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    controller.startDownload(RemoteId, RemoteName);
    QVERIFY(asked.wait(Wait));
    const QString question = asked.first().first().toString();
    // The question has to name the folder in the notation of the platform, so the user can look at
    // what would be removed.
    QVERIFY2(question.contains(QDir::toNativeSeparators(m_services->root + RemoteName)), qPrintable(question));
    QVERIFY2(question.endsWith(QStringLiteral("Remove the unfinished download and create the project?")),
             qPrintable(question));
    // Nothing is fetched into it, and nothing of it goes, while the user is asked.
    QVERIFY(m_sim.requestsFor(QStringLiteral("surveysDocument")).isEmpty());
    QVERIFY(controller.operationInProgress());
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/another-project.jpg")), QByteArray("another project's photo"));

    controller.removeUnfinishedDownload(remove);
    if (!remove) {
        // A no ends the operation within the call, and the other project's files stay as they
        // were.
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!controller.operationInProgress());
        QCOMPARE(contentOf(folder + QStringLiteral("Photos/another-project.jpg")), QByteArray("another project's photo"));
        QVERIFY(QFile::exists(folder + QStringLiteral("project.xml.download")));
        QVERIFY(m_sim.requestsFor(QStringLiteral("surveysDocument")).isEmpty());
        return;
    }
    QVERIFY(finished.wait(Wait));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(controller.projectDownloadHandler()->projectPath(), folder);
    // The path is the same as before, so the missing photo is what shows that the folder was
    // cleared and not continued.
    QVERIFY(!QFile::exists(folder + QStringLiteral("Photos/another-project.jpg")));
    QVERIFY(contentOf(folder + QStringLiteral("project.xml")).contains(RemoteId.toUtf8()));
    QVERIFY(m_services->waitForList(1));
}

// A link that names another file than the one asked for is not followed: it would replace a file of
// the open project.
void TstWebExchange::mediaLinkMustNameTheFileAskedFor()
{
    QVERIFY(m_services->logIn());
    const QString folder = m_services->root + QStringLiteral("Open/");
    const QByteArray own("the inspector's own photo");
    // A photo with the name that the foreign link carries. It is the file that would be
    // overwritten if the link were followed.
    QVERIFY(GvTest::writeFile(folder + QStringLiteral("Photos/cover.jpg"), own));
    QVERIFY(GvTest::applyKnobs(
        m_sim, {{QStringLiteral("hostileMediaLinks"),
                 QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("Photos")},
                                        {QStringLiteral("name"), QStringLiteral("cover.jpg")},
                                        {QStringLiteral("content"), QStringLiteral("not the inspector's")}}}}}));
    auto project = std::make_shared<CSurveyProject>(QUuid(RemoteId), QVector<SurveyPtr>(), QStringLiteral("Open"),
                                                    QString(), QStringLiteral("en_US"), QDateTime::currentDateTime(),
                                                    int(ProjectTypes::DistanceUnitMetric));
    m_services->runtimeData.setCurrentProject(project, folder);

    // Asked for a file the cloud does not have: only the other name comes back.
    CWebDownloadScreenController controller;
    controller.setSingleMediaDownload(true);
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);
    controller.downloadFile(QStringLiteral("missing.jpg"));
    QVERIFY(errors.wait(Wait));
    // The answer has no link for the requested name, so it counts as an empty link and gives the
    // same code 13 as a file that the cloud does not have.
    QVERIFY(errors.first().first().toString().endsWith(codeText(13)));
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/cover.jpg")), own);
    // Not a single request for media, so the foreign link was dropped before the transfer and not
    // discarded after it.
    QVERIFY(m_sim.requestsFor(QStringLiteral("mediaFile")).isEmpty());

    // Asked for a file it has: that one, beside the other name.
    controller.downloadFile(RemotePhoto);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/") + RemotePhoto), RemotePhotoBytes);
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/cover.jpg")), own);
    m_services->runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
}

// Another request's error leaves the media download running; its own error removes nothing that was
// there before.
void TstWebExchange::mediaDownloadTakesOnlyItsOwnErrors()
{
    QVERIFY(m_services->logIn());
    const QString folder = m_services->root + QStringLiteral("Open/");
    QVERIFY(QDir().mkpath(folder));
    auto project = std::make_shared<CSurveyProject>(QUuid(RemoteId), QVector<SurveyPtr>(), QStringLiteral("Open"),
                                                    QString(), QStringLiteral("en_US"), QDateTime::currentDateTime(),
                                                    int(ProjectTypes::DistanceUnitMetric));
    m_services->runtimeData.setCurrentProject(project, folder);
    CWebDownloadScreenController controller;
    controller.setSingleMediaDownload(true);
    QSignalSpy errors(&controller, &CMediaIOScreenController::operationErrorOccurred);
    QSignalSpy finished(&controller, &CMediaIOScreenController::operationFinished);

    // Keeps the photo on its way for 1.5 seconds, so the failure of the other request falls into
    // the running download.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("mediaFile"), {{QStringLiteral("delayMs"), 1500}}));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("allMediaLinks"), {{QStringLiteral("status"), 500}}));
    QSignalSpy clientErrors(m_services->api.get(), &QueltoWebApi::errorOccurred);
    controller.downloadFile(RemotePhoto);
    // The other request is started only once the photo has been asked for. Its error then meets a
    // transfer that is really under way.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim.requestsFor(QStringLiteral("mediaFile")).isEmpty(), Wait);
    m_services->api->startAllProjectsMediaDownload(RemoteId);
    // Proves that the error did happen. Otherwise the zero count of screen errors below would say
    // nothing.
    QVERIFY(clientErrors.wait(Wait));
    QVERIFY(finished.wait(Wait));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/") + RemotePhoto), RemotePhotoBytes);

    // The photo is there; fetching it again fails at the cloud, and the photo stays.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("mediaFile"), {{QStringLiteral("status"), 404}}));
    controller.downloadFile(RemotePhoto);
    QVERIFY(errors.wait(Wait));
    QVERIFY(errors.first().first().toString().endsWith(codeText(14)));
    // A failed download has to clean up its own leftovers without touching the earlier photo,
    // which has the same name.
    QCOMPARE(contentOf(folder + QStringLiteral("Photos/") + RemotePhoto), RemotePhotoBytes);
    m_services->runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
}

int main(int argc, char *argv[])
{
    // Comes before the application object and the services, so that settings and key files are
    // looked up in the temporary home from the start. It lives until main returns, after the test
    // object has been destroyed.
    GvTest::TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    // Chosen before any password is stored, so the tests work with a key file and do not depend on
    // a system key store being available.
    CPasswordProtector::setBackend(CPasswordProtector::BackendKeyFile);
    // A core application gives the event loop that the signals and waits need, and no display is
    // required.
    QCoreApplication application(argc, argv);
    TstWebExchange test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webexchange.moc"
