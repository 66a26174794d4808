/*
 * Drives the application's real QML window from a test: it opens and closes screens, clicks items,
 * takes pictures and looks for layout faults in the languages the application offers. The helpers
 * look up the window, its screen stack and its screen manager afresh at each call, so they follow
 * screens that come and go. startScreenOnly() belongs first, because it waits for the window that
 * the others work on. The picture functions build on grab(), and some go on to check the top
 * screen by switching through the languages. runApplicationSuite() sets up a temporary home,
 * creates the application in it and then runs the tests.
 */
#include "applicationwindow.h"

#include "application.h"
#include "settings/settings.h"
#include "uiengine.h"

#include <QDir>
#include <QPointer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QVector>

#include <functional>

namespace GvTest {
namespace AppWindow {

// Null until the engine has loaded a root object, and also when the first root object is not a
// window.
QQuickWindow *window()
{
    QQmlApplicationEngine *engine = CUiEngine::instance() ? CUiEngine::instance()->qmlEngine() : nullptr;
    return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                      : nullptr;
}

// Found by its objectName, so that name in the QML must stay in step with this one.
QQuickItem *pageStack()
{
    return window() ? window()->findChild<QQuickItem *>(QStringLiteral("pageStack")) : nullptr;
}

QObject *screenManager()
{
    return window() ? window()->findChild<QObject *>(QStringLiteral("screenManager")) : nullptr;
}

QQuickItem *topScreen()
{
    return pageStack() ? pageStack()->property("currentItem").value<QQuickItem *>() : nullptr;
}

// Empty when no screen is open, so a comparison with a screen's name then simply fails.
QString topKey()
{
    return topScreen() ? topScreen()->property("_key").toString() : QString();
}

int depth()
{
    return stackDepth(pageStack());
}

QQuickItem *screenAt(int index)
{
    return GvTest::screenAt(pageStack(), index);
}

QStringList stackKeys()
{
    return GvTest::stackKeys(pageStack());
}

QQuickItem *item(const QString &objectName)
{
    return findItem(topScreen(), objectName);
}

// Functions written in QML take and return QVariant, so the arguments have to be passed as
// QVariant for the call to find them. The result is null when the call fails or gives back no
// item.
QQuickItem *show(const QString &key, const QVariantMap &arguments)
{
    QVariant screen;
    QMetaObject::invokeMethod(screenManager(), "show", Q_RETURN_ARG(QVariant, screen), Q_ARG(QVariant, key),
                              Q_ARG(QVariant, arguments));
    return screen.value<QQuickItem *>();
}

void close()
{
    QMetaObject::invokeMethod(screenManager(), "close");
}

// Counts on close() shrinking the stack before it returns. With four screens and remaining 1 it
// closes three.
bool closeScreensAbove(int remaining)
{
    while (depth() > remaining) {
        const int before = depth();
        close();
        // A screen that does not close would keep this loop running forever.
        if (depth() == before)
            return false;
    }
    return true;
}

// The depth alone is not enough, as another screen could lie at the bottom of the stack.
bool backToStart()
{
    return closeScreensAbove(1) && topKey() == QLatin1String("StartScreen");
}

// Compiles a small QML object around the given functions, which reach the screen manager as shell.
// The context belongs to contextOwner and must live as long as the opener is used; the opener
// itself belongs to the caller. Null means the text did not compile or the object could not be
// created, and error then says why.
QObject *createScreenOpener(QObject *contextOwner, const QByteArray &functions, QString *error)
{
    QQmlEngine *engine = CUiEngine::instance()->qmlEngine();
    auto *context = new QQmlContext(engine->rootContext(), contextOwner);
    context->setContextProperty(QStringLiteral("shell"), screenManager());
    QQmlComponent component(engine);
    // The given text begins on the third line of the component, so line numbers in its error
    // messages are two higher than in the text.
    component.setData("import QtQml 2.15\nQtObject {\n" + functions + "}\n", QUrl());
    QObject *opener = component.create(context);
    if (!opener && error)
        *error = component.errorString();
    return opener;
}

// Brings the application to a known state before pictures are taken, and logs the reason when it
// cannot. The window must come first, since the stack and the screen manager are found through it.
// The screen at index 1, directly above the start screen, is dismissed by the manager;
// backToStart() closes what is left.
bool startScreenOnly(const QSize &size)
{
    if (!waitUntil([] { return window() != nullptr; }, 20000)) {
        qWarning("The root window was not loaded");
        return false;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        qWarning("Pictures need a real display");
        return false;
    }
    if (!waitUntil([] { return depth() >= 1; })) {
        qWarning("No screen was opened");
        return false;
    }
    // The warning shown at every start and whatever else is open go, locked or not.
    if (depth() > 1)
        QMetaObject::invokeMethod(screenManager(), "dismiss", Q_ARG(QVariant, QVariant::fromValue(screenAt(1))));
    if (!backToStart()) {
        qWarning("Not back at the start screen: %s", qPrintable(stackKeys().join(QLatin1Char(' '))));
        return false;
    }
    if (!resize(size)) {
        qWarning("The window does not take %d x %d", size.width(), size.height());
        return false;
    }
    return true;
}

bool resize(const QSize &size)
{
    QQuickWindow *w = window();
    if (!w)
        return false;
    // A maximised or full-screen window would not keep the size set next.
    w->showNormal();
    // Asking is not enough: the window system may refuse or delay the new size, so the result is
    // what the wait below sees.
    w->setGeometry(QRect(QPoint(0, 0), size));
    // The screens take the new size once the window has it.
    return waitUntil([w, size] { return w->size() == size && (!topScreen() || int(topScreen()->width()) == size.width()); });
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

bool waitForFrame(int timeoutMs)
{
    // The spy has to exist before the update is asked for, or the frame could pass unnoticed.
    // Without update() an unchanged scene may draw no frame, and the wait would run out.
    QSignalSpy drawn(window(), &QQuickWindow::frameSwapped);
    window()->update();
    return drawn.wait(timeoutMs);
}

void click(QQuickItem *item)
{
    // QVERIFY2 leaves just this function. The test is marked as failed, but the caller goes on.
    QVERIFY2(item, "nothing to click");
    // Positioners place items that just became visible when the window polishes, before it draws
    // its next frame; until then an item's place is not where the scene shows it, and the click
    // would land on another one.
    // The wait lets the screen go on: an item it took away is a failure, not a crash.
    const QPointer<QQuickItem> guarded(item);
    waitForFrame();
    QVERIFY2(guarded, "the item went away before the click");
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centreOf(guarded));
}

// For an item that may not survive a wait for the next frame. Its place must already be settled,
// because nothing is laid out anew before the click.
void clickNow(QQuickItem *item)
{
    QVERIFY2(item, "nothing to click");
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

void doubleClick(QQuickItem *item)
{
    QVERIFY2(item, "nothing to click");
    const QPointer<QQuickItem> guarded(item);
    waitForFrame();
    QVERIFY2(guarded, "the item went away before the click");
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, centreOf(guarded));
}

// The item may be destroyed while the loop waits. The guarded pointer is null then, and the
// condition fails until the time is up instead of reading a dead item.
void clickWhenReady(QQuickItem *item)
{
    QVERIFY2(item, "nothing to click");
    const QPointer<QQuickItem> guarded(item);
    QTRY_VERIFY(guarded && guarded->isVisible() && guarded->isEnabled());
    click(guarded);
}

// True means that the item could be clicked and the click was attempted, not that it had an
// effect. A missing, hidden or disabled item gives false without failing the test.
bool tap(const QString &objectName)
{
    QQuickItem *target = item(objectName);
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    click(target);
    return true;
}

namespace {

// Looks at every seventh pixel in both directions and stops at the first that differs from the
// corner. For 1280 x 800 that is at most 183 x 115 = 21045 pixels instead of about a million. A
// null image has no rows and counts as not drawn on.
bool drawnOn(const QImage &image)
{
    const QRgb first = image.isNull() ? 0 : image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

QImage grab()
{
    // Right after a resize or a change of the window's contents the first frame may not be
    // drawn yet: wait for one that is.
    QImage image;
    waitUntil([&image] {
        image = window()->grabWindow();
        return drawnOn(image);
    });
    // The wait may have run out with a picture of one colour. A null image then tells the callers
    // that there is nothing to save.
    return drawnOn(image) ? image : QImage();
}

namespace {

// <build>/screenshots/<fileName>.png; its path, or empty when it could not be written.
QString writeScreenshot(const QImage &image, const QString &fileName)
{
    const QString folder = binaryDir() + QStringLiteral("/screenshots");
    // A null image from grab() ends here. mkpath() also succeeds when the folder already exists.
    if (image.isNull() || !QDir().mkpath(folder))
        return QString();
    const QString file = folder + QLatin1Char('/') + fileName + QStringLiteral(".png");
    if (!image.save(file))
        return QString();
    qInfo("%s", qPrintable(file));
    return file;
}

} // namespace

// The size in the name is that of the picture itself: "start" taken at 1280 x 800 becomes
// start-1280x800.png.
QString saveScreenshot(const QString &name)
{
    const QImage image = grab();
    return writeScreenshot(image, QStringLiteral("%1-%2x%3").arg(name).arg(image.width()).arg(image.height()));
}

QString saveScreenshotAs(const QString &fileName)
{
    // Gives changes still under way, such as a short animation, 150 ms to finish.
    QTest::qWait(150);
    return writeScreenshot(grab(), fileName);
}

// Returns an empty text on success and otherwise the first problem, so a test can compare it with
// nothing and print it. A picture counts as empty when two sample points match the corner, at 1280
// x 800 the points (640, 400) and (320, 266). After a success the window stays at the larger size.
QString saveScreenshotsAtBothSizes(const QString &name)
{
    for (const QSize &size : {QSize(1280, 800), QSize(2560, 1600)}) {
        if (!resize(size))
            return QStringLiteral("the window does not take %1 x %2").arg(size.width()).arg(size.height());
        // The window may take its new size before the scene is drawn at it: the picture follows.
        QImage image;
        if (!waitUntil(
                [&] {
                    image = grab();
                    // The picture is measured in device pixels, so this holds on a display with a
                    // pixel ratio of 1.
                    return image.size() == size;
                },
                10000))
            return QStringLiteral("a picture of the wrong size");
        // A picture of one colour shows nothing.
        if (image.pixel(size.width() / 2, size.height() / 2) == image.pixel(0, 0)
            && image.pixel(size.width() / 4, size.height() / 3) == image.pixel(0, 0))
            return QStringLiteral("an empty picture");
        const QString fileName = QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height());
        if (writeScreenshot(image, fileName).isEmpty())
            return QStringLiteral("not saved: ") + fileName;
        // Comes after the picture is saved, because the check switches the language and so changes
        // what the screen shows.
        const QStringList faults = layoutFaultsInEveryLanguage(topScreen());
        if (!faults.isEmpty())
            return QStringLiteral("%1 x %2:\n").arg(size.width()).arg(size.height()) + faults.join(QLatin1Char('\n'));
    }
    return QString();
}

QString saveCheckedScreenshot(const QString &name)
{
    if (saveScreenshot(name).isEmpty())
        return QStringLiteral("no picture of ") + name;
    return layoutFaultsInEveryLanguage(topScreen()).join(QLatin1Char('\n'));
}

// Puts en_US first and exactly once, whether or not the settings list it: de_DE, en_US, fr_FR
// becomes en_US, de_DE, fr_FR.
QStringList checkedLanguages()
{
    QStringList languages = CSettings::localeCodes();
    languages.removeAll(QStringLiteral("en_US"));
    languages.prepend(QStringLiteral("en_US"));
    return languages;
}

QStringList layoutFaultsInEveryLanguage(QQuickItem *screen)
{
    // Restored after the loop, also when the loop ends early.
    const QString before = CApplication::instance()->settings()->localeName();
    // Switching the language waits for a frame, and the screen may be destroyed in that time.
    const QPointer<QQuickItem> guarded(screen);
    QStringList faults;
    for (const QString &language : checkedLanguages()) {
        if (!setLanguage(language)) {
            faults << language + QStringLiteral(": the language did not take");
            // One language that fails does not stop the check of the others, while a screen that
            // is gone leaves nothing to check and ends the loop.
            continue;
        }
        if (!guarded) {
            faults << language + QStringLiteral(": the screen went away");
            break;
        }
        const QStringList found = layoutFaults(guarded);
        for (const QString &fault : found)
            faults << language + QStringLiteral(": ") + fault;
        // The picture shows a fault better than its description; GV_PICTURE_EVERY_LANGUAGE=1 keeps
        // every language's picture, to look at them all.
        if (!found.isEmpty() || qEnvironmentVariableIntValue("GV_PICTURE_EVERY_LANGUAGE"))
            saveScreenshot((found.isEmpty() ? QStringLiteral("language-") : QStringLiteral("layout-fault-")) + topKey()
                           + QLatin1Char('-') + language);
    }
    setLanguage(before);
    return faults;
}

// Reads the setting back, since the settings may not accept the name. The frame that follows lets
// the new texts be laid out before anyone measures them; false can also mean that no frame came in
// time.
bool setLanguage(const QString &localeName)
{
    CSettings *settings = CApplication::instance()->settings();
    settings->setLocaleName(localeName);
    return settings->localeName() == localeName && waitForFrame();
}

// Walks the items below the screen, noting faults of single items and collecting the controls, and
// then compares the controls in pairs. An empty list means no fault was found.
QStringList layoutFaults(QQuickItem *screen)
{
    const qreal scale = screen->property("scaleFactor").toReal();
    // A control must measure 96 units at the screen's scale, less half a pixel for rounding. At
    // scale 2 the limit is 191.5.
    const qreal fingertip = 96 * scale - 0.5;
    struct Control
    {
        QQuickItem *item;
        QRectF rect;
    };
    QVector<Control> controls;
    QStringList faults;
    // A message box says what it is in its title bar.
    if (screen->property("_key").toString() == QLatin1String("MessageBoxScreen")
        && screen->property("captionText").toString().trimmed().isEmpty())
        faults << QStringLiteral("a message box without a title: ") + screen->property("text").toString();
    // Names an item for the report by its objectName, or by its class when it has none, followed
    // by its text in quotes if it has one.
    auto name = [](QQuickItem *item) {
        const QString own = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                          : item->objectName();
        QString text = item->property("text").toString();
        return text.isEmpty() ? own : own + QStringLiteral(" \"") + text + QLatin1Char('"');
    };
    // Texts are checked wherever they are: a label cut off stays cut off when its column is
    // scrolled to it. Taps and overlaps only count where they can be seen.
    std::function<void(QQuickItem *, const QRectF &)> walk = [&](QQuickItem *item, const QRectF &view) {
        // Returning here leaves out the children too. The contents of a map and of the photo
        // canvas are therefore not checked.
        if (!item->isVisible() || item->opacity() <= 0.0 || item->inherits("QDeclarativeGeoMap")
            || item->objectName() == QLatin1String("photoCanvas"))
            return;
        // Scene coordinates make items with different parents comparable.
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Rows a list keeps beyond its edge are not seen.
        const bool seen = view.intersects(rect) || item->width() <= 0 || item->height() <= 0;
        // A mouse area that passes its touches on to what lies below (one that only notes that
        // the screen was touched) takes nothing from the controls under it.
        const bool watcher = item->inherits("QQuickMouseArea") && item->property("propagateComposedEvents").toBool();
        const bool control = seen && item->isEnabled() && !watcher
                             && (item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea"));
        if (control) {
            // Measures the whole item, not its visible part, so a button scrolled halfway out of
            // view is not reported as too small.
            if (item->width() < fingertip || item->height() < fingertip)
                faults << QStringLiteral("too small to tap (%1 x %2): %3").arg(item->width()).arg(item->height()).arg(name(item));
            // Keeps the visible part, so what a clipping parent hides cannot overlap anything.
            controls.append({item, rect & view});
        }
        // A text shortened in its middle was made to be (file names keep their start and their
        // type); every other shortened text lost what its reader needs.
        const bool shortenedByDesign = item->property("elide").toInt() == 2;
        // The 2 above is Text.ElideMiddle. For height, one pixel of excess is let through: in a
        // box of 20, content of 21 passes and 22 is reported, unless the item clips it.
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty() && !shortenedByDesign) {
            if (item->property("truncated").toBool())
                faults << QStringLiteral("cut off: ") + name(item);
            else if (!item->clip() && item->property("contentHeight").toReal() > item->height() + 1)
                faults << QStringLiteral("runs out of its box: ") + name(item);
        }
        // Children of an unseen item get an empty view: their texts are still checked, but those
        // with a size no longer count as controls. A clipping item narrows the view to its own
        // area.
        const QRectF inner = !seen ? QRectF() : item->clip() ? (view & rect) : view;
        for (QQuickItem *child : item->childItems())
            walk(child, inner);
    };
    walk(screen, screen->mapRectToScene(QRectF(0, 0, screen->width(), screen->height())));
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QQuickItem *a = controls.at(i).item;
            QQuickItem *b = controls.at(j).item;
            // A mouse area inside a button covers it on purpose.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRectF both = controls.at(i).rect & controls.at(j).rect;
            // Neighbours that share an edge, or overlap by a rounding error, do not count. The
            // overlap must exceed one pixel both ways.
            if (both.width() > 1 && both.height() > 1)
                faults << QStringLiteral("lie over one another: ") + name(a) + QStringLiteral(" and ") + name(b);
        }
    }
    return faults;
}

} // namespace AppWindow

namespace {

QStringList s_warnings;
QtMessageHandler s_previousHandler = nullptr;

// Records warnings and graver messages, except those starting with "serialnmea:", and passes each
// message on so that it still reaches the usual output.
void recordWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QLatin1String("serialnmea:")))
        s_warnings.append(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

// Call it once. A second call would get recordWarning() back as the previous handler, and the next
// message would make it call itself without end.
void recordWarnings()
{
    s_previousHandler = qInstallMessageHandler(recordWarning);
}

QStringList recordedWarnings()
{
    return s_warnings;
}

int runApplicationSuite(int argc, char **argv, const std::function<int(int, char **)> &run)
{
    return runApplicationSuite(argc, argv, [](const QString &) { return true; }, run);
}

// The order matters: the home folder and the files that prepare() puts there must exist before the
// application is created and can read them. The application is declared after the home, so it is
// destroyed first and the folder outlives it. A failed preparation ends the process through
// qFatal(); otherwise the result is that of run().
int runApplicationSuite(int argc, char **argv, const std::function<bool(const QString &home)> &prepare,
                        const std::function<int(int, char **)> &run)
{
    TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    storeEarlierStart();
    if (!prepare(home.path()))
        qFatal("The suite's files could not be made");
    CApplication application(argc, argv);
    return run(argc, argv);
}

} // namespace GvTest
