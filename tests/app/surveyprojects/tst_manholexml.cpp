/*
 * Tests the manhole file on real files in temporary folders. CManholeXmlReader turns a file into a
 * list and reports an error and whether the file was whole; writeManholeFile() writes a list, and
 * updateManholeFile() adds the names that surveys mention to the list on disk. The tests mostly
 * put a file in place, call one of these and read the result back, as a list where the content
 * counts and as bytes where the file must not change. Two rules run through them: positions keep
 * their exact values, and a file that can't be read whole is never overwritten.
 */
#include "manholexml.h"
#include "projectxml.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>

namespace {

QString fixturePath(const QString &name)
{
    return GvTest::sourceDir() + QStringLiteral("/tests/app/surveyprojects/data/") + name;
}

// Gives an empty array for a file that can't be opened as well as for an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a survey that mentions up to three manholes, the input of updateManholeFile(). An empty
// string means that no manhole is named there.
SurveyPtr surveyNaming(const QString &upstream, const QString &downstream, const QString &manhole = QString())
{
    auto survey = std::make_shared<CSurvey>();
    survey->setUpstreamManhole(upstream);
    survey->setDownstreamManhole(downstream);
    survey->setManholeName(manhole);
    return survey;
}

// Exactly the same number (QCOMPARE on doubles forgives the last digits).
bool sameDouble(double a, double b)
{
    // NaN is what an absent altitude reads as, and it doesn't equal itself, so two NaNs are
    // accepted explicitly. 0.0 and -0.0 count as the same.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

// The tests share no members. Each makes its own temporary folder where it needs one, so they can
// run alone or in any order.
class TestManholeXml : public QObject
{
    Q_OBJECT

private slots:
    void readFixture();
    void readErrors_data();
    void readErrors();
    void brokenOffAfterManholes();
    void wkt_data();
    void wkt();
    void writeFormat();
    void updateAddsMissingNamesInOrder();
    void updateWithKnownNamesLeavesFileUntouched();
    void updateCreatesFileOnlyWhenNamesExist();
    void updateNeverRewritesUnreadableFile_data();
    void updateNeverRewritesUnreadableFile();
    void updateMergesDuplicatesAndAddsNewName();
    void failedWriteKeepsFile();
    void positionsReadBackExactly_data();
    void positionsReadBackExactly();
    void surveyEditKeepsSurveyedPositions();
};

void TestManholeXml::readFixture()
{
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(fixturePath(QStringLiteral("manholes.xml")));
    QVERIFY(list);
    QCOMPARE(reader.error(), ProjectTypes::ProjectErrorNone);
    QVERIFY(reader.isComplete());
    QCOMPARE(list->size(), 3);
    QCOMPARE(list->at(0).name(), QStringLiteral("MH1"));
    QCOMPARE(list->at(0).coordinate().latitude(), 47.3769);
    QCOMPARE(list->at(0).coordinate().longitude(), 8.5417);
    QCOMPARE(list->at(0).coordinate().altitude(), 408.0);
    // A manhole without a usable position stays in the list under its name, with an invalid
    // coordinate.
    QVERIFY(!list->at(1).coordinate().isValid());
    QCOMPARE(list->at(2).name(), QStringLiteral("MH3"));
    QVERIFY(list->at(2).coordinate().isValid());
    // Latitude and longitude are enough for a valid coordinate. The missing altitude is NaN and
    // not 0, which would be a real height.
    QVERIFY(std::isnan(list->at(2).coordinate().altitude()));
}

// The expected error is given as a number, where 0 means that a list comes back. The rows show
// that the root must be "project", that "manholes" must be its first child and that a manhole may
// hold no unknown element.
void TestManholeXml::readErrors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("error");
    QTest::newRow("wrong root") << QByteArray("<manholes><manhole><name>A</name></manhole></manholes>") << 17;
    QTest::newRow("manholes not first") << QByteArray("<project><other/><manholes/></project>") << 17;
    QTest::newRow("unknown manhole child") << QByteArray("<project><manholes><manhole><name>A</name><x/></manhole></manholes></project>") << 17;
    // Broken off inside a manhole, the file is refused altogether. Compare
    // brokenOffAfterManholes(), where the break comes after a whole one.
    QTest::newRow("broken inside manhole") << QByteArray("<project><manholes><manhole><name>A</na") << 17;
    QTest::newRow("empty") << QByteArray() << 17;
    // No manholes is still a valid file: the reader gives an empty list, not a null pointer.
    QTest::newRow("valid empty") << QByteArray("<project><manholes/></project>") << 0;
}

void TestManholeXml::readErrors()
{
    QFETCH(QByteArray, data);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(ManholeFileName);
    QVERIFY(GvTest::writeFile(path, data));
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(path);
    QCOMPARE(int(reader.error()), error);
    // A list comes back exactly when there is no error, so callers may test either.
    QCOMPARE(bool(list), error == 0);

    // The same reader is used again for a file that doesn't exist. Its error has to be the one for
    // file access, not what the first read left behind.
    QVERIFY(!reader.read(dir.filePath(QStringLiteral("missing.xml"))));
    QCOMPARE(reader.error(), ProjectTypes::ProjectErrorLoadManholeFileAccess);
}

// The text ends after the second manhole, before the closing tags. The reader still hands over
// both manholes without an error, and only isComplete() tells that more may have followed. Code
// that wants to write the list back has to ask for it, or the lost rest would be gone for good.
void TestManholeXml::brokenOffAfterManholes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ManholeFileName);
    QVERIFY(GvTest::writeFile(path, "<project><manholes><manhole><name>A</name></manhole><manhole><name>B</name></manhole>"));
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(path);
    QVERIFY(list);
    QCOMPARE(reader.error(), ProjectTypes::ProjectErrorNone);
    QCOMPARE(list->size(), 2);
    QVERIFY(!reader.isComplete());
}

// The order in the text is latitude, longitude, altitude and a fourth number that has to be there
// but isn't kept, like the 7 in "negative". The form is strict: capitals, all four numbers and the
// closing bracket. In the invalid rows the three zeros are only fillers.
void TestManholeXml::wkt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::newRow("full") << "POINT ZM(47.5 8.25 400 0)" << true << 47.5 << 8.25 << 400.0;
    QTest::newRow("negative") << "POINT ZM(-33.5 151.25 -2 7)" << true << -33.5 << 151.25 << -2.0;
    QTest::newRow("no measure") << "POINT ZM(47.5 8.25 400)" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("lower case") << "point zm(47.5 8.25 400 0)" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("no closing") << "POINT ZM(47.5 8.25 400 0" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("empty") << "" << false << 0.0 << 0.0 << 0.0;
    // Well formed, but a latitude of 95 is beyond the pole at 90, so the coordinate must come out
    // invalid.
    QTest::newRow("out of range") << "POINT ZM(95 8 1 0)" << false << 0.0 << 0.0 << 0.0;
}

void TestManholeXml::wkt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    // Starts out invalid, so a text that can't be read must not turn it into a valid position.
    QGeoCoordinate coordinate;
    coordinateFromWkt(text, coordinate);
    QCOMPARE(coordinate.isValid(), valid);
    if (valid) {
        QCOMPARE(coordinate.latitude(), latitude);
        QCOMPARE(coordinate.longitude(), longitude);
        QCOMPARE(coordinate.altitude(), altitude);
    }
}

void TestManholeXml::writeFormat()
{
    QTemporaryDir dir;
    // The folder needs its final slash, because the file name is appended to it directly.
    const QString folder = dir.path() + QLatin1Char('/');
    ManholeList list{CGeoManhole(QStringLiteral("A"), QGeoCoordinate(47.987654321, 8.25, 400)),
                     CGeoManhole(QStringLiteral("B"), QGeoCoordinate())};
    // B has no position, so the file has to cope with both kinds of manhole. The result is
    // compared with the fixture as text, which also fixes the layout.
    QVERIFY(writeManholeFile(list, folder));
    QCOMPARE(QString::fromUtf8(readAll(folder + ManholeFileName)),
             QString::fromUtf8(readAll(fixturePath(QStringLiteral("manholes-sorted.xml")))));
    QCOMPARE(wktFromCoordinate(QGeoCoordinate()), QString());
    // Numbers are written as briefly as they can be, 408.0 as "408", and the fourth number is
    // written as 0.
    QCOMPARE(wktFromCoordinate(QGeoCoordinate(47.3769, 8.5417, 408)), QStringLiteral("POINT ZM(47.3769 8.5417 408 0)"));
}

void TestManholeXml::updateAddsMissingNamesInOrder()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(GvTest::writeFile(folder + ManholeFileName, readAll(fixturePath(QStringLiteral("manholes.xml")))));
    // MH1 is in the file already, so only MH0 is new. It goes to its place by name, ahead of MH1,
    // and has no position because a survey supplies only the name.
    updateManholeFile({surveyNaming(QStringLiteral("MH0"), QStringLiteral("MH1"))}, folder);
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(folder + ManholeFileName);
    QVERIFY(list);
    QStringList names;
    for (const CGeoManhole &manhole : *list)
        names << manhole.name();
    QCOMPARE(names, (QStringList{"MH0", "MH1", "MH2", "MH3"}));
    QVERIFY(!list->at(0).coordinate().isValid());
    // MH1 has moved from place 0 to place 1 and has to bring its position along.
    QCOMPARE(list->at(1).coordinate().latitude(), 47.3769);
}

void TestManholeXml::updateWithKnownNamesLeavesFileUntouched()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QByteArray original = readAll(fixturePath(QStringLiteral("manholes.xml")));
    QVERIFY(GvTest::writeFile(folder + ManholeFileName, original));
    updateManholeFile({surveyNaming(QStringLiteral("MH1"), QStringLiteral("MH2"), QStringLiteral("MH3"))}, folder);
    // Compared byte by byte: even a rewrite with the same manholes in another layout would fail
    // here.
    QCOMPARE(readAll(folder + ManholeFileName), original);
}

// A survey without names leaves the folder without a file, while a manhole name alone, with no
// upstream or downstream, is enough to create one.
void TestManholeXml::updateCreatesFileOnlyWhenNamesExist()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    updateManholeFile({surveyNaming(QString(), QString())}, folder);
    QVERIFY(!QFile::exists(folder + ManholeFileName));
    updateManholeFile({surveyNaming(QString(), QString(), QStringLiteral("N1"))}, folder);
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(folder + ManholeFileName);
    QVERIFY(list);
    QCOMPARE(list->size(), 1);
}

void TestManholeXml::updateNeverRewritesUnreadableFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("broken off") << QByteArray("<project><manholes><manhole><name>A</name></manhole><manhole><name>B</n");
    // One whole manhole stands before the undefined entity. Writing back just what could be read
    // would drop everything after it.
    QTest::newRow("malformed between") << QByteArray("<project><manholes><manhole><name>A</name></manhole>&bad;");
    QTest::newRow("invalid structure") << QByteArray("<project><other/></project>");
}

void TestManholeXml::updateNeverRewritesUnreadableFile()
{
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(GvTest::writeFile(folder + ManholeFileName, data));
    updateManholeFile({surveyNaming(QStringLiteral("New"), QString())}, folder);
    // The new name is given up rather than the file: the bytes on disk must be the same as before.
    QCOMPARE(readAll(folder + ManholeFileName), data);
}

// The file names A twice, first without a position and then with one. The update makes one A of
// them and keeps the position, so latitude 1 is found at place 0; with B added, two manholes
// remain.
void TestManholeXml::updateMergesDuplicatesAndAddsNewName()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(GvTest::writeFile(folder + ManholeFileName,
                              "<project><manholes><manhole><name>A</name></manhole><manhole><name>A</name>"
                              "<coordinate>POINT ZM(1 2 3 0)</coordinate></manhole></manholes></project>"));
    updateManholeFile({surveyNaming(QStringLiteral("B"), QString())}, folder);
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(folder + ManholeFileName);
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    QCOMPARE(list->at(0).name(), QStringLiteral("A"));
    QCOMPARE(list->at(0).coordinate().latitude(), 1.0);
    QCOMPARE(list->at(1).name(), QStringLiteral("B"));
}

void TestManholeXml::failedWriteKeepsFile()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Putting a file below the manhole file's own path turns that path into a folder, which a
    // write can't replace. The write has to report failure and leave the content alone.
    QVERIFY(GvTest::writeFile(folder + ManholeFileName + QStringLiteral("/keep"), "x"));
    QVERIFY(!writeManholeFile({CGeoManhole(QStringLiteral("A"), QGeoCoordinate())}, folder));
    QCOMPARE(readAll(folder + ManholeFileName + QStringLiteral("/keep")), QByteArray("x"));
    // An empty folder name must make the write fail too.
    QVERIFY(!writeManholeFile({}, QString()));
}

// The values sit where rounding would be noticed. 179.99999999999997 is the last double below 180,
// so losing one digit would put it on the date line. The "tiny values" and "far above" rows use
// the smallest and largest sizes a double can have, which take hundreds of digits in plain
// decimals.
void TestManholeXml::positionsReadBackExactly_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    const double nan = std::nan("");
    QTest::newRow("surveyed, east of the date line") << -16.123456789012345 << 179.99999999999997 << 12.3456789;
    QTest::newRow("surveyed, west of the date line") << -16.987654321098765 << -179.99999999999997 << 0.1;
    QTest::newRow("on the date line") << 65.1234567 << 180.0 << -0.0;
    QTest::newRow("on the date line, west") << -65.1234567 << -180.0 << 8848.86;
    QTest::newRow("longitude of 100 or more") << 39.906217421 << 116.397428123 << 43.21;
    QTest::newRow("poles") << 90.0 << 0.1 << 2835.0;
    QTest::newRow("just off the south pole") << -89.999999999999986 << -0.000001234567 << -1.0;
    QTest::newRow("tiny values") << 1e-9 << -4.9406564584124654e-324 << 2.2250738585072014e-308;
    QTest::newRow("far above") << 0.5 << 0.25 << 1.7976931348623157e308;
    // The altitude is absent, so NaN has to survive the trip instead of coming back as 0.
    QTest::newRow("no altitude") << 47.98765432109876 << 8.25 << nan;
}

// Positions go into the file and come back as the very same doubles, in plain decimals.
void TestManholeXml::positionsReadBackExactly()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(writeManholeFile({CGeoManhole(QStringLiteral("A"), QGeoCoordinate(latitude, longitude, altitude))}, folder));
    const QByteArray text = readAll(folder + ManholeFileName);
    // Looks for a digit followed by an exponent, as in "1e-09". Such a number has to be written
    // out as 0.000000001.
    QVERIFY2(!QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("\\d[eE][+-]"))), text.constData());
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(folder + ManholeFileName);
    QVERIFY(list);
    QCOMPARE(list->size(), 1);
    const QGeoCoordinate read = list->at(0).coordinate();
    // On failure the value is shown with 17 digits, enough to tell any two doubles apart.
    QVERIFY2(sameDouble(read.latitude(), latitude), qPrintable(QString::number(read.latitude(), 'g', 17)));
    QVERIFY2(sameDouble(read.longitude(), longitude), qPrintable(QString::number(read.longitude(), 'g', 17)));
    QVERIFY2(sameDouble(read.altitude(), altitude), qPrintable(QString::number(read.altitude(), 'g', 17)));
}

// A survey edit on the tablet rewrites the file: the office's positions stay as they were.
void TestManholeXml::surveyEditKeepsSurveyedPositions()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(GvTest::writeFile(folder + ManholeFileName,
                              "<project><manholes>"
                              "<manhole><name>East</name><coordinate>POINT ZM(-16.1234567890123 179.9999876543211 "
                              "412.5367 0)</coordinate></manhole>"
                              "<manhole><name>West</name><coordinate>POINT ZM(51.4778912345 -179.123456789 "
                              "-3.25 0)</coordinate></manhole>"
                              "</manholes></project>"));
    // East is known already and New is added, so the file really is rewritten. By name, New falls
    // between the other two, which puts West at place 2.
    updateManholeFile({surveyNaming(QStringLiteral("New"), QStringLiteral("East"))}, folder);
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(folder + ManholeFileName);
    QVERIFY(list);
    QCOMPARE(list->size(), 3);
    QCOMPARE(list->at(0).name(), QStringLiteral("East"));
    QVERIFY(sameDouble(list->at(0).coordinate().latitude(), -16.1234567890123));
    QVERIFY(sameDouble(list->at(0).coordinate().longitude(), 179.9999876543211));
    QVERIFY(sameDouble(list->at(0).coordinate().altitude(), 412.5367));
    QCOMPARE(list->at(2).name(), QStringLiteral("West"));
    QVERIFY(sameDouble(list->at(2).coordinate().latitude(), 51.4778912345));
    QVERIFY(sameDouble(list->at(2).coordinate().longitude(), -179.123456789));
    QVERIFY(sameDouble(list->at(2).coordinate().altitude(), -3.25));
    // The text itself must also be as it was, so repeated edits can't make the numbers drift.
    QVERIFY(readAll(folder + ManholeFileName).contains("POINT ZM(-16.1234567890123 179.9999876543211 412.5367 0)"));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestManholeXml)
#include "tst_manholexml.moc"
