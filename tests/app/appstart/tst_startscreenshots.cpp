// Starts the whole application on a virtual X display with the default (OpenGL) scene graph and
// renders the start screen, listing the simulated systems in range, at the reference size and at
// half of it, in every offered language, into <build>/screenshots, for people to look at, with no
// label cut off. The menu keeps every button in its place when the user logs in to the cloud (the
// cloud simulator) and out again. Then connects from the start screen to a simulated system behind
// the peer map and sees its inspection screen open.

#include "applicationwindow.h"
#include "application.h"
#include "queltoweblibrary.h"
#include "simulatorknobs.h"
#include "startscreencontroller.h"
#include "uiengine.h"
#include "webloginservice.h"

#include "communication/peeraddress.h"
#include "encoderboards.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest>

using namespace GvTest::AppWindow;

class tst_StartScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startScreen_data();
    void startScreen();
    void menuButtonsKeepTheirPlaces_data();
    void menuButtonsKeepTheirPlaces();
    void connectOpensInspectionScreen();
    void connectWithoutInspectionScreenDisconnects();
    void cleanupTestCase();

private:
    // Starts a simulator of the build on a free loopback port and returns that port; 0 on failure, with
    // what went wrong in *error. A loaded machine may take long to start one: it is given a minute.
    quint16 startSimulator(QProcess *process, const QString &program, const QStringList &arguments,
                           const QString &portPattern, QString *error)
    {
        const QString path = GvTest::binaryDir() + QStringLiteral("/bin/") + program;
        if (!QFile::exists(path)) {
            *error = path + QStringLiteral(" is not built");
            return 0;
        }
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(path, arguments);
        if (!process->waitForStarted(30000)) {
            *error = program + QStringLiteral(" did not start: ") + process->errorString();
            return 0;
        }
        const QRegularExpression pattern(portPattern);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000 && process->state() == QProcess::Running) {
            process->waitForReadyRead(200);
            output += process->readAll();
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
            if (match.hasMatch())
                return quint16(match.captured(1).toUInt());
        }
        *error = program + QStringLiteral(" named no port within a minute: ") + QString::fromUtf8(output);
        return 0;
    }

    // The scene rectangles of the menu's buttons shown, by name.
    QMap<QString, QRect> menuButtons() const
    {
        QMap<QString, QRect> buttons;
        QQuickItem *menu = item(QStringLiteral("menu"));
        for (QQuickItem *button : menu ? menu->childItems() : QList<QQuickItem *>()) {
            if (button->isVisible())
                buttons.insert(button->objectName(),
                               button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toRect());
        }
        return buttons;
    }
    // The same, once the menu has been laid out: two frames in a row place the buttons alike.
    QMap<QString, QRect> settledMenuButtons() const
    {
        QMap<QString, QRect> last = menuButtons();
        for (int frame = 0; frame < 20; ++frame) {
            waitForFrame();
            const QMap<QString, QRect> now = menuButtons();
            if (now == last)
                break;
            last = now;
        }
        return last;
    }
    WebLoginService *webLogin() const
    {
        return qobject_cast<WebLoginService *>(CServiceRegistry::current().webLoginService);
    }

    QProcess m_board;
    QProcess m_rtsp;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> m_encoders;
    Gv::Simulators::CloudSimulator m_cloud;

};

void tst_StartScreenshots::initTestCase()
{
    // Without it in the program's resources there is nothing to start with: a fault, not a skip.
    QVERIFY2(QFile::exists(QStringLiteral(":/appstart/ui/qml/StartScreen.qml")),
             "The start screen is missing from the program's resources");
    // The cloud is the simulator, with one account, before the application makes its client.
    Quelto::Web::QueltoWebLibrary::initialize();
    QString error;
    QVERIFY2(m_cloud.start(Gv::Simulators::CloudSimulator::Options(), &error), qPrintable(error));
    m_cloud.trustCertificateAuthority();
    m_cloud.applyHostOverride();
    QVERIFY(GvTest::applyKnobs(
        m_cloud, {{QStringLiteral("accounts"),
                   QJsonArray{QJsonObject{{QStringLiteral("userName"), QStringLiteral("inspector@example.com")},
                                          {QStringLiteral("password"), QStringLiteral("inspector")},
                                          {QStringLiteral("firstName"), QStringLiteral("Ida")}}}}}));
    // Only the start screen stays: the warning shown at every start is acknowledged.
    QVERIFY(startScreenOnly());

    // With the real start screen, wait for the systems of the simulated WLAN service.
    if (auto *controller = window()->findChild<CStartScreenController *>()) {
        QTRY_VERIFY_WITH_TIMEOUT(controller->inspectionSystemModel()->rowCount() >= 4, 20000);
    }
    QTest::qWait(500);
}

void tst_StartScreenshots::startScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    for (const QString &language : checkedLanguages()) {
        for (const QSize &size : {QSize(2560, 1600), QSize(1280, 800)})
            QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(language)) << size << language;
    }
}

// Every label whole, in every language.
void tst_StartScreenshots::startScreen()
{
    QFETCH(QSize, size);
    QFETCH(QString, language);

    QVERIFY(resize(size));
    QVERIFY(setLanguage(language));
    QTest::qWait(300);
    const QString suffix = language == QLatin1String("en_US") ? QString() : QLatin1Char('-') + language;
    // A picture of one colour means nothing was drawn.
    QVERIFY(!saveScreenshot(QStringLiteral("application-StartScreen") + suffix).isEmpty());
    const QStringList faults = layoutFaults(topScreen());
    QVERIFY(setLanguage(QStringLiteral("en_US")));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_StartScreenshots::menuButtonsKeepTheirPlaces_data()
{
    addScreenSizeRows();
}

// Logging in to the cloud adds the logout and moves nothing else: a tap meant for a button still
// lands on it (at 1280 x 800 a tap on "Settings" once logged the user out).
void tst_StartScreenshots::menuButtonsKeepTheirPlaces()
{
    QFETCH(QSize, size);
    CSettings *settings = CApplication::instance()->settings();
    const int workType = settings->workType();
    settings->setWorkType(CSettings::WorkWithProjects);
    QVERIFY(webLogin());
    // Logged out, also after a row that failed while logged in.
    if (webLogin()->isLoggedIn()) {
        webLogin()->logout();
        QTRY_VERIFY_WITH_TIMEOUT(!webLogin()->isLoggedIn(), 30000);
    }
    QVERIFY(resize(size));
    const QMap<QString, QRect> loggedOut = settledMenuButtons();
    QVERIFY(loggedOut.contains(QStringLiteral("webButton")));
    QVERIFY(loggedOut.contains(QStringLiteral("settingsButton")));
    QVERIFY(!loggedOut.contains(QStringLiteral("webLogoutButton")));

    QSignalSpy loggedIn(webLogin(), &WebLoginService::loginSucceeded);
    webLogin()->login(QStringLiteral("inspector@example.com"), QStringLiteral("inspector"));
    QVERIFY(loggedIn.wait(30000));
    QTRY_VERIFY(item(QStringLiteral("webLogoutButton")) && item(QStringLiteral("webLogoutButton"))->isVisible());
    const QMap<QString, QRect> logged = settledMenuButtons();
    for (const QString &language : checkedLanguages()) {
        QVERIFY(setLanguage(language));
        saveScreenshot(QStringLiteral("application-StartScreen-loggedIn-") + language);
        const QStringList faults = layoutFaults(topScreen());
        QVERIFY2(faults.isEmpty(), qPrintable(language + QLatin1Char(' ') + faults.join(QLatin1Char('\n'))));
        QCOMPARE(settledMenuButtons(), logged);
    }
    QVERIFY(setLanguage(QStringLiteral("en_US")));
    for (auto button = loggedOut.cbegin(); button != loggedOut.cend(); ++button)
        QVERIFY2(logged.value(button.key()) == button.value(), qPrintable(button.key() + QStringLiteral(" moved")));
    // The logout lies over none of them.
    const QRect logout = logged.value(QStringLiteral("webLogoutButton"));
    for (const QRect &place : loggedOut)
        QVERIFY(!logout.intersects(place));

    // A tap where "Settings" stood opens the settings and leaves the user logged in.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, loggedOut.value(QStringLiteral("settingsButton")).center());
    QTRY_COMPARE(topKey(), QStringLiteral("SettingsScreen"));
    QVERIFY(webLogin()->isLoggedIn());
    QVERIFY(backToStart());

    QSignalSpy loggedOutSignal(webLogin(), &WebLoginService::logoutSucceeded);
    click(item(QStringLiteral("webLogoutButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!webLogin()->isLoggedIn(), 30000);
    QCOMPARE(settledMenuButtons(), loggedOut);
    settings->setWorkType(workType);
}

void tst_StartScreenshots::connectOpensInspectionScreen()
{
    QString error;
    const quint16 boardPort = startSimulator(&m_board, QStringLiteral("gv-control-board-sim"),
                                             {QStringLiteral("--port"), QStringLiteral("0"),
                                              QStringLiteral("--hardware-id"), QStringLiteral("YQB_2.0 V01")},
                                             QStringLiteral("listening on 127\\.0\\.0\\.1:([0-9]+)"), &error);
    QVERIFY2(boardPort, qPrintable(error));
    const quint16 rtspPort = startSimulator(&m_rtsp, QStringLiteral("gv-rtsp-server"),
                                            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--size"),
                                             QStringLiteral("320x240"), QStringLiteral("--framerate"),
                                             QStringLiteral("15"), QStringLiteral("--mount"), QStringLiteral("/stream"),
                                             QStringLiteral("--mount"), QStringLiteral("/cam0_0"),
                                             QStringLiteral("--mount"), QStringLiteral("/0")},
                                            QStringLiteral("rtsp://127\\.0\\.0\\.1:([0-9]+)/"), &error);
    QVERIFY2(rtspPort, qPrintable(error));
    m_encoders = GvTest::startEncoderBoards(&error);
    QVERIFY2(m_encoders, qPrintable(error));
    QVERIFY(Ryn::Communication::CPeerAddress::setPeerMap(
        QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,192.168.16.254:9001=127.0.0.1:%2,"
                       "192.168.16.1=127.0.0.1:%2,192.168.0.100=127.0.0.1:%2,%3")
            .arg(boardPort)
            .arg(rtspPort)
            .arg(m_encoders->peerMap())));

    QVERIFY(resize(QSize(2560, 1600)));
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    QQuickItem *screen = topScreen();
    QVERIFY(screen);

    // A click on the caption expands the item and shows its connect buttons.
    QQuickItem *item = nullptr;
    QTRY_VERIFY((item = GvTest::findItem(screen, QStringLiteral("systemItem_Peerscope_SN12345"))));
    QQuickItem *caption = GvTest::findItem(item, QStringLiteral("systemCaption"));
    QVERIFY(caption);
    click(caption);
    QQuickItem *connectButton = GvTest::findItem(item, QStringLiteral("connectButton"));
    QVERIFY(connectButton);
    QTRY_VERIFY(connectButton->isVisible());
    QCOMPARE(connectButton->property("text").toString(), QStringLiteral("Connect"));
    QTest::qWait(200);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("application-StartScreen-expanded"));

    auto *controller = screen->findChild<CStartScreenController *>();
    QVERIFY(controller);

    // A second click while the connection is being established cancels it.
    click(connectButton);
    QTRY_COMPARE(connectButton->property("text").toString(), QStringLiteral("Cancel"));
    QCOMPARE(controller->connectionMode(), CStartScreenController::ConnectionModeControl);
    click(connectButton);
    QTRY_COMPARE_WITH_TIMEOUT(controller->connectionMode(), CStartScreenController::ConnectionModeNone, 20000);
    QTRY_COMPARE(connectButton->property("text").toString(), QStringLiteral("Connect"));
    QVERIFY(controller->networkScanEnabled());
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));

    // Connected, the family's inspection screen opens and scanning stops.
    QTRY_VERIFY(connectButton->isEnabled());
    click(connectButton);
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("YQInspectionScreen"), 40000);
    QVERIFY(!controller->networkScanEnabled());
    QTest::qWait(1000);
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("application-StartScreen-connected"));

    // Offline again, the start screen is back with scanning on and the systems listed.
    controller->disconnectFromSystem();
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("StartScreen"), 20000);
    QTRY_COMPARE(controller->connectionMode(), CStartScreenController::ConnectionModeNone);
    QVERIFY(controller->networkScanEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(controller->inspectionSystemModel()->rowCount() >= 4, 20000);
}

// A system whose inspection screen cannot be shown is left again: the list stays usable.
void tst_StartScreenshots::connectWithoutInspectionScreenDisconnects()
{
    // The previous case started them; gone now, they failed.
    QVERIFY2(m_board.state() == QProcess::Running && m_rtsp.state() == QProcess::Running,
             "The simulators are not running");
    QQmlEngine *engine = CUiEngine::instance()->qmlEngine();
    QQmlComponent component(engine);
    component.setData("import QtQuick 2.15\nimport screenresources 1.0\nQtObject {\n"
                      "  Component.onCompleted: Resources.register(\"YQInspectionScreen\", \"qrc:/missing/Screen.qml\")\n}\n",
                      QUrl());
    QScopedPointer<QObject> registration(component.create());
    QVERIFY2(registration, qPrintable(component.errorString()));

    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    auto *screen = pageStack()->property("currentItem").value<QQuickItem *>();
    auto *controller = screen->findChild<CStartScreenController *>();
    QVERIFY(controller);
    QQuickItem *item = nullptr;
    QTRY_VERIFY((item = GvTest::findItem(screen, QStringLiteral("systemItem_Peerscope_SN12345"))));
    QQuickItem *connectButton = GvTest::findItem(item, QStringLiteral("connectButton"));
    QVERIFY(connectButton);
    if (!connectButton->isVisible())
        click(GvTest::findItem(item, QStringLiteral("systemCaption")));
    QTRY_VERIFY(connectButton->isVisible() && connectButton->isEnabled());

    QSignalSpy online(controller, &CStartScreenController::networkScanEnabledChanged);
    click(connectButton);
    QTRY_VERIFY_WITH_TIMEOUT(!online.isEmpty(), 40000);
    QTRY_COMPARE_WITH_TIMEOUT(controller->connectionMode(), CStartScreenController::ConnectionModeNone, 20000);
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    QTRY_VERIFY(controller->networkScanEnabled());
    QTRY_COMPARE(connectButton->property("text").toString(), QStringLiteral("Connect"));
}

void tst_StartScreenshots::cleanupTestCase()
{
    if (webLogin() && webLogin()->isLoggedIn())
        webLogin()->logout();
    Ryn::Communication::CPeerAddress::clearPeerMap();
    for (QProcess *process : {&m_board, &m_rtsp}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
    }
}

GV_APPLICATION_TEST_MAIN(tst_StartScreenshots)

#include "tst_startscreenshots.moc"
