#pragma once

#include "applicationtypes.h"

#include <QGuiApplication>
#include <QString>

class CSettings;
class CAppRuntimeData;
class CMediaDirectories;
class CAbstractPowerManager;
class CGeoPositionSourceManager;
class CProjectService;
class CDrawingTemplateService;
class CBackgroundExecutionHandler;
namespace Quelto {
namespace Web {
class QueltoWebApi;
}
} // namespace Quelto

// The application object and service locator. The constructor only schedules delayedInit, which
// builds every service from the event loop; the destructor tears them down in reverse.
class CApplication : public QGuiApplication
{
    Q_OBJECT

public:
    static constexpr const char *VersionNumber = "1.6.13";

    CApplication(int &argc, char **argv);
    ~CApplication() override;

    // The running application object, or null when it is not a CApplication.
    static CApplication *instance();

    // Each is null until delayedInit has created it.
    CSettings *settings() const { return m_settings; }
    CAppRuntimeData *appRuntimeData() const { return m_appRuntimeData; }
    CMediaDirectories *mediaDirectories() const { return m_mediaDirectories; }
    CAbstractPowerManager *powerManager() const { return m_powerManager; }
    CGeoPositionSourceManager *geoPositionSourceManager() const { return m_geoPositionSourceManager; }
    CProjectService *projectService() const { return m_projectService; }
    CDrawingTemplateService *drawingTemplateService() const { return m_drawingTemplateService; }
    // The cloud client facade; it lives until shutdown, so web services may keep the pointer.
    Quelto::Web::QueltoWebApi *webApi() const { return m_webApi; }
    // Later services (video overlay manager, video player, media-import service) get their
    // accessors here when they are built.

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

private:
    void createAppDirectories();
    void setUpLogging();
    void setUpGStreamerDebugLog();
    void logSslSupport();
    void setUpWifiInterface();
    void createServices();
    void connectSignals();
    void updateSleepPermission();

    int &m_argc;
    char **m_argv;
    bool m_initialized = false;

    CSettings *m_settings = nullptr;
    CAppRuntimeData *m_appRuntimeData = nullptr;
    CMediaDirectories *m_mediaDirectories = nullptr;
    CAbstractPowerManager *m_powerManager = nullptr;
    CGeoPositionSourceManager *m_geoPositionSourceManager = nullptr;
    Quelto::Web::QueltoWebApi *m_webApi = nullptr;
    CProjectService *m_projectService = nullptr;
    CDrawingTemplateService *m_drawingTemplateService = nullptr;
    CBackgroundExecutionHandler *m_backgroundExecutionHandler = nullptr;
};
