/*
 * Gives QML a selection model that it owns, together with the list, the shown names and the files
 * that start unchosen. Setting the list or the unchecked files builds the selection anew, so the
 * two may be set in either order, but choices the user has made by then are lost.
 */
#include "filelistselectionscreencontroller.h"

#include "filelistselectionmodel.h"

#include <QSet>

CFileListSelectionScreenController::CFileListSelectionScreenController(QObject *parent)
    : QObject(parent)
    , m_model(new CFileListSelectionModel)
{
}

CFileListSelectionScreenController::~CFileListSelectionScreenController()
{
    // The model was created without a parent, so it is deleted here.
    delete m_model;
}

QAbstractListModel *CFileListSelectionScreenController::selectionModel() const
{
    return m_model;
}

QStringList CFileListSelectionScreenController::fileList() const
{
    return m_model->fileList();
}

void CFileListSelectionScreenController::setFileList(const QStringList &files)
{
    m_model->setFileList(files);
    selectInitially();
    emit fileListChanged();
}

QStringList CFileListSelectionScreenController::shownNames() const
{
    return m_model->shownNames();
}

void CFileListSelectionScreenController::setShownNames(const QStringList &names)
{
    if (names == m_model->shownNames())
        return;
    m_model->setShownNames(names);
    emit shownNamesChanged();
}

void CFileListSelectionScreenController::setUncheckedFiles(const QStringList &files)
{
    m_unchecked = files;
    selectInitially();
    emit uncheckedFilesChanged();
}

void CFileListSelectionScreenController::selectInitially()
{
    const QStringList files = m_model->fileList();
    QSet<int> rows;
    for (int row = 0; row < files.size(); ++row) {
        // Paths are compared as exact text: for files a, b, c with b unchecked, rows 0 and 2 are
        // selected.
        if (!m_unchecked.contains(files.at(row)))
            rows.insert(row);
    }
    m_model->setSelectedRows(rows);
}

QStringList CFileListSelectionScreenController::querySelectedFiles() const
{
    return m_model->selectedFiles();
}

QStringList CFileListSelectionScreenController::queryDeselectedFiles() const
{
    return m_model->deselectedFiles();
}
