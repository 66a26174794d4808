/*
 * Copies a list of files to paired destinations on a worker thread and reports the progress in
 * whole percent. The worker goes through the list one chunk per step: it opens a source, writes to
 * a temporary file beside the destination, and renames that once it is complete, so a partial copy
 * never bears the final name. Its signals are queued to CMediaImport, which adds up the bytes and
 * keeps the results. The first failure ends the run; files completed before it stay in place.
 * Every end of a run, good or bad, passes through finish(), which removes an unfinished temporary
 * file.
 */
#include "mediaimport.h"

#include "files/mediafiles.h"
#include "logger.h"
#include "mp4videoorientationpatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Quelto::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");
constexpr int TemporaryNameAttempts = 16;
constexpr qint64 BufferPieceSize = 128 * 1024;

// Whole percent of part in total, truncated; a total of 0 counts as done.
int percentOf(qint64 part, qint64 total)
{
    if (total <= 0)
        return 100;
    // Divided as double, since whole numbers would give 0 until the end. 2 of 3 gives 66, and 999
    // of 1000 gives 99.
    return int(double(part) / double(total) * 100.0);
}

// The name stays in the destination's directory, so that the later rename does not cross file
// systems: "a.jpg" may become "a.jpg.k3Xb9Q".
QString temporaryNameFor(const QString &destination)
{
    static const char Characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(6, QLatin1Char('x'));
    // sizeof counts the closing zero byte too; without it 62 characters remain, and bounded()
    // yields 0 to 61.
    for (QChar &c : suffix)
        c = QLatin1Char(Characters[QRandomGenerator::global()->bounded(int(sizeof(Characters) - 1))]);
    return destination + QLatin1Char('.') + suffix;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

CMediaImport::CMediaImport(QThread *workerThread)
    : CSteppedRun(new CMediaImportWorker, workerThread)
{
    // Must come before the connections: a queued signal can carry a Result only if its type is
    // registered.
    registerMetaTypes();
    const CMediaImportWorker *worker = this->worker<CMediaImportWorker>();
    // Queued, so that the slots run in this object's thread and the counters need no lock. Signals
    // of the one worker also arrive in the order sent, a file's size before its bytes.
    connect(worker, &CMediaImportWorker::bytesWritten, this, &CMediaImport::onBytesWritten, Qt::QueuedConnection);
    connect(worker, &CMediaImportWorker::currentFileNameChanged, this, &CMediaImport::onCurrentFileNameChanged,
            Qt::QueuedConnection);
    connect(worker, &CMediaImportWorker::currentFileSizeChanged, this, &CMediaImport::onCurrentFileSizeChanged,
            Qt::QueuedConnection);
    connect(worker, &CMediaImportWorker::totalSizeChanged, this, &CMediaImport::onTotalSizeChanged,
            Qt::QueuedConnection);
    connect(worker, &CMediaImportWorker::fileCompleted, this, &CMediaImport::onFileCompleted, Qt::QueuedConnection);
    connect(worker, &CMediaImportWorker::finished, this, &CMediaImport::onFinished, Qt::QueuedConnection);
}

void CMediaImport::registerMetaTypes()
{
    qRegisterMetaType<CMediaImport::Result>("CMediaImport::Result");
}

void CMediaImport::start(const QStringList &sourceFiles, const QStringList &destFiles,
                         const QStringList &overwriteableFiles)
{
    // The worker's method is given by name, so the compiler does not notice here if its name or
    // parameter types change.
    invokeWorker("start", Q_ARG(QStringList, sourceFiles), Q_ARG(QStringList, destFiles),
                 Q_ARG(QStringList, overwriteableFiles));
}

void CMediaImport::onCurrentFileNameChanged(QString fileName)
{
    m_currentFileName = fileName;
    emit currentFileNameChanged();
}

void CMediaImport::onCurrentFileSizeChanged(qlonglong size)
{
    m_currentFileSize = size;
    // A new file begins: its count starts again, while the total runs on.
    m_currentFileBytesWritten = 0;
    m_currentFileProgress = 0;
    emit currentFileSizeChanged();
    emit currentFileProgressChanged();
}

void CMediaImport::onTotalSizeChanged(qlonglong size)
{
    m_totalSize = size;
    m_totalBytesWritten = 0;
    m_totalProgress = 0;
    emit totalSizeChanged();
    emit totalProgressChanged();
}

void CMediaImport::onBytesWritten(qlonglong size)
{
    m_currentFileBytesWritten += size;
    const int currentProgress = percentOf(m_currentFileBytesWritten, m_currentFileSize);
    // Signalled only when the whole percent changes: with 250 of 1000 bytes written it is 25, and
    // 4 bytes more leave it at 25 without a signal.
    if (currentProgress != m_currentFileProgress) {
        m_currentFileProgress = currentProgress;
        emit currentFileProgressChanged();
    }
    m_totalBytesWritten += size;
    const int totalProgress = percentOf(m_totalBytesWritten, m_totalSize);
    if (totalProgress != m_totalProgress) {
        m_totalProgress = totalProgress;
        emit totalProgressChanged();
    }
}

void CMediaImport::onFileCompleted(QString fileName)
{
    // These are source names, not destinations. After a failed or cancelled run they still tell
    // which files were imported.
    m_completedFiles.append(fileName);
}

void CMediaImport::onFinished(CMediaImport::Result result)
{
    // Stored before finished() is emitted, so that its handlers find the result.
    m_result = result;
    // A run of nothing but empty files (or of no files) is done all the same.
    if (result == Success && m_totalProgress != 100) {
        m_totalProgress = 100;
        emit totalProgressChanged();
    }
    emit finished();
}

CMediaImportWorker::CMediaImportWorker()
    : m_buffer(int(BufferPieceSize), Qt::Uninitialized)
{
}

CMediaImportWorker::~CMediaImportWorker()
{
    // A worker destroyed in the middle of a copy leaves no temporary file behind.
    closeFiles();
}

void CMediaImportWorker::start(const QStringList &sourceFiles, const QStringList &destFiles)
{
    // With no file marked as overwriteable, the first destination that exists already fails the
    // run.
    start(sourceFiles, destFiles, QStringList());
}

void CMediaImportWorker::start(const QStringList &sourceFiles, const QStringList &destFiles,
                               const QStringList &overwriteableFiles)
{
    if (!beginRun())
        return;
    m_sourceFiles = sourceFiles;
    m_destFiles = destFiles;
    // Compared as plain text later, so a path must be spelled here exactly as in the destination
    // list.
    m_overwriteableFiles = QSet<QString>(overwriteableFiles.constBegin(), overwriteableFiles.constEnd());

    // Added up beforehand as the base of the total percent; a missing source counts as 0 here and
    // fails when its turn comes.
    qint64 totalSize = 0;
    for (const QString &source : qAsConst(m_sourceFiles))
        totalSize += QFileInfo(source).size();
    emit totalSizeChanged(totalSize);

    // Lists that do not pair up would send files to the wrong places.
    if (m_sourceFiles.size() != m_destFiles.size()) {
        fail(CMediaImport::FileWriteFailure, QStringLiteral("Source and destination lists differ in length"),
             QString());
        return;
    }
    runLoop();
}

// Returns false only after finish() has been called, directly or through fail(), so the caller has
// nothing left to report.
bool CMediaImportWorker::step()
{
    // Equal counts mean that the current file is complete or that none is open yet: finish()
    // leaves both at 0, so a new run opens its first file here.
    if (m_bytesCopied == m_currentSize && !openNextFile())
        return false;
    return copyChunk();
}

bool CMediaImportWorker::openNextFile()
{
    closeFiles();
    if (m_currentIndex + 1 >= m_sourceFiles.size()) {
        finish(StateIdle, CMediaImport::Success);
        return false;
    }
    ++m_currentIndex;
    const QString source = m_sourceFiles.at(m_currentIndex);
    emit currentFileNameChanged(source);
    m_bytesCopied = 0;
    m_currentSize = 0;
    m_copyInKernel = true;

    // Only a regular file, and not through a link: a link on a stick can point at any file of the
    // tablet, and a pipe or a device named like a photo could block the open for ever.
    m_sourceFile = new QFile(source);
    const int handle =
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat status;
    QString refusal;
    // With O_NOFOLLOW, opening a link fails with ELOOP. O_NONBLOCK lets the open of a pipe return
    // at once; it is cleared again below, when the file has proved to be a regular one.
    if (handle < 0)
        refusal = errno == ELOOP ? QStringLiteral("a link") : QString::fromLocal8Bit(std::strerror(errno));
    else if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode))
        refusal = QStringLiteral("not a regular file");
    else if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0
             || !m_sourceFile->open(handle, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        refusal = m_sourceFile->errorString();
    if (!refusal.isEmpty()) {
        // Once the QFile is open it owns the handle and closes it; before that, the handle must be
        // closed here.
        if (handle >= 0 && !m_sourceFile->isOpen())
            ::close(handle);
        fail(CMediaImport::FileReadFailure, QStringLiteral("Cannot open the source"), refusal);
        return false;
    }
    posix_fadvise(m_sourceFile->handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // This size is fixed for the whole copy: bytes appended to the source later are not copied,
    // and a source that shrinks fails the run.
    m_currentSize = m_sourceFile->size();
    emit currentFileSizeChanged(m_currentSize);

    return createTemporaryFile(m_destFiles.at(m_currentIndex));
}

bool CMediaImportWorker::createTemporaryFile(const QString &destination)
{
    // Created like any new file (the user's umask applies), never over an existing one.
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        m_temporaryFile = new QFile(temporaryNameFor(destination));
        if (m_temporaryFile->open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        // A name already in use is worth another try with a new suffix; any other error, such as a
        // missing directory, would come back each time.
        const bool taken = m_temporaryFile->exists();
        const QString error = m_temporaryFile->errorString();
        delete m_temporaryFile;
        m_temporaryFile = nullptr;
        if (!taken) {
            fail(CMediaImport::FileWriteFailure, QStringLiteral("Cannot create a temporary file for"), error);
            return false;
        }
    }
    fail(CMediaImport::FileWriteFailure, QStringLiteral("Cannot create a temporary file for"),
         QStringLiteral("every name taken"));
    return false;
}

bool CMediaImportWorker::copyChunk()
{
    const qint64 wanted = qMin(m_currentSize - m_bytesCopied, ChunkSize);
    // -1 stands for "not copied in the kernel" and leads to the buffer.
    qint64 copied = m_copyInKernel ? copyInKernel(wanted) : -1;
    if (copied < 0) {
        copied = copyThroughBuffer(wanted);
        if (copied < 0)
            return false;
    }
    // Fewer bytes than wanted are fine: the next step goes on from this count.
    m_bytesCopied += copied;
    emit bytesWritten(copied);

    if (m_bytesCopied < m_currentSize)
        return true;
    // Reached in the same step as the last byte. An empty file comes here at once with 0 bytes
    // copied, and so is created at its destination too.
    if (!completeFile())
        return false;
    emit fileCompleted(m_sourceFiles.at(m_currentIndex));
    return true;
}

qint64 CMediaImportWorker::copyInKernel(qint64 wanted)
{
    if (wanted == 0)
        return 0;
    // Explicit offsets leave the positions of both files untouched, which is why
    // copyThroughBuffer() has to seek when it takes over.
    loff_t from = m_bytesCopied;
    loff_t to = m_bytesCopied;
    const ssize_t copied =
        ::copy_file_range(m_sourceFile->handle(), &from, m_temporaryFile->handle(), &to, size_t(wanted), 0);
    if (copied > 0)
        return copied;
    // Across file systems, or on one that cannot, or on any error: the plain read and write take
    // over for the rest of the file, and tell a read failure from a write failure.
    m_copyInKernel = false;
    return -1;
}

qint64 CMediaImportWorker::copyThroughBuffer(qint64 wanted)
{
    if (wanted == 0)
        return 0;
    // If the kernel copied 300 bytes before giving up, both positions are still 0 and move to 300
    // here. In later chunks they already match.
    if (m_sourceFile->pos() != m_bytesCopied || m_temporaryFile->pos() != m_bytesCopied) {
        if (!m_sourceFile->seek(m_bytesCopied) || !m_temporaryFile->seek(m_bytesCopied)) {
            fail(CMediaImport::FileWriteFailure, QStringLiteral("Cannot seek in the copy"),
                 m_temporaryFile->errorString());
            return -1;
        }
    }
    // The chunk passes in pieces that stay in the processor's cache on their way through.
    qint64 copied = 0;
    while (copied < wanted) {
        // At most 131072 bytes at a time: 300000 wanted bytes pass as 131072, 131072 and 37856.
        const qint64 read = m_sourceFile->read(m_buffer.data(), qMin(wanted - copied, BufferPieceSize));
        if (read < 0) {
            fail(CMediaImport::FileReadFailure, QStringLiteral("Cannot read the source"),
                 m_sourceFile->errorString());
            return -1;
        }
        // The source ended before its size: reading again would never get further.
        if (read == 0) {
            fail(CMediaImport::FileReadFailure, QStringLiteral("The source ended early"), QString());
            return -1;
        }
        // A write may take only part of the piece, so the rest is offered again. A result of 0
        // counts as a failure, or the loop would never end.
        for (qint64 written = 0; written < read;) {
            const qint64 result = m_temporaryFile->write(m_buffer.constData() + written, read - written);
            if (result <= 0) {
                fail(CMediaImport::FileWriteFailure, QStringLiteral("Cannot write the copy"),
                     m_temporaryFile->errorString());
                return -1;
            }
            written += result;
        }
        copied += read;
    }
    return copied;
}

bool CMediaImportWorker::completeFile()
{
    const QString destination = m_destFiles.at(m_currentIndex);
    // Judged by the destination, because the temporary name ends in a random suffix. The patch is
    // made before the rename, and if it fails the video is still imported, with a line in the log.
    if (isVideoFile(destination)) {
        Ryn::Multimedia::CMP4VideoOrientationPatcher patcher(*m_temporaryFile);
        if (!patcher.run())
            CLogger::logMessage(CLogger::LogLevelInformation, LogCategory,
                                QStringLiteral("Failed to patch video orientation."),
                                {m_temporaryFile->fileName()});
    }

    const QFileInfo destinationInfo(destination);
    // exists() follows links and is false for one whose target is gone; isSymLink() finds that one
    // as well.
    const bool replacing = destinationInfo.exists() || destinationInfo.isSymLink();
    if (replacing && !m_overwriteableFiles.contains(destination)) {
        fail(CMediaImport::FileWriteFailure, QStringLiteral("The destination exists already"), QString());
        return false;
    }
    // The file it replaces is gone once the rename is through; the copy must be on the disk then.
    if (replacing && ::fdatasync(m_temporaryFile->handle()) != 0) {
        fail(CMediaImport::FileWriteFailure, QStringLiteral("Cannot write the copy"), errnoText(errno));
        return false;
    }
    // Clears errors left from earlier work on the file, so that the check after close() judges the
    // closing alone.
    m_temporaryFile->unsetError();
    m_temporaryFile->close();
    if (m_temporaryFile->error() != QFileDevice::NoError) {
        fail(CMediaImport::FileWriteFailure, QStringLiteral("Cannot write the copy"), m_temporaryFile->errorString());
        return false;
    }
    if (!moveToDestination(destination))
        return false;
    // A temporary file that is still set marks an unfinished copy, which closeFiles() would
    // remove; after the rename it must be forgotten.
    delete m_temporaryFile;
    m_temporaryFile = nullptr;
    return true;
}

bool CMediaImportWorker::moveToDestination(const QString &destination)
{
    const QByteArray from = QFile::encodeName(m_temporaryFile->fileName());
    const QByteArray to = QFile::encodeName(destination);
    int result = 0;
    if (m_overwriteableFiles.contains(destination)) {
        // Atomic: the destination holds either the old file or the whole new one.
        result = ::rename(from.constData(), to.constData());
    } else {
        // Something that appeared at the destination since the scan is not replaced unasked.
        result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that rename: a hard link refuses an existing name just the same.
            result = ::link(from.constData(), to.constData());
            // Both names now lead to the same data, so the temporary one can go. If the link
            // failed, the temporary file is left for closeFiles().
            if (result == 0)
                ::unlink(from.constData());
        }
    }
    if (result != 0) {
        fail(CMediaImport::FileWriteFailure, QStringLiteral("Cannot rename the copy to"), errnoText(errno));
        return false;
    }
    return true;
}

void CMediaImportWorker::fail(CMediaImport::Result result, const QString &what, const QString &detail)
{
    // A read failure names the source, any other the destination. Before the first file is opened
    // the index is -1, and no file is named.
    const QString file = m_currentIndex >= 0 && m_currentIndex < m_destFiles.size()
                             ? (result == CMediaImport::FileReadFailure ? m_sourceFiles.at(m_currentIndex)
                                                                        : m_destFiles.at(m_currentIndex))
                             : QString();
    CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, QStringLiteral("Media import failed: %1 %2 (%3)"),
                        {what, file, detail});
    // Comes last, since finish() resets the index that the message needs.
    finish(StateFailed, result);
}

void CMediaImportWorker::finishCancelled()
{
    // The copy in progress is dropped, while files already renamed to their destinations stay.
    finish(StateCancelled, CMediaImport::Cancelled);
}

void CMediaImportWorker::closeFiles()
{
    delete m_sourceFile;
    m_sourceFile = nullptr;
    if (m_temporaryFile) {
        m_temporaryFile->close();
        m_temporaryFile->remove();
        delete m_temporaryFile;
        m_temporaryFile = nullptr;
    }
}

void CMediaImportWorker::finish(State state, CMediaImport::Result result)
{
    // The files are closed and the state is set before the signal, so whoever hears finished()
    // finds the run completely over.
    closeFiles();
    m_bytesCopied = 0;
    m_currentSize = 0;
    m_currentIndex = -1;
    setState(state);
    emit finished(result);
}
