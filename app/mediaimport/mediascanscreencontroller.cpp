/*
 * Runs the media scan screen: folder choice, scan start and cancel, and the checked list of found
 * files. A folder change clears the old results and works out again whether a scan may start.
 * startScan gets a run from the import service, and the run's finished signal leads to
 * onScanFinished, which fills the list model, the destinations and the exists-already flags.
 * Destinations and flags are indexed by model row, so they have to change together with the model.
 * The query methods join them with the selected rows.
 */
#include "mediascanscreencontroller.h"

#include "filelistselectionmodel.h"
#include "mediaimportservice.h"
#include "mediascan.h"
#include "messages/errorcode.h"
#include "runtime/appruntimedata.h"
#include "surveyproject.h"
#include "translator.h"

const QString CMediaScanScreenController::TranslationContext =
    QStringLiteral("Halvorstead.Peerscope.App.MediaScanScreenController");

namespace {

struct TextEntry
{
    const char *key;
    const char *defaultText;
};

// translation-table: Txt Halvorstead.Peerscope.App.MediaScanScreenController
const TextEntry ScanTexts[] = {
    {"DuplicatesFound",
     "The scan returned one or more files with the same name.\n"
     "Please narrow down the search folder to avoid this and try again."},
    {"NoMediaFound", "No media to import found."},
};

// The values index ScanTexts, so both must keep the same order.
enum ScanText { DuplicatesFound, NoMediaFound };

QString scanText(ScanText which)
{
    const QString key = QString::fromLatin1(ScanTexts[which].key);
    const QString defaultText = QString::fromUtf8(ScanTexts[which].defaultText);
    // Without a translator the built-in default text is shown.
    if (const Quelto::Translation::CTranslator *translator = messageTranslator())
        return translator->txt(CMediaScanScreenController::TranslationContext, key, defaultText);
    return defaultText;
}

} // namespace

CMediaScanScreenController::CMediaScanScreenController(QObject *parent)
    : CMediaScanScreenController(CServiceRegistry::current(), parent)
{
}

// The model gets no parent, so the destructor has to delete it. The service pointers may be null
// and are checked before each use.
CMediaScanScreenController::CMediaScanScreenController(const CServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_model(new CFileListSelectionModel)
{
    connect(m_model, &CFileListSelectionModel::selectionCountChanged, this,
            &CMediaScanScreenController::selectionCountChanged);
    updateScanPossible();
    updateScanResultText(false);
    // The text is stored already translated, so a language change has to build it again from the
    // remembered outcome.
    followLanguage(this, [this] { updateScanResultText(m_duplicatesFound); });
}

CMediaScanScreenController::~CMediaScanScreenController()
{
    // A scan still running is cancelled; its result would have nowhere to go.
    if (m_scan) {
        // Disconnected before the cancel, so that the finished signal it leads to cannot reach an
        // object being destroyed.
        m_scan->disconnect(this);
        m_scan->cancel();
    }
    delete m_model;
}

bool CMediaScanScreenController::operationInProgress() const
{
    // A run reports NotAvailable until its result arrives, so that value together with a held run
    // means the scan is still going.
    return m_scan && m_scan->result() == CMediaScan::NotAvailable;
}

int CMediaScanScreenController::selectionCount() const
{
    return m_model->selectionCount();
}

QAbstractListModel *CMediaScanScreenController::selectionModel() const
{
    return m_model;
}

// Shared by the three folder setters; field is the member to change and changed is its notify
// signal. Setting the same folder again keeps the results. The text is updated last because it
// depends on m_destFiles, which clearResults empties.
void CMediaScanScreenController::setFolder(QString &field, const QString &folder,
                                           void (CMediaScanScreenController::*changed)())
{
    if (field == folder)
        return;
    field = folder;
    emit(this->*changed)();
    clearResults();
    updateScanPossible();
    updateScanResultText(false);
}

void CMediaScanScreenController::setSearchFolder(const QString &folder)
{
    setFolder(m_searchFolder, folder, &CMediaScanScreenController::searchFolderChanged);
}

void CMediaScanScreenController::setPhotoFolder(const QString &folder)
{
    setFolder(m_photoFolder, folder, &CMediaScanScreenController::photoFolderChanged);
}

void CMediaScanScreenController::setVideoFolder(const QString &folder)
{
    setFolder(m_videoFolder, folder, &CMediaScanScreenController::videoFolderChanged);
}

void CMediaScanScreenController::clearResults()
{
    m_destFiles.clear();
    m_foundFileStates.clear();
    m_model->clearFileList();
}

void CMediaScanScreenController::updateScanPossible()
{
    // With a project open the destinations come from its media files, so the search folder alone
    // is enough. Otherwise all three folders are needed.
    const bool projectSelected = m_services.appRuntimeData && m_services.appRuntimeData->projectSelected();
    const bool possible = projectSelected
        ? !m_searchFolder.isEmpty()
        : !m_searchFolder.isEmpty() && !m_photoFolder.isEmpty() && !m_videoFolder.isEmpty();
    if (possible == m_scanPossible)
        return;
    m_scanPossible = possible;
    emit scanPossibleChanged();
}

void CMediaScanScreenController::updateScanResultText(bool duplicates)
{
    // Stored before the early return below, so the outcome is remembered even when the text stays
    // the same. The text is empty only when there are destinations and no duplicates.
    m_duplicatesFound = duplicates;
    QString text;
    if (duplicates)
        text = scanText(DuplicatesFound);
    else if (m_destFiles.isEmpty())
        text = scanText(NoMediaFound);
    if (text == m_scanResultText)
        return;
    m_scanResultText = text;
    emit scanResultTextChanged();
}

void CMediaScanScreenController::setCancelInProgress(bool inProgress)
{
    if (inProgress == m_cancelInProgress)
        return;
    m_cancelInProgress = inProgress;
    emit cancelInProgressChanged();
}

bool CMediaScanScreenController::startScan()
{
    if (!m_scanPossible || operationInProgress() || !m_services.mediaImportService)
        return false;
    std::shared_ptr<CMediaScan> scan;
    CAppRuntimeData *runtimeData = m_services.appRuntimeData;
    if (runtimeData && runtimeData->projectSelected()) {
        // Matching mode: each found file is paired with the project file of the same name, so the
        // photo and video folders are not used.
        const QStringList matchFiles =
            projectMediaFilePaths(runtimeData->currentProject(), runtimeData->currentProjectPath());
        scan = m_services.mediaImportService->startScan(m_searchFolder, matchFiles);
    } else {
        scan = m_services.mediaImportService->startScan(m_searchFolder, m_photoFolder, m_videoFolder);
    }
    // If the service gives no run, the results already on screen stay untouched.
    if (!scan)
        return false;
    // Only one run is held at a time; the old one is disconnected before the new one takes its
    // place.
    releaseScan();
    m_scan = scan;
    connect(m_scan.get(), &CMediaScan::finished, this, &CMediaScanScreenController::onScanFinished);
    // Emitted once m_scan is set, because operationInProgress is worked out from it.
    emit operationInProgressChanged();
    clearResults();
    return true;
}

void CMediaScanScreenController::cancelScan()
{
    // A second request while one is pending does nothing. The flag is reset in onScanFinished,
    // when the run has reported its end.
    if (!operationInProgress() || m_cancelInProgress)
        return;
    // Set here, so the screen can hold its cancel button until the scan has stopped.
    setCancelInProgress(true);
    m_scan->cancel();
}

void CMediaScanScreenController::releaseScan()
{
    if (m_scan)
        m_scan->disconnect(this);
    m_scan.reset();
}

void CMediaScanScreenController::selectAll()
{
    m_model->selectAll();
}

void CMediaScanScreenController::selectNone()
{
    m_model->selectNone();
}

void CMediaScanScreenController::onScanFinished()
{
    // This copy keeps the run alive: releaseScan drops the member, but the result and lists are
    // still read below.
    const std::shared_ptr<CMediaScan> scan = m_scan;
    // Accepts only the signal of the current run. A direct call has no sender and is ignored too.
    if (!scan || sender() != scan.get())
        return;
    // Released before the signal, so that a listener reading operationInProgress already gets
    // false.
    releaseScan();
    emit operationInProgressChanged();
    setCancelInProgress(false);
    m_destFiles.clear();

    CMediaScan::Result result = scan->result();
    // The three lists are read by row; lists that do not line up would send files astray.
    if (result == CMediaScan::Success
        && (scan->destFiles().size() != scan->foundFiles().size()
            || scan->foundFileStates().size() != scan->foundFiles().size()))
        result = CMediaScan::Cancelled;
    switch (result) {
    case CMediaScan::Success: {
        m_foundFileStates = scan->foundFileStates();
        QSet<int> rowsToSelect;
        // Selects the files whose destination is still free. Flags of false, true, false select
        // rows 0 and 2, leaving out the file that would replace an existing one.
        for (int row = 0; row < m_foundFileStates.size(); ++row) {
            if (!m_foundFileStates.at(row))
                rowsToSelect.insert(row);
        }
        // Destinations and flags are in place before the model changes, so a listener that queries
        // during the update finds entries for the new rows. The rows are selected after the list
        // is set because they refer to it.
        m_destFiles = scan->destFiles();
        m_model->setFileList(scan->foundFiles());
        m_model->setSelectedRows(rowsToSelect);
        updateScanResultText(false);
        break;
    }
    case CMediaScan::FailedDuplicatesFound:
        m_foundFileStates.clear();
        m_model->clearFileList();
        updateScanResultText(true);
        break;
    // Cancelled scans and those with uneven lists end here. m_destFiles was emptied above, so the
    // text becomes the one for no media found.
    default:
        m_foundFileStates.clear();
        m_model->clearFileList();
        updateScanResultText(false);
        break;
    }
}

QStringList CMediaScanScreenController::querySourceFiles() const
{
    return m_model->selectedFiles();
}

QStringList CMediaScanScreenController::queryDestFiles() const
{
    QStringList files;
    // Follows the model's selection order, which need not be ascending: rows 2, 0 give the third
    // destination, then the first.
    for (int row : m_model->selectedRowOrder()) {
        if (row >= 0 && row < m_destFiles.size())
            files.append(m_destFiles.at(row));
    }
    return files;
}

QStringList CMediaScanScreenController::queryOverwriteableFiles() const
{
    // Holds only the selected destinations that exist already, so it can be shorter than
    // queryDestFiles. With flags false, true, true and rows 0 and 2 selected, it holds just the
    // third destination.
    QStringList files;
    for (int row : m_model->selectedRowOrder()) {
        if (row >= 0 && row < m_destFiles.size() && row < m_foundFileStates.size() && m_foundFileStates.at(row))
            files.append(m_destFiles.at(row));
    }
    return files;
}
