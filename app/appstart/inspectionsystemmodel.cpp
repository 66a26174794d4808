/*
 * Offers the systems found to QML as a flat list that views can only read. setSystems() exchanges
 * the list within a model reset, after which the views fetch rows through rowCount() and data(),
 * using the names from roleNames().
 */
#include "inspectionsystemmodel.h"

CInspectionSystemModel::CInspectionSystemModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int CInspectionSystemModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return m_systems.size();
}

QVariant CInspectionSystemModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and ends here too, so at() is never reached with a row outside
    // the list.
    if (index.row() < 0 || index.row() >= m_systems.size())
        return QVariant();
    const Ryn::CSystemConnectionInfo &system = m_systems.at(index.row());
    switch (role) {
    case DisplayRole:
        return system.displayName();
    case NetworkNameRole:
        return system.networkName();
    case FamilyNameRole:
        return system.familyName();
    case SerialNumberRole:
        return system.serialNumber();
    case SpectatorModeSupportedRole:
        return system.supportsSpectatorMode();
    default:
        return QVariant();
    }
}

Qt::ItemFlags CInspectionSystemModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CInspectionSystemModel::roleNames() const
{
    // QML delegates read the values by these names, so a renamed entry has to be renamed there as
    // well.
    return {{DisplayRole, "modelData_Display"},
            {NetworkNameRole, "modelData_NetworkName"},
            {FamilyNameRole, "modelData_FamilyName"},
            {SerialNumberRole, "modelData_SerialNumber"},
            {SpectatorModeSupportedRole, "modelData_SpectatorModeSupported"}};
}

void CInspectionSystemModel::setSystems(const QList<Ryn::CSystemConnectionInfo> &systems)
{
    // The reset is signalled even for an equal list; the comparison spares only the assignment.
    beginResetModel();
    if (systems != m_systems)
        m_systems = systems;
    endResetModel();
}
