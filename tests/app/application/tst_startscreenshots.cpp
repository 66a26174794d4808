// Starts the whole application on a virtual X display with the default (OpenGL) scene graph and
// renders the start screen, listing the simulated systems in range, at the reference size and at
// half of it into <build>/screenshots, for people to look at.

#include "application.h"
#include "startscreencontroller.h"
#include "uiengine.h"

#include "settings/settings.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest>

class tst_StartScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startScreen_data();
    void startScreen();

private:
    QQuickWindow *window() const
    {
        QQmlApplicationEngine *engine = CUiEngine::instance() ? CUiEngine::instance()->qmlEngine() : nullptr;
        return engine && !engine->rootObjects().isEmpty() ? qobject_cast<QQuickWindow *>(engine->rootObjects().first())
                                                          : nullptr;
    }
    QQuickItem *pageStack() const
    {
        return window() ? window()->findChild<QQuickItem *>(QStringLiteral("pageStack")) : nullptr;
    }
};

void tst_StartScreenshots::initTestCase()
{
    if (!QFile::exists(QStringLiteral(":/appstart/ui/qml/StartScreen.qml")))
        QSKIP("The start screen is not built into the program yet");
    QTRY_VERIFY_WITH_TIMEOUT(window(), 20000);
    QVERIFY(QGuiApplication::platformName() != QLatin1String("offscreen"));
    // Only the start screen stays: the warning shown at every start is acknowledged.
    QTRY_VERIFY(pageStack() && pageStack()->property("depth").toInt() >= 1);
    QObject *screenManager = window()->findChild<QObject *>(QStringLiteral("screenManager"));
    QVERIFY(screenManager);
    while (pageStack()->property("depth").toInt() > 1)
        QMetaObject::invokeMethod(screenManager, "close");
    QObject *top = pageStack()->property("currentItem").value<QObject *>();
    QVERIFY(top);
    QCOMPARE(top->property("_key").toString(), QStringLiteral("StartScreen"));

    // With the real start screen, wait for the systems of the simulated WLAN service.
    if (auto *controller = window()->findChild<CStartScreenController *>()) {
        QTRY_VERIFY_WITH_TIMEOUT(controller->inspectionSystemModel()->rowCount() >= 4, 20000);
    }
    QTest::qWait(500);
}

void tst_StartScreenshots::startScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("2560x1600") << QSize(2560, 1600);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

void tst_StartScreenshots::startScreen()
{
    QFETCH(QSize, size);

    QQuickWindow *w = window();
    w->showNormal();
    w->setGeometry(QRect(QPoint(0, 0), size));
    QTRY_COMPARE(w->size(), size);
    QTest::qWait(300);

    const QImage image = w->grabWindow();
    QCOMPARE(image.size(), size);
    // A picture of one colour means nothing was drawn.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 7) {
        for (int x = 0; x < image.width() && !varied; x += 7)
            varied = image.pixel(x, y) != first;
    }
    QVERIFY(varied);

    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/application-StartScreen-%1x%2.png").arg(size.width()).arg(size.height());
    QVERIFY(image.save(file));
    qInfo("%s", qPrintable(file));
}

int main(int argc, char *argv[])
{
    GvTest::TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    {
        // Not a first start: the initial setup has been done.
        QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
        store.setValue(QStringLiteral("Settings/Version"), 1);
        store.setValue(QStringLiteral("Settings/localeName"), QStringLiteral("en_US"));
    }

    CApplication application(argc, argv);
    tst_StartScreenshots test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startscreenshots.moc"
