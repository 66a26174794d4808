// The camera block's title overlay of the YQA and YQB systems, with a sender that records the
// control-protocol messages instead of sending them.

#include "families/vro/ivromessagesender.h"
#include "families/vro/sonyvideooverlaylogic.h"
#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "testsupport.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaydatastorage.h"

#include <QtTest>

#include <memory>

using namespace Ryn;
using namespace Ryn::VideoOverlay;
using Ryn::Communication::CVROMessage;

namespace {

// Checks which control messages the title overlay logic produces, by giving it a sender that only
// records them. Each test starts from an initialised YQA logic and an emptied record, draws or
// changes texts, then compares what take() returns with lines built by row() and attributes().
// Because take() also empties the record, a call to it between two steps separates their messages.
// The logic reports its limits and its on/off state through storages of the library instance,
// which the tests read with caps() and data().
class RecordingSender : public IVROMessageSender
{
public:
    bool canSend() const override { return sendable; }
    void send(CVROMessage message) override { sent.append(message); }

    // "id:payload" in hex, one per message.
    QStringList take()
    {
        // Id and kind are written in decimal and only the payload in hex. A message without
        // payload has no colon, so id 136 of kind 0 reads "136/0".
        QStringList lines;
        for (const CVROMessage &message : qAsConst(sent)) {
            QString line = QString::number(message.id()) + QLatin1Char('/') + QString::number(message.kind());
            if (!message.payload().isEmpty())
                line += QLatin1Char(':') + QString::fromLatin1(message.payload().toHex());
            lines << line;
            // Priorities are collected here and not in send(), and they outlive the call: a test
            // that compares them sees those of every take() since the list was last cleared.
            priorities << message.priority();
        }
        sent.clear();
        return lines;
    }

    // Only canSend() looks at this. send() records in any case, so a logic that sends without
    // asking first would show up in the record.
    bool sendable = true;
    QList<CVROMessage> sent;
    QList<int> priorities;
};

CVideoOverlayText textItem(const QString &text, int row, int column, const QColor &colour = Qt::white)
{
    CVideoOverlayText item;
    item.setText(text);
    item.setRow(row);
    item.setColumn(column);
    item.setTextColor(colour);
    item.setVisible(true);
    return item;
}

// The expected text message: one byte for the row, the Latin-1 text and a closing zero byte. Row 1
// with "ELM" gives "152/2:01454c4d00".
QString row(int row, const QByteArray &latin1)
{
    QByteArray payload(1, char(row));
    payload.append(latin1).append('\0');
    return QStringLiteral("152/2:") + QString::fromLatin1(payload.toHex());
}

// The expected message for place and colour, one byte each and a closing zero: row 3, column 2,
// colour 3 gives "146/2:03020300".
QString attributes(int row, int column, int colour)
{
    QByteArray payload;
    payload.append(char(row)).append(char(column)).append(char(colour)).append('\0');
    return QStringLiteral("146/2:") + QString::fromLatin1(payload.toHex());
}

} // namespace

class TestSonyVideoOverlayLogic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initializeClearsPublishesAndSwitchesOn_data();
    void initializeClearsPublishesAndSwitchesOn();
    void colourCodes_data();
    void colourCodes();
    void longLowerCaseTextIsCutAndUpperCased();
    void onlyRelevantChangesAreSent();
    void movingARowBlanksTheOldOne();
    void aSharedRowIsRewrittenWithTheOtherText();
    void rowsOutsideTheAreaAreDropped();
    void hidingBlanksTheRow();
    void clearingForgetsTheTextsSoAReconnectRedrawsThem();
    void nothingIsSentOrRememberedWithoutControl();
    void resetRestoresTheStorages();

private:
    CVideoOverlayCapsStorage *caps() const { return CRynSystemsLibraryPrivate::instance()->videoOverlayCapsStorage(); }
    CVideoOverlayDataStorage *data() const { return CRynSystemsLibraryPrivate::instance()->videoOverlayDataStorage(); }

    std::unique_ptr<RecordingSender> m_sender;
    std::unique_ptr<CSonyVideoOverlayLogic> m_logic;
};

void TestSonyVideoOverlayLogic::init()
{
    CRynSystemsLibrary::initialize();
    m_sender = std::make_unique<RecordingSender>();
    m_logic = std::make_unique<CYQAVideoOverlayLogic>(m_sender.get(), CRynSystemsLibraryPrivate::instance());
    m_logic->initialize();
    // initialize() has already sent its own messages. They are dropped here, and the priorities
    // only afterwards, since take() is what fills that list.
    m_sender->take();
    m_sender->priorities.clear();
}

void TestSonyVideoOverlayLogic::cleanup()
{
    // The logic was given plain pointers to the sender and to the library instance, so it goes
    // first and the library last.
    m_logic.reset();
    m_sender.reset();
    CRynSystemsLibrary::finalize();
}

void TestSonyVideoOverlayLogic::initializeClearsPublishesAndSwitchesOn_data()
{
    QTest::addColumn<bool>("yqb");
    QTest::addColumn<int>("columns");
    QTest::newRow("YQA") << false << 24;
    QTest::newRow("YQB") << true << 32;
}

void TestSonyVideoOverlayLogic::initializeClearsPublishesAndSwitchesOn()
{
    QFETCH(bool, yqb);
    QFETCH(int, columns);
    // This destroys the YQA logic made by init(), which has to withdraw its capabilities. The
    // values checked further down can then only come from the new logic.
    m_logic.reset();
    QVERIFY(!caps()->overlaySupported());
    if (yqb)
        m_logic = std::make_unique<CYQBVideoOverlayLogic>(m_sender.get(), CRynSystemsLibraryPrivate::instance());
    else
        m_logic = std::make_unique<CYQAVideoOverlayLogic>(m_sender.get(), CRynSystemsLibraryPrivate::instance());
    m_logic->initialize();
    // Clearing (136) comes before switching on (128). Exactly two lines also means that destroying
    // the former logic sent nothing.
    QCOMPARE(m_sender->take(), (QStringList{QStringLiteral("136/0"), QStringLiteral("128/0")}));
    QCOMPARE(m_sender->priorities, (QList<int>{1, 1}));
    QVERIFY(caps()->overlaySupported());
    QCOMPARE(caps()->maximumColumnCount(), columns);
    QCOMPARE(caps()->maximumRowCount(), 11);
    // The text limit is 20 for both systems and smaller than either column count, so it can't be
    // derived from the columns.
    QCOMPARE(caps()->maximumTextLength(), 20);
    QVERIFY(!caps()->graphicsSupported());
    QVERIFY(!caps()->unicodeTextSupported());
    QVERIFY(!caps()->textBackgroundColorSupported());
    QVERIFY(data()->videoOverlayEnabled());
}

void TestSonyVideoOverlayLogic::colourCodes_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("code");
    QTest::newRow("yellow") << QColor(Qt::yellow) << 1;
    QTest::newRow("purple") << QColor(163, 73, 164) << 2;
    QTest::newRow("purple by name") << QColor(QStringLiteral("#A349A4")) << 2;
    QTest::newRow("red") << QColor(Qt::red) << 3;
    QTest::newRow("cyan") << QColor(Qt::cyan) << 4;
    QTest::newRow("green") << QColor(Qt::green) << 5;
    QTest::newRow("dark blue") << QColor(Qt::darkBlue) << 6;
    QTest::newRow("navy by name") << QColor(QStringLiteral("#000080")) << 6;
    QTest::newRow("white") << QColor(Qt::white) << 0;
    // Codes belong to exact colours: one step off in red, or any transparency as in the next row,
    // falls back to 0, the code of white.
    QTest::newRow("almost red") << QColor(254, 0, 0) << 0;
    QTest::newRow("red, half transparent") << QColor(255, 0, 0, 128) << 0;
}

void TestSonyVideoOverlayLogic::colourCodes()
{
    QFETCH(QColor, colour);
    QFETCH(int, code);
    QCOMPARE(int(CSonyVideoOverlayLogic::colourCode(colour)), code);
}

void TestSonyVideoOverlayLogic::longLowerCaseTextIsCutAndUpperCased()
{
    // 25 letters, of which the first 20, A to T, may arrive.
    const CVideoOverlayText text = textItem(QStringLiteral("abcdefghijklmnopqrstuvwxy"), 3, 2, Qt::red);
    m_logic->drawText(text);
    QCOMPARE(m_sender->take(), (QStringList{row(3, "ABCDEFGHIJKLMNOPQRST"), attributes(3, 2, 3)}));
    QCOMPARE(m_sender->priorities, (QList<int>{1, 1}));
}

void TestSonyVideoOverlayLogic::onlyRelevantChangesAreSent()
{
    CVideoOverlayText text = textItem(QStringLiteral("Elm"), 1, 0);
    m_logic->drawText(text);
    m_sender->take();
    m_logic->drawText(text);
    // The background is no reason to send, as the logic reports that it doesn't support one.
    text.setBackgroundColor(Qt::red);
    m_logic->drawText(text);
    QVERIFY(m_sender->take().isEmpty());
    text.setColumn(4);
    m_logic->drawText(text);
    // Only the column differs, yet the text goes out again together with its attributes.
    QCOMPARE(m_sender->take(), (QStringList{row(1, "ELM"), attributes(1, 4, 0)}));
}

void TestSonyVideoOverlayLogic::movingARowBlanksTheOldOne()
{
    CVideoOverlayText text = textItem(QStringLiteral("Oak"), 2, 0);
    m_logic->drawText(text);
    m_sender->take();
    text.setRow(5);
    m_logic->drawText(text);
    // The old row is overwritten with 20 spaces, the longest text a row can hold, before the new
    // row is written.
    QCOMPARE(m_sender->take(), (QStringList{row(2, QByteArray(20, ' ')), row(5, "OAK"), attributes(5, 0, 0)}));
}

void TestSonyVideoOverlayLogic::aSharedRowIsRewrittenWithTheOtherText()
{
    CVideoOverlayText first = textItem(QStringLiteral("one"), 4, 0);
    const CVideoOverlayText second = textItem(QStringLiteral("two"), 4, 10);
    m_logic->drawText(first);
    m_logic->drawText(second);
    m_sender->take();
    // Row 4 showed "TWO", drawn last. Once the first text leaves, blanking the row would wipe the
    // second one too, so it is rewritten instead.
    first.setRow(6);
    m_logic->drawText(first);
    QCOMPARE(m_sender->take(), (QStringList{row(4, "TWO"), row(6, "ONE"), attributes(6, 0, 0)}));
}

void TestSonyVideoOverlayLogic::rowsOutsideTheAreaAreDropped()
{
    // Valid rows are 0 to 10, so 11 and -1 are the nearest values outside. Neither may be counted
    // as sent.
    m_logic->drawText(textItem(QStringLiteral("late"), 11, 0));
    m_logic->drawText(textItem(QStringLiteral("early"), -1, 0));
    QVERIFY(m_sender->take().isEmpty());
    QCOMPARE(m_logic->sentTextCount(), 0);
}

void TestSonyVideoOverlayLogic::hidingBlanksTheRow()
{
    CVideoOverlayText text = textItem(QStringLiteral("Pine"), 7, 0);
    m_logic->drawText(text);
    m_sender->take();
    text.setVisible(false);
    m_logic->drawText(text);
    QCOMPARE(m_sender->take(), QStringList{row(7, QByteArray(20, ' '))});
    // Hidden twice: nothing more to blank.
    m_logic->drawText(text);
    QVERIFY(m_sender->take().isEmpty());
}

void TestSonyVideoOverlayLogic::clearingForgetsTheTextsSoAReconnectRedrawsThem()
{
    const CVideoOverlayText text = textItem(QStringLiteral("Main Street"), 0, 0);
    m_logic->drawText(text);
    m_sender->take();
    // A re-established connection runs initialize again: the block's title is blank then.
    m_logic->initialize();
    QVERIFY(!m_sender->take().isEmpty());
    QCOMPARE(m_logic->sentTextCount(), 0);
    m_logic->drawText(text);
    QCOMPARE(m_sender->take(), (QStringList{row(0, "MAIN STREET"), attributes(0, 0, 0)}));

    m_logic->clearVideoOverlay();
    QVERIFY(!data()->videoOverlayEnabled());
    m_logic->setVideoOverlayEnabled(true);
    QVERIFY(data()->videoOverlayEnabled());
    // The record covers both calls above, the clear and the switching on.
    QCOMPARE(m_sender->take(), (QStringList{QStringLiteral("136/0"), QStringLiteral("128/0")}));
    m_logic->setVideoOverlayEnabled(false);
    QCOMPARE(m_sender->take(), QStringList{QStringLiteral("129/0")});
}

void TestSonyVideoOverlayLogic::nothingIsSentOrRememberedWithoutControl()
{
    m_sender->sendable = false;
    const CVideoOverlayText text = textItem(QStringLiteral("Birch"), 1, 0);
    m_logic->drawText(text);
    m_logic->setVideoOverlayEnabled(false);
    m_logic->clearVideoOverlay();
    QVERIFY(m_sender->take().isEmpty());
    // Still on from init(): without control, neither switching off nor clearing may touch the
    // stored state.
    QVERIFY(data()->videoOverlayEnabled());
    m_sender->sendable = true;
    // Had the first attempt been remembered, this unchanged text would be held back as already
    // sent.
    m_logic->drawText(text);
    QCOMPARE(m_sender->take(), (QStringList{row(1, "BIRCH"), attributes(1, 0, 0)}));
}

void TestSonyVideoOverlayLogic::resetRestoresTheStorages()
{
    m_logic->drawText(textItem(QStringLiteral("x"), 1, 0));
    // The arrow calls the logic's own reset(), and the object lives on; m_logic.reset() with a dot
    // would destroy it.
    m_logic->reset();
    QCOMPARE(m_logic->sentTextCount(), 0);
    QVERIFY(!caps()->overlaySupported());
    QCOMPARE(caps()->maximumRowCount(), 0);
    QVERIFY(!data()->videoOverlayEnabled());
}

QTEST_GUILESS_MAIN(TestSonyVideoOverlayLogic)
#include "tst_sonyvideooverlaylogic.moc"
