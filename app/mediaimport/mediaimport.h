#pragma once

#include "steppedworker.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class QFile;
class QThread;

// One import run, seen from the GUI thread: copies files to their destinations on the
// media-import worker thread and turns the worker's reports into progress values.
class CMediaImport : public CSteppedRun
{
    Q_OBJECT

public:
    enum Result {
        NotAvailable = 0,
        Cancelled = 1,
        Success = 2,
        FileReadFailure = 3,
        FileWriteFailure = 4,
    };
    Q_ENUM(Result)

    // The worker goes to workerThread, which must run an event loop.
    explicit CMediaImport(QThread *workerThread);

    // Copies sourceFiles[i] to destFiles[i]. A destination that exists is replaced only when it
    // is among overwriteableFiles, and only once its new copy is complete.
    void start(const QStringList &sourceFiles, const QStringList &destFiles,
               const QStringList &overwriteableFiles = QStringList());

    // NotAvailable while the run goes on.
    Result result() const { return m_result; }
    QString currentFileName() const { return m_currentFileName; }
    qint64 currentFileSize() const { return m_currentFileSize; }
    int currentFileProgress() const { return m_currentFileProgress; }
    // 0 until the worker has added up the sources; totalSizeChanged() tells when it has.
    qint64 totalSize() const { return m_totalSize; }
    qint64 totalBytesWritten() const { return m_totalBytesWritten; }
    qint64 remainingSize() const { return qMax<qint64>(0, m_totalSize - m_totalBytesWritten); }
    int totalProgress() const { return m_totalProgress; }
    // Source paths of the files copied completely, in copy order.
    QVector<QString> completedFiles() const { return m_completedFiles; }

    static void registerMetaTypes();

signals:
    void finished();
    void totalSizeChanged();
    void totalProgressChanged();
    void currentFileProgressChanged();
    void currentFileNameChanged();
    void currentFileSizeChanged();

public slots:
    void onCurrentFileNameChanged(QString fileName);
    void onCurrentFileSizeChanged(qlonglong size);
    void onTotalSizeChanged(qlonglong size);
    void onBytesWritten(qlonglong size);
    void onFileCompleted(QString fileName);
    void onFinished(CMediaImport::Result result);

private:
    QVector<QString> m_completedFiles;
    QString m_currentFileName;
    qint64 m_currentFileSize = 0;
    qint64 m_currentFileBytesWritten = 0;
    int m_currentFileProgress = 0;
    qint64 m_totalSize = 0;
    qint64 m_totalBytesWritten = 0;
    int m_totalProgress = 0;
    Result m_result = NotAvailable;
};

Q_DECLARE_METATYPE(CMediaImport::Result)

// Copies file by file in chunks of 4 MiB, one chunk per step, through a temporary file beside the
// destination that takes the destination's name only once it is complete. A failed or cancelled
// run never leaves a partly copied file, and never removes a file it was to replace. Within one
// file system the kernel copies each chunk; otherwise it passes through one small buffer, allocated
// once, in pieces that stay in the processor's cache.
class CMediaImportWorker : public CSteppedWorker
{
    Q_OBJECT

public:
    static constexpr qint64 ChunkSize = 4194304;

    CMediaImportWorker();
    ~CMediaImportWorker() override;

    Q_INVOKABLE void start(const QStringList &sourceFiles, const QStringList &destFiles);
    Q_INVOKABLE void start(const QStringList &sourceFiles, const QStringList &destFiles,
                           const QStringList &overwriteableFiles);

signals:
    void finished(CMediaImport::Result result);
    void currentFileNameChanged(QString fileName);
    void currentFileSizeChanged(qlonglong size);
    void totalSizeChanged(qlonglong size);
    void bytesWritten(qlonglong size);
    void fileCompleted(QString fileName);

protected:
    bool step() override;
    void finishCancelled() override;
    // Gives the finished copy its name: over the destination only where the user agreed to replace it,
    // else never over a file that has appeared there since the check. Virtual for the tests, which
    // make one appear just before.
    virtual bool moveToDestination(const QString &destination);

private:
    bool openNextFile();
    bool createTemporaryFile(const QString &destination);
    bool copyChunk();
    // Bytes copied, or -1 when the kernel cannot copy between these two files.
    qint64 copyInKernel(qint64 wanted);
    // Bytes copied, or -1 once the run has failed.
    qint64 copyThroughBuffer(qint64 wanted);
    bool completeFile();
    void fail(CMediaImport::Result result, const QString &what, const QString &detail);
    void closeFiles();
    void finish(State state, CMediaImport::Result result);

    QStringList m_sourceFiles;
    QStringList m_destFiles;
    QSet<QString> m_overwriteableFiles;
    QByteArray m_buffer;
    QFile *m_sourceFile = nullptr;
    // Open for reading and writing; removed unless it has become the destination.
    QFile *m_temporaryFile = nullptr;
    qint64 m_bytesCopied = 0;
    qint64 m_currentSize = 0;
    int m_currentIndex = -1;
    // Within one file system the kernel copies without the data passing through the buffer.
    bool m_copyInKernel = true;
};
