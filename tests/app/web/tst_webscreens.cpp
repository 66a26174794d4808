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

    CloudSimulator m_sim;
    QScopedPointer<QObject> m_opener;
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
        QVERIFY2(!saveScreenshot(name).isEmpty(), qPrintable(name + QLatin1Char('-') + sizeName(size)));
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
    QVERIFY(upload->operationInProgress());
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("putFile"), {}));
    upload->resumeOperation();
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Upload finished successfully.")));
    QCOMPARE(topKey(), QStringLiteral("WebMainScreen"));
    QCOMPARE(m_sim.requestsFor(QStringLiteral("uploadFinished")).size(), 1);
    // The uploaded project waits for its import on the cloud tab.
    QVERIFY(tap(QStringLiteral("webTab")));
    QQuickItem *uploaded = row(QStringLiteral("web_") + LocalName);
    QVERIFY(uploaded);
    QVERIFY(GvTest::findItem(uploaded, QStringLiteral("projectName"))->property("text").toString().endsWith(
        QStringLiteral("(project import in progress)")));

    // Download of the cloud project without its media: a new local project in the projects root.
    click(row(QStringLiteral("web_") + RemoteName));
    QVERIFY(main->webProjectProxyIndex() >= 0);
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("surveysDocument"), {{QStringLiteral("delayMs"), 1500}}));
    QVERIFY(tap(QStringLiteral("startDownloadButton")));
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Do you want to download project")));
    QVERIFY(waitForTop(QStringLiteral("WebDownloadScreen")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("currentFileLabel"))->property("text").toString().contains(
                                 QStringLiteral("project.xml")), Wait);
    auto *download = topScreen()->findChild<CWebDownloadScreenController *>();
    QVERIFY(download);
    download->pauseCurrentDownload();
    picturesAtBothSizes(QStringLiteral("WebDownloadScreen"));
    QVERIFY(download->operationInProgress());
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("surveysDocument"), {}));
    // The connection breaks off in the manhole document: the screen asks, and the download goes on.
    QVERIFY(GvTest::routeFault(m_sim, QStringLiteral("manholesDocument"),
                               {{QStringLiteral("dropAfterBytes"), 10}, {QStringLiteral("failFirst"), 1}}));
    download->resumeCurrentDownload();
    QVERIFY(waitForTop(QStringLiteral("MessageBoxScreen")));
    picturesAtBothSizes(QStringLiteral("WebDownloadScreen-interrupted"));
    QVERIFY(answer(QStringLiteral("leftButton")).startsWith(QStringLiteral("The connection to the Quelto Web server was lost")));
    QCOMPARE(answer(QStringLiteral("rightButton")), QStringLiteral("Download finished."));
    const QString downloaded = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/") + RemoteName + QLatin1Char('/');
    QVERIFY(QFile::exists(downloaded + QStringLiteral("project.xml")));
    QVERIFY(QFile::exists(downloaded + QStringLiteral("manholes.xml")));
    QVERIFY(!QFile::exists(downloaded + QStringLiteral("Photos/") + RemotePhoto));
    // The project screens list it.
    QTRY_COMPARE_WITH_TIMEOUT(app->projectService()->projectList().size(), 2, Wait);
    QTRY_COMPARE_WITH_TIMEOUT(main->localProjectListProxyModel()->rowCount(), 2, Wait);

    // Leaving the main screen: log out on the way.
    click(item(QStringLiteral("closeButton")));
    QVERIFY(answer(QStringLiteral("rightButton")).startsWith(QStringLiteral("Do you want to logout")));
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
    click(row(QStringLiteral("mediaItem_0")));
    QVERIFY(answer(QStringLiteral("leftButton")).startsWith(QStringLiteral("Do you want to download")));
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
