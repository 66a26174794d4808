// The JSON encoder board's overlay logic against the board simulator on loopback: items become
// board objects on the grid of the streamed resolution, only changes travel, one request at a
// time, and an unanswering or failing board neither grows a queue nor loses a change.

#include "communication/peeraddress.h"
#include "encoderboardsimulator.h"
#include "encoderoverlay.h"
#include "families/vro/tavixvideooverlaylogic.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "testsupport.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaydatastorage.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::VideoOverlay;
using Gv::Simulators::EncoderBoardFaults;
using Gv::Simulators::EncoderBoardKind;
using Gv::Simulators::EncoderBoardOptions;
using Gv::Simulators::EncoderBoardSimulator;

namespace {

// Upper limit for each waitUntil call in these tests. It has to stay above the longest recovery: a
// request timeout of 1500 and as long again for the board make 3000, well below 10000.
constexpr int Wait = 10000;

// A stream configuration the test sets by hand.
class FakeStreamConfig : public Multimedia::CAbstractVideoStreamConfigLogic
{
public:
    // The overrides do nothing on their own, so the logic under test sees no configuration change
    // except those a test makes through setConfig and setChanging.
    void queryConfig() override {}
    void changeActiveConfig(MultimediaTypes::VideoConfig) override {}
    bool supportsConfigChange() override { return true; }
    void reset() override {}
    void setConfig(MultimediaTypes::VideoConfig config) { setActiveConfig(config); }
    // Marks a change as under way or finished. The logic withdraws the overlay while this is true
    // and publishes it again once it is false, so a test sets the new configuration between the
    // two calls.
    void setChanging(bool changing) { setConfigChangeInProgress(changing); }
};

// Builds a visible yellow-on-black item for a grid cell. Rows and columns count from 0. The tests
// keep the returned item in a variable and redraw that same variable, because the logic ties a
// board handle to the item: textHandle is asked with a pointer to it.
CVideoOverlayText textItem(const QString &text, int row, int column)
{
    CVideoOverlayText item;
    item.setText(text);
    item.setRow(row);
    item.setColumn(column);
    item.setTextColor(Qt::yellow);
    item.setBackgroundColor(Qt::black);
    item.setVisible(true);
    return item;
}

} // namespace

// Each test runs against its own home, library, board, configuration and logic. Checks on the
// logic can be made at once, while checks on the board's state are mostly polled, since the board
// acts on a request in its own time.
class TestTavixVideoOverlayLogic : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before all tests, and init and cleanup around each test function,
    // and around each data row as well. No board object or handle is therefore carried from one
    // test to the next.
    void initTestCase();
    void init();
    void cleanup();

    void initializeClearsSwitchesOnAndPublishesTheGrid();
    void textsLandOnTheGridAndOnlyChangesTravel();
    void aRedrawDuringARequestWaitsAndIsCoalesced();
    void anUnansweredRequestIsGivenUpAndTheChangeSentAgain();
    void failedAndZeroHandleAnswersAreDrawnAgain();
    void resolutionsWithoutGridHaveNoOverlay();
    void cyrillicChangesTheGrid();
    void aConfigurationChangeRedrawsEverything();
    void theLogoIsAPictureObject();
    void aResolutionChangePlacesTheLogoForTheNewFrame_data();
    void aResolutionChangePlacesTheLogoForTheNewFrame();
    void handlesAbove2To53AreKeptExactly();
    void resetForgetsEverything();

private:
    QJsonArray overlayRequests() const;
    QJsonArray boardTexts() const;
    bool waitIdle() const;

    // The declaration order matters: members are destroyed from last to first, so the logic goes
    // before the configuration it was given as a raw pointer. cleanup keeps the same order
    // explicitly.
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    std::unique_ptr<EncoderBoardSimulator> m_board;
    std::unique_ptr<FakeStreamConfig> m_config;
    std::unique_ptr<CTavixVideoOverlayLogic> m_logic;
};

void TestTavixVideoOverlayLogic::initTestCase()
{
    // A static setting, made before the first logic exists. 1500 is short enough for the test with
    // the silent board to finish within Wait, and long enough that the answer delayed by 600 ms
    // still counts as an answer.
    CTavixOverlayUpdate::setRequestTimeout(1500);
}

void TestTavixVideoOverlayLogic::init()
{
    m_home = std::make_unique<GvTest::TemporaryHome>();
    // The temporary home has to exist before the library starts, and the library before the logic,
    // which takes its private instance in the constructor.
    CRynSystemsLibrary::initialize();
    EncoderBoardOptions options;
    // Only the JSON board is exercised here, so the simulator's streams and its CGI board stay
    // off.
    options.streams = false;
    options.cgiBoard = false;
    m_board = std::make_unique<EncoderBoardSimulator>(options);
    QString error;
    QVERIFY2(m_board->start(&error), qPrintable(error));
    // Leads the library's board connections to the simulator. It needs the started board, whose
    // map is known only then, and has to precede the first request of the logic.
    QVERIFY(Communication::CPeerAddress::setPeerMap(m_board->peerMap()));
    m_config = std::make_unique<FakeStreamConfig>();
    // Set before the logic is created, so a test that changes nothing starts with the 720p grid of
    // 58 columns and 15 rows.
    m_config->setConfig(MultimediaTypes::VideoConfig720P30FPS);
    m_logic = std::make_unique<CTavixVideoOverlayLogic>(m_config.get(), CRynSystemsLibraryPrivate::instance());
}

void TestTavixVideoOverlayLogic::cleanup()
{
    // The reverse of init. The logic goes first because it holds plain pointers to the
    // configuration and the library instance; releasing either of them earlier would leave it with
    // a dangling pointer.
    m_logic.reset();
    m_config.reset();
    m_board.reset();
    Communication::CPeerAddress::clearPeerMap();
    CRynSystemsLibrary::finalize();
    m_home.reset();
}

// Returns one entry per overlay request since the log was last cleared, and each entry is itself
// the array of commands in that request. So at(1).toArray().at(0) is the first command of the
// second request. The result is built anew at each call, which lets a test call it again to see
// the log grow.
QJsonArray TestTavixVideoOverlayLogic::overlayRequests() const
{
    QJsonArray requests;
    for (const QJsonValue &entry : m_board->requestLog()) {
        // Requests to other paths of the board are left out, so the counts in the tests concern
        // overlay traffic alone.
        if (entry.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/api/1/videooverlay"))
            requests.append(entry.toObject().value(QStringLiteral("json")).toObject().value(QStringLiteral("commands")));
    }
    return requests;
}

// Reads the texts as the board holds them, not as the logic believes them to be. Hidden texts are
// included, with their visible field false.
QJsonArray TestTavixVideoOverlayLogic::boardTexts() const
{
    return m_board->state()
        .value(QStringLiteral("json"))
        .toObject()
        .value(QStringLiteral("overlay"))
        .toObject()
        .value(QStringLiteral("texts"))
        .toArray();
}

bool TestTavixVideoOverlayLogic::waitIdle() const
{
    // Both conditions are needed: after a timeout no request is in flight any more, yet the logic
    // is still recovering and holds back what is drawn. If nothing was sent, this returns true
    // straight away.
    return GvTest::waitUntil([this] { return !m_logic->requestInFlight() && !m_logic->recovering(); }, Wait);
}

void TestTavixVideoOverlayLogic::initializeClearsSwitchesOnAndPublishesTheGrid()
{
    CVideoOverlayCapsStorage *caps = CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage();
    m_logic->initialize();
    QVERIFY(m_logic->initialized());
    QVERIFY(caps->overlaySupported());
    QVERIFY(caps->graphicsSupported());
    QVERIFY(caps->unicodeTextSupported());
    QVERIFY(caps->textBackgroundColorSupported());
    QCOMPARE(caps->maximumColumnCount(), 58);
    QCOMPARE(caps->maximumRowCount(), 15);
    QCOMPARE(caps->maximumTextLength(), 58);
    // Set at once, before the board answers.
    QVERIFY(CRynSystemsLibraryPrivate::instance()->videoOverlayDataStorage()->videoOverlayEnabled());

    QVERIFY(waitIdle());
    QVERIFY(GvTest::waitUntil([this] { return m_board->overlay().isEnabled(); }, Wait));
    // Clearing and switching on travel as two requests, in this order, because the second waits
    // for the answer to the first. Anything left on the board is gone before the overlay becomes
    // visible.
    const QJsonArray requests = overlayRequests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).toArray().at(0).toObject().value(QStringLiteral("command")).toString(),
             QStringLiteral("clear"));
    QCOMPARE(requests.at(1).toArray().at(0).toObject().value(QStringLiteral("command")).toString(),
             QStringLiteral("set_overlay_state"));
}

void TestTavixVideoOverlayLogic::textsLandOnTheGridAndOnlyChangesTravel()
{
    m_logic->initialize();
    QVERIFY(waitIdle());
    m_board->clearRequestLog();

    CVideoOverlayText project = textItem(QStringLiteral("Main Street"), 0, 0);
    CVideoOverlayText survey = textItem(QStringLiteral("MH1 -> MH2"), 1, 0);
    // The far corner of the 720p grid: row 14 is the last of 15, and 16 characters from column 42
    // on end exactly at column 58.
    CVideoOverlayText date = textItem(QStringLiteral("12/31/2015 10:15"), 14, 42);
    // Drawing between beginUpdate and endUpdate is collected into one request. The three texts
    // thus give one request with three commands, where drawing them singly would start a request
    // with the first.
    m_logic->beginUpdate();
    m_logic->drawText(project);
    m_logic->drawText(survey);
    m_logic->drawText(date);
    m_logic->endUpdate();
    QVERIFY(waitIdle());
    QCOMPARE(overlayRequests().size(), 1);
    QCOMPARE(overlayRequests().at(0).toArray().size(), 3);
    QVERIFY(GvTest::waitUntil([this] { return boardTexts().size() == 3; }, Wait));
    for (const QJsonValue &value : boardTexts()) {
        const QJsonObject text = value.toObject();
        // The entry is found by its text, as the order of the board's list is not relied on.
        // Colours come back as alpha, red, green, blue, so opaque yellow reads #ffffff00.
        if (text.value(QStringLiteral("text")).toString() == date.text()) {
            QCOMPARE(text.value(QStringLiteral("row")).toInt(), 14);
            QCOMPARE(text.value(QStringLiteral("column")).toInt(), 42);
            QCOMPARE(text.value(QStringLiteral("text_color")).toString().toLower(), QStringLiteral("#ffffff00"));
            QCOMPARE(text.value(QStringLiteral("font")).toString(), QStringLiteral("Inconsolata"));
        }
    }

    // The same drawing again sends nothing, in a batch or outside one.
    m_logic->beginUpdate();
    m_logic->drawText(project);
    m_logic->drawText(survey);
    m_logic->drawText(date);
    m_logic->endUpdate();
    m_logic->drawText(survey);
    // Can be checked without waiting: a drawing that has something to send puts the request in
    // flight before the call returns.
    QVERIFY(!m_logic->requestInFlight());
    QCOMPARE(overlayRequests().size(), 1);

    // A change of one field sends that field of that object.
    date.setText(QStringLiteral("12/31/2015 10:16"));
    m_logic->drawText(date);
    QVERIFY(waitIdle());
    QCOMPARE(overlayRequests().size(), 2);
    // Only the handle and the changed field may travel. QJsonObject returns its keys sorted, so
    // the comparison does not depend on the order in which they were written.
    const QJsonObject command = overlayRequests().at(1).toArray().at(0).toObject();
    QCOMPARE(command.value(QStringLiteral("command")).toString(), QStringLiteral("update_text"));
    QCOMPARE(command.value(QStringLiteral("params")).toObject().keys(),
             (QStringList{QStringLiteral("handle"), QStringLiteral("text")}));

    // Hidden: the board keeps the object, invisible.
    survey.setVisible(false);
    m_logic->drawText(survey);
    QVERIFY(waitIdle());
    QVERIFY(GvTest::waitUntil(
        [&] {
            // The text itself is unchanged by hiding, so it still identifies the object. If it is
            // not found the lambda returns false and polling goes on, which means a deleted object
            // would fail the test.
            for (const QJsonValue &value : boardTexts())
                if (value.toObject().value(QStringLiteral("text")).toString() == survey.text())
                    return !value.toObject().value(QStringLiteral("visible")).toBool();
            return false;
        },
        Wait));
}

void TestTavixVideoOverlayLogic::aRedrawDuringARequestWaitsAndIsCoalesced()
{
    m_logic->initialize();
    QVERIFY(waitIdle());
    EncoderBoardFaults slow;
    // Keeps the first request open while the loop below redraws. The loop does not return to the
    // event loop, so no answer can be handled between its rounds.
    slow.slowAnswerMs = 600;
    m_board->setFaults(EncoderBoardKind::Json, slow);
    m_board->clearRequestLog();

    CVideoOverlayText a = textItem(QStringLiteral("A0"), 0, 0);
    CVideoOverlayText b = textItem(QStringLiteral("B0"), 1, 0);
    m_logic->beginUpdate();
    m_logic->drawText(a);
    m_logic->drawText(b);
    m_logic->endUpdate();
    QVERIFY(m_logic->requestInFlight());
    // One redraw a second for a while: at most one change per item waits.
    for (int round = 1; round <= 20; ++round) {
        a.setText(QStringLiteral("A%1").arg(round));
        b.setText(QStringLiteral("B%1").arg(round));
        m_logic->beginUpdate();
        m_logic->drawText(a);
        m_logic->drawText(b);
        m_logic->endUpdate();
        // A newer change of an item replaces the one already waiting for it. After 20 rounds of
        // two items there are 2 waiting changes, not 40.
        QVERIFY(m_logic->waitingChangeCount() <= 2);
    }
    QCOMPARE(m_logic->waitingChangeCount(), 2);
    QVERIFY(waitIdle());
    // The first request carries A0 and B0, the second A20 and B20. The rounds from 1 to 19 never
    // reach the board.
    QVERIFY(GvTest::waitUntil([this] { return overlayRequests().size() == 2; }, Wait));
    // Sent after the first answer: the handles were known, so the waiting changes are updates.
    const QJsonArray second = overlayRequests().at(1).toArray();
    QCOMPARE(second.size(), 2);
    for (const QJsonValue &command : second)
        QCOMPARE(command.toObject().value(QStringLiteral("command")).toString(), QStringLiteral("update_text"));
    QVERIFY(GvTest::waitUntil(
        [this] {
            QStringList texts;
            for (const QJsonValue &value : boardTexts())
                texts << value.toObject().value(QStringLiteral("text")).toString();
            texts.sort();
            return texts == QStringList{QStringLiteral("A20"), QStringLiteral("B20")};
        },
        Wait));
}

void TestTavixVideoOverlayLogic::anUnansweredRequestIsGivenUpAndTheChangeSentAgain()
{
    m_logic->initialize();
    QVERIFY(waitIdle());
    EncoderBoardFaults silent;
    silent.noAnswer = true;
    m_board->setFaults(EncoderBoardKind::Json, silent);
    // Has to exist before the request is made, since the message is looked for in what was logged
    // from here on.
    GvTest::LogCapture log;

    CVideoOverlayText a = textItem(QStringLiteral("Elm Road"), 2, 0);
    m_logic->drawText(a);
    QVERIFY(m_logic->requestInFlight());
    // Given up at the limit; the board then gets as long again before it is set anew.
    QVERIFY(GvTest::waitUntil([this] { return m_logic->recovering(); }, Wait));
    QVERIFY(!m_logic->requestInFlight());
    QVERIFY(log.contains(QStringLiteral("Tavix API returned a network error.")));

    m_board->setFaults(EncoderBoardKind::Json, EncoderBoardFaults());
    // Done while the logic still recovers, so the log then holds only what is sent after the
    // recovery.
    m_board->clearRequestLog();
    // No answer, no handle: the next drawing creates it, after a clear of whatever the board
    // may have made of the request it was never answered for.
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    QCOMPARE(overlayRequests().size(), 1);
    const QJsonArray commands = overlayRequests().at(0).toArray();
    QCOMPARE(commands.at(0).toObject().value(QStringLiteral("command")).toString(), QStringLiteral("clear"));
    QCOMPARE(commands.at(1).toObject().value(QStringLiteral("command")).toString(), QStringLiteral("create_text"));
    QVERIFY(GvTest::waitUntil([this] { return boardTexts().size() == 1; }, Wait));
}

void TestTavixVideoOverlayLogic::failedAndZeroHandleAnswersAreDrawnAgain()
{
    m_logic->initialize();
    QVERIFY(waitIdle());
    CVideoOverlayText a = textItem(QStringLiteral("Oak"), 3, 0);

    EncoderBoardFaults zero;
    // The board answers with handle 0, which the logic takes as no object at all. The next drawing
    // of the same unchanged item must therefore create it again instead of being skipped as
    // already sent.
    zero.overlayZeroHandle = true;
    m_board->setFaults(EncoderBoardKind::Json, zero);
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    m_board->clearRequestLog();
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    QCOMPARE(overlayRequests().size(), 1);
    QCOMPARE(overlayRequests().at(0).toArray().at(0).toObject().value(QStringLiteral("command")).toString(),
             QStringLiteral("create_text"));

    // Acknowledged now; a failed update leaves the older copy, so the change is sent again.
    m_board->setFaults(EncoderBoardKind::Json, EncoderBoardFaults());
    // The second attempt above was also answered with 0, so this third drawing is a create as
    // well, and the first one to receive a real handle.
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    EncoderBoardFaults failing;
    failing.overlayFail = true;
    m_board->setFaults(EncoderBoardKind::Json, failing);
    // The failed update keeps the handle, but the logic's record of the sent text stays at Oak.
    // Drawing the unchanged item again still differs from that record, and so goes out as
    // update_text, not create_text.
    a.setText(QStringLiteral("Oak Lane"));
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    m_board->setFaults(EncoderBoardKind::Json, EncoderBoardFaults());
    m_board->clearRequestLog();
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    const QJsonObject command = overlayRequests().at(0).toArray().at(0).toObject();
    QCOMPARE(command.value(QStringLiteral("command")).toString(), QStringLiteral("update_text"));
    QCOMPARE(command.value(QStringLiteral("params")).toObject().value(QStringLiteral("text")).toString(),
             QStringLiteral("Oak Lane"));
}

void TestTavixVideoOverlayLogic::resolutionsWithoutGridHaveNoOverlay()
{
    CVideoOverlayCapsStorage *caps = CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage();
    // This resolution has no grid: the overlay is reported as unsupported and all limits are 0,
    // even though the logic is initialized.
    m_config->setConfig(MultimediaTypes::VideoConfigNTSC30FPS);
    m_logic->initialize();
    QVERIFY(!caps->overlaySupported());
    QCOMPARE(caps->maximumRowCount(), 0);
    QCOMPARE(caps->maximumColumnCount(), 0);
    QCOMPARE(caps->maximumTextLength(), 0);

    // A change to a resolution with a grid brings the overlay back without a second initialize.
    m_config->setConfig(MultimediaTypes::VideoConfigPAL25FPS);
    QVERIFY(GvTest::waitUntil([&] { return caps->overlaySupported(); }, Wait));
    QCOMPARE(caps->maximumRowCount(), 20);
}

void TestTavixVideoOverlayLogic::cyrillicChangesTheGrid()
{
    CVideoOverlayCapsStorage *caps = CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage();
    m_config->setConfig(MultimediaTypes::VideoConfig1080P30FPS);
    m_logic->initialize();
    QVERIFY(waitIdle());
    m_board->clearRequestLog();
    m_logic->setScript(VideoOverlayTypes::ScriptCyrillic);
    // The other font is wider, so 1080p drops from 58 columns to 52 while the 15 rows stay. The
    // limits change at once, and the switch alone sends nothing to the board.
    QCOMPARE(caps->maximumColumnCount(), 52);
    QCOMPARE(caps->maximumRowCount(), 15);
    QCOMPARE(caps->maximumTextLength(), 52);
    QVERIFY(!m_logic->requestInFlight());
    const CVideoOverlayText a = textItem(QStringLiteral("Привет"), 1, 2);
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    const QJsonObject params =
        overlayRequests().at(0).toArray().at(0).toObject().value(QStringLiteral("params")).toObject();
    QCOMPARE(params.value(QStringLiteral("font")).toString(), QStringLiteral("Liberation Mono"));
    QCOMPARE(params.value(QStringLiteral("font_size")).toInt(), 60);
    // Column 2 at 36 pixels a column after a margin of 24 gives 96. All 52 columns end at 52 * 36
    // + 24 = 1896, inside the 1920 wide frame.
    QCOMPARE(params.value(QStringLiteral("x")).toInt(), 2 * 36 + 24);
    QCOMPARE(params.value(QStringLiteral("text")).toString(), a.text());
}

void TestTavixVideoOverlayLogic::aConfigurationChangeRedrawsEverything()
{
    CVideoOverlayCapsStorage *caps = CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage();
    m_logic->initialize();
    const CVideoOverlayText a = textItem(QStringLiteral("Main Street"), 2, 3);
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    QVERIFY(GvTest::waitUntil([this] { return boardTexts().size() == 1; }, Wait));

    m_config->setChanging(true);
    // Waiting for the withdrawal first makes sure that the support seen further down belongs to
    // the new configuration and is not left over from the old one.
    QVERIFY(GvTest::waitUntil([&] { return !caps->overlaySupported(); }, Wait));
    m_config->setConfig(MultimediaTypes::VideoConfig1080P30FPS);
    m_config->setChanging(false);
    QVERIFY(GvTest::waitUntil([&] { return caps->overlaySupported() && caps->maximumTextLength() == 58; }, Wait));
    QVERIFY(waitIdle());
    // The logic clears the board by itself but does not redraw: the items belong to the caller,
    // who has to draw them again.
    QVERIFY(GvTest::waitUntil([this] { return boardTexts().isEmpty(); }, Wait));

    // Forgotten with the clear: created anew at the 1080p place.
    m_board->clearRequestLog();
    m_logic->drawText(a);
    QVERIFY(waitIdle());
    const QJsonObject command = overlayRequests().at(0).toArray().at(0).toObject();
    QCOMPARE(command.value(QStringLiteral("command")).toString(), QStringLiteral("create_text"));
    // Both grids have 58 columns, so it is the pixel position that proves the change. Row 2 would
    // lie at 2 * 44 + 22 = 110 in the 720p grid, against 164 here.
    QCOMPARE(command.value(QStringLiteral("params")).toObject().value(QStringLiteral("x")).toInt(), 128);
    QCOMPARE(command.value(QStringLiteral("params")).toObject().value(QStringLiteral("y")).toInt(), 164);
}

void TestTavixVideoOverlayLogic::theLogoIsAPictureObject()
{
    m_logic->initialize();
    QVERIFY(waitIdle());
    QImage picture(50, 30, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    CVideoOverlayImage logo;
    logo.setData(picture);
    logo.setAlignment(VideoOverlayTypes::ImageAlignmentBottomRight);
    logo.setVisible(true);
    m_logic->drawImage(logo);
    QVERIFY(waitIdle());
    QVERIFY(GvTest::waitUntil([this] { return m_board->overlay().images().size() == 1; }, Wait));
    const auto image = m_board->overlay().images().first();
    // The board holds the picture two pixels larger each way, while its position is worked out
    // from the original 50 by 30. With x at 1208 the 52 pixels end at 1260.
    QCOMPARE(image.width, 52);
    QCOMPARE(image.height, 32);
    QCOMPARE(image.x, 1280 - 22 - 50);
    QCOMPARE(image.y, 720 - 22 - 30);

    // Unchanged: nothing; a clear keeps it, so the unchanged logo is not sent again, only placed.
    m_board->clearRequestLog();
    m_logic->drawImage(logo);
    QVERIFY(!m_logic->requestInFlight());
    // Initializing again sends another clear. The simulated board keeps pictures through it by
    // default, so the logic may still refer to its logo and must not send the picture data a
    // second time.
    m_logic->initialize();
    m_logic->drawImage(logo);
    QVERIFY(waitIdle());
    for (const QJsonValue &request : overlayRequests())
        for (const QJsonValue &command : request.toArray()) {
            const QString name = command.toObject().value(QStringLiteral("command")).toString();
            QVERIFY(name != QLatin1String("create_image"));
            QVERIFY(!command.toObject().value(QStringLiteral("params")).toObject().contains(QStringLiteral("data")));
        }
    QCOMPARE(m_board->overlay().images().size(), 1);
}

void TestTavixVideoOverlayLogic::aResolutionChangePlacesTheLogoForTheNewFrame_data()
{
    // Boards may or may not drop pictures on a clear, and the logic must end in the same state for
    // both. Each row runs the whole test once, with its own init and cleanup.
    QTest::addColumn<bool>("clearRemovesPictures");
    QTest::newRow("clear keeps the logo") << false;
    QTest::newRow("clear removes the logo") << true;
}

void TestTavixVideoOverlayLogic::aResolutionChangePlacesTheLogoForTheNewFrame()
{
    QFETCH(bool, clearRemovesPictures);
    EncoderBoardFaults faults;
    faults.clearRemovesPictures = clearRemovesPictures;
    // Set before initialize, so the very first clear already behaves as the row demands.
    m_board->setFaults(EncoderBoardKind::Json, faults);
    CVideoOverlayCapsStorage *caps = CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage();
    m_config->setConfig(MultimediaTypes::VideoConfig1080P30FPS);
    m_logic->initialize();
    QImage picture(50, 30, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    CVideoOverlayImage logo;
    logo.setData(picture);
    logo.setAlignment(VideoOverlayTypes::ImageAlignmentBottomLeft);
    logo.setVisible(true);
    const CVideoOverlayText text = textItem(QStringLiteral("Main Street"), 14, 0);
    m_logic->drawImage(logo);
    m_logic->drawText(text);
    QVERIFY(waitIdle());
    QVERIFY(GvTest::waitUntil([this] { return m_board->overlay().images().size() == 1; }, Wait));
    // The top edge is at 1022 here, below the whole 720p frame. A logo left at this place after
    // the change would be out of sight.
    QCOMPARE(m_board->overlay().images().first().y, 1080 - 28 - 30);

    // 1080p to 720p as the session does it: the board's clear, the texts drawn again.
    m_config->setChanging(true);
    QVERIFY(GvTest::waitUntil([&] { return !caps->overlaySupported(); }, Wait));
    m_config->setConfig(MultimediaTypes::VideoConfig720P30FPS);
    m_config->setChanging(false);
    QVERIFY(GvTest::waitUntil([&] { return caps->overlaySupported() && caps->maximumRowCount() == 15; }, Wait));
    QVERIFY(waitIdle());
    m_logic->drawImage(logo);
    m_logic->drawText(text);
    QVERIFY(waitIdle());
    // Settled: one logo, inside the 720p picture, in its bottom left corner.
    QVERIFY(GvTest::waitUntil(
        [&] {
            // The count of one covers both rows: a second logo beside a kept one fails, and so
            // does a removed logo that was not created again. The expected corner is x 22 and y
            // 668.
            const auto images = m_board->overlay().images();
            return images.size() == 1 && images.first().y == 720 - 22 - 30 && images.first().x == 22
                   && images.first().visible;
        },
        Wait));
    QVERIFY(GvTest::waitUntil([this] { return boardTexts().size() == 1; }, Wait));
    // Row 14 starts at 638 and, at 44 pixels a row, ends at 682, inside the 720 lines.
    QCOMPARE(boardTexts().first().toObject().value(QStringLiteral("y")).toInt(), 14 * 44 + 22);
}

void TestTavixVideoOverlayLogic::handlesAbove2To53AreKeptExactly()
{
    // A board that hands out 64-bit handles from 2^53 + 1 on.
    const qint64 first = (qint64(1) << 53) + 1;
    // The board from init is replaced, so the logic talking to it goes first. The peer map has to
    // be set again for the new board before the new logic sends anything.
    m_logic.reset();
    m_board.reset();
    EncoderBoardOptions options;
    options.streams = false;
    options.cgiBoard = false;
    options.overlayFirstHandle = first;
    m_board = std::make_unique<EncoderBoardSimulator>(options);
    QString error;
    QVERIFY2(m_board->start(&error), qPrintable(error));
    QVERIFY(Communication::CPeerAddress::setPeerMap(m_board->peerMap()));
    m_logic = std::make_unique<CTavixVideoOverlayLogic>(m_config.get(), CRynSystemsLibraryPrivate::instance());

    m_logic->initialize();
    CVideoOverlayText a = textItem(QStringLiteral("Elm Road"), 0, 0);
    CVideoOverlayText b = textItem(QStringLiteral("Oak Lane"), 1, 0);
    m_logic->beginUpdate();
    m_logic->drawText(a);
    m_logic->drawText(b);
    m_logic->endUpdate();
    QVERIFY(waitIdle());
    QCOMPARE(m_logic->textHandle(&a), first);
    QCOMPARE(m_logic->textHandle(&b), first + 1);

    // The updates reach the very objects, not their neighbours.
    a.setText(QStringLiteral("Elm Road 2"));
    b.setText(QStringLiteral("Oak Lane 2"));
    m_logic->beginUpdate();
    m_logic->drawText(a);
    m_logic->drawText(b);
    m_logic->endUpdate();
    QVERIFY(waitIdle());
    QVERIFY(GvTest::waitUntil(
        [&] {
            QMap<qint64, QString> texts;
            for (const auto &text : m_board->overlay().texts())
                texts.insert(text.handle, text.text);
            // Compares handles and texts together, so an update that reached the wrong object, or
            // an additional object, fails the test.
            return texts == QMap<qint64, QString>{{first, a.text()}, {first + 1, b.text()}};
        },
        Wait));
}

void TestTavixVideoOverlayLogic::resetForgetsEverything()
{
    CVideoOverlayCapsStorage *caps = CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage();
    CVideoOverlayDataStorage *data = CRynSystemsLibraryPrivate::instance()->videoOverlayDataStorage();
    m_logic->initialize();
    const CVideoOverlayText a = textItem(QStringLiteral("A"), 0, 0);
    m_logic->drawText(a);
    QVERIFY(m_logic->requestInFlight());
    // Called on purpose with a request still open. The logic must drop the request, its handles
    // and the published limits together.
    m_logic->reset();
    QVERIFY(!m_logic->initialized());
    QVERIFY(!m_logic->requestInFlight());
    QVERIFY(!caps->overlaySupported());
    QCOMPARE(caps->maximumRowCount(), 0);
    QVERIFY(!data->videoOverlayEnabled());
    // A handle of 0 stands for an item without a board object.
    QCOMPARE(m_logic->textHandle(&a), 0);
    // The request went with its update: no answer can come back to a dropped update.
    QCoreApplication::processEvents();
    QCOMPARE(m_logic->textHandle(&a), 0);
}

// Supplies main with an application object, which the asynchronous requests need for their event
// loop. The moc file is included after it because the Q_OBJECT class is declared in a source file,
// not in a header.
QTEST_MAIN(TestTavixVideoOverlayLogic)
#include "tst_tavixvideooverlaylogic.moc"
