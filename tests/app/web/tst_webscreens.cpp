// The web exchange end to end in the whole application on a virtual X display, against the cloud
// simulator: the start screen's web button, a login with a two-factor code, the local and the
// cloud project lists, the upload of a local project with its progress (and the project arriving
// on the simulator), the download of a cloud project into the projects root, continued after a
// connection lost midway once the user says so, where the project store lists it, one photo of
// the open survey fetched from the cloud through the survey gallery, and the logout. Pictures of
// the login, main, upload and download screens at 2560 x 1600 and 1280 x 800 go to
// <build>/screenshots; no screen may print a QML warning. A cloud project named with markup shows
// as typed.

#include "applicationwindow.h"
#include "webtesting.h"

#include "application.h"
#include "queltoweblibrary.h"
#include "runtime/appruntimedata.h"
#include "projectxml.h"
#include "queltowebapi.h"
#include "surveyproject.h"
#include "uiengine.h"
#include "webscreencontrollers.h"
#include "webtransferscreencontrollers.h"

#include "projectlistmodels.h"

#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QtTest>

using namespace GvTest::AppWindow;
using namespace WebTesting;
using Gv::Simulators::CloudSimulator;

namespace {

constexpr int Wait = 30000;
const QString MarkupName = QStringLiteral("<b>Harbour</b> & <i>Quay</i>");
const QString LocalName = QStringLiteral("Main Street");

// A survey with two photos, the second stored in the cloud only.
QString surveyWithCloudPhoto(const QString &name)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><project version=\"1\"><project-id>%1</project-id>"
                          "<name>%2</name><description></description><date>2026-05-04T09:30:00</date>"
                          "<locale>en_US</locale><distance-unit>m</distance-unit><surveys><survey>"
                          "<survey-id>0b7e6a0c-1c1d-4a44-a0d6-7d7fb3f0c0aa</survey-id><type>SEC</type>"
                          "<upstream-manhole>R1</upstream-manhole><downstream-manhole>R2</downstream-manhole>"
                          "<inspection-direction>0</inspection-direction><operator>Ida</operator>"
                          "<date>2026-05-04T09:40:00</date><inspected-length>12.5</inspected-length>"
                          "<pictures><picture path=\"Photos/%3\"></picture></pictures><videos></videos>"
                          "</survey></surveys></project>")
        .arg(RemoteId, name.toHtmlEscaped(), RemotePhoto);
}

QString sizeName(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

class tst_WebScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void webExchangeEndToEnd();
    void wrongPasswordLeadsBackToTheFirstStep();
    void closingAtTheCodeStepEndsTheLogin();
    void projectColumnsInPlace_data();
    void projectColumnsInPlace();
    void transferCancelledWithItsButton();
    void unusableMediaNamesAreLeftOutAndNamed_data();
    void unusableMediaNamesAreLeftOutAndNamed();
    void aWayOfWorkingWithoutTheCloudAsksAndLogsOut();
    void noWarnings();
    void cleanupTestCase();

private:
    bool waitForTop(const QString &key) { return GvTest::waitUntil([&] { return topKey() == key; }, Wait); }
    // Answers the message box on top with one of its buttons and returns its text.
    QString answer(const QString &button);
    // Pictures of the screen on top at both sizes, then back to the reference size.
    void picturesAtBothSizes(const QString &name);
    QQuickItem *row(const QString &objectName)
    {
        QQuickItem *found = nullptr;
        GvTest::waitUntil([&] { return (found = item(objectName)) != nullptr; }, Wait);
        return found;
    }

    // Logs in through the client and opens the web main screen over the start screen.
    bool openMainScreenLoggedIn();

    CloudSimulator m_sim;
    QScopedPointer<QObject> m_opener;
    // The caption of the message box answered last.
    QString m_lastCaption;
    // The cloud's projects as the suite starts.
    QJsonArray m_projects;
};

void tst_WebScreens::initTestCase()
{
    // The cloud is the simulator before the application makes its client.
    Quelto::Web::QueltoWebLibrary::initialize();
    QString error;
    QVERIFY2(m_sim.start(CloudSimulator::Options(), &error), qPrintable(error));
    m_sim.trustCertificateAuthority();
    m_sim.applyHostOverride();
    QJsonObject knobs = standardKnobs();
    QJsonArray projects = knobs.value(QStringLiteral("projects")).toArray();
    QJsonObject remote = projects.first().toObject();
    remote.insert(QStringLiteral("surveysDocument"), surveyWithCloudPhoto(RemoteName));
    projects.replace(0, remote);
    projects.append(QJsonObject{{QStringLiteral("projectId"), QStringLiteral("5e1f0c11-8a8b-4f0e-b0a4-1f1a2b3c4d5e")},
                                {QStringLiteral("projectName"), MarkupName},
                                {QStringLiteral("projectDate"), QStringLiteral("2026-04-01T07:15:00")},
                                {QStringLiteral("diskUsage"), 12 * 1048576}});
    knobs.insert(QStringLiteral("projects"), projects);
    QVERIFY(GvTest::applyKnobs(m_sim, knobs));
    m_projects = projects;

    // One local project to upload.
    const QString folder = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/Main Street/");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("Photos")));
    auto project = std::make_shared<CSurveyProject>(LocalName, QStringLiteral("en_US"), ProjectTypes::DistanceUnitMetric);
    QVERIFY(CProjectXmlWriter().write(project, folder + QStringLiteral("project.xml")));
    for (int i = 0; i < 4; ++i)
        QVERIFY(GvTest::writeFile(folder + QStringLiteral("Photos/p%1.jpg").arg(i), QByteArray(700 * 1024, char('a' + i))));

    QVERIFY(startScreenOnly());
    CApplication *app = CApplication::instance();
    QTRY_VERIFY_WITH_TIMEOUT(app->projectService()->isProjectListReady()
                                 && app->projectService()->projectList().size() == 1, Wait);

    // Opens screens the way the program's QML does.
    m_opener.reset(createScreenOpener(this,
                                      "    function surveyGallery(index) {\n"
                                      "        return shell.show(\"SurveyGalleryScreen\", { surveyList: appRuntimeData.querySurveyList(),\n"
                                      "            initialSurveyIndex: index }) !== undefined\n"
                                      "    }\n",
                                      &error));
    QVERIFY2(m_opener, qPrintable(error));
}

QString tst_WebScreens::answer(const QString &button)
{
    if (!waitForTop(QStringLiteral("MessageBoxScreen")))
        return QString();
    const QString text = item(QStringLiteral("messageText"))->property("text").toString();
    m_lastCaption = item(QStringLiteral("captionBar"))->property("text").toString();
    QQuickItem *target = item(button);
    if (!target || !target->isVisible())
        return QString();
    click(target);
    GvTest::waitUntil([] { return topKey() != QLatin1String("MessageBoxScreen"); }, Wait);
    return text;
}

void tst_WebScreens::picturesAtBothSizes(const QString &name)
{
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        // The screen on top takes the size with the window.
        QVERIFY(resize(size));
        QTest::qWait(200);
        const QString error = saveCheckedScreenshot(name);
        QVERIFY2(error.isEmpty(), qPrintable(name + QLatin1Char('-') + sizeName(size) + QLatin1Char(' ') + error));
    }
}

void tst_WebScreens::webExchangeEndToEnd()
{
    CApplication *app = CApplication::instance();
    Quelto::Web::QueltoWebApi *api = app->webApi();

    // Start screen: the web button leads to the login.
    QVERIFY(item(QStringLiteral("webButton")) && item(QStringLiteral("webButton"))->isVisible());
    QVERIFY(!item(QStringLiteral("webLogoutButton"))->isVisible());
    QVERIFY(tap(QStringLiteral("webButton")));
    QVERIFY(waitForTop(QStringLiteral("WebLoginScreen")));
    item(QStringLiteral("userNameField"))->setProperty("text", TwoStepUser);
    item(QStringLiteral("passwordField"))->setProperty("text", TwoStepPassword);
    QCOMPARE(item(QStringLiteral("passwordField"))->property("echoMode").toInt(), 2 /* Password */);
    picturesAtBothSizes(QStringLiteral("WebLoginScreen"));
    // "Remember me" is the user's own choice: each tap turns it over, and it shows what it holds.
    QQuickItem *remember = item(QStringLiteral("rememberMeButton"));
    const bool offered = remember->property("remember").toBool();
    QCOMPARE(remember->property("checked").toBool(), offered);
    for (const bool expected : {!offered, offered}) {
        QVERIFY(tap(QStringLiteral("rememberMeButton")));
        QCOMPARE(remember->property("remember").toBool(), expected);
        QCOMPARE(remember->property("checked").toBool(), expected);
    }

    // Two-factor: the code is asked for, the name and password are locked.
    QVERIFY(tap(QStringLiteral("logInButton")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("authCodeField"))->isVisible(), Wait);
    QVERIFY(!item(QStringLiteral("userNameField"))->isEnabled());
    item(QStringLiteral("authCodeField"))->setProperty("text", Code);
    picturesAtBothSizes(QStringLiteral("WebLoginScreen-code"));
    QVERIFY(tap(QStringLiteral("logInButton")));
    QVERIFY(waitForTop(QStringLiteral("WebMainScreen")));
    QCOMPARE(api->currentUser(), TwoStepUser);

    // Main screen: the local project, then the cloud's, the markup name as typed.
    auto *main = topScreen()->findChild<CWebMainScreenController *>();
    QVERIFY(main);
    QVERIFY(row(QStringLiteral("local_") + LocalName));
    QTRY_VERIFY_WITH_TIMEOUT(!main->loadingWebProjectList(), Wait);
    QCOMPARE(main->webProjectListProxyModel()->rowCount(), 2);
    QVERIFY(item(QStringLiteral("loggedInAs"))->property("text").toString().endsWith(TwoStepUser));
    picturesAtBothSizes(QStringLiteral("WebMainScreen"));
    QVERIFY(tap(QStringLiteral("webTab")));
    QQuickItem *markup = row(QStringLiteral("web_") + MarkupName);
    QVERIFY(markup);
    QQuickItem *markupLabel = GvTest::findItem(markup, QStringLiteral("projectName"));
    QCOMPARE(markupLabel->property("text").toString(), MarkupName);
    QCOMPARE(markupLabel->property("textFormat").toInt(), int(Qt::PlainText));
    picturesAtBothSizes(QStringLiteral("WebMainScreen-web"));

    // Upload of the local project, with progress; the simulator holds it afterwards.
    QVERIFY(tap(QStringLiteral("localTab")));
    click(row(QStringLiteral("local_") + LocalName));
    QCOMPARE(main->localProjectProxyIndex(), 0);
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 700}}));
    QVERIFY(tap(QStringLiteral("startUploadButton")));
    QVERIFY(waitForTop(QStringLiteral("WebUploadScreen")));
    auto *upload = topScreen()->findChild<CWebUploadScreenController *>();
    QVERIFY(upload && upload->operationInProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!upload->currentFileName().isEmpty(), Wait);
    // Locked while it runs.
    QVERIFY(topScreen()->property("_key").toString() == QLatin1String("WebUploadScreen"));
    // Paused for the pictures, so that they show it running whatever the machine's speed.
    upload->pauseOperation();
    picturesAtBothSizes(QStringLiteral("WebUploadScreen"));
    QVERIFY(item(QStringLiteral("cancelTransferButton"))->isVisible());
    QVERIFY(upload->operationInProgress());
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {}));
    upload->resumeOperation();
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Upload finished successfully.")));
    QCOMPARE(m_lastCaption, QStringLiteral("Quelto Web - Upload"));
    QCOMPARE(topKey(), QStringLiteral("WebMainScreen"));
    QCOMPARE(m_sim.requestsFor(QStringLiteral("uploadFinished")).size(), 1);
    // The uploaded project waits for its import on the cloud tab.
    QVERIFY(tap(QStringLiteral("webTab")));
    QQuickItem *uploaded = row(QStringLiteral("web_") + LocalName);
    QVERIFY(uploaded);
    // The list can show the row before the cloud has answered for its import; the row may be made anew then.
    const auto importPending = [] {
        QQuickItem *uploadedRow = item(QStringLiteral("web_") + LocalName);
        QQuickItem *name = uploadedRow ? GvTest::findItem(uploadedRow, QStringLiteral("projectName")) : nullptr;
        return name && name->property("text").toString().endsWith(QStringLiteral("(project import in progress)"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(importPending(), Wait);

    // Download of the cloud project without its media: a new local project in the projects root.
    click(row(QStringLiteral("web_") + RemoteName));
    QVERIFY(main->webProjectProxyIndex() >= 0);
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("surveysDocument"), {{QStringLiteral("delayMs"), 1500}}));
    QVERIFY(tap(QStringLiteral("startDownloadButton")));
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Do you want to download the project")));
    QVERIFY(waitForTop(QStringLiteral("WebDownloadScreen")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("currentFileLabel"))->property("text").toString().contains(
                                 QStringLiteral("project.xml")), Wait);
    auto *download = topScreen()->findChild<CWebDownloadScreenController *>();
    QVERIFY(download);
    download->pauseCurrentDownload();
    // The name the file will have, not the one it has while it comes.
    QCOMPARE(download->currentFileName(), QStringLiteral("project.xml"));
    QCOMPARE(item(QStringLiteral("currentFileLabel"))->property("text").toString(),
             QStringLiteral("Current file: project.xml"));
    picturesAtBothSizes(QStringLiteral("WebDownloadScreen"));
    // Cancel asks first; No lets the download go on.
    QVERIFY(tap(QStringLiteral("cancelTransferButton")));
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Are you sure you want to cancel")));
    QCOMPARE(topKey(), QStringLiteral("WebDownloadScreen"));
    QVERIFY(download->operationInProgress());
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("surveysDocument"), {}));
    // The connection breaks off in the manhole document: the screen asks, and the download goes on.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("manholesDocument"),
                               {{QStringLiteral("dropAfterBytes"), 10}, {QStringLiteral("failFirst"), 1}}));
    download->resumeCurrentDownload();
    QVERIFY(waitForTop(QStringLiteral("MessageBoxScreen")));
    picturesAtBothSizes(QStringLiteral("WebDownloadScreen-interrupted"));
    // The answer that removes the project is named as a button, not read as "does not remove".
    QVERIFY(topScreen()->property("text").toString().endsWith(
        QStringLiteral("Choose \"No\" to remove the incomplete project from the tablet.")));
    QVERIFY(answer(QStringLiteral("leftButton")).startsWith(QStringLiteral("The connection to the Quelto Web server was lost")));
    QCOMPARE(answer(QStringLiteral("rightButton")), QStringLiteral("Download finished."));
    QCOMPARE(m_lastCaption, QStringLiteral("Quelto Web - Download"));
    const QString downloaded = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/") + RemoteName + QLatin1Char('/');
    QVERIFY(QFile::exists(downloaded + QStringLiteral("project.xml")));
    QVERIFY(QFile::exists(downloaded + QStringLiteral("manholes.xml")));
    QVERIFY(!QFile::exists(downloaded + QStringLiteral("Photos/") + RemotePhoto));
    // The project screens list it.
    QTRY_COMPARE_WITH_TIMEOUT(app->projectService()->projectList().size(), 2, Wait);
    QTRY_COMPARE_WITH_TIMEOUT(main->localProjectListProxyModel()->rowCount(), 2, Wait);

    // Leaving the main screen: log out on the way.
    click(item(QStringLiteral("closeButton")));
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Do you want to log out")));
    QVERIFY(waitForTop(QStringLiteral("StartScreen")));
    QVERIFY(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedIn);
    QVERIFY(item(QStringLiteral("webLogoutButton"))->isVisible());
    QVERIFY(item(QStringLiteral("webUserLabel"))->property("text").toString().endsWith(TwoStepUser));
    picturesAtBothSizes(QStringLiteral("StartScreen-web"));
    QVERIFY(tap(QStringLiteral("manageProjectsButton")));
    QVERIFY(waitForTop(QStringLiteral("ProjectListScreen")));
    QVERIFY(row(QStringLiteral("project_") + RemoteName));
    QVERIFY(startScreenOnly());

    // The downloaded project open, its survey's cloud-only photo fetched through the gallery.
    CProjectService *projects = app->projectService();
    QSignalSpy loaded(projects, &CProjectService::projectLoaded);
    projects->loadProject(downloaded);
    QVERIFY(loaded.wait(Wait));
    const SurveyProjectPtr project = loaded.first().at(2).value<SurveyProjectPtr>();
    QVERIFY(project && project->surveys().size() == 1);
    app->appRuntimeData()->setCurrentProject(project, downloaded);
    app->appRuntimeData()->setCurrentSurvey(project->surveys().first());
    QVariant opened;
    QMetaObject::invokeMethod(m_opener.data(), "surveyGallery", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, 0));
    QVERIFY(opened.toBool());
    QVERIFY(waitForTop(QStringLiteral("SurveyGalleryScreen")));
    // The question is one sentence with the file's name where each language puts it.
    app->settings()->setLocaleName(QStringLiteral("de_DE"));
    const auto english = qScopeGuard([app] { app->settings()->setLocaleName(QStringLiteral("en_US")); });
    click(row(QStringLiteral("mediaItem_0")));
    QVERIFY(waitForTop(QStringLiteral("MessageBoxScreen")));
    QCOMPARE(item(QStringLiteral("messageText"))->property("text").toString(),
             QStringLiteral("Möchten Sie die Datei %1 herunterladen?").arg(RemotePhoto));
    app->settings()->setLocaleName(QStringLiteral("en_US"));
    QVERIFY(!answer(QStringLiteral("leftButton")).isEmpty());
    QVERIFY(waitForTop(QStringLiteral("WebDownloadScreen")));
    QCOMPARE(answer(QStringLiteral("rightButton")), QStringLiteral("Download finished."));
    QCOMPARE(GvTest::waitUntil([&] { return QFile::exists(downloaded + QStringLiteral("Photos/") + RemotePhoto); }), true);
    QFile photo(downloaded + QStringLiteral("Photos/") + RemotePhoto);
    QVERIFY(photo.open(QIODevice::ReadOnly));
    QCOMPARE(photo.readAll(), RemotePhotoBytes);
    QVERIFY(startScreenOnly());
    app->appRuntimeData()->setCurrentProject(SurveyProjectPtr(), QString());

    // Logout from the start screen.
    QVERIFY(tap(QStringLiteral("webLogoutButton")));
    QTRY_VERIFY_WITH_TIMEOUT(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedOut, Wait);
    QTRY_VERIFY(!item(QStringLiteral("webLogoutButton"))->isVisible());
}

bool tst_WebScreens::openMainScreenLoggedIn()
{
    Quelto::Web::QueltoWebApi *api = CApplication::instance()->webApi();
    if (api->loginStatus() != Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedIn) {
        // Logged in once the whole login has been answered, the storage credentials included.
        QSignalSpy results(api, &Quelto::Web::QueltoWebApi::loginResult);
        api->login(User, Password);
        if (!results.wait(Wait)
            || results.first().at(1).value<Quelto::Web::QueltoWebApi::LoginResult>()
                   != Quelto::Web::QueltoWebApi::LoginResult::LoginResultSuccess)
            return false;
    }
    return startScreenOnly() && show(QStringLiteral("WebMainScreen")) && waitForTop(QStringLiteral("WebMainScreen"));
}

// The host checks the password only with the code: a mistyped password shows at the code step.
// The user is back at the first step, the password can be corrected, and the login goes through.
void tst_WebScreens::wrongPasswordLeadsBackToTheFirstStep()
{
    Quelto::Web::QueltoWebApi *api = CApplication::instance()->webApi();
    QVERIFY(startScreenOnly());
    QVERIFY(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedOut);
    QVERIFY(tap(QStringLiteral("webButton")));
    QVERIFY(waitForTop(QStringLiteral("WebLoginScreen")));
    item(QStringLiteral("userNameField"))->setProperty("text", TwoStepUser);
    item(QStringLiteral("passwordField"))->setProperty("text", QStringLiteral("second-pasz"));
    QVERIFY(tap(QStringLiteral("logInButton")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("authCodeField"))->isVisible(), Wait);
    QVERIFY(!item(QStringLiteral("passwordField"))->isEnabled());
    item(QStringLiteral("authCodeField"))->setProperty("text", Code);
    QVERIFY(tap(QStringLiteral("logInButton")));

    QVERIFY(waitForTop(QStringLiteral("MessageBoxScreen")));
    const QString message = item(QStringLiteral("messageText"))->property("text").toString();
    QVERIFY2(message.contains(QStringLiteral("your email address or password is incorrect"))
                 && message.endsWith(QStringLiteral("0x50003")),
             qPrintable(message));
    QCOMPARE(item(QStringLiteral("captionBar"))->property("text").toString(), QStringLiteral("Error"));
    picturesAtBothSizes(QStringLiteral("WebLoginScreen-wrong-password"));
    QVERIFY(!answer(QStringLiteral("rightButton")).isEmpty());

    // The first step again, with the password to correct.
    QCOMPARE(topKey(), QStringLiteral("WebLoginScreen"));
    QVERIFY(!item(QStringLiteral("authCodeField"))->isVisible());
    QVERIFY(item(QStringLiteral("passwordField"))->isEnabled());
    QVERIFY(item(QStringLiteral("userNameField"))->isEnabled());
    QVERIFY(item(QStringLiteral("logInButton"))->isEnabled());
    QVERIFY(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedOut);
    item(QStringLiteral("passwordField"))->setProperty("text", TwoStepPassword);
    QVERIFY(tap(QStringLiteral("logInButton")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("authCodeField"))->isVisible(), Wait);
    item(QStringLiteral("authCodeField"))->setProperty("text", Code);
    QVERIFY(tap(QStringLiteral("logInButton")));
    QVERIFY(waitForTop(QStringLiteral("WebMainScreen")));
    QCOMPARE(api->currentUser(), TwoStepUser);
    QVERIFY(startScreenOnly());
    api->logout();
    QTRY_VERIFY_WITH_TIMEOUT(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedOut, Wait);
}

// Closed at the code step, the screen ends the login: the client keeps no password for a code
// that comes later.
void tst_WebScreens::closingAtTheCodeStepEndsTheLogin()
{
    Quelto::Web::QueltoWebApi *api = CApplication::instance()->webApi();
    QVERIFY(startScreenOnly());
    QVERIFY(tap(QStringLiteral("webButton")));
    QVERIFY(waitForTop(QStringLiteral("WebLoginScreen")));
    item(QStringLiteral("userNameField"))->setProperty("text", TwoStepUser);
    item(QStringLiteral("passwordField"))->setProperty("text", TwoStepPassword);
    QVERIFY(tap(QStringLiteral("logInButton")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("authCodeField"))->isVisible(), Wait);
    click(item(QStringLiteral("closeButton")));
    QVERIFY(waitForTop(QStringLiteral("StartScreen")));

    QSignalSpy results(api, &Quelto::Web::QueltoWebApi::loginResult);
    api->loginWithToken(Code);
    QVERIFY(results.wait(Wait));
    QVERIFY(results.first().at(1).value<Quelto::Web::QueltoWebApi::LoginResult>()
            != Quelto::Web::QueltoWebApi::LoginResult::LoginResultSuccess);
    QVERIFY(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedOut);
    QVERIFY(api->currentUser().isEmpty());
}

void tst_WebScreens::projectColumnsInPlace_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("locale");
    for (const QString &locale : {QStringLiteral("en_US"), QStringLiteral("de_DE")}) {
        for (const QSize &size : {QSize(2560, 1600), QSize(1280, 800)}) {
            const QByteArray name = (locale + QLatin1Char(' ') + sizeName(size)).toLatin1();
            QTest::newRow(QByteArray("local " + name).constData()) << "localTab" << "local_" << size << locale;
            QTest::newRow(QByteArray("web " + name).constData()) << "webTab" << "web_" << size << locale;
        }
    }
}

// Each value of a project row lies under its own column title, in both tabs, at both sizes.
void tst_WebScreens::projectColumnsInPlace()
{
    QFETCH(QString, tab);
    QFETCH(QString, prefix);
    QFETCH(QSize, size);
    QFETCH(QString, locale);
    CApplication::instance()->settings()->setLocaleName(locale);
    const auto english = qScopeGuard([] { CApplication::instance()->settings()->setLocaleName(QStringLiteral("en_US")); });
    QVERIFY(openMainScreenLoggedIn());
    QVERIFY(resize(size));
    QVERIFY(tap(tab));
    auto *main = topController<CWebMainScreenController>();
    QVERIFY(main);
    QTRY_VERIFY2_WITH_TIMEOUT(!main->loadingWebProjectList() && !main->loadingLocalProjectList(),
                              qPrintable(topKey() + QStringLiteral(" web %1 local %2")
                                                        .arg(main->loadingWebProjectList())
                                                        .arg(main->loadingLocalProjectList())),
                              Wait);
    QQuickItem *first = row(prefix + (prefix == QLatin1String("web_") ? RemoteName : LocalName));
    QVERIFY(first);
    QVERIFY(waitForFrame());

    const QStringList values{QStringLiteral("projectName"), QStringLiteral("projectSize"),
                             QStringLiteral("projectCreationDate")};
    qreal previousRight = -1;
    for (int column = 0; column < values.size(); ++column) {
        QQuickItem *header = item(prefix + QStringLiteral("sortHeader%1").arg(column));
        QQuickItem *value = GvTest::findItem(first, values.at(column));
        QVERIFY2(header && value, qPrintable(values.at(column)));
        const QRectF headerArea = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
        const QRectF valueArea = value->mapRectToScene(QRectF(0, 0, value->width(), value->height()));
        const QString where = QStringLiteral("%1: value %2..%3, title %4..%5")
                                  .arg(values.at(column))
                                  .arg(valueArea.left()).arg(valueArea.right())
                                  .arg(headerArea.left()).arg(headerArea.right());
        QVERIFY2(!value->property("text").toString().isEmpty(), qPrintable(where));
        QVERIFY2(valueArea.width() > 0, qPrintable(where));
        QVERIFY2(valueArea.left() >= headerArea.left() - 1 && valueArea.right() <= headerArea.right() + 1,
                 qPrintable(where));
        QVERIFY2(valueArea.left() >= previousRight, qPrintable(where));
        QVERIFY2(!value->property("truncated").toBool(), qPrintable(where + QStringLiteral(" cut: ")
                                                                    + value->property("text").toString()));
        previousRight = valueArea.right();
    }
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("WebMainScreen-%1-%2").arg(tab, locale));
}

// The progress screens of a transfer have a Cancel button beside the close button while the
// transfer runs; it asks, and Yes cancels. In German here; the English one shows in the exchange.
void tst_WebScreens::transferCancelledWithItsButton()
{
    CApplication::instance()->settings()->setLocaleName(QStringLiteral("de_DE"));
    const auto english = qScopeGuard([] { CApplication::instance()->settings()->setLocaleName(QStringLiteral("en_US")); });
    QVERIFY(openMainScreenLoggedIn());
    auto *main = topController<CWebMainScreenController>();
    QVERIFY(tap(QStringLiteral("localTab")));
    click(row(QStringLiteral("local_") + LocalName));
    QCOMPARE(main->localProjectProxyIndex(), 0);
    // Photos the cloud does not have yet, sent one at a time, each answered after 10 s: the upload
    // cannot end on its own while the screen is checked and cancelled, even on a busy machine.
    const QString photos = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/Main Street/Photos/");
    for (int i = 0; i < 4; ++i)
        QVERIFY(GvTest::writeFile(photos + QStringLiteral("p%1.jpg").arg(i), QByteArray(710 * 1024 + i, char('m' + i))));
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {{QStringLiteral("delayMs"), 10000}}));
    const auto undelayed = qScopeGuard([this] { GvTest::routeFault(m_sim, QStringLiteral("putFile"), {}); });
    QVERIFY(tap(QStringLiteral("startUploadButton")));
    // The project went up before: the update is asked for.
    QVERIFY(GvTest::waitUntil([&] { return topKey() == QLatin1String("WebUploadScreen") || topKey() == QLatin1String("MessageBoxScreen"); }, Wait));
    if (topKey() == QLatin1String("MessageBoxScreen"))
        QVERIFY(!answer(QStringLiteral("leftButton")).isEmpty());
    QVERIFY(waitForTop(QStringLiteral("WebUploadScreen")));
    auto *upload = topScreen()->findChild<CWebUploadScreenController *>();
    QVERIFY(upload);
    QTRY_VERIFY_WITH_TIMEOUT(!upload->currentFileName().isEmpty(), Wait);
    upload->pauseOperation();
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        QVERIFY(waitForFrame());
        QQuickItem *cancel = item(QStringLiteral("cancelTransferButton"));
        QQuickItem *close = item(QStringLiteral("closeButton"));
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        QCOMPARE(cancel->property("text").toString(), QStringLiteral("Abbrechen"));
        const QRectF cancelArea = cancel->mapRectToScene(QRectF(0, 0, cancel->width(), cancel->height()));
        const QRectF closeArea = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
        const QRectF captionArea = item(QStringLiteral("captionBar"))
                                       ->mapRectToScene(QRectF(0, 0, item(QStringLiteral("captionBar"))->width(),
                                                               item(QStringLiteral("captionBar"))->height()));
        // Beside the X, on the caption's row, over neither.
        QVERIFY(cancelArea.right() <= closeArea.left() && closeArea.left() - cancelArea.right() < closeArea.width());
        QVERIFY(cancelArea.left() >= captionArea.right());
        QCOMPARE(cancelArea.top(), closeArea.top());
        const QStringList faults = layoutFaults(topScreen());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(!saveScreenshot(QStringLiteral("WebUploadScreen-de_DE")).isEmpty());
    }
    QVERIFY(tap(QStringLiteral("cancelTransferButton")));
    QVERIFY2(waitForTop(QStringLiteral("MessageBoxScreen")), qPrintable(topKey()));
    const QString question = item(QStringLiteral("messageText"))->property("text").toString();
    QVERIFY2(question.startsWith(QStringLiteral("Möchten Sie das Hochladen wirklich abbrechen?")), qPrintable(question));
    QVERIFY(answer(QStringLiteral("leftButton")) == question);
    QCOMPARE(answer(QStringLiteral("rightButton")), QStringLiteral("Hochladen abgebrochen."));
    QCOMPARE(m_lastCaption, QStringLiteral("Quelto Web - Hochladen"));
    QCOMPARE(topKey(), QStringLiteral("WebMainScreen"));
    QVERIFY(startScreenOnly());
}

void tst_WebScreens::unusableMediaNamesAreLeftOutAndNamed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QString>("says");
    QTest::newRow("English") << "en_US" << "Culvert Lane" << "3c1d7e2a-0b7f-4f55-9c1e-1a2b3c4d5e61"
                             << "Download finished." << "These files of the project were not downloaded";
    QTest::newRow("German") << "de_DE" << "Kanalweg" << "3c1d7e2a-0b7f-4f55-9c1e-1a2b3c4d5e62"
                            << "Herunterladen abgeschlossen." << "Diese Dateien des Projekts wurden nicht heruntergeladen";
}

// A cloud project whose media list names a file that cannot be one of the project folder: that
// file is left out, the others come, and the finished download names it with the reason.
void tst_WebScreens::unusableMediaNamesAreLeftOutAndNamed()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, finished);
    QFETCH(QString, says);
    CApplication *app = CApplication::instance();
    app->settings()->setLocaleName(locale);
    const auto english = qScopeGuard([app] { app->settings()->setLocaleName(QStringLiteral("en_US")); });
    app->settings()->setDoNotRemindAboutAllMediaDownload(false);
    const QString escaping = QStringLiteral("../escape.jpg");
    const QJsonObject good{{QStringLiteral("type"), QStringLiteral("Photos")}, {QStringLiteral("name"), QStringLiteral("inlet.jpg")},
                           {QStringLiteral("base64"), QString::fromLatin1(QByteArray("inlet photo").toBase64())}};
    const QJsonObject bad{{QStringLiteral("type"), QStringLiteral("Photos")}, {QStringLiteral("name"), escaping},
                          {QStringLiteral("base64"), QString::fromLatin1(QByteArray("outside").toBase64())}};
    QJsonArray projects = m_projects;
    projects.append(QJsonObject{
        {QStringLiteral("projectId"), id},
        {QStringLiteral("projectName"), name},
        {QStringLiteral("projectDate"), QStringLiteral("2026-06-01T08:00:00")},
        {QStringLiteral("diskUsage"), 1048576},
        {QStringLiteral("surveysDocument"), remoteSurveysDocument(name).replace(RemoteId, id)},
        {QStringLiteral("manholesDocument"), QStringLiteral("<project><manholes></manholes></project>")},
        {QStringLiteral("media"), QJsonArray{bad, good}}});
    QVERIFY(GvTest::applyKnobs(m_sim, {{QStringLiteral("projects"), projects}}));

    QVERIFY(openMainScreenLoggedIn());
    auto *main = topController<CWebMainScreenController>();
    QVERIFY(tap(QStringLiteral("webTab")));
    QTRY_VERIFY_WITH_TIMEOUT(!main->loadingWebProjectList(), Wait);
    click(row(QStringLiteral("web_") + name));
    QVERIFY(main->webProjectProxyIndex() >= 0);
    QVERIFY(tap(QStringLiteral("startDownloadButton")));
    // With its photos and videos.
    QVERIFY(!answer(QStringLiteral("leftButton")).isEmpty());
    QVERIFY(waitForTop(QStringLiteral("WebDownloadScreen")));
    QVERIFY(waitForTop(QStringLiteral("MessageBoxScreen")));
    const QString text = item(QStringLiteral("messageText"))->property("text").toString();
    QVERIFY2(text.startsWith(finished) && text.contains(says) && text.contains(escaping), qPrintable(text));
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        QVERIFY(resize(size));
        QVERIFY(waitForFrame());
        VERIFY_CHECKED_SCREENSHOT(QStringLiteral("WebDownloadScreen-left-out-") + locale);
    }
    QVERIFY(!answer(QStringLiteral("rightButton")).isEmpty());
    const QString folder = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/") + name + QLatin1Char('/');
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("Photos/inlet.jpg")), Wait);
    QVERIFY(!QFile::exists(folder + QStringLiteral("escape.jpg")));
    QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/Gullyvane-Projects/escape.jpg")));
    QVERIFY(startScreenOnly());
}

// Settings: a way of working without the cloud, chosen while logged in, says that it logs out
// first; No changes nothing, Yes changes the way of working and logs out. The start screen then
// shows no login it could not end, and its buttons stay where they were.
void tst_WebScreens::aWayOfWorkingWithoutTheCloudAsksAndLogsOut()
{
    CApplication *app = CApplication::instance();
    CSettings *settings = app->settings();
    Quelto::Web::QueltoWebApi *api = app->webApi();
    const auto restore = qScopeGuard([settings] { settings->setWorkType(CSettings::WorkWithProjects); });
    QCOMPARE(settings->workType(), int(CSettings::WorkWithProjects));
    QVERIFY(openMainScreenLoggedIn());
    QVERIFY(startScreenOnly(QSize(2560, 1600)));
    QTRY_VERIFY(item(QStringLiteral("webLogoutButton"))->isVisible());
    QVERIFY(item(QStringLiteral("webUserLabel"))->isVisible());
    const QPointF projectsAt = item(QStringLiteral("manageProjectsButton"))->mapToScene(QPointF());

    QVERIFY(tap(QStringLiteral("settingsButton")));
    QVERIFY(waitForTop(QStringLiteral("SettingsScreen")));
    QQuickItem *settingsScreen = topScreen();
    settingsScreen->setProperty("workType", int(CSettings::WorkWithProjectsCustomRoot));
    QMetaObject::invokeMethod(settingsScreen, "apply");
    QVERIFY(waitForTop(QStringLiteral("MessageBoxScreen")));
    picturesAtBothSizes(QStringLiteral("SettingsScreen-logout-question"));
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Quelto Web cannot be used with this way of working")));
    QVERIFY(!m_lastCaption.isEmpty());
    QCOMPARE(topScreen(), settingsScreen);
    QCOMPARE(settings->workType(), int(CSettings::WorkWithProjects));
    QVERIFY(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedIn);

    QMetaObject::invokeMethod(settingsScreen, "apply");
    QVERIFY(answer(QStringLiteral("leftButton")).startsWith(QStringLiteral("Quelto Web cannot be used")));
    QVERIFY(waitForTop(QStringLiteral("StartScreen")));
    QCOMPARE(settings->workType(), int(CSettings::WorkWithProjectsCustomRoot));
    QTRY_VERIFY_WITH_TIMEOUT(api->loginStatus() == Quelto::Web::QueltoWebApi::LoginStatus::LoginStatusLoggedOut, Wait);
    QTRY_VERIFY(!item(QStringLiteral("webUserLabel"))->isVisible());
    QVERIFY(!item(QStringLiteral("webLogoutButton"))->isVisible());
    QVERIFY(!item(QStringLiteral("webButton"))->isVisible());
    QCOMPARE(item(QStringLiteral("manageProjectsButton"))->mapToScene(QPointF()), projectsAt);
    picturesAtBothSizes(QStringLiteral("StartScreen-custom-base-directory"));
}

void tst_WebScreens::noWarnings()
{
    const QStringList warnings = GvTest::recordedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void tst_WebScreens::cleanupTestCase()
{
    m_opener.reset();
}

int main(int argc, char *argv[])
{
    GvTest::recordWarnings();
    return GvTest::runApplicationSuite(argc, argv, [](int count, char **values) {
        tst_WebScreens test;
        return QTest::qExec(&test, count, values);
    });
}

#include "tst_webscreens.moc"
