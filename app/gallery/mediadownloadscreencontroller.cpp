/*
 * Follows one camera download and turns its state and signals into the properties and end signals
 * of the base screen. The constructors hand a download, by default the storage's active one, to
 * setDownload, which connects it, fills in the sizes and starts the clock and timer behind the
 * time estimate. Name and progress are read from the download on demand, while the size texts are
 * stored. When the download finishes, onDownloadFinished lets go of it first and then emits the
 * signal that matches its result.
 */
#include "mediadownloadscreencontroller.h"

#include "files/filesystemhelpers.h"
#include "format/valueformatting.h"
#include "frame/rynsystemslibrary.h"
#include "mediadownloadhandler.h"
#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/remotemediastorage.h"

using Ryn::Multimedia::CAbstractMediaDownload;

namespace {

// Gives an empty pointer when there is no storage; the screen then shows no operation in progress.
CMediaDownloadScreenController::DownloadPtr activeDownload()
{
    Ryn::Multimedia::CRemoteMediaStorage *storage = Ryn::CRynSystemsLibrary::remoteMediaStorage();
    return storage ? storage->activeDownload() : CMediaDownloadScreenController::DownloadPtr();
}

} // namespace

CMediaDownloadScreenController::CMediaDownloadScreenController(QObject *parent)
    : CMediaDownloadScreenController(activeDownload(), parent)
{
}

CMediaDownloadScreenController::CMediaDownloadScreenController(const DownloadPtr &download, QObject *parent)
    : CMediaIOScreenController(parent)
{
    setDownload(download);
}

CMediaDownloadScreenController::~CMediaDownloadScreenController()
{
    // Cut before the base destructors run, so that no signal of a download that lives on reaches a
    // partly destroyed screen.
    if (m_download)
        disconnect(m_download, nullptr, this, nullptr);
}

void CMediaDownloadScreenController::setDownload(const DownloadPtr &download)
{
    // Must come before the reference is replaced: that may free the old download and leave
    // m_download dangling.
    if (m_download)
        disconnect(m_download, nullptr, this, nullptr);
    m_downloadReference = download;
    m_download = download.get();
    // Drops the estimate of the previous download; a new one comes with the first timer tick.
    setEstimatedTimeRemaining(0);
    if (m_download) {
        connect(m_download, &CAbstractMediaDownload::finished, this,
                &CMediaDownloadScreenController::onDownloadFinished);
        connect(m_download, &CAbstractMediaDownload::totalProgressChanged, this,
                &CMediaIOScreenController::overallProgressChanged);
        connect(m_download, &CAbstractMediaDownload::currentFileProgressChanged, this,
                &CMediaIOScreenController::currentFileProgressChanged);
        connect(m_download, &CAbstractMediaDownload::currentFileUrlChanged, this,
                &CMediaIOScreenController::currentFileNameChanged);
        connect(m_download, &CAbstractMediaDownload::currentFileSizeChanged, this,
                &CMediaDownloadScreenController::onCurrentFileSizeChanged);
        setCurrentFileSize(formatFileSize(m_download->currentFileSize()));
        setOverallSize(formatFileSize(m_download->totalSize()));
        m_progressTimer.start(1000, this);
        m_startTime.start();
    } else {
        m_progressTimer.stop();
        setCurrentFileSize(QString());
        setOverallSize(QString());
        m_startTime.invalidate();
    }
    // Sent for both branches and only now, because the getters behind these properties read
    // m_download and must already see the new state.
    emit currentFileNameChanged();
    emit currentFileSizeChanged();
    emit currentFileProgressChanged();
    emit overallSizeChanged();
    emit overallProgressChanged();
    emit operationInProgressChanged();
}

void CMediaDownloadScreenController::pauseOperation()
{
    if (m_download)
        m_download->pause();
}

void CMediaDownloadScreenController::resumeOperation()
{
    if (m_download)
        m_download->resume();
}

void CMediaDownloadScreenController::cancelCurrentOperation()
{
    if (m_download)
        m_download->cancel();
}

bool CMediaDownloadScreenController::operationInProgress() const
{
    return m_download && m_download->result() == CAbstractMediaDownload::ResultNone;
}

QString CMediaDownloadScreenController::currentFileName() const
{
    return m_download ? fileNameFromUrl(m_download->currentFileUrl()) : QString();
}

int CMediaDownloadScreenController::currentFileProgress() const
{
    return m_download ? m_download->currentFileProgress() : 0;
}

int CMediaDownloadScreenController::overallProgress() const
{
    return m_download ? m_download->totalProgress() : 0;
}

void CMediaDownloadScreenController::onCurrentFileSizeChanged()
{
    if (m_download)
        setCurrentFileSize(formatFileSize(m_download->currentFileSize()));
}

void CMediaDownloadScreenController::onDownloadFinished()
{
    // This copy keeps the download alive when setDownload drops the member reference, as its
    // files, name and result are still read below. An empty reference means there is nothing left
    // to report.
    const DownloadPtr download = m_downloadReference;
    if (!download)
        return;
    // Done before any end signal, so that a connected slot already finds operationInProgress()
    // false and the cancel flag cleared.
    setDownload(DownloadPtr());
    setCancelInProgress(false);
    const QVector<QString> downloaded = download->downloadedFiles();
    // Filled before the result is looked at, so queryProcessedFiles() also answers after a cancel
    // or an error.
    m_processedFiles = QStringList(downloaded.cbegin(), downloaded.cend());
    // Read from the local copy, because currentFileName() is already empty here.
    const QString name = fileNameFromUrl(download->currentFileUrl());
    switch (download->result()) {
    case CAbstractMediaDownload::ResultCancelled:
        emit operationCancelled();
        break;
    case CAbstractMediaDownload::ResultSuccess:
        emit operationFinished();
        break;
    case CAbstractMediaDownload::ResultNetworkError:
        emit operationErrorOccurred(mediaDownloadErrorMessage(MediaDownloadErrorTransmissionFailed, name));
        break;
    case CAbstractMediaDownload::ResultFileError:
        emit operationErrorOccurred(mediaDownloadErrorMessage(MediaDownloadErrorFileWriteFailed, name));
        break;
    default:
        break;
    }
}
