/*
 * Checks the drawing objects of the photo editor: which class the factory makes for a type number,
 * what a new object holds, when its properties signal and how its values survive a trip through
 * CDrawingObjectData. It also checks the two functions that compute the size of an image or text
 * object. Objects are mostly made by the global makeDrawingObject(), which returns a shared
 * pointer, null for an unknown type. The text sizes depend on the fonts, so initTestCase() must
 * have registered them before the other tests run.
 */
#include "drawingobjects.h"
#include "photoeditorresources.h"
#include "photoeditortestsupport.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace PhotoEditorTest;

Q_DECLARE_METATYPE(CDrawingObject::Type)

class TestDrawingObjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void makeDrawingObject_data();
    void makeDrawingObject();
    void newObjectsKeepTheirDefaults();
    void settersSignalOnlyChanges_data();
    void settersSignalOnlyChanges();
    void rotationIsTruncatedTowardZero_data();
    void rotationIsTruncatedTowardZero();
    void imageSourceReadsAsFileUrl();
    void imageObjectSize_data();
    void imageObjectSize();
    void textObjectSize_data();
    void textObjectSize();
    void valuesRoundTrip_data();
    void valuesRoundTrip();

private:
    // One folder serves all tests and data rows and is removed with the test object, so files
    // written by one row are still there for the next.
    QTemporaryDir m_dir;
};

void TestDrawingObjects::initTestCase()
{
    QVERIFY(registerRobotoFonts());
    initPhotoEditorResources();
    // QFontInfo names the font really in use, while QFont only repeats the request. If Roboto were
    // replaced by another font, the test would stop here instead of measuring text with the wrong
    // one.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Roboto"))).family(), QStringLiteral("Roboto"));
    QVERIFY(m_dir.isValid());
}

// Fixes the number of each type as well as its class, so reordering the enum makes rows fail. 0, 9
// and -1 lie outside the types that can be made and must give null.
void TestDrawingObjects::makeDrawingObject_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("0 invalid") << 0 << QString();
    QTest::newRow("1 image") << 1 << "CDrawingImage";
    QTest::newRow("2 text") << 2 << "CDrawingText";
    QTest::newRow("3 rectangle") << 3 << "CDrawingRectangle";
    QTest::newRow("4 ellipse") << 4 << "CDrawingEllipse";
    QTest::newRow("5 line") << 5 << "CDrawingLine";
    QTest::newRow("6 cross") << 6 << "CDrawingCross";
    QTest::newRow("7 arrow") << 7 << "CDrawingArrow";
    QTest::newRow("8 dynamic text") << 8 << "CDrawingDynamicText";
    QTest::newRow("9 unknown") << 9 << QString();
    QTest::newRow("-1 unknown") << -1 << QString();
}

void TestDrawingObjects::makeDrawingObject()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    // The leading colons are needed: inside this class the plain name means the test function,
    // which hides the factory.
    const DrawingObjectPtr object = ::makeDrawingObject(static_cast<CDrawingObject::Type>(type), 7, 10, 20, 30, 40,
                                                        15, Qt::red, Qt::blue, 3);
    if (className.isEmpty()) {
        QVERIFY(!object);
        return;
    }
    QVERIFY(object);
    // The meta-object gives the name of the real class only if that class has its own Q_OBJECT
    // macro; without it, the name of the base class would appear here.
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    QCOMPARE(int(object->type()), type);
    QCOMPARE(object->id(), 7);
    QCOMPARE(QRect(object->x(), object->y(), object->width(), object->height()), QRect(10, 20, 30, 40));
    QCOMPARE(object->rotation(), 15);
    QCOMPARE(object->backgroundColor(), QColor(Qt::red));
    QCOMPARE(object->strokeColor(), QColor(Qt::blue));
    QCOMPARE(object->strokeWidth(), 3);
    // Every object lives in a shared pointer, so QML's raw pointer leads back to the owner.
    QCOMPARE(object->shared_from_this(), object);
}

// Covers the values that the factory's arguments do not set. They start out empty or invalid and
// are not derived from the arguments: the text colour is invalid although a black stroke colour is
// passed.
void TestDrawingObjects::newObjectsKeepTheirDefaults()
{
    const auto dynamicText = std::dynamic_pointer_cast<CDrawingDynamicText>(
        ::makeDrawingObject(CDrawingObject::DynamicText, -1, 0, 0, 10, 10, 0, Qt::white, Qt::black, 0));
    // The cast gives null if the factory made another class, so this check has to come before the
    // first use of the pointer.
    QVERIFY(dynamicText);
    QCOMPARE(dynamicText->field(), CDrawingDynamicText::Invalid);
    QCOMPARE(dynamicText->fontSize(), 0);
    QVERIFY(!dynamicText->textColor().isValid());

    const auto text = std::dynamic_pointer_cast<CDrawingText>(
        ::makeDrawingObject(CDrawingObject::Text, -1, 0, 0, 10, 10, 0, Qt::white, Qt::black, 0));
    QVERIFY(text);
    QVERIFY(!text->textColor().isValid());
    QVERIFY(text->text().isEmpty());

    const auto image = std::dynamic_pointer_cast<CDrawingImage>(
        ::makeDrawingObject(CDrawingObject::Image, -1, 0, 0, 10, 10, 0, Qt::white, Qt::black, 0));
    QVERIFY(image);
    QVERIFY(image->source().isEmpty());
}

// The value under equal must be what the object already holds after construction, and type must
// name a class that has the property. A row for a new property needs both.
void TestDrawingObjects::settersSignalOnlyChanges_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("equal");
    QTest::addColumn<QVariant>("different");
    // The object starts at x 10, y 20, 30 x 40, rotation 15, red on blue, stroke 3.
    QTest::newRow("x") << 3 << QByteArray("x") << QVariant(10) << QVariant(11);
    QTest::newRow("y") << 3 << QByteArray("y") << QVariant(20) << QVariant(-20);
    QTest::newRow("width") << 3 << QByteArray("width") << QVariant(30) << QVariant(31);
    QTest::newRow("height") << 3 << QByteArray("height") << QVariant(40) << QVariant(0);
    QTest::newRow("rotation") << 3 << QByteArray("rotation") << QVariant(15) << QVariant(90);
    QTest::newRow("strokeWidth") << 3 << QByteArray("strokeWidth") << QVariant(3) << QVariant(0);
    // The two reds differ in alpha alone, 255 against 128, and that has to count as a change.
    QTest::newRow("backgroundColor") << 3 << QByteArray("backgroundColor") << QVariant(QColor(255, 0, 0))
                                     << QVariant(QColor(255, 0, 0, 128));
    // The same blue as Qt::blue, written another way: colours are compared by value, so setting it
    // must stay silent.
    QTest::newRow("strokeColor") << 3 << QByteArray("strokeColor") << QVariant(QColor(QStringLiteral("#0000ff")))
                                 << QVariant(QColor(Qt::green));
    QTest::newRow("textColor") << 2 << QByteArray("textColor") << QVariant(QColor()) << QVariant(QColor(Qt::white));
    QTest::newRow("fontSize") << 8 << QByteArray("fontSize") << QVariant(0) << QVariant(24);
    QTest::newRow("text") << 2 << QByteArray("text") << QVariant(QString()) << QVariant(QStringLiteral("MH 12"));
    QTest::newRow("field") << 8 << QByteArray("field") << QVariant::fromValue(CDrawingDynamicText::Invalid)
                           << QVariant::fromValue(CDrawingDynamicText::SurveyName);
    QTest::newRow("source") << 1 << QByteArray("source") << QVariant(QString()) << QVariant(QStringLiteral("/a.png"));
}

// Sets each value by property name, as QML would. For x the steps are 10, 11 and 11 again, and the
// signal count goes 0, 1, 1. A setter that signals without a change could keep QML bindings
// re-evaluating for nothing.
void TestDrawingObjects::settersSignalOnlyChanges()
{
    QFETCH(int, type);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, equal);
    QFETCH(QVariant, different);
    const DrawingObjectPtr object = ::makeDrawingObject(static_cast<CDrawingObject::Type>(type), 1, 10, 20, 30, 40,
                                                        15, Qt::red, Qt::blue, 3);
    const QMetaProperty meta = object->metaObject()->property(object->metaObject()->indexOfProperty(property.constData()));
    // An unknown name gives index -1 and an invalid property, so a misspelt row fails here.
    QVERIFY(meta.isValid());
    QVERIFY(meta.hasNotifySignal());
    QSignalSpy changed(object.get(), meta.notifySignal());

    // setProperty() returns true when the property is declared and accepts the value. It does not
    // tell whether the value changed; only the spy does.
    QVERIFY(object->setProperty(property.constData(), equal));
    QCOMPARE(changed.count(), 0);
    QVERIFY(object->setProperty(property.constData(), different));
    QCOMPARE(changed.count(), 1);
    QVERIFY(object->setProperty(property.constData(), different));
    QCOMPARE(changed.count(), 1);
}

// The rows tell truncation from its alternatives: rounding would turn 44.9 into 45 and 359.5 into
// 360, and rounding down would turn -44.9 into -45.
void TestDrawingObjects::rotationIsTruncatedTowardZero_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<int>("stored");
    QTest::newRow("44.9") << 44.9 << 44;
    QTest::newRow("-44.9") << -44.9 << -44;
    QTest::newRow("0.99") << 0.99 << 0;
    QTest::newRow("359.5") << 359.5 << 359;
}

void TestDrawingObjects::rotationIsTruncatedTowardZero()
{
    QFETCH(double, rotation);
    QFETCH(int, stored);
    // Built directly, so the fraction is handed to the constructor itself. An object on the stack
    // has no owning shared pointer, so shared_from_this() must not be called on it.
    const CDrawingRectangle rectangle(-1, 0, 0, 10, 10, rotation, Qt::white, Qt::black, 0);
    QCOMPARE(rectangle.rotation(), stored);
    const CDrawingText text(-1, 0, 0, 10, 10, rotation, Qt::white, Qt::black, 0);
    QCOMPARE(text.rotation(), stored);
}

// C++ callers get the plain path from source(), while the property read by QML gives a file URL.
// The file need not exist, as only the text is converted.
void TestDrawingObjects::imageSourceReadsAsFileUrl()
{
    CDrawingImage image(-1, 0, 0, 10, 10, 0, Qt::white, Qt::black, 0);
    // The space and the # test the encoding: a bare # would start the URL's fragment, and
    // toLocalFile() would lose the end of the name.
    const QString path = m_dir.filePath(QStringLiteral("logo folder/Logo #1.png"));
    image.setSource(path);
    QCOMPARE(image.source(), path);
    const QString url = image.property("source").toString();
    QVERIFY(url.startsWith(QStringLiteral("file://")));
    QCOMPARE(QUrl(url).toLocalFile(), path);
}

void TestDrawingObjects::imageObjectSize_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("strokeWidth");
    QTest::addColumn<QSize>("expected");

    // Read from the graphic instead of being written down as numbers, so the rows stay right when
    // the graphic is replaced. Without a valid size, the last two rows would compare against
    // nothing useful.
    const QSize broken = QImageReader(BrokenImageSource).size();
    QVERIFY2(broken.isValid() && !broken.isEmpty(), "the broken-image graphic has a size");

    // No source means no size at all: the frame of 5 is not added, so the result is 0 x 0 and not
    // 10 x 10.
    QTest::newRow("empty source") << QString() << 5 << QSize(0, 0);
    QTest::newRow("photo") << QStringLiteral("logo.png") << 0 << QSize(30, 20);
    // The frame lies on both sides, so a width of 2 adds 4 each way: 30 x 20 becomes 34 x 24.
    QTest::newRow("photo with frame") << QStringLiteral("logo.png") << 2 << QSize(34, 24);
    // A file that cannot be read takes the size of the broken-image graphic, with the frame added
    // as for a photo: 2 * 3 = 6 each way.
    QTest::newRow("missing file") << QStringLiteral("missing.png") << 3 << broken + QSize(6, 6);
    QTest::newRow("not an image") << QStringLiteral("notes.png") << 0 << broken;
}

void TestDrawingObjects::imageObjectSize()
{
    QFETCH(QString, fileName);
    QFETCH(int, strokeWidth);
    QFETCH(QSize, expected);
    QImage logo(30, 20, QImage::Format_ARGB32);
    logo.fill(Qt::green);
    QVERIFY(logo.save(m_dir.filePath(QStringLiteral("logo.png"))));
    // The suffix promises a picture but the content is plain text, so the size has to come from
    // reading the file and not from its name.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("notes.png")), "no picture in here"));

    const QString source = fileName.isEmpty() ? QString() : m_dir.filePath(fileName);
    QCOMPARE(computeImageObjectSize(source, strokeWidth), expected);
}

// The expected size depends on font measurements, so a row only says which of two sizes must come
// back: the one the text needs or the current one.
void TestDrawingObjects::textObjectSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("current");
    QTest::addColumn<int>("strokeWidth");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("expectation");

    // A size of -1 x -1 stands for an object that has none yet; it is smaller than any text, so
    // the needed size is taken.
    QTest::newRow("new object") << "Root intrusion" << QSize(-1, -1) << 2 << 32 << "needed";
    QTest::newRow("large enough stays") << "MH 12" << QSize(500, 500) << 2 << 24 << "current";
    // If one side is too small, both are replaced, not just that one: the width of 1000 is given
    // up as well. An implementation taking the larger value of each side would fail here.
    QTest::newRow("too low grows both") << "MH 12" << QSize(1000, 1) << 0 << 24 << "needed";
    QTest::newRow("too narrow grows both") << "A long remark on the joint" << QSize(10, 1000) << 4 << 24
                                           << "needed";
    QTest::newRow("frame counts twice") << "x" << QSize(-1, -1) << 8 << 48 << "needed";
}

// Measures the text on its own with the same font and adds the frame on both sides; a stroke of 8
// makes the object 16 wider and 16 higher than the text.
void TestDrawingObjects::textObjectSize()
{
    QFETCH(QString, text);
    QFETCH(QSize, current);
    QFETCH(int, strokeWidth);
    QFETCH(int, fontSize);
    QFETCH(QString, expectation);

    QFont font(QStringLiteral("Roboto"));
    // The font size is in pixels, not points, so the measured size does not depend on the screen's
    // resolution.
    font.setPixelSize(fontSize);
    const QSize measured = QFontMetrics(font).size(Qt::TextSingleLine, text);
    QVERIFY(measured.width() > 0 && measured.height() > 0);
    const QSize needed = measured + QSize(2 * strokeWidth, 2 * strokeWidth);

    const QSize result = computeTextObjectSize(text, current, strokeWidth, fontSize);
    QCOMPARE(result, expectation == QLatin1String("needed") ? needed : current);
}

void TestDrawingObjects::valuesRoundTrip_data()
{
    QTest::addColumn<int>("type");
    for (int type = 1; type <= 8; ++type)
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << type;
}

// The values are chosen so that a lost sign, alpha channel or default shows up: x and rotation are
// negative, the background is partly transparent and the stroke fully so.
void TestDrawingObjects::valuesRoundTrip()
{
    QFETCH(int, type);
    CDrawingObjectData data;
    data.type = static_cast<CDrawingObject::Type>(type);
    data.id = 6;
    data.x = -5;
    data.y = 1445;
    data.width = 256;
    data.height = 57;
    data.rotation = -30;
    data.backgroundColor = QColor(0, 0, 128, 200);
    data.strokeColor = QColor(0, 0, 0, 0);
    data.strokeWidth = 4;
    // Values that belong to certain types are filled only for those. For the other types they keep
    // their defaults, and these have to come back unchanged too.
    if (type == CDrawingObject::Text || type == CDrawingObject::DynamicText) {
        data.textColor = QColor(Qt::white);
        data.fontSize = 48;
    }
    if (type == CDrawingObject::Text)
        data.text = QStringLiteral("Rillcam <by> & \"Halvorstead\"");
    if (type == CDrawingObject::DynamicText)
        data.field = CDrawingDynamicText::InspectionDate;
    if (type == CDrawingObject::Image)
        data.source = QStringLiteral(":/graphics/logos/RillcamLogo.png");

    const DrawingObjectPtr object = ::makeDrawingObject(data);
    QVERIFY(object);
    QCOMPARE(object->id(), 6);
    // Compares the whole structure at once, so a new member is covered only if its operator==
    // includes it. A failure here does not tell which value differs.
    QVERIFY(drawingObjectData(*object) == data);
}

// Fonts and font metrics need a GUI application object, so the variant without a GUI would not do
// here.
QTEST_MAIN(TestDrawingObjects)
#include "tst_drawingobjects.moc"
