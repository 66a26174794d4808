#include "applicationwindow.h"

#include "application.h"
#include "uiengine.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSignalSpy>

namespace GvTest {
namespace AppWindow {

QQuickWindow *window()
{
    QQmlApplicationEngine *engine = CUiEngine::instance() ? CUiEngine::instance()->qmlEngine() : nullptr;
    return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                      : nullptr;
}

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

QString topKey()
{
    return topScreen() ? topScreen()->property("_key").toString() : QString();
}

QStringList stackKeys()
{
    QStringList keys;
    QQuickItem *stack = pageStack();
    const int depth = stack ? stack->property("depth").toInt() : 0;
    for (int i = 0; i < depth; ++i) {
        QVariant screen;
        QMetaObject::invokeMethod(stack, "get", Q_RETURN_ARG(QVariant, screen), Q_ARG(QVariant, i));
        keys.append(screen.value<QQuickItem *>() ? screen.value<QQuickItem *>()->property("_key").toString() : QString());
    }
    return keys;
}

QQuickItem *item(const QString &objectName)
{
    return findItem(topScreen(), objectName);
}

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
    if (!waitUntil([] { return pageStack() && pageStack()->property("depth").toInt() >= 1; }))
        return false;
    // The warning shown at every start and whatever else is open go, locked or not.
    if (pageStack()->property("depth").toInt() > 1) {
        QVariant second;
        QMetaObject::invokeMethod(pageStack(), "get", Q_RETURN_ARG(QVariant, second), Q_ARG(QVariant, 1));
        QMetaObject::invokeMethod(screenManager(), "dismiss", Q_ARG(QVariant, second));
    }
    while (pageStack()->property("depth").toInt() > 1) {
        const int depth = pageStack()->property("depth").toInt();
        QMetaObject::invokeMethod(screenManager(), "close");
        if (pageStack()->property("depth").toInt() == depth)
            return false;
    }
    if (topKey() != QLatin1String("StartScreen"))
        return false;
    return resize(size);
}

bool resize(const QSize &size)
{
    QQuickWindow *w = window();
    w->showNormal();
    w->setGeometry(QRect(QPoint(0, 0), size));
    return waitUntil([w, size] { return w->size() == size; });
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void click(QQuickItem *item)
{
    QVERIFY2(item, "nothing to click");
    // Positioners place items that just became visible when the window polishes, before it draws
    // its next frame; until then an item's place is not where the scene shows it, and the click
    // would land on another one.
    QSignalSpy drawn(window(), &QQuickWindow::frameSwapped);
    window()->update();
    drawn.wait(5000);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

namespace {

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
    return drawnOn(image) ? image : QImage();
}

QString saveScreenshot(const QString &name)
{
    const QImage image = grab();
    const QString folder = binaryDir() + QStringLiteral("/screenshots");
    if (image.isNull() || !QDir().mkpath(folder))
        return QString();
    const QString file = folder + QStringLiteral("/%1-%2x%3.png").arg(name).arg(image.width()).arg(image.height());
    if (!image.save(file))
        return QString();
    qInfo("%s", qPrintable(file));
    return file;
}

} // namespace AppWindow

namespace {

QStringList s_warnings;
QtMessageHandler s_previousHandler = nullptr;

void recordWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QLatin1String("serialnmea:")))
        s_warnings.append(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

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
    TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    storeEarlierStart();
    CApplication application(argc, argv);
    return run(argc, argv);
}

} // namespace GvTest
