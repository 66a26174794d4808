#include "mediaimportservice.h"

#include "mediaimport.h"
#include "mediascan.h"
#include "workerthread.h"

#include <algorithm>

namespace {

template<typename T>
void keepLiveRuns(std::vector<std::weak_ptr<T>> &runs, const std::shared_ptr<T> &run)
{
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const std::weak_ptr<T> &r) { return r.expired(); }),
               runs.end());
    runs.push_back(run);
}

template<typename T, typename Function>
void forEachLiveRun(const std::vector<std::weak_ptr<T>> &runs, Function function)
{
    for (const std::weak_ptr<T> &weak : runs) {
        if (const std::shared_ptr<T> run = weak.lock())
            function(*run);
    }
}

} // namespace

CMediaImportService::CMediaImportService(QObject *parent)
    : QObject(parent)
{
    CMediaImport::registerMetaTypes();
    CMediaScan::registerMetaTypes();
    m_workerThread = new Quelto::Shared::WorkerThread;
    m_workerThread->setObjectName(QStringLiteral("MediaImport"));
    m_workerThread->blockingStart();
}

CMediaImportService::~CMediaImportService()
{
    // A busy run dispatches the thread's events once per step, so the cancels reach it before it
    // would copy on to its end.
    forEachLiveRun(m_imports, [](CMediaImport &run) { run.cancel(); });
    forEachLiveRun(m_scans, [](CMediaScan &run) { run.cancel(); });
    // Calls posted before this one (the cancels, and the releases of runs dropped just now) are
    // carried out before the loop stops; a loop told to quit first would skip them.
    auto *drain = new QObject;
    drain->moveToThread(m_workerThread);
    QMetaObject::invokeMethod(drain, []() {}, Qt::BlockingQueuedConnection);
    m_workerThread->quit();
    m_workerThread->wait();
    delete drain;
    // Runs whose owners outlive the service keep their handles, but nothing runs their workers now.
    forEachLiveRun(m_imports, [](CMediaImport &run) { run.deleteStoppedWorker(); });
    forEachLiveRun(m_scans, [](CMediaScan &run) { run.deleteStoppedWorker(); });
    delete m_workerThread;
}

QThread *CMediaImportService::workerThread() const
{
    return m_workerThread;
}

std::shared_ptr<CMediaImport> CMediaImportService::startImport(const QStringList &sourceFiles,
                                                               const QStringList &destFiles,
                                                               const QStringList &overwriteableFiles)
{
    if (sourceFiles.size() != destFiles.size())
        return nullptr;
    auto run = std::make_shared<CMediaImport>(m_workerThread);
    connect(run.get(), &CMediaImport::finished, this, &CMediaImportService::importFinished);
    keepLiveRuns(m_imports, run);
    run->start(sourceFiles, destFiles, overwriteableFiles);
    return run;
}

std::shared_ptr<CMediaScan> CMediaImportService::startScan(const QString &searchPath, const QString &destPhotosPath,
                                                           const QString &destVideosPath)
{
    std::shared_ptr<CMediaScan> run = createScan();
    run->start(searchPath, destPhotosPath, destVideosPath);
    return run;
}

std::shared_ptr<CMediaScan> CMediaImportService::startScan(const QString &searchPath, const QStringList &matchFiles)
{
    std::shared_ptr<CMediaScan> run = createScan();
    run->start(searchPath, matchFiles);
    return run;
}

std::shared_ptr<CMediaScan> CMediaImportService::createScan()
{
    auto run = std::make_shared<CMediaScan>(m_workerThread);
    keepLiveRuns(m_scans, run);
    return run;
}
