#pragma once

// The whole application's window as the user-flow suites drive it: the window helpers of
// tests/support/applicationwindow.h, with the start screen's controller, the live picture and the
// suites' screenshots.

#include "application.h"
#include "applicationwindow.h"
#include "inspectiontesting.h"
#include "startscreencontroller.h"
#include "uiengine.h"

#include "communication/sessionmanager.h"
#include "frame/rynsystemslibrary.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace InspectionTesting {

// The rows of a screenshot test: both reference sizes, with and without a recording running.
inline void addSizeAndRecordingRows()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("recording");
    QTest::newRow("1280x800") << QSize(1280, 800) << false;
    QTest::newRow("1280x800 recording") << QSize(1280, 800) << true;
    QTest::newRow("2560x1600") << QSize(2560, 1600) << false;
    QTest::newRow("2560x1600 recording") << QSize(2560, 1600) << true;
}

class ApplicationWindow
{
protected:
    CStartScreenController *startController() const
    {
        return GvTest::controllerOf<CStartScreenController>(GvTest::AppWindow::screenAt(0));
    }
    Ryn::Communication::CSessionManager *sessions() const { return Ryn::CRynSystemsLibrary::sessionManager(); }
    CSettings *settings() const { return CApplication::instance()->settings(); }

    // A user taps once the picture is there: the video area of the top screen shows a moving test
    // picture, not a blank area.
    bool waitForLivePicture(int timeoutMs)
    {
        QQuickItem *video = findItem(GvTest::AppWindow::topScreen(), QStringLiteral("videoArea"));
        return video && GvTest::waitUntil(
                            [&] {
                                const QRect area = video->mapRectToScene(QRectF(0, 0, video->width(), video->height()))
                                                       .toAlignedRect()
                                                       .adjusted(10, 10, -10, -10);
                                return distinctColours(GvTest::AppWindow::window()->grabWindow(), area) >= 6;
                            },
                            timeoutMs);
    }

    // <build>/screenshots/inspection-<name>.png
    void saveInspectionScreenshot(const QString &name)
    {
        QVERIFY(!GvTest::AppWindow::saveScreenshotAs(QStringLiteral("inspection-") + name).isEmpty());
    }
};

} // namespace InspectionTesting
