/*
 * Runs the update as a state machine on top of SoftwareUpdater. A request is accepted in one state
 * only; it moves the state first and then calls the updater, whose completion signals choose the
 * next state. The full path is Idle, CheckInProgress, UpdateAvailable, DownloadInProgress,
 * InstallReady, InstallLaunching. An error reported on the way waits in m_operationError until its
 * operation ends. Completion signals that arrive in another state are ignored, which is what
 * silences a cancelled operation.
 */
#include "updateservice.h"

#include "installerlauncher.h"
#include "softwareupdater.h"

UpdateService::UpdateService(SoftwareUpdater *updater, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
{
    // Registered under these names, the types can also travel through queued signal connections.
    qRegisterMetaType<UpdateError>("UpdateError");
    qRegisterMetaType<UpdateService::UpdateState>("UpdateService::UpdateState");
    connect(m_updater, &SoftwareUpdater::installerLaunched, this, &UpdateService::onInstallerLaunched);
    connect(m_updater, &SoftwareUpdater::updateDownloadProgress, this, &UpdateService::updateDownloadProgress);
    connect(m_updater, &SoftwareUpdater::updateCheckDone, this, &UpdateService::onUpdateCheckDone);
    connect(m_updater, &SoftwareUpdater::updateDownloadDone, this, &UpdateService::onUpdateDownloadDone);
    connect(m_updater, &SoftwareUpdater::updateAvailable, this, &UpdateService::onUpdaterUpdateAvailable);
    // Each error belongs to the operation running; it is reported with that operation's end.
    connect(m_updater, &SoftwareUpdater::updateErrorOccurred, this, &UpdateService::onUpdaterErrorOccurred);
}

QString UpdateService::updateVersion() const
{
    return m_updater->updateVersion();
}

bool UpdateService::serviceAvailable() const
{
    return m_updater->serviceAvailable();
}

void UpdateService::setState(UpdateState state)
{
    if (state == m_state)
        return;
    // Stored before the signal goes out, so a slot that reads the state or starts the next
    // operation finds the new one.
    m_state = state;
    emit updateStateChanged(state);
}

void UpdateService::syncVersion()
{
    // The version itself stays with the updater; m_announcedVersion only remembers what was last
    // announced, so several paths can call this and a change is still signalled once.
    const QString version = m_updater->updateVersion();
    if (version == m_announcedVersion)
        return;
    m_announcedVersion = version;
    emit updateVersionChanged();
}

UpdateError UpdateService::takeError(UpdateError fallback)
{
    // A download that ends without a package or a reported error becomes code 5 through its
    // fallback; a check passes UpdateErrorNone, so silence there counts as success.
    const UpdateError error = m_operationError != UpdateErrorNone ? m_operationError : fallback;
    m_operationError = UpdateErrorNone;
    return error;
}

void UpdateService::onUpdaterErrorOccurred(UpdateError error)
{
    switch (m_state) {
    case CheckInProgress:
    case InstallLaunching:
        // The first error is kept and later ones of the same operation are dropped.
        if (m_operationError == UpdateErrorNone)
            m_operationError = error;
        break;
    case DownloadInProgress:
        // Asked for a download without an update: the updater ends nothing, so nothing else would.
        if (error == UpdateErrorNoUpdateAvailable) {
            m_operationError = UpdateErrorNone;
            setState(Idle);
            emit updateErrorOccurred(error);
        } else if (m_operationError == UpdateErrorNone) {
            m_operationError = error;
        }
        break;
    // No operation runs in the remaining states, so an error that arrives there, such as a late
    // one from a cancelled check, is dropped.
    default:
        break;
    }
}

void UpdateService::onUpdaterUpdateAvailable()
{
    syncVersion();
    emit updateAvailable();
}

void UpdateService::startUpdateCheck()
{
    if (m_state != Idle)
        return;
    m_operationError = UpdateErrorNone;
    // The state has to change before the updater is called: a completion signal sent during the
    // call would otherwise find Idle and be ignored.
    setState(CheckInProgress);
    m_updater->startUpdateCheck();
    syncVersion();
}

void UpdateService::cancelUpdateCheck()
{
    if (m_state != CheckInProgress)
        return;
    m_operationError = UpdateErrorNone;
    setState(Idle);
    // Its completion signal arrives in Idle and is ignored.
    m_updater->cancelUpdateCheck();
}

void UpdateService::onUpdateCheckDone()
{
    if (m_state != CheckInProgress)
        return;
    syncVersion();
    // The error is looked at before the version, because a failed check can leave the version
    // empty too and would then pass for "no update".
    const UpdateError error = takeError(UpdateErrorNone);
    if (error != UpdateErrorNone) {
        setState(Idle);
        emit updateErrorOccurred(error);
    } else if (m_updater->updateVersion().isEmpty()) {
        setState(Idle);
        emit updateNotAvailable();
    } else {
        setState(UpdateAvailable);
    }
}

void UpdateService::startUpdateDownload()
{
    if (m_state != UpdateAvailable)
        return;
    m_operationError = UpdateErrorNone;
    setState(DownloadInProgress);
    m_updater->startUpdateDownload();
}

void UpdateService::cancelUpdateDownload()
{
    if (m_state != DownloadInProgress)
        return;
    m_operationError = UpdateErrorNone;
    // Idle comes first here as well, so a completion signal set off by the abort is ignored.
    // Another download then needs a new check, since it starts only from UpdateAvailable.
    setState(Idle);
    m_updater->cancelUpdateDownload();
}

void UpdateService::onUpdateDownloadDone()
{
    if (m_state != DownloadInProgress)
        return;
    syncVersion();
    // The package decides, not the errors: when there is one, an error stored on the way is
    // discarded.
    if (m_updater->hasInstallerFile()) {
        m_operationError = UpdateErrorNone;
        setState(InstallReady);
        return;
    }
    const UpdateError error = takeError(UpdateErrorDownload);
    setState(Idle);
    emit updateErrorOccurred(error);
}

void UpdateService::installUpdate()
{
    if (m_state != InstallReady)
        return;
    m_operationError = UpdateErrorNone;
    setState(InstallLaunching);
    // onInstallerLaunched may run within this call and settle the state, which is why the state is
    // tested again afterwards.
    m_updater->installUpdate();
    // Without a package the updater answers with an error alone, at once.
    if (m_state == InstallLaunching && !m_updater->hasInstallerFile()) {
        const UpdateError error = takeError(UpdateErrorFileIO);
        setState(Idle);
        emit updateErrorOccurred(error);
    }
}

QString UpdateService::installerFilePath() const
{
    return m_updater->installerFilePath();
}

bool UpdateService::installerMissing() const
{
    return m_updater->installerLauncher()->installerMissing();
}

void UpdateService::onInstallerLaunched(bool launched)
{
    if (m_state != InstallLaunching)
        return;
    // The state stays InstallLaunching, so no other operation can start while the program is being
    // asked to close.
    if (launched) {
        m_operationError = UpdateErrorNone;
        emit installerLaunched(true);
        emit requestApplicationClose();
    } else if (m_updater->hasInstallerFile()) {
        // The installer refused or did not start: the package stays and can be offered again.
        m_operationError = UpdateErrorNone;
        // Set before the signal, so a slot that calls installUpdate again at once is accepted.
        setState(InstallReady);
        emit installerLaunched(false);
    } else {
        // Gone or changed since the download: nothing to offer any more.
        const UpdateError error = takeError(UpdateErrorFileIO);
        setState(Idle);
        emit updateErrorOccurred(error);
    }
}
