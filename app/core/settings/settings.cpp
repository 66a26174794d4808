#include "settings/settings.h"

#include "files/filesystemhelpers.h"
#include "settings/passwordprotector.h"

#include <QFileInfo>
#include <QSettings>

#include <functional>

const QString CSettings::OrganizationName = QStringLiteral("Quelto");
const QString CSettings::ApplicationName = QStringLiteral("Gullyvane");
const QString CSettings::GroupName = QStringLiteral("Settings");

namespace {

const QString DefaultDateFormat = QStringLiteral("MM/dd/yyyy");

QString acceptedDateFormat(const QString &stored)
{
    return CSettings::availableDateFormats().contains(stored, Qt::CaseSensitive) ? stored : DefaultDateFormat;
}

QColor colorFromText(const QString &text)
{
    QColor color;
    color.setNamedColor(text);
    return color;
}

// An unset colour is written as an empty text so that it reads back unset, not black.
QString colorToText(const QColor &color)
{
    return color.isValid() ? color.name() : QString();
}

// Takes a stored path only while something exists there.
void takeExistingPath(const QSettings &store, const QString &key, const std::function<void(const QString &)> &take)
{
    const QString path = store.value(key).toString();
    if (!path.isEmpty() && QFileInfo::exists(path))
        take(path);
}

} // namespace

CSettings::CSettings()
    : QObject(nullptr)
    , m_freshStart(true)
    , m_localeName(QStringLiteral("en_US"))
    , m_headline1Text(QStringLiteral("Gullyvane"))
    , m_headline2Text(QStringLiteral("by Quelto"))
    , m_headline3Text(QStringLiteral("See what lies beneath"))
    , m_overlayTextColor(QColor(Qt::white))
    , m_overlayBackgroundColor(QColor(Qt::darkBlue))
    , m_textPlacement(TextPlacementTop)
    , m_textAlignment(TextAlignmentLeft)
    , m_showDateTime(true)
    , m_showInclination(true)
    , m_showLightIntensity(true)
    , m_showZoomFactor(true)
    , m_showGeoCoordinates(true)
    , m_showDistanceMeasurement(true)
    , m_useImperialUnits(true)
    , m_zoomByDoubleTap(false)
    , m_activeWifiInterface(QString())
    , m_use24hTime(false)
    , m_dateFormat(QStringLiteral("MM/dd/yyyy"))
    , m_videoScaling(VideoScalingFitToScreen)
    , m_writeMultimediaLogFile(false)
    , m_useSoftwareDecoding(false)
    , m_photoFileFormat(PhotoFileFormatPNG)
    , m_geoTagPhotos(false)
    , m_commentPhotos(false)
    , m_webUserName(QString())
    , m_webPassword(QString())
    , m_autoPauseDelay(60)
    , m_useSystemMediaGallery(true)
    , m_distanceMeasurement(DistanceMeasurementLaser)
    , m_showLaserWarningMessage(true)
    , m_showHeadline1Text(true)
    , m_showHeadline2Text(true)
    , m_showHeadline3Text(true)
    , m_showProjectName(true)
    , m_showSurveyName(true)
    , m_logoPlacement(LogoPlacementTop)
    , m_logoAlignment(LogoAlignmentRight)
    , m_showOverlayLogo(true)
    , m_overlayLogoFileName(QString())
    , m_defaultOperatorName(QString())
    , m_showDistanceCounter(true)
    , m_showPhotoEditorFileOverwriteWarning(true)
    , m_enablePeerscopePressureAlarm(false)
    , m_coordinateFormat(1)
    , m_workType(WorkWithDefaultDirectories)
    , m_customProjectFolder(projectRootPath())
    , m_customPhotoFolder(projectRootPath())
    , m_customVideoFolder(projectRootPath())
    , m_lastUpdateIgnoredVersion(QString())
    , m_downloadAllMedia(false)
    , m_doNotRemindAboutAllMediaDownload(false)
    , m_storageMigrationDone(false)
    , m_storageMigrationReminderActive(true)
{
}

CSettings::~CSettings() = default;

QStringList CSettings::availableDateFormats()
{
    return {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd-MM-yyyy"), QStringLiteral("dd.MM.yyyy"),
            QStringLiteral("MM/dd/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy.MM.dd")};
}

QStringList CSettings::languageDisplayNames()
{
    static const QStringList names = {
        QStringLiteral("Čeština"),    QStringLiteral("Dansk"),     QStringLiteral("Deutsch"),
        QStringLiteral("English"),    QStringLiteral("Español"),   QStringLiteral("Français"),
        QStringLiteral("Hrvatski"),   QStringLiteral("Italiano"),  QStringLiteral("Magyar"),
        QStringLiteral("Nederlands"), QStringLiteral("Polski"),    QStringLiteral("Русский"),
        QStringLiteral("Slovenčina"), QStringLiteral("Slovenščina"), QStringLiteral("Türkçe"),
    };
    return names;
}

QStringList CSettings::localeCodes()
{
    static const QStringList codes = {
        QStringLiteral("cs_CZ"), QStringLiteral("da_DK"), QStringLiteral("de_DE"), QStringLiteral("en_US"),
        QStringLiteral("es_ES"), QStringLiteral("fr_FR"), QStringLiteral("hr_HR"), QStringLiteral("it_IT"),
        QStringLiteral("hu_HU"), QStringLiteral("nl_NL"), QStringLiteral("pl_PL"), QStringLiteral("ru_RU"),
        QStringLiteral("sk_SK"), QStringLiteral("sl_SI"), QStringLiteral("tr_TR"),
    };
    return codes;
}

void CSettings::setFreshStart(bool value)
{
    if (m_freshStart == value)
        return;
    m_freshStart = value;
    emit freshStartChanged();
}

void CSettings::load()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, OrganizationName, ApplicationName);
    store.beginGroup(GroupName);
    if (store.value(QStringLiteral("Version")).toInt() != StoreVersion) {
        store.endGroup();
        return;
    }
    setFreshStart(false);

    setLocaleName(store.contains(QStringLiteral("LocaleName")) ? store.value(QStringLiteral("LocaleName")).toString() : QStringLiteral("en_US"));
    setActiveWifiInterface(store.value(QStringLiteral("ActiveWifiInterface")).toString());
    setHeadline1Text(store.value(QStringLiteral("Headline1")).toString());
    setHeadline2Text(store.value(QStringLiteral("Headline2")).toString());
    setHeadline3Text(store.value(QStringLiteral("Headline3")).toString());
    takeExistingPath(store, QStringLiteral("CustomProjectFolder"), [this](const QString &path) { setCustomProjectFolder(path); });
    takeExistingPath(store, QStringLiteral("CustomPhotoFolder"), [this](const QString &path) { setCustomPhotoFolder(path); });
    takeExistingPath(store, QStringLiteral("CustomVideoFolder"), [this](const QString &path) { setCustomVideoFolder(path); });
    setDateFormat(acceptedDateFormat(store.value(QStringLiteral("DateFormat")).toString()));
    setWebUserName(store.value(QStringLiteral("WebUserName")).toString());
    takeExistingPath(store, QStringLiteral("OverlayLogoFileName"), [this](const QString &path) { setOverlayLogoFileName(path); });
    setDefaultOperatorName(store.value(QStringLiteral("DefaultOperatorName")).toString());
    setWebPassword(CPasswordProtector::unprotect(store.value(QStringLiteral("WebPassword")).toString()));
    setOverlayTextColor(colorFromText(store.value(QStringLiteral("OverlayTextColor")).toString()));
    setOverlayBackgroundColor(colorFromText(store.value(QStringLiteral("OverlayBackgroundColor")).toString()));
    setAutoPauseDelay(store.value(QStringLiteral("AutoPauseDelay"), 0).toInt());
    setTextPlacement(store.value(QStringLiteral("OverlayTextPlacement"), 0).toInt());
    setTextAlignment(store.value(QStringLiteral("OverlayTextAlignment"), 0).toInt());
    setLogoPlacement(store.value(QStringLiteral("OverlayLogoPlacement"), 0).toInt());
    setLogoAlignment(store.value(QStringLiteral("OverlayLogoAlignment"), 1).toInt());
    setVideoScaling(store.value(QStringLiteral("VideoScaling"), 0).toInt());
    setPhotoFileFormat(store.value(QStringLiteral("PhotoFileFormat"), 0).toInt());
    setDistanceMeasurement(store.value(QStringLiteral("DistanceMeasurement"), 1).toInt());
    setCoordinateFormat(store.value(QStringLiteral("CoordinateFormat"), 1).toInt());
    setShowDateTime(store.value(QStringLiteral("ShowDateTime"), false).toBool());
    setShowInclination(store.value(QStringLiteral("ShowInclination"), false).toBool());
    setShowLightIntensity(store.value(QStringLiteral("ShowLightIntensity"), false).toBool());
    setShowZoomFactor(store.value(QStringLiteral("ShowZoomFactor"), false).toBool());
    setShowGeoCoordinates(store.value(QStringLiteral("ShowGeoCoordinates"), false).toBool());
    setShowDistanceMeasurement(store.value(QStringLiteral("ShowDistanceMeasurement"), false).toBool());
    setUseImperialUnits(store.value(QStringLiteral("UseImperialUnits"), false).toBool());
    setZoomByDoubleTap(store.value(QStringLiteral("ZoomByDoubleTap"), false).toBool());
    setUse24hTime(store.value(QStringLiteral("Use24hTime"), false).toBool());
    setWriteMultimediaLogFile(store.value(QStringLiteral("WriteMultimediaLogFile"), false).toBool());
    setUseSoftwareDecoding(store.value(QStringLiteral("UseSoftwareDecoding"), false).toBool());
    setGeoTagPhotos(store.value(QStringLiteral("GeoTagPhotos"), false).toBool());
    setCommentPhotos(store.value(QStringLiteral("CommentPhotos"), false).toBool());
    setUseSystemMediaGallery(store.value(QStringLiteral("UseSystemMediaGallery"), true).toBool());
    setShowLaserWarningMessage(store.value(QStringLiteral("ShowLaserWarningMessage"), true).toBool());
    setShowHeadline1Text(store.value(QStringLiteral("ShowHeadline1Text"), true).toBool());
    setShowHeadline2Text(store.value(QStringLiteral("ShowHeadline2Text"), true).toBool());
    setShowHeadline3Text(store.value(QStringLiteral("ShowHeadline3Text"), true).toBool());
    setShowProjectName(store.value(QStringLiteral("ShowProjectName"), true).toBool());
    setShowSurveyName(store.value(QStringLiteral("ShowSurveyName"), true).toBool());
    setShowOverlayLogo(store.value(QStringLiteral("ShowOverlayLogo"), true).toBool());
    setShowDistanceCounter(store.value(QStringLiteral("ShowDistanceCounter"), true).toBool());
    setShowPhotoEditorFileOverwriteWarning(store.value(QStringLiteral("ShowPhotoEditorFileOverwriteWarningMessage"), true).toBool());
    setEnablePeerscopePressureAlarm(store.value(QStringLiteral("EnablePeerscopePressureAlarm"), false).toBool());
    setWorkType(store.value(QStringLiteral("WorkType"), WorkWithProjects).toInt());
    setLastUpdateIgnoredVersion(store.value(QStringLiteral("DontRemind")).toString());
    setStorageMigrationDone(store.value(QStringLiteral("StorageMigrationDone"), false).toBool());
    setStorageMigrationReminderActive(store.value(QStringLiteral("StorageMigrationReminderActive"), false).toBool());

    store.endGroup();
}

void CSettings::save()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, OrganizationName, ApplicationName);
    store.beginGroup(GroupName);
    store.remove(QString());
    store.setValue(QStringLiteral("Version"), StoreVersion);
    store.setValue(QStringLiteral("ActiveWifiInterface"), m_activeWifiInterface);
    store.setValue(QStringLiteral("LocaleName"), m_localeName);
    store.setValue(QStringLiteral("Headline1"), m_headline1Text);
    store.setValue(QStringLiteral("Headline2"), m_headline2Text);
    store.setValue(QStringLiteral("Headline3"), m_headline3Text);
    store.setValue(QStringLiteral("CustomProjectFolder"), m_customProjectFolder);
    store.setValue(QStringLiteral("CustomPhotoFolder"), m_customPhotoFolder);
    store.setValue(QStringLiteral("CustomVideoFolder"), m_customVideoFolder);
    store.setValue(QStringLiteral("OverlayTextColor"), colorToText(m_overlayTextColor));
    store.setValue(QStringLiteral("OverlayBackgroundColor"), colorToText(m_overlayBackgroundColor));
    store.setValue(QStringLiteral("OverlayTextPlacement"), m_textPlacement);
    store.setValue(QStringLiteral("OverlayTextAlignment"), m_textAlignment);
    store.setValue(QStringLiteral("ShowDateTime"), m_showDateTime);
    store.setValue(QStringLiteral("ShowInclination"), m_showInclination);
    store.setValue(QStringLiteral("ShowLightIntensity"), m_showLightIntensity);
    store.setValue(QStringLiteral("ShowZoomFactor"), m_showZoomFactor);
    store.setValue(QStringLiteral("ShowGeoCoordinates"), m_showGeoCoordinates);
    store.setValue(QStringLiteral("ShowDistanceMeasurement"), m_showDistanceMeasurement);
    store.setValue(QStringLiteral("UseImperialUnits"), m_useImperialUnits);
    store.setValue(QStringLiteral("ZoomByDoubleTap"), m_zoomByDoubleTap);
    store.setValue(QStringLiteral("Use24hTime"), m_use24hTime);
    store.setValue(QStringLiteral("DateFormat"), m_dateFormat);
    store.setValue(QStringLiteral("VideoScaling"), m_videoScaling);
    store.setValue(QStringLiteral("WriteMultimediaLogFile"), m_writeMultimediaLogFile);
    store.setValue(QStringLiteral("UseSoftwareDecoding"), m_useSoftwareDecoding);
    store.setValue(QStringLiteral("PhotoFileFormat"), m_photoFileFormat);
    store.setValue(QStringLiteral("GeoTagPhotos"), m_geoTagPhotos);
    store.setValue(QStringLiteral("CommentPhotos"), m_commentPhotos);
    store.setValue(QStringLiteral("WebUserName"), m_webUserName);
    store.setValue(QStringLiteral("WebPassword"), CPasswordProtector::protect(m_webPassword));
    store.setValue(QStringLiteral("AutoPauseDelay"), m_autoPauseDelay);
    store.setValue(QStringLiteral("UseSystemMediaGallery"), m_useSystemMediaGallery);
    store.setValue(QStringLiteral("DistanceMeasurement"), m_distanceMeasurement);
    store.setValue(QStringLiteral("ShowLaserWarningMessage"), m_showLaserWarningMessage);
    store.setValue(QStringLiteral("ShowHeadline1Text"), m_showHeadline1Text);
    store.setValue(QStringLiteral("ShowHeadline2Text"), m_showHeadline2Text);
    store.setValue(QStringLiteral("ShowHeadline3Text"), m_showHeadline3Text);
    store.setValue(QStringLiteral("ShowProjectName"), m_showProjectName);
    store.setValue(QStringLiteral("ShowSurveyName"), m_showSurveyName);
    store.setValue(QStringLiteral("OverlayLogoPlacement"), m_logoPlacement);
    store.setValue(QStringLiteral("OverlayLogoAlignment"), m_logoAlignment);
    store.setValue(QStringLiteral("ShowOverlayLogo"), m_showOverlayLogo);
    store.setValue(QStringLiteral("OverlayLogoFileName"), m_overlayLogoFileName);
    store.setValue(QStringLiteral("DefaultOperatorName"), m_defaultOperatorName);
    store.setValue(QStringLiteral("ShowDistanceCounter"), m_showDistanceCounter);
    store.setValue(QStringLiteral("ShowPhotoEditorFileOverwriteWarningMessage"), m_showPhotoEditorFileOverwriteWarning);
    store.setValue(QStringLiteral("EnablePeerscopePressureAlarm"), m_enablePeerscopePressureAlarm);
    store.setValue(QStringLiteral("CoordinateFormat"), m_coordinateFormat);
    store.setValue(QStringLiteral("WorkType"), m_workType);
    store.setValue(QStringLiteral("DontRemind"), m_lastUpdateIgnoredVersion);
    store.setValue(QStringLiteral("StorageMigrationDone"), m_storageMigrationDone);
    store.setValue(QStringLiteral("StorageMigrationReminderActive"), m_storageMigrationReminderActive);
    store.endGroup();
    store.sync();
    setFreshStart(false);
}

void CSettings::setLocaleName(const QString &value)
{
    if (m_localeName == value)
        return;
    m_localeName = value;
    emit localeNameChanged();
}

void CSettings::setHeadline1Text(const QString &value)
{
    if (m_headline1Text == value)
        return;
    m_headline1Text = value;
    emit headline1TextChanged();
}

void CSettings::setHeadline2Text(const QString &value)
{
    if (m_headline2Text == value)
        return;
    m_headline2Text = value;
    emit headline2TextChanged();
}

void CSettings::setHeadline3Text(const QString &value)
{
    if (m_headline3Text == value)
        return;
    m_headline3Text = value;
    emit headline3TextChanged();
}

void CSettings::setOverlayTextColor(const QColor &value)
{
    if (m_overlayTextColor == value)
        return;
    m_overlayTextColor = value;
    emit overlayTextColorChanged();
}

void CSettings::setOverlayBackgroundColor(const QColor &value)
{
    if (m_overlayBackgroundColor == value)
        return;
    m_overlayBackgroundColor = value;
    emit overlayBackgroundColorChanged();
}

void CSettings::setTextPlacement(int value)
{
    if (m_textPlacement == value)
        return;
    m_textPlacement = value;
    emit textPlacementChanged();
}

void CSettings::setTextAlignment(int value)
{
    if (m_textAlignment == value)
        return;
    m_textAlignment = value;
    emit textAlignmentChanged();
}

void CSettings::setShowDateTime(bool value)
{
    if (m_showDateTime == value)
        return;
    m_showDateTime = value;
    emit showDateTimeChanged();
}

void CSettings::setShowInclination(bool value)
{
    if (m_showInclination == value)
        return;
    m_showInclination = value;
    emit showInclinationChanged();
}

void CSettings::setShowLightIntensity(bool value)
{
    if (m_showLightIntensity == value)
        return;
    m_showLightIntensity = value;
    emit showLightIntensityChanged();
}

void CSettings::setShowZoomFactor(bool value)
{
    if (m_showZoomFactor == value)
        return;
    m_showZoomFactor = value;
    emit showZoomFactorChanged();
}

void CSettings::setShowGeoCoordinates(bool value)
{
    if (m_showGeoCoordinates == value)
        return;
    m_showGeoCoordinates = value;
    emit showGeoCoordinatesChanged();
}

void CSettings::setShowDistanceMeasurement(bool value)
{
    if (m_showDistanceMeasurement == value)
        return;
    m_showDistanceMeasurement = value;
    emit showDistanceMeasurementChanged();
}

void CSettings::setUseImperialUnits(bool value)
{
    if (m_useImperialUnits == value)
        return;
    m_useImperialUnits = value;
    emit useImperialUnitsChanged();
}

void CSettings::setZoomByDoubleTap(bool value)
{
    if (m_zoomByDoubleTap == value)
        return;
    m_zoomByDoubleTap = value;
    emit zoomByDoubleTapChanged();
}

void CSettings::setActiveWifiInterface(const QString &value)
{
    if (m_activeWifiInterface == value)
        return;
    m_activeWifiInterface = value;
    emit activeWifiInterfaceChanged();
}

void CSettings::setUse24hTime(bool value)
{
    if (m_use24hTime == value)
        return;
    m_use24hTime = value;
    emit use24hTimeChanged();
}

void CSettings::setDateFormat(const QString &value)
{
    if (m_dateFormat == value)
        return;
    m_dateFormat = value;
    emit dateFormatChanged();
}

void CSettings::setVideoScaling(int value)
{
    if (m_videoScaling == value)
        return;
    m_videoScaling = value;
    emit videoScalingChanged();
}

void CSettings::setWriteMultimediaLogFile(bool value)
{
    if (m_writeMultimediaLogFile == value)
        return;
    m_writeMultimediaLogFile = value;
    emit writeMultimediaLogFileChanged();
}

void CSettings::setUseSoftwareDecoding(bool value)
{
    if (m_useSoftwareDecoding == value)
        return;
    m_useSoftwareDecoding = value;
    emit useSoftwareDecodingChanged();
}

void CSettings::setPhotoFileFormat(int value)
{
    if (m_photoFileFormat == value)
        return;
    m_photoFileFormat = value;
    emit photoFileFormatChanged();
}

void CSettings::setGeoTagPhotos(bool value)
{
    if (m_geoTagPhotos == value)
        return;
    m_geoTagPhotos = value;
    emit geoTagPhotosChanged();
}

void CSettings::setCommentPhotos(bool value)
{
    if (m_commentPhotos == value)
        return;
    m_commentPhotos = value;
    emit commentPhotosChanged();
}

void CSettings::setWebUserName(const QString &value)
{
    if (m_webUserName == value)
        return;
    m_webUserName = value;
    emit webUserNameChanged();
}

void CSettings::setWebPassword(const QString &value)
{
    if (m_webPassword == value)
        return;
    m_webPassword = value;
    emit webPasswordChanged();
}

void CSettings::setAutoPauseDelay(int value)
{
    if (m_autoPauseDelay == value)
        return;
    m_autoPauseDelay = value;
    emit autoPauseDelayChanged();
}

void CSettings::setUseSystemMediaGallery(bool value)
{
    if (m_useSystemMediaGallery == value)
        return;
    m_useSystemMediaGallery = value;
    emit useSystemMediaGalleryChanged();
}

void CSettings::setDistanceMeasurement(int value)
{
    if (m_distanceMeasurement == value)
        return;
    m_distanceMeasurement = value;
    emit distanceMeasurementChanged();
}

void CSettings::setShowLaserWarningMessage(bool value)
{
    if (m_showLaserWarningMessage == value)
        return;
    m_showLaserWarningMessage = value;
    emit showLaserWarningMessageChanged();
}

void CSettings::setShowHeadline1Text(bool value)
{
    if (m_showHeadline1Text == value)
        return;
    m_showHeadline1Text = value;
    emit showHeadline1TextChanged();
}

void CSettings::setShowHeadline2Text(bool value)
{
    if (m_showHeadline2Text == value)
        return;
    m_showHeadline2Text = value;
    emit showHeadline2TextChanged();
}

void CSettings::setShowHeadline3Text(bool value)
{
    if (m_showHeadline3Text == value)
        return;
    m_showHeadline3Text = value;
    emit showHeadline3TextChanged();
}

void CSettings::setShowProjectName(bool value)
{
    if (m_showProjectName == value)
        return;
    m_showProjectName = value;
    emit showProjectNameChanged();
}

void CSettings::setShowSurveyName(bool value)
{
    if (m_showSurveyName == value)
        return;
    m_showSurveyName = value;
    emit showSurveyNameChanged();
}

void CSettings::setLogoPlacement(int value)
{
    if (m_logoPlacement == value)
        return;
    m_logoPlacement = value;
    emit logoPlacementChanged();
}

void CSettings::setLogoAlignment(int value)
{
    if (m_logoAlignment == value)
        return;
    m_logoAlignment = value;
    emit logoAlignmentChanged();
}

void CSettings::setShowOverlayLogo(bool value)
{
    if (m_showOverlayLogo == value)
        return;
    m_showOverlayLogo = value;
    emit showOverlayLogoChanged();
}

void CSettings::setOverlayLogoFileName(const QString &value)
{
    if (m_overlayLogoFileName == value)
        return;
    m_overlayLogoFileName = value;
    emit overlayLogoFileNameChanged();
}

void CSettings::setDefaultOperatorName(const QString &value)
{
    if (m_defaultOperatorName == value)
        return;
    m_defaultOperatorName = value;
    emit defaultOperatorNameChanged();
}

void CSettings::setShowDistanceCounter(bool value)
{
    if (m_showDistanceCounter == value)
        return;
    m_showDistanceCounter = value;
    emit showDistanceCounterChanged();
}

void CSettings::setShowPhotoEditorFileOverwriteWarning(bool value)
{
    if (m_showPhotoEditorFileOverwriteWarning == value)
        return;
    m_showPhotoEditorFileOverwriteWarning = value;
    emit showPhotoEditorFileOverwriteWarningChanged();
}

void CSettings::setEnablePeerscopePressureAlarm(bool value)
{
    if (m_enablePeerscopePressureAlarm == value)
        return;
    m_enablePeerscopePressureAlarm = value;
    emit enablePeerscopePressureAlarmChanged();
}

void CSettings::setCoordinateFormat(int value)
{
    if (m_coordinateFormat == value)
        return;
    m_coordinateFormat = value;
    emit coordinateFormatChanged();
}

void CSettings::setWorkType(int value)
{
    if (m_workType == value)
        return;
    m_workType = value;
    emit workTypeChanged();
    emit projectModeChanged();
}

void CSettings::setCustomProjectFolder(const QString &value)
{
    if (m_customProjectFolder == value)
        return;
    m_customProjectFolder = value;
    emit customProjectFolderChanged();
}

void CSettings::setCustomPhotoFolder(const QString &value)
{
    if (m_customPhotoFolder == value)
        return;
    m_customPhotoFolder = value;
    emit customPhotoFolderChanged();
}

void CSettings::setCustomVideoFolder(const QString &value)
{
    if (m_customVideoFolder == value)
        return;
    m_customVideoFolder = value;
    emit customVideoFolderChanged();
}

void CSettings::setLastUpdateIgnoredVersion(const QString &value)
{
    if (m_lastUpdateIgnoredVersion == value)
        return;
    m_lastUpdateIgnoredVersion = value;
    emit lastUpdateIgnoredVersionChanged();
}

void CSettings::setDownloadAllMedia(bool value)
{
    if (m_downloadAllMedia == value)
        return;
    m_downloadAllMedia = value;
    emit downloadAllMediaChanged();
}

void CSettings::setDoNotRemindAboutAllMediaDownload(bool value)
{
    m_doNotRemindAboutAllMediaDownload = value;
    emit doNotRemindAboutAllMediaDownloadChanged();
}

void CSettings::setStorageMigrationDone(bool value)
{
    m_storageMigrationDone = value;
    emit storageMigrationDoneChanged();
}

void CSettings::setStorageMigrationReminderActive(bool value)
{
    m_storageMigrationReminderActive = value;
    emit storageMigrationReminderActiveChanged();
}
