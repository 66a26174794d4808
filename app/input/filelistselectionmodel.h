#pragma once

#include "helpers/baseselectionmodel.h"

#include <QStringList>

// File paths with a check box per row: the media scan lists what it found in it, and the
// file-list selection screen asks which existing files a download may overwrite.
class CFileListSelectionModel : public CBaseSelectionModel
{
    Q_OBJECT

public:
    static constexpr int FileNameRole = SelectedRole + 1; // 257

    explicit CFileListSelectionModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list and clears the selection (a model reset).
    void setFileList(const QStringList &files);
    void clearFileList() { setFileList(QStringList()); }
    QStringList fileList() const { return m_files; }
    // The names the rows show, by row, where they are not the files' own (a camera file shown by
    // the name of its copy on the tablet); an empty or missing entry shows the file's own name.
    void setShownNames(const QStringList &names);
    QStringList shownNames() const { return m_shownNames; }

    // The selected rows' paths in the order of selectedRowOrder().
    QStringList selectedFiles() const;
    // The paths of the rows not selected, in row order.
    QStringList deselectedFiles() const;
    // The selected rows in one fixed order; lists built from other row-aligned data by walking it
    // stay index-aligned with selectedFiles().
    QList<int> selectedRowOrder() const;

private:
    QStringList m_files;
    QStringList m_shownNames;
};
