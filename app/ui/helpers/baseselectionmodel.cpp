/*
 * Keeps the selection of a list model as a set of row numbers and tells views about changes. The
 * set is updated before any signal goes out, and selectionCountChanged comes last. Nothing here
 * shifts the numbers when rows are inserted or removed, so a derived model has to correct the
 * selection itself.
 */
#include "helpers/baseselectionmodel.h"

CBaseSelectionModel::CBaseSelectionModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

bool CBaseSelectionModel::isValidRow(const QModelIndex &index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < rowCount();
}

QVariant CBaseSelectionModel::data(const QModelIndex &index, int role) const
{
    if (role != SelectedRole || !isValidRow(index))
        return QVariant();
    return m_selectedRows.contains(index.row());
}

bool CBaseSelectionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != SelectedRole || !isValidRow(index))
        return false;
    const int row = index.row();
    const bool select = value.toBool();
    // False also means that the row already had this state; no signal is sent then.
    if (select == m_selectedRows.contains(row))
        return false;
    if (select)
        m_selectedRows.insert(row);
    else
        m_selectedRows.remove(row);
    emit dataChanged(index, index, QVector<int>());
    emit selectionCountChanged();
    return true;
}

QHash<int, QByteArray> CBaseSelectionModel::roleNames() const
{
    return {{SelectedRole, QByteArrayLiteral("modelData_Selected")}};
}

void CBaseSelectionModel::setSelectedRows(const QSet<int> &rows)
{
    // The rows are taken unchecked, neither against rowCount() nor against unselectableRows().
    m_selectedRows = rows;
    notifySelectionChanged(true);
}

void CBaseSelectionModel::clearSelection(bool notifyRows)
{
    if (m_selectedRows.isEmpty())
        return;
    m_selectedRows.clear();
    notifySelectionChanged(notifyRows);
}

void CBaseSelectionModel::deselectRow(int row, bool notifyRow)
{
    if (!m_selectedRows.remove(row))
        return;
    if (notifyRow) {
        // The row must still exist for this index to be valid; a caller that has already removed
        // it passes false for notifyRow.
        const QModelIndex changed = index(row, 0);
        emit dataChanged(changed, changed, QVector<int>());
    }
    emit selectionCountChanged();
}

void CBaseSelectionModel::selectAll()
{
    const QSet<int> skipped = unselectableRows();
    const int rows = rowCount();
    if (rows <= 0)
        return;
    bool missing = false;
    // Looks for one row still to be added, so that repeating the call sends no signals. With three
    // rows, row 1 skipped and 0 and 2 selected, nothing is missing.
    for (int row = 0; row < rows && !missing; ++row)
        missing = !skipped.contains(row) && !m_selectedRows.contains(row);
    if (!missing)
        return;
    m_selectedRows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        if (!skipped.contains(row))
            m_selectedRows.insert(row);
    }
    notifySelectionChanged(true);
}

QSet<int> CBaseSelectionModel::unselectableRows() const
{
    return QSet<int>();
}

void CBaseSelectionModel::notifySelectionChanged(bool allRows)
{
    // An empty model has no first or last row to build the range from.
    if (allRows && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), QVector<int>());
    emit selectionCountChanged();
}
