/*
 * Two independent helpers for QML. The first turns a role name into the model's role number
 * through a reverse table filled when the model is set, then reads one cell. The second backs a
 * list property with raw pointers it does not own, and the destroyed signal of each member keeps
 * that list free of dangling entries.
 */
#include "helpers/qmlmodeldataaccessor.h"

CQmlModelDataAccessor::CQmlModelDataAccessor(QObject *parent)
    : QObject(parent)
{
}

void CQmlModelDataAccessor::setModel(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    // Cleared before the null check, so no role of the former model survives.
    m_roles.clear();
    if (model) {
        const QHash<int, QByteArray> names = model->roleNames();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            m_roles.insert(it.value(), it.key());
    }
    emit modelChanged();
}

QVariant CQmlModelDataAccessor::data(int rowIndex, int columnIndex, const QByteArray &roleName) const
{
    if (!m_model)
        return QVariant();
    // An unknown role name becomes role -1, and the model decides what to answer for it.
    return m_model->data(m_model->index(rowIndex, columnIndex), m_roles.value(roleName, -1));
}

CQmlObject::CQmlObject(QObject *parent)
    : QObject(parent)
{
}

QQmlListProperty<QObject> CQmlObject::data()
{
    return QQmlListProperty<QObject>(this, this, &CQmlObject::appendObject, &CQmlObject::objectCount,
                                     &CQmlObject::objectAt, &CQmlObject::clearObjects);
}

void CQmlObject::onDataObjectDestroyed(QObject *object)
{
    // Compares the pointer only: the object is already being destroyed.
    m_objects.removeAll(object);
}

void CQmlObject::appendObject(QQmlListProperty<QObject> *list, QObject *object)
{
    auto *self = static_cast<CQmlObject *>(list->data);
    // Refusing duplicates keeps one destroyed connection per entry.
    if (!object || self->m_objects.contains(object))
        return;
    self->m_objects.append(object);
    connect(object, &QObject::destroyed, self, &CQmlObject::onDataObjectDestroyed);
}

int CQmlObject::objectCount(QQmlListProperty<QObject> *list)
{
    return static_cast<CQmlObject *>(list->data)->m_objects.size();
}

QObject *CQmlObject::objectAt(QQmlListProperty<QObject> *list, int index)
{
    return static_cast<CQmlObject *>(list->data)->m_objects.value(index, nullptr);
}

void CQmlObject::clearObjects(QQmlListProperty<QObject> *list)
{
    auto *self = static_cast<CQmlObject *>(list->data);
    // Members outlive the clearing, so their connections must be cut here.
    for (QObject *object : qAsConst(self->m_objects))
        disconnect(object, &QObject::destroyed, self, &CQmlObject::onDataObjectDestroyed);
    self->m_objects.clear();
}
