#pragma once

#include "testsupport.h"

#include <QImage>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

class CApplication;

// For the suites that run the whole application (CApplication with its UI engine) and look at
// its root window: the page stack, the screen on top, clicks, and pictures of the window.
namespace GvTest {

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

namespace AppWindow {

// The root window, once the UI engine has loaded it; null before.
QQuickWindow *window();
QQuickItem *pageStack();
QObject *screenManager();
QQuickItem *topScreen();
// The screen table key of the screen on top.
QString topKey();
// The screen table keys of the open screens, the start screen first.
QStringList stackKeys();
QQuickItem *item(const QString &objectName);

// Waits for the window (on a real display), closes every screen over the start screen and gives
// the window that size. False, with the reason logged by QTest, when any step fails.
bool startScreenOnly(const QSize &size = QSize(2560, 1600));
bool resize(const QSize &size);

QPoint centreOf(QQuickItem *item);
void click(QQuickItem *item);

// A picture of the window; null when it is of one colour (nothing drawn).
QImage grab();
// Saves a grab of the window as <build>/screenshots/<name>-<width>x<height>.png; the file's path,
// or empty when nothing was drawn or it could not be written.
QString saveScreenshot(const QString &name);

} // namespace AppWindow

// From now on every warning and error message is recorded (and passed on as before), except the
// machine's positioning plugins saying that it has no GPS receiver, which is not ours.
void recordWarnings();
// What was recorded so far.
QStringList recordedWarnings();

// The suite's main(): a temporary home with an earlier start stored, the application, then the
// suite (made after the application).
int runApplicationSuite(int argc, char **argv, const std::function<int(int, char **)> &run);

} // namespace GvTest

// main() of a suite that runs the whole application.
#define GV_APPLICATION_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        return GvTest::runApplicationSuite(argc, argv, [](int count, char **values) {                                  \
            TestClass test;                                                                                            \
            return QTest::qExec(&test, count, values);                                                                 \
        });                                                                                                            \
    }
