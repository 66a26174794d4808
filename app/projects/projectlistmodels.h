#pragma once

#include "projectserviceworker.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QVector>

// The roles of the project lists, the local one here and the cloud one of the web exchange
// (published to QML as ProjectItemRoles).
class CProjectItemRolesModel
{
    Q_GADGET

public:
    enum Roles {
        RoleProjectName = Qt::UserRole,
        RoleProjectSizeString = Qt::UserRole + 1,
        RoleProjectCreationDateString = Qt::UserRole + 2,
        RoleProjectSize = Qt::UserRole + 3,
        RoleProjectCreationDate = Qt::UserRole + 4,
        RoleIsImportedByWeb = Qt::UserRole + 5,
        RoleProjectId = Qt::UserRole + 6,
        RoleProjectFolderName = Qt::UserRole + 7,
    };
    Q_ENUM(Roles)

    CProjectItemRolesModel() = delete;
};

// The local projects, one row per entry of the project service's list.
class CProjectListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CProjectListModel(QObject *parent = nullptr);

    void setProjectList(const QVector<CProjectListEntry> &list);
    const QVector<CProjectListEntry> &projectList() const { return m_rows; }
    // The row of the entry with that folder, -1 when there is none.
    int rowOfFolder(const QString &folderPath) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "...", "<n> kB" with "." as decimal point, or "<n> MB" in the locale's integer format.
    static QString sizeText(qint64 bytes);

private:
    QVector<CProjectListEntry> m_rows;
};

// Sorts and filters a project list model by the project item roles.
class CProjectFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit CProjectFilterProxyModel(QObject *parent = nullptr);

    // The same role again reverses the order; another role sorts ascending.
    Q_INVOKABLE void setSortFilterRole(int role);
    // Keeps the projects whose name contains the text, ignoring case.
    Q_INVOKABLE void setFilterString(const QString &text);

    bool ascending() const { return m_ascending; }

private:
    bool m_ascending = true;
};
