#pragma once

#include "applicationtesting.h"
#include "testsupport.h"
#include "uiengine.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The whole application's window as the screen suites drive it: the screen on top of the page stack,
// its items, the window's size and its pictures. For suites that link the application.
namespace ScreenTesting {

inline QQuickWindow *window()
{
    QQmlApplicationEngine *engine = CUiEngine::instance() ? CUiEngine::instance()->qmlEngine() : nullptr;
    return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                      : nullptr;
}

inline QQuickItem *pageStack()
{
    QQuickWindow *w = window();
    return w ? w->findChild<QQuickItem *>(QStringLiteral("pageStack")) : nullptr;
}

inline QObject *screenManager()
{
    QQuickWindow *w = window();
    return w ? w->findChild<QObject *>(QStringLiteral("screenManager")) : nullptr;
}

inline int depth()
{
    QQuickItem *stack = pageStack();
    return stack ? stack->property("depth").toInt() : 0;
}

inline QQuickItem *top()
{
    QQuickItem *stack = pageStack();
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

// The screen manager's key of the screen on top ("StartScreen", "MessageBoxScreen", ...).
inline QString topKey()
{
    QQuickItem *item = top();
    return item ? item->property("_key").toString() : QString();
}

inline QQuickItem *topItem(const QString &objectName)
{
    return ApplicationTesting::findItem(top(), objectName);
}

inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Gives the window that size and waits until it has it.
inline bool resize(const QSize &size)
{
    QQuickWindow *w = window();
    if (!w)
        return false;
    w->showNormal();
    w->setGeometry(QRect(QPoint(0, 0), size));
    return QTest::qWaitFor([&] { return w->size() == size; }, 5000);
}

// Renders the window at 1280 x 800 and 2560 x 1600 into <build>/screenshots/application-<name>-<size>.png
// and leaves it at the larger size. Empty when all went well, else what failed.
inline QString saveScreenshots(const QString &name)
{
    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    if (!QDir().mkpath(folder))
        return QStringLiteral("no folder ") + folder;
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        if (!resize(size))
            return QStringLiteral("the window does not take %1 x %2").arg(size.width()).arg(size.height());
        // The window may take its new size before the scene is drawn at it: the picture follows.
        QImage image;
        if (!QTest::qWaitFor(
                [&] {
                    image = window()->grabWindow();
                    return image.size() == size;
                },
                10000))
            return QStringLiteral("a picture of the wrong size");
        // A picture of one colour shows nothing.
        if (image.pixel(size.width() / 2, size.height() / 2) == image.pixel(0, 0)
            && image.pixel(size.width() / 4, size.height() / 3) == image.pixel(0, 0))
            return QStringLiteral("an empty picture");
        const QString path =
            QStringLiteral("%1/application-%2-%3x%4.png").arg(folder, name).arg(size.width()).arg(size.height());
        if (!image.save(path))
            return QStringLiteral("not saved: ") + path;
    }
    return QString();
}

} // namespace ScreenTesting
