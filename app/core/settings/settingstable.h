#pragma once

// Every setting of CSettings, declared once. settings.h and settings.cpp expand this table into the
// properties, accessors, change signals, members, initial values, load and save; a new setting is
// one row here and nothing else.
//
// GV_SETTINGS(STORED, RUN_ONLY, READ_ONLY) lists the settings in property order, each row one of:
//   STORED(Type, name, Name, Key, Initial, Absent, Codec, Notify, LoadRank)
//   RUN_ONLY(Type, name, Name, Initial, Notify)      lives for the run, never stored
//   READ_ONLY(Type, name)                            no setter; its getter is written in settings.h
// where
//   name, Name  the property and the same with a capital first letter (setName, nameChanged, m_name)
//   Key         the key in the group "Settings" of the store
//   Initial     the value after construction
//   Absent      the value a load gives when the group has "Version" 1 but lacks the key
//   Codec       how the value is stored (settings.cpp, namespace settingcodec):
//                 Plain         as it is (strings, flags, integers)
//                 Color         "#rrggbb", empty for an unset colour; unparsable text reads unset
//                 Password      protected for this user (passwordprotector.h)
//                 DateFormat    one of availableDateFormats(); any other stored text reads as Absent
//                 ExistingPath  taken only while something exists at the stored path, else unchanged
//                 StoredFolder  taken when not empty, also while nothing is at that path now
//   Notify      when the setter emits nameChanged (settings.cpp, namespace settingnotify):
//                 OnChange      only when the value differs
//                 Always        on every call
//                 WithProjectMode  on a change, followed by projectModeChanged
//   LoadRank    the place of the key in the order load() reads the keys in (0, 1, ...)
// Enumerations are stored as int; their enumerators are CSettings' own.

#define GV_SETTINGS(STORED, RUN_ONLY, READ_ONLY)                                                                       \
    READ_ONLY(bool, freshStart)                                                                                        \
    STORED(QString, localeName, LocaleName, "LocaleName", QStringLiteral("en_US"), QStringLiteral("en_US"), Plain,      \
           OnChange, 0)                                                                                                \
    STORED(QString, headline1Text, Headline1Text, "Headline1", QStringLiteral("Gullyvane"), QString(), Plain,          \
           OnChange, 2)                                                                                                \
    STORED(QString, headline2Text, Headline2Text, "Headline2", QStringLiteral("by Quelto"), QString(), Plain,          \
           OnChange, 3)                                                                                                \
    STORED(QString, headline3Text, Headline3Text, "Headline3", QStringLiteral("See what lies beneath"), QString(),     \
           Plain, OnChange, 4)                                                                                         \
    STORED(QColor, overlayTextColor, OverlayTextColor, "OverlayTextColor", QColor(Qt::white), QColor(), Color,         \
           OnChange, 13)                                                                                               \
    STORED(QColor, overlayBackgroundColor, OverlayBackgroundColor, "OverlayBackgroundColor", QColor(Qt::darkBlue),     \
           QColor(), Color, OnChange, 14)                                                                              \
    STORED(int, textPlacement, TextPlacement, "OverlayTextPlacement", TextPlacementTop, TextPlacementTop, Plain,       \
           OnChange, 16)                                                                                               \
    STORED(int, textAlignment, TextAlignment, "OverlayTextAlignment", TextAlignmentLeft, TextAlignmentLeft, Plain,     \
           OnChange, 17)                                                                                               \
    STORED(bool, showDateTime, ShowDateTime, "ShowDateTime", true, false, Plain, OnChange, 24)                         \
    STORED(bool, showInclination, ShowInclination, "ShowInclination", true, false, Plain, OnChange, 25)                \
    STORED(bool, showLightIntensity, ShowLightIntensity, "ShowLightIntensity", true, false, Plain, OnChange, 26)       \
    STORED(bool, showZoomFactor, ShowZoomFactor, "ShowZoomFactor", true, false, Plain, OnChange, 27)                   \
    STORED(bool, showGeoCoordinates, ShowGeoCoordinates, "ShowGeoCoordinates", true, false, Plain, OnChange, 28)       \
    STORED(bool, showDistanceMeasurement, ShowDistanceMeasurement, "ShowDistanceMeasurement", true, false, Plain,      \
           OnChange, 29)                                                                                               \
    STORED(bool, useImperialUnits, UseImperialUnits, "UseImperialUnits", true, false, Plain, OnChange, 30)             \
    STORED(bool, zoomByDoubleTap, ZoomByDoubleTap, "ZoomByDoubleTap", false, false, Plain, OnChange, 31)               \
    STORED(QString, activeWifiInterface, ActiveWifiInterface, "ActiveWifiInterface", QString(), QString(), Plain,      \
           OnChange, 1)                                                                                                \
    STORED(bool, use24hTime, Use24hTime, "Use24hTime", false, false, Plain, OnChange, 32)                              \
    STORED(QString, dateFormat, DateFormat, "DateFormat", QStringLiteral("MM/dd/yyyy"), QStringLiteral("MM/dd/yyyy"),  \
           DateFormat, OnChange, 8)                                                                                    \
    STORED(int, videoScaling, VideoScaling, "VideoScaling", VideoScalingFitToScreen, VideoScalingFitToScreen, Plain,   \
           OnChange, 20)                                                                                               \
    STORED(bool, writeMultimediaLogFile, WriteMultimediaLogFile, "WriteMultimediaLogFile", false, false, Plain,        \
           OnChange, 33)                                                                                               \
    STORED(bool, useSoftwareDecoding, UseSoftwareDecoding, "UseSoftwareDecoding", false, false, Plain, OnChange, 34)   \
    STORED(int, photoFileFormat, PhotoFileFormat, "PhotoFileFormat", PhotoFileFormatPNG, PhotoFileFormatPNG, Plain,    \
           OnChange, 21)                                                                                               \
    STORED(bool, geoTagPhotos, GeoTagPhotos, "GeoTagPhotos", false, false, Plain, OnChange, 35)                        \
    STORED(bool, commentPhotos, CommentPhotos, "CommentPhotos", false, false, Plain, OnChange, 36)                     \
    STORED(QString, webUserName, WebUserName, "WebUserName", QString(), QString(), Plain, OnChange, 9)                 \
    STORED(QString, webPassword, WebPassword, "WebPassword", QString(), QString(), Password, OnChange, 12)             \
    STORED(int, autoPauseDelay, AutoPauseDelay, "AutoPauseDelay", 60, 0, Plain, OnChange, 15)                          \
    STORED(bool, useSystemMediaGallery, UseSystemMediaGallery, "UseSystemMediaGallery", true, true, Plain, OnChange,   \
           37)                                                                                                         \
    STORED(int, distanceMeasurement, DistanceMeasurement, "DistanceMeasurement", DistanceMeasurementLaser,             \
           DistanceMeasurementLaser, Plain, OnChange, 22)                                                              \
    STORED(bool, showLaserWarningMessage, ShowLaserWarningMessage, "ShowLaserWarningMessage", true, true, Plain,       \
           OnChange, 38)                                                                                               \
    STORED(bool, showHeadline1Text, ShowHeadline1Text, "ShowHeadline1Text", true, true, Plain, OnChange, 39)           \
    STORED(bool, showHeadline2Text, ShowHeadline2Text, "ShowHeadline2Text", true, true, Plain, OnChange, 40)           \
    STORED(bool, showHeadline3Text, ShowHeadline3Text, "ShowHeadline3Text", true, true, Plain, OnChange, 41)           \
    STORED(bool, showProjectName, ShowProjectName, "ShowProjectName", true, true, Plain, OnChange, 42)                 \
    STORED(bool, showSurveyName, ShowSurveyName, "ShowSurveyName", true, true, Plain, OnChange, 43)                    \
    STORED(int, logoPlacement, LogoPlacement, "OverlayLogoPlacement", LogoPlacementTop, LogoPlacementTop, Plain,       \
           OnChange, 18)                                                                                               \
    STORED(int, logoAlignment, LogoAlignment, "OverlayLogoAlignment", LogoAlignmentRight, LogoAlignmentRight, Plain,   \
           OnChange, 19)                                                                                               \
    STORED(bool, showOverlayLogo, ShowOverlayLogo, "ShowOverlayLogo", true, true, Plain, OnChange, 44)                 \
    STORED(QString, overlayLogoFileName, OverlayLogoFileName, "OverlayLogoFileName", QString(), QString(),             \
           ExistingPath, OnChange, 10)                                                                                 \
    STORED(QString, defaultOperatorName, DefaultOperatorName, "DefaultOperatorName", QString(), QString(), Plain,      \
           OnChange, 11)                                                                                               \
    STORED(bool, showDistanceCounter, ShowDistanceCounter, "ShowDistanceCounter", true, true, Plain, OnChange, 45)     \
    STORED(bool, showPhotoEditorFileOverwriteWarning, ShowPhotoEditorFileOverwriteWarning,                             \
           "ShowPhotoEditorFileOverwriteWarningMessage", true, true, Plain, OnChange, 46)                              \
    STORED(bool, enablePeerscopePressureAlarm, EnablePeerscopePressureAlarm, "EnablePeerscopePressureAlarm", false,    \
           false, Plain, OnChange, 47)                                                                                 \
    STORED(int, coordinateFormat, CoordinateFormat, "CoordinateFormat", 1, 1, Plain, OnChange, 23)                     \
    STORED(int, workType, WorkType, "WorkType", WorkWithDefaultDirectories, WorkWithProjects, Plain, WithProjectMode,  \
           48)                                                                                                         \
    STORED(QString, customProjectFolder, CustomProjectFolder, "CustomProjectFolder", projectRootPath(), QString(),     \
           StoredFolder, OnChange, 5)                                                                                  \
    STORED(QString, customPhotoFolder, CustomPhotoFolder, "CustomPhotoFolder", projectRootPath(), QString(),           \
           ExistingPath, OnChange, 6)                                                                                  \
    STORED(QString, customVideoFolder, CustomVideoFolder, "CustomVideoFolder", projectRootPath(), QString(),           \
           ExistingPath, OnChange, 7)                                                                                  \
    READ_ONLY(bool, projectMode)                                                                                       \
    STORED(QString, lastUpdateIgnoredVersion, LastUpdateIgnoredVersion, "DontRemind", QString(), QString(), Plain,     \
           OnChange, 49)                                                                                               \
    RUN_ONLY(bool, downloadAllMedia, DownloadAllMedia, false, OnChange)                                                \
    RUN_ONLY(bool, doNotRemindAboutAllMediaDownload, DoNotRemindAboutAllMediaDownload, false, Always)                  \
    STORED(bool, storageMigrationDone, StorageMigrationDone, "StorageMigrationDone", false, false, Plain, Always, 50)   \
    STORED(bool, storageMigrationReminderActive, StorageMigrationReminderActive, "StorageMigrationReminderActive",     \
           true, false, Plain, Always, 51)                                                                             \
    STORED(QString, mapTileServer, MapTileServer, "MapTileServer", QStringLiteral("https://tile.openstreetmap.org/"),   \
           QStringLiteral("https://tile.openstreetmap.org/"), Plain, OnChange, 52)
