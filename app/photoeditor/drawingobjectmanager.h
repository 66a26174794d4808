#pragma once

#include "drawingobjects.h"

#include <QHash>
#include <QObject>
#include <QVector>

// The objects on the photo now, by id. Hands out ids to new objects (never one that was used
// since the last setObjects, so a removed object keeps its id for an undo) and announces every
// object that enters or leaves.
class CDrawingObjectManager : public QObject
{
    Q_OBJECT

public:
    explicit CDrawingObjectManager(QObject *parent = nullptr);

    // The first id from the counter up that no object holds; the counter moves past it.
    int nextFreeId();

    // Only for a new object (id -1): it gets the next free id. Any other object is ignored.
    void addObject(const DrawingObjectPtr &object);
    // Puts back a removed object under the id it carries, unless that id is taken.
    void restoreObject(const DrawingObjectPtr &object);
    void removeObject(const DrawingObjectPtr &object);
    void removeObjectById(int id);
    // Replaces every object by those of a loaded template, each under its own id; the counter
    // starts again at 0. Announces nothing: the caller resets its list model itself.
    void setObjects(const QVector<DrawingObjectPtr> &objects);

    int count() const { return m_objects.size(); }
    DrawingObjectPtr object(int id) const { return m_objects.value(id); }

signals:
    void objectAdded(DrawingObjectPtr object);
    void objectRemoved(DrawingObjectPtr object);

private:
    QHash<int, DrawingObjectPtr> m_objects;
    int m_nextId = 0;
};
