#pragma once

class CSettings;
class CAppRuntimeData;
class CMediaDirectories;
class CGeoPositionSourceManager;
class CProjectService;

// The application's services the inspection controllers work with. The application fills
// this in once its services exist and clears it before it deletes them; tests hand in their
// own. None of the objects is owned here.
struct CInspectionServices
{
    CSettings *settings = nullptr;
    CAppRuntimeData *appRuntimeData = nullptr;
    CMediaDirectories *mediaDirectories = nullptr;
    CGeoPositionSourceManager *geoPositionSourceManager = nullptr;
    CProjectService *projectService = nullptr;

    bool isComplete() const
    {
        return settings && appRuntimeData && mediaDirectories && geoPositionSourceManager && projectService;
    }

    static const CInspectionServices &current();
    static void setCurrent(const CInspectionServices &services);
};
