#pragma once

#include "steppedworker.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QThread;

// One scan for photos and videos below a search folder, seen from the GUI thread. The scan pairs
// every file found with where it would be imported to: in mapping mode photos go to a photo
// folder and videos to a video folder; in matching mode each file goes to the project media file
// of the same name, and files the project does not list are left out. The worker does the work on
// the media-import worker thread; the three result lists are index-aligned once finished.
class CMediaScan : public CSteppedRun
{
    Q_OBJECT

public:
    enum Result {
        NotAvailable = 0,
        Cancelled = 1,
        Success = 2,
        FailedDuplicatesFound = 3,
    };
    Q_ENUM(Result)

    // The worker goes to workerThread, which must run an event loop.
    explicit CMediaScan(QThread *workerThread);

    // Matching mode: the full paths of the project's media files.
    void start(const QString &searchPath, const QStringList &matchFiles);
    // Mapping mode: both folders end with "/".
    void start(const QString &searchPath, const QString &destPhotosPath, const QString &destVideosPath);

    Result result() const { return m_result; }
    QStringList foundFiles() const { return m_foundFiles; }
    QStringList destFiles() const { return m_destFiles; }
    // For each destination: whether a file exists there already.
    QList<bool> foundFileStates() const { return m_foundFileStates; }

    static void registerMetaTypes();

signals:
    void finished();

public slots:
    void onFinished(CMediaScan::Result result, QStringList foundFiles, QStringList destFiles,
                    QList<bool> foundFileStates);

private:
    QStringList m_foundFiles;
    QStringList m_destFiles;
    QList<bool> m_foundFileStates;
    Result m_result = NotAvailable;
};

Q_DECLARE_METATYPE(CMediaScan::Result)

// Walks the search folder breadth-first, one folder per step. Every real folder is visited once,
// however many links lead to it, so a link that points back up the tree ends nowhere.
class CMediaScanWorker : public CSteppedWorker
{
    Q_OBJECT

public:
    CMediaScanWorker();

    Q_INVOKABLE void start(const QString &searchPath, const QStringList &matchFiles);
    Q_INVOKABLE void start(const QString &searchPath, const QString &destPhotosPath, const QString &destVideosPath);

signals:
    void finished(CMediaScan::Result result, QStringList foundFiles, QStringList destFiles,
                  QList<bool> foundFileStates);

protected:
    bool step() override;
    void finishCancelled() override;

private:
    void pairFoundFiles();
    void finish(State state, CMediaScan::Result result);

    QString m_destPhotosPath;
    QString m_destVideosPath;
    QStringList m_nameFilters;
    QStringList m_pendingFolders;
    QStringList m_matchFiles;
    QStringList m_foundFiles;
    QSet<QString> m_seenFileNames;
    QSet<QString> m_visitedFolders;
    QStringList m_destFiles;
    QList<bool> m_foundFileStates;
    bool m_matchingMode = false;
};
