#pragma once

#include "gallerytypes.h"
#include "helpers/baseselectionmodel.h"

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>

// One folder of the tablet for the folder gallery: its subfolders (after a ".." row to go up,
// unless the folder is the top-level one) and its photos and videos. An empty folder stands for
// the list of drives.
class CSimpleGalleryModel : public CBaseSelectionModel
{
    Q_OBJECT

public:
    enum Roles {
        FileNameRole = SelectedRole + 1, // 257
        FullFileNameRole,                // 258
        FileUrlRole,                     // 259
        ItemTypeRole                     // 260
    };

    explicit CSimpleGalleryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The ".." row is never selected, by select-all or one by one.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    QString directory() const { return m_directory; }
    void setDirectory(const QString &directory);
    QString topLevelDirectory() const { return m_topLevelDirectory; }
    void setTopLevelDirectory(const QString &directory);

    bool canGoUp() const;
    void goUp();
    void reload();

    GalleryTypes::ItemType itemType(int row) const;
    QString fullFileName(int row) const;

signals:
    void directoryChanged();
    void topLevelDirectoryChanged();

protected:
    QSet<int> unselectableRows() const override;

private:
    QString m_topLevelDirectory;
    QString m_directory;
    QStringList m_directoryEntries;
    QStringList m_fileEntries;
};

// Deletes files, then folders with their contents, on a thread of the global pool; stops at the
// first failure and reports whether everything went.
class CDeletionRunnable : public QObject, public QRunnable
{
    Q_OBJECT

public:
    CDeletionRunnable(const QStringList &directories, const QStringList &files);

    void run() override;

signals:
    void finished(bool result);

private:
    const QStringList m_directories;
    const QStringList m_files;
};
