/*
 * Pairs project media with camera files, at most one to one, in three passes of the constructor
 * that go from the strongest evidence to the weakest: the recorded origin, then a copy's size and
 * time, then the name alone. Later passes take only files and records that are still free, so the
 * order of the passes decides the result. The pairing is kept as two index arrays and a tablet
 * state per file, which the queries and plan() read. The static functions gather the records
 * beforehand and turn the pairing into a download plan.
 */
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
    , m_onTablet(files.size(), 0)
{
    if (files.isEmpty())
        return;
    // Whether a record's tablet file is there, asked of the disk only for the records that a
    // file's name leads to.
    QVector<qint8> existsCache(records.size(), -1);
    // The cache holds -1 for not asked, 0 for missing and 1 for there, so several camera files
    // leading to one record cost a single disk query.
    const auto exists = [&](int r) {
        if (existsCache.at(r) < 0)
            existsCache[r] = QFileInfo(records.at(r).path).isFile() ? 1 : 0;
        return existsCache.at(r) == 1;
    };
    QVector<QString> cameraNames(records.size());
    // The records by camera name, in their order.
    QHash<QString, QVector<int>> recordsOfName;
    QVector<int> undownloaded;
    for (int r = 0; r < records.size(); ++r) {
        // A record without an origin has no camera name, so its tablet file name stands in for it.
        cameraNames[r] = records.at(r).origin.isEmpty() ? fileNameFromPath(records.at(r).path)
                                                        : records.at(r).origin.name;
        recordsOfName[cameraNames.at(r)].append(r);
        if (!records.at(r).origin.isDownloaded())
            undownloaded.append(r);
    }
    // onTablet -1: not known yet.
    const auto pair = [this](int file, int record, int onTablet) {
        // Both arrays are set together and must stay mirrored: when m_recordOfFile[3] is 7,
        // m_fileOfRecord[7] is 3.
        m_recordOfFile[file] = record;
        m_fileOfRecord[record] = file;
        m_onTablet[file] = qint8(onTablet);
    };

    // What this program downloaded.
    for (int f = 0; f < files.size(); ++f) {
        const CCameraOrigin origin = originOf(files.at(f));
        for (const int r : recordsOfName.value(origin.name)) {
            // When two records have the same origin, the first in list order takes the file and
            // the second stays free for another file with equal fields.
            if (m_fileOfRecord.at(r) < 0 && records.at(r).origin.isDownloaded() && records.at(r).origin == origin) {
                // The match holds whether or not the tablet file is still there, so the disk is
                // not asked in this pass; -1 leaves that to isOnTablet.
                pair(f, r, existsCache.at(r) < 0 ? -1 : existsCache.at(r));
                break;
            }
        }
    }
    // Copies made before downloads were recorded: name, size and time.
    for (int f = 0; f < files.size(); ++f) {
        if (m_recordOfFile.at(f) >= 0)
            continue;
        const QString name = files.at(f).fileName();
        for (const int r : qAsConst(undownloaded)) {
            if (m_fileOfRecord.at(r) >= 0)
                continue;
            // Without an origin the tablet name may be a kept-both variant of the camera's name,
            // so that is accepted too. A recorded camera name has to match exactly.
            const bool named = records.at(r).origin.isEmpty()
                                   ? CMediaDownloadHandler::isNameOrKeptBothName(cameraNames.at(r), name)
                                   : cameraNames.at(r) == name;
            if (named && exists(r) && CMediaDownloadHandler::isCopyOf(records.at(r).path, files.at(f))) {
                pair(f, r, 1);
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
    // The sort is stable, so files with equal times keep their list order and the pairing does not
    // vary between runs.
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [&files](int a, int b) {
        return files.at(a).creationTime() > files.at(b).creationTime();
    });
    for (const int f : newestFirst) {
        const QVector<int> named = recordsOfName.value(files.at(f).fileName());
        // Records are tried from the last one back. If records 2 and 5 wait under one name and two
        // camera files have it, the newer file takes 5 and the older one takes 2.
        for (auto it = named.crbegin(); it != named.crend(); ++it) {
            const int r = *it;
            // A record whose tablet file exists but was not recognised as a copy is another medium
            // of the same name, so it must not be paired by name.
            if (m_fileOfRecord.at(r) < 0 && !records.at(r).origin.isDownloaded() && !exists(r)) {
                pair(f, r, 0);
                break;
            }
        }
    }
}

bool CCameraFileMatcher::isOnTablet(int file) const
{
    if (file < 0 || file >= m_onTablet.size())
        return false;
    // -1 is set only by a pairing, so the record index is valid here. The answer is then kept: a
    // file that appears or disappears later does not change it for this matcher.
    if (m_onTablet.at(file) < 0)
        m_onTablet[file] = QFileInfo(m_records.at(m_recordOfFile.at(file)).path).isFile() ? 1 : 0;
    return m_onTablet.at(file) == 1;
}

bool CCameraFileMatcher::isListed(int file) const
{
    if (file < 0 || file >= m_files.size())
        return false;
    const QString name = m_files.at(file).fileName();
    // This goes by name alone and not by the pairing, so it can be true for a file whose
    // recordOfFile is -1.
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
    // Unpaired camera files get no target, while the loop above lists every record, paired or not.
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
    // The first pass compares these values with the stored origins, so the time format and the
    // replacements for a negative size and an invalid time must stay the same, or earlier
    // downloads would no longer be recognised.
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
        // With a change set its view of the survey is used, so media added or removed but not
        // saved yet are taken into account.
        const QVector<SurveyPhotoPtr> photos = changeSet ? changeSet->surveyPhotos(survey) : survey->photos();
        for (const SurveyPhotoPtr &photo : photos) {
            // The two paths are joined as they are, with no separator put between them.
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

bool CCameraFileMatcher::mayBeCameraFile(const QSet<QString> &cameraNames, const QString &path,
                                         const CCameraOrigin &origin)
{
    // A recorded camera name settles it, and the tablet file name is not looked at, just as in the
    // constructor's second pass.
    if (!origin.isEmpty())
        return cameraNames.contains(origin.name);
    const QString name = fileNameFromPath(path);
    if (cameraNames.contains(name))
        return true;
    // Kept beside a file of the camera's name: "IMG_0004_1.JPG" of "IMG_0004.JPG", "CLIP_2" of "CLIP".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        // In IMG_0004_1.JPG the dot is at 10 and the last mark before it at 8, which gives
        // IMG_0004 plus .JPG. The text after the mark need not be a number, so a yes only means
        // maybe.
        const int mark = name.lastIndexOf(QLatin1Char('_'), dot - 1);
        if (mark >= 0 && cameraNames.contains(name.left(mark) + name.mid(dot)))
            return true;
    }
    // This covers camera names given without an extension: CLIP_2 and CLIP_2.MP4 both lead to
    // CLIP.
    const int mark = name.lastIndexOf(QLatin1Char('_'));
    return mark >= 0 && cameraNames.contains(name.left(mark));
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
    // The downloads and the listed paths are kept even when the targets were cleared.
    return plan;
}
