#pragma once

#include "gallerytypes.h"
#include "helpers/baseselectionmodel.h"

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <memory>

class CGalleryModel;

// One source of media files (the photos and videos of a survey, the files on the camera), read
// item by item by any number of gallery models. The provider drives the notifications of every
// model attached to it, so that the gallery grid and the media view's strip stay in step. A model
// id partitions the items (the camera's day sections); a provider with one partition ignores it.
class CAbstractGalleryModelDataProvider
{
public:
    virtual ~CAbstractGalleryModelDataProvider();

    virtual int count(int modelId) const = 0;
    virtual QUrl fileUrl(int modelId, int index) const = 0;
    virtual QString fileName(int modelId, int index) const = 0;
    virtual GalleryTypes::FileType fileType(int modelId, int index) const = 0;
    virtual GalleryTypes::FileState fileState(int modelId, int index) const = 0;

    // Each model attaches itself while it holds the provider.
    void attachModel(CGalleryModel *model);
    void detachModel(CGalleryModel *model);
    int attachedModelCount() const { return m_models.size(); }

protected:
    // A reset empties every attached model's selection (one selectionCountChanged, no row
    // notifications).
    void beginResetModels();
    void endResetModels();
    void beginInsertRow(int row);
    void endInsertRows();
    // Drops the row from each selection without notifying it; higher rows are not renumbered, so
    // callers clear or rebuild the selection afterwards.
    void beginRemoveRow(int row);
    void endRemoveRows();

public:
    // Every row of every attached model reports changed file data (thumbnails are requested again).
    void notifyAllDataChanged();

private:
    QVector<CGalleryModel *> m_models;
};

using GalleryDataProviderPtr = std::shared_ptr<CAbstractGalleryModelDataProvider>;
// Named as QML and the meta-type system know it.
Q_DECLARE_METATYPE(std::shared_ptr<CAbstractGalleryModelDataProvider>)

// The provider as QML carries it between screens; an empty provider gives an invalid value.
QVariant galleryDataProviderToVariant(const GalleryDataProviderPtr &provider);
// The provider held by the value; empty for anything else.
GalleryDataProviderPtr galleryDataProviderFromVariant(const QVariant &value);

// The list model of one partition of a provider, with a selection of rows.
class CGalleryModel : public CBaseSelectionModel
{
    Q_OBJECT

public:
    enum Roles {
        FileTypeRole = SelectedRole + 1, // 257
        FileNameRole,                    // 258
        FileUrlRole,                     // 259
        FileStateRole                    // 260
    };

    CGalleryModel(const GalleryDataProviderPtr &provider, int modelId, QObject *parent = nullptr);
    ~CGalleryModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int modelId() const { return m_modelId; }
    void setModelId(int id);

    GalleryDataProviderPtr dataProvider() const { return m_provider; }
    void setDataProvider(const GalleryDataProviderPtr &provider);

    void resetModel();

signals:
    void modelIdChanged();

private:
    friend class CAbstractGalleryModelDataProvider;

    GalleryDataProviderPtr m_provider;
    int m_modelId;
};
