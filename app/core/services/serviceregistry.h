#pragma once

#include <functional>

class QObject;
class CSettings;
class CAppRuntimeData;
class CMediaDirectories;
class CAbstractPowerManager;
class CGeoPositionSourceManager;
class CVideoOverlayManager;
class CProjectService;
class CDrawingTemplateService;
class CVideoPlayer;
class CMediaImportService;

namespace Quelto {
namespace Web {
class QueltoWebApi;
}
} // namespace Quelto

// The program's services, in one place below the features. The application creates the services,
// fills this in and installs it before the user interface exists, and installs an empty one before
// it deletes them. The UI engine is handed it; screen controllers, which QML creates without
// arguments, take it from current(); tests install their own. Pointers only: nothing is owned here.
struct CServiceRegistry
{
    CSettings *settings = nullptr;
    CAppRuntimeData *appRuntimeData = nullptr;
    CMediaDirectories *mediaDirectories = nullptr;
    CAbstractPowerManager *powerManager = nullptr;
    // The one player of local videos (QML: "videoPlayer").
    CVideoPlayer *videoPlayer = nullptr;
    CGeoPositionSourceManager *geoPositionSourceManager = nullptr;
    // The cloud client facade; web exchange builds its login and project services on it.
    Quelto::Web::QueltoWebApi *webApi = nullptr;
    // The text overlay the connected system burns into its video (QML: "videoOverlayManager").
    CVideoOverlayManager *videoOverlayManager = nullptr;
    CProjectService *projectService = nullptr;
    CDrawingTemplateService *drawingTemplateService = nullptr;
    CMediaImportService *mediaImportService = nullptr;

    // What QML reaches through the Context singleton besides the above; null while the feature
    // that provides it is not built.
    QObject *updateService = nullptr;
    QObject *webLoginService = nullptr;
    QObject *webProjectService = nullptr;

    // Ends the program, saving the settings and the runtime data first when asked.
    std::function<void(bool saveData)> terminate;

    // The registry installed last (an empty one before any).
    static const CServiceRegistry &current();
    static void install(const CServiceRegistry &services);
};
