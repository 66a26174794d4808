/*
 * Lists one folder as two string lists laid end to end, folders first and then media files, so a
 * row below the folder count is a folder and any later row is a file shifted by that count.
 * Changing the folder or the top limit ends in reload(), which reads the disk anew and clears the
 * selection; the row lookups work from the lists it filled. A pool task at the end deletes the
 * paths handed to it and reports once through a signal.
 */
#include "simplegallerymodel.h"

#include "files/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QUrl>

CSimpleGalleryModel::CSimpleGalleryModel(QObject *parent)
    : CBaseSelectionModel(parent)
{
}

int CSimpleGalleryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_directoryEntries.size() + m_fileEntries.size();
}

QString CSimpleGalleryModel::fullFileName(int row) const
{
    // value() yields an empty name for a row outside both lists, and the result is then the
    // folder's own path, so a caller checks itemType() or the row range first. The ".." row
    // resolves to the parent: "/a/b/" with ".." becomes "/a".
    const QString name = row < m_directoryEntries.size() ? m_directoryEntries.value(row)
                                                         : m_fileEntries.value(row - m_directoryEntries.size());
    // A drive of the drive list is named by its absolute path.
    return QDir::cleanPath(m_directory + name);
}

GalleryTypes::ItemType CSimpleGalleryModel::itemType(int row) const
{
    if (row < 0 || row >= rowCount())
        return GalleryTypes::ItemTypeInvalid;
    if (row < m_directoryEntries.size()) {
        return m_directoryEntries.at(row) == QLatin1String("..") ? GalleryTypes::ItemTypeLinkUp
                                                                 : GalleryTypes::ItemTypeDirectory;
    }
    // The files start after the folder entries: with 3 of those, row 4 is file 1.
    switch (mediaFileType(m_fileEntries.at(row - m_directoryEntries.size()))) {
    case MediaFileTypePng:
    case MediaFileTypeJpeg:
        return GalleryTypes::ItemTypePhotoFile;
    case MediaFileTypeMp4:
        return GalleryTypes::ItemTypeVideoFile;
    default:
        return GalleryTypes::ItemTypeInvalid;
    }
}

QVariant CSimpleGalleryModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= rowCount())
        return QVariant();
    switch (role) {
    case FileNameRole:
        return row < m_directoryEntries.size() ? m_directoryEntries.at(row)
                                               : m_fileEntries.at(row - m_directoryEntries.size());
    case FullFileNameRole:
        return fullFileName(row);
    case FileUrlRole:
        return QUrl::fromLocalFile(fullFileName(row));
    case ItemTypeRole:
        return int(itemType(row));
    default:
        return CBaseSelectionModel::data(index, role);
    }
}

bool CSimpleGalleryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == SelectedRole && value.toBool() && unselectableRows().contains(index.row()))
        return false;
    return CBaseSelectionModel::setData(index, value, role);
}

QHash<int, QByteArray> CSimpleGalleryModel::roleNames() const
{
    QHash<int, QByteArray> names = CBaseSelectionModel::roleNames();
    names.insert(FileNameRole, QByteArrayLiteral("modelData_FileName"));
    names.insert(FullFileNameRole, QByteArrayLiteral("modelData_FullFileName"));
    names.insert(FileUrlRole, QByteArrayLiteral("modelData_FileUrl"));
    names.insert(ItemTypeRole, QByteArrayLiteral("modelData_ItemType"));
    return names;
}

QSet<int> CSimpleGalleryModel::unselectableRows() const
{
    if (!m_directoryEntries.isEmpty() && m_directoryEntries.first() == QLatin1String(".."))
        return {0};
    return {};
}

void CSimpleGalleryModel::setDirectory(const QString &directory)
{
    if (directory == m_directory)
        return;
    m_directory = directory;
    // The trailing slash lets a name be appended directly. An empty path must stay empty, as
    // adding a slash would turn the drive list into the root folder.
    if (!m_directory.isEmpty()) {
        m_directory = QDir::cleanPath(m_directory);
        if (!m_directory.endsWith(QLatin1Char('/')))
            m_directory += QLatin1Char('/');
    }
    emit directoryChanged();
    reload();
}

void CSimpleGalleryModel::setTopLevelDirectory(const QString &directory)
{
    if (directory == m_topLevelDirectory)
        return;
    m_topLevelDirectory = directory;
    emit topLevelDirectoryChanged();
    // The limit decides whether there is a ".." row, so the rows are rebuilt even though the
    // folder is the same.
    reload();
}

bool CSimpleGalleryModel::canGoUp() const
{
    if (m_directory.isEmpty())
        return false;
    // QDir compares folders rather than text, so a limit given without the trailing slash still
    // matches.
    return m_topLevelDirectory.isEmpty() || QDir(m_topLevelDirectory) != QDir(m_directory);
}

void CSimpleGalleryModel::goUp()
{
    if (!canGoUp())
        return;
    // The root of a drive has no parent to change to, so it is tested first and leads to the drive
    // list.
    for (const QFileInfo &drive : QDir::drives()) {
        if (QDir(drive.absoluteFilePath()) == QDir(m_directory)) {
            setDirectory(QString());
            return;
        }
    }
    QDir dir(m_directory);
    if (dir.cdUp())
        setDirectory(dir.absolutePath());
}

void CSimpleGalleryModel::reload()
{
    beginResetModel();
    clearSelection(false);
    m_directoryEntries.clear();
    m_fileEntries.clear();
    if (!m_directory.isEmpty()) {
        const QDir dir(m_directory);
        m_directoryEntries = dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                           QDir::Name | QDir::IgnoreCase);
        // Added after the sorted listing so that it stays in row 0, where unselectableRows() looks
        // for it.
        if (canGoUp())
            m_directoryEntries.prepend(QStringLiteral(".."));
        m_fileEntries = dir.entryList(mediaNameFilters(true, true), QDir::Files, QDir::Name | QDir::IgnoreCase);
    } else {
        for (const QFileInfo &drive : QDir::drives())
            m_directoryEntries.append(drive.absoluteFilePath());
    }
    endResetModel();
}

CDeletionRunnable::CDeletionRunnable(const QStringList &directories, const QStringList &files)
    : m_directories(directories)
    , m_files(files)
{
    // The pool deletes the task after run(), so it must be created with new and not touched once
    // started.
    setAutoDelete(true);
}

void CDeletionRunnable::run()
{
    bool result = true;
    for (const QString &file : m_files) {
        // If b of a, b and c cannot be removed, a is already gone, b and c stay and no folder is
        // touched.
        if (!QFile::remove(file)) {
            result = false;
            break;
        }
    }
    for (const QString &directory : m_directories) {
        if (!result)
            break;
        result = QDir(directory).removeRecursively();
    }
    // Emitted on the pool's thread, and with true when both lists are empty.
    emit finished(result);
}
