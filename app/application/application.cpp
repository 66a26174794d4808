#include "application.h"

#include "uiengine.h"

#include "drawingtemplateservice.h"
#include "photoeditorsetup.h"

#include "files/filesystemhelpers.h"
#include "gstmultimedialibrary.h"
#include "gstreamerdebuglog.h"
#include "logger.h"
#include "media/mediadirectories.h"
#include "openglprobe.h"
#include "position/geopositionsourcemanager.h"
#include "power/powermanager.h"
#include "mediaimportservice.h"
#include "projectservice.h"
#include "queltowebapi.h"
#include "queltoweblibrary.h"
#include "videoplayer.h"
#include "webloginservice.h"
#include "webprojectservice.h"
#include "runtime/allocator.h"
#include "runtime/appruntimedata.h"
#include "installerlauncher.h"
#include "settings/settings.h"
#include "softwareupdater.h"
#include "updateservice.h"
#include "videooverlaymanager.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/multimediatypes.h"
#include "multimedia/unfinishedrecordings.h"
#include "remotemedia/remotemediastorage.h"

#include <QDir>
#include <QTimer>
#include <QWindow>

using Quelto::Logging::CLogger;

namespace {

const QString kCategory = QStringLiteral("GullyvaneApplication");
const QString kPreviousProjectsFolder = QStringLiteral("Peerscope-Projects");
const QString kProjectsFolder = QStringLiteral("Gullyvane-Projects");

void logInformation(const QString &text)
{
    CLogger::logMessage(CLogger::LogLevelInformation, kCategory, text, {});
}

// Before QGuiApplication starts its first threads, which would take heaps of their own.
int &afterAllocatorSetUp(int &argc)
{
    useOneAllocatorHeap();
    return argc;
}

} // namespace

CApplication::CApplication(int &argc, char **argv)
    : QGuiApplication(afterAllocatorSetUp(argc), argv)
    , m_argc(argc)
    , m_argv(argv)
{
    qRegisterMetaType<ApplicationTypes::ApplicationError>("ApplicationTypes::ApplicationError");
    setApplicationVersion(QStringLiteral("v%1").arg(QLatin1String(VersionNumber)));
    QTimer::singleShot(0, this, &CApplication::delayedInit);
}

CApplication::~CApplication()
{
    // The QML scene goes first: it reads every service below. Nothing finds them after that.
    CUiEngine::destroyInstance();
    CServiceRegistry::install(CServiceRegistry());

    const CServiceRegistry services = m_services;
    m_services = CServiceRegistry();
    delete services.updateService;
    delete m_softwareUpdater;
    m_softwareUpdater = nullptr;
    delete m_backgroundExecutionHandler;
    m_backgroundExecutionHandler = nullptr;
    delete services.mediaImportService;
    delete services.drawingTemplateService;
    delete services.projectService;
    delete services.webProjectService;
    delete services.webLoginService;
    delete services.videoOverlayManager;
    // Stops the cloud client's worker thread and waits for it.
    delete services.webApi;
    delete services.videoPlayer;
    delete services.powerManager;
    delete services.geoPositionSourceManager;
    delete services.mediaDirectories;
    delete services.appRuntimeData;
    delete services.settings;

    if (m_initialized) {
        Ryn::CRynSystemsLibrary::finalize();
        Quelto::Web::QueltoWebLibrary::finalize();
        Ryn::GStreamer::CGstMultimediaLibrary::finalize();
    }
}

const char *const CApplication::VersionNumber = GV_VERSION;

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
        if (m_services.settings)
            m_services.settings->save();
        if (m_services.appRuntimeData)
            m_services.appRuntimeData->save();
    }
    QCoreApplication::quit();
}

void CApplication::delayedInit()
{
    if (m_initialized)
        return;
    m_initialized = true;

    m_services.settings = new CSettings;
    m_services.settings->load();
    m_services.terminate = [this](bool saveData) { terminate(saveData); };

    // The previous edition's projects become ours on the first start; nothing happens when the
    // old folder is missing or ours exists.
    if (m_services.settings->freshStart() && QDir(homePath()).exists()) {
        QDir home(homePath());
        if (home.exists(kPreviousProjectsFolder) && !home.exists(kProjectsFolder))
            home.rename(kPreviousProjectsFolder, kProjectsFolder);
    }

    createAppDirectories();
    setUpLogging();

    Gv::OpenGL::setupSoftwareRendering();

    m_services.appRuntimeData = new CAppRuntimeData;
    m_services.appRuntimeData->load();

    m_services.mediaDirectories = new CMediaDirectories(m_services.settings, m_services.appRuntimeData);

    setUpGStreamerDebugLog();

    if (!Ryn::GStreamer::CGstMultimediaLibrary::initialize(&m_argc, &m_argv))
        logInformation(QStringLiteral("Failed to initialize GStreamer."));
    Quelto::Web::QueltoWebLibrary::initialize();
    Ryn::CRynSystemsLibrary::initialize();
    // Recordings the last run could not finish (killed, power lost) get their length before any
    // screen shows them; only the marked files are read.
    Ryn::Multimedia::CUnfinishedRecordings::repairMarkedRecordings();

    setUpWifiInterface();
    if (Ryn::Multimedia::CVideoStreamer *streamer = Ryn::CRynSystemsLibrary::videoStreamer())
        streamer->setVideoOutputEnabled(true);

    createServices();

    onApplicationSettingsPhotoFileFormatChanged();
    onApplicationSettingsUseSoftwareDecodingChanged();

    connectSignals();

    CServiceRegistry::install(m_services);
    CUiEngine::createInstance(m_services);
    connect(this, &CApplication::applicationErrorOccured, CUiEngine::instance(),
            &CUiEngine::onApplicationErrorOccurred);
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
    // Before GStreamer starts: its first lines go through the masking, bounded writer too.
    if (m_services.settings->writeMultimediaLogFile())
        GvGStreamerDebugLog::start(projectRootPath() + QStringLiteral("GStreamer.log"));
}

void CApplication::setUpWifiInterface()
{
    Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager();
    if (!sessionManager)
        return;
    // The stored interface, else the WLAN manager's active one, else the first one found.
    CSettings *settings = m_services.settings;
    QString name = settings->activeWifiInterface();
    if (name.isEmpty())
        name = sessionManager->activeWifiInterface();
    if (name.isEmpty())
        name = sessionManager->queryWifiInterfaces().value(0);
    settings->setActiveWifiInterface(name);
    sessionManager->setActiveWifiInterface(name);
    sessionManager->setNetworkScanEnabled(true);
}

void CApplication::createServices()
{
    m_services.powerManager = new CLinuxPowerManager;
    m_services.videoPlayer = new CVideoPlayer;
    m_services.geoPositionSourceManager = new CGeoPositionSourceManager(m_services.settings);
    // After the settings, runtime data and position source it follows.
    m_services.videoOverlayManager = new CVideoOverlayManager(
        Ryn::CRynSystemsLibrary::sessionManager(), Ryn::CRynSystemsLibrary::videoOverlayControl(),
        Ryn::CRynSystemsLibrary::videoOverlayCaps(), m_services.settings, m_services.appRuntimeData,
        m_services.geoPositionSourceManager);
    m_services.webApi = new Quelto::Web::QueltoWebApi;
    auto *webLoginService = new WebLoginService(m_services.webApi, m_services.settings);
    auto *webProjectService = new WebProjectService(m_services.webApi);
    // Uploads are followed until the import only for the login that made them.
    connect(webLoginService, &WebLoginService::logoutSucceeded, webProjectService,
            &WebProjectService::resetSessionBackup, Qt::UniqueConnection);
    m_services.webLoginService = webLoginService;
    m_services.webProjectService = webProjectService;
    m_services.projectService = new CProjectService(m_services.settings);
    // A recording cut while its card was away is repaired as soon as the card is back, before its
    // project is listed, opened, uploaded or moved.
    m_services.projectService->setRootFoundHandler(
        [] { Ryn::Multimedia::CUnfinishedRecordings::repairMarkedRecordings(); });
    m_services.drawingTemplateService = new CDrawingTemplateService;
    setUpDrawingTemplateService(m_services.drawingTemplateService, m_services.settings);
    m_services.mediaImportService = new CMediaImportService;
    m_backgroundExecutionHandler = new CBackgroundExecutionHandler;
    // Last, as the user interface's own service: the update server and its login come from the
    // deployment, the update group from the vendor.
    m_softwareUpdater = new SoftwareUpdater(
        SoftwareUpdaterConfiguration::fromDeployment(QVersionNumber::fromString(QLatin1String(VersionNumber))),
        Ryn::CRynSystemsLibrary::vendorData());
    m_services.updateService = new UpdateService(m_softwareUpdater);
}

void CApplication::connectSignals()
{
    if (Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager())
        connect(sessionManager, &Ryn::Communication::CSessionManager::stateChanged, this,
                &CApplication::onSessionManagerStateChanged);
    connect(m_services.settings, &CSettings::useSoftwareDecodingChanged, this,
            &CApplication::onApplicationSettingsUseSoftwareDecodingChanged);
    connect(m_services.settings, &CSettings::photoFileFormatChanged, this,
            &CApplication::onApplicationSettingsPhotoFileFormatChanged);
    if (Ryn::Multimedia::CRemoteMediaStorage *storage = Ryn::CRynSystemsLibrary::remoteMediaStorage())
        connect(storage, &Ryn::Multimedia::CRemoteMediaStorage::activeDownloadChanged, this,
                &CApplication::requestCurrentProjectSizeUpdate);
    connect(m_services.videoPlayer, &CVideoPlayer::stateChanged, this, &CApplication::updateSleepPermission);
    connect(m_services.mediaImportService, &CMediaImportService::importFinished, this,
            &CApplication::requestCurrentProjectSizeUpdate);
    // The installer runs: what the user changed is kept before the program ends.
    connect(m_services.updateService, &UpdateService::requestApplicationClose, this, [this] { terminate(true); });
}

void CApplication::onSessionManagerStateChanged()
{
    updateSleepPermission();
}

// Sleep only while nothing is shown live and no video plays: no session beyond shutting down.
void CApplication::updateSleepPermission()
{
    const Ryn::Communication::CSessionManager *sessionManager = Ryn::CRynSystemsLibrary::sessionManager();
    const Ryn::CommunicationTypes::ConnectionState state =
        sessionManager ? sessionManager->state() : Ryn::CommunicationTypes::ConnectionOffline;
    const bool sessionIdle = state == Ryn::CommunicationTypes::ConnectionOffline
                             || state == Ryn::CommunicationTypes::ConnectionShuttingDown;
    const Ryn::MultimediaTypes::PlaybackState playback =
        m_services.videoPlayer ? m_services.videoPlayer->state() : Ryn::MultimediaTypes::PlaybackStopped;
    const bool playing = playback == Ryn::MultimediaTypes::PlaybackRunning
                         || playback == Ryn::MultimediaTypes::PlaybackBuffering;
    if (m_services.powerManager)
        m_services.powerManager->setSleepAllowed(sessionIdle && !playing);
}

void CApplication::onApplicationSettingsUseSoftwareDecodingChanged()
{
    Ryn::GStreamer::CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(m_services.settings->useSoftwareDecoding());
}

void CApplication::onApplicationSettingsPhotoFileFormatChanged()
{
    const auto format = m_services.settings->photoFileFormat() == CSettings::PhotoFileFormatJPEG
                            ? Ryn::MultimediaTypes::ImageOutputFormatJPEG
                            : Ryn::MultimediaTypes::ImageOutputFormatPNG;
    if (Ryn::Multimedia::CVideoStreamer *streamer = Ryn::CRynSystemsLibrary::videoStreamer())
        streamer->setImageOutputFormat(format);
    if (m_services.videoPlayer)
        m_services.videoPlayer->setImageOutputFormat(format);
}

void CApplication::requestCurrentProjectSizeUpdate()
{
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    if (runtimeData && m_services.projectService && runtimeData->currentProject())
        m_services.projectService->updateProjectSizeOnClose(runtimeData->currentProject());
}

void CApplication::bringToFront(const CStartupActivation &activation)
{
    logInformation(QStringLiteral("Another start of the program brings this one to the front."));
    // The launcher's id ends one start-up sequence: it goes with the first window shown.
    CStartupActivation remaining = activation;
    const QWindowList windows = topLevelWindows();
    for (QWindow *window : windows) {
        if (!window->isVisible())
            continue;
        remaining.activate(window);
        remaining = CStartupActivation();
    }
}
