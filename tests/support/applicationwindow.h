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
#include <QVariant>
#include <QVariantMap>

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

// The screens of a page stack (the root window's StackView), counted from the start screen. For the
// suites that build a root window of their own as well.
inline int stackDepth(QQuickItem *pageStack)
{
    return pageStack ? pageStack->property("depth").toInt() : 0;
}

inline QQuickItem *screenAt(QQuickItem *pageStack, int index)
{
    QVariant screen;
    if (pageStack)
        QMetaObject::invokeMethod(pageStack, "get", Q_RETURN_ARG(QVariant, screen), Q_ARG(QVariant, index));
    return screen.value<QQuickItem *>();
}

// The screen table keys of the open screens, the start screen first.
inline QStringList stackKeys(QQuickItem *pageStack)
{
    QStringList keys;
    for (int i = 0; i < stackDepth(pageStack); ++i) {
        QQuickItem *screen = screenAt(pageStack, i);
        keys.append(screen ? screen->property("_key").toString() : QString());
    }
    return keys;
}

// The controller of that type a screen holds; null when there is no screen or it has none.
template<typename T>
T *controllerOf(QQuickItem *screen)
{
    return screen ? screen->findChild<T *>() : nullptr;
}

namespace AppWindow {

// The root window, once the UI engine has loaded it; null before.
QQuickWindow *window();
QQuickItem *pageStack();
QObject *screenManager();
QQuickItem *topScreen();
// The screen table key of the screen on top.
QString topKey();
// How many screens are open, and the one at that place (0 is the start screen).
int depth();
QQuickItem *screenAt(int index);
// The screen table keys of the open screens, the start screen first.
QStringList stackKeys();
// An item of the top screen by its object name.
QQuickItem *item(const QString &objectName);
// The top screen's controller of that type, or null.
template<typename T>
T *topController()
{
    return controllerOf<T>(topScreen());
}

// Opens a screen through the screen manager, as the screens do; the screen, or null.
QQuickItem *show(const QString &key, const QVariantMap &arguments = QVariantMap());
// Closes the top screen through the screen manager.
void close();
// Closes screens from the top while more than that many are open; false when one does not close.
bool closeScreensAbove(int remaining);
// Closes screens down to the start screen; false when one does not close or the start screen is not
// the one left.
bool backToStart();

// An object whose QML functions open screens the way the program's QML does: "shell" in them is
// the screen manager. functions is the body of a QtObject (properties and functions); its context
// belongs to contextOwner. Null, with the reason in error, when it does not compile.
QObject *createScreenOpener(QObject *contextOwner, const QByteArray &functions, QString *error);

// Waits for the window (on a real display), closes every screen over the start screen and gives
// the window that size. False, with the reason logged, when any step fails.
bool startScreenOnly(const QSize &size = QSize(2560, 1600));
// Gives the window that size and waits until it and the screen on top have taken it.
bool resize(const QSize &size);

QPoint centreOf(QQuickItem *item);
// Until the window has laid out its scene anew and drawn it (after a resize, a new screen, a tab
// change); false when no frame came in time.
bool waitForFrame(int timeoutMs = 5000);
// Click and double click on the item's centre, after the next frame: items that just became
// visible are placed only when the window draws.
void click(QQuickItem *item);
void doubleClick(QQuickItem *item);
// Clicks at once, without waiting for a frame: for taps in quick succession (a double tap is two),
// on items already placed.
void clickNow(QQuickItem *item);
// Waits until the item is visible and enabled, then clicks it.
void clickWhenReady(QQuickItem *item);
// Taps the top screen's item of that name; false when there is none, or it is hidden or disabled.
bool tap(const QString &objectName);

// The rows of a screen test at the reference size and half of it, in a column "size".
inline void addScreenSizeRows()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("2560x1600") << QSize(2560, 1600);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

// A picture of the window; null when it is of one colour (nothing drawn).
QImage grab();
// Saves a grab of the window as <build>/screenshots/<name>-<width>x<height>.png; the file's path,
// or empty when nothing was drawn or it could not be written.
QString saveScreenshot(const QString &name);
// The same as <build>/screenshots/<fileName>.png, for pictures whose names do not carry the size;
// the window settles briefly first (transitions of the screen just opened end).
QString saveScreenshotAs(const QString &fileName);
// Pictures of the window at 1280 x 800 and 2560 x 1600, as saveScreenshot names them, and the
// layout faults of the top screen at each size in every language; the window stays at the larger
// size. Empty when all went well, else what failed.
QString saveScreenshotsAtBothSizes(const QString &name);

// What a field inspector would find wrong on a screen: texts cut off (elided) or running out of
// their box, also where a column has to be scrolled to them, controls smaller than a fingertip
// (the design's 96 reference pixels), and controls lying over one another. What a map shows lies
// where the ground puts it, and what is drawn on a photo where the drawing puts it: both are left
// out. A text shortened in its middle (a file name) was made to be.
QStringList layoutFaults(QQuickItem *screen);

// The languages whose texts the screens are checked in, as locale names: every language the
// program offers, English first.
QStringList checkedLanguages();
// Whether a screen's picture is kept in this language when nothing is wrong with it: English and
// German, whose words run longest of the two the screens were drawn for. Pictures of the other
// languages are kept where a fault shows.
inline bool picturedLanguage(const QString &localeName)
{
    return localeName == QLatin1String("en_US") || localeName == QLatin1String("de_DE");
}
// layoutFaults() of the screen in each of checkedLanguages() at the window's present size, each
// fault led by its language; the language in use before comes back.
QStringList layoutFaultsInEveryLanguage(QQuickItem *screen);
// saveScreenshot(name), then layoutFaultsInEveryLanguage() of the top screen: empty when all went
// well, else what failed.
QString saveCheckedScreenshot(const QString &name);
// Switches the program's language as the settings screen does and waits until the window has
// drawn the new texts; false when the language did not take.
bool setLanguage(const QString &localeName);

} // namespace AppWindow

// From now on every warning and error message is recorded (and passed on as before), except the
// machine's positioning plugins saying that it has no GPS receiver, which is not ours.
void recordWarnings();
// What was recorded so far.
QStringList recordedWarnings();

// The suite's main(): a temporary home with an earlier start stored, the application, then the
// suite (made after the application).
int runApplicationSuite(int argc, char **argv, const std::function<int(int, char **)> &run);
// The same with more made before the application starts: prepare gets the temporary home's path and
// says whether all was made; the suite does not run when not.
int runApplicationSuite(int argc, char **argv, const std::function<bool(const QString &home)> &prepare,
                        const std::function<int(int, char **)> &run);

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

// The same with a prepare step (see runApplicationSuite): a callable taking the home's path.
#define GV_APPLICATION_TEST_MAIN_PREPARED(TestClass, prepare)                                                          \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        return GvTest::runApplicationSuite(argc, argv, prepare, [](int count, char **values) {                         \
            TestClass test;                                                                                            \
            return QTest::qExec(&test, count, values);                                                                 \
        });                                                                                                            \
    }

// Saves the top screen's picture as saveScreenshot() names it and fails the test with every layout
// fault found on it in any language.
#define VERIFY_CHECKED_SCREENSHOT(name)                                                                               \
    do {                                                                                                               \
        const QString checkedScreenshotError = GvTest::AppWindow::saveCheckedScreenshot(name);                         \
        QVERIFY2(checkedScreenshotError.isEmpty(), qPrintable(checkedScreenshotError));                                \
    } while (false)
