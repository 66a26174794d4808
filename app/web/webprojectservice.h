#pragma once

#include "projectinfo.h"
#include "queltowebapi.h"
#include "webtypes.h"

#include <QAbstractListModel>
#include <QBasicTimer>
#include <QList>
#include <QSet>

#include <map>

// The user's cloud projects for QML, with the roles of the project lists (CProjectItemRolesModel).
// Names and dates are the web's; QML shows them as plain text.
class CWebProjectListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CWebProjectListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setProjectList(const QList<Quelto::Web::ProjectInfo> &list);
    void insertProject(int row, const Quelto::Web::ProjectInfo &info);
    QModelIndex indexOfProjectId(const QString &projectId) const;
    int rowOfProjectId(const QString &projectId) const;
    bool containsProjectId(const QString &projectId) const { return indexOfProjectId(projectId).isValid(); }
    // Exact, case-sensitive comparison.
    QModelIndex indexOfProjectName(const QString &projectName) const;
    // A default record for a row out of range.
    Quelto::Web::ProjectInfo projectAt(int row) const;
    QSet<Quelto::Web::ProjectInfo> projectSet() const;

private:
    QList<Quelto::Web::ProjectInfo> m_rows;
};

// Keeps the cloud project list current while the web main screen asks for it (every 20 s), and
// follows the projects uploaded from this tablet until the web has imported them (every 10 s).
// One for the run; GUI thread only.
class WebProjectService : public QObject
{
    Q_OBJECT

public:
    static constexpr int RemoteQueryIntervalMs = 20000;
    static constexpr int UploadStatusIntervalMs = 10000;
    // Upload states of the status answer.
    static constexpr int UploadStatusImported = 2;
    static constexpr int UploadStatusRemoved = 3;

    // Not owned; without it the service makes no calls.
    explicit WebProjectService(Quelto::Web::QueltoWebApi *api, QObject *parent = nullptr);
    ~WebProjectService() override;

    Q_INVOKABLE void queryRemoteProjects();

    CWebProjectListModel *webProjectListModel() const { return m_model; }
    void startRemoteProjectsQuerying();
    // Empties the model; the uploads followed and their timer stay.
    void stopRemoteProjectsQuerying();
    // A project this tablet has just uploaded (not yet imported by the web).
    void projectUploadFinished(const Quelto::Web::ProjectInfo &info);
    void queryPendingUploadStatus();
    // The ids followed for their import, in order.
    QStringList pendingUploadIds() const;
    bool uploadStatusQueryActive() const { return m_uploadStatusTimer.isActive(); }
    bool remoteQueryActive() const { return m_remoteQueryTimer.isActive(); }

public slots:
    void resetSessionBackup();
    void onProjectInfoReceived(const QList<Quelto::Web::ProjectInfo> &projectInfoList);
    void onUploadStatusInfoReceived(const QList<Quelto::Web::UploadStatusInfo> &uploadsStatusInfoList);

signals:
    void queryRemoteProjectsError(Quelto::Web::Error error);
    void webProjectListInitilized();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Quelto::Web::QueltoWebApi *m_api = nullptr;
    // The projects uploaded during this login that the web has not reported as imported, by id.
    std::map<QString, Quelto::Web::ProjectInfo> m_sessionBackup;
    CWebProjectListModel *m_model = nullptr;
    QBasicTimer m_remoteQueryTimer;
    QBasicTimer m_uploadStatusTimer;
};
