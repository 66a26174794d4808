/*
 * Checks that survey projects are written to XML, read back and saved with a backup without losing
 * or altering data. Small XML documents and fixture files go through CProjectXmlReader, and
 * projects built in memory go through CProjectXmlWriter and are compared byte for byte with
 * fixtures or with a second full write. The saving tests run saveProjectFileWithBackup in a folder
 * of their own, often with a CProjectFileState that is carried from one save to the next, and then
 * look at what lies on the disk. Failures are provoked with file size limits, folders in the place
 * of files and damaged content, and the files from before must still be there afterwards.
 */
#include "projecttestdata.h"
#include "projectxml.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>

using namespace ProjectTestData;

namespace {

// A small valid document around the given survey content; version and extra project content variable.
QByteArray document(const QByteArray &surveyContent, const QByteArray &version = "2",
                     const QByteArray &projectExtra = QByteArray(), const QByteArray &unit = "<distance-unit>m</distance-unit>")
{
    // The project-id stays empty, so the reader has to find an id by itself, and the name is fixed
    // to abc because specialValues() derives the expected id from it. Tests also replace pieces
    // such as <name>abc</name> or the date in this text, so a change of the wording here turns
    // those replacements into no-ops and their rows into valid documents.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project version=\"" + version
        + "\">\n<project-id></project-id><name>abc</name><description/><date>2024-01-01T00:00:00Z</date>"
          "<locale>en_US</locale>"
        + unit + projectExtra + "<surveys>" + surveyContent + "</surveys></project>\n";
}

QByteArray survey(const QByteArray &inner)
{
    // Id, type and date are given so that a row fails only for what it puts into inner. Rows that
    // need a survey without a date or with an unreadable one spell out the whole element instead.
    return "<survey><survey-id>11111111-2222-3333-4444-555555555555</survey-id><type>SEC</type>"
           "<date>2024-01-01T00:00:00Z</date>"
        + inner + "</survey>";
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the slot of the same name without the ending. A new test needs its declaration here to run
// at all.
class TestProjectXml : public QObject
{
    Q_OBJECT

private slots:
    void writerMatchesFixture();
    void writerVersion1Fixture();
    void readFixtureRoundTrip();
    void readFixtureValues();
    void readCases_data();
    void readCases();
    void newerVersionKeepsReadingButDropsUnknown();
    void cameraOriginsAreAttributes_data();
    void cameraOriginsAreAttributes();
    void specialValues();
    void missingFile();
    void writerRefusesNullProject();
    void saveTwiceRotatesBackup();
    void fullDiskKeepsTheProjectFile();
    void saveFailures_data();
    void saveFailures();
    void damagedFileNeverReplacesGoodBackup_data();
    void damagedFileNeverReplacesGoodBackup();
    void partsJoinToTheDocument_data();
    void partsJoinToTheDocument();
    void keptStateWritesTheWholeDocument_data();
    void keptStateWritesTheWholeDocument();
    void manyPartsWrittenWholeOrNotAtAll();
    void backupThroughKeptState_data();
    void backupThroughKeptState();
    void photoPositionsReadBackExactly_data();
    void photoPositionsReadBackExactly();

private:
    // Lives as long as the test object, so files put here stay visible to later tests. Names must
    // therefore differ between tests; null.xml and nothing.xml in particular must not be created
    // by anyone. Tests that list a folder's content use a local QTemporaryDir instead.
    QTemporaryDir m_dir;
};

void TestProjectXml::writerMatchesFixture()
{
    CProjectXmlWriter writer;
    // Compared as strings because a failed comparison then prints readable text. The raw bytes are
    // compared below, through the file.
    QCOMPARE(QString::fromUtf8(writer.toByteArray(mainStreetProject())), QString::fromUtf8(fixture("project-v2.xml")));

    const QString path = m_dir.filePath(QStringLiteral("written.xml"));
    // write() has to put the same bytes on the disk as toByteArray() returns, so the one fixture
    // serves for both ways out of the writer.
    QVERIFY(writer.write(mainStreetProject(), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fixture("project-v2.xml"));
}

void TestProjectXml::writerVersion1Fixture()
{
    // Id and date are fixed values because the output is compared with a fixture; a random id or
    // the current time would differ on each run.
    auto project = std::make_shared<CSurveyProject>(QUuid::fromString(QStringLiteral("9b2f3c1e-0a4d-4e8f-9c7b-123456789abc")),
                                                    QVector<SurveyPtr>(), QStringLiteral("Empty"),
                                                    QStringLiteral("Nothing yet"), QStringLiteral("en_US"),
                                                    QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC), 1);
    CProjectXmlWriter writer;
    // This comparison has to come before the surveys are added below, as the fixture holds the
    // project without them.
    QCOMPARE(QString::fromUtf8(writer.toByteArray(project)), QString::fromUtf8(fixture("project-v1.xml")));
    // A survey with a comment, like a manhole survey, needs version 2.
    auto commented = std::make_shared<CSurvey>();
    commented->setComment(QStringLiteral("x"));
    // The plain survey goes in first to show that a survey alone leaves the version at 1. Only the
    // commented one, added next, raises it to 2, so the version follows from the content and is
    // not stored by the caller.
    project->addSurvey(std::make_shared<CSurvey>());
    QCOMPARE(CProjectXmlWriter::fileVersion(project), 1);
    project->addSurvey(commented);
    QCOMPARE(CProjectXmlWriter::fileVersion(project), 2);
}

void TestProjectXml::readFixtureRoundTrip()
{
    // Reading and writing again must give the fixture's bytes, which also covers the version
    // number, since the writer works it out from the project. The version 3 fixture is left out
    // because its unknown content is dropped on reading and could not come back.
    for (const QString &name : {QStringLiteral("project-v1.xml"), QStringLiteral("project-v2.xml")}) {
        CProjectXmlReader reader;
        const SurveyProjectPtr project = reader.read(fixturePath(name), false);
        // The fixture's name is given as the message, since both files go through the same lines
        // and the failure would not tell which one it was.
        QVERIFY2(project, qPrintable(name));
        QCOMPARE(reader.error(), ProjectTypes::ProjectErrorNone);
        CProjectXmlWriter writer;
        QCOMPARE(QString::fromUtf8(writer.toByteArray(project)), QString::fromUtf8(fixture(name)));
    }
}

void TestProjectXml::readFixtureValues()
{
    CProjectXmlReader reader;
    const SurveyProjectPtr project = reader.read(fixturePath(QStringLiteral("project-v2.xml")), false);
    QVERIFY(project);
    QCOMPARE(project->name(), QStringLiteral("Main & Side Street"));
    QCOMPARE(project->distanceUnit(), 2);
    QCOMPARE(project->date(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    QCOMPARE(project->surveys().size(), 2);
    const SurveyPtr section = project->surveys().at(0);
    // A section has no manhole name and the manhole further down has no upstream manhole; both
    // read as an empty string.
    QCOMPARE(section->manholeName(), QString());
    QCOMPARE(section->inspectedLength(), 12.5);
    QCOMPARE(section->photos().size(), 2);
    const SurveyPhotoPtr photo = section->photos().first();
    QCOMPARE(photo->comment(), QStringLiteral("crack <3>"));
    // Compared with == on purpose: QCOMPARE treats doubles that are nearly equal as equal, which
    // would hide a digit lost in the file.
    QVERIFY(photo->altitude() == -0.9876543);
    // A position that the file does not give is NaN and not 0, which would be a real place. NaN is
    // unequal to itself, so it takes isnan to test for it.
    QVERIFY(std::isnan(section->photos().at(1)->latitude()));
    QCOMPARE(section->videos().at(1)->comment(), QStringLiteral("joint"));
    const SurveyPtr manhole = project->surveys().at(1);
    QCOMPARE(manhole->type(), 3);
    QCOMPARE(manhole->upstreamManhole(), QString());
    QVERIFY(std::isnan(manhole->inspectedLength()));
    // Two QDateTime values are equal when they mean the same instant, whatever their offsets. The
    // offset of 7200 seconds, that is +02:00, therefore needs a check of its own to show that it
    // was kept and not turned into UTC.
    QCOMPARE(manhole->date().offsetFromUtc(), 7200);

    // The second argument asks for the header only. The surveys then stay out of the result, while
    // the id must be the same as in the full read. The same reader is used again, so nothing of
    // the first read may leak into this one.
    const SurveyProjectPtr header = reader.read(fixturePath(QStringLiteral("project-v2.xml")), true);
    QVERIFY(header);
    QVERIFY(header->surveys().isEmpty());
    QCOMPARE(header->id(), project->id());
}

void TestProjectXml::readCases_data()
{
    // Each row is read twice, in full and as header only, and gives the error code expected from
    // each. A fault in the project's own elements fails both reads. A fault inside the surveys
    // gives 0 in the header column as long as the XML is well-formed, because the header read does
    // not judge the surveys.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("fullError");
    QTest::addColumn<int>("headerError");

    QTest::newRow("valid") << document(survey("<pictures><picture path=\"Photos/a.jpg\"/></pictures>")) << 0 << 0;
    // A document without a distance unit is accepted, while a unit that is present but unknown, as
    // in the next row, is refused.
    QTest::newRow("unit missing") << document(QByteArray(), "1", QByteArray(), QByteArray()) << 0 << 0;
    QTest::newRow("unit km") << document(QByteArray(), "1", QByteArray(), "<distance-unit>km</distance-unit>") << 5 << 5;
    // The same kind of extra element is an error in version 2 but only a notice in version 3: code
    // 5 gives no project, code 6 still gives one. The header read takes no offence in either case.
    QTest::newRow("unknown project element v2") << document(QByteArray(), "2", "<extra/>") << 5 << 0;
    QTest::newRow("unknown project element v3") << document(QByteArray(), "3", "<extra>1</extra>") << 6 << 0;
    QTest::newRow("unknown survey element") << document(survey("<extra/>")) << 5 << 0;
    // The tolerance for newer versions does not reach into a picture: an unknown element there
    // gives 5 even in version 3.
    QTest::newRow("unknown picture element v3")
        << document(survey("<pictures><picture path=\"Photos/a.jpg\"><extra/></picture></pictures>"), "3") << 5 << 0;
    // The version attribute is there but empty, and this is accepted without an error.
    QTest::newRow("no version") << document(QByteArray(), "") << 0 << 0;
    QTest::newRow("empty name") << QByteArray(document(QByteArray()).replace("<name>abc</name>", "<name></name>")) << 5
                                << 5;
    QTest::newRow("empty locale")
        << QByteArray(document(QByteArray()).replace("<locale>en_US</locale>", "<locale/>")) << 5 << 5;
    // The survey content is empty here, so the replaced date can only be the project's own. With a
    // survey in the document the replacement would hit both dates.
    QTest::newRow("bad date")
        << QByteArray(document(QByteArray()).replace("2024-01-01T00:00:00Z", "01.01.2024")) << 5 << 5;
    QTest::newRow("bad survey date")
        << document("<survey><type>SEC</type><date>yesterday</date></survey>") << 5 << 0;
    QTest::newRow("survey without date") << document("<survey><type>SEC</type></survey>") << 5 << 0;
    QTest::newRow("wrong root") << QByteArray("<?xml version=\"1.0\"?><manholes/>") << 5 << 5;
    QTest::newRow("not xml") << QByteArray("project") << 5 << 5;
    QTest::newRow("empty file") << QByteArray() << 5 << 5;
    // The first 300 bytes end within the opening date tag of the survey. The header read fails
    // too, although the cut lies behind all header elements, so it does run on through the surveys
    // and notices XML that breaks off.
    QTest::newRow("truncated") << document(survey(QByteArray())).left(300) << 5 << 5;
    // Elements that hold text may not contain other elements, so the name is refused as a whole
    // and not shortened to "a".
    QTest::newRow("element in text") << QByteArray(document(QByteArray()).replace("<name>abc</name>", "<name>a<b/></name>"))
                                     << 5 << 5;
    QTest::newRow("non-survey in surveys") << document("<pictures/>") << 5 << 0;
    QTest::newRow("non-picture in pictures") << document(survey("<pictures><video path=\"Videos/a.mp4\"/></pictures>"))
                                             << 5 << 0;
    QTest::newRow("empty picture path") << document(survey("<pictures><picture path=\"\"/></pictures>")) << 5 << 0;
    QTest::newRow("picture without path") << document(survey("<pictures><picture/></pictures>")) << 5 << 0;
    // The path starts with the right folder and leaves it only through the dot-dot steps, so a
    // check of the beginning alone would let it pass.
    QTest::newRow("picture leaves folder")
        << document(survey("<pictures><picture path=\"Photos/../../../etc/passwd\"/></pictures>")) << 5 << 0;
    QTest::newRow("absolute picture path")
        << document(survey("<pictures><picture path=\"/root/a.jpg\"/></pictures>")) << 5 << 0;
    // A medium has to lie directly in its folder: this path stays below Videos and is refused all
    // the same.
    QTest::newRow("video in sub folder")
        << document(survey("<videos><video path=\"Videos/x/a.mp4\"/></videos>")) << 5 << 0;
    QTest::newRow("video dot dot") << document(survey("<videos><video path=\"..\"/></videos>")) << 5 << 0;
    QTest::newRow("unknown video element") << document(survey("<videos><video path=\"Videos/a.mp4\"><x/></video></videos>"))
                                           << 5 << 0;
}

void TestProjectXml::readCases()
{
    QFETCH(QByteArray, data);
    QFETCH(int, fullError);
    QFETCH(int, headerError);
    CProjectXmlReader reader;
    const SurveyProjectPtr full = reader.readData(data, false);
    // The codes are compared as numbers because the rows hold plain int columns.
    QCOMPARE(int(reader.error()), fullError);
    // A project comes back for 0 and also for 6, the newer version, where the caller gets both a
    // project and an error. With any other code the pointer must be null.
    QCOMPARE(bool(full), fullError == 0 || fullError == 6);
    const SurveyProjectPtr header = reader.readData(data, true);
    // The same reader serves both reads. In rows with 5 and 0 this shows that the error of the
    // full read is cleared when the next read starts.
    QCOMPARE(int(reader.error()), headerError);
    QCOMPARE(bool(header), headerError == 0);
}

void TestProjectXml::newerVersionKeepsReadingButDropsUnknown()
{
    CProjectXmlReader reader;
    const SurveyProjectPtr project = reader.read(fixturePath(QStringLiteral("project-v3.xml")), false);
    QVERIFY(project);
    // The error is set although a project was returned, so callers cannot take a non-null project
    // as a sign that all of the file was understood.
    QCOMPARE(reader.error(), ProjectTypes::ProjectErrorLoadVersionTooNew);
    QCOMPARE(project->surveys().size(), 1);
    QCOMPARE(project->surveys().first()->type(), 2);
    QCOMPARE(project->surveys().first()->direction(), 2);
    QCOMPARE(project->surveys().first()->photos().size(), 1);
    // The header of the same file reads without the notice about the version. As the reader still
    // held that error from the full read, this also shows that it is reset.
    QVERIFY(reader.read(fixturePath(QStringLiteral("project-v3.xml")), true));
    QCOMPARE(reader.error(), ProjectTypes::ProjectErrorNone);
}

void TestProjectXml::cameraOriginsAreAttributes_data()
{
    // The last column is the exact text expected after the path attribute, with its leading space,
    // so it checks the order of the attributes and that no further one follows.
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QByteArray>("attributes");
    QTest::newRow("downloaded") << QStringLiteral("IMG_0004.JPG") << qint64(2000000)
                                << QStringLiteral("2024-05-06 08:30:00")
                                << QByteArray(" camera-name=\"IMG_0004.JPG\" camera-size=\"2000000\" camera-time=\"2024-05-06 08:30:00\"");
    // A size of 0 counts as known, so size and time are written, the time as an empty attribute.
    // Only a negative size leaves both out, as the next row shows with -1.
    QTest::newRow("downloaded, the camera gave no time") << QStringLiteral("IMG_0004.JPG") << qint64(0) << QString()
                                                         << QByteArray(" camera-name=\"IMG_0004.JPG\" camera-size=\"0\" camera-time=\"\"");
    QTest::newRow("listed by another name, still on the camera")
        << QStringLiteral("IMG_0004.JPG") << qint64(-1) << QString() << QByteArray(" camera-name=\"IMG_0004.JPG\"");
    // An empty name means that there is no camera origin, and then no attribute is written at all.
    QTest::newRow("from the tablet") << QString() << qint64(-1) << QString() << QByteArray();
}

// Where a medium came from on the camera is kept in attributes only: a reader that does not know
// them passes over attributes, while an unknown element inside a picture fails the whole file.
void TestProjectXml::cameraOriginsAreAttributes()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, time);
    QFETCH(QByteArray, attributes);
    // One origin is given to both the photo and the video, so the two must be written and read in
    // the same way.
    const CCameraOrigin origin{name, size, time};
    auto photo = std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/IMG_0004_1.JPG"), QString(), 1, 2, 3);
    photo->setCameraOrigin(origin);
    auto video = std::make_shared<CSurveyVideo>(QStringLiteral("Videos/VID_0005_1.MP4"), QString());
    video->setCameraOrigin(origin);
    auto survey = std::make_shared<CSurvey>(QUuid::createUuid(), QVector<SurveyPhotoPtr>{photo},
                                            QVector<SurveyVideoPtr>{video}, QString(), QStringLiteral("A"),
                                            QStringLiteral("B"), QString(), QString(), QString(),
                                            QDateTime::currentDateTimeUtc(), 1.0, 1, 0);
    auto project = std::make_shared<CSurveyProject>(QUuid::createUuid(), QVector<SurveyPtr>{survey},
                                                    QStringLiteral("P"), QString(), QStringLiteral("en_US"),
                                                    QDateTime::currentDateTimeUtc(), 1);
    // The rows share this file, so from the second row on the writer replaces an existing one.
    const QString file = m_dir.filePath(QStringLiteral("origin.xml"));
    QVERIFY(CProjectXmlWriter().write(project, file));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    // The closing bracket is part of the expected text: the photo's element stays open because its
    // position follows as child elements, while the video, which has no comment, closes itself
    // with "/>".
    QVERIFY2(xml.contains("<picture path=\"Photos/IMG_0004_1.JPG\"" + attributes + ">"), xml.constData());
    QVERIFY2(xml.contains("<video path=\"Videos/VID_0005_1.MP4\"" + attributes + "/>"), xml.constData());

    CProjectXmlReader reader;
    const SurveyProjectPtr read = reader.readData(xml, false);
    QVERIFY(read);
    QCOMPARE(reader.error(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(read->surveys().first()->photos().first()->cameraOrigin(), origin);
    QCOMPARE(read->surveys().first()->videos().first()->cameraOrigin(), origin);
    // The position is in child elements, so this shows that the added attributes do not disturb
    // the reading of what is inside the picture.
    QCOMPARE(read->surveys().first()->photos().first()->longitude(), 1.0);

    // A size that is no number: the medium counts as not downloaded.
    QByteArray damaged = xml;
    // Turns a size of 2000000 into x2000000. Rows that write no size have nothing to replace;
    // their unchanged document is read again and must give an origin that is not downloaded as
    // well.
    damaged.replace("camera-size=\"", "camera-size=\"x");
    const SurveyProjectPtr again = reader.readData(damaged, false);
    QVERIFY(again);
    QCOMPARE(again->surveys().first()->photos().first()->cameraOrigin().isDownloaded(), false);
    // Only the size is lost. The name stays, so the medium is still known to come from the camera.
    QCOMPARE(again->surveys().first()->photos().first()->cameraOrigin().name, name);
}

void TestProjectXml::specialValues()
{
    // Each value is well-formed XML with content the reader cannot use: an unknown type, a
    // direction out of range, words where numbers belong. None of this may fail the file, unlike a
    // bad date or path in readCases_data(). The second survey has its id in braces and no length
    // at all.
    const QByteArray data = document(
        "<survey><survey-id></survey-id><type>XYZ</type><inspection-direction>7</inspection-direction>"
        "<date>2024-01-01T00:00:00Z</date><inspected-length>long</inspected-length>"
        "<pictures><picture path=\"Photos/a.jpg\"><longitude>east</longitude><latitude>1.5</latitude></picture></pictures>"
        "</survey><survey><survey-id>{11111111-2222-3333-4444-555555555555}</survey-id><type>NOD</type>"
        "<inspection-direction>x</inspection-direction><date>2024-01-01T00:00:00Z</date></survey>");
    CProjectXmlReader reader;
    SurveyProjectPtr project = reader.readData(data, false);
    QVERIFY(project);
    // The empty project-id is filled from the name, so a project without an id gets the same one
    // on every read. The surveys below behave differently: their replacement ids are random.
    QCOMPARE(project->id(), CSurveyProject::projectIdFromName(QStringLiteral("abc")));
    const SurveyPtr first = project->surveys().at(0);
    QVERIFY(!first->id().isNull());
    // An unknown type and the direction 7 both fall back to 0 instead of being kept as they were
    // or refused.
    QCOMPARE(first->type(), 0);
    QCOMPARE(first->direction(), 0);
    // A length that cannot be read is NaN, so it is not mistaken for a measured length of 0.
    QVERIFY(std::isnan(first->inspectedLength()));
    const SurveyPhotoPtr photo = first->photos().first();
    // The three coordinates show three cases: "east" is there but unreadable and gives 0, 1.5 is
    // read as it is, and the altitude, which has no element, gives NaN.
    QCOMPARE(photo->longitude(), 0.0);
    QCOMPARE(photo->latitude(), 1.5);
    QVERIFY(std::isnan(photo->altitude()));
    const SurveyPtr second = project->surveys().at(1);
    QCOMPARE(second->id(), QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")));
    QCOMPARE(second->direction(), 0);
    // An empty survey id gets a new random id on every read.
    QVERIFY(reader.readData(data, false)->surveys().at(0)->id() != first->id());

    // Type 0 is written as a section, so it reads back as one; a null project id is written empty.
    auto nullId = std::make_shared<CSurveyProject>(QUuid(), QVector<SurveyPtr>{first}, QStringLiteral("abc"), QString(),
                                                   QStringLiteral("en_US"), QDateTime::currentDateTimeUtc(), 1);
    CProjectXmlWriter writer;
    const QByteArray written = writer.toByteArray(nullId);
    QVERIFY(written.contains("<type>SEC</type>"));
    // NaN goes out as an empty element and not as the text "nan".
    QVERIFY(written.contains("<inspected-length></inspected-length>"));
    // Replaces the project read before; the survey in first lives on through its own shared
    // pointer. The type has changed from 0 to 1 by being written and read once, so such a survey
    // does not come back quite as it was.
    project = reader.readData(written, false);
    QVERIFY(project);
    QCOMPARE(project->surveys().first()->type(), 1);
}

void TestProjectXml::missingFile()
{
    CProjectXmlReader reader;
    QVERIFY(!reader.read(m_dir.filePath(QStringLiteral("nothing.xml")), false));
    // A file that cannot be opened has an error of its own, so it can be told apart from a file
    // with unusable content.
    QCOMPARE(reader.error(), ProjectTypes::ProjectErrorLoadFileAccess);
}

void TestProjectXml::writerRefusesNullProject()
{
    CProjectXmlWriter writer;
    const QString path = m_dir.filePath(QStringLiteral("null.xml"));
    QVERIFY(!writer.write(SurveyProjectPtr(), path));
    // A refused write must not leave an empty file behind, which means that the project is checked
    // before the file is created.
    QVERIFY(!QFile::exists(path));
}

void TestProjectXml::saveTwiceRotatesBackup()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const SurveyProjectPtr project = mainStreetProject();
    QCOMPARE(saveProjectFileWithBackup(project, folder), ProjectTypes::ProjectErrorNone);
    // What the first save wrote is taken from the fixture and not read from the disk, so the later
    // comparison covers both the first save and the move of its file to the backup.
    const QByteArray first = fixture(QStringLiteral("project-v2.xml"));
    // Changes the project object in place. Other tests compare mainStreetProject() with the same
    // fixture, so each call has to give a project of its own.
    project->setDescription(QStringLiteral("second"));
    QCOMPARE(saveProjectFileWithBackup(project, folder), ProjectTypes::ProjectErrorNone);
    QFile backup(folder + ProjectBackupFileName);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), first);
    QFile current(folder + ProjectFileName);
    QVERIFY(current.open(QIODevice::ReadOnly));
    QVERIFY(current.readAll().contains("<description>second</description>"));
    // Nothing but the two files is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{ProjectFileName, ProjectBackupFileName}));
}

// A disk that fills while the project file is written: the file as it was stays, and nothing
// half-written is left beside it.
void TestProjectXml::fullDiskKeepsTheProjectFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ProjectFileName);
    const QByteArray previous = fixture(QStringLiteral("project-v1.xml"));
    QVERIFY(GvTest::writeFile(path, previous));
    const QByteArray next = CProjectXmlWriter().toByteArray(mainStreetProject());
    // The limit below only bites if the document is longer than 1024 bytes. With a shorter one the
    // write would succeed and the test would check nothing.
    QVERIFY(next.size() > 1024);
    {
        // The inner block ends the limit before the folder is inspected, also when a check inside
        // fails, because a failing QVERIFY returns from the function and the destructor still
        // runs.
        GvTest::FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        GvTest::LogCapture log;
        QVERIFY(!CProjectXmlWriter().write(mainStreetProject(), path));
    }
    QFile current(path);
    QVERIFY(current.open(QIODevice::ReadOnly));
    QCOMPARE(current.readAll(), previous);
    // Hidden files are listed as well, so a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ProjectFileName});
}

void TestProjectXml::saveFailures_data()
{
    QTest::addColumn<QString>("injection");
    QTest::newRow("project file is a folder") << "folder";
    QTest::newRow("project folder below a file") << "below-file";
}

void TestProjectXml::saveFailures()
{
    QFETCH(QString, injection);
    QTemporaryDir dir;
    QString folder = dir.path() + QLatin1Char('/');
    const QByteArray previousBackup = fixture(QStringLiteral("project-v1.xml"));
    if (injection == QLatin1String("folder")) {
        QVERIFY(GvTest::writeFile(folder + ProjectBackupFileName, previousBackup));
        // The project file's name is taken by a folder with a file in it, which cannot simply be
        // replaced by a file. The test relies on writeFile() to create that folder on the way.
        QVERIFY(GvTest::writeFile(folder + ProjectFileName + QStringLiteral("/keep"), "data"));
    } else {
        QVERIFY(GvTest::writeFile(dir.path() + QStringLiteral("/file"), "data"));
        // The path leads through an ordinary file, so the project folder can neither exist nor be
        // created.
        folder = dir.path() + QStringLiteral("/file/project/");
    }
    GvTest::LogCapture log;
    QCOMPARE(saveProjectFileWithBackup(mainStreetProject(), folder), ProjectTypes::ProjectErrorWriteFileAccess);
    // The failure has to be logged too, not only returned. For the folder below a file this and
    // the error code are all there is to check, as nothing could have been written.
    QVERIFY(log.count() > 0);
    if (injection == QLatin1String("folder")) {
        QFile keep(folder + ProjectFileName + QStringLiteral("/keep"));
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), QByteArray("data"));
        QFile backup(folder + ProjectBackupFileName);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // A failed save must not touch the older backup, since it is the only good copy left in
        // this case.
        QCOMPARE(backup.readAll(), previousBackup);
        // Only files are listed, so the folder that has the project file's name does not appear
        // and the backup stands alone.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{ProjectBackupFileName});
    }
}

void TestProjectXml::damagedFileNeverReplacesGoodBackup_data()
{
    const QByteArray good = fixture(QStringLiteral("project-v2.xml"));
    QTest::addColumn<QByteArray>("damaged");
    // The three rows are damaged in different ways: XML that breaks off, well-formed XML with a
    // date that cannot be read, and no content at all. The second shows that a file has to be
    // readable as a project, not merely as XML, to become the backup.
    QTest::newRow("truncated") << good.left(good.size() / 2);
    // Works on a copy because replace() changes the array it is called on, and good is const. The
    // date must match the fixture's text exactly, or the row would hold an undamaged file.
    QTest::newRow("bad survey date") << QByteArray(good).replace("<date>2024-05-06T08:00:00Z</date>", "<date>x</date>");
    QTest::newRow("empty") << QByteArray();
}

void TestProjectXml::damagedFileNeverReplacesGoodBackup()
{
    QFETCH(QByteArray, damaged);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The old backup is the version 1 fixture and the new project gives the version 2 one, so the
    // comparisons below can tell which content ended up under which name.
    const QByteArray good = fixture(QStringLiteral("project-v1.xml"));
    QVERIFY(GvTest::writeFile(folder + ProjectBackupFileName, good));
    QVERIFY(GvTest::writeFile(folder + ProjectFileName, damaged));
    // The save succeeds all the same: the damaged file is replaced by the new project and is
    // merely not carried over into the backup.
    QCOMPARE(saveProjectFileWithBackup(mainStreetProject(), folder), ProjectTypes::ProjectErrorNone);
    QFile backup(folder + ProjectBackupFileName);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), good);
    QFile current(folder + ProjectFileName);
    QVERIFY(current.open(QIODevice::ReadOnly));
    QCOMPARE(current.readAll(), fixture(QStringLiteral("project-v2.xml")));
}

namespace {

QByteArray joinedParts(const QVector<QByteArray> &parts)
{
    QByteArray data;
    for (const QByteArray &part : parts)
        data += part;
    return data;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a text that no test writes, so it differs from an empty
    // file and shows up clearly in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A section whose texts need escaping, with one photo.
SurveyPtr escapedSection()
{
    auto survey = std::make_shared<CSurvey>();
    // Covers what escaping must get right: ampersand, angle brackets, both kinds of quotes,
    // letters outside ASCII and the sequence ]]>, which XML forbids in plain text. The photo's
    // path carries non-ASCII letters and a space into an attribute. Each call makes a new survey
    // object.
    survey->setUpstreamManhole(QStringLiteral("A&B <1>"));
    survey->setDownstreamManhole(QStringLiteral("\"Ä\" 'ß'"));
    survey->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/ä ö.jpg"), QStringLiteral("]]> & <x/>"),
                                                    1.0, 2.0, 3.0));
    return survey;
}

} // namespace

void TestProjectXml::partsJoinToTheDocument_data()
{
    QTest::addColumn<SurveyProjectPtr>("project");
    QTest::newRow("section and manhole") << mainStreetProject();
    // A second project, so that the survey added to it does not also appear in the row above.
    const SurveyProjectPtr escaped = mainStreetProject();
    escaped->addSurvey(escapedSection());
    QTest::newRow("texts that need escaping") << escaped;
    auto single = std::make_shared<CSurveyProject>(QStringLiteral("One"), QStringLiteral("en_US"), 1);
    single->addSurvey(std::make_shared<CSurvey>());
    QTest::newRow("one empty survey, version 1") << SurveyProjectPtr(single);
}

// Each part written on its own is the same bytes as in the whole document, so kept parts and new
// ones can be joined.
void TestProjectXml::partsJoinToTheDocument()
{
    QFETCH(SurveyProjectPtr, project);
    CProjectXmlWriter writer;
    // The parts only make a document in this order: header, the surveys in the project's order,
    // footer.
    QByteArray joined = writer.headerPart(project);
    for (const SurveyPtr &survey : project->surveys())
        joined += writer.surveyPart(*survey);
    joined += writer.footerPart();
    QCOMPARE(joined, writer.toByteArray(project));

    // A new state has kept nothing, so all parts are made afresh here. There is one part for each
    // survey plus header and footer; the project with a section and a manhole gives 2 + 2 = 4.
    const QVector<QByteArray> parts = CProjectFileState().documentParts(project);
    QCOMPARE(parts.size(), project->surveys().size() + 2);
    QCOMPARE(joinedParts(parts), writer.toByteArray(project));
}

void TestProjectXml::keptStateWritesTheWholeDocument_data()
{
    QTest::addColumn<QString>("change");
    // The first three changes alter a survey in place and need an invalidation. The others change
    // the list of surveys or the project itself, and the state has to notice these without being
    // told.
    QTest::newRow("photo filed into the first survey") << "photo";
    QTest::newRow("video filed into the manhole") << "video";
    QTest::newRow("first comment on a section: version 1 becomes 2") << "comment";
    QTest::newRow("survey removed, another added") << "replace";
    QTest::newRow("project description") << "description";
    QTest::newRow("every survey removed") << "empty";
}

// Whatever changed, a save through the kept state writes what a full write would: the surveys
// that changed are invalidated as the project worker does it, everything else is taken as kept.
void TestProjectXml::keptStateWritesTheWholeDocument()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const SurveyProjectPtr project = mainStreetProject();
    const SurveyPtr section = project->surveys().at(0);
    const SurveyPtr manhole = project->surveys().at(1);
    if (change == QLatin1String("comment")) {
        // Version 1 needs sections only and no survey comments.
        project->setSurveys({section});
        QCOMPARE(CProjectXmlWriter::fileVersion(project), 1);
    }
    // The same state goes through both saves. The first one fills it, and the change that follows
    // decides which of the kept parts may still be used.
    CProjectFileState state;
    QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorNone);
    QCOMPARE(fileContent(folder + ProjectFileName), CProjectXmlWriter().toByteArray(project));

    if (change == QLatin1String("photo")) {
        section->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/new.jpg"), QString(), 1, 2, 3));
        // The survey is still the same object, so its pointer gives no hint that the content has
        // changed; the state has to be told. The same holds for the video and the comment.
        state.invalidateSurvey(section.get());
    } else if (change == QLatin1String("video")) {
        manhole->addVideo(std::make_shared<CSurveyVideo>(QStringLiteral("Videos/new.mp4"), QStringLiteral("c")));
        state.invalidateSurvey(manhole.get());
    } else if (change == QLatin1String("comment")) {
        // The comment also raises the file version from 1 to 2. That number is in the header, so
        // the header must be renewed although only a survey was invalidated.
        section->setComment(QStringLiteral("roots"));
        state.invalidateSurvey(section.get());
    } else if (change == QLatin1String("replace")) {
        // The manhole moves from second to first place and its kept part must move with it. The
        // new section has never been seen, so it needs no invalidation.
        project->setSurveys({manhole, escapedSection()});
    } else if (change == QLatin1String("empty")) {
        project->setSurveys({});
    } else {
        project->setDescription(QStringLiteral("described <now>"));
    }
    // Comes from a writer that knows nothing of the state and so serves as the measure for the
    // kept parts.
    const QByteArray expected = CProjectXmlWriter().toByteArray(project);
    // Asking for the parts must not use up the state or mark anything as saved: the save below has
    // to give the same document again.
    QCOMPARE(joinedParts(state.documentParts(project)), expected);
    // Read before the save, because afterwards this content is only to be found in the backup.
    const QByteArray previous = fileContent(folder + ProjectFileName);
    QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorNone);
    QCOMPARE(fileContent(folder + ProjectFileName), expected);
    QCOMPARE(fileContent(folder + ProjectBackupFileName), previous);
}

// A project of more surveys than one system call takes in parts: the file is the whole document,
// and a disk that fills in the middle of it leaves the previous file and nothing beside it.
void TestProjectXml::manyPartsWrittenWholeOrNotAtAll()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const SurveyProjectPtr project = mainStreetProject();
    QVector<SurveyPtr> surveys = project->surveys();
    // Each added survey is an object of its own and so has its own part. With 3000 surveys the
    // document has 3002 parts.
    while (surveys.size() < 3000)
        surveys << escapedSection();
    project->setSurveys(surveys);
    CProjectFileState state;
    QVERIFY(state.documentParts(project).size() > 3000);
    QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorNone);
    const QByteArray saved = fileContent(folder + ProjectFileName);
    QCOMPARE(saved, CProjectXmlWriter().toByteArray(project));

    // The change is at the very end, so the save that fails has a document that differs from the
    // file on the disk only in its last survey.
    surveys.last()->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/last.jpg"), QString(), 1, 2, 3));
    state.invalidateSurvey(surveys.last().get());
    {
        GvTest::LogCapture log;
        // Two thirds of the saved size lets a good deal of the document be written before the
        // limit is reached, so the failure falls in the middle of the parts and not on the first
        // of them.
        GvTest::FileSizeLimit limit(saved.size() * 2 / 3);
        QVERIFY(limit.isActive());
        QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorWriteFileAccess);
    }
    QCOMPARE(fileContent(folder + ProjectFileName), saved);
    // The folder was empty at the first save, so there was no earlier file to keep; the save that
    // failed is the first with one. The backup may remain after the failure, but no partly written
    // file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{ProjectFileName, ProjectBackupFileName}));
    // Repeats the save with the same state and no new invalidation. The failed attempt must not
    // have marked the last survey as done in a way that loses the new photo.
    QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorNone);
    QCOMPARE(fileContent(folder + ProjectFileName), CProjectXmlWriter().toByteArray(project));
}

void TestProjectXml::backupThroughKeptState_data()
{
    QTest::addColumn<QString>("between");
    // True means that the content found just before the last save must become the backup, false
    // that the older backup must stay. The row with the folder does not use the value, as there is
    // no backup file to compare.
    QTest::addColumn<bool>("previousBecomesBackup");
    QTest::newRow("file unchanged since the save") << "nothing" << true;
    QTest::newRow("file replaced by a damaged one") << "damaged" << false;
    QTest::newRow("file replaced by another readable project") << "readable" << true;
    QTest::newRow("file rewritten in place, same size, damaged") << "damaged in place" << false;
    QTest::newRow("the save before failed") << "failed save" << true;
    QTest::newRow("backup name taken by a folder") << "backup folder" << false;
}

// The file the last save wrote becomes the backup without being read again, and only while it is
// still that file: one changed since is read, and a damaged one never replaces a good backup.
void TestProjectXml::backupThroughKeptState()
{
    QFETCH(QString, between);
    QFETCH(bool, previousBecomesBackup);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString filePath = folder + ProjectFileName;
    const QString backupPath = folder + ProjectBackupFileName;
    const SurveyProjectPtr project = mainStreetProject();
    CProjectFileState state;
    QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorNone);
    project->setDescription(QStringLiteral("second"));
    QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorNone);
    // After two saves the project file holds "second" and the backup holds the first document.
    // This older content is what must survive when the project file is damaged.
    const QByteArray goodBackup = fileContent(backupPath);

    GvTest::LogCapture log;
    if (between == QLatin1String("damaged")) {
        // Removing the file first makes the next one a new file under the same name. The row
        // "damaged in place" covers the other way, where the same file gets different bytes.
        QVERIFY(QFile::remove(filePath));
        QVERIFY(GvTest::writeFile(filePath, "<project version=\"2\"><surveys>"));
    } else if (between == QLatin1String("readable")) {
        QVERIFY(QFile::remove(filePath));
        QVERIFY(GvTest::writeFile(filePath, fixture(QStringLiteral("project-v1.xml"))));
    } else if (between == QLatin1String("damaged in place")) {
        QFile file(filePath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Four bytes in the middle are overwritten, so the size stays the same and gives no sign
        // of the change, while the run of opening brackets makes the XML unreadable.
        QVERIFY(file.seek(file.size() / 2));
        QCOMPARE(file.write("<<<<"), qint64(4));
        file.close();
        // As a write a moment later shows it: the clock the file system stamps with is coarse.
        QFileInfo info(filePath);
        QFile touched(filePath);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(info.lastModified().addSecs(1), QFileDevice::FileModificationTime));
    } else if (between == QLatin1String("failed save")) {
        project->setDescription(QStringLiteral("third"));
        // The save of "third" fails within 512 bytes, so the file still holds "second". That is
        // what the next save must keep as the backup. The limit ends with this branch, before that
        // save.
        GvTest::FileSizeLimit limit(512);
        QVERIFY(limit.isActive());
        QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorWriteFileAccess);
    } else if (between == QLatin1String("backup folder")) {
        QVERIFY(QFile::remove(backupPath));
        // The folder inside makes the backup's name a folder that is not empty, so it cannot be
        // replaced by a file. The save below must succeed even though no backup can be made.
        QVERIFY(QDir().mkpath(backupPath + QStringLiteral("/x")));
    }
    // Read after the disturbance, so it is the content that the last save finds, which may be
    // damaged or come from another project.
    const QByteArray previous = fileContent(filePath);

    project->setDescription(QStringLiteral("fourth"));
    QCOMPARE(saveProjectFileWithBackup(project, folder, state), ProjectTypes::ProjectErrorNone);
    QCOMPARE(fileContent(filePath), CProjectXmlWriter().toByteArray(project));
    if (between == QLatin1String("backup folder"))
        QVERIFY(QFileInfo(backupPath).isDir());
    else
        QCOMPARE(fileContent(backupPath), previousBecomesBackup ? previous : goodBackup);
    // Two separate files, and nothing else left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             between == QLatin1String("backup folder") ? QStringList{ProjectFileName}
                                                      : (QStringList{ProjectFileName, ProjectBackupFileName}));
    QCOMPARE(QFileInfo(filePath).size(), qint64(fileContent(filePath).size()));
    if (between != QLatin1String("backup folder")) {
        // Were both names to lead to one file, the added space would appear under both and the
        // contents would be equal.
        QFile current(filePath);
        QVERIFY(current.open(QIODevice::Append));
        current.write(" ");
        current.close();
        QVERIFY(fileContent(backupPath) != fileContent(filePath));
    }
}

void TestProjectXml::photoPositionsReadBackExactly_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("altitude");
    // Holds the expected text without spaces and line breaks, since the test strips them from the
    // output. An empty value skips this comparison.
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("six decimals suffice")
        << 16.3725 << 48.2082 << 171.0
        << QByteArray("<longitude>16.372500</longitude><latitude>48.208200</latitude><altitude>171.000000</altitude>");
    // With six decimals this longitude would be written as 180.000000 and land on the date line
    // itself, so all 17 significant digits are needed.
    QTest::newRow("east of the date line")
        << 179.99999999999997 << -16.1234567890123 << 12.3456789
        << QByteArray("<longitude>179.99999999999997</longitude><latitude>-16.1234567890123</latitude>"
                      "<altitude>12.3456789</altitude>");
    // Six decimals would turn the longitude into -180.000000 and the altitude into -0.000000; both
    // need a seventh decimal.
    QTest::newRow("west of the date line")
        << -179.9999999 << 65.12345678 << -0.0000001
        << QByteArray("<longitude>-179.9999999</longitude><latitude>65.12345678</latitude>"
                      "<altitude>-0.0000001</altitude>");
    QTest::newRow("on the date line and the pole")
        << -180.0 << 90.0 << 8848.86
        << QByteArray("<longitude>-180.000000</longitude><latitude>90.000000</latitude><altitude>8848.860000</altitude>");
    // Holds the smallest double there is, negated, which takes more than 300 decimals without an
    // exponent. The text is not spelled out; only the values read back and the absence of an
    // exponent are checked.
    QTest::newRow("tiny") << 1e-12 << -4.9406564584124654e-324 << 0.30000000000000004 << QByteArray();
}

// A photo's position is written so that it reads back as the same double: six decimals where they
// are enough (as the file always had them), more where they are not, never an exponent.
void TestProjectXml::photoPositionsReadBackExactly()
{
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QFETCH(double, altitude);
    QFETCH(QByteArray, written);
    const QByteArray data = document(
        survey("<pictures><picture path=\"Photos/a.jpg\"><longitude>0</longitude></picture></pictures>"));
    CProjectXmlReader reader;
    const SurveyProjectPtr project = reader.readData(data, false);
    QVERIFY(project);
    // Points into the project, so the values set here are what the writer finds. The longitude of
    // 0 in the document is only a placeholder.
    const SurveyPhotoPtr photo = project->surveys().first()->photos().first();
    photo->setLongitude(longitude);
    photo->setLatitude(latitude);
    photo->setAltitude(altitude);
    CProjectXmlWriter writer;
    const QByteArray text = writer.toByteArray(project);
    if (!written.isEmpty())
        QVERIFY2(QByteArray(text).replace(' ', "").replace('\n', "").contains(written), text.constData());
    // Looks for a digit, an e and a sign, as in 1e-12. The whole document is searched, ids
    // included, and an id with a digit and an e before a dash would match as well, so the ids here
    // must stay fixed and not become random.
    QVERIFY2(!QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("\\d[eE][+-]"))), text.constData());
    CProjectXmlReader again;
    const SurveyProjectPtr read = again.readData(text, false);
    QVERIFY(read);
    const SurveyPhotoPtr back = read->surveys().first()->photos().first();
    // Compared with == since the point is the identical double. The message prints 17 significant
    // digits, enough to tell any two doubles apart.
    QVERIFY2(back->longitude() == longitude, qPrintable(QString::number(back->longitude(), 'g', 17)));
    QVERIFY2(back->latitude() == latitude, qPrintable(QString::number(back->latitude(), 'g', 17)));
    QVERIFY2(back->altitude() == altitude, qPrintable(QString::number(back->altitude(), 'g', 17)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in this .cpp file, which is why the moc file has to be included after it.
QTEST_GUILESS_MAIN(TestProjectXml)
#include "tst_projectxml.moc"
