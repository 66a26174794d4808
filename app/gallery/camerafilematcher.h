#pragma once

#include "surveyproject.h"

#include "remotemedia/remotefileinfo.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class CSurveyMediaChangeSet;

// What a download of camera files into a project goes by: the camera file each tablet file was
// downloaded from, and where the project lists a camera file that is not on the tablet yet.
struct CCameraDownloadPlan
{
    // Full tablet path -> the camera file downloaded to it.
    QHash<QString, CCameraOrigin> downloads;
    // Camera file URL -> the full tablet path the project lists that file by.
    QHash<QString, QString> targets;
    // Every full path the project lists: a name kept for a file still on the camera is not free.
    QSet<QString> listed;
};

// Pairs the media a project lists with the files on the camera. Names alone say little: a camera
// whose counter started again repeats them, and the program stamps and edits downloaded photos.
// A medium downloaded by this program is the camera file it was downloaded from (name, size and
// time as the camera gave them), whatever its tablet file looks like now. A medium with a tablet
// file and no such record (an earlier version downloaded it) is the camera file of its name that
// it is a copy of by size and time. A medium not on the tablet waits for the camera file of its
// camera name that no other medium is; of several, the newest camera file goes to the last listed.
class CCameraFileMatcher
{
public:
    using CRemoteFileInfo = Ryn::Multimedia::CRemoteFileInfo;

    struct Record
    {
        QString path; // full path on the tablet
        CCameraOrigin origin;
    };

    CCameraFileMatcher(const QVector<Record> &records, const QVector<CRemoteFileInfo> &files);

    // The record paired with the camera file at that index of the file list, or -1.
    int recordOfFile(int file) const { return m_recordOfFile.value(file, -1); }
    // The camera file paired with the record at that index, or -1.
    int fileOfRecord(int record) const { return m_fileOfRecord.value(record, -1); }
    // Whether the camera file's copy is on the tablet.
    bool isOnTablet(int file) const;
    // Whether a record has the camera file's name, as its file name or its camera name.
    bool isListed(int file) const;
    CCameraDownloadPlan plan() const;

    // The camera file as a record keeps it; the time as the camera gave it, without a zone.
    static CCameraOrigin originOf(const CRemoteFileInfo &file);
    // The project's photos and videos as the change set sees them, with full paths.
    static QVector<Record> projectRecords(const SurveyProjectPtr &project, const QString &projectPath,
                                          const CSurveyMediaChangeSet *changeSet);
    // Whether a record (relative or full path) may be one of the camera files of these names: by
    // its camera name, or, without one, by its file name or as a kept-both name of one. Paired over
    // these records alone, they are paired as among all records: the others are never such a file.
    static bool mayBeCameraFile(const QSet<QString> &cameraNames, const QString &path, const CCameraOrigin &origin);

    // The plan of a download of camera files into these folders: where the project lists them
    // when the folders are the project's own, and which of its files came from which camera files.
    static CCameraDownloadPlan downloadPlan(const SurveyProjectPtr &project, const QString &projectPath,
                                            const CSurveyMediaChangeSet *changeSet,
                                            const QVector<CRemoteFileInfo> &files, const QString &photoFolder,
                                            const QString &videoFolder);

private:
    QVector<Record> m_records;
    QVector<CRemoteFileInfo> m_files;
    QVector<int> m_recordOfFile;
    QVector<int> m_fileOfRecord;
    // Per file: 1 on the tablet, 0 not, -1 paired with a record whose file is looked for when asked.
    mutable QVector<qint8> m_onTablet;
};
