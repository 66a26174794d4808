#pragma once

#include "surveyproject.h"

#include <QGeoCoordinate>
#include <QString>

class QXmlStreamReader;

// Reads manholes.xml, the manhole list of a project.
class CManholeXmlReader
{
public:
    ManholeListPtr read(const QString &filePath);
    ProjectTypes::ProjectError error() const { return m_error; }
    // False when the document broke off or turned malformed after the last complete manhole: the
    // list then holds only the manholes before that point.
    bool isComplete() const { return m_complete; }

private:
    bool readManhole(CGeoManhole &manhole);

    QXmlStreamReader *m_reader = nullptr;
    ManholeListPtr m_result;
    ProjectTypes::ProjectError m_error = ProjectTypes::ProjectErrorNone;
    bool m_complete = false;
};

// "POINT ZM(<latitude> <longitude> <altitude> <measure>)".
void coordinateFromWkt(const QString &text, QGeoCoordinate &coordinate);
QString wktFromCoordinate(const QGeoCoordinate &coordinate);

// Replaces folderPath + "manholes.xml" atomically; false when it could not be written.
bool writeManholeFile(const ManholeList &list, const QString &folderPath);

// Adds the manhole names used by the surveys that the file lacks; never drops a manhole the file holds.
void updateManholeFile(const QVector<SurveyPtr> &surveys, const QString &folderPath);
