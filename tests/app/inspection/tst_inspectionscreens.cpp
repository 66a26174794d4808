// Renders each inspection screen with live video from the loopback RTSP test server into PNG
// files in the build folder, on an X server with the default OpenGL scene graph (the offscreen
// platform draws no video). The test runs itself under xvfb-run.

#include "inspectionfixture.h"

#include "core/communicationtypes.h"
#include "frame/rynsystemslibraryprivate.h"
#include "files/qmlfilesystemhelper.h"
#include "inspectionqml.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/multimediatypes.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "helpers/qmlhelpertypes.h"
#include "rtsptestserver.h"
#include "inspectiontesting.h"
#include "systemcontrol/systemcapsstorage.h"
#include "translator.h"
#include "uiqmlresources.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QtQml>

#include <unistd.h>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Gv::Simulators::RtspTestServer;
using namespace InspectionTesting;

class TestInspectionScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rendersLiveVideo_data();
    void rendersLiveVideo();

private:
    std::unique_ptr<RtspTestServer> m_server;
    std::unique_ptr<InspectionFixture> m_fixture;
    std::unique_ptr<CInspectionQmlObjects> m_qmlObjects;
    std::unique_ptr<Quelto::Translation::CTranslator> m_translator;
    std::unique_ptr<CQmlFileSystemHelper> m_fileSystemHelper;
    std::unique_ptr<QQmlEngine> m_engine;
};

void TestInspectionScreens::initTestCase()
{
    QmlWarnings::install(QStringLiteral("inspection/ui/qml"));
    RtspTestServer::Options options;
    options.width = 640;
    options.height = 480;
    options.keyFrameInterval = 15;
    m_server.reset(new RtspTestServer(options));
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));

    m_fixture.reset(new InspectionFixture);
    QVERIFY(m_fixture->openProjectWithSurvey());
    m_fixture->settings.setShowDistanceMeasurement(true);
    // A system with most controls, so the screens show them.
    auto *caps = CRynSystemsLibraryPrivate::instance()->systemCapsStorage();
    caps->setCameraTiltAvailable(true);
    caps->setCameraZoomAvailable(true);
    caps->setCameraLightControlType(Ryn::SystemTypes::LightControlTypeRange);
    caps->setDistanceLaserAvailable(true);
    caps->setCameraDistanceMeasurementAvailable(true);
    caps->setCameraDistanceMeasurementRange(30.0);
    caps->setPictureEnhancementAvailable(true);
    caps->setShutterAvailable(true);
    caps->setLocator512HzAvailable(true);

    m_translator.reset(new Quelto::Translation::CTranslator);
    m_translator->loadTranslationsFromFile(GvTest::binaryDir() + QStringLiteral("/bin/translation/translation.lng"));
    m_translator->setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fileSystemHelper.reset(new CQmlFileSystemHelper);

    gvInitUiQmlResources();
    gvInitInspectionQmlResources();
    registerQmlHelperTypes();
    const QString noReason;
    qmlRegisterUncreatableMetaObject(Ryn::CommunicationTypes::staticMetaObject, "Communication", 1, 0,
                                     "CommunicationTypes", noReason);
    qmlRegisterUncreatableMetaObject(Ryn::SystemTypes::staticMetaObject, "SystemControl", 1, 0, "SystemTypes",
                                     noReason);
    qmlRegisterUncreatableMetaObject(Ryn::MultimediaTypes::staticMetaObject, "Multimedia", 1, 0, "MultimediaTypes",
                                     noReason);
    registerInspectionQmlTypes();

    m_qmlObjects.reset(new CInspectionQmlObjects);
    m_engine.reset(new QQmlEngine);
    m_engine->addImportPath(QString::fromLatin1(gvUiQmlImportPath()));
    m_engine->addImportPath(QStringLiteral(":/"));
    QQmlContext *context = m_engine->rootContext();
    m_qmlObjects->publish(context);
    context->setContextProperty(QStringLiteral("translationEngine"), m_translator.get());
    context->setContextProperty(QStringLiteral("settings"), &m_fixture->settings);
    context->setContextProperty(QStringLiteral("appRuntimeData"), &m_fixture->runtimeData);
    context->setContextProperty(QStringLiteral("fileSystemHelper"), m_fileSystemHelper.get());

    Ryn::Multimedia::CRTSPVideoStreamerLogic *logic = CRynSystemsLibraryPrivate::instance()->videoStreamerLogic();
    logic->setStreamUrl(m_server->url());
    logic->setStreamCaps(QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal"));
    logic->setLatency(0);
    logic->setPreferSoftwareDecoder(false);
    logic->setTcpTransport(false);
    logic->setPauseByStopping(false);
    CRynSystemsLibrary::videoStreamer()->setVideoOutputEnabled(true);
    CRynSystemsLibrary::videoStreamer()->start();
    QVERIFY(GvTest::waitUntil(
        [] { return CRynSystemsLibrary::videoStreamer()->state() == Ryn::MultimediaTypes::StreamingRunning; }, 15000));
}

void TestInspectionScreens::cleanupTestCase()
{
    if (m_fixture) {
        CRynSystemsLibrary::videoStreamer()->stop();
        GvTest::waitUntil(
            [] { return CRynSystemsLibrary::videoStreamer()->state() == Ryn::MultimediaTypes::StreamingStopped; },
            5000);
    }
    m_engine.reset();
    m_qmlObjects.reset();
    m_fixture.reset();
    m_server.reset();
    QmlWarnings::uninstall();
}

void TestInspectionScreens::rendersLiveVideo_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("size");
    QTest::newRow("YQ") << QStringLiteral("YQInspectionScreen") << QSize(2560, 1600);
    QTest::newRow("YQ 1280x800") << QStringLiteral("YQInspectionScreen") << QSize(1280, 800);
    QTest::newRow("BH") << QStringLiteral("BHInspectionScreen") << QSize(2560, 1600);
    QTest::newRow("Kestro") << QStringLiteral("KestroInspectionScreen") << QSize(2560, 1600);
}

void TestInspectionScreens::rendersLiveVideo()
{
    QFETCH(QString, screen);
    QFETCH(QSize, size);
    QmlWarnings::take();
    QQmlComponent component(m_engine.get(),
                            QUrl(QStringLiteral("qrc:///inspection/ui/qml/") + screen + QStringLiteral(".qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(size);
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *item = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(item);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(size));
    // The controls scale with the screen; the shell's root window sets this from its geometry.
    QQmlComponent scaling(m_engine.get());
    scaling.setData(QStringLiteral("import QtQuick 2.15\nimport controls 1.0\nQtObject { Component.onCompleted: "
                                   "Design.scaleFactor = %1 }\n")
                        .arg(qMin(size.width() / 2560.0, size.height() / 1600.0))
                        .toUtf8(),
                    QUrl());
    std::unique_ptr<QObject> scaled(scaling.create());
    QVERIFY2(scaled, qPrintable(scaling.errorString()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *videoArea = item->findChild<QQuickItem *>(QStringLiteral("videoArea"));
    QVERIFY(videoArea);
    const QRect region = videoArea->mapRectToScene(QRectF(0, 0, videoArea->width(), videoArea->height()))
                             .toAlignedRect()
                             .adjusted(20, 20, -20, -20);
    QVERIFY(region.width() > size.width() * 0.4 && region.height() > size.height() * 0.5);

    QImage image;
    const bool live = GvTest::waitUntil(
        [&] {
            image = window.grabWindow();
            return !image.isNull() && distinctColours(image, region) >= 6;
        },
        15000);
    if (live) {
        // A few key frames later the picture is whole, not only begun.
        QTest::qWait(1500);
        image = window.grabWindow();
    }
    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots/");
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + QStringLiteral("inspection-standalone-%1-%2x%3.png")
                                    .arg(screen)
                                    .arg(size.width())
                                    .arg(size.height())));
    QVERIFY2(live, "the video area stayed blank");
    // Every control text on one line ("512 Hz" included).
    QStringList wrapped;
    collectWrappedButtonTexts(item, &wrapped);
    QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped.join(QStringLiteral(", "))));
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Runs the test on its own X server with the OpenGL scene graph.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("GV_INSPECTION_XVFB")) {
        qputenv("GV_INSPECTION_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("QT_QUICK_BACKEND");
        std::vector<char *> args = {const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                    const_cast<char *>("-s"), const_cast<char *>("-screen 0 2560x1600x24"), argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        qWarning("xvfb-run is not available");
        return 1;
    }
    QGuiApplication app(argc, argv);
    TestInspectionScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inspectionscreens.moc"
