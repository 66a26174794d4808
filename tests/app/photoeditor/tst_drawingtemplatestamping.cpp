/*
 * Checks the stamping of drawing templates by comparing pixels. One generated photo is saved as a
 * JPEG before the tests, and for each built-in template a copy of it is stamped with
 * renderDrawingTemplate and loaded again. A second picture is painted from the same objects and
 * field values, and the two must agree near the stamp and over the whole photo. A reference with
 * its texts moved must then score clearly worse, which shows that the comparison notices a
 * misplacement.
 */
#include "drawingtemplate.h"
#include "drawingtemplaterenderer.h"
#include "drawingtemplateservice.h"
#include "photoeditorresources.h"
#include "photoeditortestsupport.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace PhotoEditorTest;

namespace {

const QSize PhotoSize(4000, 3000);

const DynamicFieldData Fields = {
    {CDrawingDynamicText::ProjectName, QStringLiteral("Riverside Sewer Renewal")},
    {CDrawingDynamicText::SurveyName, QStringLiteral("MH 12 - MH 13")},
    {CDrawingDynamicText::OperatorName, QStringLiteral("J. Doe")},
    {CDrawingDynamicText::InspectionDate, QStringLiteral("05/06/2024 10:15")},
};

// What a stamp must look like, drawn here with plain painter calls from the template's values:
// each text as a navy box with its white text centred and wrapped in Roboto at the font size, each
// logo scaled into its box keeping its proportions and centred.
QImage referenceStamp(const QImage &photo, const QVector<CDrawingObjectData> &objects, const QPoint &shift)
{
    // The conversion gives a separate image to paint on, so the caller's photo stays unstamped and
    // can serve for the shifted reference too.
    QImage reference = photo.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&reference);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    for (const CDrawingObjectData &object : objects) {
        const QRect box(object.x, object.y, object.width, object.height);
        if (object.type == CDrawingObject::Image) {
            const QImage logo(object.source);
            // A 200x100 logo in a 100x100 box shrinks to 100x50 and is drawn 25 pixels below the
            // top of the box.
            const QSize size = logo.size().scaled(box.size(), Qt::KeepAspectRatio);
            painter.drawImage(QPoint(box.x() + (box.width() - size.width()) / 2,
                                     box.y() + (box.height() - size.height()) / 2),
                              logo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            continue;
        }
        painter.fillRect(box, object.backgroundColor);
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(object.fontSize);
        painter.setFont(font);
        painter.setPen(object.textColor);
        const QString text = object.type == CDrawingObject::Text ? object.text : Fields.value(object.field);
        // Only the text moves by the shift. Boxes and logos stay, so a shifted reference differs
        // from the unshifted one in its letters alone.
        painter.drawText(box.translated(shift), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    return reference;
}

QRect objectsBounds(const QVector<CDrawingObjectData> &objects)
{
    // Uniting with a null rectangle gives the other one, so the first object sets the bounds
    // without pulling in the origin.
    QRect bounds;
    for (const CDrawingObjectData &object : objects)
        bounds |= QRect(object.x, object.y, object.width, object.height);
    return bounds;
}

} // namespace

// Every built-in template stamped onto a camera-sized JPEG, checked against a reference drawn here.
class TestDrawingTemplateStamping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stampBuiltIn_data();
    void stampBuiltIn();

private:
    QTemporaryDir m_dir;
    QString m_photo;
};

void TestDrawingTemplateStamping::initTestCase()
{
    // Both the renderer and the reference need Roboto; without it Qt would substitute another
    // font.
    QVERIFY(registerRobotoFonts());
    initPhotoEditorResources();
    QVERIFY(m_dir.isValid());
    m_photo = m_dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(generatedPhoto(PhotoSize.width(), PhotoSize.height()).save(m_photo, "JPG", 100));
}

void TestDrawingTemplateStamping::stampBuiltIn_data()
{
    QTest::addColumn<QString>("resource");
    for (const auto &builtIn : CDrawingTemplateService::builtInTemplates())
        QTest::newRow(qPrintable(builtIn.first)) << builtIn.second;
}

void TestDrawingTemplateStamping::stampBuiltIn()
{
    QFETCH(QString, resource);
    CDrawingTemplateReader reader;
    const DrawingTemplateDataPtr drawingTemplate = reader.readData(resource, false);
    QVERIFY(drawingTemplate);

    const QString stampedPath = m_dir.filePath(QFileInfo(resource).completeBaseName() + QStringLiteral(".jpg"));
    // QFile::copy does not overwrite, so a leftover file would make it fail.
    QFile::remove(stampedPath);
    QVERIFY(QFile::copy(m_photo, stampedPath));
    // Source and target are the same path, so this covers stamping a photo in place.
    QVERIFY(renderDrawingTemplate(stampedPath, stampedPath, drawingTemplate->objects, Fields));

    // Loading the saved JPEG, not the generated picture, gives the reference the same compression
    // loss that the stamp started from.
    const QImage photo(m_photo);
    const QImage stamped(stampedPath);
    QCOMPARE(stamped.size(), PhotoSize);

    const QRect bounds = objectsBounds(drawingTemplate->objects).intersected(stamped.rect());
    // The margin of 20 pixels also catches paint just outside the objects; the intersection keeps
    // the area within the photo when a stamp touches its edge.
    const QRect area = bounds.adjusted(-20, -20, 20, 20).intersected(stamped.rect());
    const QImage reference = referenceStamp(photo, drawingTemplate->objects, QPoint());

    // JPEG at quality 100 leaves a small error, largest at the letters' edges.
    const ImageDifference inside = compareImages(stamped, reference, area, 48);
    QVERIFY2(inside.mean < 1.5 && inside.outliers < 0.002,
             qPrintable(QStringLiteral("mean %1, outliers %2").arg(inside.mean).arg(inside.outliers)));
    // The rest of the photo is only re-encoded.
    const ImageDifference whole = compareImages(stamped, reference, stamped.rect(), 48);
    QVERIFY2(whole.mean < 1.0 && whole.outliers < 0.0005,
             qPrintable(QStringLiteral("mean %1, outliers %2").arg(whole.mean).arg(whole.outliers)));

    // The tolerance is tight enough to see texts two pixels off their place.
    const QImage shifted = referenceStamp(photo, drawingTemplate->objects, QPoint(2, 0));
    const ImageDifference misplaced = compareImages(stamped, shifted, area, 48);
    // With inside outliers of 0.001 the shifted ones must exceed 0.003. The added 0.001 keeps the
    // check meaningful when the inside value is zero.
    QVERIFY2(misplaced.outliers > 2 * inside.outliers + 0.001,
             qPrintable(QStringLiteral("shifted outliers %1").arg(misplaced.outliers)));

    qInfo("difference near the stamp: mean %.3f, outliers %.5f (shifted texts: %.5f); whole photo: mean %.3f",
          inside.mean, inside.outliers, misplaced.outliers, whole.mean);

    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(stamped.copy(area).save(folder + QStringLiteral("/drawingtemplate-") +
                                    QFileInfo(resource).completeBaseName() + QStringLiteral(".png")));
}

QTEST_MAIN(TestDrawingTemplateStamping)
#include "tst_drawingtemplatestamping.moc"
