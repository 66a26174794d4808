/*
 * Stands between the update screen and the service held in m_updateService. Calls from QML pass
 * straight down and do nothing while no service is set. The service's signals come back up, with
 * byte counts turned into a percentage and error codes into text. The state is not stored here but
 * read from the service each time, so updateStateChanged only tells QML to read it again.
 */
#include "updatescreencontroller.h"

#include "softwareupdater.h"

#include "messages/messagetables.h"
#include "translator.h"

#include <QDir>

CUpdateScreenController::CUpdateScreenController(QObject *parent)
    : QObject(parent)
{
}

void CUpdateScreenController::setUpdateService(UpdateService *service)
{
    // Cuts the former service's signals to this object; without it, setting the same service twice
    // would deliver each signal twice.
    if (m_updateService)
        m_updateService->disconnect(this);
    m_updateService = service;
    if (service) {
        connect(service, &UpdateService::updateDownloadProgress, this,
                &CUpdateScreenController::onUpdateDownloadProgress);
        connect(service, &UpdateService::updateErrorOccurred, this, &CUpdateScreenController::onUpdateErrorOccurred);
        connect(service, &UpdateService::updateStateChanged, this, &CUpdateScreenController::onServiceStateChanged);
        connect(service, &UpdateService::updateNotAvailable, this, &CUpdateScreenController::updateNotAvailable);
        connect(service, &UpdateService::installerLaunched, this, &CUpdateScreenController::onInstallerLaunched);
    }
    emit updateServiceChanged();
    // The state comes from the service, so exchanging the service can change it too.
    emit updateStateChanged();
}

CUpdateScreenController::UpdateState CUpdateScreenController::updateState() const
{
    // The cast holds because each value of this enum is defined by its counterpart in
    // UpdateService.
    return m_updateService ? UpdateState(m_updateService->updateState()) : UpdateStateIdle;
}

void CUpdateScreenController::startUpdateCheck()
{
    if (m_updateService)
        m_updateService->startUpdateCheck();
}

void CUpdateScreenController::cancelUpdateCheck()
{
    if (m_updateService)
        m_updateService->cancelUpdateCheck();
}

void CUpdateScreenController::startUpdateDownload()
{
    if (m_updateService)
        m_updateService->startUpdateDownload();
}

void CUpdateScreenController::cancelUpdateDownload()
{
    if (m_updateService)
        m_updateService->cancelUpdateDownload();
}

void CUpdateScreenController::installUpdate()
{
    if (m_updateService)
        m_updateService->installUpdate();
}

void CUpdateScreenController::setProgress(int percent, bool known)
{
    // Successive byte counts can give the same percentage; QML is notified only when something it
    // shows has changed.
    if (percent == m_updateProgress && known == m_updateProgressKnown)
        return;
    m_updateProgress = percent;
    m_updateProgressKnown = known;
    emit updateProgressChanged();
}

void CUpdateScreenController::onUpdateDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // Without a total (-1, or 0) there is no percentage to give.
    setProgress(SoftwareUpdater::progressPercent(bytesReceived, bytesTotal), bytesTotal > 0);
}

void CUpdateScreenController::onUpdateErrorOccurred(UpdateError error)
{
    // The percentage falls back to 0, while the flag for a known total stays as it was.
    setProgress(0, m_updateProgressKnown);
    emit updateErrorOccurred(softwareUpdateErrorMessage(error));
}

void CUpdateScreenController::onInstallerLaunched(bool launched)
{
    if (launched)
        return;
    // The service is back in InstallReady when it reports false, so the package's path can still
    // be read here.
    if (m_updateService && m_updateService->installerMissing()) {
        // Said with where the package lies, so it can be installed by other means.
        QString message = softwareUpdateErrorMessage(UpdateErrorNoInstaller);
        Quelto::Translation::CTranslator::processParameters(
            message, {QDir::toNativeSeparators(m_updateService->installerFilePath())});
        emit updateErrorOccurred(message);
        return;
    }
    emit updateErrorOccurred(softwareUpdateErrorMessage(UpdateErrorInstallerNotStarted));
}

void CUpdateScreenController::onServiceStateChanged(UpdateService::UpdateState state)
{
    // A new download starts from nothing, not from where the last one stopped.
    if (state == UpdateService::DownloadInProgress)
        setProgress(0, true);
    // Sent after the reset, so a screen reacting to the download state already reads 0 percent.
    emit updateStateChanged();
}
