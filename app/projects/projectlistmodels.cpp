/*
 * Feeds the project list to QML and orders it. The source model holds a copy of the entries and
 * turns them into role values: formatted texts for display, and a raw size and date for comparing.
 * The proxy on top of it sorts by one role and filters by name. Row numbers of the two therefore
 * differ, and a project is recognised across updates by its folder path, not by its row.
 */
#include "projectlistmodels.h"

#include "messages/errorcode.h"

#include <QLocale>

CProjectListModel::CProjectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Dates and sizes in the form of the new language.
    followLanguage(this);
}

// Compares the folders position by position. The same folders in the same order give only
// dataChanged, so a new size does not reset the views; an added, removed or moved folder resets
// the model.
void CProjectListModel::setProjectList(const QVector<CProjectListEntry> &list)
{
    bool sameFolders = list.size() == m_rows.size();
    for (int i = 0; sameFolders && i < list.size(); ++i)
        sameFolders = list.at(i).folderPath() == m_rows.at(i).folderPath();
    if (!sameFolders) {
        beginResetModel();
        m_rows = list;
        endResetModel();
        return;
    }
    m_rows = list;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(m_rows.size() - 1));
}

int CProjectListModel::rowOfFolder(const QString &folderPath) const
{
    if (folderPath.isEmpty())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).folderPath() == folderPath)
            return row;
    }
    return -1;
}

int CProjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QString CProjectListModel::sizeText(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("...");
    const double kilobytes = double(bytes) / 1024.0;
    const qint64 wholeKilobytes = qint64(kilobytes);
    if (wholeKilobytes < 1024) {
        // In the language's form, as the megabytes below: "1,5 kB" beside "4.768 MB" in German.
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        // In English 1536 bytes read "1.5 kB". The 'g' format counts significant digits, so 1000
        // to 1023 need four of them or they would turn into an exponent form. From 1048576 bytes
        // on, the megabytes are cut, not rounded.
        return locale.toString(kilobytes, 'g', kilobytes < 100.0 ? 3 : 4) + QStringLiteral(" kB");
    }
    return QLocale().toString(wholeKilobytes / 1024) + QStringLiteral(" MB");
}

QVariant CProjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const CProjectListEntry &entry = m_rows.at(index.row());
    switch (role) {
    case CProjectItemRolesModel::RoleProjectName:
        return entry.name();
    case CProjectItemRolesModel::RoleProjectSizeString:
        return sizeText(entry.size());
    case CProjectItemRolesModel::RoleProjectCreationDateString:
        return QLocale().toString(entry.date().toLocalTime(), QLocale::ShortFormat);
    case CProjectItemRolesModel::RoleProjectSize:
        // This role and the date below have no name in roleNames and give raw values: a number
        // sorts 900 before 1000, which a text would not.
        return qlonglong(entry.size());
    case CProjectItemRolesModel::RoleProjectCreationDate:
        return entry.date();
    default:
        return QVariant();
    }
}

Qt::ItemFlags CProjectListModel::flags(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CProjectListModel::roleNames() const
{
    return {{CProjectItemRolesModel::RoleProjectName, "modelData_ProjectName"},
            {CProjectItemRolesModel::RoleProjectSizeString, "modelData_ProjectSize"},
            {CProjectItemRolesModel::RoleProjectCreationDateString, "modelData_ProjectCreationDate"}};
}

CProjectFilterProxyModel::CProjectFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void CProjectFilterProxyModel::setSortFilterRole(int role)
{
    // sortRole starts as Qt::DisplayRole, so the first choice of a project role sorts ascending.
    // Name, name, size gives ascending, descending, ascending.
    m_ascending = role == sortRole() ? !m_ascending : true;
    setSortRole(role);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    sort(0, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CProjectFilterProxyModel::setFilterString(const QString &text)
{
    setFilterRole(CProjectItemRolesModel::RoleProjectName);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // A fixed string, so a typed dot or bracket matches itself; an empty text lets all rows
    // through.
    setFilterFixedString(text);
}
