/*
 * Passes one media source's changes on to every list model attached to it, and answers those
 * models' reads from the source. A model attaches itself when it gets a provider and detaches when
 * it loses it or is destroyed; it shares ownership of the provider, which keeps plain pointers
 * back. The models store no items, so a provider must wrap each change of its items in the
 * matching begin and end calls.
 */
#include "gallerymodel.h"

namespace {

// The static local makes the registration run once; later calls return the stored id.
int registerProviderType()
{
    static const int type = qRegisterMetaType<GalleryDataProviderPtr>("std::shared_ptr<CAbstractGalleryModelDataProvider>");
    return type;
}

} // namespace

CAbstractGalleryModelDataProvider::~CAbstractGalleryModelDataProvider() = default;

void CAbstractGalleryModelDataProvider::attachModel(CGalleryModel *model)
{
    m_models.append(model);
}

void CAbstractGalleryModelDataProvider::detachModel(CGalleryModel *model)
{
    const int position = m_models.indexOf(model);
    // indexOf gives -1 for a model that is not attached, and that is no valid position to remove.
    if (position >= 0)
        m_models.remove(position);
}

void CAbstractGalleryModelDataProvider::beginResetModels()
{
    for (CGalleryModel *model : qAsConst(m_models)) {
        model->beginResetModel();
        model->clearSelection(false);
    }
}

void CAbstractGalleryModelDataProvider::endResetModels()
{
    for (CGalleryModel *model : qAsConst(m_models))
        model->endResetModel();
}

void CAbstractGalleryModelDataProvider::beginInsertRow(int row)
{
    for (CGalleryModel *model : qAsConst(m_models))
        model->beginInsertRows(QModelIndex(), row, row);
}

void CAbstractGalleryModelDataProvider::endInsertRows()
{
    for (CGalleryModel *model : qAsConst(m_models))
        model->endInsertRows();
}

void CAbstractGalleryModelDataProvider::beginRemoveRow(int row)
{
    for (CGalleryModel *model : qAsConst(m_models)) {
        model->beginRemoveRows(QModelIndex(), row, row);
        // Here the number still names the item being removed; once the provider has dropped it,
        // the same number would name the next one.
        model->deselectRow(row, false);
    }
}

void CAbstractGalleryModelDataProvider::endRemoveRows()
{
    for (CGalleryModel *model : qAsConst(m_models))
        model->endRemoveRows();
}

void CAbstractGalleryModelDataProvider::notifyAllDataChanged()
{
    // The file roles are named: a view tells this from a change of the selection, which names
    // none, and asks for the thumbnails again only here.
    const QVector<int> roles = {CGalleryModel::FileTypeRole, CGalleryModel::FileNameRole, CGalleryModel::FileUrlRole,
                                CGalleryModel::FileStateRole};
    for (CGalleryModel *model : qAsConst(m_models)) {
        // Partitions differ in length, so the last row comes from each model's own id: 5 items
        // give rows 0 to 4.
        const int rows = count(model->modelId());
        // An empty partition has no index to name.
        if (rows > 0)
            emit model->dataChanged(model->index(0, 0), model->index(rows - 1, 0), roles);
    }
}

QVariant galleryDataProviderToVariant(const GalleryDataProviderPtr &provider)
{
    registerProviderType();
    return provider ? QVariant::fromValue(provider) : QVariant();
}

// An invalid value has another type id, so an empty provider sent through
// galleryDataProviderToVariant comes back empty.
GalleryDataProviderPtr galleryDataProviderFromVariant(const QVariant &value)
{
    return value.userType() == registerProviderType() ? value.value<GalleryDataProviderPtr>() : GalleryDataProviderPtr();
}

CGalleryModel::CGalleryModel(const GalleryDataProviderPtr &provider, int modelId, QObject *parent)
    : CBaseSelectionModel(parent)
    , m_provider(provider)
    , m_modelId(modelId)
{
    registerProviderType();
    if (m_provider)
        m_provider->attachModel(this);
}

CGalleryModel::~CGalleryModel()
{
    // Other holders may keep the provider alive after this model, and it would then notify a
    // dangling pointer.
    if (m_provider)
        m_provider->detachModel(this);
}

int CGalleryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_provider)
        return 0;
    return m_provider->count(m_modelId);
}

QVariant CGalleryModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Keeps a stale index, such as one from before a removal, from reaching the provider's
    // accessors.
    if (!m_provider || !index.isValid() || row < 0 || row >= m_provider->count(m_modelId))
        return QVariant();
    switch (role) {
    case FileTypeRole:
        return int(m_provider->fileType(m_modelId, row));
    case FileNameRole:
        return m_provider->fileName(m_modelId, row);
    case FileUrlRole:
        return m_provider->fileUrl(m_modelId, row);
    case FileStateRole:
        return int(m_provider->fileState(m_modelId, row));
    default:
        return CBaseSelectionModel::data(index, role);
    }
}

QHash<int, QByteArray> CGalleryModel::roleNames() const
{
    QHash<int, QByteArray> names = CBaseSelectionModel::roleNames();
    names.insert(FileTypeRole, QByteArrayLiteral("modelData_FileType"));
    names.insert(FileNameRole, QByteArrayLiteral("modelData_FileName"));
    names.insert(FileUrlRole, QByteArrayLiteral("modelData_FileUrl"));
    names.insert(FileStateRole, QByteArrayLiteral("modelData_FileState"));
    return names;
}

void CGalleryModel::setModelId(int id)
{
    if (id == m_modelId)
        return;
    // rowCount and data read the id, so it changes inside the reset. Receivers of modelIdChanged
    // see the new id while the reset is still open.
    beginResetModel();
    m_modelId = id;
    emit modelIdChanged();
    endResetModel();
}

void CGalleryModel::setDataProvider(const GalleryDataProviderPtr &provider)
{
    if (provider.get() == m_provider.get())
        return;
    beginResetModel();
    // Detached before the assignment, which may release the last reference to the old provider.
    if (m_provider)
        m_provider->detachModel(this);
    m_provider = provider;
    if (m_provider)
        m_provider->attachModel(this);
    endResetModel();
}

// Makes the views of this one model read their rows again; the provider's reset pair reaches every
// attached model.
void CGalleryModel::resetModel()
{
    beginResetModel();
    endResetModel();
}
