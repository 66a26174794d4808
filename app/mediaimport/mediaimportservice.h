#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CMediaImport;
class CMediaScan;
class QThread;

namespace Quelto {
namespace Shared {
class WorkerThread;
}
} // namespace Quelto

// Owns the media-import worker thread and creates every import and scan run on it. Lives on the
// GUI thread; the runs report back to the handles it returns, and nothing here blocks.
class CMediaImportService : public QObject
{
    Q_OBJECT

public:
    explicit CMediaImportService(QObject *parent = nullptr);
    // Cancels the runs still going, then stops the thread and waits for it.
    ~CMediaImportService() override;

    // Copies sourceFiles[i] to destFiles[i]; a destination that exists is replaced only when it is
    // among overwriteableFiles. Empty (and nothing started) when the two lists differ in length.
    std::shared_ptr<CMediaImport> startImport(const QStringList &sourceFiles, const QStringList &destFiles,
                                              const QStringList &overwriteableFiles = QStringList());
    // Mapping mode: photos to destPhotosPath, videos to destVideosPath (both ending with "/").
    std::shared_ptr<CMediaScan> startScan(const QString &searchPath, const QString &destPhotosPath,
                                          const QString &destVideosPath);
    // Matching mode: each file found goes to the match file of the same name.
    std::shared_ptr<CMediaScan> startScan(const QString &searchPath, const QStringList &matchFiles);

    QThread *workerThread() const;

signals:
    // An import run has ended, whatever its result.
    void importFinished();

private:
    std::shared_ptr<CMediaScan> createScan();

    Quelto::Shared::WorkerThread *m_workerThread = nullptr;
    // The runs handed out, to cancel those still going at shutdown; the callers own them.
    std::vector<std::weak_ptr<CMediaImport>> m_imports;
    std::vector<std::weak_ptr<CMediaScan>> m_scans;
};
