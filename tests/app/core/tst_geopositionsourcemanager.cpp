/*
 * Checks that the positioning source runs only while a setting needs it, and that the photo and
 * video folders written to the runtime data follow the work type. The tests build fresh settings,
 * change them or feed a fake source, then read counters, signals and paths straight away. No event
 * loop runs in between, so the managers have to react synchronously. Settings and runtime data are
 * declared before the objects built on them, so they are destroyed after them.
 */
#include "media/mediadirectories.h"
#include "media/soundmanager.h"
#include "position/geopositionsourcemanager.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include "files/filesystemhelpers.h"
#include "testsupport.h"

#include <QDir>
#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Stand-in for the project store's record.
class CSurveyProject
{
};

namespace {

// Positioning source driven by hand: it counts start and stop calls instead of talking to a
// device, and a test decides when a position or a timeout arrives. Because calls are counted
// rather than kept as a running flag, a redundant second start would also show up.
class FakeSource : public QGeoPositionInfoSource
{
public:
    // Starts without a parent, so a parent found later can only have been set by the manager.
    FakeSource()
        : QGeoPositionInfoSource(nullptr)
    {
    }
    void setUpdateInterval(int) override {}
    QGeoPositionInfo lastKnownPosition(bool fromSatellitePositioningMethodsOnly) const override
    {
        // Records the argument so a test can see which kind of position the manager asked for; the
        // member is mutable because this override is const.
        satelliteOnlyAsked = fromSatellitePositioningMethodsOnly;
        return last;
    }
    // The Qt base class limits the preferred methods to the supported ones, so reporting all of
    // them lets the manager's choice through unchanged.
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override { ++starts; }
    void stopUpdates() override { ++stops; }
    void requestUpdate(int) override {}

    void deliver(const QGeoPositionInfo &info)
    {
        // Stored before the signal goes out, so a slot that asks for the last known position gets
        // the one just delivered.
        last = info;
        emit positionUpdated(info);
    }
    void timeOut() { emit updateTimeout(); }

    QGeoPositionInfo last;
    mutable bool satelliteOnlyAsked = false;
    int starts = 0;
    int stops = 0;
};

// The coordinate is fixed but the timestamp is taken at each call, so two results can be compared
// by coordinate, not as whole objects.
QGeoPositionInfo somewhere()
{
    return QGeoPositionInfo(QGeoCoordinate(-41.893318, 12.482937), QDateTime::currentDateTimeUtc());
}

} // namespace

class TestGeoPositionAndMedia : public QObject
{
    Q_OBJECT

private slots:
    // Each of the three needs is tried alone: geo-tagging, the overlay, and work type 0. Work type
    // 1 is also a project mode, yet with both switches off it must leave the source stopped.
    void activeWhileNeeded_data()
    {
        QTest::addColumn<bool>("showCoordinates");
        QTest::addColumn<bool>("geoTag");
        QTest::addColumn<int>("workType");
        QTest::addColumn<bool>("active");
        QTest::newRow("nothing needs it") << false << false << 2 << false;
        QTest::newRow("only geo-tagging") << false << true << 2 << true;
        QTest::newRow("only the overlay") << true << false << 3 << true;
        QTest::newRow("projects") << false << false << 0 << true;
        QTest::newRow("projects, custom root") << false << false << 1 << false;
    }

    void activeWhileNeeded()
    {
        QFETCH(bool, showCoordinates);
        QFETCH(bool, geoTag);
        QFETCH(int, workType);
        QFETCH(bool, active);
        CSettings settings;
        settings.setShowGeoCoordinates(showCoordinates);
        settings.setGeoTagPhotos(geoTag);
        settings.setWorkType(workType);
        // Not deleted here: the manager becomes the parent and deletes it, so this pointer may be
        // used only while the manager lives.
        auto *source = new FakeSource;
        CGeoPositionSourceManager manager(&settings, source);
        QCOMPARE(source->parent(), &manager);
        QCOMPARE(manager.isActive(), active);
        QCOMPARE(source->starts, active ? 1 : 0);
        QCOMPARE(source->preferredPositioningMethods(), QGeoPositionInfoSource::AllPositioningMethods);
        // The source holds a valid position in every row, so the result below depends on the
        // manager alone: when inactive it must hold the position back.
        source->last = somewhere();
        QCOMPARE(manager.lastKnownPosition().isValid(), active);
    }

    // Walks one manager through setting changes without calling its update method. The source
    // starts once for overlay plus projects, stays on when the overlay goes, stops when projects
    // go too, and starts a second time for geo-tagging, giving two starts and one stop.
    void followsSettings()
    {
        CSettings settings;
        settings.setShowGeoCoordinates(true);
        settings.setGeoTagPhotos(false);
        settings.setWorkType(CSettings::WorkWithProjects);
        auto *source = new FakeSource;
        CGeoPositionSourceManager manager(&settings, source);
        QCOMPARE(source->starts, 1);
        settings.setShowGeoCoordinates(false); // projects still need it
        QVERIFY(manager.isActive());
        settings.setWorkType(CSettings::WorkWithDefaultDirectories);
        QVERIFY(!manager.isActive());
        QCOMPARE(source->stops, 1);
        QVERIFY(!manager.lastKnownPosition().isValid());
        settings.setGeoTagPhotos(true);
        QCOMPARE(source->starts, 2);
        source->last = somewhere();
        QVERIFY(manager.lastKnownPosition().isValid());
        QVERIFY(source->satelliteOnlyAsked);
    }

    void relaysUpdatesAndTimeouts()
    {
        CSettings settings;
        auto *source = new FakeSource;
        CGeoPositionSourceManager manager(&settings, source);
        // The spies must be connected before the source emits, since they record only what comes
        // later.
        QSignalSpy updated(&manager, &CGeoPositionSourceManager::geoPositionUpdated);
        QSignalSpy timeout(&manager, &CGeoPositionSourceManager::geoPositionUpdateTimeout);
        source->deliver(somewhere());
        source->timeOut();
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).value<QGeoPositionInfo>().coordinate(), somewhere().coordinate());
        QCOMPARE(timeout.count(), 1);
    }

    // A device may have no positioning source. Geo-tagging is on, so there is a need, but both a
    // setting change and a direct update must cope with the null pointer and leave the manager
    // inactive.
    void withoutSource()
    {
        CSettings settings;
        settings.setGeoTagPhotos(true);
        CGeoPositionSourceManager manager(&settings, static_cast<QGeoPositionInfoSource *>(nullptr));
        QSignalSpy updated(&manager, &CGeoPositionSourceManager::geoPositionUpdated);
        settings.setShowGeoCoordinates(false);
        manager.updatePositionSourceActiveStatus();
        QVERIFY(!manager.isActive());
        QVERIFY(!manager.lastKnownPosition().isValid());
        QCOMPARE(updated.count(), 0);
    }

    // Follows the folders through a whole life cycle: no project, a missing project folder, an
    // existing one, a project switch, a reset and destruction. An update that finds nothing usable
    // leaves the done flag false, so a later update tries again.
    void mediaDirectoriesInProjectMode()
    {
        QTemporaryDir dir;
        CSettings settings;
        CAppRuntimeData data;
        settings.setWorkType(CSettings::WorkWithProjects);
        const QString first = dir.filePath(QStringLiteral("first/"));
        const QString second = dir.filePath(QStringLiteral("second/"));
        {
            // The inner scope ends this object's life while the runtime data lives on, which lets
            // the effect of the destructor be checked afterwards.
            CMediaDirectories directories(&settings, &data);
            directories.update(); // no project: nothing
            QVERIFY(data.photoDirectory().isEmpty());
            QVERIFY(!directories.isDone());

            data.setCurrentProject(std::make_shared<CSurveyProject>(),
                                   first);
            // Its folder is away (a card pulled): nothing is made in its place, nothing is set.
            directories.update();
            QVERIFY(!QFileInfo::exists(first));
            QVERIFY(data.photoDirectory().isEmpty());
            QVERIFY(!directories.isDone());

            // There: its media folders are made inside it.
            QVERIFY(QDir().mkpath(first));
            QVERIFY(QDir().mkpath(second));
            directories.update();
            QCOMPARE(data.photoDirectory(), first + QStringLiteral("Photos/"));
            QCOMPARE(data.videoDirectory(), first + QStringLiteral("Videos/"));
            QVERIFY(QFileInfo(first + QStringLiteral("Videos")).isDir());
            QVERIFY(directories.isDone());

            // Another project without a reset: done, nothing changes.
            data.setCurrentProject(std::make_shared<CSurveyProject>(),
                                   second);
            directories.update();
            QCOMPARE(data.photoDirectory(), first + QStringLiteral("Photos/"));

            // Clears the published paths and lets the next update look at the current project
            // again; without it the first project's folders would stay in use.
            directories.reset();
            QVERIFY(data.photoDirectory().isEmpty());
            directories.update();
            QCOMPARE(data.photoDirectory(), second + QStringLiteral("Photos/"));
        }
        // The holder's destructor resets.
        QVERIFY(data.photoDirectory().isEmpty());
        QVERIFY(data.videoDirectory().isEmpty());
    }

    // The project is set from the start and its folder exists, so the results show when the work
    // type ignores it and when it serves as a fallback.
    void mediaDirectoriesOtherWorkTypes()
    {
        QTemporaryDir dir;
        CSettings settings;
        CAppRuntimeData data;
        CMediaDirectories directories(&settings, &data);
        const QString project = dir.filePath(QStringLiteral("p/"));
        QVERIFY(QDir().mkpath(project));
        data.setCurrentProject(std::make_shared<CSurveyProject>(),
                               project);

        settings.setWorkType(CSettings::WorkWithDefaultDirectories);
        directories.update();
        QVERIFY(data.photoDirectory().isEmpty());

        settings.setWorkType(CSettings::WorkWithCustomDirectories);
        settings.setCustomPhotoFolder(dir.filePath(QStringLiteral("photos/")));
        // The published path must end in a slash in any case, so "videos" comes back as "videos/".
        settings.setCustomVideoFolder(dir.filePath(QStringLiteral("videos"))); // chosen without a slash
        directories.update();
        QCOMPARE(data.photoDirectory(), dir.filePath(QStringLiteral("photos/")));
        QCOMPARE(data.videoDirectory(), dir.filePath(QStringLiteral("videos/")));
        // Custom folders do not set the done flag, so the next update takes in a changed setting
        // without a reset.
        QVERIFY(!directories.isDone());

        // Only one custom folder set: the project's folders are used.
        settings.setCustomVideoFolder(QString());
        directories.update();
        QCOMPARE(data.photoDirectory(), project + QStringLiteral("Photos/"));
        QVERIFY(directories.isDone());
    }

    void soundManagerIsSilent()
    {
        CSoundManager sound;
        // The call goes by name through the meta-object system and succeeds only if the method is
        // invokable there, so renaming it breaks this check at run time, not at compile time.
        QVERIFY(QMetaObject::invokeMethod(&sound, "playClickSound"));
    }
};

QTEST_GUILESS_MAIN(TestGeoPositionAndMedia)
#include "tst_geopositionsourcemanager.moc"
