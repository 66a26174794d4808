/*
 * Checks that drawing template files survive writing and reading, and that faulty ones are refused
 * with the right error. Data goes through writeDrawingTemplateFile into a temporary folder, comes
 * back through CDrawingTemplateReader and is compared as plain CDrawingObjectData; other tests
 * hand the reader XML built by the helpers here. The reader's second argument chooses between a
 * full read (false) and a scan for the name alone (true), and several tests run both over one
 * file. Qt Test calls a _data function before init, so m_dir is null there and exists only around
 * a test body.
 */
#include "drawingtemplate.h"
#include "drawingtemplateservice.h"
#include "photoeditorresources.h"
#include "photoeditortestsupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

using namespace PhotoEditorTest;

namespace {

// everyTypeRoundTrips also uses this as the expected start of a written file, so it has to match
// the writer's declaration byte for byte, line break included.
const QByteArray Header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds one object element with fixed geometry and colours. extra goes in last, so a property
// repeated there, such as a second x, comes after the standard one.
QByteArray objectXml(const QByteArray &type, const QByteArray &id, const QByteArray &extra = QByteArray())
{
    QByteArray xml = "<object>";
    // Null and empty differ here: QByteArray() leaves the element out, which the "missing type"
    // row needs, while an empty but non-null value would write an element without text.
    if (!type.isNull())
        xml += "<type>" + type + "</type>";
    if (!id.isNull())
        xml += "<id>" + id + "</id>";
    xml += "<x>1</x><y>2</y><width>30</width><height>40</height><rotation>0</rotation>"
           "<background-color>#ff000080</background-color><stroke-color>#00000000</stroke-color>"
           "<stroke-width>0</stroke-width>"
           + extra + "</object>";
    return xml;
}

// versionAttribute brings its own leading space, so passing an empty array gives a plain
// <template> tag. name and objects are inserted unescaped; a caller has to write &amp; itself, as
// lenientValues does.
QByteArray templateXml(const QByteArray &objects, const QByteArray &name = "Site",
                       const QByteArray &versionAttribute = " version=\"1\"")
{
    return Header + "<template" + versionAttribute + "><name>" + name + "</name><objects>" + objects
           + "</objects></template>\n";
}

// Derives the common properties from the id, so that a swapped or lost property shows up in a
// comparison. For id 2: x 17, y 14, size 102 x 22, rotation -15, stroke width 2. Text, source,
// field and font size keep their defaults.
CDrawingObjectData object(CDrawingObject::Type type, int id)
{
    CDrawingObjectData data;
    data.type = type;
    data.id = id;
    data.x = 10 * id - 3;
    data.y = 7 * id;
    data.width = 100 + id;
    data.height = 20 + id;
    data.rotation = id * 15 - 45;
    // The channels have to stay within 0 to 255 for the colour to be valid: red allows ids up to
    // 25. Id 2 gives red 20, blue 128 and alpha 253.
    data.backgroundColor = QColor(10 * id, 0, 128, 255 - id);
    // The alpha wraps instead of overflowing: id 14 gives 280 % 256 = 24.
    data.strokeColor = QColor(0, 200, 10 * id, (id * 20) % 256);
    data.strokeWidth = id % 4;
    return data;
}

} // namespace

// A test with a _data partner runs once per row, each time between its own init and cleanup, so
// rows can reuse a file name such as t.xml without seeing each other's files.
class TestDrawingTemplateFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void vocabulary_data();
    void vocabulary();
    void builtInContent_data();
    void builtInContent();
    void builtInRoundTrip_data();
    void builtInRoundTrip();
    void everyTypeRoundTrips();
    void emptyTemplates();
    void malformedFiles_data();
    void malformedFiles();
    void lenientValues();
    void missingFile();
    void writeFailures_data();
    void writeFailures();
    void failedOverwriteKeepsOldFile_data();
    void failedOverwriteKeepsOldFile();

private:
    // Owned by the fixture: created in init and deleted in cleanup, which also removes the folder
    // and its files from disk.
    QTemporaryDir *m_dir = nullptr;
};

// Runs once before the other slots, so the built-in templates and logos can be opened under their
// ":/" paths by the tests that follow.
void TestDrawingTemplateFile::initTestCase()
{
    initPhotoEditorResources();
}

void TestDrawingTemplateFile::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestDrawingTemplateFile::cleanup()
{
    delete m_dir;
    // Cleared so that no dangling pointer is left between two tests.
    m_dir = nullptr;
}

// Each row ties a number to its spelling in the file. The numbers are array positions plus one, so
// the order of the three arrays is part of what is tested: "rectangle" at index 2 has to be type
// 3.
void TestDrawingTemplateFile::vocabulary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    const char *types[] = {"image", "text", "rectangle", "ellipse", "line", "cross", "arrow", "dynamic-text"};
    for (int i = 0; i < 8; ++i)
        QTest::newRow(types[i]) << "type" << i + 1 << QString::fromLatin1(types[i]);
    const char *fields[] = {"project-name", "survey-name", "operator-name", "inspection-date", "inspection-time"};
    for (int i = 0; i < 5; ++i)
        QTest::newRow(fields[i]) << "field" << i + 1 << QString::fromLatin1(fields[i]);
    // One step below and one above each range. These values have no name, so the expected text is
    // empty and vocabulary() skips the way back from name to number.
    QTest::newRow("type 0") << "type" << 0 << QString();
    QTest::newRow("type 9") << "type" << 9 << QString();
    QTest::newRow("field 0") << "field" << 0 << QString();
    QTest::newRow("field 6") << "field" << 6 << QString();
    const char *properties[] = {"type", "id", "x", "y", "width", "height", "rotation", "background-color",
                                "stroke-color", "stroke-width", "text-color", "font-size", "text", "source",
                                "field"};
    // The "property" prefix keeps the row names apart, because "text" is both an object type and a
    // property.
    for (int i = 0; i < 15; ++i)
        QTest::newRow(qPrintable(QStringLiteral("property %1").arg(QLatin1String(properties[i]))))
            << "property" << i + 1 << QString::fromLatin1(properties[i]);
}

// Types and fields are checked in both directions, properties only from name to code. The casts
// may produce values outside the enumeration, for which the name functions have to return an empty
// string.
void TestDrawingTemplateFile::vocabulary()
{
    QFETCH(QString, kind);
    QFETCH(int, value);
    QFETCH(QString, text);
    if (kind == QLatin1String("type")) {
        QCOMPARE(drawingObjectTypeName(static_cast<CDrawingObject::Type>(value)), text);
        if (!text.isEmpty())
            QCOMPARE(int(drawingObjectTypeFromName(text)), value);
    } else if (kind == QLatin1String("field")) {
        QCOMPARE(dynamicFieldName(static_cast<CDrawingDynamicText::Field>(value)), text);
        if (!text.isEmpty())
            QCOMPARE(int(dynamicFieldFromName(text)), value);
    } else {
        QCOMPARE(drawingObjectPropertyCode(text), value);
    }
    // Anything else, letter case included, maps to 0.
    const QString other = text.toUpper() + QStringLiteral("-Q");
    QCOMPARE(int(drawingObjectTypeFromName(other)), 0);
    QCOMPARE(int(dynamicFieldFromName(other)), 0);
    QCOMPARE(drawingObjectPropertyCode(other), 0);
}

// Lists the expected content of the built-in templates: one font size for all texts, then the
// rectangles of the logo, the title and the three data fields. A null logo rectangle, as for
// Burrow Helm, means that the template has no image object.
void TestDrawingTemplateFile::builtInContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QRect>("logo");
    QTest::addColumn<QString>("logoSource");
    QTest::addColumn<QRect>("title");
    QTest::addColumn<QString>("titleText");
    QTest::addColumn<QRect>("projectName");
    QTest::addColumn<QRect>("surveyName");
    QTest::addColumn<QRect>("inspectionDate");

    const QString rillcam = QStringLiteral(":/graphics/logos/RillcamLogo.png");
    const QString peerscope = QStringLiteral(":/graphics/logos/PeerscopeLogo.png");
    QTest::newRow("Burrow Helm") << "Burrow Helm" << ":/drawingtemplates/Burrowhelm.xml" << 12 << QRect()
                                 << QString() << QRect(4, 4, 174, 22) << "Burrow Helm by Kestro"
                                 << QRect(4, 550, 137, 22) << QRect(240, 550, 240, 22) << QRect(624, 550, 92, 22);
    QTest::newRow("Rillcam photo") << "Rillcam Photo (2016x1512)" << ":/drawingtemplates/RillcamOriginalPhoto.xml"
                                   << 48 << QRect(1421, 10, 585, 221) << rillcam << QRect(10, 10, 497, 57)
                                   << "Rillcam by Halvorstead" << QRect(10, 1445, 453, 57)
                                   << QRect(777, 1445, 462, 57) << QRect(1750, 1445, 256, 57);
    QTest::newRow("Rillcam 720p") << "Rillcam Video > Photo (720p)"
                                  << ":/drawingtemplates/RillcamPhotoFromVideo720p.xml" << 32
                                  << QRect(1010, 7, 265, 100) << rillcam << QRect(7, 7, 333, 38)
                                  << "Rillcam by Halvorstead" << QRect(7, 675, 302, 38) << QRect(486, 675, 307, 38)
                                  << QRect(1090, 675, 184, 38);
    QTest::newRow("Rillcam 1080p") << "Rillcam Video > Photo (1080p)"
                                   << ":/drawingtemplates/RillcamPhotoFromVideo1080p.xml" << 48
                                   << QRect(1515, 10, 395, 149) << rillcam << QRect(10, 10, 501, 57)
                                   << "Rillcam by Halvorstead" << QRect(10, 1013, 453, 57)
                                   << QRect(730, 1013, 460, 57) << QRect(1634, 1013, 276, 57);
    QTest::newRow("Rillcam 1440p") << "Rillcam Video > Photo (1440p)"
                                   << ":/drawingtemplates/RillcamPhotoFromVideo1440p.xml" << 48
                                   << QRect(1515, 10, 395, 149) << rillcam << QRect(10, 10, 501, 57)
                                   << "Rillcam by Halvorstead" << QRect(10, 1373, 453, 57)
                                   << QRect(730, 1373, 460, 57) << QRect(1634, 1373, 276, 57);
    QTest::newRow("Peerscope 720p") << "Peerscope (720p)" << ":/drawingtemplates/Peerscope720p.xml" << 24
                                    << QRect(875, 6, 399, 93) << peerscope << QRect(6, 6, 320, 44)
                                    << "Peerscope by Halvorstead" << QRect(6, 670, 300, 44)
                                    << QRect(440, 670, 400, 44) << QRect(998, 670, 276, 44);
    QTest::newRow("Peerscope 1080p") << "Peerscope (1080p)" << ":/drawingtemplates/Peerscope1080p.xml" << 48
                                     << QRect(1331, 10, 579, 135) << peerscope << QRect(10, 10, 572, 57)
                                     << "Peerscope by Halvorstead" << QRect(10, 1013, 453, 57)
                                     << QRect(730, 1013, 460, 57) << QRect(1634, 1013, 276, 57);
}

// Builds the expected objects from the row and compares them one by one with those read from the
// resource. Order counts as well as content, since objects are matched by index.
void TestDrawingTemplateFile::builtInContent()
{
    QFETCH(QString, name);
    QFETCH(QString, resource);
    QFETCH(int, fontSize);
    QFETCH(QRect, logo);
    QFETCH(QString, logoSource);
    QFETCH(QRect, title);
    QFETCH(QString, titleText);
    QFETCH(QRect, projectName);
    QFETCH(QRect, surveyName);
    QFETCH(QRect, inspectionDate);

    // The service seeds exactly this resource under this name.
    bool seeded = false;
    for (const auto &builtIn : CDrawingTemplateService::builtInTemplates())
        seeded = seeded || (builtIn.first == name && builtIn.second == resource);
    QVERIFY(seeded);

    CDrawingTemplateReader reader;
    const DrawingTemplateDataPtr read = reader.readData(resource, false);
    QVERIFY2(read, qPrintable(QStringLiteral("error %1").arg(reader.error())));
    QCOMPARE(read->name, name);

    QVector<CDrawingObjectData> expected;
    // Appends an object with the look shared by the built-ins and returns a reference to it in the
    // vector. The next append may reallocate the storage, so a caller must be done with the
    // reference before calling add again.
    auto add = [&](CDrawingObject::Type type, int id, const QRect &rect) -> CDrawingObjectData & {
        CDrawingObjectData data;
        data.type = type;
        data.id = id;
        data.x = rect.x();
        data.y = rect.y();
        data.width = rect.width();
        data.height = rect.height();
        // Transparent black is a valid colour and is not equal to an unset QColor(), so it has to
        // be set explicitly for the comparison to hold.
        data.strokeColor = QColor(0, 0, 0, 0);
        data.backgroundColor = QColor(0, 0, 128);
        // An image carries no text properties; its text colour has to stay unset and its font size
        // at the default.
        if (type != CDrawingObject::Image) {
            data.textColor = QColor(Qt::white);
            data.fontSize = fontSize;
        }
        expected.append(data);
        return expected.last();
    };
    // Without a logo the ids still start at 1 for the title, so Burrow Helm yields four objects
    // and the others five, with id 0 kept for the image.
    if (!logo.isNull()) {
        CDrawingObjectData &image = add(CDrawingObject::Image, 0, logo);
        image.backgroundColor = QColor(0, 0, 0, 0);
        image.source = logoSource;
        QVERIFY2(!QImage(logoSource).isNull(), "the logo is among the resources");
    }
    add(CDrawingObject::Text, 1, title).text = titleText;
    add(CDrawingObject::DynamicText, 2, projectName).field = CDrawingDynamicText::ProjectName;
    add(CDrawingObject::DynamicText, 3, surveyName).field = CDrawingDynamicText::SurveyName;
    // The id is 6, not 4: ids have to be distinct but need not be consecutive.
    add(CDrawingObject::DynamicText, 6, inspectionDate).field = CDrawingDynamicText::InspectionDate;

    // Compared before the loop, so that at(i) cannot run past the end of a shorter list.
    QCOMPARE(read->objects.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(read->objects.at(i) == expected.at(i), qPrintable(QStringLiteral("object %1").arg(i)));
}

// Takes its rows from the service itself, so a template added there is covered without a change
// here.
void TestDrawingTemplateFile::builtInRoundTrip_data()
{
    QTest::addColumn<QString>("resource");
    for (const auto &builtIn : CDrawingTemplateService::builtInTemplates())
        QTest::newRow(qPrintable(builtIn.first)) << builtIn.second;
}

// Goes from resource to objects to file and back, comparing the bytes of the file and then the
// data. A resource edited by hand fails here if its layout differs from the writer's.
void TestDrawingTemplateFile::builtInRoundTrip()
{
    QFETCH(QString, resource);
    CDrawingTemplateReader reader;
    const DrawingTemplatePtr first = reader.read(resource, false);
    QVERIFY(first);

    const QString path = m_dir->filePath(QStringLiteral("copy.xml"));
    QVERIFY(writeDrawingTemplateFile(first, path));
    // The built-ins are exactly what the writer produces.
    QCOMPARE(readFile(path), readFile(resource));

    const DrawingTemplatePtr again = reader.read(path, false);
    QVERIFY(again);
    QCOMPARE(reader.error(), int(CDrawingTemplateReader::ErrorNone));
    // The comparison is made on the plain data, because the two templates hold separate objects.
    QVERIFY(drawingTemplateData(*again) == drawingTemplateData(*first));

    // The name-only scan reads the same name and no objects.
    const DrawingTemplateDataPtr nameOnly = reader.readData(path, true);
    QVERIFY(nameOnly);
    QCOMPARE(nameOnly->name, first->name());
    QVERIFY(nameOnly->objects.isEmpty());
}

// Writes one object of each type and expects each to come back equal. The name and the text
// contain markup characters, quotes and letters outside ASCII, so escaping and encoding are tested
// along the way.
void TestDrawingTemplateFile::everyTypeRoundTrips()
{
    CDrawingTemplateData written;
    written.name = QStringLiteral("Crew <B> & \"sons\" – Grüße");
    // The range matches the type numbers in vocabulary_data. Doubling gives the even ids 2 to 16,
    // which leaves 9 free for the extra text object below.
    for (int type = 1; type <= 8; ++type) {
        CDrawingObjectData data = object(static_cast<CDrawingObject::Type>(type), type * 2);
        // Properties are set only where the type has them. The reader drops foreign ones, so a
        // font size on a rectangle, for instance, would make the comparison fail.
        if (type == CDrawingObject::Text || type == CDrawingObject::DynamicText) {
            data.textColor = QColor(255, 255, 0, 10);
            data.fontSize = 13 + type;
        }
        if (type == CDrawingObject::Text)
            data.text = QStringLiteral("Line one\nline <two> & 'three' ↔ ✓");
        if (type == CDrawingObject::DynamicText)
            data.field = CDrawingDynamicText::InspectionTime;
        // No such picture is created: reading and writing carry the path along and do not need the
        // file.
        if (type == CDrawingObject::Image)
            data.source = m_dir->filePath(QStringLiteral("logos/my logo.png"));
        written.objects.append(data);
    }
    // A fresh text object's colour is still unset; it must stay unset, not turn black.
    CDrawingObjectData unset = object(CDrawingObject::Text, 9);
    unset.text = QStringLiteral("no colour yet");
    written.objects.append(unset);

    const QString path = m_dir->filePath(QStringLiteral("all.xml"));
    QVERIFY(writeDrawingTemplateFile(written, path));
    CDrawingTemplateReader reader;
    const DrawingTemplatePtr read = reader.read(path, false);
    QVERIFY(read);
    // read() returns shared editor objects, which drawingObjectData turns back into plain data for
    // the comparison.
    QCOMPARE(read->objects().size(), written.objects.size());
    for (int i = 0; i < written.objects.size(); ++i)
        QVERIFY2(drawingObjectData(*read->objects().at(i)) == written.objects.at(i),
                 qPrintable(QStringLiteral("object %1").arg(i)));
    QCOMPARE(read->name(), written.name);

    // Indented by four spaces per level, one element per line, colours as lower-case #aarrggbb.
    const QByteArray text = readFile(path);
    QVERIFY(text.startsWith(Header + "<template version=\"1\">\n    <name>"));
    QVERIFY(text.contains("\n        <object>\n            <type>image</type>\n"));
    // This is the image object with id 2: alpha 253 is fd, red 20 is 14 and blue 128 is 80.
    QVERIFY(text.contains("<background-color>#fd140080</background-color>"));
}

// Covers both ends of "nothing": a template without objects is valid, a template without a name is
// not.
void TestDrawingTemplateFile::emptyTemplates()
{
    const QString path = m_dir->filePath(QStringLiteral("empty.xml"));
    QVERIFY(writeDrawingTemplateFile(std::make_shared<CDrawingTemplate>(QStringLiteral("Nothing"),
                                                                        QVector<DrawingObjectPtr>()),
                                     path));
    QVERIFY(readFile(path).contains("<objects/>"));
    CDrawingTemplateReader reader;
    DrawingTemplatePtr read = reader.read(path, false);
    QVERIFY(read);
    QVERIFY(read->objects().isEmpty());

    // Leaving out the objects element altogether counts as an empty list, just like the
    // self-closed element the writer produces.
    QVERIFY(writeFile(path, Header + "<template version=\"1\"><name>No objects element</name></template>"));
    read = reader.read(path, false);
    QVERIFY(read);
    QCOMPARE(read->name(), QStringLiteral("No objects element"));
    QVERIFY(read->objects().isEmpty());

    // A name is required: such a template is written, but its file is no template.
    QVERIFY(writeDrawingTemplateFile(std::make_shared<CDrawingTemplate>(QString(), QVector<DrawingObjectPtr>()),
                                     path));
    QVERIFY(!reader.read(path, false));
    QCOMPARE(reader.error(), int(CDrawingTemplateReader::ErrorMalformed));
    // The name-only scan has to refuse the file as well, since the name is the one thing it is
    // after.
    QVERIFY(!reader.read(path, true));
    QCOMPARE(reader.error(), int(CDrawingTemplateReader::ErrorMalformed));
}

// Each row holds a file that a full read must refuse, the error it must give and what the
// name-only scan makes of the same bytes. Error 2 stands in the rows where only the version
// attribute is off, 3 in the others.
void TestDrawingTemplateFile::malformedFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("listedAs"); // the name the folder scan finds, empty when not listed

    const QByteArray rectangle = objectXml("rectangle", "1");
    // The scan does not judge the version, so a file with an unsupported one is still found under
    // its name.
    QTest::newRow("version 2") << templateXml(rectangle, "Site", " version=\"2\"") << 2 << "Site";
    QTest::newRow("version missing") << templateXml(rectangle, "Site", QByteArray()) << 2 << "Site";
    // The attribute is compared as text rather than as a number, so "1.0" is not accepted for "1".
    QTest::newRow("version 1.0") << templateXml(rectangle, "Site", " version=\"1.0\"") << 2 << "Site";
    // XML attribute names are case-sensitive, so VERSION counts as a missing version.
    QTest::newRow("version in other case") << templateXml(rectangle, "Site", " VERSION=\"1\"") << 2 << "Site";
    QTest::newRow("empty name") << templateXml(rectangle, "") << 3 << "";
    QTest::newRow("no name") << Header + "<template version=\"1\"><objects>" + rectangle + "</objects></template>"
                             << 3 << "";
    QTest::newRow("other top element") << Header + "<templates version=\"1\"><name>Site</name></templates>" << 3
                                       << "";
    QTest::newRow("empty file") << QByteArray() << 3 << "";
    // The name is complete here, yet the scan finds nothing: it has to reach the end of the
    // document and so notices the unclosed elements.
    QTest::newRow("not well-formed") << Header + "<template version=\"1\"><name>Site</name><objects>" << 3 << "";
    QTest::newRow("broken tag") << Header + "<template version=\"1\"><name>Site</nam></template>" << 3 << "";
    // Unknown elements are refused at this level and directly under objects, while inside an
    // object they are skipped, as lenientValues shows.
    QTest::newRow("other element in template")
        << Header + "<template version=\"1\"><name>Site</name><layers/><objects/></template>" << 3 << "Site";
    QTest::newRow("other element in objects") << templateXml(rectangle + "<shape/>") << 3 << "Site";
    // The ids clash although the types differ: an id is unique across the whole template, not per
    // type.
    QTest::newRow("two objects with one id") << templateXml(rectangle + objectXml("ellipse", "1")) << 3 << "Site";
    QTest::newRow("negative id") << templateXml(objectXml("rectangle", "-2")) << 3 << "Site";
    // A missing id is an error, but an id that is no number reads as 0 and is accepted.
    QTest::newRow("missing id") << templateXml(objectXml("rectangle", QByteArray())) << 3 << "Site";
    QTest::newRow("missing type") << templateXml(objectXml(QByteArray(), "1")) << 3 << "Site";
    QTest::newRow("unknown type") << templateXml(objectXml("circle", "1")) << 3 << "Site";
    // 3 is the number of "rectangle" in the vocabulary, but a file has to use the name.
    QTest::newRow("type by number") << templateXml(objectXml("3", "1")) << 3 << "Site";
    QTest::newRow("data field without field") << templateXml(objectXml("dynamic-text", "1")) << 3 << "Site";
    QTest::newRow("data field with unknown field")
        << templateXml(objectXml("dynamic-text", "1", "<field>weather</field>")) << 3 << "Site";
    // This x follows the regular one in the object. A property may be repeated, but it may hold
    // text only, no child elements.
    QTest::newRow("element inside a property") << templateXml(objectXml("rectangle", "1", "<x><b>1</b></x>")) << 3
                                               << "Site";
}

// Runs the full read first and then the scan with the same reader, so a scan that succeeds also
// proves that the earlier error was reset to 0.
void TestDrawingTemplateFile::malformedFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, error);
    QFETCH(QString, listedAs);
    const QString path = m_dir->filePath(QStringLiteral("t.xml"));
    QVERIFY(writeFile(path, xml));

    CDrawingTemplateReader reader;
    QVERIFY(!reader.read(path, false));
    QCOMPARE(reader.error(), error);

    const DrawingTemplateDataPtr scanned = reader.readData(path, true);
    // A refused scan returns null, which is turned into an empty name to compare with the rows
    // that are not listed.
    QCOMPARE(scanned ? scanned->name : QString(), listedAs);
    QCOMPARE(reader.error(), listedAs.isEmpty() ? int(CDrawingTemplateReader::ErrorMalformed) : 0);
}

// Shows which oddities inside an object are tolerated: both objects here must load, with defaults
// in place of what cannot be used.
void TestDrawingTemplateFile::lenientValues()
{
    const QByteArray objects =
        // Text that is no number reads as 0.
        "<object><type>rectangle</type><id>seven</id><x>left</x><y>5</y><width>6</width><height>7</height>"
        "<background-color>not a colour</background-color><stroke-color>red</stroke-color>"
        // Elements of other types are read and dropped; a property given twice takes the later value.
        "<text>ignored</text><source>/etc/hostname</source><font-size>40</font-size><field>survey-name</field>"
        "<y>6</y>"
        // Elements that are no property are passed over whole, with whatever they hold.
        "<note><id>99</id><type>image</type></note></object>"
        "<object><type>text</type><id>4</id><text-color>#80FF0000</text-color><text>a\r\nb</text>"
        "<background-color>#abc</background-color></object>";
    const QString path = m_dir->filePath(QStringLiteral("t.xml"));
    QVERIFY(writeFile(path, templateXml(objects, "Lenient &amp; kind")));

    CDrawingTemplateReader reader;
    const DrawingTemplateDataPtr read = reader.readData(path, false);
    QVERIFY2(read, qPrintable(QString::number(reader.error())));
    QCOMPARE(read->name, QStringLiteral("Lenient & kind"));
    QCOMPARE(read->objects.size(), 2);

    const CDrawingObjectData rectangle = read->objects.at(0);
    // Had the reader gone into the note element, the type would now be image and the id 99.
    QCOMPARE(rectangle.type, CDrawingObject::Rectangle);
    QCOMPARE(rectangle.id, 0);
    QCOMPARE(rectangle.x, 0);
    QCOMPARE(rectangle.y, 6);
    // An unreadable colour becomes an unset one rather than black.
    QVERIFY(!rectangle.backgroundColor.isValid());
    QCOMPARE(rectangle.strokeColor, QColor(Qt::red));
    QVERIFY(rectangle.text.isEmpty());
    QVERIFY(rectangle.source.isEmpty());
    QCOMPARE(rectangle.fontSize, 0);
    QCOMPARE(rectangle.field, CDrawingDynamicText::Invalid);

    const CDrawingObjectData text = read->objects.at(1);
    // With eight digits the first pair is the alpha: #80FF0000 is red at alpha 128. Upper-case
    // digits are accepted though the writer uses lower case.
    QCOMPARE(text.textColor, QColor(255, 0, 0, 128));
    // The short form doubles each digit, so #abc equals #aabbcc.
    QCOMPARE(text.backgroundColor, QColor(QStringLiteral("#aabbcc")));
    // An XML parser turns a carriage return and line feed into a single line feed, so the text
    // holds one line break.
    QCOMPARE(text.text, QStringLiteral("a\nb"));
}

void TestDrawingTemplateFile::missingFile()
{
    CDrawingTemplateReader reader;
    QVERIFY(!reader.read(m_dir->filePath(QStringLiteral("nothing.xml")), false));
    QCOMPARE(reader.error(), int(CDrawingTemplateReader::ErrorFileAccess));
    // A folder exists but cannot be read as a file, and it has to give the same error as a missing
    // file.
    QVERIFY(!reader.read(m_dir->path(), true));
    QCOMPARE(reader.error(), int(CDrawingTemplateReader::ErrorFileAccess));
}

// Targets that cannot be written. A leading colon marks a resource path, which writeFailures uses
// as it stands; the others are taken relative to the temporary folder.
void TestDrawingTemplateFile::writeFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("resource") << ":/drawingtemplates/Burrowhelm.xml";
    QTest::newRow("below a file") << "file.txt/t.xml";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("missing folder") << "missing/t.xml";
}

void TestDrawingTemplateFile::writeFailures()
{
    QFETCH(QString, target);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("file.txt")), "keep"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString path = target.startsWith(QLatin1Char(':')) ? target : m_dir->filePath(target);
    // Taken after file.txt and folder exist and before the first write, so any file left behind by
    // a failed write shows up as a difference.
    const QStringList before = folderEntries(m_dir->path());

    const auto drawingTemplate = std::make_shared<CDrawingTemplate>(
        QStringLiteral("Site"), QVector<DrawingObjectPtr>{makeDrawingObject(object(CDrawingObject::Line, 1))});
    QVERIFY(!writeDrawingTemplateFile(drawingTemplate, path));
    // A null template is refused although its path is writable, and no null.xml may appear.
    QVERIFY(!writeDrawingTemplateFile(DrawingTemplatePtr(), m_dir->filePath(QStringLiteral("null.xml"))));

    QCOMPARE(folderEntries(m_dir->path()), before);
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("file.txt"))), QByteArray("keep"));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("folder"))).isDir());
}

void TestDrawingTemplateFile::failedOverwriteKeepsOldFile_data()
{
    // Both lengths exceed the 4096 bytes allowed in the test, so neither version of the larger
    // file fits. They differ in when the failure can surface: during writing or only at the
    // commit.
    QTest::addColumn<int>("textLength");
    QTest::newRow("written past the buffer") << 20000;
    // Small enough to sit in the file's write buffer until it is committed.
    QTest::newRow("held in the write buffer") << 5000;
}

// A write that fails halfway must leave the previous file byte for byte as it was and no partial
// file next to it.
void TestDrawingTemplateFile::failedOverwriteKeepsOldFile()
{
    QFETCH(int, textLength);
    const QString path = m_dir->filePath(QStringLiteral("site.xml"));
    CDrawingTemplateData old{QStringLiteral("Site"), {object(CDrawingObject::Rectangle, 1)}};
    QVERIFY(writeDrawingTemplateFile(old, path));
    const QByteArray oldBytes = readFile(path);

    CDrawingTemplateData larger = old;
    // Id 2 differs from the rectangle's id 1; with equal ids the final read would be refused.
    CDrawingObjectData text = object(CDrawingObject::Text, 2);
    text.text = QString(textLength, QLatin1Char('x'));
    larger.objects.append(text);
    {
        // The block ends the limit before the last write, which needs the full size again.
        GvTest::FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        QVERIFY(!writeDrawingTemplateFile(larger, path));
    }
    QCOMPARE(readFile(path), oldBytes);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("site.xml")});

    // The same data now goes through, which shows that the limit caused the failure above and not
    // the content.
    QVERIFY(writeDrawingTemplateFile(larger, path));
    CDrawingTemplateReader reader;
    QVERIFY(reader.readData(path, false)->objects.size() == 2);
}

// Supplies main(). The class with Q_OBJECT is declared in this source file, so the .moc include
// has to stay below it.
QTEST_MAIN(TestDrawingTemplateFile)
#include "tst_drawingtemplatefile.moc"
