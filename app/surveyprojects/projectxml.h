#pragma once

#include "surveyproject.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

// Writes project.xml. Every write goes to a temporary file beside the target that replaces the
// target only once it is complete, so a failed write leaves the previous file as it was.
class CProjectXmlWriter
{
public:
    bool write(const SurveyProjectPtr &project, const QString &filePath);
    // The document in memory; empty when the project is null.
    QByteArray toByteArray(const SurveyProjectPtr &project);

    // The version attribute the project is written with: 2 once a survey needs the second format.
    static int fileVersion(const SurveyProjectPtr &project);

private:
    bool writeDocument(const SurveyProjectPtr &project, QIODevice *device);
    void writeSurvey(const CSurvey &survey);

    QXmlStreamWriter *m_writer = nullptr;
};

// Reads project.xml, fully or only the project's own elements (for the project list).
class CProjectXmlReader
{
public:
    // Files above this version open with ProjectErrorLoadVersionTooNew.
    static constexpr int SupportedVersion = 2;

    SurveyProjectPtr read(const QString &filePath, bool headerOnly);
    SurveyProjectPtr readData(const QByteArray &data, bool headerOnly);
    ProjectTypes::ProjectError error() const { return m_error; }

private:
    SurveyProjectPtr readDevice(QIODevice *device, bool headerOnly);
    void readProject();
    void readSurveys(QVector<SurveyPtr> &surveys);
    SurveyPtr readSurvey();
    SurveyPhotoPtr readPicture();
    SurveyVideoPtr readVideo();
    bool failed() const;
    void fail();

    QXmlStreamReader *m_reader = nullptr;
    SurveyProjectPtr m_result;
    ProjectTypes::ProjectError m_error = ProjectTypes::ProjectErrorNone;
    bool m_headerOnly = false;
};

// File names inside a project folder.
extern const QString ProjectFileName;       // "project.xml"
extern const QString ProjectBackupFileName; // "project.xml_bak"
extern const QString ManholeFileName;       // "manholes.xml"

// Saves an open project: the previous project.xml (when it is readable) becomes project.xml_bak,
// the new content replaces project.xml atomically. ProjectErrorNone or ProjectErrorWriteFileAccess;
// on failure project.xml still holds the previous content.
ProjectTypes::ProjectError saveProjectFileWithBackup(const SurveyProjectPtr &project, const QString &folderPath);

// Replaces a file atomically with the given bytes; false (and the file unchanged) on failure.
bool replaceFileContent(const QString &filePath, const QByteArray &content);
