#pragma once

#include "surveyproject.h"

#include <QSet>
#include <QString>

// The media paths an open project lists, kept beside it by the project worker, so that finding a
// free name for a new medium does not walk every survey. Only the worker changes the project's
// media lists (filing, change sets, a save of records changed elsewhere), and it keeps this in
// step with each change.
class CListedMediaPaths
{
public:
    // The paths as the project lists them now.
    void rebuild(const SurveyProjectPtr &project);
    bool isBuilt() const { return m_built; }

    bool contains(const QString &path) const { return m_paths.contains(path); }
    void add(const QString &path) { m_paths.insert(path); }

private:
    QSet<QString> m_paths;
    bool m_built = false;
};
