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

#include <functional>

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

// What a field inspector would find wrong on a screen: texts cut off or running out of their box,
// controls smaller than a fingertip (the design's 96 reference pixels), and controls lying over
// one another. What a map shows lies where the ground puts it and is left out.
inline QStringList layoutFaults(QQuickItem *screen)
{
    const qreal scale = screen->property("scaleFactor").toReal();
    const qreal fingertip = 96 * scale - 0.5;
    struct Control
    {
        QQuickItem *item;
        QRectF rect;
    };
    QVector<Control> controls;
    QStringList faults;
    auto name = [](QQuickItem *item) {
        const QString own = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                          : item->objectName();
        QString text = item->property("text").toString();
        return text.isEmpty() ? own : own + QStringLiteral(" \"") + text + QLatin1Char('"');
    };
    std::function<void(QQuickItem *, const QRectF &)> walk = [&](QQuickItem *item, const QRectF &view) {
        if (!item->isVisible() || item->opacity() <= 0.0 || item->inherits("QDeclarativeGeoMap"))
            return;
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Rows a list keeps beyond its edge are not seen.
        if (!view.intersects(rect) && item->width() > 0 && item->height() > 0)
            return;
        const bool control = item->isEnabled() && (item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea"));
        if (control) {
            if (item->width() < fingertip || item->height() < fingertip)
                faults << QStringLiteral("too small to tap (%1 x %2): %3").arg(item->width()).arg(item->height()).arg(name(item));
            controls.append({item, rect & view});
        }
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
            if (item->property("truncated").toBool())
                faults << QStringLiteral("cut off: ") + name(item);
            else if (!item->clip() && item->property("contentHeight").toReal() > item->height() + 1)
                faults << QStringLiteral("runs out of its box: ") + name(item);
        }
        const QRectF inner = item->clip() ? (view & rect) : view;
        for (QQuickItem *child : item->childItems())
            walk(child, inner);
    };
    walk(screen, screen->mapRectToScene(QRectF(0, 0, screen->width(), screen->height())));
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QQuickItem *a = controls.at(i).item;
            QQuickItem *b = controls.at(j).item;
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRectF both = controls.at(i).rect & controls.at(j).rect;
            if (both.width() > 1 && both.height() > 1)
                faults << QStringLiteral("lie over one another: ") + name(a) + QStringLiteral(" and ") + name(b);
        }
    }
    return faults;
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

// Saves the top screen's picture and fails the test with every layout fault found on it.
#define VERIFY_SCREENSHOT(name)                                                                                        \
    do {                                                                                                               \
        QVERIFY(AppScreens::saveScreenshot(name));                                                                     \
        const QStringList layoutFaultList = AppScreens::layoutFaults(AppScreens::top());                              \
        QVERIFY2(layoutFaultList.isEmpty(), qPrintable(layoutFaultList.join(QLatin1Char('\n'))));                   \
    } while (false)
