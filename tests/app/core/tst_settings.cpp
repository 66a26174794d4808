/*
 * Checks how CSettings loads, saves and announces its values, and how the web password is
 * protected in the store, by running it against the real settings store. Most tests put raw keys
 * into the "Settings" group, load a CSettings object and compare its properties, or save one
 * object and read the result back through a second object or straight from the store. A stored
 * "Version" of 1 decides whether load takes the values at all. Tests share the store, the key file
 * and the password protector's static state, so the store is emptied and the protector reset
 * before each run.
 */
#include "files/filesystemhelpers.h"
#include "settings/passwordprotector.h"
#include "settings/settings.h"
#include "settings/settingstable.h"

#include "settingsstore.h"
#include "testsupport.h"

#include <QFile>
#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads one key of the "Settings" group past CSettings, so a test sees the raw text that save
// wrote, such as a colour as "#ffffff" or a password in its protected form. A missing key gives an
// invalid QVariant, which converts to an empty string, 0 or false.
QVariant storedValue(const QString &key)
{
    // The caller owns what open() returns; the scoped pointer deletes it after the value has been
    // copied out.
    QScopedPointer<QSettings> store(GvSettingsStore::open());
    return store->value(QStringLiteral("Settings/") + key);
}

// The 53 keys that a save must write, besides "Version". They are store names and can differ from
// the property names: the property headline1Text goes with the key "Headline1". A newly stored
// setting needs its key here, or both hasAllProperties and saveRemovesAndRewritesGroup fail.
const QStringList SavedKeys = {
QStringLiteral("ActiveWifiInterface"), QStringLiteral("LocaleName"), QStringLiteral("Headline1"), QStringLiteral("Headline2"), QStringLiteral("Headline3"), QStringLiteral("CustomProjectFolder"), QStringLiteral("CustomPhotoFolder"), QStringLiteral("CustomVideoFolder"), QStringLiteral("OverlayTextColor"), QStringLiteral("OverlayBackgroundColor"), QStringLiteral("OverlayTextPlacement"), QStringLiteral("OverlayTextAlignment"), QStringLiteral("ShowDateTime"), QStringLiteral("ShowInclination"), QStringLiteral("ShowLightIntensity"), QStringLiteral("ShowZoomFactor"), QStringLiteral("ShowGeoCoordinates"), QStringLiteral("ShowDistanceMeasurement"), QStringLiteral("UseImperialUnits"), QStringLiteral("ZoomByDoubleTap"), QStringLiteral("Use24hTime"), QStringLiteral("DateFormat"), QStringLiteral("VideoScaling"), QStringLiteral("WriteMultimediaLogFile"), QStringLiteral("UseSoftwareDecoding"), QStringLiteral("PhotoFileFormat"), QStringLiteral("GeoTagPhotos"), QStringLiteral("CommentPhotos"), QStringLiteral("WebUserName"), QStringLiteral("WebPassword"), QStringLiteral("AutoPauseDelay"), QStringLiteral("UseSystemMediaGallery"), QStringLiteral("DistanceMeasurement"), QStringLiteral("ShowLaserWarningMessage"), QStringLiteral("ShowHeadline1Text"), QStringLiteral("ShowHeadline2Text"), QStringLiteral("ShowHeadline3Text"), QStringLiteral("ShowProjectName"), QStringLiteral("ShowSurveyName"), QStringLiteral("OverlayLogoPlacement"), QStringLiteral("OverlayLogoAlignment"), QStringLiteral("ShowOverlayLogo"), QStringLiteral("OverlayLogoFileName"), QStringLiteral("DefaultOperatorName"), QStringLiteral("ShowDistanceCounter"), QStringLiteral("ShowPhotoEditorFileOverwriteWarningMessage"), QStringLiteral("EnablePeerscopePressureAlarm"), QStringLiteral("CoordinateFormat"), QStringLiteral("WorkType"), QStringLiteral("DontRemind"), QStringLiteral("StorageMigrationDone"), QStringLiteral("StorageMigrationReminderActive"), QStringLiteral("MapTileServer")};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
// fills a table for the slot of the same name without the suffix, which then runs once for each
// row.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // values stored by the one before it. It empties the whole store, including groups other than
    // "Settings".
    void init()
    {
        QScopedPointer<QSettings> store(GvSettingsStore::open());
        store->clear();
        store->sync();
        // Pins the key file as the place of the key, so results do not depend on a secret service
        // in the session. It also undoes the automatic choice made by
        // automaticBackendWithoutSessionBus.
        CPasswordProtector::setBackend(CPasswordProtector::BackendKeyFile);
        // Forgets keys held in memory, so a test that needs one starts from the key file. The key
        // file itself is not deleted here and can carry over from one test to the next.
        CPasswordProtector::clearCachedKeys();
    }

    // Compares three descriptions of the settings with each other: the properties known to the
    // meta-object, the rows of the GV_SETTINGS table and the key list at the top. Adding a setting
    // to just one or two of them fails here.
    void hasAllProperties()
    {
        CSettings settings;
        const QMetaObject *meta = settings.metaObject();
        // Subtracting propertyOffset() leaves out what QObject itself declares, such as
        // objectName. The 57 are 53 stored settings, two that last only for the run
        // (downloadAllMedia, doNotRemindAboutAllMediaDownload) and two read-only ones (freshStart,
        // projectMode).
        QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 57);
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            QVERIFY2(property.hasNotifySignal(), property.name());
            // The notify signal must be named after its property, as localeName and
            // localeNameChanged.
            QCOMPARE(QByteArray(property.notifySignal().name()), QByteArray(property.name()) + "Changed");
            // These two follow from other state: freshStart changes through load and save,
            // projectMode through the work type. All other properties must have a setter.
            const bool readOnly = qstrcmp(property.name(), "freshStart") == 0 || qstrcmp(property.name(), "projectMode") == 0;
            QCOMPARE(property.isWritable(), !readOnly);
        }
        // Every stored row of the table is a property of its own and has its key in the store's list;
        // every property is a row of the table.
        struct Row
        {
            const char *property;
            const char *key; // null: not stored
        };
// GV_SETTINGS is a list that applies one of three macros to each setting, according to its kind.
// Here each macro yields one initialiser with a trailing comma, so the list unfolds into the rows
// of an array. The variadic tails swallow arguments that this test does not use.
#define GV_TEST_STORED(Type, name, Name, key, ...) Row{#name, key},
#define GV_TEST_RUN_ONLY(Type, name, ...) Row{#name, nullptr},
#define GV_TEST_READ_ONLY(Type, name) Row{#name, nullptr},
        const Row rows[] = {GV_SETTINGS(GV_TEST_STORED, GV_TEST_RUN_ONLY, GV_TEST_READ_ONLY)};
#undef GV_TEST_STORED
#undef GV_TEST_RUN_ONLY
#undef GV_TEST_READ_ONLY
        QStringList tableKeys;
        QStringList tableProperties;
        for (const Row &row : rows) {
            // indexOfProperty gives -1 for an unknown name and an index below the offset for one
            // inherited from QObject, so this one comparison rejects both.
            QVERIFY2(meta->indexOfProperty(row.property) >= meta->propertyOffset(), row.property);
            tableProperties << QString::fromLatin1(row.property);
            if (row.key)
                tableKeys << QString::fromLatin1(row.key);
        }
        // The loop above shows that the rows name properties; the equal count shows that a
        // property left out of the table is noticed.
        QCOMPARE(tableProperties.size(), meta->propertyCount() - meta->propertyOffset());
        // Both lists are sorted because the order of the table does not matter. A key used twice
        // in the table still fails, as the lists then differ in length.
        QStringList expectedKeys = SavedKeys;
        expectedKeys.sort();
        tableKeys.sort();
        QCOMPARE(tableKeys, expectedKeys);
    }

    // Lists what each property holds when the store is empty. These values differ from those of
    // versionOnlyGivesAbsent_data, where a valid store merely lacks the key: autoPauseDelay is 60
    // here and 0 there, useImperialUnits true here and false there.
    void emptyStoreGivesInitial_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        // An empty store has no version, so load leaves the object in its first-start state.
        QTest::newRow("freshStart") << QByteArray("freshStart") << QVariant(true);
        QTest::newRow("localeName") << QByteArray("localeName") << QVariant(QString(QStringLiteral("en_US")));
        QTest::newRow("headline1Text") << QByteArray("headline1Text") << QVariant(QString(QStringLiteral("Gullyvane")));
        QTest::newRow("headline2Text") << QByteArray("headline2Text") << QVariant(QString(QStringLiteral("by Quelto")));
        QTest::newRow("headline3Text") << QByteArray("headline3Text") << QVariant(QString(QStringLiteral("See what lies beneath")));
        QTest::newRow("overlayTextColor") << QByteArray("overlayTextColor") << QVariant(QColor(Qt::white));
        QTest::newRow("overlayBackgroundColor") << QByteArray("overlayBackgroundColor") << QVariant(QColor(Qt::darkBlue));
        // Enumerations are exposed as int properties, so the expected value is cast to int to give
        // the QVariant the same type.
        QTest::newRow("textPlacement") << QByteArray("textPlacement") << QVariant(int(CSettings::TextPlacementTop));
        QTest::newRow("textAlignment") << QByteArray("textAlignment") << QVariant(int(CSettings::TextAlignmentLeft));
        QTest::newRow("showDateTime") << QByteArray("showDateTime") << QVariant(true);
        QTest::newRow("showInclination") << QByteArray("showInclination") << QVariant(true);
        QTest::newRow("showLightIntensity") << QByteArray("showLightIntensity") << QVariant(true);
        QTest::newRow("showZoomFactor") << QByteArray("showZoomFactor") << QVariant(true);
        QTest::newRow("showGeoCoordinates") << QByteArray("showGeoCoordinates") << QVariant(true);
        QTest::newRow("showDistanceMeasurement") << QByteArray("showDistanceMeasurement") << QVariant(true);
        QTest::newRow("useImperialUnits") << QByteArray("useImperialUnits") << QVariant(true);
        QTest::newRow("zoomByDoubleTap") << QByteArray("zoomByDoubleTap") << QVariant(false);
        QTest::newRow("activeWifiInterface") << QByteArray("activeWifiInterface") << QVariant(QString());
        QTest::newRow("use24hTime") << QByteArray("use24hTime") << QVariant(false);
        QTest::newRow("dateFormat") << QByteArray("dateFormat") << QVariant(QString(QStringLiteral("MM/dd/yyyy")));
        QTest::newRow("videoScaling") << QByteArray("videoScaling") << QVariant(int(CSettings::VideoScalingFitToScreen));
        QTest::newRow("writeMultimediaLogFile") << QByteArray("writeMultimediaLogFile") << QVariant(false);
        QTest::newRow("useSoftwareDecoding") << QByteArray("useSoftwareDecoding") << QVariant(false);
        QTest::newRow("photoFileFormat") << QByteArray("photoFileFormat") << QVariant(int(CSettings::PhotoFileFormatPNG));
        QTest::newRow("geoTagPhotos") << QByteArray("geoTagPhotos") << QVariant(false);
        QTest::newRow("commentPhotos") << QByteArray("commentPhotos") << QVariant(false);
        QTest::newRow("webUserName") << QByteArray("webUserName") << QVariant(QString());
        QTest::newRow("webPassword") << QByteArray("webPassword") << QVariant(QString());
        QTest::newRow("autoPauseDelay") << QByteArray("autoPauseDelay") << QVariant(60);
        QTest::newRow("useSystemMediaGallery") << QByteArray("useSystemMediaGallery") << QVariant(true);
        QTest::newRow("distanceMeasurement") << QByteArray("distanceMeasurement") << QVariant(int(CSettings::DistanceMeasurementLaser));
        QTest::newRow("showLaserWarningMessage") << QByteArray("showLaserWarningMessage") << QVariant(true);
        QTest::newRow("showHeadline1Text") << QByteArray("showHeadline1Text") << QVariant(true);
        QTest::newRow("showHeadline2Text") << QByteArray("showHeadline2Text") << QVariant(true);
        QTest::newRow("showHeadline3Text") << QByteArray("showHeadline3Text") << QVariant(true);
        QTest::newRow("showProjectName") << QByteArray("showProjectName") << QVariant(true);
        QTest::newRow("showSurveyName") << QByteArray("showSurveyName") << QVariant(true);
        QTest::newRow("logoPlacement") << QByteArray("logoPlacement") << QVariant(int(CSettings::LogoPlacementTop));
        QTest::newRow("logoAlignment") << QByteArray("logoAlignment") << QVariant(int(CSettings::LogoAlignmentRight));
        QTest::newRow("showOverlayLogo") << QByteArray("showOverlayLogo") << QVariant(true);
        QTest::newRow("overlayLogoFileName") << QByteArray("overlayLogoFileName") << QVariant(QString());
        QTest::newRow("defaultOperatorName") << QByteArray("defaultOperatorName") << QVariant(QString());
        QTest::newRow("showDistanceCounter") << QByteArray("showDistanceCounter") << QVariant(true);
        QTest::newRow("showPhotoEditorFileOverwriteWarning") << QByteArray("showPhotoEditorFileOverwriteWarning") << QVariant(true);
        QTest::newRow("enablePeerscopePressureAlarm") << QByteArray("enablePeerscopePressureAlarm") << QVariant(false);
        QTest::newRow("coordinateFormat") << QByteArray("coordinateFormat") << QVariant(1);
        QTest::newRow("workType") << QByteArray("workType") << QVariant(int(CSettings::WorkWithDefaultDirectories));
        // The default folder is worked out at run time, so the expected value comes from the same
        // function instead of a fixed path.
        QTest::newRow("customProjectFolder") << QByteArray("customProjectFolder") << QVariant(projectRootPath());
        QTest::newRow("customPhotoFolder") << QByteArray("customPhotoFolder") << QVariant(projectRootPath());
        QTest::newRow("customVideoFolder") << QByteArray("customVideoFolder") << QVariant(projectRootPath());
        QTest::newRow("projectMode") << QByteArray("projectMode") << QVariant(false);
        QTest::newRow("lastUpdateIgnoredVersion") << QByteArray("lastUpdateIgnoredVersion") << QVariant(QString());
        QTest::newRow("downloadAllMedia") << QByteArray("downloadAllMedia") << QVariant(false);
        QTest::newRow("doNotRemindAboutAllMediaDownload") << QByteArray("doNotRemindAboutAllMediaDownload") << QVariant(false);
        QTest::newRow("storageMigrationDone") << QByteArray("storageMigrationDone") << QVariant(false);
        QTest::newRow("storageMigrationReminderActive") << QByteArray("storageMigrationReminderActive") << QVariant(true);
        QTest::newRow("mapTileServer") << QByteArray("mapTileServer") << QVariant(QStringLiteral("https://tile.openstreetmap.org/"));
    }

    // Loads from the store that init() has just emptied. A misspelt property name would make
    // property() return an invalid QVariant, which equals none of the expected values.
    void emptyStoreGivesInitial()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        CSettings settings;
        settings.load();
        QCOMPARE(settings.property(property.constData()), expected);
    }

    // Lists what each property holds after loading a store that has the right version but no other
    // key. Such a store counts as saved before, so a missing key gives a value of its own, which
    // is often not the initial one.
    void versionOnlyGivesAbsent_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        // The accepted version alone ends the first start, even though no setting was found.
        QTest::newRow("freshStart") << QByteArray("freshStart") << QVariant(false);
        QTest::newRow("localeName") << QByteArray("localeName") << QVariant(QString(QStringLiteral("en_US")));
        QTest::newRow("headline1Text") << QByteArray("headline1Text") << QVariant(QString());
        QTest::newRow("headline2Text") << QByteArray("headline2Text") << QVariant(QString());
        QTest::newRow("headline3Text") << QByteArray("headline3Text") << QVariant(QString());
        // A missing colour loads as an invalid QColor, meaning unset, where a first start has
        // white.
        QTest::newRow("overlayTextColor") << QByteArray("overlayTextColor") << QVariant(QColor());
        QTest::newRow("overlayBackgroundColor") << QByteArray("overlayBackgroundColor") << QVariant(QColor());
        QTest::newRow("textPlacement") << QByteArray("textPlacement") << QVariant(0);
        QTest::newRow("textAlignment") << QByteArray("textAlignment") << QVariant(0);
        QTest::newRow("showDateTime") << QByteArray("showDateTime") << QVariant(false);
        QTest::newRow("showInclination") << QByteArray("showInclination") << QVariant(false);
        QTest::newRow("showLightIntensity") << QByteArray("showLightIntensity") << QVariant(false);
        QTest::newRow("showZoomFactor") << QByteArray("showZoomFactor") << QVariant(false);
        QTest::newRow("showGeoCoordinates") << QByteArray("showGeoCoordinates") << QVariant(false);
        QTest::newRow("showDistanceMeasurement") << QByteArray("showDistanceMeasurement") << QVariant(false);
        QTest::newRow("useImperialUnits") << QByteArray("useImperialUnits") << QVariant(false);
        QTest::newRow("zoomByDoubleTap") << QByteArray("zoomByDoubleTap") << QVariant(false);
        QTest::newRow("activeWifiInterface") << QByteArray("activeWifiInterface") << QVariant(QString());
        QTest::newRow("use24hTime") << QByteArray("use24hTime") << QVariant(false);
        // An absent date format falls back to the same text as a first start, since an empty
        // format is not an accepted one; dateFormat() checks this fallback.
        QTest::newRow("dateFormat") << QByteArray("dateFormat") << QVariant(QString(QStringLiteral("MM/dd/yyyy")));
        QTest::newRow("videoScaling") << QByteArray("videoScaling") << QVariant(0);
        QTest::newRow("writeMultimediaLogFile") << QByteArray("writeMultimediaLogFile") << QVariant(false);
        QTest::newRow("useSoftwareDecoding") << QByteArray("useSoftwareDecoding") << QVariant(false);
        QTest::newRow("photoFileFormat") << QByteArray("photoFileFormat") << QVariant(0);
        QTest::newRow("geoTagPhotos") << QByteArray("geoTagPhotos") << QVariant(false);
        QTest::newRow("commentPhotos") << QByteArray("commentPhotos") << QVariant(false);
        QTest::newRow("webUserName") << QByteArray("webUserName") << QVariant(QString());
        QTest::newRow("webPassword") << QByteArray("webPassword") << QVariant(QString());
        QTest::newRow("autoPauseDelay") << QByteArray("autoPauseDelay") << QVariant(0);
        // Absent does not mean false for all switches: this one loads as true, while showDateTime
        // above loads as false. Take the absent value from the setting's own row, not from its
        // type.
        QTest::newRow("useSystemMediaGallery") << QByteArray("useSystemMediaGallery") << QVariant(true);
        QTest::newRow("distanceMeasurement") << QByteArray("distanceMeasurement") << QVariant(1);
        QTest::newRow("showLaserWarningMessage") << QByteArray("showLaserWarningMessage") << QVariant(true);
        QTest::newRow("showHeadline1Text") << QByteArray("showHeadline1Text") << QVariant(true);
        QTest::newRow("showHeadline2Text") << QByteArray("showHeadline2Text") << QVariant(true);
        QTest::newRow("showHeadline3Text") << QByteArray("showHeadline3Text") << QVariant(true);
        QTest::newRow("showProjectName") << QByteArray("showProjectName") << QVariant(true);
        QTest::newRow("showSurveyName") << QByteArray("showSurveyName") << QVariant(true);
        QTest::newRow("logoPlacement") << QByteArray("logoPlacement") << QVariant(0);
        QTest::newRow("logoAlignment") << QByteArray("logoAlignment") << QVariant(1);
        QTest::newRow("showOverlayLogo") << QByteArray("showOverlayLogo") << QVariant(true);
        QTest::newRow("overlayLogoFileName") << QByteArray("overlayLogoFileName") << QVariant(QString());
        QTest::newRow("defaultOperatorName") << QByteArray("defaultOperatorName") << QVariant(QString());
        QTest::newRow("showDistanceCounter") << QByteArray("showDistanceCounter") << QVariant(true);
        QTest::newRow("showPhotoEditorFileOverwriteWarning") << QByteArray("showPhotoEditorFileOverwriteWarning") << QVariant(true);
        QTest::newRow("enablePeerscopePressureAlarm") << QByteArray("enablePeerscopePressureAlarm") << QVariant(false);
        QTest::newRow("coordinateFormat") << QByteArray("coordinateFormat") << QVariant(1);
        // An absent work type means working with projects, whereas a first start uses the default
        // directories. The projectMode row below follows from it and is true here, but false on a
        // first start.
        QTest::newRow("workType") << QByteArray("workType") << QVariant(int(CSettings::WorkWithProjects));
        QTest::newRow("customProjectFolder") << QByteArray("customProjectFolder") << QVariant(projectRootPath());
        QTest::newRow("customPhotoFolder") << QByteArray("customPhotoFolder") << QVariant(projectRootPath());
        QTest::newRow("customVideoFolder") << QByteArray("customVideoFolder") << QVariant(projectRootPath());
        QTest::newRow("projectMode") << QByteArray("projectMode") << QVariant(true);
        QTest::newRow("lastUpdateIgnoredVersion") << QByteArray("lastUpdateIgnoredVersion") << QVariant(QString());
        QTest::newRow("downloadAllMedia") << QByteArray("downloadAllMedia") << QVariant(false);
        QTest::newRow("doNotRemindAboutAllMediaDownload") << QByteArray("doNotRemindAboutAllMediaDownload") << QVariant(false);
        QTest::newRow("storageMigrationDone") << QByteArray("storageMigrationDone") << QVariant(false);
        // The reminder is active on a first start but inactive when a saved store lacks the key.
        QTest::newRow("storageMigrationReminderActive") << QByteArray("storageMigrationReminderActive") << QVariant(false);
        QTest::newRow("mapTileServer") << QByteArray("mapTileServer") << QVariant(QStringLiteral("https://tile.openstreetmap.org/"));
    }

    // Writes "Version" 1 as the single value before loading, so whatever a property holds
    // afterwards is its absent value.
    void versionOnlyGivesAbsent()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}});
        CSettings settings;
        settings.load();
        QCOMPARE(settings.property(property.constData()), expected);
    }

    // Versions that load must refuse: one higher and one lower than 1, a text that is not a
    // number, and none at all.
    void otherVersionIsIgnored_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::newRow("2") << QVariant(2);
        QTest::newRow("0") << QVariant(0);
        QTest::newRow("text") << QVariant(QStringLiteral("one"));
        // An invalid QVariant stands for a store without the "Version" key; the test then leaves
        // the key out instead of writing an empty one.
        QTest::newRow("absent") << QVariant();
    }

    // A store whose version is not 1 must be treated like an empty one: its values are skipped as
    // a whole and the object remains a fresh start.
    void otherVersionIsIgnored()
    {
        QFETCH(QVariant, version);
        // Each value differs from the initial one (en_US, 60 and true), so any of them slipping
        // through would show in the comparisons below.
        QVariantMap values{{QStringLiteral("LocaleName"), QStringLiteral("de_DE")},
                           {QStringLiteral("AutoPauseDelay"), 5},
                           {QStringLiteral("UseImperialUnits"), false}};
        if (version.isValid())
            values.insert(QStringLiteral("Version"), version);
        GvSettingsStore::writeGroup(values);
        CSettings settings;
        // The spy is attached before load, so a brief change of freshStart to false and back would
        // be counted as well.
        QSignalSpy fresh(&settings, &CSettings::freshStartChanged);
        settings.load();
        QVERIFY(settings.freshStart());
        QCOMPARE(fresh.count(), 0);
        QCOMPARE(settings.localeName(), QStringLiteral("en_US"));
        QCOMPARE(settings.autoPauseDelay(), 60);
        QVERIFY(settings.useImperialUnits());
    }

    // The counterpart of otherVersionIsIgnored: with version 1 freshStart turns false during load
    // and its signal is sent exactly once.
    void loadOfVersionOneEndsFreshStart()
    {
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}});
        CSettings settings;
        QSignalSpy fresh(&settings, &CSettings::freshStartChanged);
        settings.load();
        QVERIFY(!settings.freshStart());
        QCOMPARE(fresh.count(), 1);
    }

    // A save replaces the "Settings" group as a whole, so keys that are no longer in use
    // disappear, while other groups in the same store are left alone.
    void saveRemovesAndRewritesGroup()
    {
        // "Obsolete" is not a key of any setting; it must be gone after the save.
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("Obsolete"), 7}});
        {
            // The inner block closes this store before CSettings saves, so the foreign value has
            // been handed over by then.
            QScopedPointer<QSettings> store(GvSettingsStore::open());
            store->setValue(QStringLiteral("Elsewhere/Kept"), 3);
        }
        CSettings settings;
        QSignalSpy fresh(&settings, &CSettings::freshStartChanged);
        settings.save();
        // Saving ends the first start just as loading version 1 does, although this object was
        // never loaded.
        QVERIFY(!settings.freshStart());
        QCOMPARE(fresh.count(), 1);

        QScopedPointer<QSettings> store(GvSettingsStore::open());
        store->beginGroup(QStringLiteral("Settings"));
        // childKeys lists the keys directly in the group, here the 53 saved ones and "Version". An
        // exact comparison catches both leftovers and missing keys.
        QStringList keys = store->childKeys();
        keys.sort();
        QStringList expected = SavedKeys;
        expected << QStringLiteral("Version");
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(store->value(QStringLiteral("Version")).toInt(), 1);
        // The group must be closed first; inside it the next key would be looked up as
        // "Settings/Elsewhere/Kept" and not be found.
        store->endGroup();
        QCOMPARE(store->value(QStringLiteral("Elsewhere/Kept")).toInt(), 3);
    }

    // Saves an object that was never loaded and checks the raw stored form of its initial values.
    void firstStartSaveWritesInitialValues()
    {
        CSettings settings;
        settings.save();
        QCOMPARE(storedValue(QStringLiteral("WorkType")).toInt(), int(CSettings::WorkWithDefaultDirectories));
        QCOMPARE(storedValue(QStringLiteral("AutoPauseDelay")).toInt(), 60);
        QCOMPARE(storedValue(QStringLiteral("DateFormat")).toString(), QStringLiteral("MM/dd/yyyy"));
        QCOMPARE(storedValue(QStringLiteral("OverlayTextColor")).toString(), QStringLiteral("#ffffff"));
        // Colours are stored as #rrggbb text. Qt::darkBlue is red 0, green 0, blue 128, and 128 is
        // 80 in hexadecimal.
        QCOMPARE(storedValue(QStringLiteral("OverlayBackgroundColor")).toString(), QStringLiteral("#000080"));
        QCOMPARE(storedValue(QStringLiteral("UseImperialUnits")).toBool(), true);
        // An empty password is stored as empty text, without the marker and ciphertext that a set
        // password gets.
        QCOMPARE(storedValue(QStringLiteral("WebPassword")).toString(), QString());
    }

    // Every stored property survives save and load with a value other than its initial one.
    void roundTrip()
    {
        // The folder and the logo file have to exist on disk, because load drops a stored photo
        // folder, video folder or logo path that does not exist. The folder is removed when dir
        // goes out of scope, after the comparisons.
        QTemporaryDir dir;
        QVERIFY(GvTest::writeFile(dir.filePath(QStringLiteral("logo.png")), "png"));
        CSettings written;
        const QMetaObject *meta = written.metaObject();
        QHash<QByteArray, QVariant> values;
        // Goes through the meta-object instead of a list of names, so a newly added property is
        // covered without changing the loop.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isWritable())
                continue;
            const QByteArray name = property.name();
            // These two last only for the run and are not saved, so they could not survive the
            // trip; runOnlyValuesAreNotStored covers them.
            if (name == "downloadAllMedia" || name == "doNotRemindAboutAllMediaDownload")
                continue;
            QVariant value;
            const QVariant current = written.property(name.constData());
            // Picks a value by type that differs from the current one: a switch is inverted, and
            // an integer becomes 3, or 2 if it was 3 already. Integers need no valid enumeration
            // value, since load takes them as stored.
            switch (property.userType()) {
            case QMetaType::Bool:
                value = !current.toBool();
                break;
            case QMetaType::Int:
                value = current.toInt() == 3 ? 2 : 3;
                break;
            case QMetaType::QColor:
                value = QColor(QStringLiteral("#123456"));
                break;
            default:
                // Strings are made from the property name, so two settings that swapped keys would
                // be noticed. The characters outside ASCII show that the encoding survives, for
                // the encrypted web password too.
                value = QString(QString::fromLatin1(name) + QStringLiteral("-value ä€"));
            }
            // These strings are checked during load, so made-up text would not come back. Folders
            // and the logo get existing paths, and the date format gets one of the accepted
            // formats.
            if (name.startsWith("custom"))
                value = QString(dir.path() + QLatin1Char('/'));
            else if (name == "overlayLogoFileName")
                value = dir.filePath(QStringLiteral("logo.png"));
            else if (name == "dateFormat")
                value = QStringLiteral("yyyy.MM.dd");
            QVERIFY(written.setProperty(name.constData(), value));
            // Checks the setter by itself first, so that a later mismatch points at save or load.
            QCOMPARE(written.property(name.constData()), value);
            values.insert(name, value);
        }
        // 57 properties less the two read-only and the two unsaved ones, the same number as the
        // saved keys. It guards against the loop skipping a setting unnoticed.
        QCOMPARE(values.size(), 53);
        written.save();

        // A second object starts from the initial values, so a match can come only from the store.
        CSettings read;
        read.load();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            QCOMPARE(read.property(it.key().constData()), it.value());
        // projectMode is not stored but follows from the loaded work type. The loop set the work
        // type to 2 or 3, so both sides are false here.
        QVERIFY(read.projectMode() == (read.workType() <= 1));
    }

    // Formats on the list load unchanged; anything else, including empty text, becomes MM/dd/yyyy.
    // The comparison is exact: "DD.MM.YYYY" is refused because of its case.
    void dateFormat_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        for (const QString &format : CSettings::availableDateFormats())
            QTest::newRow(qPrintable(format)) << format << format;
        QTest::newRow("year first with slashes") << QStringLiteral("yyyy/MM/dd") << QStringLiteral("MM/dd/yyyy");
        QTest::newRow("other case") << QStringLiteral("DD.MM.YYYY") << QStringLiteral("MM/dd/yyyy");
        QTest::newRow("empty") << QString() << QStringLiteral("MM/dd/yyyy");
    }

    void dateFormat()
    {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("DateFormat"), stored}});
        CSettings settings;
        // Starts from a format that is not the fallback. Otherwise a load that ignored the bad
        // value and kept the old one would look the same as one that sets MM/dd/yyyy.
        settings.setDateFormat(QStringLiteral("dd-MM-yyyy"));
        settings.load();
        QCOMPARE(settings.dateFormat(), loaded);
    }

    // The custom projects folder has no row here because it follows a different rule, shown in
    // projectFolderIsKeptWhileAway.
    void storedPathsMustExist_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("property");
        QTest::newRow("photo folder") << QStringLiteral("CustomPhotoFolder") << QByteArray("customPhotoFolder");
        QTest::newRow("video folder") << QStringLiteral("CustomVideoFolder") << QByteArray("customVideoFolder");
        QTest::newRow("logo") << QStringLiteral("OverlayLogoFileName") << QByteArray("overlayLogoFileName");
    }

    // A stored path that does not exist leaves the property as it was before load; one that exists
    // replaces it.
    void storedPathsMustExist()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, property);
        QTemporaryDir dir;
        // Only the name is built and nothing is created, so the path is sure to be missing inside
        // the new temporary folder.
        const QString deleted = dir.filePath(QStringLiteral("deleted"));
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {key, deleted}});
        CSettings settings;
        const QVariant before = settings.property(property.constData());
        settings.load();
        QCOMPARE(settings.property(property.constData()), before);

        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {key, dir.path()}});
        settings.load();
        // The same folder is accepted for the logo as well, so the check asks whether the path
        // exists, not whether it is a file.
        QCOMPARE(settings.property(property.constData()).toString(), dir.path());
    }

    // A projects folder on a card that is not in the tablet is the user's choice all the same: it
    // is kept, and saved again, so that its projects show once the card is back.
    void projectFolderIsKeptWhileAway()
    {
        // The subfolder "card" is never created, so the path looks like that of a card which has
        // been taken out.
        QTemporaryDir dir;
        const QString away = dir.filePath(QStringLiteral("card/Projects/"));
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("CustomProjectFolder"), away}});
        CSettings settings;
        settings.load();
        QCOMPARE(settings.customProjectFolder(), away);
        // The save matters as much as the load: replacing the missing folder at this point would
        // lose the choice for good, which the second object would show.
        settings.save();
        CSettings again;
        again.load();
        QCOMPARE(again.customProjectFolder(), away);

        // Nothing stored: the default folder.
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("CustomProjectFolder"), QString()}});
        // A new object is needed because the earlier ones already hold the path on the card.
        CSettings fresh;
        fresh.load();
        QCOMPARE(fresh.customProjectFolder(), projectRootPath());
    }

    // Colour names are understood as well as hexadecimal text. Text that is no colour gives an
    // invalid QColor and not the initial white.
    void colors_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("loaded");
        QTest::newRow("hex") << QStringLiteral("#ff8000") << QColor(255, 128, 0);
        QTest::newRow("name") << QStringLiteral("red") << QColor(Qt::red);
        QTest::newRow("garbage") << QStringLiteral("#zz") << QColor();
        QTest::newRow("empty") << QString() << QColor();
    }

    void colors()
    {
        QFETCH(QString, stored);
        QFETCH(QColor, loaded);
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("OverlayTextColor"), stored}});
        CSettings settings;
        settings.load();
        // The loaded colour is saved and read again below because an invalid QColor reports its
        // name as "#000000"; storing that name as it is would turn an unset colour into black.
        QCOMPARE(settings.overlayTextColor(), loaded);
        // An unset colour reads back unset after a save, not black.
        settings.save();
        CSettings again;
        again.load();
        QCOMPARE(again.overlayTextColor(), loaded);
    }

    // Setting a value equal to the current one must stay silent. The first call in each half uses
    // the initial value, en_US and white, so the count remains 0 until a different value arrives.
    void settersEmitOnChangeOnly()
    {
        CSettings settings;
        QSignalSpy locale(&settings, &CSettings::localeNameChanged);
        settings.setLocaleName(QStringLiteral("en_US"));
        QCOMPARE(locale.count(), 0);
        settings.setLocaleName(QStringLiteral("de_DE"));
        QCOMPARE(locale.count(), 1);

        QSignalSpy color(&settings, &CSettings::overlayTextColorChanged);
        settings.setOverlayTextColor(QColor(Qt::white));
        QCOMPARE(color.count(), 0);
        settings.setOverlayTextColor(QColor(Qt::black));
        QCOMPARE(color.count(), 1);
    }

    // projectMode has no setter; it is true for the two work types with projects, and its signal
    // accompanies a change of work type.
    void workTypeEmitsProjectMode()
    {
        CSettings settings;
        QSignalSpy workType(&settings, &CSettings::workTypeChanged);
        QSignalSpy projectMode(&settings, &CSettings::projectModeChanged);
        QVERIFY(!settings.projectMode());
        settings.setWorkType(CSettings::WorkWithProjects);
        QVERIFY(settings.projectMode());
        settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
        QVERIFY(settings.projectMode());
        QCOMPARE(workType.count(), 2);
        // The second change went from one project type to the other, so projectMode stayed true
        // and was still announced. Listeners must not take the signal as proof that the value
        // differs.
        QCOMPARE(projectMode.count(), 2);
        settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
        QCOMPARE(workType.count(), 2);
        // Setting the same work type again announces neither property.
        QCOMPARE(projectMode.count(), 2);
        settings.setWorkType(CSettings::WorkWithCustomDirectories);
        QVERIFY(!settings.projectMode());
    }

    // Three setters send their signal even if the value is unchanged, unlike those in
    // settersEmitOnChangeOnly. All four calls below repeat the initial value, so any signal
    // counted comes from this rule.
    void alwaysEmittingSetters()
    {
        CSettings settings;
        QSignalSpy done(&settings, &CSettings::storageMigrationDoneChanged);
        QSignalSpy reminder(&settings, &CSettings::storageMigrationReminderActiveChanged);
        QSignalSpy remind(&settings, &CSettings::doNotRemindAboutAllMediaDownloadChanged);
        QSignalSpy all(&settings, &CSettings::downloadAllMediaChanged);
        settings.setStorageMigrationDone(false);
        settings.setStorageMigrationReminderActive(true);
        settings.setDoNotRemindAboutAllMediaDownload(false);
        settings.setDownloadAllMedia(false);
        QCOMPARE(done.count(), 1);
        QCOMPARE(reminder.count(), 1);
        QCOMPARE(remind.count(), 1);
        // downloadAllMedia keeps to the usual rule and stays silent.
        QCOMPARE(all.count(), 0);

        // Load passes them through the same rule.
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("StorageMigrationDone"), false}});
        settings.load();
        // The stored false equals the current value, yet load sends the signal again and the count
        // goes from 1 to 2.
        QCOMPARE(done.count(), 2);
    }

    // Both flags are set and saved, and still the next object starts with false, as after a
    // restart of the program.
    void runOnlyValuesAreNotStored()
    {
        CSettings settings;
        settings.setDownloadAllMedia(true);
        settings.setDoNotRemindAboutAllMediaDownload(true);
        settings.save();
        CSettings next;
        next.load();
        QVERIFY(!next.downloadAllMedia());
        QVERIFY(!next.doNotRemindAboutAllMediaDownload());
    }

    // Load neither limits nor replaces odd integers, so code that uses them has to cope with
    // values outside the enumerations, such as work type 7 or a negative delay.
    void integersAreTakenAsStored()
    {
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("WorkType"), 7},
                    {QStringLiteral("CoordinateFormat"), 9}, {QStringLiteral("AutoPauseDelay"), -3}});
        CSettings settings;
        settings.load();
        QCOMPARE(settings.workType(), 7);
        QCOMPARE(settings.coordinateFormat(), 9);
        QCOMPARE(settings.autoPauseDelay(), -3);
        // An unknown work type does not count as working with projects.
        QVERIFY(!settings.projectMode());
    }

    // Language names and locale codes belong together by position: index 3 is "English" in one
    // list and en_US in the other. An entry added to one list needs its partner at the same place
    // in the other, and shifts the positions pinned here.
    void fixedLists()
    {
        QCOMPARE(CSettings::availableDateFormats().size(), 6);
        QCOMPARE(CSettings::languageDisplayNames().size(), 15);
        QCOMPARE(CSettings::localeCodes().size(), 15);
        QCOMPARE(CSettings::localeCodes().indexOf(QStringLiteral("en_US")), 3);
        QCOMPARE(CSettings::languageDisplayNames().at(3), QStringLiteral("English"));
        QCOMPARE(CSettings::languageDisplayNames().at(11), QStringLiteral("Русский"));
        QCOMPARE(CSettings::localeCodes().at(13), QStringLiteral("sl_SI"));
    }

    // Covers plain ASCII, characters of several UTF-8 lengths, and a text of 300 characters.
    void passwordRoundTripIsProtected_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << QStringLiteral("s3cret!");
        QTest::newRow("non-ascii") << QStringLiteral("Pässwörd €✓ 密码");
        QTest::newRow("long") << QString(300, QLatin1Char('x'));
    }

    // The stored text must carry the marker of the key file, hide the password and still give it
    // back to another object.
    void passwordRoundTripIsProtected()
    {
        QFETCH(QString, password);
        CSettings settings;
        settings.setWebPassword(password);
        settings.save();
        const QString stored = storedValue(QStringLiteral("WebPassword")).toString();
        QVERIFY(stored.startsWith(QStringLiteral("gvsecret1:file:")));
        QVERIFY(!stored.contains(password));
        // Base64 of the plain password is the earlier, unprotected form, so it must not appear
        // either.
        QVERIFY(!stored.contains(QString::fromLatin1(password.toUtf8().toBase64())));

        // Without this the second object could use the key still in memory; now the key has to
        // come from the key file, as after a restart.
        CPasswordProtector::clearCachedKeys();
        CSettings read;
        read.load();
        QCOMPARE(read.webPassword(), password);

        // A fresh nonce every time: the same password never gives the same text.
        settings.save();
        QVERIFY(storedValue(QStringLiteral("WebPassword")).toString() != stored);
    }

    // The key opens the stored password, so its file must be readable and writable by its owner
    // alone. Saving a password that is not empty makes sure the file is there.
    void keyFileIsPrivate()
    {
        CSettings settings;
        settings.setWebPassword(QStringLiteral("pw"));
        settings.save();
        const QString path = CPasswordProtector::keyFilePath();
        QVERIFY(QFile::exists(path));
        // Qt reports the current user's rights in separate bits beside the owner's. They are
        // masked out first; what remains must be exactly owner read and write, with nothing for
        // group or others.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The key is 32 raw bytes, that is 256 bits, with no header or text encoding.
        QCOMPARE(QFileInfo(path).size(), 32);
        // The key file must lie in the directory of the settings file or below it.
        QVERIFY(path.startsWith(QFileInfo(QScopedPointer<QSettings>(GvSettingsStore::open())->fileName()).absolutePath()));
    }

    // Stored texts of various shapes and the password each must load as. Whatever cannot be
    // decoded or decrypted gives an empty password, not an error. The colons in a marker are not
    // part of the base64 alphabet, so a marked value cannot be mistaken for the earlier form.
    void storedPasswordForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("earlier form") << QString::fromLatin1(QStringLiteral("Grüße").toUtf8().toBase64())
                                      << QStringLiteral("Grüße");
        // The length 7 is given because the constructor would otherwise stop at the NUL itself,
        // and the row would then test nothing but "abc".
        QTest::newRow("earlier form ends at NUL") << QString::fromLatin1(QByteArray("abc\0def", 7).toBase64())
                                                  << QStringLiteral("abc");
        QTest::newRow("not base64") << QStringLiteral("***") << QString();
        QTest::newRow("empty") << QString() << QString();
        // "AAAA" is valid base64 but decodes to just three bytes, too few for a sealed value.
        QTest::newRow("marked garbage") << QStringLiteral("gvsecret1:file:AAAA") << QString();
        QTest::newRow("marked, not base64") << QStringLiteral("gvsecret1:file:***") << QString();
        QTest::newRow("unknown marker") << QStringLiteral("gvsecret9:x:AAAA") << QString();
    }

    void storedPasswordForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("WebPassword"), stored}});
        CSettings settings;
        settings.load();
        QCOMPARE(settings.webPassword(), loaded);
    }

    // A password in the earlier base64 form is readable at once and takes the protected form at
    // the next save, with no step by the user.
    void earlierFormIsProtectedAtNextSave()
    {
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1},
                    {QStringLiteral("WebPassword"), QString::fromLatin1(QByteArray("plain").toBase64())}});
        CSettings settings;
        settings.load();
        QCOMPARE(settings.webPassword(), QStringLiteral("plain"));
        settings.save();
        QVERIFY(storedValue(QStringLiteral("WebPassword")).toString().startsWith(QStringLiteral("gvsecret1:")));
        CSettings read;
        read.load();
        QCOMPARE(read.webPassword(), QStringLiteral("plain"));
    }

    // Two ways in which a stored password can fail its check: the text was changed, or the key is
    // a different one. Both must load as an empty password and never as wrong text.
    void tamperedOrForeignKeyReadsEmpty()
    {
        CSettings settings;
        settings.setWebPassword(QStringLiteral("pw"));
        settings.save();
        const QString stored = storedValue(QStringLiteral("WebPassword")).toString();

        // Flip one bit of the ciphertext: the tag no longer matches.
        QByteArray sealed = QByteArray::fromBase64(stored.mid(15).toLatin1());
        sealed[17] = char(sealed.at(17) ^ 1);
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1},
                    {QStringLiteral("WebPassword"), QString(QStringLiteral("gvsecret1:file:") + QString::fromLatin1(sealed.toBase64()))}});
        CSettings tampered;
        tampered.load();
        QCOMPARE(tampered.webPassword(), QString());

        // Another user's key (a new key file) cannot read it either.
        GvSettingsStore::writeGroup({{QStringLiteral("Version"), 1}, {QStringLiteral("WebPassword"), stored}});
        // Both steps are needed: with the file gone but the key still cached, the unaltered text
        // written above would decrypt as before.
        QVERIFY(QFile::remove(CPasswordProtector::keyFilePath()));
        CPasswordProtector::clearCachedKeys();
        CSettings foreign;
        foreign.load();
        QCOMPARE(foreign.webPassword(), QString());
    }

    // Without a session bus (this test points it at nothing) the automatic choice is the key file,
    // and a value protected by the Secret Service reads as empty rather than failing.
    void automaticBackendWithoutSessionBus()
    {
        // The variable belongs to the whole process, so its value is kept to be put back at the
        // end. It is removed meanwhile so that it has no say in the automatic choice.
        const QByteArray saved = qgetenv("GV_SECRET_BACKEND");
        qunsetenv("GV_SECRET_BACKEND");
        CPasswordProtector::setBackend(CPasswordProtector::BackendAutomatic);
        const QString stored = CPasswordProtector::protect(QStringLiteral("pw"));
        QVERIFY(stored.startsWith(QStringLiteral("gvsecret1:file:")));
        QCOMPARE(CPasswordProtector::unprotect(stored), QStringLiteral("pw"));

        const QByteArray key(32, 'k');
        // Seals a value directly under the other marker, so the text is well formed and just its
        // key is out of reach. An empty result then comes from the missing service, not from a
        // broken text.
        const QByteArray sealed = CPasswordProtector::encrypt(key, "gvsecret1:ss:", "pw");
        QCOMPARE(CPasswordProtector::unprotect(QStringLiteral("gvsecret1:ss:") + QString::fromLatin1(sealed.toBase64())),
                 QString());
        qputenv("GV_SECRET_BACKEND", saved);
    }

    // Works on the cipher itself, without store or key file. Success is reported through the flag,
    // which tells a failed decryption from an empty secret.
    void cipherRejectsWrongKeyAndMarker()
    {
        const QByteArray key(32, 'a');
        const QByteArray sealed = CPasswordProtector::encrypt(key, "gvsecret1:file:", "secret");
        bool ok = false;
        QCOMPARE(CPasswordProtector::decrypt(key, "gvsecret1:file:", sealed, &ok), QByteArray("secret"));
        QVERIFY(ok);
        // The flag is still true from the call above, so finding it false proves that decrypt
        // resets it on failure.
        CPasswordProtector::decrypt(QByteArray(32, 'b'), "gvsecret1:file:", sealed, &ok);
        QVERIFY(!ok);
        // The marker is authenticated: a value cannot be moved to the other key store.
        CPasswordProtector::decrypt(key, "gvsecret1:ss:", sealed, &ok);
        QVERIFY(!ok);
        // Cuts off the end of the sealed value. This works because six sealed bytes take more than
        // 40 in all; with a shorter format left(40) would return the value whole and it would
        // decrypt.
        CPasswordProtector::decrypt(key, "gvsecret1:file:", sealed.left(40), &ok);
        QVERIFY(!ok);
    }

    // Protection applies to the password alone; the user name is stored as entered, without a
    // marker.
    void userNameStaysPlain()
    {
        CSettings settings;
        settings.setWebUserName(QStringLiteral("user@example.org"));
        settings.save();
        QCOMPARE(storedValue(QStringLiteral("WebUserName")).toString(), QStringLiteral("user@example.org"));
    }
};

// Runs with a core application and no GUI, so no display is needed; QColor is a plain value type
// and works without one. The moc output is included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
