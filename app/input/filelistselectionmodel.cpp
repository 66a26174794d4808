/*
 * Serves a list of file paths as checkable rows and adds the shown name to the roles of the base
 * selection model. The row number ties everything together: paths, shown names and the base's
 * selected rows are matched by index alone.
 */
#include "filelistselectionmodel.h"

#include "files/filesystemhelpers.h"

#include <algorithm>

CFileListSelectionModel::CFileListSelectionModel(QObject *parent)
    : CBaseSelectionModel(parent)
{
}

int CFileListSelectionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_files.size();
}

QVariant CFileListSelectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_files.size())
        return QVariant();
    if (role == FileNameRole) {
        const QString shown = m_shownNames.value(index.row());
        if (!shown.isEmpty())
            return shown;
        // Read as a URL, a local name with "#" or "?" would lose its tail.
        const QString &file = m_files.at(index.row());
        return file.startsWith(QLatin1String("file:")) ? fileNameFromUrl(file) : fileNameFromPath(file);
    }
    return CBaseSelectionModel::data(index, role);
}

QHash<int, QByteArray> CFileListSelectionModel::roleNames() const
{
    QHash<int, QByteArray> roles = CBaseSelectionModel::roleNames();
    roles.insert(FileNameRole, QByteArrayLiteral("modelData_FileName"));
    return roles;
}

void CFileListSelectionModel::setFileList(const QStringList &files)
{
    // Shown names are kept across the reset and apply to the new list by row.
    beginResetModel();
    m_files = files;
    // The old row numbers would mean other files in the new list, so the selection goes within the
    // same reset.
    clearSelection(false);
    endResetModel();
}

void CFileListSelectionModel::setShownNames(const QStringList &names)
{
    if (names == m_shownNames)
        return;
    m_shownNames = names;
    // With an empty list the last index would be row -1, which is no valid range.
    if (!m_files.isEmpty())
        emit dataChanged(index(0, 0), index(m_files.size() - 1, 0), {FileNameRole});
}

QList<int> CFileListSelectionModel::selectedRowOrder() const
{
    // Row order: the same rows always come out in the same order, whatever the set's hashing.
    QList<int> rows = selectedRows().values();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList CFileListSelectionModel::selectedFiles() const
{
    QStringList files;
    for (int row : selectedRowOrder()) {
        // A selected row outside the list is skipped here but not in selectedRowOrder(), so the
        // two line up only while the selected rows lie within the list.
        if (row >= 0 && row < m_files.size())
            files.append(m_files.at(row));
    }
    return files;
}

QStringList CFileListSelectionModel::deselectedFiles() const
{
    const QSet<int> selected = selectedRows();
    QStringList files;
    for (int row = 0; row < m_files.size(); ++row) {
        if (!selected.contains(row))
            files.append(m_files.at(row));
    }
    return files;
}
