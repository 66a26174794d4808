#pragma once

// The whole application's window as the user-flow suites drive it: the screen stack of the
// shell, the start screen's controller, the live picture, the window's size and its screenshots.

#include "application.h"
#include "applicationwindow.h"
#include "inspectiontesting.h"
#include "startscreencontroller.h"
#include "uiengine.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace InspectionTesting {

class ApplicationWindow
{
protected:
    QQuickWindow *window() const { return GvTest::AppWindow::window(); }
    QQuickItem *pageStack() const { return GvTest::AppWindow::pageStack(); }
    QObject *screenManager() const { return GvTest::AppWindow::screenManager(); }
    int depth() const { return pageStack()->property("depth").toInt(); }
    QQuickItem *screenAt(int index) const
    {
        QVariant result;
        QMetaObject::invokeMethod(pageStack(), "get", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, index));
        return result.value<QQuickItem *>();
    }
    QQuickItem *top() const { return GvTest::AppWindow::topScreen(); }
    QString topKey() const { return GvTest::AppWindow::topKey(); }
    QStringList stackKeys() const
    {
        QStringList keys;
        for (int i = 0; i < depth(); ++i)
            keys.append(screenAt(i)->property("_key").toString());
        return keys;
    }
    CStartScreenController *startController() const
    {
        return screenAt(0) ? screenAt(0)->findChild<CStartScreenController *>() : nullptr;
    }
    Ryn::Communication::CSessionManager *sessions() const { return Ryn::CRynSystemsLibrary::sessionManager(); }
    CSettings *settings() const { return CApplication::instance()->settings(); }

    // Closes screens from the top while more than depth are open; false when one does not close.
    bool closeScreensAbove(int remaining)
    {
        while (depth() > remaining) {
            const int before = depth();
            QMetaObject::invokeMethod(screenManager(), "close");
            if (depth() == before)
                return false;
        }
        return true;
    }

    // A user taps once the picture is there: the video area of the top screen shows a moving test
    // picture, not a blank area.
    bool waitForLivePicture(int timeoutMs)
    {
        QQuickItem *video = findItem(top(), QStringLiteral("videoArea"));
        return video && GvTest::waitUntil(
                            [&] {
                                const QRect area = video->mapRectToScene(QRectF(0, 0, video->width(), video->height()))
                                                       .toAlignedRect()
                                                       .adjusted(10, 10, -10, -10);
                                return distinctColours(window()->grabWindow(), area) >= 6;
                            },
                            timeoutMs);
    }

    void resize(const QSize &size) { QVERIFY(GvTest::AppWindow::resize(size)); }

    // <build>/screenshots/inspection-<name>.png
    void saveScreenshot(const QString &name)
    {
        const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folder));
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(folder + QStringLiteral("/inspection-") + name + QStringLiteral(".png")));
    }
};

} // namespace InspectionTesting
