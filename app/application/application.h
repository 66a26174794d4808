#pragma once

#include "applicationtypes.h"
#include "services/serviceregistry.h"
#include "startupactivation.h"

#include <QGuiApplication>
#include <QString>

class CBackgroundExecutionHandler;
class SoftwareUpdater;

// The application object. The constructor only schedules delayedInit, which builds every service
// from the event loop and fills the service registry with them; the destructor tears them down in
// reverse.
class CApplication : public QGuiApplication
{
    Q_OBJECT

public:
    // The project's version (CMakeLists.txt), the same the package carries.
    static const char *const VersionNumber;

    CApplication(int &argc, char **argv);
    ~CApplication() override;

    // The running application object, or null when it is not a CApplication.
    static CApplication *instance();

    // The services this object owns; each is null until delayedInit has created it. The program's
    // other parts take them from the registry (installed before the user interface is made).
    const CServiceRegistry &services() const { return m_services; }
    CSettings *settings() const { return m_services.settings; }
    CAppRuntimeData *appRuntimeData() const { return m_services.appRuntimeData; }
    CMediaDirectories *mediaDirectories() const { return m_services.mediaDirectories; }
    CAbstractPowerManager *powerManager() const { return m_services.powerManager; }
    CVideoPlayer *videoPlayer() const { return m_services.videoPlayer; }
    CGeoPositionSourceManager *geoPositionSourceManager() const { return m_services.geoPositionSourceManager; }
    CVideoOverlayManager *videoOverlayManager() const { return m_services.videoOverlayManager; }
    CProjectService *projectService() const { return m_services.projectService; }
    CDrawingTemplateService *drawingTemplateService() const { return m_services.drawingTemplateService; }
    CMediaImportService *mediaImportService() const { return m_services.mediaImportService; }
    UpdateService *updateService() const { return m_services.updateService; }
    SoftwareUpdater *softwareUpdater() const { return m_softwareUpdater; }
    // The cloud client facade; it lives until shutdown, so web services may keep the pointer.
    Quelto::Web::QueltoWebApi *webApi() const { return m_services.webApi; }

    // Saves settings and runtime data when asked, then quits the event loop.
    void terminate(bool saveData);

    // The log file: always in the default projects root, whatever the settings say.
    static QString logFilePath();

signals:
    void applicationErrorOccured(ApplicationTypes::ApplicationError error);

public slots:
    // Runs once; a second call does nothing.
    void delayedInit();
    void onSessionManagerStateChanged();
    void onApplicationSettingsUseSoftwareDecodingChanged();
    void onApplicationSettingsPhotoFileFormatChanged();
    void requestCurrentProjectSizeUpdate();
    // Another start of the program asked for it: its window comes to the front, out of the task bar,
    // with what that start's launcher gave it.
    void bringToFront(const CStartupActivation &activation = CStartupActivation());

private slots:
    void updateSleepPermission();

private:
    void createAppDirectories();
    void setUpLogging();
    void setUpGStreamerDebugLog();
    void setUpWifiInterface();
    void createServices();
    void connectSignals();

    int &m_argc;
    char **m_argv;
    bool m_initialized = false;

    // Owned here; handed out through the registry.
    CServiceRegistry m_services;
    CBackgroundExecutionHandler *m_backgroundExecutionHandler = nullptr;
    // Behind the update service in the registry.
    SoftwareUpdater *m_softwareUpdater = nullptr;
};
