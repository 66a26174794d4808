/*
 * Checks how drawing objects are painted onto images and how a stamped photo is saved. The
 * painting tests build objects with shape(), paint them on a white canvas through painted() and
 * probe single pixels, neighbourhoods or ink boxes, so their coordinates follow from the object's
 * rectangle and stroke. The saving tests call renderDrawingTemplate on real files in m_dir and
 * look at the result, at the folder's entries and, after a failure, at the bytes of the photo.
 * Fonts and resources are registered once before the first test, because text and logos depend on
 * them.
 */
#include "drawingtemplaterenderer.h"
#include "photoeditorresources.h"
#include "photoeditortestsupport.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace PhotoEditorTest;

namespace {

// Fully opaque, as are the pixels read from an RGB32 image, so the two can be compared for
// equality.
const QRgb White = qRgb(255, 255, 255);

// Gives every object the id 1, even when several are painted together: painting goes by list order
// and does not need distinct ids.
CDrawingObjectData shape(CDrawingObject::Type type, const QRect &rect, int strokeWidth, const QColor &background,
                         const QColor &stroke)
{
    CDrawingObjectData data;
    data.type = type;
    data.id = 1;
    data.x = rect.x();
    data.y = rect.y();
    data.width = rect.width();
    data.height = rect.height();
    data.strokeWidth = strokeWidth;
    data.backgroundColor = background;
    data.strokeColor = stroke;
    return data;
}

QImage canvas(int width = 200, int height = 200)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(White);
    return image;
}

// Paints on a fresh canvas each time, so results of two calls can be compared. Without fields a
// data field has no entry to show.
QImage painted(const QVector<CDrawingObjectData> &objects, const DynamicFieldData &fields = {},
               const QSize &size = QSize(200, 200))
{
    QImage image = canvas(size.width(), size.height());
    paintDrawingObjects(objects, fields, &image);
    return image;
}

// Darkest value of any channel in the 3 x 3 pixels around point: ink from a one-pixel line.
int darkest(const QImage &image, const QPoint &point)
{
    // 255 is also the answer when only white is found, which is how tests assert that no line
    // passes near a point.
    int result = 255;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = point + QPoint(dx, dy);
            // Points on the border are allowed: for (70, 0) the row above the image is skipped and
            // six pixels remain.
            if (!image.rect().contains(p))
                continue;
            const QRgb c = image.pixel(p);
            result = qMin(result, qMin(qRed(c), qMin(qGreen(c), qBlue(c))));
        }
    }
    return result;
}

// The bounding box of pixels in area that differ from colour.
QRect inkBox(const QImage &image, const QRect &area, QRgb colour)
{
    // Starts as a null rectangle, which a union ignores, so the first pixel found sets the box.
    // Without any ink the result stays null and isEmpty() is true.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The threshold leaves out faint pixels at smoothed edges, which would otherwise widen
            // the box.
            if (channelDifference(image.pixel(x, y), colour) > 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A null area contains no point, so passing QRect() demands that the whole image is still white.
bool unchangedOutside(const QImage &image, const QRect &area)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!area.contains(x, y) && image.pixel(x, y) != White)
                return false;
        }
    }
    return true;
}

} // namespace

class TestDrawingTemplateRenderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void objectRectangles();
    void rectangleIsInsetByItsStroke();
    void transparentStrokeShowsNoFrame();
    void lineCrossAndArrowGeometry();
    void rotationTurnsClockwiseAboutTheCentre();
    void laterObjectsPaintOverEarlierOnes();
    void textWrapsAndStaysCentred();
    void dataFieldTexts();
    void imageIsScaledAndCentred();
    void imageThatDoesNotLoadDrawsNothing_data();
    void imageThatDoesNotLoadDrawsNothing();

    void renderFailures_data();
    void renderFailures();
    void renderInPlace();
    void jpegKeepsQuality100AndComment();
    void failedSaveKeepsThePhoto();

private:
    // A new folder for each test or data row, created in init and deleted with its files in
    // cleanup.
    QTemporaryDir *m_dir = nullptr;
};

// Fonts have to be there before any text is painted, since sizes and line breaks depend on the
// font in use.
void TestDrawingTemplateRenderer::initTestCase()
{
    QVERIFY(registerRobotoFonts());
    initPhotoEditorResources();
}

void TestDrawingTemplateRenderer::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestDrawingTemplateRenderer::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestDrawingTemplateRenderer::objectRectangles()
{
    const CDrawingObjectData data = shape(CDrawingObject::Rectangle, QRect(10, 20, 10, 30), 2, Qt::red, Qt::blue);
    QCOMPARE(drawingObjectRect(data, false), QRect(10, 20, 10, 30));
    // The stroke width comes off on each side: x 10 + 2 = 12 and width 10 - 2 * 2 = 6, likewise y
    // 22 and height 26.
    QCOMPARE(drawingObjectRect(data, true), QRect(12, 22, 6, 26));
}

void TestDrawingTemplateRenderer::rectangleIsInsetByItsStroke()
{
    // 10 pixels wide with a stroke of 2: a 6-pixel rectangle inset by 2, outlined by a 2-pixel pen.
    const QImage image = painted({shape(CDrawingObject::Rectangle, QRect(50, 50, 10, 40), 2, Qt::blue, Qt::green)});
    QCOMPARE(image.pixel(49, 70), White);
    // This column belongs to the object's rectangle but stays white. The pen is centred on the
    // inset edge at x 52 and covers 51 and 52, so it reaches only half its inset outwards.
    QCOMPARE(image.pixel(50, 70), White);
    QCOMPARE(image.pixel(51, 70), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(52, 70), qRgb(0, 255, 0));
    // The fill is visible from x 53 to 56, between the two pen strips.
    QCOMPARE(image.pixel(55, 70), qRgb(0, 0, 255));
    // The pen straddles the inset rectangle's edges at x 52 and 58.
    QCOMPARE(image.pixel(57, 70), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(58, 70), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(59, 70), White);
    QCOMPARE(image.pixel(60, 70), White);
    // No pixel outside the object's own rectangle may change, however wide the stroke.
    QVERIFY(unchangedOutside(image, QRect(50, 50, 10, 40)));
}

void TestDrawingTemplateRenderer::transparentStrokeShowsNoFrame()
{
    // Stroke width 0 is Qt's cosmetic pen; in a transparent colour, as in the built-ins, it shows nothing.
    const QImage image =
        painted({shape(CDrawingObject::Rectangle, QRect(20, 20, 40, 20), 0, QColor(0, 0, 128), QColor(0, 0, 0, 0))});
    // With stroke width 0 there is no inset, so the fill reaches both corners: x 20 to 59 and y 20
    // to 39.
    QCOMPARE(image.pixel(20, 20), qRgb(0, 0, 128));
    QCOMPARE(image.pixel(59, 39), qRgb(0, 0, 128));
    QVERIFY(unchangedOutside(image, QRect(20, 20, 40, 20)));

    const QImage framed =
        painted({shape(CDrawingObject::Rectangle, QRect(20, 20, 40, 20), 0, QColor(0, 0, 0, 0), Qt::black)});
    // The same width in an opaque colour does draw a thin line, while the inside stays white
    // because the background is transparent.
    QVERIFY(darkest(framed, QPoint(20, 30)) < 160);
    QCOMPARE(framed.pixel(40, 30), White);
}

// The thin lines may be smoothed or fall on a neighbouring pixel, so they are looked for with
// darkest(): below 160 means a line is near, 255 means none is.
void TestDrawingTemplateRenderer::lineCrossAndArrowGeometry()
{
    const QColor clear(0, 0, 0, 0);
    // An arrow 100 wide at x 0: its head lines end at x 70 on the top and bottom edges.
    const QImage arrow = painted({shape(CDrawingObject::Arrow, QRect(0, 0, 100, 40), 0, clear, Qt::black)});
    QVERIFY(darkest(arrow, QPoint(70, 0)) < 160);
    QVERIFY(darkest(arrow, QPoint(70, 39)) < 160);
    // Halfway along the upper head line, which runs from about (70, 0) to the tip at the right end
    // of the middle row, near (100, 20).
    QVERIFY(darkest(arrow, QPoint(85, 10)) < 160);
    // Left of the head there must be nothing near the upper and lower edges; only the shaft along
    // the middle row continues.
    QCOMPARE(darkest(arrow, QPoint(60, 2)), 255);
    QCOMPARE(darkest(arrow, QPoint(60, 37)), 255);
    QVERIFY(darkest(arrow, QPoint(10, 20)) < 160);
    // One row more than the object's height of 40 is allowed, as a line end on the lower edge may
    // touch row 40.
    QVERIFY(unchangedOutside(arrow, QRect(0, 0, 100, 41)));

    // The line runs through the middle row; a cross adds the middle column.
    const QImage cross = painted({shape(CDrawingObject::Cross, QRect(100, 100, 60, 40), 0, clear, Qt::black)});
    // The centre of this rectangle is about (130, 120), so the probes sit near the left end of the
    // row and near the top and bottom of the column.
    QVERIFY(darkest(cross, QPoint(102, 120)) < 160);
    QVERIFY(darkest(cross, QPoint(130, 102)) < 160);
    QVERIFY(darkest(cross, QPoint(130, 138)) < 160);
    QCOMPARE(darkest(cross, QPoint(110, 105)), 255);

    // Line, cross and arrow fill their whole rectangle, frame included.
    const QImage line = painted({shape(CDrawingObject::Line, QRect(10, 10, 50, 20), 4, Qt::yellow, Qt::black)});
    // The opposite corners are both yellow in spite of the stroke of 4, where a rectangle object
    // would leave a white margin.
    QCOMPARE(line.pixel(10, 10), qRgb(255, 255, 0));
    QCOMPARE(line.pixel(59, 29), qRgb(255, 255, 0));
    QVERIFY(darkest(line, QPoint(35, 20)) < 60);
}

void TestDrawingTemplateRenderer::rotationTurnsClockwiseAboutTheCentre()
{
    // Transparent background, so the dark pixels found below can only come from the arrow's lines.
    const QColor clear(0, 0, 0, 0);
    CDrawingObjectData arrow = shape(CDrawingObject::Arrow, QRect(50, 90, 100, 20), 0, clear, Qt::black);
    arrow.rotation = 90;
    const QImage image = painted({arrow});
    // The centre (99, 99) stays; the tip on the right turns to the bottom, the head ends follow.
    QVERIFY(darkest(image, QPoint(98, 148)) < 160);
    // Before the turn this head end is at (120, 90), which is 21 right of and 9 above the centre.
    // Turned clockwise it lies 9 right and 21 below: (108, 120). The lower end at (120, 109) goes
    // to (89, 120) in the same way.
    QVERIFY(darkest(image, QPoint(108, 120)) < 160);
    QVERIFY(darkest(image, QPoint(89, 120)) < 160);
    QVERIFY(darkest(image, QPoint(98, 55)) < 160);
    // Here and at (60, 100) the shaft would lie if the rotation were ignored.
    QCOMPARE(darkest(image, QPoint(140, 100)), 255);
    QCOMPARE(darkest(image, QPoint(60, 100)), 255);

    // A text turns with its object.
    CDrawingObjectData text = shape(CDrawingObject::Text, QRect(40, 90, 120, 20), 0, Qt::white, clear);
    text.textColor = Qt::black;
    text.fontSize = 16;
    text.text = QStringLiteral("ROTATED");
    const QImage flat = painted({text});
    text.rotation = 90;
    const QImage turned = painted({text});
    const QRect flatInk = inkBox(flat, flat.rect(), White);
    const QRect turnedInk = inkBox(turned, turned.rect(), White);
    // The word is far wider than it is high, so comparing the sides of the ink box tells the two
    // directions apart without relying on exact glyph positions.
    QVERIFY(flatInk.width() > 2 * flatInk.height());
    QVERIFY(turnedInk.height() > 2 * turnedInk.width());
}

void TestDrawingTemplateRenderer::laterObjectsPaintOverEarlierOnes()
{
    const QColor clear(0, 0, 0, 0);
    const QImage image = painted({shape(CDrawingObject::Rectangle, QRect(10, 10, 50, 50), 0, Qt::red, clear),
                                  shape(CDrawingObject::Ellipse, QRect(10, 10, 50, 50), 0, Qt::blue, clear)});
    // The ellipse covers the middle but not the corners of the shared rectangle, so one image
    // shows both that it is on top and that the rectangle was painted.
    QCOMPARE(image.pixel(35, 35), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(11, 11), qRgb(255, 0, 0));
}

void TestDrawingTemplateRenderer::textWrapsAndStaysCentred()
{
    // The text is much longer than one line of this width at size 20, so it has to wrap to stay
    // inside.
    CDrawingObjectData text = shape(CDrawingObject::Text, QRect(20, 20, 160, 160), 3, QColor(0, 0, 128), Qt::red);
    text.textColor = Qt::white;
    text.fontSize = 20;
    text.text = QStringLiteral("Root intrusion at the joint of the lateral connection");
    const QImage image = painted({text});

    // The inset rectangle is (23, 23) with 154 x 154 pixels. The further 2 keep the inner half of
    // the 3-pixel pen out, which would otherwise count as ink.
    const QRect inset = drawingObjectRect(text, true).adjusted(2, 2, -2, -2);
    const QRect ink = inkBox(image, inset, qRgb(0, 0, 128));
    QVERIFY(!ink.isEmpty());
    // Several lines, each within the inset rectangle, centred both ways.
    QVERIFY2(ink.height() > 3 * 20, qPrintable(QStringLiteral("ink height %1").arg(ink.height())));
    // Glyph shapes and line spacing make the ink slightly uneven, hence a tolerance of a few
    // pixels, larger in height than in width.
    QVERIFY(qAbs(ink.center().x() - inset.center().x()) <= 4);
    QVERIFY(qAbs(ink.center().y() - inset.center().y()) <= 6);
    // The pen is centred on the inset edge at x 23 and 3 wide, so it covers column 22 completely.
    QCOMPARE(image.pixel(22, 100), qRgb(255, 0, 0));
}

void TestDrawingTemplateRenderer::dataFieldTexts()
{
    CDrawingObjectData field = shape(CDrawingObject::DynamicText, QRect(10, 10, 180, 40), 0, QColor(0, 0, 128),
                                     QColor(0, 0, 0, 0));
    field.textColor = Qt::white;
    field.fontSize = 24;
    field.field = CDrawingDynamicText::SurveyName;

    // A field without an entry shows its background and no text.
    const QImage empty = painted({field}, {{CDrawingDynamicText::ProjectName, QStringLiteral("North")}});
    QVERIFY(inkBox(empty, QRect(10, 10, 180, 40), qRgb(0, 0, 128)).isEmpty());
    QCOMPARE(empty.pixel(100, 30), qRgb(0, 0, 128));

    const QImage filled = painted({field}, {{CDrawingDynamicText::SurveyName, QStringLiteral("MH 12 - MH 13")}});
    const QRect ink = inkBox(filled, QRect(10, 10, 180, 40), qRgb(0, 0, 128));
    // Only a minimum size is asked for, since the exact extent depends on the font.
    QVERIFY(ink.width() > 60);
    QVERIFY(ink.height() > 10);
}

// The logo has twice the width of its height, so a picture stretched to fill the square would show
// at once.
void TestDrawingTemplateRenderer::imageIsScaledAndCentred()
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::green);
    const QString path = m_dir->filePath(QStringLiteral("logo.png"));
    QVERIFY(logo.save(path));

    CDrawingObjectData image = shape(CDrawingObject::Image, QRect(0, 0, 100, 100), 0, QColor(0, 0, 0, 0),
                                     QColor(0, 0, 0, 0));
    image.source = path;
    const QImage result = painted({image});
    // 40 x 20 fits 100 x 100 as 100 x 50, centred: rows 25 to 74.
    QCOMPARE(result.pixel(50, 24), White);
    QCOMPARE(result.pixel(50, 25), qRgb(0, 255, 0));
    QCOMPARE(result.pixel(0, 74), qRgb(0, 255, 0));
    QCOMPARE(result.pixel(50, 75), White);

    // With a frame the picture keeps clear of half the stroke inside the inset rectangle.
    image.strokeWidth = 10;
    image.strokeColor = Qt::black;
    image.backgroundColor = Qt::red;
    const QImage framed = painted({image});
    // Inset 10 on every side, then 5 more: 70 x 35 at (15, 32).
    QCOMPARE(framed.pixel(50, 40), qRgb(0, 255, 0));
    QCOMPARE(framed.pixel(50, 30), qRgb(255, 0, 0));
    QCOMPARE(framed.pixel(12, 50), qRgb(0, 0, 0));
    QCOMPARE(framed.pixel(16, 50), qRgb(0, 255, 0));
}

// Sources that exist but are no readable picture stand next to missing ones. Names are taken
// relative to m_dir unless they are absolute or empty.
void TestDrawingTemplateRenderer::imageThatDoesNotLoadDrawsNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("missing file") << "missing.png";
    QTest::newRow("not an image") << "notes.png";
    QTest::newRow("folder") << ".";
    QTest::newRow("pipe") << "pipe.png";
    // This device never ends, so a loader that tried to read it to the end would not return.
    QTest::newRow("device") << "/dev/zero";
    QTest::newRow("empty") << "";
}

void TestDrawingTemplateRenderer::imageThatDoesNotLoadDrawsNothing()
{
    QFETCH(QString, source);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("notes.png")), "no picture"));
    // Opening a pipe for reading normally blocks until somebody opens it for writing, which nobody
    // does here.
    QCOMPARE(mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);

    CDrawingObjectData image = shape(CDrawingObject::Image, QRect(10, 10, 100, 100), 4, Qt::red, Qt::black);
    // The empty source has to stay empty; joined with the folder it would become a path and no
    // longer test that case.
    image.source = source.isEmpty() || source.startsWith(QLatin1Char('/')) ? source : m_dir->filePath(source);
    QElapsedTimer timer;
    timer.start();
    const QImage result = painted({image});
    // Neither frame nor background; and a pipe is never opened, so nothing waits for a writer.
    QVERIFY(unchangedOutside(result, QRect()));
    // A generous bound: it is meant to catch waiting or endless reading, not to measure speed.
    QVERIFY(timer.elapsed() < 5000);
}

// The first three rows fail on the input, the others on the output. The format follows from the
// suffix of the output name, so an unknown or absent suffix is a failure.
void TestDrawingTemplateRenderer::renderFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("input not an image") << "garbage.jpg" << "out.jpg";
    QTest::newRow("input missing") << "missing.jpg" << "out.jpg";
    QTest::newRow("input is a pipe") << "pipe.jpg" << "out.jpg";
    QTest::newRow("output suffix unknown") << "photo.jpg" << "out.xyz";
    QTest::newRow("output without suffix") << "photo.jpg" << "out";
    QTest::newRow("output folder missing") << "photo.jpg" << "missing/out.jpg";
}

void TestDrawingTemplateRenderer::renderFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    // The suffix promises a JPEG, but the content is not one.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("garbage.jpg")), QByteArray(5000, 'g')));
    QVERIFY(generatedPhoto(64, 48).save(m_dir->filePath(QStringLiteral("photo.jpg")), "JPG", 90));
    QCOMPARE(mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);
    // Listed after the inputs are in place, so any new entry afterwards is an output that a failed
    // call left behind.
    const QStringList before = folderEntries(m_dir->path());
    const QByteArray photo = readFile(m_dir->filePath(QStringLiteral("photo.jpg")));

    const CDrawingObjectData rectangle = shape(CDrawingObject::Rectangle, QRect(1, 1, 10, 10), 0, Qt::red, Qt::red);
    QVERIFY(!renderDrawingTemplate(m_dir->filePath(input), m_dir->filePath(output), QVector<CDrawingObjectData>{rectangle},
                                   DynamicFieldData()));
    QCOMPARE(folderEntries(m_dir->path()), before);
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("photo.jpg"))), photo);
}

// Input and output are the same path, so the photo has to be read completely before it is
// replaced. PNG loses nothing, which allows exact colour checks on the saved file.
void TestDrawingTemplateRenderer::renderInPlace()
{
    const QString path = m_dir->filePath(QStringLiteral("photo.png"));
    QVERIFY(canvas(120, 80).save(path));
    const CDrawingObjectData rectangle =
        shape(CDrawingObject::Rectangle, QRect(10, 10, 20, 20), 0, Qt::red, QColor(0, 0, 0, 0));
    QVERIFY(renderDrawingTemplate(path, path, QVector<CDrawingObjectData>{rectangle}, DynamicFieldData()));
    const QImage stamped(path);
    QCOMPARE(stamped.size(), QSize(120, 80));
    QCOMPARE(stamped.pixel(20, 20), qRgb(255, 0, 0));
    QCOMPARE(stamped.pixel(40, 20), White);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("photo.png")});

    // The overload for the editor's objects paints the same.
    const QString other = m_dir->filePath(QStringLiteral("other.png"));
    // The input already carries the stamp. Painting the same opaque rectangle over it changes
    // nothing, so the result has to equal the first one.
    QVERIFY(renderDrawingTemplate(path, other, QVector<DrawingObjectPtr>{makeDrawingObject(rectangle)},
                                  DynamicFieldData()));
    QCOMPARE(QImage(other), stamped);
}

void TestDrawingTemplateRenderer::jpegKeepsQuality100AndComment()
{
    // A captured photo: JPEG at quality 100 with the headlines as its comment.
    const QString path = m_dir->filePath(QStringLiteral("2024-05-06_10-15_0001.jpg"));
    {
        // The writer goes out of scope at the end of this block and closes the file before it is
        // read again.
        QImageWriter writer(path);
        writer.setQuality(100);
        writer.setText(QStringLiteral("Description"), QStringLiteral("Gullyvane by Quelto"));
        QVERIFY(writer.write(generatedPhoto(320, 240)));
    }
    const QImage original(path);
    CDrawingObjectData field = shape(CDrawingObject::DynamicText, QRect(0, 0, 160, 30), 0, QColor(0, 0, 128),
                                     QColor(0, 0, 0, 0));
    field.textColor = Qt::white;
    field.fontSize = 20;
    field.field = CDrawingDynamicText::ProjectName;

    QVERIFY(renderDrawingTemplate(path, path, QVector<CDrawingObjectData>{field},
                                  {{CDrawingDynamicText::ProjectName, QStringLiteral("North")}}));
    // At quality 100 the JPEG library scales its quantization tables down to ones, so values above
    // 1 would reveal a lower quality setting.
    const QVector<int> tables = jpegQuantizationValues(readFile(path));
    QVERIFY(!tables.isEmpty());
    for (int value : tables)
        QCOMPARE(value, 1);
    QImageReader reader(path);
    QCOMPARE(reader.text(QStringLiteral("Description")), QStringLiteral("Gullyvane by Quelto"));

    // Stamping again and again wears the rest of the photo down no more than re-encoding at 100 does
    // (at the default quality the mean difference would exceed 2 after the first stamp).
    for (int i = 0; i < 4; ++i)
        QVERIFY(renderDrawingTemplate(path, path, QVector<CDrawingObjectData>{field}, DynamicFieldData()));
    // The field ends at row 29, but JPEG encodes in blocks of 8 or 16 rows, so its edge can affect
    // pixels up to row 31. Starting at row 40 keeps the comparison clear of that.
    const ImageDifference difference = compareImages(QImage(path), original, QRect(0, 40, 320, 200), 12);
    QVERIFY2(difference.mean < 1.0, qPrintable(QString::number(difference.mean)));
}

// Input and output are one file, so a failed save must not cost the user the original photo.
void TestDrawingTemplateRenderer::failedSaveKeepsThePhoto()
{
    const QString path = m_dir->filePath(QStringLiteral("photo.jpg"));
    QVERIFY(generatedPhoto(800, 600).save(path, "JPG", 100));
    const QByteArray photo = readFile(path);
    // The photo has to be well above the 16 KiB allowed below, otherwise the stamped copy might
    // fit and the save would succeed.
    QVERIFY(photo.size() > 64 * 1024);
    const CDrawingObjectData rectangle =
        shape(CDrawingObject::Rectangle, QRect(10, 10, 200, 200), 0, Qt::red, QColor(0, 0, 0, 0));
    {
        // The disk fills up while the stamped photo is written.
        GvTest::FileSizeLimit limit(16 * 1024);
        QVERIFY(limit.isActive());
        QVERIFY(!renderDrawingTemplate(path, path, QVector<CDrawingObjectData>{rectangle}, DynamicFieldData()));
    }
    QCOMPARE(readFile(path), photo);
    // An incomplete copy must not stay beside the photo either.
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("photo.jpg")});
}

// Provides main() for this test program; the .moc include below is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestDrawingTemplateRenderer)
#include "tst_drawingtemplaterenderer.moc"
