#include "camerafilematcher.h"

#include "changesets.h"
#include "mediadownloadhandler.h"

#include "files/filesystemhelpers.h"

#include <QFileInfo>

#include <algorithm>

CCameraFileMatcher::CCameraFileMatcher(const QVector<Record> &records, const QVector<CRemoteFileInfo> &files)
    : m_records(records)
    , m_files(files)
    , m_recordOfFile(files.size(), -1)
    , m_fileOfRecord(records.size(), -1)
    , m_onTablet(files.size(), false)
{
    QVector<bool> exists(records.size());
    QVector<QString> cameraNames(records.size());
    for (int r = 0; r < records.size(); ++r) {
        exists[r] = QFileInfo(records.at(r).path).isFile();
        cameraNames[r] = records.at(r).origin.isEmpty() ? fileNameFromPath(records.at(r).path)
                                                        : records.at(r).origin.name;
    }
    const auto pair = [this](int file, int record, bool onTablet) {
        m_recordOfFile[file] = record;
        m_fileOfRecord[record] = file;
        m_onTablet[file] = onTablet;
    };

    // What this program downloaded.
    for (int f = 0; f < files.size(); ++f) {
        const CCameraOrigin origin = originOf(files.at(f));
        for (int r = 0; r < records.size(); ++r) {
            if (m_fileOfRecord.at(r) < 0 && records.at(r).origin.isDownloaded() && records.at(r).origin == origin) {
                pair(f, r, exists.at(r));
                break;
            }
        }
    }
    // Copies made before downloads were recorded: name, size and time.
    for (int f = 0; f < files.size(); ++f) {
        if (m_recordOfFile.at(f) >= 0)
            continue;
        const QString name = files.at(f).fileName();
        for (int r = 0; r < records.size(); ++r) {
            if (m_fileOfRecord.at(r) >= 0 || records.at(r).origin.isDownloaded() || !exists.at(r))
                continue;
            const bool named = records.at(r).origin.isEmpty()
                                   ? CMediaDownloadHandler::isNameOrKeptBothName(cameraNames.at(r), name)
                                   : cameraNames.at(r) == name;
            if (named && CMediaDownloadHandler::isCopyOf(records.at(r).path, files.at(f))) {
                pair(f, r, true);
                break;
            }
        }
    }
    // Media still on the camera: the newest camera file of a name is the last one filed.
    QVector<int> newestFirst;
    for (int f = 0; f < files.size(); ++f) {
        if (m_recordOfFile.at(f) < 0)
            newestFirst << f;
    }
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [&files](int a, int b) {
        return files.at(a).creationTime() > files.at(b).creationTime();
    });
    for (const int f : newestFirst) {
        for (int r = records.size() - 1; r >= 0; --r) {
            if (m_fileOfRecord.at(r) < 0 && !exists.at(r) && !records.at(r).origin.isDownloaded()
                && cameraNames.at(r) == files.at(f).fileName()) {
                pair(f, r, false);
                break;
            }
        }
    }
}

bool CCameraFileMatcher::isListed(int file) const
{
    if (file < 0 || file >= m_files.size())
        return false;
    const QString name = m_files.at(file).fileName();
    return std::any_of(m_records.cbegin(), m_records.cend(), [&name](const Record &record) {
        return fileNameFromPath(record.path) == name || record.origin.name == name;
    });
}

CCameraDownloadPlan CCameraFileMatcher::plan() const
{
    CCameraDownloadPlan plan;
    for (const Record &record : m_records) {
        plan.listed.insert(record.path);
        if (record.origin.isDownloaded())
            plan.downloads.insert(record.path, record.origin);
    }
    for (int f = 0; f < m_files.size(); ++f) {
        if (m_recordOfFile.at(f) >= 0)
            plan.targets.insert(m_files.at(f).fileUrl(), m_records.at(m_recordOfFile.at(f)).path);
    }
    return plan;
}

CCameraOrigin CCameraFileMatcher::originOf(const CRemoteFileInfo &file)
{
    // The camera's clock has no zone: its time is kept as the fields it gave.
    const QDateTime time = file.creationTime();
    return CCameraOrigin{file.fileName(), qMax<qint64>(0, file.fileSize()),
                         time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()};
}

QVector<CCameraFileMatcher::Record> CCameraFileMatcher::projectRecords(const SurveyProjectPtr &project,
                                                                       const QString &projectPath,
                                                                       const CSurveyMediaChangeSet *changeSet)
{
    QVector<Record> records;
    if (!project)
        return records;
    for (const SurveyPtr &survey : project->surveys()) {
        if (!survey)
            continue;
        const QVector<SurveyPhotoPtr> photos = changeSet ? changeSet->surveyPhotos(survey) : survey->photos();
        for (const SurveyPhotoPtr &photo : photos) {
            if (photo && isProjectMediaPath(photo->path()))
                records.append(Record{projectPath + photo->path(), photo->cameraOrigin()});
        }
        const QVector<SurveyVideoPtr> videos = changeSet ? changeSet->surveyVideos(survey) : survey->videos();
        for (const SurveyVideoPtr &video : videos) {
            if (video && isProjectMediaPath(video->path()))
                records.append(Record{projectPath + video->path(), video->cameraOrigin()});
        }
    }
    return records;
}

CCameraDownloadPlan CCameraFileMatcher::downloadPlan(const SurveyProjectPtr &project, const QString &projectPath,
                                                     const CSurveyMediaChangeSet *changeSet,
                                                     const QVector<CRemoteFileInfo> &files,
                                                     const QString &photoFolder, const QString &videoFolder)
{
    if (!project || projectPath.isEmpty())
        return {};
    CCameraDownloadPlan plan = CCameraFileMatcher(projectRecords(project, projectPath, changeSet), files).plan();
    // Into another folder than the project's, files go by their own names.
    if (photoFolder != photoDirectoryPath(projectPath) || videoFolder != videoDirectoryPath(projectPath))
        plan.targets.clear();
    return plan;
}
