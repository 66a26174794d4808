#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

// One folder's listing for the folder and file picker: its subfolders, then its files matching the
// name filters (none with foldersOnly, as a folder picker wants); without a folder, the drives.
// Links and hidden entries are not listed. The user cannot go up past the top-level directory.
class CFileSystemModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY canGoUpChanged)
    Q_PROPERTY(QString directory READ directory WRITE setDirectory NOTIFY directoryChanged)
    Q_PROPERTY(QString topLevelDirectory READ topLevelDirectory WRITE setTopLevelDirectory
                   NOTIFY topLevelDirectoryChanged)
    Q_PROPERTY(QString nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(bool foldersOnly READ foldersOnly WRITE setFoldersOnly NOTIFY foldersOnlyChanged)

public:
    enum ItemType {
        ItemTypeInvalid = 0,
        ItemTypeDirectory = 1,
        ItemTypeFile = 2,
    };
    Q_ENUM(ItemType)

    enum Roles {
        FileNameRole = Qt::UserRole,     // 256
        FullFileNameRole = Qt::UserRole + 1,
        ItemTypeRole = Qt::UserRole + 2,
    };

    explicit CFileSystemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool canGoUp() const;
    // Cleaned and ending in "/"; empty for the drive list.
    QString directory() const { return m_directory; }
    void setDirectory(const QString &directory);
    QString topLevelDirectory() const { return m_topLevelDirectory; }
    void setTopLevelDirectory(const QString &directory);
    // Patterns separated by ";" (or by spaces when there is no ";"); empty lists every file.
    QString nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QString &filters);
    bool foldersOnly() const { return m_foldersOnly; }
    void setFoldersOnly(bool foldersOnly);

    Q_INVOKABLE void goUp();

signals:
    void canGoUpChanged();
    void directoryChanged();
    void topLevelDirectoryChanged();
    void nameFiltersChanged();
    void foldersOnlyChanged();

private:
    void rebuild();
    QStringList filterPatterns() const;

    QStringList m_folders;
    QStringList m_files;
    QString m_nameFilters;
    QString m_directory;
    QString m_topLevelDirectory;
    bool m_foldersOnly = false;
};
