// The baseline of bench_startup: a minimal full-screen QML window (one Rectangle and one Text) in a
// program that links Qt Quick alone, measured by the same preloaded code as the application.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

namespace {

const char BaselineQml[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    color: "black"
    Text { anchors.centerIn: parent; text: "Gullyvane"; color: "white"; font.pixelSize: 64 }
}
)";

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(BaselineQml));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    // The whole screen also where no window manager makes a full-screen window so.
    window->setGeometry(window->screen()->geometry());
    window->showFullScreen();
    return QGuiApplication::exec();
}
