#pragma once

#include <QQuickItem>
#include <QSettings>
#include <QString>

// What the suites that run the whole application share.
namespace ApplicationTesting {

// Settings stored by an earlier start, so that the application opens on the start screen rather
// than the initial setup. Call in a home folder of the suite's own, before the application exists.
inline void storeEarlierStart()
{
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    store.setValue(QStringLiteral("Settings/Version"), 1);
    store.setValue(QStringLiteral("Settings/LocaleName"), QStringLiteral("en_US"));
}

// Delegates and screens are found through the visual item tree, not the object tree.
inline QQuickItem *findItem(QQuickItem *parent, const QString &objectName)
{
    if (!parent)
        return nullptr;
    for (QQuickItem *child : parent->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace ApplicationTesting
