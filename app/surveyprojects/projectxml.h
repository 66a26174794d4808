#pragma once

#include "surveyproject.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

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

    // The document in parts, which joined are toByteArray's document of a project with surveys:
    // everything up to the surveys start tag, each survey, and the end.
    QByteArray headerPart(const SurveyProjectPtr &project);
    QByteArray surveyPart(const CSurvey &survey);
    QByteArray footerPart();

private:
    void beginDocument(QXmlStreamWriter &writer);
    void writeHeader(const SurveyProjectPtr &project);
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

// What the project worker keeps of an open project between saves. The document's parts as last
// written: a save serializes only the surveys that changed (a photo or video filed into one) and
// writes the rest as it was. And which project.xml it last wrote or read: a file known to be sound
// becomes the backup without being read again.
class CProjectFileState
{
public:
    // Everything is serialized anew at the next save.
    void invalidate();
    // This survey is serialized anew at the next save.
    void invalidateSurvey(const CSurvey *survey);
    // The document in parts (CProjectXmlWriter), each survey's kept while it is valid; empty when
    // the project is null or cannot be written.
    QVector<QByteArray> documentParts(const SurveyProjectPtr &project);
    // Serializes what is not kept yet, so that the next save costs little.
    void prepare(const SurveyProjectPtr &project);

    // The file as it is now was written or read completely by this program.
    void rememberSoundFile(const QString &filePath);
    // True while the file is still the one remembered: same file, size and modification time.
    bool isRememberedSoundFile(const QString &filePath) const;

private:
    struct Fragment
    {
        std::weak_ptr<CSurvey> survey;
        QByteArray bytes;
    };
    struct Identity
    {
        bool valid = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0;
    };
    static Identity identityOf(const QString &filePath);

    QHash<const CSurvey *, Fragment> m_fragments;
    Identity m_soundFile;
};

// Saves an open project: the previous project.xml (when it is readable) becomes project.xml_bak,
// the new content replaces project.xml atomically, on disk before it takes the name.
// ProjectErrorNone or ProjectErrorWriteFileAccess; on failure project.xml still holds the previous
// content. The state kept for the project between saves spares what has not changed: the surveys
// not invalidated are not serialized again, and a previous file known to be sound becomes the
// backup without being read or copied. Without a state, everything is done anew.
ProjectTypes::ProjectError saveProjectFileWithBackup(const SurveyProjectPtr &project, const QString &folderPath,
                                                     CProjectFileState &state);
ProjectTypes::ProjectError saveProjectFileWithBackup(const SurveyProjectPtr &project, const QString &folderPath);

// Replaces a file atomically with the given bytes; false (and the file unchanged) on failure.
bool replaceFileContent(const QString &filePath, const QByteArray &content);
bool replaceFileContent(const QString &filePath, const QVector<QByteArray> &content);
