// Starts the whole application on a virtual X display with the default (OpenGL) scene graph and
// renders the start screen, listing the simulated systems in range, at the reference size and at
// half of it into <build>/screenshots, for people to look at. Then connects from the start screen
// to a simulated system behind the peer map and sees its inspection screen open.

#include "applicationwindow.h"
#include "startscreencontroller.h"
#include "uiengine.h"

#include "communication/peeraddress.h"
#include "encoderboards.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QImage>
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

    QProcess m_board;
    QProcess m_rtsp;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> m_encoders;

};

void tst_StartScreenshots::initTestCase()
{
    // Without it in the program's resources there is nothing to start with: a fault, not a skip.
    QVERIFY2(QFile::exists(QStringLiteral(":/appstart/ui/qml/StartScreen.qml")),
             "The start screen is missing from the program's resources");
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
    addScreenSizeRows();
}

void tst_StartScreenshots::startScreen()
{
    QFETCH(QSize, size);

    QVERIFY(resize(size));
    QTest::qWait(300);
    // A picture of one colour means nothing was drawn.
    QVERIFY(!saveScreenshot(QStringLiteral("application-StartScreen")).isEmpty());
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
    QVERIFY(!saveScreenshot(QStringLiteral("application-StartScreen-expanded")).isEmpty());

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
    QVERIFY(!saveScreenshot(QStringLiteral("application-StartScreen-connected")).isEmpty());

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
