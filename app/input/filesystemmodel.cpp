/*
 * Lists one folder as two sorted blocks, subfolders and then files, with row numbers running on
 * from the first block into the second. An empty directory stands for the list of drives. A new
 * directory, name filter or folders-only setting rereads the disk through rebuild() as a model
 * reset; nothing watches the folder in between.
 */
#include "filesystemmodel.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList drivePaths()
{
    QStringList drives;
    // A drive's path ends in "/" ("C:/"), the same form as m_directory, which goUp() relies on
    // when it compares the two.
    for (const QFileInfo &drive : QDir::drives())
        drives.append(drive.absoluteFilePath());
    return drives;
}

} // namespace

CFileSystemModel::CFileSystemModel(QObject *parent)
    : QAbstractListModel(parent)
{
    rebuild();
}

int CFileSystemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_folders.size() + m_files.size();
}

QVariant CFileSystemModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= rowCount())
        return QVariant();
    const bool folder = row < m_folders.size();
    // With 3 folders, row 4 is the file at index 1.
    const QString &name = folder ? m_folders.at(row) : m_files.at(row - m_folders.size());
    switch (role) {
    case FileNameRole:
        return name;
    case FullFileNameRole:
        // m_directory ends in "/" or is empty; in the drive list the name is already the full
        // path.
        return QDir::cleanPath(m_directory + name);
    case ItemTypeRole:
        return folder ? ItemTypeDirectory : ItemTypeFile;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CFileSystemModel::roleNames() const
{
    return {{FileNameRole, QByteArrayLiteral("modelData_FileName")},
            {FullFileNameRole, QByteArrayLiteral("modelData_FullFileName")},
            {ItemTypeRole, QByteArrayLiteral("modelData_ItemType")}};
}

bool CFileSystemModel::canGoUp() const
{
    if (m_directory.isEmpty())
        return false;
    if (m_topLevelDirectory.isEmpty())
        return true;
    // Compared as folders, not as text: m_directory has a closing "/", while the top-level
    // directory is stored as it was given.
    return QDir(m_directory) != QDir(m_topLevelDirectory);
}

void CFileSystemModel::setDirectory(const QString &directory)
{
    // An empty directory goes on even when nothing changed, which reads the drives again.
    if (directory == m_directory && !directory.isEmpty())
        return;
    QString cleaned;
    if (!directory.isEmpty()) {
        cleaned = QDir::cleanPath(directory);
        if (!cleaned.endsWith(QLatin1Char('/')))
            cleaned.append(QLatin1Char('/'));
    }
    m_directory = cleaned;
    // Sent before rebuild(), so a receiver still sees the rows of the previous directory.
    emit directoryChanged();
    emit canGoUpChanged();
    rebuild();
}

void CFileSystemModel::setTopLevelDirectory(const QString &directory)
{
    if (directory == m_topLevelDirectory)
        return;
    m_topLevelDirectory = directory;
    emit topLevelDirectoryChanged();
    emit canGoUpChanged();
}

void CFileSystemModel::setNameFilters(const QString &filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    emit nameFiltersChanged();
    rebuild();
}

void CFileSystemModel::setFoldersOnly(bool foldersOnly)
{
    if (foldersOnly == m_foldersOnly)
        return;
    m_foldersOnly = foldersOnly;
    emit foldersOnlyChanged();
    rebuild();
}

void CFileSystemModel::goUp()
{
    if (!canGoUp())
        return;
    const QStringList drives = drivePaths();
    // A drive has no parent folder; the step up from it leads to the drive list.
    if (drives.contains(m_directory)) {
        setDirectory(QString());
        return;
    }
    QDir dir(m_directory);
    if (!dir.cdUp())
        return;
    setDirectory(dir.absolutePath());
}

QStringList CFileSystemModel::filterPatterns() const
{
    // Once there is a ";", spaces belong to the patterns: "*.jpg;my *.png" gives "*.jpg" and "my
    // *.png".
    const QChar separator = m_nameFilters.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(' ');
    QStringList patterns;
    for (const QString &pattern : m_nameFilters.split(separator, Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        if (!trimmed.isEmpty())
            patterns.append(trimmed);
    }
    return patterns;
}

void CFileSystemModel::rebuild()
{
    beginResetModel();
    m_folders.clear();
    m_files.clear();
    if (m_directory.isEmpty()) {
        m_folders = drivePaths();
    } else {
        const QDir dir(m_directory);
        m_folders = dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        if (!m_foldersOnly) {
            // The files get their own QDir because name filters would also drop subfolders that do
            // not match.
            QDir files(m_directory);
            files.setNameFilters(filterPatterns());
            m_files = files.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        }
    }
    endResetModel();
}
