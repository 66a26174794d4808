#pragma once

class CAppRuntimeData;
class CSettings;

// Decides into which folders photos and videos go (the runtime data's photo and video
// directories), from the work type, the custom folders and the current project.
class CMediaDirectories
{
public:
    // Neither is owned; both must outlive this object.
    CMediaDirectories(CSettings *settings, CAppRuntimeData *runtimeData);
    ~CMediaDirectories();
    CMediaDirectories(const CMediaDirectories &) = delete;
    CMediaDirectories &operator=(const CMediaDirectories &) = delete;

    void update();
    void reset();

    bool isDone() const { return m_done; }

private:
    CSettings *m_settings;
    CAppRuntimeData *m_runtimeData;
    bool m_done = false;
};
