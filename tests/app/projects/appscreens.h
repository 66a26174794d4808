#pragma once

// What the suites that drive the whole application through its screens share: the root window,
// the screen stack, taps, window sizes and screenshots, and the projects and position they start
// with.

#include "application.h"
#include "applicationtesting.h"
#include "uiengine.h"

#include "files/filesystemhelpers.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace AppScreens {

using ApplicationTesting::findItem;

inline QQuickWindow *window()
{
    QQmlApplicationEngine *engine = CUiEngine::instance() ? CUiEngine::instance()->qmlEngine() : nullptr;
    return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                      : nullptr;
}

inline QQuickItem *pageStack()
{
    return window() ? window()->findChild<QQuickItem *>(QStringLiteral("pageStack")) : nullptr;
}

inline QObject *screenManager()
{
    return window() ? window()->findChild<QObject *>(QStringLiteral("screenManager")) : nullptr;
}

inline int depth()
{
    return pageStack() ? pageStack()->property("depth").toInt() : 0;
}

inline QQuickItem *screenAt(int index)
{
    QVariant result;
    QMetaObject::invokeMethod(pageStack(), "get", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, index));
    return result.value<QQuickItem *>();
}

inline QQuickItem *top()
{
    return pageStack() ? pageStack()->property("currentItem").value<QQuickItem *>() : nullptr;
}

inline QString topKey()
{
    return top() ? top()->property("_key").toString() : QString();
}

inline QStringList stackKeys()
{
    QStringList keys;
    for (int i = 0; i < depth(); ++i)
        keys.append(screenAt(i)->property("_key").toString());
    return keys;
}

inline QQuickItem *show(const QString &key, const QVariantMap &arguments = QVariantMap())
{
    QVariant result;
    QMetaObject::invokeMethod(screenManager(), "show", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, key),
                              Q_ARG(QVariant, arguments));
    return result.value<QQuickItem *>();
}

inline void close()
{
    QMetaObject::invokeMethod(screenManager(), "close");
}

// Closes screens down to the start screen.
inline bool backToStart()
{
    while (depth() > 1) {
        const int before = depth();
        close();
        if (depth() == before)
            return false;
    }
    return topKey() == QLatin1String("StartScreen");
}

// An item of the top screen by its object name.
inline QQuickItem *item(const QString &objectName)
{
    return findItem(top(), objectName);
}

inline void click(QQuickItem *target)
{
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre);
}

inline void doubleClick(QQuickItem *target)
{
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, centre);
}

// Taps the top screen's item of that name; false when there is none to tap.
inline bool tap(const QString &objectName)
{
    QQuickItem *target = item(objectName);
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    click(target);
    return true;
}

// Types into the value input screen on top and confirms it.
inline bool enterValue(const QString &text)
{
    if (topKey() != QLatin1String("ValueInputScreen"))
        return false;
    QQuickItem *input = item(QStringLiteral("valueInput"));
    if (!input)
        return false;
    input->setProperty("text", text);
    return tap(QStringLiteral("okButton"));
}

inline bool resize(const QSize &size)
{
    QQuickWindow *w = window();
    w->showNormal();
    w->setGeometry(QRect(QPoint(0, 0), size));
    // The screens take the new size once the window has it.
    return GvTest::waitUntil([&] { return w->size() == size && (!top() || int(top()->width()) == size.width()); },
                             5000);
}

inline bool saveScreenshot(const QString &name)
{
    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    if (!QDir().mkpath(folder))
        return false;
    QTest::qWait(150);
    const QImage image = window()->grabWindow();
    return !image.isNull() && image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// NMEA sentences of a tablet standing still at 48.20820 N, 16.37380 E for half an hour.
inline QByteArray standingStillTrack()
{
    auto sentence = [](const QByteArray &body) -> QByteArray {
        quint8 checksum = 0;
        for (char c : body)
            checksum ^= quint8(c);
        return '$' + body + '*' + QByteArray::number(checksum, 16).rightJustified(2, '0').toUpper() + "\r\n";
    };
    QByteArray track;
    for (int second = 0; second < 1800; ++second) {
        const QByteArray time = QTime(10, 0).addSecs(second).toString(QStringLiteral("HHmmss")).toLatin1();
        track += sentence(QByteArray("GPRMC,") + time + ".00,A,4812.492,N,01622.428,E,0.0,0.0,170524,,,A");
    }
    return track;
}

// The position of the track above.
inline QGeoCoordinate trackPosition()
{
    return QGeoCoordinate(48.2082, 16.3738);
}

} // namespace AppScreens
