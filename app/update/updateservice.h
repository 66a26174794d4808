#pragma once

#include "updateerror.h"

#include <QObject>
#include <QString>

class SoftwareUpdater;

// The update as the user interface sees it: the software updater's operations and completion
// signals turned into six states. Lives for the whole run; GUI thread only.
//
// A check that fails ends in Idle with its error, never as "no update"; a download that fails ends in
// Idle with the updater's own error (5 for the transfer, 6 for the file); an installer that does not
// start leaves the package ready to be offered again (installerLaunched(false)), and a package that is
// gone or changed ends in Idle with error 6.
class UpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(UpdateState updateState READ updateState NOTIFY updateStateChanged)
    Q_PROPERTY(QString updateVersion READ updateVersion NOTIFY updateVersionChanged)
    Q_PROPERTY(bool serviceAvailable READ serviceAvailable CONSTANT)

public:
    enum UpdateState {
        Idle = 0,
        CheckInProgress = 1,
        UpdateAvailable = 2,
        DownloadInProgress = 3,
        InstallReady = 4,
        InstallLaunching = 5
    };
    Q_ENUM(UpdateState)

    // updater: not owned; outlives this service.
    explicit UpdateService(SoftwareUpdater *updater, QObject *parent = nullptr);

    UpdateState updateState() const { return m_state; }
    // The newer version the last check found; empty when none or once it is downloaded.
    QString updateVersion() const;
    bool serviceAvailable() const;
    // The downloaded package; empty when there is none.
    QString installerFilePath() const;
    // After installerLaunched(false): nothing on this machine can install the package.
    bool installerMissing() const;

    Q_INVOKABLE void startUpdateCheck();
    void cancelUpdateCheck();
    void startUpdateDownload();
    void cancelUpdateDownload();
    void installUpdate();

signals:
    // The installer runs: the program should end.
    void requestApplicationClose();
    void updateDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void updateErrorOccurred(UpdateError error);
    void updateStateChanged(UpdateService::UpdateState state);
    void updateVersionChanged();
    void updateAvailable();
    // A check that worked found nothing newer.
    void updateNotAvailable();
    // The answer of the installer to installUpdate(); false with the package still ready to install.
    void installerLaunched(bool launched);

public slots:
    void onUpdateCheckDone();
    void onUpdateDownloadDone();
    void onInstallerLaunched(bool launched);

private slots:
    void onUpdaterErrorOccurred(UpdateError error);
    void onUpdaterUpdateAvailable();

private:
    void setState(UpdateState state);
    void syncVersion();
    // The first error of the running operation, or fallback when there was none; clears it.
    UpdateError takeError(UpdateError fallback);

    SoftwareUpdater *m_updater;
    UpdateState m_state = Idle;
    UpdateError m_operationError = UpdateErrorNone;
    QString m_announcedVersion;
};
