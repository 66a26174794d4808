#include "application.h"

#include "uiengine.h"

#include "drawingtemplateservice.h"
#include "photoeditorsetup.h"

#include "files/filesystemhelpers.h"
#include "gstmultimedialibrary.h"
#include "gstreamerdebuglog.h"
#include "inspectionservices.h"
#include "logger.h"
#include "media/mediadirectories.h"
#include "openglprobe.h"
#include "position/geopositionsourcemanager.h"
#include "power/powermanager.h"
#include "projectservice.h"
#include "queltowebapi.h"
#include "queltoweblibrary.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

#include "communication/sessionmanager.h"
#include "core/rynsystemslibrary.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/multimediatypes.h"
#include "remotemedia/remotemediastorage.h"

#include <QDir>
#include <QSslSocket>
#include <QTimer>

using Quelto::Logging::CLogger;

namespace {

const QString kCategory = QStringLiteral("GullyvaneApplication");
const QString kPreviousProjectsFolder = QStringLiteral("Peerscope-Projects");
const QString kProjectsFolder = QStringLiteral("Gullyvane-Projects");

void logInformation(const QString &text)
{
    CLogger::logMessage(CLogger::LogLevelInformation, kCategory, text, {});
}

} // namespace

CApplication::CApplication(int &argc, char **argv)
    : QGuiApplication(argc, argv)
    , m_argc(argc)
    , m_argv(argv)
{
    qRegisterMetaType<ApplicationTypes::ApplicationError>("ApplicationTypes::ApplicationError");
    setApplicationVersion(QStringLiteral("v%1").arg(QLatin1String(VersionNumber)));
    QTimer::singleShot(0, this, &CApplication::delayedInit);
}

CApplication::~CApplication()
{
    // The QML scene goes first: it reads every service below.
    CUiEngine::destroyInstance();
    CInspectionServices::setCurrent(CInspectionServices());

    delete m_backgroundExecutionHandler;
    m_backgroundExecutionHandler = nullptr;
    // Here the media-import service will be deleted.
    delete m_drawingTemplateService;
    m_drawingTemplateService = nullptr;
    delete m_projectService;
    m_projectService = nullptr;
    // Here the video overlay manager will be deleted.
    // Stops the cloud client's worker thread and waits for it.
    delete m_webApi;
    m_webApi = nullptr;
    delete m_powerManager;
    m_powerManager = nullptr;
    delete m_geoPositionSourceManager;
    m_geoPositionSourceManager = nullptr;
    // Here the video player will be deleted.
    delete m_mediaDirectories;
    m_mediaDirectories = nullptr;
    delete m_appRuntimeData;
    m_appRuntimeData = nullptr;
    delete m_settings;
    m_settings = nullptr;

    if (m_initialized) {
        Ryn::CRynSystemsLibrary::finalize();
        Quelto::Web::QueltoWebLibrary::finalize();
        Ryn::GStreamer::CGstMultimediaLibrary::finalize();
    }
}

CApplication *CApplication::instance()
{
    return qobject_cast<CApplication *>(QCoreApplication::instance());
}

QString CApplication::logFilePath()
{
    return projectRootPath() + QStringLiteral("Gullyvane.log");
}

void CApplication::terminate(bool saveData)
{
    if (saveData) {
        if (m_settings)
            m_settings->save();
        if (m_appRuntimeData)
            m_appRuntimeData->save();
    }
    QCoreApplication::quit();
}

void CApplication::delayedInit()
{
    if (m_initialized)
        return;
    m_initialized = true;

    m_settings = new CSettings;
    m_settings->load();

    // The previous edition's projects become ours on the first start; nothing happens when the
    // old folder is missing or ours exists.
    if (m_settings->freshStart() && QDir(homePath()).exists()) {
        QDir home(homePath());
        if (home.exists(kPreviousProjectsFolder) && !home.exists(kProjectsFolder))
            home.rename(kPreviousProjectsFolder, kProjectsFolder);
    }

    createAppDirectories();
    setUpLogging();

    Gv::OpenGL::setupSoftwareRendering();

    m_appRuntimeData = new CAppRuntimeData;
    m_appRuntimeData->load();

    m_mediaDirectories = new CMediaDirectories(m_settings, m_appRuntimeData);

    setUpGStreamerDebugLog();
    logSslSupport();

    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&m_argc, &m_argv))
        logInformation(QStringLiteral("Failed to initialize GStreamer."));
    else if (m_settings->writeMultimediaLogFile())
        GvGStreamerDebugLog::install();
    Quelto::Web::QueltoWebLibrary::initialize();
    Ryn::CRynSystemsLibrary::initialize();

    setUpWifiInterface();
    if (Ryn::Multimedia::CVideoStreamer *streamer = Ryn::CRynSystemsLibrary::videoStreamer())
        streamer->setVideoOutputEnabled(true);

    createServices();

    onApplicationSettingsPhotoFileFormatChanged();
    onApplicationSettingsUseSoftwareDecodingChanged();

    connectSignals();

    CUiEngine::createInstance();
}

void CApplication::createAppDirectories()
{
    QDir().mkpath(projectRootPath());
    QDir().mkpath(drawingTemplatesPath());
}

void CApplication::setUpLogging()
{
    CLogger::setPrintToConsole(true);
    CLogger::setOutputFileName(logFilePath());
    logInformation(QStringLiteral("Starting application (") + applicationVersion() + QStringLiteral(")..."));
}

void CApplication::setUpGStreamerDebugLog()
{
    if (!m_settings->writeMultimediaLogFile())
        return;
    qputenv("GST_DEBUG", "*:6");
    qputenv("GST_DEBUG_FILE", (projectRootPath() + QStringLiteral("GStreamer.log")).toUtf8());
}

void CApplication::logSslSupport()
{
    if (QSslSocket::supportsSsl())
        return;
    logInformation(QStringLiteral("SSL support is not enabled"));
    logInformation(QStringLiteral("Application built with ") + QSslSocket::sslLibraryBuildVersionString());
    logInformation(QStringLiteral("Application is running with ") + QSslSocket::sslLibraryVersionString());
}

void CApplication::setUpWifiInterface()
{
    Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager();
    if (!sessionManager)
        return;
    // The stored interface, else the WLAN manager's active one, else the first one found.
    QString name = m_settings->activeWifiInterface();
    if (name.isEmpty())
        name = sessionManager->activeWifiInterface();
    if (name.isEmpty())
        name = sessionManager->queryWifiInterfaces().value(0);
    m_settings->setActiveWifiInterface(name);
    sessionManager->setActiveWifiInterface(name);
    sessionManager->setNetworkScanEnabled(true);
}

void CApplication::createServices()
{
    m_powerManager = new CLinuxPowerManager;
    // Here the video player will be created.
    m_geoPositionSourceManager = new CGeoPositionSourceManager(m_settings);
    m_webApi = new Quelto::Web::QueltoWebApi;
    // Here the video overlay manager will be created.
    m_projectService = new CProjectService(m_settings);
    m_drawingTemplateService = new CDrawingTemplateService;
    setUpDrawingTemplateService(m_drawingTemplateService, m_settings);
    // Here the media-import service will be created.
    m_backgroundExecutionHandler = new CBackgroundExecutionHandler;

    CInspectionServices services;
    services.settings = m_settings;
    services.appRuntimeData = m_appRuntimeData;
    services.mediaDirectories = m_mediaDirectories;
    services.geoPositionSourceManager = m_geoPositionSourceManager;
    services.projectService = m_projectService;
    CInspectionServices::setCurrent(services);
}

void CApplication::connectSignals()
{
    // Here the video player's state changes will keep the sleep permission in step as well.
    if (Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager())
        connect(sessionManager, &Ryn::Communication::CSessionManager::stateChanged, this,
                &CApplication::onSessionManagerStateChanged);
    connect(m_settings, &CSettings::useSoftwareDecodingChanged, this,
            &CApplication::onApplicationSettingsUseSoftwareDecodingChanged);
    connect(m_settings, &CSettings::photoFileFormatChanged, this,
            &CApplication::onApplicationSettingsPhotoFileFormatChanged);
    if (Ryn::Multimedia::CRemoteMediaStorage *storage = Ryn::CRynSystemsLibrary::remoteMediaStorage())
        connect(storage, &Ryn::Multimedia::CRemoteMediaStorage::activeDownloadChanged, this,
                &CApplication::requestCurrentProjectSizeUpdate);
    // Here finished media imports will request the current project's size update.
}

void CApplication::onSessionManagerStateChanged()
{
    updateSleepPermission();
}

// Sleep only while nothing is shown live: no session beyond shutting down (and, once the video
// player exists, no playback).
void CApplication::updateSleepPermission()
{
    const Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager();
    const Ryn::CommunicationTypes::ConnectionState state =
        sessionManager ? sessionManager->state() : Ryn::CommunicationTypes::ConnectionOffline;
    const bool sessionIdle = state == Ryn::CommunicationTypes::ConnectionOffline
                             || state == Ryn::CommunicationTypes::ConnectionShuttingDown;
    if (m_powerManager)
        m_powerManager->setSleepAllowed(sessionIdle);
}

void CApplication::onApplicationSettingsUseSoftwareDecodingChanged()
{
    Ryn::GStreamer::CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(m_settings->useSoftwareDecoding());
}

void CApplication::onApplicationSettingsPhotoFileFormatChanged()
{
    const auto format = m_settings->photoFileFormat() == CSettings::PhotoFileFormatJPEG
                            ? Ryn::MultimediaTypes::ImageOutputFormatJPEG
                            : Ryn::MultimediaTypes::ImageOutputFormatPNG;
    if (Ryn::Multimedia::CVideoStreamer *streamer = Ryn::CRynSystemsLibrary::videoStreamer())
        streamer->setImageOutputFormat(format);
    // Here the video player will receive the same format.
}

void CApplication::requestCurrentProjectSizeUpdate()
{
    if (m_appRuntimeData && m_projectService && m_appRuntimeData->currentProject())
        m_projectService->updateProjectSizeOnClose(m_appRuntimeData->currentProject());
}
