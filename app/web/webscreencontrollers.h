#pragma once

#include "projectinfo.h"
#include "projectserviceworker.h"
#include "queltowebapi.h"
#include "webtypes.h"

#include "projectlistmodels.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVector>

#include <memory>

class CProjectService;
class CWebProjectListModel;
class WebProjectService;

// The login screen's view of the cloud client's login status.
class CWebLoginScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoginStatus loginStatus READ loginStatus NOTIFY loginStatusChanged)

public:
    // The first three are the cloud client's; Expired is for QML and never reported.
    enum LoginStatus {
        LoginStatusLoggedIn = 0,
        LoginStatusLoggingIn = 1,
        LoginStatusLoggedOut = 2,
        LoginStatusExpired = 3,
    };
    Q_ENUM(LoginStatus)

    explicit CWebLoginScreenController(QObject *parent = nullptr);

    LoginStatus loginStatus() const;

    // After a successful login: remembers the user name and password (the password only ever in
    // protected form) or forgets both, and stores the settings at once.
    Q_INVOKABLE void storeLogin(const QString &userName, const QString &password, bool remember);
    // The cloud web host's start page, where accounts are made.
    Q_INVOKABLE QString createAccountUrl() const;

signals:
    void loginStatusChanged();

private:
    Quelto::Web::QueltoWebApi *m_api = nullptr;
};

// The web main screen: the local and the cloud projects side by side, sorted and filtered, the
// selection in each, and whether an upload or a download may start.
class CWebMainScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *localProjectListProxyModel READ localProjectListProxyModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *webProjectListProxyModel READ webProjectListProxyModel CONSTANT)
    Q_PROPERTY(int localProjectProxyIndex READ localProjectProxyIndex WRITE setLocalProjectProxyIndex NOTIFY
                   localProjectProxyIndexChanged)
    Q_PROPERTY(int webProjectProxyIndex READ webProjectProxyIndex WRITE setWebProjectProxyIndex NOTIFY
                   webProjectProxyIndexChanged)
    Q_PROPERTY(bool loadingLocalProjectList READ loadingLocalProjectList NOTIFY loadingLocalProjectListChanged)
    Q_PROPERTY(bool loadingWebProjectList READ loadingWebProjectList NOTIFY loadingWebProjectListChanged)
    Q_PROPERTY(QObject *webProjectService READ webProjectService WRITE setWebProjectService)
    Q_PROPERTY(QObject *projectService READ projectService WRITE setProjectService)

public:
    explicit CWebMainScreenController(QObject *parent = nullptr);
    ~CWebMainScreenController() override;

    QAbstractItemModel *localProjectListProxyModel() const { return m_localProxy; }
    QAbstractItemModel *webProjectListProxyModel() const { return m_webProxy; }
    int localProjectProxyIndex() const { return m_localProjectProxyIndex; }
    void setLocalProjectProxyIndex(int index);
    int webProjectProxyIndex() const { return m_webProjectProxyIndex; }
    void setWebProjectProxyIndex(int index);
    bool loadingLocalProjectList() const;
    bool loadingWebProjectList() const { return m_loadingWebProjectList; }
    QObject *webProjectService() const;
    void setWebProjectService(QObject *service);
    QObject *projectService() const;
    void setProjectService(QObject *service);
    bool hasPendingUpload() const { return bool(m_pendingUpload); }

    Q_INVOKABLE void downloadProject();
    Q_INVOKABLE void uploadProject(bool reuploadCheck = false);
    Q_INVOKABLE void handleProjectUploadFinished();
    Q_INVOKABLE void releasePendingUpload();
    Q_INVOKABLE void startRemoteProjectsQuerying();
    Q_INVOKABLE void changeLocalProjectsFilterRole(int role);
    Q_INVOKABLE void changeWebProjectsFilterRole(int role);

public slots:
    void updateProjectList();
    void setWebProjectList();
    void onQueryRemoteProjectsError(Quelto::Web::Error error);

signals:
    void localProjectProxyIndexChanged();
    void webProjectProxyIndexChanged();
    void downloadInitiated(QString projectDownloadId, QString projectDownloadName);
    void loadingLocalProjectListChanged();
    void loadingWebProjectListChanged();
    void uploadInitiated(QUuid projectId, QString projectUploadName, QString projectUploadPath,
                         QDateTime projectUploadCreationDate);
    void downloadFailWebImportPending(QString projectDownloadName);
    void reuploadProject();
    void queryRemoteProjectsError(QString errorMessage);
    void uploadWebImportPendingProjectFail(QString projectUploadName);
    void uploadedProjectNameTaken(QString projectName);

private:
    static int sourceRow(const CProjectFilterProxyModel *proxy, int proxyRow);
    // Sorts by role and keeps the selected source row selected.
    static void resortKeepingSelection(CProjectFilterProxyModel *proxy, int role, int &proxyIndex);

    QVector<CProjectListEntry> m_localProjectList;
    std::unique_ptr<Quelto::Web::ProjectInfo> m_pendingUpload;
    CProjectListModel *m_localModel = nullptr;
    CWebProjectListModel *m_webModel = nullptr;
    CProjectFilterProxyModel *m_localProxy = nullptr;
    CProjectFilterProxyModel *m_webProxy = nullptr;
    int m_localProjectProxyIndex = -1;
    int m_webProjectProxyIndex = -1;
    bool m_loadingWebProjectList = true;
    QPointer<WebProjectService> m_webProjectService;
    QPointer<CProjectService> m_projectService;
};
