#pragma once

#include "runtime/projectpointers.h"
#include "projecttypes.h"
#include "services/serviceregistry.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>

class CInspectionSystemModel;

namespace Ryn {
namespace Communication {
class CSessionManager;
}
} // namespace Ryn

// The start screen's logic: the systems in range, connecting to one as controller or spectator,
// closing the open project when the system goes offline, and leaving the application.
class CStartScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *inspectionSystemModel READ inspectionSystemModel CONSTANT)
    Q_PROPERTY(ConnectionMode connectionMode READ connectionMode NOTIFY connectionModeChanged)
    Q_PROPERTY(bool networkScanEnabled READ networkScanEnabled WRITE setNetworkScanEnabled NOTIFY networkScanEnabledChanged)
    Q_PROPERTY(bool wifiAccessRestricted READ wifiAccessRestricted NOTIFY wifiAccessRestrictedChanged)
    Q_PROPERTY(bool allFilesAccessRestricted READ allFilesAccessRestricted NOTIFY allFilesAccessRestrictedChanged)
    Q_PROPERTY(bool permissionAccessLocation READ permissionAccessLocation NOTIFY permissionAccessLocationChanged)
    Q_PROPERTY(bool permissionWriteExternalStorage READ permissionWriteExternalStorage
                   NOTIFY permissionWriteExternalStorageChanged)
    Q_PROPERTY(bool mediaImportSupported READ mediaImportSupported CONSTANT)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    Q_PROPERTY(QString vendorName READ vendorName CONSTANT)
    Q_PROPERTY(QString vendorIcon READ vendorIcon CONSTANT)

public:
    enum ConnectionMode {
        ConnectionModeNone = 0,
        ConnectionModeControl = 1,
        ConnectionModeSpectator = 2
    };
    Q_ENUM(ConnectionMode)

    // With the systems library's session manager and the installed service registry, as QML creates it.
    explicit CStartScreenController(QObject *parent = nullptr);
    // Uses the project service, the runtime data and the way out of the given registry.
    CStartScreenController(const CServiceRegistry &services, Ryn::Communication::CSessionManager *sessionManager,
                           QObject *parent = nullptr);
    ~CStartScreenController() override;

    QAbstractListModel *inspectionSystemModel() const;
    ConnectionMode connectionMode() const { return m_connectionMode; }
    bool networkScanEnabled() const;
    void setNetworkScanEnabled(bool enabled);
    bool wifiAccessRestricted() const;
    bool allFilesAccessRestricted() const;
    bool permissionAccessLocation() const;
    bool permissionWriteExternalStorage() const;
    bool mediaImportSupported() const { return true; }
    bool processing() const { return m_processing; }
    QString vendorName() const;
    QString vendorIcon() const;

    Q_INVOKABLE void connectToSystem(const QString &name, bool spectatorMode);
    Q_INVOKABLE void disconnectFromSystem();
    Q_INVOKABLE void openLocationSettings();
    Q_INVOKABLE void openManageAllFilesSettings();
    Q_INVOKABLE void closeProject();
    Q_INVOKABLE void terminateApp();
    // The screen-table key of the inspection screen for a system of that type; empty when its
    // family has no screen.
    Q_INVOKABLE QString inspectionScreenKey(int systemType) const;

signals:
    void processingChanged();
    void connectionModeChanged();
    void networkScanEnabledChanged();
    void wifiAccessRestrictedChanged();
    void allFilesAccessRestrictedChanged();
    void permissionAccessLocationChanged();
    void permissionWriteExternalStorageChanged();

public slots:
    void updateInspectionSystemModel();
    void onSessionManagerStateChanged();
    void onProjectClosed(uint taskId, SurveyProjectPtr project, ProjectTypes::ProjectError error);

private:
    void setConnectionMode(ConnectionMode mode);
    void setProcessing(bool processing);

    CInspectionSystemModel *m_model;
    uint m_pendingTaskId = 0;
    ConnectionMode m_connectionMode = ConnectionModeNone;
    bool m_processing = false;

    CServiceRegistry m_services;
    QPointer<Ryn::Communication::CSessionManager> m_sessionManager;
};
