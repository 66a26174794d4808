#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

// Every persistent user setting of the program. One object for the whole run; values change
// only through the setters and reach the store only through save().
// Stored with QSettings under organisation "Quelto", application "Gullyvane", group "Settings".
class CSettings : public QObject
{
    Q_OBJECT

    // Properties, in declaration order.
    Q_PROPERTY(bool freshStart READ freshStart NOTIFY freshStartChanged)
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY localeNameChanged)
    Q_PROPERTY(QString headline1Text READ headline1Text WRITE setHeadline1Text NOTIFY headline1TextChanged)
    Q_PROPERTY(QString headline2Text READ headline2Text WRITE setHeadline2Text NOTIFY headline2TextChanged)
    Q_PROPERTY(QString headline3Text READ headline3Text WRITE setHeadline3Text NOTIFY headline3TextChanged)
    Q_PROPERTY(QColor overlayTextColor READ overlayTextColor WRITE setOverlayTextColor NOTIFY overlayTextColorChanged)
    Q_PROPERTY(QColor overlayBackgroundColor READ overlayBackgroundColor WRITE setOverlayBackgroundColor NOTIFY overlayBackgroundColorChanged)
    Q_PROPERTY(int textPlacement READ textPlacement WRITE setTextPlacement NOTIFY textPlacementChanged)
    Q_PROPERTY(int textAlignment READ textAlignment WRITE setTextAlignment NOTIFY textAlignmentChanged)
    Q_PROPERTY(bool showDateTime READ showDateTime WRITE setShowDateTime NOTIFY showDateTimeChanged)
    Q_PROPERTY(bool showInclination READ showInclination WRITE setShowInclination NOTIFY showInclinationChanged)
    Q_PROPERTY(bool showLightIntensity READ showLightIntensity WRITE setShowLightIntensity NOTIFY showLightIntensityChanged)
    Q_PROPERTY(bool showZoomFactor READ showZoomFactor WRITE setShowZoomFactor NOTIFY showZoomFactorChanged)
    Q_PROPERTY(bool showGeoCoordinates READ showGeoCoordinates WRITE setShowGeoCoordinates NOTIFY showGeoCoordinatesChanged)
    Q_PROPERTY(bool showDistanceMeasurement READ showDistanceMeasurement WRITE setShowDistanceMeasurement NOTIFY showDistanceMeasurementChanged)
    Q_PROPERTY(bool useImperialUnits READ useImperialUnits WRITE setUseImperialUnits NOTIFY useImperialUnitsChanged)
    Q_PROPERTY(bool zoomByDoubleTap READ zoomByDoubleTap WRITE setZoomByDoubleTap NOTIFY zoomByDoubleTapChanged)
    Q_PROPERTY(QString activeWifiInterface READ activeWifiInterface WRITE setActiveWifiInterface NOTIFY activeWifiInterfaceChanged)
    Q_PROPERTY(bool use24hTime READ use24hTime WRITE setUse24hTime NOTIFY use24hTimeChanged)
    Q_PROPERTY(QString dateFormat READ dateFormat WRITE setDateFormat NOTIFY dateFormatChanged)
    Q_PROPERTY(int videoScaling READ videoScaling WRITE setVideoScaling NOTIFY videoScalingChanged)
    Q_PROPERTY(bool writeMultimediaLogFile READ writeMultimediaLogFile WRITE setWriteMultimediaLogFile NOTIFY writeMultimediaLogFileChanged)
    Q_PROPERTY(bool useSoftwareDecoding READ useSoftwareDecoding WRITE setUseSoftwareDecoding NOTIFY useSoftwareDecodingChanged)
    Q_PROPERTY(int photoFileFormat READ photoFileFormat WRITE setPhotoFileFormat NOTIFY photoFileFormatChanged)
    Q_PROPERTY(bool geoTagPhotos READ geoTagPhotos WRITE setGeoTagPhotos NOTIFY geoTagPhotosChanged)
    Q_PROPERTY(bool commentPhotos READ commentPhotos WRITE setCommentPhotos NOTIFY commentPhotosChanged)
    Q_PROPERTY(QString webUserName READ webUserName WRITE setWebUserName NOTIFY webUserNameChanged)
    Q_PROPERTY(QString webPassword READ webPassword WRITE setWebPassword NOTIFY webPasswordChanged)
    Q_PROPERTY(int autoPauseDelay READ autoPauseDelay WRITE setAutoPauseDelay NOTIFY autoPauseDelayChanged)
    Q_PROPERTY(bool useSystemMediaGallery READ useSystemMediaGallery WRITE setUseSystemMediaGallery NOTIFY useSystemMediaGalleryChanged)
    Q_PROPERTY(int distanceMeasurement READ distanceMeasurement WRITE setDistanceMeasurement NOTIFY distanceMeasurementChanged)
    Q_PROPERTY(bool showLaserWarningMessage READ showLaserWarningMessage WRITE setShowLaserWarningMessage NOTIFY showLaserWarningMessageChanged)
    Q_PROPERTY(bool showHeadline1Text READ showHeadline1Text WRITE setShowHeadline1Text NOTIFY showHeadline1TextChanged)
    Q_PROPERTY(bool showHeadline2Text READ showHeadline2Text WRITE setShowHeadline2Text NOTIFY showHeadline2TextChanged)
    Q_PROPERTY(bool showHeadline3Text READ showHeadline3Text WRITE setShowHeadline3Text NOTIFY showHeadline3TextChanged)
    Q_PROPERTY(bool showProjectName READ showProjectName WRITE setShowProjectName NOTIFY showProjectNameChanged)
    Q_PROPERTY(bool showSurveyName READ showSurveyName WRITE setShowSurveyName NOTIFY showSurveyNameChanged)
    Q_PROPERTY(int logoPlacement READ logoPlacement WRITE setLogoPlacement NOTIFY logoPlacementChanged)
    Q_PROPERTY(int logoAlignment READ logoAlignment WRITE setLogoAlignment NOTIFY logoAlignmentChanged)
    Q_PROPERTY(bool showOverlayLogo READ showOverlayLogo WRITE setShowOverlayLogo NOTIFY showOverlayLogoChanged)
    Q_PROPERTY(QString overlayLogoFileName READ overlayLogoFileName WRITE setOverlayLogoFileName NOTIFY overlayLogoFileNameChanged)
    Q_PROPERTY(QString defaultOperatorName READ defaultOperatorName WRITE setDefaultOperatorName NOTIFY defaultOperatorNameChanged)
    Q_PROPERTY(bool showDistanceCounter READ showDistanceCounter WRITE setShowDistanceCounter NOTIFY showDistanceCounterChanged)
    Q_PROPERTY(bool showPhotoEditorFileOverwriteWarning READ showPhotoEditorFileOverwriteWarning WRITE setShowPhotoEditorFileOverwriteWarning NOTIFY showPhotoEditorFileOverwriteWarningChanged)
    Q_PROPERTY(bool enablePeerscopePressureAlarm READ enablePeerscopePressureAlarm WRITE setEnablePeerscopePressureAlarm NOTIFY enablePeerscopePressureAlarmChanged)
    Q_PROPERTY(int coordinateFormat READ coordinateFormat WRITE setCoordinateFormat NOTIFY coordinateFormatChanged)
    Q_PROPERTY(int workType READ workType WRITE setWorkType NOTIFY workTypeChanged)
    Q_PROPERTY(QString customProjectFolder READ customProjectFolder WRITE setCustomProjectFolder NOTIFY customProjectFolderChanged)
    Q_PROPERTY(QString customPhotoFolder READ customPhotoFolder WRITE setCustomPhotoFolder NOTIFY customPhotoFolderChanged)
    Q_PROPERTY(QString customVideoFolder READ customVideoFolder WRITE setCustomVideoFolder NOTIFY customVideoFolderChanged)
    Q_PROPERTY(bool projectMode READ projectMode NOTIFY projectModeChanged)
    Q_PROPERTY(QString lastUpdateIgnoredVersion READ lastUpdateIgnoredVersion WRITE setLastUpdateIgnoredVersion NOTIFY lastUpdateIgnoredVersionChanged)
    Q_PROPERTY(bool downloadAllMedia READ downloadAllMedia WRITE setDownloadAllMedia NOTIFY downloadAllMediaChanged)
    Q_PROPERTY(bool doNotRemindAboutAllMediaDownload READ doNotRemindAboutAllMediaDownload WRITE setDoNotRemindAboutAllMediaDownload NOTIFY doNotRemindAboutAllMediaDownloadChanged)
    Q_PROPERTY(bool storageMigrationDone READ storageMigrationDone WRITE setStorageMigrationDone NOTIFY storageMigrationDoneChanged)
    Q_PROPERTY(bool storageMigrationReminderActive READ storageMigrationReminderActive WRITE setStorageMigrationReminderActive NOTIFY storageMigrationReminderActiveChanged)

public:
    enum TextPlacement { TextPlacementTop = 0, TextPlacementBottom = 1 };
    Q_ENUM(TextPlacement)
    enum TextAlignment { TextAlignmentLeft = 0, TextAlignmentRight = 1 };
    Q_ENUM(TextAlignment)
    enum LogoPlacement { LogoPlacementTop = 0, LogoPlacementBottom = 1 };
    Q_ENUM(LogoPlacement)
    enum LogoAlignment { LogoAlignmentLeft = 0, LogoAlignmentRight = 1 };
    Q_ENUM(LogoAlignment)
    enum VideoScaling { VideoScalingFitToScreen = 0, VideoScalingOriginalSize = 1, VideoScalingFactorTwo = 2 };
    Q_ENUM(VideoScaling)
    enum PhotoFileFormat { PhotoFileFormatPNG = 0, PhotoFileFormatJPEG = 1 };
    Q_ENUM(PhotoFileFormat)
    enum DistanceMeasurement { DistanceMeasurementCamera = 0, DistanceMeasurementLaser = 1 };
    Q_ENUM(DistanceMeasurement)
    enum WorkType {
        WorkWithProjects = 0,
        WorkWithProjectsCustomRoot = 1,
        WorkWithDefaultDirectories = 2,
        WorkWithCustomDirectories = 3,
    };
    Q_ENUM(WorkType)

    static const QString OrganizationName;  // "Quelto"
    static const QString ApplicationName;   // "Gullyvane"
    static const QString GroupName;         // "Settings"
    static const int StoreVersion = 1;

    CSettings();
    ~CSettings() override;

    void load();
    void save();

    static QStringList availableDateFormats();
    static QStringList languageDisplayNames();
    static QStringList localeCodes();

    bool freshStart() const { return m_freshStart; }
    QString localeName() const { return m_localeName; }
    QString headline1Text() const { return m_headline1Text; }
    QString headline2Text() const { return m_headline2Text; }
    QString headline3Text() const { return m_headline3Text; }
    QColor overlayTextColor() const { return m_overlayTextColor; }
    QColor overlayBackgroundColor() const { return m_overlayBackgroundColor; }
    int textPlacement() const { return m_textPlacement; }
    int textAlignment() const { return m_textAlignment; }
    bool showDateTime() const { return m_showDateTime; }
    bool showInclination() const { return m_showInclination; }
    bool showLightIntensity() const { return m_showLightIntensity; }
    bool showZoomFactor() const { return m_showZoomFactor; }
    bool showGeoCoordinates() const { return m_showGeoCoordinates; }
    bool showDistanceMeasurement() const { return m_showDistanceMeasurement; }
    bool useImperialUnits() const { return m_useImperialUnits; }
    bool zoomByDoubleTap() const { return m_zoomByDoubleTap; }
    QString activeWifiInterface() const { return m_activeWifiInterface; }
    bool use24hTime() const { return m_use24hTime; }
    QString dateFormat() const { return m_dateFormat; }
    int videoScaling() const { return m_videoScaling; }
    bool writeMultimediaLogFile() const { return m_writeMultimediaLogFile; }
    bool useSoftwareDecoding() const { return m_useSoftwareDecoding; }
    int photoFileFormat() const { return m_photoFileFormat; }
    bool geoTagPhotos() const { return m_geoTagPhotos; }
    bool commentPhotos() const { return m_commentPhotos; }
    QString webUserName() const { return m_webUserName; }
    QString webPassword() const { return m_webPassword; }
    int autoPauseDelay() const { return m_autoPauseDelay; }
    bool useSystemMediaGallery() const { return m_useSystemMediaGallery; }
    int distanceMeasurement() const { return m_distanceMeasurement; }
    bool showLaserWarningMessage() const { return m_showLaserWarningMessage; }
    bool showHeadline1Text() const { return m_showHeadline1Text; }
    bool showHeadline2Text() const { return m_showHeadline2Text; }
    bool showHeadline3Text() const { return m_showHeadline3Text; }
    bool showProjectName() const { return m_showProjectName; }
    bool showSurveyName() const { return m_showSurveyName; }
    int logoPlacement() const { return m_logoPlacement; }
    int logoAlignment() const { return m_logoAlignment; }
    bool showOverlayLogo() const { return m_showOverlayLogo; }
    QString overlayLogoFileName() const { return m_overlayLogoFileName; }
    QString defaultOperatorName() const { return m_defaultOperatorName; }
    bool showDistanceCounter() const { return m_showDistanceCounter; }
    bool showPhotoEditorFileOverwriteWarning() const { return m_showPhotoEditorFileOverwriteWarning; }
    bool enablePeerscopePressureAlarm() const { return m_enablePeerscopePressureAlarm; }
    int coordinateFormat() const { return m_coordinateFormat; }
    int workType() const { return m_workType; }
    QString customProjectFolder() const { return m_customProjectFolder; }
    QString customPhotoFolder() const { return m_customPhotoFolder; }
    QString customVideoFolder() const { return m_customVideoFolder; }
    bool projectMode() const { return m_workType == WorkWithProjects || m_workType == WorkWithProjectsCustomRoot; }
    QString lastUpdateIgnoredVersion() const { return m_lastUpdateIgnoredVersion; }
    bool downloadAllMedia() const { return m_downloadAllMedia; }
    bool doNotRemindAboutAllMediaDownload() const { return m_doNotRemindAboutAllMediaDownload; }
    bool storageMigrationDone() const { return m_storageMigrationDone; }
    bool storageMigrationReminderActive() const { return m_storageMigrationReminderActive; }

    void setLocaleName(const QString &value);
    void setHeadline1Text(const QString &value);
    void setHeadline2Text(const QString &value);
    void setHeadline3Text(const QString &value);
    void setOverlayTextColor(const QColor &value);
    void setOverlayBackgroundColor(const QColor &value);
    void setTextPlacement(int value);
    void setTextAlignment(int value);
    void setShowDateTime(bool value);
    void setShowInclination(bool value);
    void setShowLightIntensity(bool value);
    void setShowZoomFactor(bool value);
    void setShowGeoCoordinates(bool value);
    void setShowDistanceMeasurement(bool value);
    void setUseImperialUnits(bool value);
    void setZoomByDoubleTap(bool value);
    void setActiveWifiInterface(const QString &value);
    void setUse24hTime(bool value);
    void setDateFormat(const QString &value);
    void setVideoScaling(int value);
    void setWriteMultimediaLogFile(bool value);
    void setUseSoftwareDecoding(bool value);
    void setPhotoFileFormat(int value);
    void setGeoTagPhotos(bool value);
    void setCommentPhotos(bool value);
    void setWebUserName(const QString &value);
    void setWebPassword(const QString &value);
    void setAutoPauseDelay(int value);
    void setUseSystemMediaGallery(bool value);
    void setDistanceMeasurement(int value);
    void setShowLaserWarningMessage(bool value);
    void setShowHeadline1Text(bool value);
    void setShowHeadline2Text(bool value);
    void setShowHeadline3Text(bool value);
    void setShowProjectName(bool value);
    void setShowSurveyName(bool value);
    void setLogoPlacement(int value);
    void setLogoAlignment(int value);
    void setShowOverlayLogo(bool value);
    void setOverlayLogoFileName(const QString &value);
    void setDefaultOperatorName(const QString &value);
    void setShowDistanceCounter(bool value);
    void setShowPhotoEditorFileOverwriteWarning(bool value);
    void setEnablePeerscopePressureAlarm(bool value);
    void setCoordinateFormat(int value);
    void setWorkType(int value);
    void setCustomProjectFolder(const QString &value);
    void setCustomPhotoFolder(const QString &value);
    void setCustomVideoFolder(const QString &value);
    void setLastUpdateIgnoredVersion(const QString &value);
    void setDownloadAllMedia(bool value);
    void setDoNotRemindAboutAllMediaDownload(bool value);
    void setStorageMigrationDone(bool value);
    void setStorageMigrationReminderActive(bool value);

signals:
    void freshStartChanged();
    void localeNameChanged();
    void headline1TextChanged();
    void headline2TextChanged();
    void headline3TextChanged();
    void overlayTextColorChanged();
    void overlayBackgroundColorChanged();
    void textPlacementChanged();
    void textAlignmentChanged();
    void showDateTimeChanged();
    void showInclinationChanged();
    void showLightIntensityChanged();
    void showZoomFactorChanged();
    void showGeoCoordinatesChanged();
    void showDistanceMeasurementChanged();
    void useImperialUnitsChanged();
    void zoomByDoubleTapChanged();
    void activeWifiInterfaceChanged();
    void use24hTimeChanged();
    void dateFormatChanged();
    void videoScalingChanged();
    void writeMultimediaLogFileChanged();
    void useSoftwareDecodingChanged();
    void photoFileFormatChanged();
    void geoTagPhotosChanged();
    void commentPhotosChanged();
    void webUserNameChanged();
    void webPasswordChanged();
    void autoPauseDelayChanged();
    void useSystemMediaGalleryChanged();
    void distanceMeasurementChanged();
    void showLaserWarningMessageChanged();
    void showHeadline1TextChanged();
    void showHeadline2TextChanged();
    void showHeadline3TextChanged();
    void showProjectNameChanged();
    void showSurveyNameChanged();
    void logoPlacementChanged();
    void logoAlignmentChanged();
    void showOverlayLogoChanged();
    void overlayLogoFileNameChanged();
    void defaultOperatorNameChanged();
    void showDistanceCounterChanged();
    void showPhotoEditorFileOverwriteWarningChanged();
    void enablePeerscopePressureAlarmChanged();
    void coordinateFormatChanged();
    void workTypeChanged();
    void customProjectFolderChanged();
    void customPhotoFolderChanged();
    void customVideoFolderChanged();
    void projectModeChanged();
    void lastUpdateIgnoredVersionChanged();
    void downloadAllMediaChanged();
    void doNotRemindAboutAllMediaDownloadChanged();
    void storageMigrationDoneChanged();
    void storageMigrationReminderActiveChanged();

private:
    void setFreshStart(bool value);

    bool m_freshStart;
    QString m_localeName;
    QString m_headline1Text;
    QString m_headline2Text;
    QString m_headline3Text;
    QColor m_overlayTextColor;
    QColor m_overlayBackgroundColor;
    int m_textPlacement;
    int m_textAlignment;
    bool m_showDateTime;
    bool m_showInclination;
    bool m_showLightIntensity;
    bool m_showZoomFactor;
    bool m_showGeoCoordinates;
    bool m_showDistanceMeasurement;
    bool m_useImperialUnits;
    bool m_zoomByDoubleTap;
    QString m_activeWifiInterface;
    bool m_use24hTime;
    QString m_dateFormat;
    int m_videoScaling;
    bool m_writeMultimediaLogFile;
    bool m_useSoftwareDecoding;
    int m_photoFileFormat;
    bool m_geoTagPhotos;
    bool m_commentPhotos;
    QString m_webUserName;
    QString m_webPassword;
    int m_autoPauseDelay;
    bool m_useSystemMediaGallery;
    int m_distanceMeasurement;
    bool m_showLaserWarningMessage;
    bool m_showHeadline1Text;
    bool m_showHeadline2Text;
    bool m_showHeadline3Text;
    bool m_showProjectName;
    bool m_showSurveyName;
    int m_logoPlacement;
    int m_logoAlignment;
    bool m_showOverlayLogo;
    QString m_overlayLogoFileName;
    QString m_defaultOperatorName;
    bool m_showDistanceCounter;
    bool m_showPhotoEditorFileOverwriteWarning;
    bool m_enablePeerscopePressureAlarm;
    int m_coordinateFormat;
    int m_workType;
    QString m_customProjectFolder;
    QString m_customPhotoFolder;
    QString m_customVideoFolder;
    QString m_lastUpdateIgnoredVersion;
    bool m_downloadAllMedia;
    bool m_doNotRemindAboutAllMediaDownload;
    bool m_storageMigrationDone;
    bool m_storageMigrationReminderActive;
};
