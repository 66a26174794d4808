/*
 * Checks survey records, the project that holds them and the free functions that name and search
 * them, then reads the same records through CAppRuntimeData and from two threads. Each slot builds
 * its own records, so no slot depends on another having run. Media paths are plain strings here,
 * and no slot creates the files they name. A slot with a _data partner runs once for each row of
 * the partner's table, fetching the columns by name.
 */
#include "surveyproject.h"

#include "runtime/appruntimedata.h"

#include <QSequentialIterable>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

// QtTest finds the tests through the meta-object, so a new one must be declared under private
// slots to run. The name suffix _data is reserved for tables and is not run as a test itself.
class TestSurveyProject : public QObject
{
    Q_OBJECT

private slots:
    void newSurveyDefaults();
    void projectIdFromName();
    void constructorReplacesNullId();
    void renameGivesRandomId();
    void displayName_data();
    void displayName();
    void latestSurveyTakesFirstOfEqualDates();
    void findMedia();
    void removeTakesFirstEntryOnly();
    void mediaPathsAndLookup();
    void projectMediaPath_data();
    void projectMediaPath();
    void runtimeDataListsTheProjectsSurveys();
    void recordsSharedWithAnotherThread();
};

void TestSurveyProject::newSurveyDefaults()
{
    const CSurvey a;
    const CSurvey b;
    QVERIFY(!a.id().isNull());
    QVERIFY(a.id() != b.id());
    QCOMPARE(a.type(), int(ProjectTypes::SurveyTypeSection));
    QCOMPARE(a.direction(), int(ProjectTypes::SurveyDirectionInFlow));
    // NaN stands for "not measured", which keeps it apart from a real length of 0. It is unequal
    // even to itself, so std::isnan is needed instead of ==.
    QVERIFY(std::isnan(a.inspectedLength()));
    QVERIFY(a.photos().isEmpty() && a.videos().isEmpty());
    QVERIFY(a.comment().isEmpty() && a.manholeName().isEmpty() && a.operatorName().isEmpty());
    QCOMPARE(a.date().timeSpec(), Qt::UTC);

    const CSurveyPhoto photo;
    QVERIFY(std::isnan(photo.longitude()) && std::isnan(photo.latitude()) && std::isnan(photo.altitude()));
}

void TestSurveyProject::projectIdFromName()
{
    // The id is pinned as a literal because comparing two calls would still pass if the derivation
    // changed, and the same name would then give a different id than before.
    QCOMPARE(CSurveyProject::projectIdFromName(QStringLiteral("abc")).toString(QUuid::WithoutBraces),
             QStringLiteral("0e040499-1277-2820-0008-27e2da893ae2"));
    QCOMPARE(CSurveyProject::projectIdFromName(QStringLiteral("Kanal")),
             CSurveyProject::projectIdFromName(QStringLiteral("Kanal")));
    // The name is not case-folded before the id is derived.
    QVERIFY(CSurveyProject::projectIdFromName(QStringLiteral("abc"))
            != CSurveyProject::projectIdFromName(QStringLiteral("ABC")));
}

void TestSurveyProject::constructorReplacesNullId()
{
    // A null id passed in is replaced by the one derived from the name, hence the same literal as
    // for "abc" above. A non-null id is kept, whatever the name.
    const CSurveyProject derived(QUuid(), {}, QStringLiteral("abc"), QString(), QStringLiteral("en_US"),
                                 QDateTime::currentDateTimeUtc(), 1);
    QCOMPARE(derived.id().toString(QUuid::WithoutBraces), QStringLiteral("0e040499-1277-2820-0008-27e2da893ae2"));
    const QUuid id = QUuid::createUuid();
    const CSurveyProject kept(id, {}, QStringLiteral("abc"), QString(), QStringLiteral("en_US"),
                              QDateTime::currentDateTimeUtc(), 1);
    QCOMPARE(kept.id(), id);
}

void TestSurveyProject::renameGivesRandomId()
{
    CSurveyProject project(QStringLiteral("Old"), QStringLiteral("en_US"), 1);
    const QUuid before = project.id();
    project.rename(QStringLiteral("abc"));
    QCOMPARE(project.name(), QStringLiteral("abc"));
    QVERIFY(project.id() != before);
    // "abc" has a known derived id, so this shows that rename() does not go through
    // projectIdFromName(), although the constructor does so for a null id.
    QVERIFY(project.id() != CSurveyProject::projectIdFromName(QStringLiteral("abc")));
}

void TestSurveyProject::displayName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("manhole");
    QTest::addColumn<QString>("upstream");
    QTest::addColumn<QString>("downstream");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("expected");

    // Type 3 is named by its manhole alone: both ends are set here and are ignored, also in the
    // next row where the manhole name is empty. Types 1 and 2 are named by their two ends.
    QTest::newRow("manhole") << 3 << "MH9" << "MH1" << "MH2" << 1 << "MH9";
    QTest::newRow("manhole without name") << 3 << "" << "MH1" << "MH2" << 1 << "Unspecified Survey";
    QTest::newRow("in flow") << 1 << "" << "MH1" << "MH2" << 1 << "MH1 -> MH2";
    QTest::newRow("against flow") << 2 << "" << "MH1" << "MH2" << 2 << "MH1 <- MH2";
    // A direction other than 1 or 2 still yields a name, with <?> in place of the arrow.
    QTest::newRow("unknown direction") << 1 << "" << "MH1" << "MH2" << 0 << "MH1 <?> MH2";
    // One missing end is enough to lose the name, and the manhole name "X" is not used as a
    // fallback for type 1.
    QTest::newRow("only upstream") << 1 << "X" << "MH1" << "" << 1 << "Unspecified Survey";
}

void TestSurveyProject::displayName()
{
    QFETCH(int, type);
    QFETCH(QString, manhole);
    QFETCH(QString, upstream);
    QFETCH(QString, downstream);
    QFETCH(int, direction);
    QFETCH(QString, expected);
    auto survey = std::make_shared<CSurvey>();
    survey->setType(type);
    survey->setManholeName(manhole);
    survey->setUpstreamManhole(upstream);
    survey->setDownstreamManhole(downstream);
    survey->setDirection(direction);
    QCOMPARE(surveyDisplayName(survey), expected);
    // A null survey gives an empty string, not the "Unspecified Survey" text of a survey that
    // lacks names.
    QCOMPARE(surveyDisplayName(SurveyPtr()), QString());
}

void TestSurveyProject::latestSurveyTakesFirstOfEqualDates()
{
    auto project = std::make_shared<CSurveyProject>(QStringLiteral("P"), QStringLiteral("en_US"), 1);
    QVERIFY(!latestSurvey(project));
    const QDateTime date(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
    auto older = std::make_shared<CSurvey>();
    older->setDate(date.addSecs(-60));
    auto first = std::make_shared<CSurvey>();
    first->setDate(date);
    auto second = std::make_shared<CSurvey>();
    second->setDate(date);
    // The older survey comes first so that simply returning the first entry fails, and the two
    // equal dates make a search that replaces its result on >= return second instead of first.
    project->setSurveys({older, first, second});
    QCOMPARE(latestSurvey(project), first);
    QVERIFY(!latestSurvey(SurveyProjectPtr()));
}

void TestSurveyProject::findMedia()
{
    auto survey = std::make_shared<CSurvey>();
    // The one path without a folder: a search by file name must cope with a missing slash as well
    // as strip "Photos/" from the other path.
    auto plain = std::make_shared<CSurveyPhoto>(QStringLiteral("plain.jpg"), QString(), 0, 0, 0);
    auto photo = std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/a.jpg"), QString(), 0, 0, 0);
    auto video = std::make_shared<CSurveyVideo>(QStringLiteral("Videos/a.mp4"), QString());
    survey->setPhotos({plain, photo});
    survey->addVideo(video);
    QCOMPARE(findSurveyPhotoByFileName(survey, QStringLiteral("plain.jpg")), plain);
    QCOMPARE(findSurveyPhotoByFileName(survey, QStringLiteral("a.jpg")), photo);
    QCOMPARE(findSurveyPhotoByPath(survey, QStringLiteral("Photos/a.jpg")), photo);
    QVERIFY(!findSurveyPhotoByPath(survey, QStringLiteral("photos/a.jpg")));
    QVERIFY(!findSurveyPhotoByFileName(survey, QStringLiteral("A.jpg")));
    QCOMPARE(findSurveyVideoByFileName(survey, QStringLiteral("a.mp4")), video);
    QCOMPARE(findSurveyVideoByPath(survey, QStringLiteral("Videos/a.mp4")), video);
    // A search by path compares the whole stored path, so the bare file name that matched above
    // finds nothing here.
    QVERIFY(!findSurveyVideoByPath(survey, QStringLiteral("a.mp4")));
}

void TestSurveyProject::removeTakesFirstEntryOnly()
{
    auto survey = std::make_shared<CSurvey>();
    auto photo = std::make_shared<CSurveyPhoto>();
    auto other = std::make_shared<CSurveyPhoto>();
    // The same pointer is listed twice, so removing it once must leave {other, photo}. The new
    // photo passed to the first removePhoto() is built like the others but is not in the list, so
    // the size stays 3.
    survey->setPhotos({photo, other, photo});
    survey->removePhoto(std::make_shared<CSurveyPhoto>());
    QCOMPARE(survey->photos().size(), 3);
    survey->removePhoto(photo);
    QCOMPARE(survey->photos(), (QVector<SurveyPhotoPtr>{other, photo}));
}

void TestSurveyProject::mediaPathsAndLookup()
{
    auto project = std::make_shared<CSurveyProject>(QStringLiteral("P"), QStringLiteral("en_US"), 1);
    auto first = std::make_shared<CSurvey>();
    first->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/1.jpg"), QString(), 0, 0, 0));
    first->addVideo(std::make_shared<CSurveyVideo>(QStringLiteral("Videos/1.mp4"), QString()));
    // Added after the video on purpose: the expected list still has both photos of a survey before
    // its videos, with the surveys in project order.
    first->addPhoto(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/2.jpg"), QString(), 0, 0, 0));
    auto second = std::make_shared<CSurvey>();
    second->addVideo(std::make_shared<CSurveyVideo>(QStringLiteral("Videos/2.mp4"), QString()));
    project->setSurveys({first, second});
    QCOMPARE(projectMediaFilePaths(project, QStringLiteral("/p/")),
             (QStringList{"/p/Photos/1.jpg", "/p/Photos/2.jpg", "/p/Videos/1.mp4", "/p/Videos/2.mp4"}));
    // The match is on the file name without its folder, and 2.mp4 belongs to the second survey, so
    // the search must go on past the first.
    QVERIFY(projectHasMediaFile(project, QStringLiteral("2.mp4")));
    QVERIFY(!projectHasMediaFile(project, QStringLiteral("3.jpg")));
}

void TestSurveyProject::projectMediaPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("photo") << "Photos/a.jpg" << true;
    QTest::newRow("video") << "Videos/clip 1.mp4" << true;
    // A leading dot is allowed; only the complete names "." and ".." are refused, as the rows
    // below show.
    QTest::newRow("hidden name") << "Photos/.a.jpg" << true;
    QTest::newRow("parent") << "Photos/../../x.jpg" << false;
    QTest::newRow("dot dot") << "Photos/.." << false;
    QTest::newRow("dot") << "Videos/." << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("other folder") << "Other/a.jpg" << false;
    QTest::newRow("lower case") << "photos/a.jpg" << false;
    QTest::newRow("sub folder") << "Photos/sub/a.jpg" << false;
    // There is just one forward slash here, so counting those would let it pass. Backslashes
    // separate folders on Windows, where this path would climb out of Photos.
    QTest::newRow("backslash") << "Photos/..\\..\\a.jpg" << false;
    QTest::newRow("folder only") << "Photos/" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSurveyProject::projectMediaPath()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(isProjectMediaPath(path), accepted);
}

// The shell's runtime data answers for the project records of the store, with no set-up by the caller.
void TestSurveyProject::runtimeDataListsTheProjectsSurveys()
{
    auto first = std::make_shared<CSurvey>();
    auto second = std::make_shared<CSurvey>();
    auto project = std::make_shared<CSurveyProject>(QUuid::createUuid(), QVector<SurveyPtr>{first, second},
                                                    QStringLiteral("Main Street"), QString(), QStringLiteral("en_US"),
                                                    QDateTime::currentDateTimeUtc(), 1);
    CAppRuntimeData data;
    data.setCurrentProject(project, QStringLiteral("/p/"));
    // The second survey is selected first because an index that merely stayed at 0 would otherwise
    // go unnoticed.
    data.setCurrentSurvey(second);
    QCOMPARE(data.queryCurrentSurveyIndex(), 1);
    data.setCurrentSurvey(first);
    QCOMPARE(data.queryCurrentSurveyIndex(), 0);

    const QVariant list = data.querySurveyList();
    QCOMPARE(list.value<QVector<SurveyPtr>>(), project->surveys());
    QStringList ids;
    // QSequentialIterable walks the list without naming its vector type, as generic code would, so
    // the variant must offer that conversion as well as the exact type read above.
    for (const QVariant &element : list.value<QSequentialIterable>())
        ids.append(element.value<SurveyPtr>()->id().toString());
    QCOMPARE(ids, (QStringList{first->id().toString(), second->id().toString()}));
}

// The project worker replaces a project's survey list, files media into a survey and edits its
// fields while the screens read them on the GUI thread. A thread doing the worker's part as fast
// as it can, against reads as fast as they go: without the records' locks the sanitizer sees a
// freed list being read within a few thousand rounds.
void TestSurveyProject::recordsSharedWithAnotherThread()
{
    CSurveyProject project(QStringLiteral("P"), QStringLiteral("en_US"), 0);
    const auto kept = std::make_shared<CSurvey>();
    // kept is first in every list the worker sets and is never removed, which lets the reader
    // assert it at any moment, including before the worker starts.
    project.setSurveys({kept});
    constexpr int Rounds = 20000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < Rounds; ++i) {
            auto added = std::make_shared<CSurvey>();
            // Each round goes from {kept, added} to three entries and back to two when added is
            // removed. The next setSurveys() drops the leftover, so the list ends with 2 entries
            // however many rounds run.
            project.setSurveys({kept, added});
            project.addSurvey(std::make_shared<CSurvey>());
            project.removeSurvey(added);
            kept->addPhoto(std::make_shared<CSurveyPhoto>());
            kept->setOperatorName(QString::number(i));
            kept->setUpstreamManhole(QStringLiteral("MH-%1").arg(i));
        }
        done = true;
    });
    int reads = 0;
    // The worker may finish before the first check of done; the second condition still forces one
    // read.
    while (!done || reads == 0) {
        const QVector<SurveyPtr> surveys = project.surveys();
        QVERIFY(!surveys.isEmpty() && surveys.first() == kept);
        for (const SurveyPtr &survey : surveys)
            surveyDisplayName(survey);
        QVERIFY(kept->photos().size() <= Rounds);
        // Copying reads the fields of kept while the worker writes them, so the copy constructor
        // is under test too.
        QVERIFY(!CSurvey(*kept).id().isNull());
        ++reads;
    }
    // The exact values below hold only once the worker has ended; the last round has i = 19999,
    // which is the operator name expected.
    worker.join();
    QCOMPARE(kept->photos().size(), Rounds);
    QCOMPARE(project.surveys().size(), 2);
    QCOMPARE(kept->operatorName(), QString::number(Rounds - 1));
}

// The class is declared in a .cpp file, so the moc output has to be included here. The guiless
// main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSurveyProject)
#include "tst_surveyproject.moc"
