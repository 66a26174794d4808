#pragma once

#include <QAbstractListModel>
#include <QSet>

// List model with a set of selected rows; role 256 "modelData_Selected" tells whether a row is
// selected. Derived models supply rowCount and add their own roles.
class CBaseSelectionModel : public QAbstractListModel
{
    Q_OBJECT
    // Read by the gallery and file-selection screens.
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)

public:
    static constexpr int SelectedRole = Qt::UserRole; // 256

    explicit CBaseSelectionModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    int selectionCount() const { return m_selectedRows.size(); }
    QSet<int> selectedRows() const { return m_selectedRows; }
    void setSelectedRows(const QSet<int> &rows);
    void clearSelection(bool notifyRows);
    void selectNone() { clearSelection(true); }
    void deselectRow(int row, bool notifyRow);
    void selectAll();

signals:
    void selectionCountChanged();

protected:
    // Rows that select-all skips; none in the base.
    virtual QSet<int> unselectableRows() const;
    // Emits dataChanged over all rows (when asked), then selectionCountChanged.
    void notifySelectionChanged(bool allRows);

private:
    bool isValidRow(const QModelIndex &index) const;

    QSet<int> m_selectedRows;
};
