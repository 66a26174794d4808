/*
 * Keeps the drawing objects by id and announces single additions and removals. addObject gives a
 * new object its id, while restoreObject puts one back under the id it already has.
 */
#include "drawingobjectmanager.h"

CDrawingObjectManager::CDrawingObjectManager(QObject *parent)
    : QObject(parent)
{
}

int CDrawingObjectManager::nextFreeId()
{
    // Restored or loaded objects may hold ids ahead of the counter. With m_nextId at 4 and ids 4
    // and 5 taken, this returns 6 and continues from 7.
    int id = m_nextId;
    while (m_objects.contains(id))
        ++id;
    m_nextId = id + 1;
    return id;
}

void CDrawingObjectManager::addObject(const DrawingObjectPtr &object)
{
    // An id of -1 marks an object that has not been given one yet.
    if (!object || object->id() != -1)
        return;
    object->setId(nextFreeId());
    m_objects.insert(object->id(), object);
    emit objectAdded(object);
}

void CDrawingObjectManager::restoreObject(const DrawingObjectPtr &object)
{
    if (!object || m_objects.contains(object->id()))
        return;
    m_objects.insert(object->id(), object);
    emit objectAdded(object);
}

void CDrawingObjectManager::removeObject(const DrawingObjectPtr &object)
{
    if (object)
        removeObjectById(object->id());
}

void CDrawingObjectManager::removeObjectById(int id)
{
    const auto it = m_objects.find(id);
    if (it == m_objects.end())
        return;
    // Held here until the receivers have seen it.
    const DrawingObjectPtr removed = it.value();
    m_objects.erase(it);
    emit objectRemoved(removed);
}

void CDrawingObjectManager::setObjects(const QVector<DrawingObjectPtr> &objects)
{
    // Replaces the whole set without emitting objectAdded or objectRemoved. The counter can
    // restart at 0 because nextFreeId skips the ids in use.
    m_objects.clear();
    m_nextId = 0;
    m_objects.reserve(qMax(objects.size(), 1));
    for (const DrawingObjectPtr &object : objects) {
        if (object)
            m_objects.insert(object->id(), object);
    }
}
