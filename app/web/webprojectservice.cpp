/*
 * Shows the cloud's projects as a list model and follows projects uploaded from here until the web
 * has imported them. One timer asks for the project list while a screen wants it, the other for
 * the state of pending uploads. m_sessionBackup, keyed by project id, joins the two answers: a
 * status answer marks an entry as imported, and the next project list that brings the project as
 * new turns its waiting row into an ordinary one and drops the entry. The first list fills an
 * empty model, later ones change only the rows that differ.
 */
#include "webprojectservice.h"

#include "projectlistmodels.h"

#include "format/valueformatting.h"
#include "messages/errorcode.h"

#include <QLocale>
#include <QTimerEvent>

using Quelto::Web::ProjectInfo;
using Quelto::Web::QueltoWebApi;
using Quelto::Web::UploadStatusInfo;
using Roles = CProjectItemRolesModel::Roles;

// ---- CWebProjectListModel

CWebProjectListModel::CWebProjectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Dates and sizes in the form of the new language.
    followLanguage(this);
}

// The parent is ignored because the list is flat; flags() says that no row has children.
int CWebProjectListModel::rowCount(const QModelIndex &) const
{
    return m_rows.size();
}

QVariant CWebProjectListModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const ProjectInfo &info = m_rows.at(index.row());
    switch (role) {
    case Roles::RoleProjectName:
        return info.projectName();
    case Roles::RoleProjectSizeString:
        // As the camera's files: a small project reads "< 0.1 MB", not "0 MB".
        return formatFileSize(qint64(info.diskUsage()));
    case Roles::RoleProjectCreationDateString:
        // Converted to local time for display only; RoleProjectCreationDate returns the stored
        // value.
        return QLocale().toString(info.creationDate().toLocalTime(), QLocale::ShortFormat);
    case Roles::RoleProjectSize:
        return QVariant::fromValue<quint64>(info.diskUsage());
    case Roles::RoleProjectCreationDate:
        return info.creationDate();
    case Roles::RoleIsImportedByWeb:
        return info.isImportedByWeb();
    default:
        return QVariant();
    }
}

bool CWebProjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    // A reference into m_rows, so the setters below change the stored row and not a copy.
    ProjectInfo &info = m_rows[index.row()];
    // The role announced as changed. Views know only the formatted size and date from roleNames(),
    // so a new raw value has to be announced under its string role or they would keep the old
    // text.
    int shownRole = role;
    switch (role) {
    case Roles::RoleProjectName:
        info.setProjectName(value.toString());
        break;
    case Roles::RoleProjectSize:
        info.setDiskUsage(value.toULongLong());
        shownRole = Roles::RoleProjectSizeString;
        break;
    case Roles::RoleProjectCreationDate:
        info.setCreationDateName(value.toDateTime());
        shownRole = Roles::RoleProjectCreationDateString;
        break;
    case Roles::RoleIsImportedByWeb:
        info.setIsImportedByWeb(value.toBool());
        break;
    case Roles::RoleProjectId:
        info.setProjectId(value.toString());
        break;
    case Roles::RoleProjectFolderName:
        info.setProjectFolderName(value.toString());
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {shownRole});
    return true;
}

bool CWebProjectListModel::insertRows(int row, int count, const QModelIndex &)
{
    if (row < 0 || row > m_rows.size() || count <= 0)
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // Inserting at the same place each time is enough, since the new rows are all alike.
    for (int i = 0; i < count; ++i)
        m_rows.insert(row, ProjectInfo());
    endInsertRows();
    return true;
}

bool CWebProjectListModel::removeRows(int row, int count, const QModelIndex &)
{
    // This also refuses the -1 that rowOfProjectId returns for an unknown id, so callers can pass
    // its result on unchecked.
    if (row < 0 || row >= m_rows.size() || count <= 0)
        return false;
    // A count past the end is cut: with 6 rows, row 3 and count 5 give min(8, 6) - 1 = 5, so rows
    // 3 to 5 go.
    const int last = qMin(row + count, m_rows.size()) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    // After each removal the next row moves up to the same place, so the position stays and only
    // the counter runs.
    for (int i = row; i <= last; ++i)
        m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags CWebProjectListModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CWebProjectListModel::roleNames() const
{
    return {
        {Roles::RoleProjectName, "modelData_ProjectName"},
        {Roles::RoleProjectSizeString, "modelData_ProjectSize"},
        {Roles::RoleProjectCreationDateString, "modelData_ProjectCreationDate"},
        {Roles::RoleIsImportedByWeb, "modelData_IsImportedByWeb"},
    };
}

void CWebProjectListModel::setProjectList(const QList<ProjectInfo> &list)
{
    beginResetModel();
    m_rows = list;
    endResetModel();
}

void CWebProjectListModel::insertProject(int row, const ProjectInfo &info)
{
    // Out-of-range rows are moved to the nearest end: with 4 rows, -1 becomes 0 and 9 becomes 4.
    // The bound has to be applied before beginInsertRows, which announces the row to the views.
    row = qBound(0, row, m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, info);
    endInsertRows();
}

QModelIndex CWebProjectListModel::indexOfProjectId(const QString &projectId) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).projectId() == projectId)
            return index(row, 0);
    }
    return QModelIndex();
}

int CWebProjectListModel::rowOfProjectId(const QString &projectId) const
{
    const QModelIndex found = indexOfProjectId(projectId);
    return found.isValid() ? found.row() : -1;
}

// The first match wins when several projects have the same name; an invalid index means none.
QModelIndex CWebProjectListModel::indexOfProjectName(const QString &projectName) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).projectName() == projectName)
            return index(row, 0);
    }
    return QModelIndex();
}

ProjectInfo CWebProjectListModel::projectAt(int row) const
{
    // Outside the list the result is a default ProjectInfo, not an error.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : ProjectInfo();
}

QSet<ProjectInfo> CWebProjectListModel::projectSet() const
{
    // A copy without the row order, in which equal entries fall together; later changes to the
    // model don't touch it.
    return QSet<ProjectInfo>(m_rows.cbegin(), m_rows.cend());
}

// ---- WebProjectService

WebProjectService::WebProjectService(QueltoWebApi *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_model(new CWebProjectListModel)
{
    if (!m_api)
        return;
    connect(m_api, &QueltoWebApi::projectInfoReceived, this, &WebProjectService::onProjectInfoReceived);
    connect(m_api, &QueltoWebApi::uploadStatusInfoReceived, this, &WebProjectService::onUploadStatusInfoReceived);
    connect(m_api, &QueltoWebApi::queryRemoteProjectsError, this, &WebProjectService::queryRemoteProjectsError);
}

WebProjectService::~WebProjectService()
{
    m_remoteQueryTimer.stop();
    m_uploadStatusTimer.stop();
    // The model was created without a parent, so nothing else in the object tree deletes it.
    delete m_model;
}

void WebProjectService::queryRemoteProjects()
{
    if (m_api)
        m_api->queryRemoteProjects();
}

void WebProjectService::startRemoteProjectsQuerying()
{
    // A list that came after the last screen had stopped asking is no answer to this one: the
    // first list from now on initialises the screen's.
    m_model->setProjectList({});
    if (!m_sessionBackup.empty())
        queryPendingUploadStatus();
    // The timer first fires after a whole interval, so the first query is sent by hand.
    queryRemoteProjects();
    m_remoteQueryTimer.start(RemoteQueryIntervalMs, this);
}

void WebProjectService::stopRemoteProjectsQuerying()
{
    // Only the list query ends here. The upload timer and m_sessionBackup go on, so pending
    // uploads are still followed with no screen open.
    m_remoteQueryTimer.stop();
    m_model->setProjectList({});
}

void WebProjectService::resetSessionBackup()
{
    m_sessionBackup.clear();
    m_uploadStatusTimer.stop();
}

void WebProjectService::projectUploadFinished(const ProjectInfo &info)
{
    // Has to come before the query, which takes its ids from this map. A repeated upload of the
    // same project replaces the older entry.
    m_sessionBackup[info.projectId()] = info;
    queryPendingUploadStatus();
    const QModelIndex row = m_model->indexOfProjectId(info.projectId());
    // The project was already listed, so its row goes back to waiting instead of appearing twice.
    if (row.isValid())
        m_model->setData(row, false, Roles::RoleIsImportedByWeb);
    else
        m_model->insertProject(0, info);
}

QStringList WebProjectService::pendingUploadIds() const
{
    QStringList ids;
    for (const auto &entry : m_sessionBackup) {
        if (!entry.second.isImportedByWeb())
            ids.append(entry.first);
    }
    return ids;
}

void WebProjectService::queryPendingUploadStatus()
{
    const QStringList ids = pendingUploadIds();
    // With nothing pending no query is sent.
    if (!ids.isEmpty() && m_api)
        m_api->queryUploadProjectStatus(ids);
}

void WebProjectService::onProjectInfoReceived(const QList<ProjectInfo> &projectInfoList)
{
    // An empty model means that the first list is still awaited. While the cloud has no projects
    // and nothing is pending, each list takes this path and emits the signal again.
    if (m_model->rowCount() == 0) {
        m_model->setProjectList(projectInfoList);
        for (auto it = m_sessionBackup.begin(); it != m_sessionBackup.end();) {
            if (it->second.isImportedByWeb()) {
                // This list is taken over whole, so an imported upload needs no more following.
                // erase() returns the next entry, which is why the loop has no step of its own.
                it = m_sessionBackup.erase(it);
                continue;
            }
            // A pending upload must show as waiting whether or not the cloud already lists it, so
            // its row is marked or put on top.
            const QModelIndex row = m_model->indexOfProjectId(it->first);
            if (row.isValid())
                m_model->setData(row, false, Roles::RoleIsImportedByWeb);
            else
                m_model->insertProject(0, it->second);
            ++it;
        }
        emit webProjectListInitilized();
        return;
    }

    // Comparing sets leaves unchanged rows alone, so the views are not reset at each tick. With A
    // and B shown and B and C received, C is added and A removed. What counts as the same project
    // is decided by the equality and hash of ProjectInfo.
    const QSet<ProjectInfo> received(projectInfoList.cbegin(), projectInfoList.cend());
    const QSet<ProjectInfo> shown = m_model->projectSet();
    const QSet<ProjectInfo> added = received - shown;
    const QSet<ProjectInfo> removed = shown - received;
    for (const ProjectInfo &gone : removed) {
        // A row still waiting for its import stays while uploads are followed.
        if (gone.isImportedByWeb() || m_sessionBackup.empty())
            m_model->removeRows(m_model->rowOfProjectId(gone.projectId()), 1);
    }
    // An arrival whose upload is still pending matches neither branch and changes nothing; its
    // waiting row stays until a status answer marks the entry as imported.
    for (const ProjectInfo &arrived : added) {
        const auto entry = m_sessionBackup.find(arrived.projectId());
        if (entry == m_sessionBackup.end()) {
            m_model->insertProject(0, arrived);
        } else if (entry->second.isImportedByWeb()) {
            // The waiting row becomes the web's; its name and date stay as uploaded.
            const QModelIndex row = m_model->indexOfProjectId(arrived.projectId());
            m_sessionBackup.erase(entry);
            m_model->setData(row, true, Roles::RoleIsImportedByWeb);
            m_model->setData(row, QVariant::fromValue<quint64>(arrived.diskUsage()), Roles::RoleProjectSize);
        }
    }
}

void WebProjectService::onUploadStatusInfoReceived(const QList<UploadStatusInfo> &uploadsStatusInfoList)
{
    if (uploadsStatusInfoList.isEmpty()) {
        // The client answers a failed query with an empty list, and a project uploaded from here is
        // known to the web: the uploads stay followed and are asked about again at the next tick.
        if (!pendingUploadIds().isEmpty() && !m_uploadStatusTimer.isActive())
            m_uploadStatusTimer.start(UploadStatusIntervalMs, this);
        return;
    }
    bool pending = false;
    for (const UploadStatusInfo &item : uploadsStatusInfoList) {
        if (item.status == UploadStatusImported) {
            auto entry = m_sessionBackup.find(item.projectId);
            if (entry == m_sessionBackup.end())
                entry = m_sessionBackup.emplace(item.projectId, ProjectInfo()).first;
            // Only the entry is marked; the row changes in onProjectInfoReceived, where the disk
            // usage is known too.
            entry->second.setIsImportedByWeb(true);
        } else if (item.status == UploadStatusRemoved) {
            if (m_model->rowCount() > 0)
                m_model->removeRows(m_model->rowOfProjectId(item.projectId), 1);
            // Without its entry the project is no longer asked about.
            m_sessionBackup.erase(item.projectId);
        } else {
            pending = true;
        }
    }
    if (pending) {
        // A running timer is left alone, since starting it again would put off its next tick. One
        // unfinished upload in the answer is enough to keep it going.
        if (!m_uploadStatusTimer.isActive())
            m_uploadStatusTimer.start(UploadStatusIntervalMs, this);
    } else {
        m_uploadStatusTimer.stop();
    }
}

void WebProjectService::timerEvent(QTimerEvent *event)
{
    // Both timers repeat until stopped and arrive here, told apart by their ids; others are left
    // to QObject.
    if (event->timerId() == m_remoteQueryTimer.timerId())
        queryRemoteProjects();
    else if (event->timerId() == m_uploadStatusTimer.timerId())
        queryPendingUploadStatus();
    else
        QObject::timerEvent(event);
}
