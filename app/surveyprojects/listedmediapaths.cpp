/*
 * Gathers the photo and video paths of a project's surveys into one set.
 */
#include "listedmediapaths.h"

void CListedMediaPaths::rebuild(const SurveyProjectPtr &project)
{
    const int expected = m_paths.size();
    m_paths.clear();
    m_paths.reserve(expected);
    // Set before the null check, so a missing project counts as built, with no paths.
    m_built = true;
    if (!project)
        return;
    const QVector<SurveyPtr> surveys = project->surveys();
    for (const SurveyPtr &survey : surveys) {
        if (!survey)
            continue;
        for (const SurveyPhotoPtr &photo : survey->photos())
            m_paths.insert(photo->path());
        for (const SurveyVideoPtr &video : survey->videos())
            m_paths.insert(video->path());
    }
}
