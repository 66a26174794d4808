// Renders each inspection screen with live video from the loopback RTSP test server into PNG
// files in the build folder, on an X server with the default OpenGL scene graph (the offscreen
// platform draws no video). The test runs itself under xvfb-run.

#include "inspectionfixture.h"

#include "core/communicationtypes.h"
#include "frame/rynsystemslibraryprivate.h"
#include "files/qmlfilesystemhelper.h"
#include "format/qmlformathelper.h"
#include "inspectionqml.h"
#include "systemqmlfacades.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/multimediatypes.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "helpers/qmlhelpertypes.h"
#include "rtsptestserver.h"
#include "inspectiontesting.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"
#include "translator.h"
#include "uiqmlresources.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QtQml>

#include <unistd.h>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Gv::Simulators::RtspTestServer;
using namespace InspectionTesting;

// Drives the inspection screens with a real stream and real library storages, so that what a
// screen draws can be compared with what the system reports. One server, fixture, engine and
// running stream are built in initTestCase and shared by all tests and data rows; cleanupTestCase
// takes them down in dependency order. Each test puts its state into the library's storages first,
// then has show() build a fresh window around one screen, and finally checks pixels, properties or
// QML warnings. Because the storages, settings and default locale outlive a test, a test that
// changes capabilities, locale or units puts them back through a scope guard.
class TestInspectionScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rendersLiveVideo_data();
    void rendersLiveVideo();
    void togglesShowTheSystemState_data();
    void togglesShowTheSystemState();
    void readoutsInTheLanguagesForm_data();
    void readoutsInTheLanguagesForm();

private:
    // One screen of the folder in a window of its own, the controls scaled as the shell scales them.
    struct ShownScreen
    {
        // Members are destroyed from last to first, so the scaling object and the screen are gone
        // before the window they were shown in. Keep the window first.
        QQuickWindow window;
        std::unique_ptr<QObject> object;
        std::unique_ptr<QObject> scaling;
        // Borrowed view of object as an item; object keeps the ownership.
        QQuickItem *item = nullptr;
    };
    // A null context creates the screen in the engine's root context. Pass a context to replace
    // single root properties for one screen; it must outlive the shown screen.
    void show(ShownScreen *shown, const QString &screen, const QSize &size, QQmlContext *context = nullptr);

    // The engine's context holds plain pointers into several of these objects. The engine is
    // declared last, so even without cleanupTestCase it would be destroyed before them.
    std::unique_ptr<RtspTestServer> m_server;
    std::unique_ptr<InspectionFixture> m_fixture;
    std::unique_ptr<CInspectionQmlObjects> m_qmlObjects;
    std::unique_ptr<Quelto::Translation::CTranslator> m_translator;
    std::unique_ptr<CQmlFileSystemHelper> m_fileSystemHelper;
    std::unique_ptr<CQmlFormatHelper> m_formatHelper;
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
    // A zoom camera of these systems focuses by itself and by hand, as the Peerscope heads report.
    caps->setCameraAutoFocusAvailable(true);
    caps->setCameraManualFocusAvailable(true);
    // togglesShowTheSystemState switches this to the on/off type and its guard sets Range again,
    // so a change here has to be repeated there.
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
    m_formatHelper.reset(new CQmlFormatHelper(&m_fixture->settings));

    gvInitUiQmlResources();
    gvInitInspectionQmlResources();
    registerQmlHelperTypes();
    const QString noReason;
    // Registered as uncreatable, these types give QML their enum values but no instances.
    // Registration has to come before the first component that imports them is compiled; the
    // inline QML in togglesShowTheSystemState relies on the Communication import for
    // ConnectionOnline.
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
    // Lets modules stored under the root of the Qt resources be found as imports, next to those in
    // the UI module's own path.
    m_engine->addImportPath(QStringLiteral(":/"));
    QQmlContext *context = m_engine->rootContext();
    // The context stores these objects without owning them, so each must live until the engine is
    // gone. They are set before a screen exists, which means its bindings find them on their first
    // evaluation.
    m_qmlObjects->publish(context);
    context->setContextProperty(QStringLiteral("translationEngine"), m_translator.get());
    context->setContextProperty(QStringLiteral("settings"), &m_fixture->settings);
    context->setContextProperty(QStringLiteral("appRuntimeData"), &m_fixture->runtimeData);
    context->setContextProperty(QStringLiteral("fileSystemHelper"), m_fileSystemHelper.get());
    context->setContextProperty(QStringLiteral("formatHelper"), m_formatHelper.get());

    Ryn::Multimedia::CRTSPVideoStreamerLogic *logic = CRynSystemsLibraryPrivate::instance()->videoStreamerLogic();
    // The whole stream configuration is written before start() below. The server's address is
    // known here because the server was started at the top of this method.
    logic->setStreamUrl(m_server->url());
    logic->setStreamCaps(QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal"));
    logic->setLatency(0);
    logic->setPreferSoftwareDecoder(false);
    logic->setTcpTransport(false);
    logic->setPauseByStopping(false);
    CRynSystemsLibrary::videoStreamer()->setVideoOutputEnabled(true);
    CRynSystemsLibrary::videoStreamer()->start();
    // The rows of rendersLiveVideo do not start the stream themselves, so a stream that does not
    // run within 15 s fails here once instead of leaving each screen blank.
    QVERIFY(GvTest::waitUntil(
        [] { return CRynSystemsLibrary::videoStreamer()->state() == Ryn::MultimediaTypes::StreamingRunning; }, 15000));
}

void TestInspectionScreens::cleanupTestCase()
{
    // The fixture is still null when the RTSP server could not start, because initTestCase
    // returned before creating it. The streamer was not started then and is left alone.
    if (m_fixture) {
        CRynSystemsLibrary::videoStreamer()->stop();
        // The result is not checked: when the stream has not stopped after 5 s, the teardown goes
        // on without failing.
        GvTest::waitUntil(
            [] { return CRynSystemsLibrary::videoStreamer()->state() == Ryn::MultimediaTypes::StreamingStopped; },
            5000);
    }
    // The engine goes first, since its bindings still refer to the published objects and to the
    // fixture's settings. The server goes after the stream has been asked to stop, so that the
    // client is not cut off in mid-stream.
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
    // 2560 x 1600 is the reference size, at which show() scales the controls by 1; the 1280 x 800
    // row runs the same screen at 0.5.
    QTest::newRow("YQ") << QStringLiteral("YQInspectionScreen") << QSize(2560, 1600);
    QTest::newRow("YQ 1280x800") << QStringLiteral("YQInspectionScreen") << QSize(1280, 800);
    QTest::newRow("BH") << QStringLiteral("BHInspectionScreen") << QSize(2560, 1600);
    QTest::newRow("Kestro") << QStringLiteral("KestroInspectionScreen") << QSize(2560, 1600);
}

void TestInspectionScreens::show(ShownScreen *shown, const QString &screen, const QSize &size, QQmlContext *context)
{
    // A qrc URL is loaded synchronously, so the component is either ready or failed on the next
    // line and no status signal has to be awaited.
    QQmlComponent component(m_engine.get(),
                            QUrl(QStringLiteral("qrc:///inspection/ui/qml/") + screen + QStringLiteral(".qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    shown->window.resize(size);
    shown->object.reset(component.create(context));
    QVERIFY2(shown->object, qPrintable(component.errorString()));
    shown->item = qobject_cast<QQuickItem *>(shown->object.get());
    QVERIFY(shown->item);
    // This sets the visual parent only. The item is still deleted through shown->object, not by
    // the window.
    shown->item->setParentItem(shown->window.contentItem());
    // The window's content item does not resize its children, so the screen gets the window's size
    // by hand.
    shown->item->setSize(QSizeF(size));
    // The controls scale with the screen; the shell's root window sets this from its geometry.
    QQmlComponent scaling(m_engine.get());
    // The smaller of the two ratios is taken so that controls fit in both directions: 1280 x 800
    // gives min(0.5, 0.5) = 0.5. It is written on each show, even when it is 1, because the engine
    // is shared and an earlier row may have left 0.5 behind.
    scaling.setData(QStringLiteral("import QtQuick 2.15\nimport controls 1.0\nQtObject { Component.onCompleted: "
                                   "Design.scaleFactor = %1 }\n")
                        .arg(qMin(size.width() / 2560.0, size.height() / 1600.0))
                        .toUtf8(),
                    QUrl());
    // onCompleted runs inside create(), so the factor is in place before the window is shown.
    shown->scaling.reset(scaling.create());
    QVERIFY2(shown->scaling, qPrintable(scaling.errorString()));
    shown->window.show();
    // Grabbing the window and sending it mouse events both need a window that is really on the
    // display.
    QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
}

void TestInspectionScreens::rendersLiveVideo()
{
    QFETCH(QString, screen);
    QFETCH(QSize, size);
    // Drops the warnings gathered before this row, so that the check at the end speaks for this
    // screen alone.
    QmlWarnings::take();
    ShownScreen shown;
    show(&shown, screen, size);
    // A failed QVERIFY inside show() returns from show() only. Without this check the test would
    // go on with a null item.
    if (QTest::currentTestFailed())
        return;
    QQuickWindow &window = shown.window;
    QQuickItem *item = shown.item;

    auto *videoArea = item->findChild<QQuickItem *>(QStringLiteral("videoArea"));
    QVERIFY(videoArea);
    // The video area in window coordinates, widened to whole pixels and then cut by 20 pixels on
    // each side, which keeps its border out of the colour count.
    const QRect region = videoArea->mapRectToScene(QRectF(0, 0, videoArea->width(), videoArea->height()))
                             .toAlignedRect()
                             .adjusted(20, 20, -20, -20);
    // Guards against a layout that squeezes the video. At 2560 x 1600 the region, margins already
    // taken off, must be wider than 1024 and higher than 800 pixels.
    QVERIFY(region.width() > size.width() * 0.4 && region.height() > size.height() * 0.5);

    QImage image;
    // Polls for up to 15 s until the region holds at least 6 distinct colours, which a blank area
    // does not. The lambda writes to the outer image, so the last grab is still there to be saved
    // after a timeout.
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
    // The picture is saved before live is checked, so that a run that fails on a blank video still
    // leaves a file to look at.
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
    // Taken last, so it also covers warnings raised while the screen was animating and being
    // grabbed.
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

namespace {

// The system's state behind each toggle of the inspection view, as the system's answers set it.
void setSystemState(const QString &button, bool on)
{
    using Ryn::SystemTypes;
    // Writes to the data storage directly, as if the system had answered, and sends no request.
    // The light has no flag of its own, so on and off become intensity 100 and 0. Both sonde
    // buttons share one locator state: switching sonde_0 "on" means LocatorStateOff, and switching
    // it "off" selects 512 Hz, which is sonde_1's "on".
    Ryn::SystemControl::CSystemDataStorage *data = CRynSystemsLibraryPrivate::instance()->systemDataStorage();
    if (button == QLatin1String("autoFocusButton"))
        data->setAutoFocusEnabled(on);
    else if (button == QLatin1String("lightButton"))
        data->setLightIntensity(on ? 100 : 0);
    else if (button == QLatin1String("lightBoosterButton"))
        data->setLightBoosterEnabled(on);
    else if (button == QLatin1String("laserButton"))
        data->setDistanceLaserState(on ? SystemTypes::DistanceLaserStateOn : SystemTypes::DistanceLaserStateOff);
    else if (button == QLatin1String("cameraDistanceButton"))
        data->setCameraDistanceMeasurementEnabled(on);
    else if (button == QLatin1String("enhancementButton"))
        data->setPictureEnhancementEnabled(on);
    else if (button == QLatin1String("defogButton"))
        data->setDefogModeEnabled(on);
    else if (button == QLatin1String("flipButton"))
        data->setPictureFlipEnabled(on);
    else if (button == QLatin1String("sonde_0"))
        data->setLocatorState(on ? SystemTypes::LocatorStateOff : SystemTypes::LocatorState512Hz);
    else if (button == QLatin1String("sonde_1"))
        data->setLocatorState(on ? SystemTypes::LocatorState512Hz : SystemTypes::LocatorStateOff);
    else
        QFAIL(qPrintable(QStringLiteral("no state for ") + button));
}

// The reading side of setSystemState, with the same names. A name that matches no branch ends at
// the 512 Hz comparison at the bottom, so unknown names are reported by setSystemState, which the
// test calls first.
bool systemState(const QString &button)
{
    using Ryn::SystemTypes;
    const Ryn::SystemControl::CSystemDataStorage *data = CRynSystemsLibraryPrivate::instance()->systemDataStorage();
    if (button == QLatin1String("autoFocusButton"))
        return data->autoFocusEnabled();
    // Any intensity above zero counts as on, not just the 100 that setSystemState writes.
    if (button == QLatin1String("lightButton"))
        return data->lightIntensity() > 0;
    if (button == QLatin1String("lightBoosterButton"))
        return data->lightBoosterEnabled();
    if (button == QLatin1String("laserButton"))
        return data->distanceLaserState() == SystemTypes::DistanceLaserStateOn;
    if (button == QLatin1String("cameraDistanceButton"))
        return data->cameraDistanceMeasurementEnabled();
    if (button == QLatin1String("enhancementButton"))
        return data->pictureEnhancementEnabled();
    if (button == QLatin1String("defogButton"))
        return data->defogModeEnabled();
    if (button == QLatin1String("flipButton"))
        return data->pictureFlipEnabled();
    // The sonde buttons behave as a choice between states: with the locator off sonde_0 is on and
    // sonde_1 is off, at 512 Hz the reverse, and any other locator state leaves both off.
    if (button == QLatin1String("sonde_0"))
        return data->locatorState() == SystemTypes::LocatorStateOff;
    return data->locatorState() == SystemTypes::LocatorState512Hz;
}

} // namespace

void TestInspectionScreens::togglesShowTheSystemState_data()
{
    // The string serves twice, as the name by which the item is found in the screen and as the key
    // in setSystemState and systemState. A new row needs a branch in both, and the capability that
    // makes its button appear.
    QTest::addColumn<QString>("button");
    QTest::newRow("auto focus") << QStringLiteral("autoFocusButton");
    QTest::newRow("light on") << QStringLiteral("lightButton");
    QTest::newRow("light booster") << QStringLiteral("lightBoosterButton");
    QTest::newRow("distance laser") << QStringLiteral("laserButton");
    QTest::newRow("camera distance") << QStringLiteral("cameraDistanceButton");
    QTest::newRow("enhancement") << QStringLiteral("enhancementButton");
    QTest::newRow("defog") << QStringLiteral("defogButton");
    QTest::newRow("flip") << QStringLiteral("flipButton");
    QTest::newRow("sonde off") << QStringLiteral("sonde_0");
    QTest::newRow("sonde 512 Hz") << QStringLiteral("sonde_1");
}

// A tap only asks the system; the toggle shows what the system has. Here no system is connected,
// so every request is refused: taps leave the look as the state is, and the state's own changes
// (a late answer, the system's own change) still show after them.
void TestInspectionScreens::togglesShowTheSystemState()
{
    QFETCH(QString, button);
    QmlWarnings::take();
    auto *caps = CRynSystemsLibraryPrivate::instance()->systemCapsStorage();
    // initTestCase describes a system with a light range. Here the light is tested as a plain
    // toggle, and the other three capabilities bring in buttons that initTestCase does not enable.
    caps->setCameraLightControlType(Ryn::SystemTypes::LightControlTypeOnOff);
    caps->setCameraLightBoostAvailable(true);
    caps->setPictureDefogModeAvailable(true);
    caps->setPictureFlipAvailable(true);
    // Runs on each way out, including the early return of a failed comparison. The storages are
    // shared by the whole process, so anything left behind would change the screens of later
    // tests.
    const auto restoreCaps = qScopeGuard([caps] {
        caps->setCameraLightControlType(Ryn::SystemTypes::LightControlTypeRange);
        caps->setCameraLightBoostAvailable(false);
        caps->setPictureDefogModeAvailable(false);
        caps->setPictureFlipAvailable(false);
        CRynSystemsLibraryPrivate::instance()->systemDataStorage()->setLocatorState(Ryn::SystemTypes::LocatorStateOff);
    });
    // The screen is created with its toggle off. For sonde_0 that means the locator starts at 512
    // Hz.
    setSystemState(button, false);

    // The system as the screen sees it with its control link up (the controls take taps only
    // then): the library's readouts, control and caps, behind a connection that says online. With
    // no session behind it, the control carries out no command: each request is refused.
    m_fixture->settings.setAutoPauseDelay(0);
    QQmlComponent onlineSystem(m_engine.get());
    onlineSystem.setData(QByteArrayLiteral("import QtQuick 2.15\n"
                                           "import Communication 1.0\n"
                                           "QtObject {\n"
                                           "    property QtObject connection: QtObject {\n"
                                           "        property int state: CommunicationTypes.ConnectionOnline\n"
                                           "        property bool controlOnline: true\n"
                                           "        function close(shutdownSystem) {}\n"
                                           "    }\n"
                                           "    property QtObject readouts\n"
                                           "    property QtObject control\n"
                                           "    property QtObject caps\n"
                                           "}\n"),
                         QUrl());
    std::unique_ptr<QObject> system(onlineSystem.create());
    QVERIFY2(system, qPrintable(onlineSystem.errorString()));
    CSystemQmlNamespaceObject *library = m_qmlObjects->system();
    // These are the library's own facade objects, so a value that setSystemState writes to the
    // storage reaches the screen by the same path as in the application.
    system->setProperty("readouts", QVariant::fromValue(library->readouts()));
    system->setProperty("control", QVariant::fromValue(library->control()));
    system->setProperty("caps", QVariant::fromValue(library->caps()));
    // A child context hides the root's "system" for this screen alone and inherits all other
    // properties. The order of declaration matters: the screen in shown is destroyed first, then
    // this context, then the system object its bindings read.
    QQmlContext context(m_engine->rootContext());
    context.setContextProperty(QStringLiteral("system"), system.get());

    ShownScreen shown;
    show(&shown, QStringLiteral("YQInspectionScreen"), QSize(2560, 1600), &context);
    if (QTest::currentTestFailed())
        return;
    // The button may lie outside the visible part of the panel. A mouse click goes to a point in
    // the window, so the button has to be scrolled into view first.
    QQuickItem *toggle = scrolledTo(findItem(shown.item, button));
    QVERIFY(toggle);
    QVERIFY(isShown(toggle));
    // The toggle is a QML type known here only as an item, so its signal is named by string.
    QSignalSpy taps(toggle, SIGNAL(clicked()));
    // The centre is worked out anew for each tap, in case the layout has moved since the last one.
    const auto tap = [&] {
        const QPoint centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint();
        QTest::mouseClick(&shown.window, Qt::LeftButton, Qt::NoModifier, centre);
    };
    const auto looksOn = [&] { return toggle->property("checked").toBool(); };

    // With state true, for example, the storage is set on and the toggle must look on; two taps
    // must each emit clicked and leave both storage and look on; then the storage goes off and on
    // again and the look must follow. Starting and ending with false covers both directions of
    // change.
    for (const bool state : {false, true, false}) {
        setSystemState(button, state);
        QCOMPARE(looksOn(), state);
        // The second tap shows that the first one was not swallowed and left the toggle ready for
        // more.
        for (int i = 0; i < 2; ++i) {
            const int before = taps.count();
            tap();
            QCOMPARE(taps.count(), before + 1);
            QCOMPARE(systemState(button), state);
            QCOMPARE(looksOn(), state);
        }
        // Changes after the taps catch a toggle that sets its own checked value when clicked: that
        // would break the binding, and the look would stop following the storage.
        setSystemState(button, !state);
        QCOMPARE(looksOn(), !state);
        setSystemState(button, state);
        QCOMPARE(looksOn(), state);
    }
    // The keyboard asks the same way.
    toggle->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&shown.window, Qt::Key_Space);
    // Three rounds of two taps make 6, and the space key adds the seventh. The last round ended
    // with false, hence the look expected below.
    QCOMPARE(taps.count(), 7);
    QCOMPARE(looksOn(), false);
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Runs the test on its own X server with the OpenGL scene graph.
int main(int argc, char **argv)
{
    // The variable marks the second pass. The first pass finds it empty, sets it and replaces
    // itself with xvfb-run, which starts this same program again; that one inherits the variable
    // and goes on to the tests.
    if (qEnvironmentVariableIsEmpty("GV_INSPECTION_XVFB")) {
        qputenv("GV_INSPECTION_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        // A software backend chosen in the caller's environment would replace the OpenGL scene
        // graph that draws the video.
        qunsetenv("QT_QUICK_BACKEND");
        // -a has xvfb-run look for a free display number, so parallel runs do not collide. The
        // virtual screen is as large as the biggest window in the tests, 2560 x 1600.
        std::vector<char *> args = {const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                    const_cast<char *>("-s"), const_cast<char *>("-screen 0 2560x1600x24"), argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        // execvp reads the argument list up to a null pointer.
        args.push_back(nullptr);
        // On success this does not return, as the process is replaced. The lines below are reached
        // only when xvfb-run could not be started, and then the run counts as failed.
        execvp("xvfb-run", args.data());
        qWarning("xvfb-run is not available");
        return 1;
    }
    // Created in the second pass alone, because the application object connects to the X display
    // as soon as it is built.
    QGuiApplication app(argc, argv);
    TestInspectionScreens test;
    return QTest::qExec(&test, argc, argv);
}

void TestInspectionScreens::readoutsInTheLanguagesForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<QString>("inclination");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("zoom");

    // All rows show the same three values: inclination 2.3, distance 7.58 m and zoom 1.5. The
    // label stays "Incl." throughout, since the test changes the default locale and not the
    // translator's language.
    QTest::newRow("English") << QStringLiteral("en_US") << false << QStringLiteral("Incl. 2.3°")
                             << QStringLiteral("7.58 m") << QStringLiteral("×1.5");
    QTest::newRow("Polish") << QStringLiteral("pl_PL") << false << QStringLiteral("Incl. 2,3°")
                            << QStringLiteral("7,58 m") << QStringLiteral("×1,5");
    // 7.58 m / 0.3048 is about 24.87 ft, shown with one decimal as 24,9, where metres have two.
    // The unit setting leaves inclination and zoom alone.
    QTest::newRow("French, feet") << QStringLiteral("fr_FR") << true << QStringLiteral("Incl. 2,3°")
                                  << QStringLiteral("24,9 ft") << QStringLiteral("×1,5");
}

// The live readouts write their numbers as the overlay and the rest of the program do: in the
// form of the language chosen ("2,3" in Polish, not "2.3").
void TestInspectionScreens::readoutsInTheLanguagesForm()
{
    QFETCH(QString, locale);
    QFETCH(bool, imperial);
    QFETCH(QString, inclination);
    QFETCH(QString, distance);
    QFETCH(QString, zoom);

    // A default-constructed QLocale is the current default, so this keeps the locale that has to
    // be restored.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const bool imperialBefore = m_fixture->settings.useImperialUnits();
    m_fixture->settings.setUseImperialUnits(imperial);
    // The guard refers to before and imperialBefore, so both have to be declared above it. The
    // window, declared later, is already destroyed when the locale and units change back.
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(before);
        m_fixture->settings.setUseImperialUnits(imperialBefore);
    });
    Ryn::SystemControl::CSystemDataStorage *data = CRynSystemsLibraryPrivate::instance()->systemDataStorage();
    // The values, locale and units are all set before the screen is created, so its bindings read
    // them at once and the comparisons below need no waiting.
    data->setInclination(2.3f);
    data->setDistanceCounter(7.58);
    data->setZoomFactor(1.5f);
    QmlWarnings::take();
    ShownScreen shown;
    show(&shown, QStringLiteral("YQInspectionScreen"), QSize(1280, 800));
    if (QTest::currentTestFailed())
        return;
    // A readout that cannot be found yields a text such as "(no zoomReadout)", so the comparison
    // fails with the missing name instead of following a null pointer.
    const auto text = [&shown](const char *name) {
        auto *label = shown.item->findChild<QQuickItem *>(QLatin1String(name));
        return label ? label->property("text").toString() : QStringLiteral("(no %1)").arg(QLatin1String(name));
    };
    QCOMPARE(text("inclinationReadout"), inclination);
    QCOMPARE(text("distanceReadout"), distance);
    QCOMPARE(text("zoomReadout"), zoom);
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

#include "tst_inspectionscreens.moc"
