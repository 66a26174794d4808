// The JSON encoder board's overlay requests built and answered without a network: the grid
// arithmetic, the exact bodies, the padded pictures, the handling of answers and the coalescing
// of waiting changes.

#include "families/vro/tavixoverlaylayout.h"
#include "families/vro/tavixoverlayupdate.h"
#include "testsupport.h"

#include <QBuffer>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace Ryn;
using namespace Ryn::VideoOverlay;
using Res = MultimediaTypes::VideoResolution;
using Align = VideoOverlayTypes::ImageAlignment;

// Checks the overlay requests by building their bodies and feeding in answers directly, so nothing
// goes over the network. A change is added to CTavixOverlayUpdate with the item's address as key,
// its new value and the copy the board last acknowledged. buildBody() asks the object store for
// the handle and the layout for the position, and writes a create or an update command.
// processReplyData() pairs the results with the changes by position and reports to the store, and
// absorb() merges a later update into a waiting one. Store and layout are passed as pointers, so
// each test declares them before the update.
Q_DECLARE_METATYPE(Ryn::MultimediaTypes::VideoResolution)
Q_DECLARE_METATYPE(Ryn::VideoOverlayTypes::Script)
Q_DECLARE_METATYPE(Ryn::VideoOverlayTypes::ImageAlignment)

namespace {

// Handles and acknowledged values by key, and a record of every call.
class FakeStore : public IOverlayObjectStore
{
public:
    // QHash::value() gives 0 for a key it doesn't hold, so 0 stands for an item without a handle,
    // which leads to a create command.
    qint64 imageHandle(const CVideoOverlayImage *key) const override { return imageHandles.value(key); }
    void setImageHandle(qint64 handle, const CVideoOverlayImage *key, const CVideoOverlayImage &) override
    {
        imageHandles.insert(key, handle);
        calls << QStringLiteral("setImageHandle %1").arg(handle);
    }
    // Only the call is noted, the value isn't kept: the tests hand the acknowledged copy to the
    // update themselves.
    void updateImage(const CVideoOverlayImage *, const CVideoOverlayImage &) override
    {
        calls << QStringLiteral("updateImage");
    }
    qint64 textHandle(const CVideoOverlayText *key) const override { return textHandles.value(key); }
    void setTextHandle(qint64 handle, const CVideoOverlayText *key, const CVideoOverlayText &text) override
    {
        textHandles.insert(key, handle);
        calls << QStringLiteral("setTextHandle %1 %2").arg(handle).arg(text.text());
    }
    void updateText(const CVideoOverlayText *, const CVideoOverlayText &text) override
    {
        calls << QStringLiteral("updateText %1").arg(text.text());
    }
    // Text handles go and image handles stay, as a clear concerns the texts only.
    void clearTexts() override
    {
        textHandles.clear();
        calls << QStringLiteral("clearTexts");
    }

    // Keys are addresses, never contents. A test has to pass the address of the same living item
    // for the change and for the handle; a copy of the item counts as another one.
    QHash<const CVideoOverlayImage *, qint64> imageHandles;
    QHash<const CVideoOverlayText *, qint64> textHandles;
    QStringList calls;
};

CVideoOverlayText textItem(const QString &text, int row, int column)
{
    CVideoOverlayText item;
    item.setText(text);
    item.setRow(row);
    item.setColumn(column);
    item.setTextColor(Qt::white);
    // Opaque dark blue, which the bodies show as "#ff000080": alpha comes first, then red, green
    // and blue.
    item.setBackgroundColor(QColor(0, 0, 128));
    item.setVisible(true);
    return item;
}

QImage decodedPng(const QString &base64)
{
    // The image stays null if the data can't be read as PNG, so a broken picture fails the size
    // comparison of the caller.
    QImage image;
    image.loadFromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
    return image;
}

// Looks at the first command only. Where a part is absent, Qt's JSON classes return empty values,
// so a malformed body ends in a failed comparison and not in a crash.
QJsonObject firstParams(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("commands")).toArray().at(0).toObject().value(
        QStringLiteral("params")).toObject();
}

} // namespace

class TestTavixOverlayUpdate : public QObject
{
    Q_OBJECT

private slots:
    void layoutGrid_data();
    void layoutGrid();
    void layoutImageCorner_data();
    void layoutImageCorner();
    void layoutKeepsItsRecordForAnUnknownValue();
    void createTextBody();
    void colourOnlyUpdate();
    void updateWithoutAcknowledgedCopySendsEveryField();
    void stateAndClearBodies();
    void handlesAreLookedUpWhenTheBodyIsBuilt();
    void imageIsPaddedAndPlaced();
    void imageUpdateSendsPlaceWithNewData();
    void answersAreApplied_data();
    void answersAreApplied();
    void absorbKeepsOneChangePerItem();

private:
    // The constructor of the update asks for it, but the tests call buildBody() and
    // processReplyData() themselves, so no request is started.
    QNetworkAccessManager m_network;
};

void TestTavixOverlayUpdate::layoutGrid_data()
{
    // The enums travel through QVariant here and in QFETCH, which is why they are declared as
    // metatypes at the top.
    QTest::addColumn<Res>("resolution");
    QTest::addColumn<VideoOverlayTypes::Script>("script");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("font");

    const QString inconsolata = QStringLiteral("Inconsolata");
    const QString liberation = QStringLiteral("Liberation Mono");
    // Positions are index times cell size plus margin. A PAL cell is 12 by 28 with margins 12 and
    // 8, so column 4 gives 60 and row 3 gives 92. The 58 columns and 20 rows fill the 720 by 576
    // frame exactly, with the margin on both sides.
    QTest::newRow("PAL Latin") << MultimediaTypes::VideoResolutionPAL << VideoOverlayTypes::ScriptLatin << 4 << 3
                               << 4 * 12 + 12 << 3 * 28 + 8 << 58 << 20 << 58 << 24 << inconsolata;
    QTest::newRow("720p Latin") << MultimediaTypes::VideoResolution720P << VideoOverlayTypes::ScriptLatin << 10 << 14
                                << 10 * 21 + 22 << 14 * 44 + 22 << 58 << 15 << 58 << 42 << inconsolata;
    // Written as plain results: 3 * 32 + 32 = 128 and 2 * 68 + 28 = 164. The text body test
    // further down uses the same cell.
    QTest::newRow("1080p Latin row 2 column 3") << MultimediaTypes::VideoResolution1080P
                                                << VideoOverlayTypes::ScriptLatin << 3 << 2 << 128 << 164 << 58 << 15
                                                << 58 << 64 << inconsolata;
    // The script changes the cell width, left margin, column count and font. The row height, top
    // margin and row count stay those of the Latin grid of the same resolution.
    QTest::newRow("PAL Cyrillic") << MultimediaTypes::VideoResolutionPAL << VideoOverlayTypes::ScriptCyrillic << 1
                                  << 1 << 16 + 12 << 28 + 8 << 44 << 20 << 44 << 26 << liberation;
    QTest::newRow("720p Cyrillic") << MultimediaTypes::VideoResolution720P << VideoOverlayTypes::ScriptCyrillic << 2
                                   << 0 << 2 * 24 + 16 << 22 << 52 << 15 << 52 << 40 << liberation;
    QTest::newRow("1080p Cyrillic") << MultimediaTypes::VideoResolution1080P << VideoOverlayTypes::ScriptCyrillic << 0
                                    << 14 << 24 << 14 * 68 + 28 << 52 << 15 << 52 << 60 << liberation;
    // Without a grid every number is 0, whatever the column and row, but the font name still
    // follows the script.
    QTest::newRow("NTSC has no grid") << MultimediaTypes::VideoResolutionNTSC << VideoOverlayTypes::ScriptLatin << 5
                                      << 5 << 0 << 0 << 0 << 0 << 0 << 0 << inconsolata;
    QTest::newRow("1440p has no grid") << MultimediaTypes::VideoResolution1440P << VideoOverlayTypes::ScriptCyrillic
                                       << 5 << 5 << 0 << 0 << 0 << 0 << 0 << 0 << liberation;
    QTest::newRow("unknown has no grid") << MultimediaTypes::VideoResolutionUnknown << VideoOverlayTypes::ScriptLatin
                                         << 1 << 1 << 0 << 0 << 0 << 0 << 0 << 0 << inconsolata;
    // Positions are 16-bit: a column far outside the frame wraps as the board reads it.
    QTest::newRow("16-bit wrap") << MultimediaTypes::VideoResolution1080P << VideoOverlayTypes::ScriptLatin << 2048
                                 << 0 << (2048 * 32 + 32) % 65536 << 28 << 58 << 15 << 58 << 64 << inconsolata;
}

void TestTavixOverlayUpdate::layoutGrid()
{
    QFETCH(Res, resolution);
    QFETCH(VideoOverlayTypes::Script, script);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, textLength);
    QFETCH(int, fontSize);
    QFETCH(QString, font);

    OverlayLayoutMetrics layout;
    // A new layout has no grid until a resolution is set.
    QCOMPARE(layout.maximumRowCount(), 0);
    layout.setScript(script);
    layout.setResolution(resolution);
    // The casts bring both sides to the same type, which QCOMPARE requires.
    QCOMPARE(int(layout.columnX(column)), x);
    QCOMPARE(int(layout.rowY(row)), y);
    QCOMPARE(layout.maximumColumnCount(), columns);
    QCOMPARE(layout.maximumRowCount(), rows);
    QCOMPARE(layout.maximumTextLength(), textLength);
    QCOMPARE(int(layout.fontSize()), fontSize);
    QCOMPARE(layout.fontName(), font);
    QCOMPARE(layout.hasGrid(), rows > 0);
}

void TestTavixOverlayUpdate::layoutImageCorner_data()
{
    QTest::addColumn<Res>("resolution");
    QTest::addColumn<Align>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    // On the right the picture's width and the margin are taken from the frame width: 1280 - 22 -
    // 37 = 1221. At the top, y is just the margin. Margins are those of the Latin text grid, since
    // no script is set here.
    QTest::newRow("720p top right") << MultimediaTypes::VideoResolution720P << VideoOverlayTypes::ImageAlignmentTopRight
                                    << 37 << 21 << 1280 - 22 - 37 << 22;
    QTest::newRow("720p top left") << MultimediaTypes::VideoResolution720P << VideoOverlayTypes::ImageAlignmentTopLeft
                                   << 37 << 21 << 22 << 22;
    // At the bottom the height counts in the same way: 1080 - 28 - 100 = 952.
    QTest::newRow("1080p bottom left") << MultimediaTypes::VideoResolution1080P
                                       << VideoOverlayTypes::ImageAlignmentBottomLeft << 200 << 100 << 32
                                       << 1080 - 28 - 100;
    QTest::newRow("PAL bottom right") << MultimediaTypes::VideoResolutionPAL
                                      << VideoOverlayTypes::ImageAlignmentBottomRight << 100 << 50 << 720 - 12 - 100
                                      << 576 - 8 - 50;
    // The subtraction would give 720 - 12 - 960 = -252 and 576 - 8 - 700 = -132. Both are held at
    // 0 and don't wrap as a text column does.
    QTest::newRow("wider than the frame stays at 0") << MultimediaTypes::VideoResolutionPAL
                                                     << VideoOverlayTypes::ImageAlignmentBottomRight << 960 << 700
                                                     << 0 << 0;
    // No alignment means the bare corner 0, 0, without the margin that a top left picture gets.
    QTest::newRow("no alignment") << MultimediaTypes::VideoResolution720P << VideoOverlayTypes::ImageAlignmentInvalid
                                  << 10 << 10 << 0 << 0;
    QTest::newRow("no frame") << MultimediaTypes::VideoResolutionNTSC << VideoOverlayTypes::ImageAlignmentTopLeft << 10
                              << 10 << 0 << 0;
}

void TestTavixOverlayUpdate::layoutImageCorner()
{
    QFETCH(Res, resolution);
    QFETCH(Align, alignment);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, x);
    QFETCH(int, y);
    OverlayLayoutMetrics layout;
    layout.setResolution(resolution);
    QCOMPARE(int(layout.imageX(alignment, width)), x);
    QCOMPARE(int(layout.imageY(alignment, height)), y);
}

void TestTavixOverlayUpdate::layoutKeepsItsRecordForAnUnknownValue()
{
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolution720P);
    // A number outside the resolutions used here, forced in by the cast. The call has to be
    // ignored, so the 15 rows of 720p remain.
    layout.setResolution(static_cast<Res>(9));
    QCOMPARE(layout.maximumRowCount(), 15);
    layout.setScript(VideoOverlayTypes::ScriptCyrillic);
    // The script chooses again from the resolution it keeps.
    QCOMPARE(layout.maximumColumnCount(), 52);
}

void TestTavixOverlayUpdate::createTextBody()
{
    FakeStore store;
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolution1080P);
    CTavixOverlayUpdate update(&store, &layout, &m_network);
    // The text is longer than the 58 columns of the grid on purpose: building the body doesn't cut
    // it.
    const CVideoOverlayText item = textItem(QStringLiteral("Main Street, a text longer than one line of the grid, which holds 58 "
                                                           "characters"),
                                            2, 3);
    // No handle in the store and no acknowledged copy, so a create command with all fields is
    // expected.
    update.addTextChange(&item, item, nullptr);
    // Whole bodies can be compared byte by byte because QJsonObject keeps its keys sorted. Font,
    // font size and z appear only when a text is created; a text gets z 1 where a picture gets 0.
    QCOMPARE(update.buildBody(),
             QByteArray(R"({"commands":[{"command":"create_text","params":{"background_color":"#ff000080",)"
                        R"("font":"Inconsolata","font_size":64,"text":"Main Street, a text longer than one line of the )"
                        R"(grid, which holds 58 characters","text_color":"#ffffffff","visible":true,"x":128,"y":164,)"
                        R"("z":1}}]})"));
}

void TestTavixOverlayUpdate::colourOnlyUpdate()
{
    FakeStore store;
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolution720P);
    CTavixOverlayUpdate update(&store, &layout, &m_network);
    const CVideoOverlayText item = textItem(QStringLiteral("Elm"), 0, 0);
    // The copy stands for what the board shows now. Fields equal to it are left out, so only the
    // colour and the handle remain.
    auto acknowledged = std::make_shared<CVideoOverlayText>(item);
    CVideoOverlayText changed = item;
    changed.setTextColor(QColor(163, 73, 164));
    store.textHandles.insert(&item, 7);
    update.addTextChange(&item, changed, acknowledged);
    QCOMPARE(update.buildBody(),
             QByteArray(R"({"commands":[{"command":"update_text","params":{"handle":7,"text_color":"#ffa349a4"}}]})"));
}

void TestTavixOverlayUpdate::updateWithoutAcknowledgedCopySendsEveryField()
{
    FakeStore store;
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolutionPAL);
    CTavixOverlayUpdate update(&store, &layout, &m_network);
    const CVideoOverlayText item = textItem(QStringLiteral("Elm"), 1, 2);
    // A handle beyond 32 bits, which must not be cut or written with an exponent.
    store.textHandles.insert(&item, 5000000000LL);
    // With a handle the command is an update, but without an acknowledged copy there is nothing to
    // compare with, so every field that can change is sent. Column 2 gives x = 2 * 12 + 12 = 36
    // and row 1 gives y = 28 + 8 = 36.
    update.addTextChange(&item, item, nullptr);
    QCOMPARE(update.buildBody(),
             QByteArray(R"({"commands":[{"command":"update_text","params":{"background_color":"#ff000080",)"
                        R"("handle":5000000000,"text":"Elm","text_color":"#ffffffff","visible":true,"x":36,"y":36}}]})"));

    // Written as the whole number it is, beyond 2^53; a text that looks like the marking stays text.
    CTavixOverlayUpdate large(&store, &layout, &m_network);
    // The text starts with the control character U+0001 followed by digits. It has to come out as
    // an escaped string and must not turn into the number 42.
    CVideoOverlayText tricky = textItem(QString(QChar(1)) + QStringLiteral("42"), 1, 2);
    // A copy of the other item, equal in everything but the text, so that the body holds just the
    // handle and the text.
    auto acknowledged = std::make_shared<CVideoOverlayText>(item);
    // 2^53 + 1 has no exact double; written through one it would become 9007199254740992 and name
    // another object.
    store.textHandles.insert(&tricky, (qint64(1) << 53) + 1);
    large.addTextChange(&tricky, tricky, acknowledged);
    QCOMPARE(large.buildBody(),
             QByteArray(R"({"commands":[{"command":"update_text","params":{"handle":9007199254740993,)"
                        R"("text":"\u000142"}}]})"));
}

void TestTavixOverlayUpdate::stateAndClearBodies()
{
    FakeStore store;
    OverlayLayoutMetrics layout;
    // The layout has no resolution, which these two commands don't need.
    CTavixOverlayUpdate update(&store, &layout, &m_network);
    QVERIFY(update.isEmpty());
    update.addClearChange();
    update.addStateChange(true);
    // Within one update, state changes are kept in the order they were added, even if a later one
    // overrides an earlier one. Dropping the older state is left to absorb().
    update.addStateChange(false);
    QVERIFY(!update.isEmpty());
    QCOMPARE(update.buildBody(),
             QByteArray(R"({"commands":[{"command":"clear","params":{}},)"
                        R"({"command":"set_overlay_state","params":{"enabled":true}},)"
                        R"({"command":"set_overlay_state","params":{"enabled":false}}]})"));
}

void TestTavixOverlayUpdate::handlesAreLookedUpWhenTheBodyIsBuilt()
{
    FakeStore store;
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolution720P);
    CTavixOverlayUpdate update(&store, &layout, &m_network);
    const CVideoOverlayText item = textItem(QStringLiteral("Oak"), 0, 0);
    CVideoOverlayText changed = item;
    changed.setText(QStringLiteral("Oak Lane"));
    // The store holds no handle at this moment. Choosing the command now would make it a create
    // and put a second object on the board.
    update.addTextChange(&item, changed, std::make_shared<CVideoOverlayText>(item));
    // The item got its handle from an earlier answer after the change was made.
    store.textHandles.insert(&item, 12);
    QCOMPARE(update.buildBody(),
             QByteArray(R"({"commands":[{"command":"update_text","params":{"handle":12,"text":"Oak Lane"}}]})"));
}

void TestTavixOverlayUpdate::imageIsPaddedAndPlaced()
{
    QImage source(37, 21, QImage::Format_ARGB32);
    // Red grows with x up to 36 * 6 = 216 and green with y up to 20 * 12 = 240. Nothing overflows
    // and each pixel has its own colour, so a shifted or scaled copy would be noticed.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x)
            source.setPixel(x, y, qRgb(x * 6, y * 12, 200));
    CVideoOverlayImage logo;
    logo.setData(source);
    logo.setAlignment(VideoOverlayTypes::ImageAlignmentTopRight);
    logo.setVisible(true);

    FakeStore store;
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolution720P);
    CTavixOverlayUpdate update(&store, &layout, &m_network);
    update.addImageChange(&logo, logo, nullptr);
    const QByteArray body = update.buildBody();
    QCOMPARE(QJsonDocument::fromJson(body).object().value(QStringLiteral("commands")).toArray().at(0).toObject().value(
                 QStringLiteral("command")),
             QJsonValue(QStringLiteral("create_image")));
    const QJsonObject params = firstParams(body);
    QCOMPARE(params.keys(), (QStringList{QStringLiteral("data"), QStringLiteral("fill_color"), QStringLiteral("visible"),
                                         QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    // 1280 - 22 - 37: the place is worked out from the picture's own width. The padded width of 40
    // would give 1218 and move the visible picture away from its margin.
    QCOMPARE(params.value(QStringLiteral("x")).toInt(), 1221);
    QCOMPARE(params.value(QStringLiteral("y")).toInt(), 22);
    QCOMPARE(params.value(QStringLiteral("z")).toInt(), 0);
    QCOMPARE(params.value(QStringLiteral("fill_color")).toString(), QStringLiteral("#FFFFFFFF"));

    const QImage sent = decodedPng(params.value(QStringLiteral("data")).toString());
    // Both sides are rounded up to the next multiple of 4, 37 to 40 and 21 to 24.
    QCOMPARE(sent.size(), QSize(40, 24));
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The added columns and rows repeat the last pixel of the source, so (39, 23) has to
            // equal (36, 20).
            const QRgb expected = source.pixel(qMin(x, 36), qMin(y, 20));
            QCOMPARE(sent.pixel(x, y), expected);
        }
    }
    // A picture whose sides are multiples of 4 keeps its alpha.
    QImage square(8, 4, QImage::Format_ARGB32);
    square.fill(qRgba(10, 20, 30, 40));
    const QImage kept = CTavixOverlayUpdate::paddedImage(square);
    QCOMPARE(kept.size(), QSize(8, 4));
    QCOMPARE(qAlpha(kept.pixel(3, 3)), 40);
    // A null picture comes back null, so there is nothing to pad and no failure.
    QVERIFY(CTavixOverlayUpdate::paddedImage(QImage()).isNull());
}

void TestTavixOverlayUpdate::imageUpdateSendsPlaceWithNewData()
{
    QImage first(16, 8, QImage::Format_ARGB32);
    first.fill(Qt::red);
    QImage second(16, 8, QImage::Format_ARGB32);
    second.fill(Qt::blue);
    CVideoOverlayImage logo;
    logo.setData(first);
    logo.setAlignment(VideoOverlayTypes::ImageAlignmentBottomLeft);
    logo.setVisible(true);
    // A copy taken before any change, standing for the picture the board already has. Both updates
    // below are compared with it.
    auto acknowledged = std::make_shared<CVideoOverlayImage>(logo);

    FakeStore store;
    // The handle is stored under the address of logo, so both changes pass &logo as key although
    // their values are other objects.
    store.imageHandles.insert(&logo, 3);
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolutionPAL);

    // Only the visibility changes: no place, no data.
    CVideoOverlayImage hidden = logo;
    hidden.setVisible(false);
    CTavixOverlayUpdate visibility(&store, &layout, &m_network);
    visibility.addImageChange(&logo, hidden, acknowledged);
    QCOMPARE(visibility.buildBody(),
             QByteArray(R"({"commands":[{"command":"update_image","params":{"handle":3,"visible":false}}]})"));

    // New data: the place goes with it even though the alignment is the same.
    CVideoOverlayImage repainted = logo;
    repainted.setData(second);
    CTavixOverlayUpdate data(&store, &layout, &m_network);
    // The place depends on the picture's size, and new data may bring a new size, so x and y have
    // to travel with it. Visibility is unchanged and stays out.
    data.addImageChange(&logo, repainted, acknowledged);
    const QJsonObject params = firstParams(data.buildBody());
    QCOMPARE(params.keys(), (QStringList{QStringLiteral("data"), QStringLiteral("handle"), QStringLiteral("x"),
                                         QStringLiteral("y")}));
    // PAL height less the bottom margin of 8 and the picture height of 8, which makes 560.
    QCOMPARE(params.value(QStringLiteral("y")).toInt(), 576 - 8 - 8);
    QCOMPARE(decodedPng(params.value(QStringLiteral("data")).toString()).pixel(0, 0), QColor(Qt::blue).rgb());
}

void TestTavixOverlayUpdate::answersAreApplied_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("logLine");

    // The four results belong to text A, the state, the clear and text B, in that order. A handle
    // other than 0 is stored. Handle 0 means that only the value is acknowledged, and a state that
    // succeeded needs no call to the store.
    QTest::newRow("handles and results")
        << QByteArray(R"({"results":[{"result":0,"handle":11},{"result":0},{"result":0},{"result":0,"handle":0}]})")
        << QStringList{QStringLiteral("setTextHandle 11 A"), QStringLiteral("clearTexts"),
                       QStringLiteral("updateText B")}
        << QString();
    // Any result other than 0 marks a failure. Text A gets neither handle nor acknowledgement,
    // while the commands after it are still applied.
    QTest::newRow("a failed command is skipped")
        << QByteArray(R"({"results":[{"result":4,"handle":11},{"result":0},{"result":0},{"result":0,"handle":12}]})")
        << QStringList{QStringLiteral("clearTexts"), QStringLiteral("setTextHandle 12 B")}
        << QStringLiteral("Overlay command failed.");
    // Results are matched by position alone, so with one missing it is unclear which command it
    // belongs to. Nothing is applied, not even the handle 11 that looks valid.
    QTest::newRow("a result short") << QByteArray(R"({"results":[{"result":0,"handle":11},{"result":0},{"result":0}]})")
                                    << QStringList() << QStringLiteral("Overlay command result count does not match.");
    QTest::newRow("not JSON") << QByteArray("<html>") << QStringList() << QStringLiteral("Failed to parse JSON data: ");
    // Handles are 64-bit: a double would make 2^53 + 1 into 2^53, another object of the board.
    QTest::newRow("handle 2^53 + 1")
        << QByteArray(R"({"results":[{"result":0,"handle":9007199254740993},{"result":0},{"result":0},)"
                      R"({"result":0,"handle":9223372036854775807}]})")
        << QStringList{QStringLiteral("setTextHandle 9007199254740993 A"), QStringLiteral("clearTexts"),
                       QStringLiteral("setTextHandle 9223372036854775807 B")}
        << QString();
    // 1e300 fits no 64-bit integer and counts as no handle, so text A is only acknowledged. The
    // empty objects show that an absent result is taken as success.
    QTest::newRow("handle out of range") << QByteArray(R"({"results":[{"result":0,"handle":1e300},{},{},{}]})")
                                         << QStringList{QStringLiteral("updateText A"), QStringLiteral("clearTexts"),
                                                        QStringLiteral("updateText B")}
                                         << QString();
}

void TestTavixOverlayUpdate::answersAreApplied()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, calls);
    QFETCH(QString, logLine);
    GvTest::LogCapture log;
    FakeStore store;
    OverlayLayoutMetrics layout;
    CTavixOverlayUpdate update(&store, &layout, &m_network);
    const CVideoOverlayText a = textItem(QStringLiteral("A"), 0, 0);
    const CVideoOverlayText b = textItem(QStringLiteral("B"), 1, 0);
    // The order of these four calls is what the answers in the data rows refer to.
    update.addTextChange(&a, a, nullptr);
    update.addStateChange(true);
    update.addClearChange();
    update.addTextChange(&b, b, nullptr);
    // The answer is handed in without a request being built or sent, as the pairing needs only the
    // list of changes.
    update.processReplyData(answer);
    QCOMPARE(store.calls, calls);
    // An empty log line means that the log isn't checked for that row.
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

void TestTavixOverlayUpdate::absorbKeepsOneChangePerItem()
{
    FakeStore store;
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolution720P);
    const CVideoOverlayText a = textItem(QStringLiteral("A1"), 0, 0);
    const CVideoOverlayText b = textItem(QStringLiteral("B1"), 1, 0);
    CVideoOverlayImage logo;

    CTavixOverlayUpdate waiting(&store, &layout, &m_network);
    waiting.addTextChange(&a, a, nullptr);
    waiting.addTextChange(&b, b, nullptr);
    waiting.addStateChange(true);
    waiting.addImageChange(&logo, logo, nullptr);
    // Each round brings a new text for a and a new state. Without merging, the 4 changes would
    // grow by 29 * 2 to 62.
    for (int round = 2; round <= 30; ++round) {
        CTavixOverlayUpdate later(&store, &layout, &m_network);
        CVideoOverlayText newer = a;
        newer.setText(QStringLiteral("A%1").arg(round));
        later.addTextChange(&a, newer, nullptr);
        // The last round, 30, is even, so the state that must survive is true.
        later.addStateChange(round % 2 == 0);
        waiting.absorb(later);
        // The changes have moved over to the waiting update. Left in the later one as well, they
        // could be sent twice.
        QVERIFY(later.isEmpty());
    }
    // b, the picture, the last state and the last text of a; nothing grew with the rounds.
    QCOMPARE(waiting.changeCount(), 4);
    const QJsonArray commands =
        QJsonDocument::fromJson(waiting.buildBody()).object().value(QStringLiteral("commands")).toArray();
    // A newer change is put at the end and the older one for the same item removed. The untouched
    // b and the picture therefore move to places 0 and 1, followed by a and the state.
    QCOMPARE(commands.at(0).toObject().value(QStringLiteral("params")).toObject().value(QStringLiteral("text")),
             QJsonValue(QStringLiteral("B1")));
    QCOMPARE(commands.at(2).toObject().value(QStringLiteral("params")).toObject().value(QStringLiteral("text")),
             QJsonValue(QStringLiteral("A30")));
    QCOMPARE(commands.at(3).toObject().value(QStringLiteral("params")).toObject().value(QStringLiteral("enabled")),
             QJsonValue(true));

    // A clear makes the texts before it obsolete; what comes after it stays.
    CTavixOverlayUpdate cleared(&store, &layout, &m_network);
    // The clear comes before b in this update, so the b drawn after it has to survive, while the b
    // already waiting is dropped.
    cleared.addClearChange();
    cleared.addTextChange(&b, b, nullptr);
    waiting.absorb(cleared);
    QStringList kinds;
    for (const auto &change : waiting.changes())
        kinds << QString::number(change->kind());
    // Picture, state, clear, text: the waiting texts of a and b are gone, the picture and the
    // state aren't touched by a clear, and the new b follows the clear that would otherwise remove
    // it.
    QCOMPARE(kinds, (QStringList{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
}

// The macro creates the application before the test object, which the network manager held as a
// member relies on.
QTEST_MAIN(TestTavixOverlayUpdate)
#include "tst_tavixoverlayupdate.moc"
