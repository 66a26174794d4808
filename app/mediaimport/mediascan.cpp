/*
 * Searches a folder tree for media files on the worker thread and pairs each with a destination.
 * The handle on the GUI thread passes start to the worker by name and gets the result back through
 * one queued signal. Each step of the worker lists one folder and adds its subfolders to a queue;
 * once the queue is empty, the files are sorted, paired and reported. Success, duplicate names and
 * cancel all end in finish(), which empties the worker's lists for the next run.
 */
#include "mediascan.h"

#include "files/filesystemhelpers.h"
#include "files/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

#include <algorithm>

CMediaScan::CMediaScan(QThread *workerThread)
    : CSteppedRun(new CMediaScanWorker, workerThread)
{
    // The queued connection below copies its arguments between threads, which needs these types
    // registered by the names used in the signal.
    registerMetaTypes();
    const CMediaScanWorker *worker = this->worker<CMediaScanWorker>();
    connect(worker, &CMediaScanWorker::finished, this, &CMediaScan::onFinished, Qt::QueuedConnection);
}

void CMediaScan::registerMetaTypes()
{
    qRegisterMetaType<CMediaScan::Result>("CMediaScan::Result");
    qRegisterMetaType<QList<bool>>("QList<bool>");
}

void CMediaScan::start(const QString &searchPath, const QStringList &matchFiles)
{
    // The worker's method is looked up at run time by name and argument types, so a change to its
    // signature has to be repeated here.
    invokeWorker("start", Q_ARG(QString, searchPath), Q_ARG(QStringList, matchFiles));
}

void CMediaScan::start(const QString &searchPath, const QString &destPhotosPath, const QString &destVideosPath)
{
    invokeWorker("start", Q_ARG(QString, searchPath), Q_ARG(QString, destPhotosPath), Q_ARG(QString, destVideosPath));
}

void CMediaScan::onFinished(CMediaScan::Result result, QStringList foundFiles, QStringList destFiles,
                            QList<bool> foundFileStates)
{
    // The results are all stored before finished() is emitted, so a slot can read them straight
    // away.
    m_foundFiles = foundFiles;
    m_destFiles = destFiles;
    m_foundFileStates = foundFileStates;
    m_result = result;
    emit finished();
}

CMediaScanWorker::CMediaScanWorker()
    : m_nameFilters(mediaNameFilters(true, true))
{
}

void CMediaScanWorker::start(const QString &searchPath, const QStringList &matchFiles)
{
    if (!beginRun())
        return;
    m_matchingMode = true;
    m_matchFiles = matchFiles;
    // Nothing to match: nothing to look for.
    if (!m_matchFiles.isEmpty())
        m_pendingFolders.append(searchPath);
    runLoop();
}

void CMediaScanWorker::start(const QString &searchPath, const QString &destPhotosPath, const QString &destVideosPath)
{
    if (!beginRun())
        return;
    m_matchingMode = false;
    m_destPhotosPath = destPhotosPath;
    m_destVideosPath = destVideosPath;
    m_pendingFolders.append(searchPath);
    runLoop();
}

// Returns true while there is more to do and false once finish() has reported the end.
bool CMediaScanWorker::step()
{
    if (m_pendingFolders.isEmpty()) {
        pairFoundFiles();
        finish(StateIdle, CMediaScan::Success);
        return false;
    }

    // Taken from the front while subfolders join at the back, so the tree is searched level by
    // level.
    const QDir folder(m_pendingFolders.takeFirst());
    const QString canonicalPath = folder.canonicalPath();
    // A folder that cannot be resolved cannot be listed either; one seen before is not listed again.
    if (canonicalPath.isEmpty() || m_visitedFolders.contains(canonicalPath))
        return true;
    // Remembered by canonical path, so that a folder reached under two spellings is listed once.
    m_visitedFolders.insert(canonicalPath);

    // The absolute path keeps a link in the search path as it was given, so the reported files
    // begin with the path the caller knows.
    const QString prefix = withTrailingSlash(folder.absolutePath());
    // Links are not followed: one on a stick could lead to any folder or file of the tablet.
    const QStringList subfolders = folder.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &name : subfolders)
        m_pendingFolders.append(prefix + name);

    const QStringList files = folder.entryList(m_nameFilters, QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    for (const QString &name : files) {
        // Destinations depend on the file name alone, so 100/a.jpg and 101/a.jpg would claim the
        // same one. The scan gives up at the second, in matching mode even when no match file has
        // that name.
        if (m_seenFileNames.contains(name)) {
            finish(StateIdle, CMediaScan::FailedDuplicatesFound);
            return false;
        }
        m_seenFileNames.insert(name);
        m_foundFiles.append(prefix + name);
    }
    return true;
}

// Replaces the found files by those that have a destination and fills the other two lists in step,
// so that index i means the same file in all three.
void CMediaScanWorker::pairFoundFiles()
{
    // Names are unique here, so the order by name is total.
    std::sort(m_foundFiles.begin(), m_foundFiles.end(),
              [](const QString &a, const QString &b) { return fileNameFromPath(a) < fileNameFromPath(b); });

    QStringList pairedFiles;
    m_destFiles.clear();
    m_foundFileStates.clear();
    if (m_matchingMode) {
        // The first match file of each name wins.
        QHash<QString, QString> matchByName;
        for (const QString &path : qAsConst(m_matchFiles)) {
            const QString name = fileNameFromPath(path);
            if (!matchByName.contains(name))
                matchByName.insert(name, path);
        }
        for (const QString &found : qAsConst(m_foundFiles)) {
            const auto match = matchByName.constFind(fileNameFromPath(found));
            // A found file without a match is left out; a match file that was not found is not
            // reported either.
            if (match == matchByName.constEnd())
                continue;
            pairedFiles.append(found);
            m_destFiles.append(match.value());
            // True when the destination exists at this moment, so importing the file would replace
            // something.
            m_foundFileStates.append(QFile::exists(match.value()));
        }
    } else {
        for (const QString &found : qAsConst(m_foundFiles)) {
            QString destination;
            if (isPhotoFile(found))
                destination = m_destPhotosPath + fileNameFromPath(found);
            else if (isVideoFile(found))
                destination = m_destVideosPath + fileNameFromPath(found);
            else
                continue;
            pairedFiles.append(found);
            m_destFiles.append(destination);
            m_foundFileStates.append(QFile::exists(destination));
        }
    }
    m_foundFiles = pairedFiles;
}

void CMediaScanWorker::finishCancelled()
{
    finish(StateCancelled, CMediaScan::Cancelled);
}

void CMediaScanWorker::finish(State state, CMediaScan::Result result)
{
    // Copied before the lists are cleared, because the signal goes out last, when the worker has
    // its new state and holds nothing of this run. After a cancel or duplicate names the found
    // files may come without destinations; the lists match by index only on Success.
    const QStringList foundFiles = m_foundFiles;
    const QStringList destFiles = m_destFiles;
    const QList<bool> foundFileStates = m_foundFileStates;
    m_pendingFolders.clear();
    m_matchFiles.clear();
    m_foundFiles.clear();
    m_seenFileNames.clear();
    m_visitedFolders.clear();
    m_destFiles.clear();
    m_foundFileStates.clear();
    m_destPhotosPath.clear();
    m_destVideosPath.clear();
    setState(state);
    emit finished(result, foundFiles, destFiles, foundFileStates);
}
