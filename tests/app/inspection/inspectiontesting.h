#pragma once

// What the inspection tests share: finding items of the rendered screens, telling what is shown,
// the QML warnings of the program's files, and the simulated systems in WLAN range.

#include "applicationtesting.h"
#include "communication/sessionsystem.h"
#include "families/vro/vroconnectioncontroller.h"

#include <QByteArray>
#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <QSet>
#include <QStringList>

namespace InspectionTesting {

using ApplicationTesting::findItem;

inline bool isShown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    }
    return true;
}

// The item, scrolled into view as a finger would scroll the column it is in.
inline QQuickItem *scrolledTo(QQuickItem *item)
{
    for (QQuickItem *flickable = item ? item->parentItem() : nullptr; flickable; flickable = flickable->parentItem()) {
        if (!flickable->inherits("QQuickFlickable"))
            continue;
        QQuickItem *content = flickable->property("contentItem").value<QQuickItem *>();
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal room = flickable->property("contentHeight").toReal() - flickable->height();
        flickable->setProperty("contentY", qBound<qreal>(0, y - flickable->height() / 2, qMax<qreal>(0, room)));
        break;
    }
    return item;
}

// The texts of the buttons shown below item that take more than one line.
inline void collectWrappedButtonTexts(QQuickItem *item, QStringList *wrapped)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits("QQuickAbstractButton")) {
            auto *content = child->property("contentItem").value<QQuickItem *>();
            if (content && content->property("lineCount").toInt() > 1)
                wrapped->append(child->property("text").toString());
        }
        collectWrappedButtonTexts(child, wrapped);
    }
}

// Distinct colours in a sample of the region: a live test picture has many, a blank area one.
inline int distinctColours(const QImage &image, const QRect &region)
{
    QSet<QRgb> colours;
    for (int y = region.top(); y < region.bottom(); y += 7)
        for (int x = region.left(); x < region.right(); x += 7)
            colours.insert(image.pixel(x, y) & 0xF0F0F0u);
    return colours.size();
}

// Collects the warnings whose text names one of the program's QML files.
class QmlWarnings
{
public:
    static void install(const QString &pathPart)
    {
        s_pathPart() = pathPart;
        s_previous() = qInstallMessageHandler(&QmlWarnings::handle);
    }
    static void uninstall() { qInstallMessageHandler(s_previous()); }
    static QStringList take()
    {
        const QStringList warnings = s_warnings();
        s_warnings().clear();
        return warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && message.contains(s_pathPart()))
            s_warnings().append(message);
        if (s_previous())
            s_previous()(type, context, message);
    }
    static QString &s_pathPart()
    {
        static QString part;
        return part;
    }
    static QStringList &s_warnings()
    {
        static QStringList warnings;
        return warnings;
    }
    static QtMessageHandler &s_previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
};

// A Peerscope and a Kestro system in range of the simulated WLAN (format of platform/wlan).
inline QByteArray wlanScript()
{
    return QByteArrayLiteral(R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN",
      "state": "disconnected", "networks": [
        { "ssid": "Peerscope_SN12345", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -48,
          "joinDelayMs": 50, "key": "58206913" },
        { "ssid": "Kestro-0815", "authentication": "OPEN", "cipher": "NONE", "rssi": -55, "joinDelayMs": 50 }
      ] } ] })");
}

// Sessions that connect and give a lost link up within seconds instead of minutes.
inline void useQuickSessionTiming(int establishTimeoutMs)
{
    Ryn::Communication::CSystemSessionTiming sessionTiming;
    sessionTiming.retryIntervalMs = 300;
    sessionTiming.giveUpIntervalMs = 2500;
    sessionTiming.establishTimeoutMs = establishTimeoutMs;
    Ryn::Communication::CAbstractSystemSession::setDefaultTiming(sessionTiming);
    Ryn::Communication::CVROConnectionTiming controllerTiming;
    controllerTiming.readyIntervalMs = 200;
    controllerTiming.controlPollIntervalMs = 500;
    Ryn::Communication::CVROConnectionController::setDefaultTiming(controllerTiming);
}

} // namespace InspectionTesting
