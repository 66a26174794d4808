#pragma once

// What the project and first-start suites share beyond the window helpers of
// tests/support/applicationwindow.h: the application's services they look at, the value and folder
// inputs, and the position they start with.

#include "application.h"
#include "applicationtesting.h"
#include "uiengine.h"

#include "files/filesystemhelpers.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

namespace AppScreens {

using namespace GvTest::AppWindow;
using GvTest::findItem;

inline CSettings *settings()
{
    return CApplication::instance()->settings();
}

inline CAppRuntimeData *runtimeData()
{
    return CApplication::instance()->appRuntimeData();
}

inline CProjectService *projectService()
{
    return CUiEngine::instance()->services().projectService;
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

// Picks a folder in the folder picker: enters it as a tap on its row would, then OK.
inline bool chooseFolder(const QString &path)
{
    if (topKey() != QLatin1String("FileSelectionScreen"))
        return false;
    QMetaObject::invokeMethod(topScreen(), "open", Q_ARG(QVariant, QVariant(1)), Q_ARG(QVariant, QVariant(path)),
                              Q_ARG(QVariant, QVariant(QString())));
    return tap(QStringLiteral("okButton"));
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

// Saves the top screen's picture as <build>/screenshots/<name>.png and fails the test with every
// layout fault found on it in any language.
#define VERIFY_SCREENSHOT(name)                                                                                        \
    do {                                                                                                               \
        QVERIFY(!GvTest::AppWindow::saveScreenshotAs(name).isEmpty());                                                 \
        const QStringList layoutFaultList = GvTest::AppWindow::layoutFaultsInEveryLanguage(GvTest::AppWindow::topScreen()); \
        QVERIFY2(layoutFaultList.isEmpty(), qPrintable(layoutFaultList.join(QLatin1Char('\n'))));                   \
    } while (false)
