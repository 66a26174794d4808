#include "media/mediadirectories.h"

#include "files/filesystemhelpers.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"

CMediaDirectories::CMediaDirectories(CSettings *settings, CAppRuntimeData *runtimeData)
    : m_settings(settings)
    , m_runtimeData(runtimeData)
{
}

CMediaDirectories::~CMediaDirectories()
{
    reset();
}

void CMediaDirectories::update()
{
    if (!m_settings || !m_runtimeData)
        return;
    const int workType = m_settings->workType();
    if (workType == CSettings::WorkWithCustomDirectories && !m_settings->customPhotoFolder().isEmpty() &&
        !m_settings->customVideoFolder().isEmpty()) {
        // Callers put file names straight after these folders.
        m_runtimeData->setPhotoDirectory(withTrailingSlash(m_settings->customPhotoFolder()));
        m_runtimeData->setVideoDirectory(withTrailingSlash(m_settings->customVideoFolder()));
        return;
    }
    if (workType == CSettings::WorkWithDefaultDirectories || m_done)
        return;
    // Only inside a project folder that is there: a projects folder on a card that was pulled is
    // never made anew on the tablet's own disk.
    const QString projectFolder = m_runtimeData->currentProjectPath();
    if (!createMediaSubdirectories(projectFolder))
        return;
    m_runtimeData->setPhotoDirectory(photoDirectoryPath(projectFolder));
    m_runtimeData->setVideoDirectory(videoDirectoryPath(projectFolder));
    m_done = true;
}

void CMediaDirectories::reset()
{
    m_done = false;
    if (!m_runtimeData)
        return;
    m_runtimeData->setPhotoDirectory(QString());
    m_runtimeData->setVideoDirectory(QString());
}
