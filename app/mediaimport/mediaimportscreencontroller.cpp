/*
 * Checks whether an import can start, hands it to the import service and passes the run's progress
 * on to the screen. The run in m_import is the shared state: the getters read from it, and
 * attachImport connects it, resets the displayed values and lets it go again. When the run ends,
 * onImportFinished detaches it first and only then signals the outcome. Pause, resume and cancel
 * are merely passed to the run.
 */
#include "mediaimportscreencontroller.h"

#include "files/filesystemhelpers.h"
#include "format/valueformatting.h"
#include "mediaimport.h"
#include "mediaimporterrormessages.h"
#include "mediaimportservice.h"

#include <QFileInfo>
#include <QMetaObject>

namespace {

// While a file is replaced, its new copy and the old file are both on disk; the largest such
// pair is the most the import ever needs beyond the difference in size. So the freed space of
// all but the largest overwritten file counts.
QStringList overwrittenFilesFreeingSpace(const QStringList &overwriteableFiles)
{
    // Files of 10, 700 and 300 MB give back the 10 and the 300. Paths that are not existing files
    // are left out, as they free nothing.
    QStringList files;
    // Index into files, not into overwriteableFiles, since skipped entries make the two differ.
    int largest = -1;
    qint64 largestSize = -1;
    for (const QString &file : overwriteableFiles) {
        const QFileInfo info(file);
        if (!info.isFile())
            continue;
        files.append(file);
        // Starting from -1 lets even an empty file be the largest, so a single overwritten file
        // never counts as freed space.
        if (info.size() > largestSize) {
            largestSize = info.size();
            largest = files.size() - 1;
        }
    }
    if (largest >= 0)
        files.removeAt(largest);
    return files;
}

// A file is replaced by renaming its new copy over it, which its folder must allow.
bool canBeReplaced(const QString &file)
{
    const QFileInfo info(file);
    // A destination that has gone since the user agreed needs no replacing, so it does not stop
    // the import.
    if (!info.exists())
        return true;
    // A folder of that name cannot be replaced by a file.
    if (!info.isFile())
        return false;
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() && folder.isWritable();
}

} // namespace

CMediaImportScreenController::CMediaImportScreenController(QObject *parent)
    : CMediaImportScreenController(CServiceRegistry::current(), parent)
{
}

CMediaImportScreenController::CMediaImportScreenController(const CServiceRegistry &services, QObject *parent)
    : CMediaIOScreenController(parent)
    , m_services(services)
{
}

CMediaImportScreenController::~CMediaImportScreenController()
{
    // Leaving the screen ends its import; what was copied stays.
    if (m_import) {
        // Disconnected before the cancel, so that nothing the run still emits reaches a controller
        // that is being destroyed.
        m_import->disconnect(this);
        if (m_import->result() == CMediaImport::NotAvailable)
            m_import->cancel();
    }
}

// The text is built at once and only its delivery waits for the event loop; by then attachImport
// has reset the displayed values.
void CMediaImportScreenController::reportError(int error, const QString &fileName)
{
    // Queued, so that the screen hears of it after startImport has returned.
    QMetaObject::invokeMethod(this, "operationErrorOccurred", Qt::QueuedConnection,
                              Q_ARG(QString, mediaImportErrorMessage(error, fileName)));
}

void CMediaImportScreenController::startImport(const QStringList &sourceFiles, const QStringList &destFiles,
                                               const QStringList &overwriteableFiles)
{
    // A second start during a run is dropped without a report; the running import goes on
    // untouched.
    if (operationInProgress())
        return;
    std::shared_ptr<CMediaImport> import;
    if (sourceFiles.isEmpty()) {
        // Nothing chosen: no run and nothing to report.
    } else if (destFiles.size() != sourceFiles.size() || !m_services.mediaImportService) {
        // This check has to come before the last branch, which uses the service pointer without
        // testing it.
        reportError(MediaImportErrorInternal);
    } else if (!hasEnoughFreeSpace(sourceFiles, destFiles, overwrittenFilesFreeingSpace(overwriteableFiles))) {
        reportError(MediaImportErrorInsufficientFreeSpace);
    } else {
        // Every file to be replaced is checked before anything is copied. The first one refused
        // stops the start and is the one named in the message.
        QString refused;
        for (const QString &file : overwriteableFiles) {
            if (!canBeReplaced(file)) {
                refused = file;
                break;
            }
        }
        if (!refused.isEmpty()) {
            reportError(MediaImportErrorOverwriteFileFailed, fileNameFromPath(refused));
        } else {
            import = m_services.mediaImportService->startImport(sourceFiles, destFiles, overwriteableFiles);
            if (!import)
                reportError(MediaImportErrorInternal);
        }
    }
    // Also reached with an empty pointer when nothing was started, which clears what the screen
    // showed of an earlier run.
    attachImport(import);
}

// Makes the given run the current one, or leaves the screen without a run when it is empty.
void CMediaImportScreenController::attachImport(const std::shared_ptr<CMediaImport> &import)
{
    // An earlier run may still be alive through another owner; its signals must no longer change
    // this screen.
    if (m_import)
        m_import->disconnect(this);
    m_import = import;
    setEstimatedTimeRemaining(0);
    if (m_import) {
        CMediaImport *run = m_import.get();
        connect(run, &CMediaImport::finished, this, &CMediaImportScreenController::onImportFinished);
        connect(run, &CMediaImport::totalProgressChanged, this, &CMediaImportScreenController::overallProgressChanged);
        connect(run, &CMediaImport::currentFileProgressChanged, this,
                &CMediaImportScreenController::currentFileProgressChanged);
        connect(run, &CMediaImport::currentFileNameChanged, this,
                &CMediaImportScreenController::currentFileNameChanged);
        connect(run, &CMediaImport::currentFileSizeChanged, this,
                &CMediaImportScreenController::onCurrentFileSizeChanged);
        // The total is known only once the worker has added up the sources.
        connect(run, &CMediaImport::totalSizeChanged, this, &CMediaImportScreenController::onTotalSizeChanged);
        // The run has been started before it is connected here, so the sizes it already holds are
        // read once instead of waiting for a signal.
        setCurrentFileSize(formatFileSize(run->currentFileSize()));
        // A total of 0 means not yet known and is shown as empty text, not as a size of zero.
        setOverallSize(run->totalSize() > 0 ? formatFileSize(run->totalSize()) : QString());
        m_progressTimer.start(1000, this);
        m_startTime.start();
    } else {
        m_progressTimer.stop();
        setCurrentFileSize(QString());
        setOverallSize(QString());
        m_startTime.invalidate();
    }
    // Sent last, with or without a run, so that a slot reading the getters finds m_import and the
    // size texts already in place.
    emit currentFileNameChanged();
    emit currentFileSizeChanged();
    emit currentFileProgressChanged();
    emit overallSizeChanged();
    emit overallProgressChanged();
    emit operationInProgressChanged();
}

void CMediaImportScreenController::onCurrentFileSizeChanged()
{
    if (m_import)
        setCurrentFileSize(formatFileSize(m_import->currentFileSize()));
}

void CMediaImportScreenController::onTotalSizeChanged()
{
    if (m_import)
        setOverallSize(formatFileSize(m_import->totalSize()));
}

void CMediaImportScreenController::onImportFinished()
{
    // This copy keeps the run alive after attachImport has dropped the member, as its result,
    // files and name are still needed below.
    const std::shared_ptr<CMediaImport> import = m_import;
    // Accepts the signal only from the current run. A direct call has no sender and does nothing.
    if (!import || sender() != import.get())
        return;
    // Detached before the outcome is signalled, so a slot finds no operation in progress and may
    // start the next import at once.
    attachImport(nullptr);
    setCancelInProgress(false);
    // Filled for a failed or cancelled run too, with the files copied completely before it ended.
    m_processedFiles = QStringList(import->completedFiles().cbegin(), import->completedFiles().cend());
    switch (import->result()) {
    case CMediaImport::Success:
        emit operationFinished();
        break;
    case CMediaImport::Cancelled:
        emit operationCancelled();
        break;
    case CMediaImport::FileReadFailure:
    case CMediaImport::FileWriteFailure:
        // The name comes from the local handle, because currentFileName() is already empty after
        // the detach.
        emit operationErrorOccurred(mediaImportErrorMessage(mediaImportErrorForResult(import->result()),
                                                            fileNameFromPath(import->currentFileName())));
        break;
    default:
        break;
    }
}

void CMediaImportScreenController::pauseOperation()
{
    if (m_import)
        m_import->pause();
}

void CMediaImportScreenController::resumeOperation()
{
    if (m_import)
        m_import->resume();
}

void CMediaImportScreenController::cancelCurrentOperation()
{
    // Only asks the run to stop. It stays attached until its finished signal brings the outcome to
    // onImportFinished.
    if (m_import)
        m_import->cancel();
}

bool CMediaImportScreenController::operationInProgress() const
{
    // A run that has ended but is still attached does not count as in progress.
    return m_import && m_import->result() == CMediaImport::NotAvailable;
}

QString CMediaImportScreenController::currentFileName() const
{
    return m_import ? fileNameFromPath(m_import->currentFileName()) : QString();
}

int CMediaImportScreenController::currentFileProgress() const
{
    return m_import ? m_import->currentFileProgress() : 0;
}

int CMediaImportScreenController::overallProgress() const
{
    return m_import ? m_import->totalProgress() : 0;
}
