/*
 * Exercises the single library object and the facades it hands out; initialize() and finalize()
 * run around every test. The library holds default logics, and setSessionLogics() puts a session's
 * logics in their place, with null selecting the default. The facades stay the same objects across
 * such a swap and answer through whichever logic is current. Values written to the storages reach
 * the facades' signals either directly or through the event loop, and several tests depend on that
 * difference. The rest covers creating sessions by family and passing enumerations through queued
 * signals and into QML.
 */
#include "frame/rynsystemslibrary.h"
#include "communication/sessionsystem.h"
#include "frame/rynsystemslibraryprivate.h"
#include "flavors/vendordata.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamconfig.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "multimedia/defaultvideostreamconfiglogic.h"
#include "multimedia/multimediatypes.h"
#include "multimedia/rtspvideorecorderlogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "remotemedia/abstractremotemediacapturelogic.h"
#include "remotemedia/abstractremotemediastoragelogic.h"
#include "remotemedia/remotemediacapture.h"
#include "remotemedia/remotemediadatastorage.h"
#include "remotemedia/remotemediastorage.h"
#include "remotemedia/remotemediatypes.h"
#include "systemcontrol/abstractcommandfactory.h"
#include "systemcontrol/systemcaps.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemdatastorage.h"
#include "systemcontrol/systemreadouts.h"
#include "testsupport.h"
#include "videooverlay/abstractvideooverlaylogic.h"
#include "videooverlay/videooverlaycaps.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaycontrol.h"
#include "videooverlay/videooverlaydatastorage.h"
#include "videooverlay/videooverlaytypes.h"

#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Ryn;

namespace {

// Answers true to supportsConfigChange(), where the default logic answers false, so the facade's
// answer tells which of the two is installed.
class FakeStreamConfigLogic : public Multimedia::CAbstractVideoStreamConfigLogic
{
public:
    void queryConfig() override {}
    void changeActiveConfig(MultimediaTypes::VideoConfig) override {}
    bool supportsConfigChange() override { return true; }
    void reset() override {}
};

// Behaves exactly like the default it derives from; only its address differs. A cast to the
// default type would succeed for it as well, so tests that look for it compare pointers. The same
// goes for the three fakes below.
class FakeCaptureLogic : public Multimedia::CDefaultRemoteMediaCaptureLogic
{
};

class FakeStorageLogic : public Multimedia::CDefaultRemoteMediaStorageLogic
{
};

class FakeOverlayLogic : public VideoOverlay::CDefaultVideoOverlayLogic
{
};

class FakeCommandFactory : public SystemControl::CDefaultCommandFactory
{
};

// Looks the instance up on each call, so the result is null after finalize() and a pointer kept
// from before must not be used again.
CRynSystemsLibraryPrivate *library()
{
    return CRynSystemsLibraryPrivate::instance();
}

} // namespace

class TestRynSystemsLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void accessorsHandOutTheSameObjects();
    void finalizeWithoutLibraryDoesNothing();
    void defaultsAnswerWithoutSession();
    void sessionLogicsReplaceDefaults();
    void partialSessionKeepsOtherDefaults();
    void removingSessionLogicsRestoresDefaults();
    void resetStoragesEmptiesEveryStorage();
    void sessionsByFamily();
    void unknownFamilyHasNoSession_data();
    void unknownFamilyHasNoSession();
    void queuedSignalsCarryTheEnumerations();
    void enumerationsReachQml_data();
    void enumerationsReachQml();
};

// Called by QtTest before every test, so each one begins with a new library and no session logics.
void TestRynSystemsLibrary::init()
{
    CRynSystemsLibrary::initialize();
    QVERIFY(library());
}

// Called after every test, also after a failed one, so no state is carried over to the next.
void TestRynSystemsLibrary::cleanup()
{
    CRynSystemsLibrary::finalize();
    QVERIFY(!library());
}

void TestRynSystemsLibrary::accessorsHandOutTheSameObjects()
{
    // Held as plain addresses, because only the identity of the twelve objects matters. The list
    // further down must keep the same order, as the two are compared element by element.
    const QList<const void *> first = {
        CRynSystemsLibrary::systemControl(),      CRynSystemsLibrary::systemCaps(),
        CRynSystemsLibrary::systemReadouts(),     CRynSystemsLibrary::videoOverlayControl(),
        CRynSystemsLibrary::videoOverlayCaps(),   CRynSystemsLibrary::videoStreamer(),
        CRynSystemsLibrary::videoRecorder(),      CRynSystemsLibrary::videoStreamConfig(),
        CRynSystemsLibrary::remoteMediaCapture(), CRynSystemsLibrary::remoteMediaStorage(),
        CRynSystemsLibrary::vendorData(),         CRynSystemsLibrary::sessionManager(),
    };
    for (const void *object : first)
        QVERIFY(object);
    // A set drops duplicates, so equal sizes prove that no two accessors return the same object.
    QCOMPARE(QSet<const void *>(first.cbegin(), first.cend()).size(), first.size());
    CRynSystemsLibraryPrivate *const singleton = library();

    // A second initialize() while the library exists must neither replace the instance nor rebuild
    // the objects, since callers may still hold their addresses.
    CRynSystemsLibrary::initialize();

    QCOMPARE(library(), singleton);
    const QList<const void *> second = {
        CRynSystemsLibrary::systemControl(),      CRynSystemsLibrary::systemCaps(),
        CRynSystemsLibrary::systemReadouts(),     CRynSystemsLibrary::videoOverlayControl(),
        CRynSystemsLibrary::videoOverlayCaps(),   CRynSystemsLibrary::videoStreamer(),
        CRynSystemsLibrary::videoRecorder(),      CRynSystemsLibrary::videoStreamConfig(),
        CRynSystemsLibrary::remoteMediaCapture(), CRynSystemsLibrary::remoteMediaStorage(),
        CRynSystemsLibrary::vendorData(),         CRynSystemsLibrary::sessionManager(),
    };
    QCOMPARE(second, first);
}

void TestRynSystemsLibrary::finalizeWithoutLibraryDoesNothing()
{
    // The first call removes the library made by init(), the second one finds nothing. In between
    // and afterwards the accessors must return null rather than create anything.
    CRynSystemsLibrary::finalize();
    QVERIFY(!library());
    CRynSystemsLibrary::finalize();
    QVERIFY(!library());
    QVERIFY(!CRynSystemsLibrary::systemControl());
    QVERIFY(!CRynSystemsLibrary::vendorData());

    // A new life hands out working objects again.
    CRynSystemsLibrary::initialize();
    QVERIFY(CRynSystemsLibrary::videoStreamConfig());
    // The stream configuration starts out as invalid, as no session has set one. cleanup() then
    // finalizes this second library.
    QCOMPARE(CRynSystemsLibrary::videoStreamConfig()->activeConfig(), MultimediaTypes::VideoConfigInvalid);
}

void TestRynSystemsLibrary::defaultsAnswerWithoutSession()
{
    CRynSystemsLibraryPrivate *lib = library();
    // The casts check the concrete type: with no session installed, each getter must still return
    // a usable default instead of null.
    QVERIFY(qobject_cast<Multimedia::CDefaultRemoteMediaCaptureLogic *>(lib->remoteMediaCaptureLogic()));
    QVERIFY(qobject_cast<Multimedia::CDefaultRemoteMediaStorageLogic *>(lib->remoteMediaStorageLogic()));
    QVERIFY(qobject_cast<Multimedia::CDefaultVideoStreamConfigLogic *>(lib->videoStreamConfigLogic()));
    QVERIFY(dynamic_cast<SystemControl::CDefaultCommandFactory *>(lib->commandFactory()));
    QVERIFY(qobject_cast<VideoOverlay::CDefaultVideoOverlayLogic *>(lib->videoOverlayLogic()));
    QVERIFY(lib->videoStreamerLogic());
    QVERIFY(lib->videoRecorderLogic());
    QVERIFY(lib->networkManager());
    QVERIFY(lib->permissionChecker());

    // The facades answer with the defaults' values.
    QCOMPARE(CRynSystemsLibrary::videoStreamer()->state(), MultimediaTypes::StreamingStopped);
    QCOMPARE(CRynSystemsLibrary::videoRecorder()->state(), MultimediaTypes::RecordingStopped);
    QCOMPARE(CRynSystemsLibrary::videoStreamConfig()->supportsConfigChange(), false);
    // The list is not empty, so the false is a refusal and not just the answer to having nothing
    // to delete.
    QCOMPARE(CRynSystemsLibrary::remoteMediaStorage()->deleteFiles({QStringLiteral("http://camera/a.jpg")}), false);
    QCOMPARE(CRynSystemsLibrary::remoteMediaCapture()->configChangeInProgress(), false);
    QCOMPARE(CRynSystemsLibrary::videoOverlayControl()->videoOverlayEnabled(), false);
}

void TestRynSystemsLibrary::sessionLogicsReplaceDefaults()
{
    // These live on the stack and the library is given only their addresses, so they have to be
    // taken out again before the test returns.
    FakeCaptureLogic capture;
    FakeStorageLogic storage;
    FakeStreamConfigLogic config;
    FakeCommandFactory factory;
    FakeOverlayLogic overlay;
    // Fetched before the swap for comparison afterwards; setSessionLogics() has no parameter for
    // the streamer or the recorder.
    Multimedia::CRTSPVideoStreamerLogic *streamer = library()->videoStreamerLogic();
    Multimedia::CRTSPVideoRecorderLogic *recorder = library()->videoRecorderLogic();

    library()->setSessionLogics(&capture, &storage, &config, &factory, &overlay);

    QCOMPARE(library()->remoteMediaCaptureLogic(), &capture);
    QCOMPARE(library()->remoteMediaStorageLogic(), &storage);
    QCOMPARE(library()->videoStreamConfigLogic(), &config);
    QCOMPARE(library()->commandFactory(), &factory);
    QCOMPARE(library()->videoOverlayLogic(), &overlay);
    // The live stream and the recorder stay the same for every session.
    QCOMPARE(library()->videoStreamerLogic(), streamer);
    QCOMPARE(library()->videoRecorderLogic(), recorder);
    // The default says false and the fake says true, so the existing facade must be asking the new
    // logic.
    QCOMPARE(CRynSystemsLibrary::videoStreamConfig()->supportsConfigChange(), true);

    // Five nulls bring all the defaults back. It has to happen here, while the fakes still exist,
    // because the library lives on until cleanup().
    library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TestRynSystemsLibrary::partialSessionKeepsOtherDefaults()
{
    // A family without camera media, control commands or overlay.
    FakeStreamConfigLogic config;
    // A null falls back to the default for that logic alone, so a session needs to supply only
    // what its family supports.
    library()->setSessionLogics(nullptr, nullptr, &config, nullptr, nullptr);

    QVERIFY(qobject_cast<Multimedia::CDefaultRemoteMediaCaptureLogic *>(library()->remoteMediaCaptureLogic()));
    QVERIFY(qobject_cast<Multimedia::CDefaultRemoteMediaStorageLogic *>(library()->remoteMediaStorageLogic()));
    QCOMPARE(library()->videoStreamConfigLogic(), &config);
    QVERIFY(dynamic_cast<SystemControl::CDefaultCommandFactory *>(library()->commandFactory()));
    QVERIFY(qobject_cast<VideoOverlay::CDefaultVideoOverlayLogic *>(library()->videoOverlayLogic()));

    library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TestRynSystemsLibrary::removingSessionLogicsRestoresDefaults()
{
    // The addresses are remembered so that the end of the test can show the very same default
    // objects returning, not new ones of the same type.
    Multimedia::CAbstractVideoStreamConfigLogic *defaultConfig = library()->videoStreamConfigLogic();
    Multimedia::CAbstractRemoteMediaCaptureLogic *defaultCapture = library()->remoteMediaCaptureLogic();
    Multimedia::CVideoStreamConfig *facade = CRynSystemsLibrary::videoStreamConfig();
    // Both spies are set up before the first swap, so they count the installation as well as the
    // removal.
    QSignalSpy supports(facade, &Multimedia::CVideoStreamConfig::supportsConfigChangeChanged);
    QSignalSpy captureConfig(CRynSystemsLibrary::remoteMediaCapture(),
                             &Multimedia::CRemoteMediaCapture::configChangeInProgressChanged);

    {
        // The inner block ends the fakes' life before the final checks, as happens when a session
        // goes away. From there on the library must not refer to them any more.
        FakeStreamConfigLogic config;
        FakeCaptureLogic capture;
        library()->setSessionLogics(&capture, nullptr, &config, nullptr, nullptr);
        QCOMPARE(facade->supportsConfigChange(), true);
        // The logics come out first, then the storages are emptied, and only after that do the
        // fakes die at the closing brace.
        library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
        library()->resetStorages();
    }

    QCOMPARE(library()->videoStreamConfigLogic(), defaultConfig);
    QCOMPARE(library()->remoteMediaCaptureLogic(), defaultCapture);
    QCOMPARE(facade->supportsConfigChange(), false);
    // Each hand-over has the facades' listeners re-read their values.
    QCOMPARE(supports.count(), 2);
    // One signal for installing and one for removing. The capture fake answers like the default,
    // so its signals announce the change of logic and not a new value. No event loop has run up to
    // here, so they were emitted directly.
    QCOMPARE(captureConfig.count(), 2);
}

void TestRynSystemsLibrary::resetStoragesEmptiesEveryStorage()
{
    Multimedia::CRemoteMediaDataStorage *media = library()->remoteMediaDataStorage();
    SystemControl::CSystemDataStorage *data = library()->systemDataStorage();
    SystemControl::CSystemCapsStorage *caps = library()->systemCapsStorage();
    VideoOverlay::CVideoOverlayDataStorage *overlayData = library()->videoOverlayDataStorage();
    VideoOverlay::CVideoOverlayCapsStorage *overlayCaps = library()->videoOverlayCapsStorage();

    // At least one value in each of the five storages is moved away from its empty state, as
    // otherwise the reset would have nothing to show.
    media->setCaptureState(RemoteMediaTypes::CaptureRunning);
    media->setAvailableSize(1024);
    data->setBatteryPower(80);
    data->setSoftwareVersion(QStringLiteral("1.2"));
    caps->setCameraPanAvailable(true);
    overlayData->setVideoOverlayEnabled(true);
    overlayCaps->setMaximumRowCount(14);
    // Reading through the facade needs no event loop: it sees the stored value at once, and only
    // some of the change signals are queued.
    QCOMPARE(CRynSystemsLibrary::systemReadouts()->batteryPower(), quint8(80));
    // Deliver the queued forwarding of the values just set.
    QCoreApplication::processEvents();

    // The spies are created only now, after the queue has been emptied, so they count nothing but
    // the signals caused by the reset.
    QSignalSpy battery(CRynSystemsLibrary::systemReadouts(), &SystemControl::CSystemReadouts::batteryPowerChanged);
    QSignalSpy overlayEnabled(CRynSystemsLibrary::videoOverlayControl(),
                              &VideoOverlay::CVideoOverlayControl::videoOverlayEnabledChanged);
    QSignalSpy rows(CRynSystemsLibrary::videoOverlayCaps(), &VideoOverlay::CVideoOverlayCaps::maximumRowCountChanged);
    QSignalSpy captureState(CRynSystemsLibrary::remoteMediaCapture(),
                            &Multimedia::CRemoteMediaCapture::captureStateChanged);

    library()->resetStorages();

    QCOMPARE(media->captureState(), RemoteMediaTypes::CaptureStopped);
    QCOMPARE(media->availableSize(), qint64(0));
    QCOMPARE(data->batteryPower(), quint8(0));
    QCOMPARE(data->softwareVersion(), QString());
    QCOMPARE(caps->cameraPanAvailable(), false);
    QCOMPARE(overlayData->videoOverlayEnabled(), false);
    QCOMPARE(overlayCaps->maximumRowCount(), 0);

    // Facades report the empty values; direct forwarding at once, queued from the event loop.
    QCOMPARE(battery.count(), 1);
    QCOMPARE(overlayEnabled.count(), 1);
    QCOMPARE(rows.count(), 0);
    // Still zero, because these two facades forward their signals through the event loop, which
    // has not run since the reset.
    QCOMPARE(captureState.count(), 0);
    QVERIFY(GvTest::waitUntil([&] { return rows.count() > 0 && captureState.count() > 0; }, 2000));
    // One more pass would deliver any duplicate still waiting, so the counts of one below are
    // final.
    QCoreApplication::processEvents();
    QCOMPARE(rows.count(), 1);
    QCOMPARE(captureState.count(), 1);
    QCOMPARE(CRynSystemsLibrary::systemCaps()->cameraPanAvailable(), false);
    QCOMPARE(CRynSystemsLibrary::remoteMediaStorage()->remainingSize(), qint64(0));
}

void TestRynSystemsLibrary::sessionsByFamily()
{
    // The caller owns what it gets.
    const std::unique_ptr<Communication::CAbstractSystemSession> peerscope(
        library()->createSession(CommunicationTypes::SystemFamilyPeerscope));
    const std::unique_ptr<Communication::CAbstractSystemSession> burrowhelm(
        library()->createSession(CommunicationTypes::SystemFamilyBurrowhelm));
    const std::unique_ptr<Communication::CAbstractSystemSession> kestro(
        library()->createSession(CommunicationTypes::SystemFamilyKestro));
    const std::unique_ptr<Communication::CAbstractSystemSession> rillcam(
        library()->createSession(CommunicationTypes::SystemFamilyRillcam));
    QVERIFY(peerscope);
    QVERIFY(burrowhelm);
    QVERIFY(kestro);
    QVERIFY(rillcam);
    // Comparing class names through the meta object needs no header of a concrete session.
    // Peerscope and Burrowhelm share one session class, while Kestro has a different one.
    QCOMPARE(QByteArray(burrowhelm->metaObject()->className()), QByteArray(peerscope->metaObject()->className()));
    // The names are wrapped in QByteArray because != on two plain char pointers would compare
    // addresses, not text.
    QVERIFY(QByteArray(kestro->metaObject()->className()) != QByteArray(peerscope->metaObject()->className()));
    // The class is named here as a string, so renaming it or its namespace does not break the
    // build but fails this line.
    QCOMPARE(QByteArray(rillcam->metaObject()->className()), QByteArray("Ryn::Communication::CXWSystemSession"));
}

void TestRynSystemsLibrary::unknownFamilyHasNoSession_data()
{
    // An int column, so that a number outside the enumeration can be passed as well as a proper
    // enumerator.
    QTest::addColumn<int>("family");
    QTest::newRow("unknown") << int(CommunicationTypes::SystemFamilyUnknown);
    QTest::newRow("out of range") << 99;
}

void TestRynSystemsLibrary::unknownFamilyHasNoSession()
{
    QFETCH(int, family);
    // Null is the agreed answer for a family without a session, so callers of createSession() have
    // to check for it.
    QVERIFY(!library()->createSession(static_cast<CommunicationTypes::SystemFamily>(family)));
}

void TestRynSystemsLibrary::queuedSignalsCarryTheEnumerations()
{
    // A queued connection looks up its argument types by name in order to copy the values into an
    // event, and an unregistered type makes Qt drop the call. The name must also lead to the same
    // id as the C++ type, or the two would count as different types.
    QVERIFY(QMetaType::type("Ryn::RemoteMediaTypes::CaptureError") != QMetaType::UnknownType);
    QCOMPARE(QMetaType::type("Ryn::RemoteMediaTypes::CaptureError"),
             qMetaTypeId<RemoteMediaTypes::CaptureError>());

    // A capture error crosses the queued forwarding of the capture facade intact.
    FakeCaptureLogic capture;
    library()->setSessionLogics(&capture, nullptr, nullptr, nullptr, nullptr);
    QSignalSpy errors(CRynSystemsLibrary::remoteMediaCapture(), &Multimedia::CRemoteMediaCapture::captureErrorOccurred);
    // Emitted on the fake, so the signal takes the whole way: from the session logic through the
    // library's connections to the capture facade.
    emit capture.errorOccurred(RemoteMediaTypes::CaptureErrorNetwork);
    // The facade passes the error on from the event loop, so the spy has to wait for it.
    QVERIFY(errors.wait(2000));
    QCOMPARE(errors.constFirst().constFirst().value<RemoteMediaTypes::CaptureError>(),
             RemoteMediaTypes::CaptureErrorNetwork);
    library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TestRynSystemsLibrary::enumerationsReachQml_data()
{
    // QML sees an enumerator as a plain number, and these rows pin some of them. Inserting an
    // enumerator ahead of one listed here shifts its value and fails the row.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("value");
    QTest::newRow("capture state") << "RemoteMediaTypes.CaptureRunning" << 2;
    QTest::newRow("capture error") << "RemoteMediaTypes.CaptureErrorNetwork" << 2;
    QTest::newRow("media storage") << "RemoteMediaTypes.MediaStorageNotAvailable" << 3;
    QTest::newRow("file list") << "RemoteMediaTypes.FileListStateUpdating" << 2;
    QTest::newRow("file type") << "RemoteMediaTypes.FileTypeVideo" << 2;
    QTest::newRow("overlay script") << "VideoOverlayTypes.ScriptCyrillic" << 1;
    QTest::newRow("overlay alignment") << "VideoOverlayTypes.ImageAlignmentBottomRight" << 4;
    QTest::newRow("streaming") << "MultimediaTypes.StreamingResuming" << 5;
    QTest::newRow("vendor") << "VendorData.Unknown" << 4;
}

void TestRynSystemsLibrary::enumerationsReachQml()
{
    QFETCH(QString, expression);
    QFETCH(int, value);

    const QString reason = QStringLiteral("enumeration holder");
    // Uncreatable registration lets QML read the enumerators but not instantiate the type; this
    // text is the error shown on an attempt. The registrations must precede the component, whose
    // imports need them.
    qmlRegisterUncreatableMetaObject(RemoteMediaTypes::staticMetaObject, "Multimedia", 1, 0, "RemoteMediaTypes",
                                     reason);
    qmlRegisterUncreatableMetaObject(MultimediaTypes::staticMetaObject, "Multimedia", 1, 0, "MultimediaTypes",
                                     reason);
    qmlRegisterUncreatableMetaObject(VideoOverlayTypes::staticMetaObject, "VideoOverlay", 1, 0,
                                     "VideoOverlayTypes", reason);
    qmlRegisterUncreatableType<Flavors::VendorData>("Flavors", 1, 0, "VendorData", reason);

    // Declared first, so the engine outlives the component and the object created from it.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Builds a tiny document in memory whose only property is bound to the enumerator, for example
    // "value: VendorData.Unknown".
    component.setData("import QtQml 2.15\nimport Multimedia 1.0\nimport VideoOverlay 1.0\nimport Flavors 1.0\n"
                      "QtObject { property int value: "
                          + expression.toUtf8() + " }",
                      QUrl());
    QScopedPointer<QObject> object(component.create());
    // create() returns null if an import or the syntax fails, and the component's error text then
    // explains why.
    QVERIFY2(object, qPrintable(component.errorString()));
    // An int property stays 0 when its binding yields undefined, for instance for a misspelled
    // enumerator. No row expects 0, so that case cannot pass unnoticed.
    QCOMPARE(object->property("value").toInt(), value);
}

// A core application is enough: it supplies the event loop for queued signals, and the test
// document imports nothing visual.
QTEST_GUILESS_MAIN(TestRynSystemsLibrary)
#include "tst_rynsystemslibrary.moc"
