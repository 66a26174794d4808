// The manhole list and map controllers with their models: distances from the tablet's position,
// the order they give, and the chosen manhole kept by name.

#include "manholescreencontrollers.h"
#include "manholexml.h"
#include "projectstesting.h"

#include <QGeoPositionInfo>
#include <QtTest>

using namespace ProjectsTesting;

namespace {

// A point the given metres north of the origin of the tests.
QGeoCoordinate north(double meters)
{
    return QGeoCoordinate(48.2, 16.37).atDistanceAndAzimuth(meters, 0);
}

// The same point north() measures from, so north(30) is 30 metres away from Origin.
const QGeoCoordinate Origin(48.2, 16.37);

ManholeListPtr manholes(const QVector<QPair<QString, QGeoCoordinate>> &list)
{
    // The entries keep the order given, which the tests rely on where distances are unknown and
    // list order decides.
    auto result = std::make_shared<ManholeList>();
    for (const auto &entry : list)
        result->append(CGeoManhole(entry.first, entry.second));
    return result;
}

// Reads the names through the model's user role, row by row, so the result shows the order a view
// would see.
QStringList names(const QAbstractItemModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->index(row, 0).data(Qt::UserRole).toString();
    return list;
}

QGeoPositionInfo position(const QGeoCoordinate &coordinate)
{
    // A position info is valid only with a timestamp and a valid coordinate, so the current time
    // is added.
    return QGeoPositionInfo(coordinate, QDateTime::currentDateTimeUtc());
}

} // namespace

// Each test gets fresh services from init(). The controllers are local to the test functions, so
// they are gone before cleanup() deletes the services they use.
class TestManholeScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nearestFirst();
    void unknownDistancesLastInListOrder_data();
    void unknownDistancesLastInListOrder();
    void imperialDistance();
    void choiceKeptByNameWhenRowsMove();
    void unknownNameChoosesNothing();
    void listLoadedOncePerProject();
    void missingFileGivesAnEmptyList();
    void mapSelection();

private:
    Services *m_services = nullptr;
};

void TestManholeScreens::init()
{
    // The distance texts follow the default locale, and imperialDistance() leaves it German, so it
    // is set again before each test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_services = new Services;
}

void TestManholeScreens::cleanup()
{
    delete m_services;
    m_services = nullptr;
}

void TestManholeScreens::nearestFirst()
{
    CManholeDistanceModel model;
    QCOMPARE(model.rowCount(), 0);
    model.setCurrentPosition(Origin);
    // Given out of order on purpose, so that the expected order can only come from sorting by
    // distance.
    model.setManholeList(manholes({{"MH30", north(30)}, {"MH10", north(10)}, {"MH20", north(20)}}));
    QCOMPARE(names(&model), (QStringList{"MH10", "MH20", "MH30"}));
    QCOMPARE(model.rowOfManhole(QStringLiteral("MH30")), 2);
    QCOMPARE(model.manholeNameAt(0), QStringLiteral("MH10"));
    // There are three rows, 0 to 2. A row past the end gives an empty name.
    QCOMPARE(model.manholeNameAt(3), QString());
    QCOMPARE(model.index(0).data(Qt::UserRole + 1).toString(), QStringLiteral("10.00m"));
    QCOMPARE(model.flags(model.index(0)), Qt::ItemFlags(161));

    // Moving the tablet reorders.
    model.setCurrentPosition(north(31));
    // Seen from 31 metres north, MH30 is 1 metre away, MH20 11 metres and MH10 21 metres, so the
    // order is reversed.
    QCOMPARE(names(&model), (QStringList{"MH30", "MH20", "MH10"}));
}

// Without a distance (no fix, no coordinate, exactly here) a manhole follows those with one, and
// such manholes keep the order of the list among themselves.
void TestManholeScreens::unknownDistancesLastInListOrder_data()
{
    QTest::addColumn<bool>("positionKnown");
    QTest::addColumn<QStringList>("expected");
    // The manholes 5 and 500 metres away come first. "here" lies exactly at the position and is
    // treated like one without a coordinate, so it stays between nowhere-1 and nowhere-2 as in the
    // list.
    QTest::newRow("position known") << true << QStringList{"near", "far", "nowhere-1", "here", "nowhere-2", "nowhere-3"};
    // Without a position no distance is known, so the rows are the list as it was given.
    QTest::newRow("no position") << false << QStringList{"nowhere-1", "far", "here", "nowhere-2", "near", "nowhere-3"};
}

void TestManholeScreens::unknownDistancesLastInListOrder()
{
    QFETCH(bool, positionKnown);
    QFETCH(QStringList, expected);
    CManholeDistanceModel model;
    model.setCurrentPosition(positionKnown ? Origin : QGeoCoordinate());
    model.setManholeList(manholes({{"nowhere-1", QGeoCoordinate()},
                                   {"far", north(500)},
                                   {"here", Origin},
                                   {"nowhere-2", QGeoCoordinate()},
                                   {"near", north(5)},
                                   {"nowhere-3", QGeoCoordinate()}}));
    QCOMPARE(names(&model), expected);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString name = model.manholeNameAt(row);
        // Just these two have a distance, and that only while the position is known; the other
        // rows must show an empty text rather than a zero.
        const bool known = positionKnown && (name == QLatin1String("far") || name == QLatin1String("near"));
        QCOMPARE(model.index(row).data(Qt::UserRole + 1).toString().isEmpty(), !known);
    }
}

void TestManholeScreens::imperialDistance()
{
    CManholeDistanceModel model;
    model.setCurrentPosition(Origin);
    model.setManholeList(manholes({{"MH10", north(10)}}));
    // Created after the list is set, so that it counts the resets caused by the unit alone. The
    // second call sets the value already held and must not reset the model again.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setUseImperialUnits(true);
    model.setUseImperialUnits(true);
    QCOMPARE(reset.count(), 1);
    // 10 metres times 3.28084 is 32.8084 feet, shown with two decimals.
    QCOMPARE(model.index(0).data(Qt::UserRole + 1).toString(), QStringLiteral("32.81ft"));
    // The model is not told of the new locale. The comma appears all the same, because the text is
    // formed when it is read.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(model.index(0).data(Qt::UserRole + 1).toString(), QStringLiteral("32,81ft"));
}

// A new position reorders the rows; the manhole chosen stays chosen and OK names it.
void TestManholeScreens::choiceKeptByNameWhenRowsMove()
{
    m_services->runtimeData.setManholeList(
        manholes({{"MH30", north(30)}, {"MH10", north(10)}, {"MH20", north(20)}}));
    CManholeListScreenController controller;
    // With the tablet at the origin the order is MH10, MH20, MH30, so row 0 is MH10.
    controller.onGeoPositionUpdated(position(Origin));
    controller.setCurrentManholeIndex(0);
    QCOMPARE(controller.currentManholeName(), QStringLiteral("MH10"));
    QSignalSpy index(&controller, &CManholeListScreenController::currentManholeIndexChanged);
    controller.onGeoPositionUpdated(position(north(31)));
    QCOMPARE(controller.currentManholeIndex(), 2);
    QCOMPARE(controller.currentManholeName(), QStringLiteral("MH10"));
    // One signal for the move from row 0 to row 2: the choice does not pass through -1 while the
    // rows are sorted again.
    QCOMPARE(index.count(), 1);
    // The timeout takes the position away, and with it the distances. The rows fall back to list
    // order, MH30, MH10, MH20, which puts the chosen MH10 at row 1.
    controller.onGeoPositionUpdateTimeout();
    QCOMPARE(controller.currentManholeName(), QStringLiteral("MH10"));
    QCOMPARE(controller.currentManholeIndex(), 1);
    QVERIFY(controller.manholeDistanceModel()->index(0).data(Qt::UserRole + 1).toString().isEmpty());
}

void TestManholeScreens::unknownNameChoosesNothing()
{
    m_services->runtimeData.setManholeList(manholes({{"MH1", north(1)}}));
    CManholeListScreenController controller;
    controller.selectManholeByName(QStringLiteral("MH1"));
    QCOMPARE(controller.currentManholeIndex(), 0);
    // Names are compared with case. A name that is not found also ends the earlier choice instead
    // of leaving it in place.
    controller.selectManholeByName(QStringLiteral("mh1"));
    QCOMPARE(controller.currentManholeIndex(), -1);
    QCOMPARE(controller.currentManholeName(), QString());
}

void TestManholeScreens::listLoadedOncePerProject()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("p"), QStringLiteral("P")));
    const QString path = m_services->root + QStringLiteral("p/");
    // The manhole file is written before the project is loaded, so it is there when the controller
    // asks for the list.
    QVERIFY(writeManholeFile(*manholes({{"A", north(1)}, {"B", QGeoCoordinate()}}), path));
    QSignalSpy loaded(m_services->service.get(), &CProjectService::projectLoaded);
    m_services->service->loadProject(path);
    QVERIFY(loaded.wait(5000));
    // The third argument of projectLoaded carries the project. The test makes it the current one
    // itself, since no project list controller is there to do so.
    m_services->runtimeData.setCurrentProject(loaded.at(0).at(2).value<SurveyProjectPtr>(), path);

    CManholeListScreenController controller;
    QSignalSpy loading(&controller, &CManholeListScreenController::loadingManholeListChanged);
    controller.loadManholeList();
    // The answer comes through the event loop, which has not run since the request, so loading
    // must still be on.
    QVERIFY(controller.loadingManholeList());
    // An answer to another request changes nothing.
    controller.onManholeListLoaded(4711, manholes({{"X", north(1)}}), ProjectTypes::ProjectErrorNone);
    QVERIFY(!m_services->runtimeData.manholeList());
    // The spy already holds the signal for the start of loading; wait() returns at the next one,
    // which marks its end.
    QVERIFY(loading.wait(5000));
    QVERIFY(!controller.loadingManholeList());
    QCOMPARE(names(controller.manholeDistanceModel()), (QStringList{"A", "B"}));
    const ManholeListPtr held = m_services->runtimeData.manholeList();
    QVERIFY(held);

    // A second controller has to take the list from the runtime data. The spy on the service would
    // show a second answer if it asked again.
    QSignalSpy manholeRequests(m_services->service.get(), &CProjectService::manholeListLoaded);
    CManholeListScreenController second;
    second.loadManholeList();
    QVERIFY(!second.loadingManholeList());
    QCOMPARE(names(second.manholeDistanceModel()), (QStringList{"A", "B"}));
    // An answer would arrive later through the event loop, so the loop runs for a moment before
    // the count is checked.
    QTest::qWait(100);
    QCOMPARE(manholeRequests.count(), 0);
    // Compares the pointers: the held list is the very same object, not an equal one loaded anew.
    QCOMPARE(m_services->runtimeData.manholeList(), held);
}

void TestManholeScreens::missingFileGivesAnEmptyList()
{
    QVERIFY(m_services->addProjectFolder(QStringLiteral("p"), QStringLiteral("P")));
    const QString path = m_services->root + QStringLiteral("p/");
    QSignalSpy loaded(m_services->service.get(), &CProjectService::projectLoaded);
    m_services->service->loadProject(path);
    QVERIFY(loaded.wait(5000));
    m_services->runtimeData.setCurrentProject(loaded.at(0).at(2).value<SurveyProjectPtr>(), path);
    CManholeListScreenController controller;
    QSignalSpy loading(&controller, &CManholeListScreenController::loadingManholeListChanged);
    controller.loadManholeList();
    QVERIFY(loading.wait(5000));
    // A null list means that none was loaded, an empty one that the project has no manholes. A
    // missing file must give the latter.
    QVERIFY(m_services->runtimeData.manholeList());
    QVERIFY(m_services->runtimeData.manholeList()->isEmpty());
    QCOMPARE(controller.manholeDistanceModel()->rowCount(), 0);
}

void TestManholeScreens::mapSelection()
{
    // Two manholes share the name B, and A has no coordinate. The map model keeps all three in
    // list order.
    m_services->runtimeData.setManholeList(manholes({{"A", QGeoCoordinate()}, {"B", north(20)}, {"B", north(30)}}));
    CManholeMapScreenController controller;
    QCOMPARE(controller.manholeMapModel()->rowCount(), 3);
    QCOMPARE(controller.manholeMapModel()->index(1).data(Qt::UserRole + 1).value<QGeoCoordinate>(), north(20));
    // Without a position the map starts at the first manhole that has one.
    QVERIFY(!controller.currentPosition().isValid());
    QCOMPARE(controller.initialCenter(), north(20));
    controller.selectManholeByName(QStringLiteral("B"));
    // With a name that occurs twice the first row wins: row 1, not row 2.
    QCOMPARE(controller.currentManholeIndex(), 1);
    QCOMPARE(controller.currentManholeName(), QStringLiteral("B"));
    controller.selectManholeByName(QStringLiteral("C"));
    QCOMPARE(controller.currentManholeIndex(), -1);
    QCOMPARE(controller.currentManholeName(), QString());
}

QTEST_GUILESS_MAIN(TestManholeScreens)
#include "tst_manholescreens.moc"
