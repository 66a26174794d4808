#pragma once

#include "services/serviceregistry.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>

class CSimpleGalleryModel;

// The folder gallery: browses the tablet's folders for photos and videos outside any project and
// deletes files and whole folders on the global thread pool. What the open project holds (its
// folder, anything in it, or a folder around it) is never deleted here: the project service owns it.
class CSimpleGalleryScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *galleryModel READ galleryModel CONSTANT)
    Q_PROPERTY(QString directory READ directory WRITE setDirectory NOTIFY directoryChanged)
    Q_PROPERTY(QString topLevelDirectory READ topLevelDirectory WRITE setTopLevelDirectory NOTIFY topLevelDirectoryChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)

public:
    explicit CSimpleGalleryScreenController(QObject *parent = nullptr);
    explicit CSimpleGalleryScreenController(const CServiceRegistry &services, QObject *parent = nullptr);
    ~CSimpleGalleryScreenController() override;

    QAbstractListModel *galleryModel() const;
    CSimpleGalleryModel *model() const { return m_model; }
    QString directory() const;
    void setDirectory(const QString &directory);
    QString topLevelDirectory() const;
    void setTopLevelDirectory(const QString &directory);
    int selectionCount() const;
    bool processing() const { return m_processing; }

    // True when deleting path would remove the open project's folder or anything in it.
    bool touchesOpenProject(const QString &path) const;

    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void selectAll();
    // Deletes the selected files and folders, the ".." row and the open project's media never.
    Q_INVOKABLE void deleteSelectedItems();
    Q_INVOKABLE void updateModel();
    Q_INVOKABLE void goUp();

signals:
    void directoryChanged();
    void topLevelDirectoryChanged();
    void selectionCountChanged();
    void processingChanged();
    void itemDeletionFailed();
    // Some selected items belong to the open project and were left alone.
    void itemDeletionRefused();

public slots:
    void onDeletionRunnableFinished(bool result);

private:
    void setProcessing(bool processing);

    const CServiceRegistry m_services;
    CSimpleGalleryModel *m_model = nullptr;
    bool m_processing = false;
    bool m_refused = false;
};
