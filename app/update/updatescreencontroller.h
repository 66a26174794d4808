#pragma once

#include "updateerror.h"
#include "updateservice.h"

#include <QObject>
#include <QPointer>
#include <QString>

// The update screen's controller: the service's state under screen names, the download's progress in
// percent and the service's errors as finished, translated messages. QML creates it and hands it the
// service once.
class CUpdateScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int updateProgress READ updateProgress NOTIFY updateProgressChanged)
    // False while the server has not said how large the download is; the percentage is 0 then.
    Q_PROPERTY(bool updateProgressKnown READ updateProgressKnown NOTIFY updateProgressChanged)
    Q_PROPERTY(UpdateService *updateService READ updateService WRITE setUpdateService NOTIFY updateServiceChanged)
    Q_PROPERTY(UpdateState updateState READ updateState NOTIFY updateStateChanged)

public:
    enum UpdateState {
        UpdateStateIdle = UpdateService::Idle,
        UpdateStateCheckInProgress = UpdateService::CheckInProgress,
        UpdateStateUpdateAvailable = UpdateService::UpdateAvailable,
        UpdateStateDownloadInProgress = UpdateService::DownloadInProgress,
        UpdateStateInstallReady = UpdateService::InstallReady,
        UpdateStateInstallLaunching = UpdateService::InstallLaunching
    };
    Q_ENUM(UpdateState)

    explicit CUpdateScreenController(QObject *parent = nullptr);

    int updateProgress() const { return m_updateProgress; }
    bool updateProgressKnown() const { return m_updateProgressKnown; }
    UpdateService *updateService() const { return m_updateService; }
    void setUpdateService(UpdateService *service);
    // UpdateStateIdle while no service is set.
    UpdateState updateState() const;

    Q_INVOKABLE void startUpdateCheck();
    Q_INVOKABLE void cancelUpdateCheck();
    Q_INVOKABLE void startUpdateDownload();
    Q_INVOKABLE void cancelUpdateDownload();
    Q_INVOKABLE void installUpdate();

signals:
    void updateServiceChanged();
    void updateProgressChanged();
    void updateErrorOccurred(QString errorMessage);
    void updateStateChanged();
    void updateNotAvailable();

public slots:
    void onUpdateErrorOccurred(UpdateError error);
    void onUpdateDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onInstallerLaunched(bool launched);

private slots:
    void onServiceStateChanged(UpdateService::UpdateState state);

private:
    void setProgress(int percent, bool known);

    int m_updateProgress = 0;
    bool m_updateProgressKnown = true;
    QPointer<UpdateService> m_updateService;
};
