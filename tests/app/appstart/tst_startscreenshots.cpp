// Starts the whole application on a virtual X display with the default (OpenGL) scene graph and
// renders the start screen, listing the simulated systems in range, at the reference size and at
// half of it into <build>/screenshots, for people to look at. Then connects from the start screen
// to a simulated system behind the peer map and sees its inspection screen open.

#include "application.h"
#include "applicationtesting.h"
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
    // Starts a simulator of the build on a free loopback port and returns that port, 0 on failure.
    quint16 startSimulator(QProcess *process, const QString &program, const QStringList &arguments,
                           const QString &portPattern)
    {
        const QString path = GvTest::binaryDir() + QStringLiteral("/bin/") + program;
        if (!QFile::exists(path))
            return 0;
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(path, arguments);
        if (!process->waitForStarted(5000))
            return 0;
        const QRegularExpression pattern(portPattern);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000 && process->state() == QProcess::Running) {
            process->waitForReadyRead(200);
            output += process->readAll();
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
            if (match.hasMatch())
                return quint16(match.captured(1).toUInt());
        }
        return 0;
    }

    QString topKey() const
    {
        QObject *top = pageStack() ? pageStack()->property("currentItem").value<QObject *>() : nullptr;
        return top ? top->property("_key").toString() : QString();
    }

    void click(QQuickItem *item)
    {
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    QProcess m_board;
    QProcess m_rtsp;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> m_encoders;

    QQuickWindow *window() const
    {
        QQmlApplicationEngine *engine = CUiEngine::instance() ? CUiEngine::instance()->qmlEngine() : nullptr;
        return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                          : nullptr;
    }
    QQuickItem *pageStack() const
    {
        return window() ? window()->findChild<QQuickItem *>(QStringLiteral("pageStack")) : nullptr;
    }
};

void tst_StartScreenshots::initTestCase()
{
    if (!QFile::exists(QStringLiteral(":/appstart/ui/qml/StartScreen.qml")))
        QSKIP("The start screen is not built into the program yet");
    QTRY_VERIFY_WITH_TIMEOUT(window(), 20000);
    QVERIFY(QGuiApplication::platformName() != QLatin1String("offscreen"));
    // Only the start screen stays: the warning shown at every start is acknowledged.
    QTRY_VERIFY(pageStack() && pageStack()->property("depth").toInt() >= 1);
    QObject *screenManager = window()->findChild<QObject *>(QStringLiteral("screenManager"));
    QVERIFY(screenManager);
    while (pageStack()->property("depth").toInt() > 1)
        QMetaObject::invokeMethod(screenManager, "close");
    QObject *top = pageStack()->property("currentItem").value<QObject *>();
    QVERIFY(top);
    QCOMPARE(top->property("_key").toString(), QStringLiteral("StartScreen"));

    // With the real start screen, wait for the systems of the simulated WLAN service.
    if (auto *controller = window()->findChild<CStartScreenController *>()) {
        QTRY_VERIFY_WITH_TIMEOUT(controller->inspectionSystemModel()->rowCount() >= 4, 20000);
    }
    QTest::qWait(500);
}

void tst_StartScreenshots::startScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("2560x1600") << QSize(2560, 1600);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

void tst_StartScreenshots::startScreen()
{
    QFETCH(QSize, size);

    QQuickWindow *w = window();
    w->showNormal();
    w->setGeometry(QRect(QPoint(0, 0), size));
    QTRY_COMPARE(w->size(), size);
    QTest::qWait(300);

    const QImage image = w->grabWindow();
    QCOMPARE(image.size(), size);
    // A picture of one colour means nothing was drawn.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 7) {
        for (int x = 0; x < image.width() && !varied; x += 7)
            varied = image.pixel(x, y) != first;
    }
    QVERIFY(varied);

    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/application-StartScreen-%1x%2.png").arg(size.width()).arg(size.height());
    QVERIFY(image.save(file));
    qInfo("%s", qPrintable(file));
}

void tst_StartScreenshots::connectOpensInspectionScreen()
{
    const quint16 boardPort = startSimulator(&m_board, QStringLiteral("gv-control-board-sim"),
                                             {QStringLiteral("--port"), QStringLiteral("0"),
                                              QStringLiteral("--hardware-id"), QStringLiteral("YQB_2.0 V01")},
                                             QStringLiteral("listening on 127\\.0\\.0\\.1:([0-9]+)"));
    const quint16 rtspPort = startSimulator(&m_rtsp, QStringLiteral("gv-rtsp-server"),
                                            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--size"),
                                             QStringLiteral("320x240"), QStringLiteral("--framerate"),
                                             QStringLiteral("15"), QStringLiteral("--mount"), QStringLiteral("/stream"),
                                             QStringLiteral("--mount"), QStringLiteral("/cam0_0"),
                                             QStringLiteral("--mount"), QStringLiteral("/0")},
                                            QStringLiteral("rtsp://127\\.0\\.0\\.1:([0-9]+)/"));
    if (!boardPort || !rtspPort)
        QSKIP("The simulators are not built");
    QString error;
    m_encoders = GvTest::startEncoderBoards(&error);
    QVERIFY2(m_encoders, qPrintable(error));
    QVERIFY(Ryn::Communication::CPeerAddress::setPeerMap(
        QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,192.168.16.254:9001=127.0.0.1:%2,"
                       "192.168.16.1=127.0.0.1:%2,192.168.0.100=127.0.0.1:%2,%3")
            .arg(boardPort)
            .arg(rtspPort)
            .arg(m_encoders->peerMap())));

    QQuickWindow *w = window();
    w->setGeometry(QRect(QPoint(0, 0), QSize(2560, 1600)));
    QTRY_COMPARE(w->size(), QSize(2560, 1600));
    QCOMPARE(topKey(), QStringLiteral("StartScreen"));
    auto *screen = pageStack()->property("currentItem").value<QQuickItem *>();
    QVERIFY(screen);

    // A click on the caption expands the item and shows its connect buttons.
    QQuickItem *item = nullptr;
    QTRY_VERIFY((item = ApplicationTesting::findItem(screen, QStringLiteral("systemItem_Peerscope_SN12345"))));
    QQuickItem *caption = ApplicationTesting::findItem(item, QStringLiteral("systemCaption"));
    QVERIFY(caption);
    click(caption);
    QQuickItem *connectButton = ApplicationTesting::findItem(item, QStringLiteral("connectButton"));
    QVERIFY(connectButton);
    QTRY_VERIFY(connectButton->isVisible());
    QCOMPARE(connectButton->property("text").toString(), QStringLiteral("Connect"));
    QTest::qWait(200);
    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    QVERIFY(w->grabWindow().save(folder + QStringLiteral("/application-StartScreen-expanded-2560x1600.png")));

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
    QVERIFY(w->grabWindow().save(folder + QStringLiteral("/application-StartScreen-connected-2560x1600.png")));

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
    if (m_board.state() != QProcess::Running || m_rtsp.state() != QProcess::Running)
        QSKIP("The simulators are not running");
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
    QTRY_VERIFY((item = ApplicationTesting::findItem(screen, QStringLiteral("systemItem_Peerscope_SN12345"))));
    QQuickItem *connectButton = ApplicationTesting::findItem(item, QStringLiteral("connectButton"));
    QVERIFY(connectButton);
    if (!connectButton->isVisible())
        click(ApplicationTesting::findItem(item, QStringLiteral("systemCaption")));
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

int main(int argc, char *argv[])
{
    GvTest::TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    ApplicationTesting::storeEarlierStart();

    CApplication application(argc, argv);
    tst_StartScreenshots test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startscreenshots.moc"
