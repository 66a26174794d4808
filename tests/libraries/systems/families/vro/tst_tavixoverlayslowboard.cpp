// The JSON encoder board's overlay against a slow board simulator: a board that takes 8 s for
// every request gets its overlay, a request the board takes too long for is given up without a
// second one going out while the board may still be at work on it, and the board is then set
// anew so that no object is left on it that the tablet does not know.
//
// The board's answer time is GV_SLOW_BOARD_MS (8000, the figure seen on a real board); the
// overlay's time limit keeps its ratio to it (20 s for 8 s), so a shorter time runs the same
// test faster.

#include "communication/peeraddress.h"
#include "encoderboardsimulator.h"
#include "encoderoverlay.h"
#include "families/vro/tavixvideooverlaylogic.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Ryn;
using namespace Ryn::VideoOverlay;
using Gv::Simulators::EncoderBoardFaults;
using Gv::Simulators::EncoderBoardKind;
using Gv::Simulators::EncoderBoardOptions;
using Gv::Simulators::EncoderBoardSimulator;

namespace {

constexpr int FieldBoardMs = 8000;
constexpr int FieldLimitMs = 20000;

class FixedStreamConfig : public Multimedia::CAbstractVideoStreamConfigLogic
{
public:
    FixedStreamConfig() { setActiveConfig(MultimediaTypes::VideoConfig720P30FPS); }
    void queryConfig() override {}
    void changeActiveConfig(MultimediaTypes::VideoConfig) override {}
    bool supportsConfigChange() override { return true; }
    void reset() override {}
};

CVideoOverlayText textItem(const QString &text, int row)
{
    CVideoOverlayText item;
    item.setText(text);
    item.setRow(row);
    item.setColumn(0);
    item.setTextColor(Qt::white);
    item.setBackgroundColor(Qt::black);
    item.setVisible(true);
    return item;
}

} // namespace

class TestTavixOverlaySlowBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aSlowBoardGetsItsOverlayAndIsNeverAskedTwiceAtOnce();

private:
    // The overlay requests the board received, as [received, answered] in board time.
    QVector<QPair<qint64, qint64>> overlayRequestSpans() const;
    QStringList boardTexts() const;
    static QStringList sorted(QStringList texts)
    {
        texts.sort();
        return texts;
    }

    int m_boardMs = FieldBoardMs;
    int m_limitMs = FieldLimitMs;
    std::unique_ptr<GvTest::TemporaryHome> m_home;
    std::unique_ptr<EncoderBoardSimulator> m_board;
};

void TestTavixOverlaySlowBoard::initTestCase()
{
    bool ok = false;
    const int boardMs = qEnvironmentVariableIntValue("GV_SLOW_BOARD_MS", &ok);
    if (ok && boardMs > 0) {
        m_boardMs = boardMs;
        m_limitMs = int(qint64(boardMs) * FieldLimitMs / FieldBoardMs);
        CTavixOverlayUpdate::setRequestTimeout(m_limitMs);
    }
    // The field values, unless scaled.
    QCOMPARE(CTavixOverlayUpdate::requestTimeout(), m_limitMs);
    m_home = std::make_unique<GvTest::TemporaryHome>();
    CRynSystemsLibrary::initialize();
    EncoderBoardOptions options;
    options.streams = false;
    options.cgiBoard = false;
    m_board = std::make_unique<EncoderBoardSimulator>(options);
    QString error;
    QVERIFY2(m_board->start(&error), qPrintable(error));
    QVERIFY(Communication::CPeerAddress::setPeerMap(m_board->peerMap()));
}

void TestTavixOverlaySlowBoard::cleanupTestCase()
{
    m_board.reset();
    Communication::CPeerAddress::clearPeerMap();
    CRynSystemsLibrary::finalize();
    m_home.reset();
}

QVector<QPair<qint64, qint64>> TestTavixOverlaySlowBoard::overlayRequestSpans() const
{
    QVector<QPair<qint64, qint64>> spans;
    for (const QJsonValue &value : m_board->requestLog()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("path")).toString() != QLatin1String("/api/1/videooverlay"))
            continue;
        const qint64 received = qint64(entry.value(QStringLiteral("time_ms")).toDouble());
        spans.append({received, received + entry.value(QStringLiteral("delay_ms")).toInt()});
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

QStringList TestTavixOverlaySlowBoard::boardTexts() const
{
    QStringList texts;
    for (const auto &text : m_board->overlay().texts())
        texts << text.text;
    texts.sort();
    return texts;
}

void TestTavixOverlaySlowBoard::aSlowBoardGetsItsOverlayAndIsNeverAskedTwiceAtOnce()
{
    FixedStreamConfig config;
    CTavixVideoOverlayLogic logic(&config, CRynSystemsLibraryPrivate::instance());
    GvTest::LogCapture log;
    EncoderBoardFaults slow;
    slow.slowAnswerMs = m_boardMs;
    m_board->setFaults(EncoderBoardKind::Json, slow);

    CVideoOverlayText project = textItem(QStringLiteral("Main Street"), 0);
    CVideoOverlayText survey = textItem(QStringLiteral("MH1 -> MH2"), 1);
    CVideoOverlayText distance = textItem(QStringLiteral("0.00 m"), 13);
    CVideoOverlayText date = textItem(QStringLiteral("12/31/2015 10:15"), 14);
    QImage picture(48, 24, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    CVideoOverlayImage logo;
    logo.setData(picture);
    logo.setAlignment(VideoOverlayTypes::ImageAlignmentTopRight);
    logo.setVisible(true);
    const auto drawAll = [&](const QList<CVideoOverlayText *> &extra = {}) {
        logic.beginUpdate();
        logic.drawText(project);
        logic.drawText(survey);
        logic.drawText(distance);
        logic.drawText(date);
        for (CVideoOverlayText *text : extra)
            logic.drawText(*text);
        logic.drawImage(logo);
        logic.endUpdate();
    };

    // The clear of the start, then one request with everything: each answered after the board's time.
    logic.initialize();
    drawAll();
    QVERIFY(GvTest::waitUntil(
        [&] {
            return !logic.requestInFlight() && logic.textHandle(&date) != 0 && logic.imageHandle(&logo) != 0;
        },
        4 * m_boardMs + 20000));
    QCOMPARE(boardTexts(), sorted({date.text(), distance.text(), project.text(), survey.text()}));
    QCOMPARE(m_board->overlay().images().size(), 1);
    QVERIFY(m_board->overlay().isEnabled());
    QVERIFY2(!log.contains(QStringLiteral("Tavix API returned a network error.")),
             qPrintable(log.messages().join(QLatin1Char('\n'))));

    // Once the board takes longer than the limit: the request is given up, the board keeps
    // working on it (the simulator carries it out at once and answers late).
    slow.slowAnswerMs = m_limitMs + m_limitMs / 4;
    m_board->setFaults(EncoderBoardKind::Json, slow);
    CVideoOverlayText note = textItem(QStringLiteral("Root intrusion"), 5);
    distance.setText(QStringLiteral("12.50 m"));
    date.setText(QStringLiteral("12/31/2015 10:16"));
    drawAll({&note});
    QVERIFY(logic.requestInFlight());
    QVERIFY(GvTest::waitUntil([&] { return logic.recovering(); }, m_limitMs + 20000));
    QVERIFY(log.contains(QStringLiteral("Tavix API returned a network error.")));
    // The board is quick again; drawing goes on meanwhile and waits.
    slow.slowAnswerMs = m_boardMs;
    m_board->setFaults(EncoderBoardKind::Json, slow);
    distance.setText(QStringLiteral("12.75 m"));
    drawAll({&note});
    QVERIFY(!logic.requestInFlight());

    // Set anew: exactly the texts the tablet knows, each once, with its last value.
    QVERIFY(GvTest::waitUntil(
        [&] {
            return !logic.recovering() && !logic.requestInFlight() && logic.textHandle(&note) != 0
                   && logic.textHandle(&date) != 0;
        },
        m_limitMs + 3 * m_boardMs + 20000));
    QCOMPARE(boardTexts(), sorted({date.text(), distance.text(), project.text(), note.text(), survey.text()}));
    QCOMPARE(m_board->overlay().images().size(), 1);
    // Drawn again unchanged: nothing goes out, so the handles the tablet has are the board's.
    const int requests = overlayRequestSpans().size();
    drawAll({&note});
    QVERIFY(!logic.requestInFlight());
    QCOMPARE(overlayRequestSpans().size(), requests);
    QSet<qint64> handles;
    for (const auto &text : m_board->overlay().texts())
        handles.insert(text.handle);
    for (const CVideoOverlayText *text : {&project, &survey, &distance, &date, &note})
        QVERIFY(handles.contains(logic.textHandle(text)));

    // Never a request while the board could still be at work on the one before.
    const QVector<QPair<qint64, qint64>> spans = overlayRequestSpans();
    QVERIFY(spans.size() >= 4);
    for (int i = 1; i < spans.size(); ++i)
        QVERIFY2(spans.at(i).first >= spans.at(i - 1).second,
                 qPrintable(QStringLiteral("request %1 came at %2 ms, the one before was answered at %3 ms")
                                .arg(i)
                                .arg(spans.at(i).first)
                                .arg(spans.at(i - 1).second)));
}

QTEST_MAIN(TestTavixOverlaySlowBoard)
#include "tst_tavixoverlayslowboard.moc"
