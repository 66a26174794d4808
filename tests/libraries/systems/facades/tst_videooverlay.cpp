/*
 * Tests the video overlay from its two facades down to the logic that draws and the storages that
 * hold its state. Drawing calls go from the control facade to the logic given to setSessionLogics,
 * and a recording logic notes their order and the objects passed. State travels the other way,
 * from the storages through change signals to the facades. The caps facade passes signals on
 * through the event loop and the control facade directly, so the tests differ in whether they have
 * to wait.
 */
#include "librarytestcase.h"
#include "videooverlay/abstractvideooverlaylogic.h"
#include "videooverlay/videooverlaycaps.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaycontrol.h"
#include "videooverlay/videooverlaydatastorage.h"

using namespace Ryn;
using namespace Ryn::VideoOverlay;

namespace {

// Records each call and, for items, the address the caller's object has.
class RecordingOverlayLogic : public CAbstractVideoOverlayLogic
{
public:
    void initialize() override { calls << QStringLiteral("initialize"); }
    void reset() override { calls << QStringLiteral("reset"); }
    void beginUpdate() override { calls << QStringLiteral("begin"); }
    void endUpdate() override { calls << QStringLiteral("end"); }
    void drawImage(const CVideoOverlayImage &image) override
    {
        calls << QStringLiteral("image");
        // Only the address is kept, for comparison with the caller's object. It must not be
        // dereferenced, as the object may be gone by then.
        items << &image;
    }
    void drawText(const CVideoOverlayText &text) override
    {
        calls << QStringLiteral("text ") + text.text();
        items << &text;
    }
    void setVideoOverlayEnabled(bool enabled) override
    {
        // The bool is formatted as a number, so an enabled overlay is recorded as "enabled 1".
        calls << QStringLiteral("enabled %1").arg(enabled);
    }
    void clearVideoOverlay() override { calls << QStringLiteral("clear"); }
    void setScript(VideoOverlayTypes::Script script) override { calls << QStringLiteral("script %1").arg(script); }

    QStringList calls;
    QList<const void *> items;
};

CVideoOverlayControl *control()
{
    return CRynSystemsLibrary::videoOverlayControl();
}

CVideoOverlayCaps *caps()
{
    return CRynSystemsLibrary::videoOverlayCaps();
}

// One complete drawing pass followed by the three calls that stand outside an update. It produces
// eight entries in a recording logic, a number the tests rely on.
void drawEverything(const CVideoOverlayText &first, const CVideoOverlayText &second, const CVideoOverlayImage &image)
{
    control()->beginUpdate();
    control()->drawText(first);
    control()->drawText(second);
    control()->drawImage(image);
    control()->endUpdate();
    control()->setVideoOverlayEnabled(true);
    control()->clearVideoOverlay();
    control()->setScript(VideoOverlayTypes::ScriptCyrillic);
}

} // namespace

class TestVideoOverlay : public LibraryTestCase
{
    Q_OBJECT

private slots:
    void init() { startLibrary(); }
    void cleanup() { stopLibrary(); }

    void itemDefaults();
    void withoutSessionNothingHappens();
    void callsReachTheLogicInCharge();
    void capsStorageSignalsOnlyChanges();
    void capsStorageResetOrder();
    void capsFacadePassesOnQueued();
    void enabledPassesOnDirectly();
};

// A new item is invisible and has to be switched on explicitly. The image also starts with an
// invalid alignment, so a caller must choose one.
void TestVideoOverlay::itemDefaults()
{
    const CVideoOverlayText text;
    QVERIFY(text.text().isEmpty());
    QCOMPARE(text.textColor(), QColor(Qt::black));
    QCOMPARE(text.backgroundColor(), QColor(Qt::black));
    QCOMPARE(text.row(), 0);
    QCOMPARE(text.column(), 0);
    QCOMPARE(text.visible(), false);

    const CVideoOverlayImage image;
    QVERIFY(image.data().isNull());
    QCOMPARE(image.alignment(), VideoOverlayTypes::ImageAlignmentInvalid);
    QCOMPARE(image.visible(), false);
}

void TestVideoOverlay::withoutSessionNothingHappens()
{
    AllSignalsSpy controlSpy(control());
    AllSignalsSpy capsSpy(caps());
    CVideoOverlayText text;
    CVideoOverlayImage image;
    drawEverything(text, text, image);
    // Runs the event loop for a moment, because the caps facade sends its signals queued and an
    // immediate check would miss them.
    QTest::qWait(20);

    QCOMPARE(controlSpy.total() + capsSpy.total(), 0);
    QCOMPARE(control()->videoOverlayEnabled(), false);
    QCOMPARE(caps()->overlaySupported(), false);
    QCOMPARE(caps()->graphicsSupported(), false);
    QCOMPARE(caps()->unicodeTextSupported(), false);
    QCOMPARE(caps()->textBackgroundColorSupported(), false);
    QCOMPARE(caps()->maximumColumnCount(), 0);
    QCOMPARE(caps()->maximumRowCount(), 0);
    QCOMPARE(caps()->maximumTextLength(), 0);
}

void TestVideoOverlay::callsReachTheLogicInCharge()
{
    RecordingOverlayLogic logic;
    // The overlay logic is the fifth argument; the command factory before it is not involved in
    // drawing.
    library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, &logic);

    // Equal content in two objects makes two items.
    CVideoOverlayText first;
    first.setText(QStringLiteral("Pipe 7"));
    CVideoOverlayText second = first;
    CVideoOverlayImage image;
    drawEverything(first, second, image);

    // The list begins with "begin", so installing the logic must not call initialize or reset on
    // it.
    QCOMPARE(logic.calls, (QStringList{"begin", "text Pipe 7", "text Pipe 7", "image", "end", "enabled 1", "clear",
                                       "script 1"}));
    // Comparing addresses shows that the items are passed through by reference. A copy made on the
    // way would have equal content but another address.
    QCOMPARE(logic.items, (QList<const void *>{&first, &second, &image}));

    // Once the session's logic is gone the default takes the calls again.
    library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
    drawEverything(first, second, image);
    // Still the eight entries of the first pass: the second pass went elsewhere.
    QCOMPARE(logic.calls.size(), 8);
}

void TestVideoOverlay::capsStorageSignalsOnlyChanges()
{
    CVideoOverlayCapsStorage storage;
    AllSignalsSpy spy(&storage);
    // The second round repeats the same values. Fourteen setter calls may therefore produce just
    // seven signals, one per property.
    for (int round = 0; round < 2; ++round) {
        storage.setOverlaySupported(true);
        storage.setGraphicsSupported(true);
        storage.setUnicodeTextSupported(true);
        storage.setTextBackgroundColorSupported(true);
        storage.setMaximumColumnCount(32);
        storage.setMaximumRowCount(14);
        storage.setMaximumTextLength(64);
    }
    QCOMPARE(spy.total(), 7);
    // Together with the total of seven, seven different names mean that no property signalled
    // twice and none stayed silent.
    QCOMPARE(spy.fired().size(), 7);

    CVideoOverlayDataStorage data;
    QSignalSpy enabled(&data, &CVideoOverlayDataStorage::videoOverlayEnabledChanged);
    // Resetting a storage that already holds its defaults is not a change and stays silent.
    data.reset();
    QCOMPARE(enabled.count(), 0);
    data.setVideoOverlayEnabled(true);
    data.setVideoOverlayEnabled(true);
    data.reset();
    // One signal for switching on and one for the reset back to false; the repeated true adds
    // nothing.
    QCOMPARE(enabled.count(), 2);
    QCOMPARE(data.videoOverlayEnabled(), false);
}

void TestVideoOverlay::capsStorageResetOrder()
{
    // Four of the seven properties are moved away from their defaults. The other three must stay
    // silent during the reset, which their handlers would reveal.
    CVideoOverlayCapsStorage storage;
    storage.setOverlaySupported(true);
    storage.setUnicodeTextSupported(true);
    storage.setMaximumColumnCount(24);
    storage.setMaximumTextLength(24);

    QStringList order;
    connect(&storage, &CVideoOverlayCapsStorage::overlaySupportedChanged, this, [&] { order << "overlay"; });
    connect(&storage, &CVideoOverlayCapsStorage::graphicsSupportedChanged, this, [&] { order << "graphics"; });
    connect(&storage, &CVideoOverlayCapsStorage::unicodeTextSupportedChanged, this, [&] { order << "unicode"; });
    connect(&storage, &CVideoOverlayCapsStorage::textBackgroundColorSupportedChanged, this,
            [&] { order << "background"; });
    connect(&storage, &CVideoOverlayCapsStorage::maximumColumnCountChanged, this, [&] { order << "columns"; });
    connect(&storage, &CVideoOverlayCapsStorage::maximumRowCountChanged, this, [&] { order << "rows"; });
    connect(&storage, &CVideoOverlayCapsStorage::maximumTextLengthChanged, this, [&] { order << "length"; });
    storage.reset();

    // The handlers run directly within reset(), so this is the order in which the properties are
    // announced. Code that listens to several of them may depend on it.
    QCOMPARE(order, (QStringList{"overlay", "unicode", "columns", "length"}));
    QCOMPARE(storage.overlaySupported(), false);
    QCOMPARE(storage.maximumColumnCount(), 0);
}

void TestVideoOverlay::capsFacadePassesOnQueued()
{
    CVideoOverlayCapsStorage *storage = library()->videoOverlayCapsStorage();
    AllSignalsSpy spy(caps());
    storage->setOverlaySupported(true);
    storage->setGraphicsSupported(true);
    storage->setUnicodeTextSupported(true);
    storage->setTextBackgroundColorSupported(true);
    storage->setMaximumColumnCount(32);
    storage->setMaximumRowCount(14);
    storage->setMaximumTextLength(64);
    // Nothing may have arrived yet, as the event loop has not run since the changes. This is what
    // tells queued delivery from direct delivery.
    QCOMPARE(spy.total(), 0);
    QVERIFY(GvTest::waitUntil([&] { return spy.total() >= 7; }, 2000));
    // One more round of events lets surplus signals arrive before the exact count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(spy.fired(), spy.names());
    QCOMPARE(spy.total(), 7);
    QVERIFY(caps()->unicodeTextSupported());
    QCOMPARE(caps()->maximumColumnCount(), 32);
    QCOMPARE(caps()->maximumRowCount(), 14);
    QCOMPARE(caps()->maximumTextLength(), 64);
}

void TestVideoOverlay::enabledPassesOnDirectly()
{
    QSignalSpy enabled(control(), &CVideoOverlayControl::videoOverlayEnabledChanged);
    library()->videoOverlayDataStorage()->setVideoOverlayEnabled(true);
    // Checked without running the event loop, so unlike the caps the signal has to arrive within
    // the setter call.
    QCOMPARE(enabled.count(), 1);
    QVERIFY(control()->videoOverlayEnabled());
}

QTEST_GUILESS_MAIN(TestVideoOverlay)
#include "tst_videooverlay.moc"
