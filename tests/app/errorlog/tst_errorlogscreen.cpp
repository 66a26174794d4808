// The system-state screen as a user meets it: the whole application on a virtual X display, a
// Peerscope system in simulated WLAN range behind the peer map (the controller-board simulator and
// the RTSP test server in this process), connected from the start screen, the screen opened from the
// inspection screen. It asks the controller board for its error log and lists the records with their
// alarm texts (records of unknown codes are left out by the systems library), shows the active alarms
// and the readouts, and tilts the camera while a button is held. Each tab is rendered at 2560 x 1600 and
// 1280 x 800 into <build>/screenshots.

#include "application.h"
#include "applicationtesting.h"
#include "applicationwindow.h"
#include "startscreencontroller.h"
#include "uiengine.h"

#include "communication/peeraddress.h"
#include "communication/sessionmanager.h"
#include "errorlogscreencontroller.h"
#include "frame/rynsystemslibrary.h"
#include "inspectiontesting.h"
#include "mediafacades/videostreamer.h"
#include "peerscoperig.h"
#include "systemcontrol/systemcontrol.h"
#include "testsupport.h"

#include <QAbstractListModel>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using Ryn::CRynSystemsLibrary;
using namespace InspectionTesting;
using namespace GvTest::AppWindow;
using CT = Ryn::CommunicationTypes;

namespace {

constexpr int Wait = 30000;
const QString Peerscope = QStringLiteral("Peerscope_SN12345");

} // namespace

class tst_ErrorLogScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensFromTheInspectionScreenAndAsks();
    void warningLogListsTheRecords();
    void activeAlarms();
    void systemInformationAndTilt();
    void cleanupTestCase();

private:
    QAbstractListModel *model() const
    {
        auto *controller = topController<CErrorLogScreenController>();
        return controller ? controller->errorLogModel() : nullptr;
    }

    // Positioners place their items when the next frame is made: the item is where it is drawn only then.
    void settle() { QVERIFY(waitForFrame()); }
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QTRY_VERIFY(isShown(item) && item->isEnabled());
        settle();
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    }
    // Each picture at both sizes; the suite's window stays at 2560 x 1600.
    void screenshots(const QString &name)
    {
        const QString error = saveScreenshotsAtBothSizes(QStringLiteral("application-") + name);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The texts of the shown items of that name below the top screen, in item order.
    QStringList shownTexts(const QString &objectName) const
    {
        QStringList texts;
        collect(topScreen(), objectName, &texts);
        return texts;
    }
    static void collect(QQuickItem *parent, const QString &objectName, QStringList *texts)
    {
        for (QQuickItem *child : parent->childItems()) {
            if (child->objectName() == objectName && isShown(child))
                texts->append(child->property("text").toString());
            collect(child, objectName, texts);
        }
    }

    GvTest::PeerscopeRig m_peerscope;
};

void tst_ErrorLogScreen::initTestCase()
{
    QVERIFY(startScreenOnly());

    QString error;
    QVERIFY2(m_peerscope.start(&error), qPrintable(error));
    GvSim::ControlBoardSimulator *board = m_peerscope.board.get();
    board->setSoftwareVersion(QStringLiteral("V2.31"));
    board->setDynamicValues(false); // the readouts stay as set
    board->setHourCounter(1234.5f);
    board->setCameraClimate(31, 40, 0);
    board->setCameraPressure(812, 0);
    board->setInclination(-3.5f);
    // Code 13 is none the program knows: the systems library leaves that record out.
    board->setErrorLog({{120, 11}, {345, 21}, {400, 13}, {512, 91}, {777, 10}});

    auto *startController = topController<CStartScreenController>();
    QVERIFY(startController);
    QTRY_VERIFY_WITH_TIMEOUT(startController->inspectionSystemModel()->rowCount() >= 1, Wait);
    startController->connectToSystem(Peerscope, false);
    QTRY_VERIFY_WITH_TIMEOUT(topKey() == QLatin1String("YQInspectionScreen")
                                 && CRynSystemsLibrary::sessionManager()->controlOnline(),
                             Wait);
}

// Each showing asks the board for its log; until it answers the log is empty.
void tst_ErrorLogScreen::opensFromTheInspectionScreenAndAsks()
{
    m_peerscope.board->clearReceived();
    click(item(QStringLiteral("systemStateButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("ErrorLogScreen"));
    QVERIFY(model());
    QTRY_VERIFY_WITH_TIMEOUT(model()->rowCount() == 4, Wait);
    QVERIFY(!m_peerscope.board->framesWithId(252).isEmpty()); // the error-log query
}

void tst_ErrorLogScreen::warningLogListsTheRecords()
{
    click(item(QStringLiteral("warningLogTab")));
    QTRY_COMPARE(shownTexts(QStringLiteral("warningMessage")),
                 (QStringList{QStringLiteral("Pressure Too Low"), QStringLiteral("Light Temperature Too High"),
                              QStringLiteral("Uart Communication Error 1"), QStringLiteral("Pressure OK")}));
    QCOMPARE(shownTexts(QStringLiteral("warningTime")),
             (QStringList{QStringLiteral("120"), QStringLiteral("345"), QStringLiteral("512"), QStringLiteral("777")}));
    // Icons for low pressure and a hot light; none for the others.
    QStringList icons;
    QList<QQuickItem *> rows;
    std::function<void(QQuickItem *)> gather = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == QLatin1String("warningLogRow"))
                rows.append(child);
            gather(child);
        }
    };
    gather(topScreen());
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    for (QQuickItem *row : rows) {
        QQuickItem *icon = findItem(row, QStringLiteral("warningIcon"));
        icons.append(icon && icon->isVisible() ? QFileInfo(icon->property("source").toUrl().path()).fileName()
                                               : QString());
    }
    QCOMPARE(icons, (QStringList{QStringLiteral("pressure_low.svg"), QStringLiteral("light_temperature_high.svg"),
                                 QString(), QString()}));
    QVERIFY(!isShown(item(QStringLiteral("noLoggedErrorsLabel"))));
    screenshots(QStringLiteral("ErrorLogScreen-warningLog"));

    // An empty log says so.
    m_peerscope.board->setErrorLog({});
    QMetaObject::invokeMethod(topController<CErrorLogScreenController>(), "requestErrorLog");
    QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 0, Wait);
    QTRY_VERIFY(isShown(item(QStringLiteral("noLoggedErrorsLabel"))));
    QCOMPARE(item(QStringLiteral("noLoggedErrorsLabel"))->property("text").toString(),
             QStringLiteral("No Logged Errors Available"));
    m_peerscope.board->setErrorLog({{120, 11}, {345, 21}, {400, 13}, {512, 91}, {777, 10}});
    QMetaObject::invokeMethod(topController<CErrorLogScreenController>(), "requestErrorLog");
    QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(), 4, Wait);
}

void tst_ErrorLogScreen::activeAlarms()
{
    click(item(QStringLiteral("alarmsTab")));
    QTRY_VERIFY(isShown(item(QStringLiteral("noActiveAlarmsLabel"))));
    screenshots(QStringLiteral("ErrorLogScreen-noAlarms"));

    m_peerscope.board->setCameraPressure(1450, 2); // too high
    m_peerscope.board->setCameraClimate(-12, 40, 1); // too cold
    QTRY_COMPARE_WITH_TIMEOUT(shownTexts(QStringLiteral("alarmText")),
                              (QStringList{QStringLiteral("Camera Pressure Too High"),
                                           QStringLiteral("Camera Temperature Too Low")}),
                              Wait);
    QVERIFY(!isShown(item(QStringLiteral("noActiveAlarmsLabel"))));
    screenshots(QStringLiteral("ErrorLogScreen-alarms"));
    m_peerscope.board->setCameraPressure(812, 0);
    m_peerscope.board->setCameraClimate(31, 40, 0);
    QTRY_VERIFY_WITH_TIMEOUT(isShown(item(QStringLiteral("noActiveAlarmsLabel"))), Wait);
}

void tst_ErrorLogScreen::systemInformationAndTilt()
{
    click(item(QStringLiteral("systemInformationTab")));
    // The board's values in the user's locale (en_US), the tilt motor's current whatever it is now.
    QTRY_VERIFY_WITH_TIMEOUT(shownTexts(QStringLiteral("informationValue")).value(0) == QLatin1String("V2.31"), Wait);
    QStringList values = shownTexts(QStringLiteral("informationValue"));
    QCOMPARE(values.size(), 7);
    QVERIFY2(values.at(5).endsWith(QLatin1String(" mA")), qPrintable(values.at(5)));
    values.removeAt(5);
    QCOMPARE(values, (QStringList{QStringLiteral("V2.31"), QStringLiteral("1,234.50 h"), QStringLiteral("31 °C"),
                                  QStringLiteral("40 %"), QStringLiteral("812 mbar"), QStringLiteral("-3.5°")}));
    QCOMPARE(shownTexts(QStringLiteral("informationLabel")),
             (QStringList{QStringLiteral("Software Version:"), QStringLiteral("Hour Counter:"),
                          QStringLiteral("Temperature:"), QStringLiteral("Humidity:"), QStringLiteral("Pressure:"),
                          QStringLiteral("Tilt Motor Current:"), QStringLiteral("Inclination:")}));
    screenshots(QStringLiteral("ErrorLogScreen-systemInformation"));

    // Held down the camera tilts; released it stops.
    Ryn::SystemControl::CSystemControl *control = CRynSystemsLibrary::systemControl();
    QQuickItem *up = item(QStringLiteral("tiltUpButton"));
    QVERIFY(up);
    QTRY_VERIFY(isShown(up) && up->isEnabled());
    settle();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centreOf(up));
    QTRY_COMPARE(control->cameraTiltSpeed(), 100);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centreOf(up));
    QTRY_COMPARE(control->cameraTiltSpeed(), 0);
    QQuickItem *down = item(QStringLiteral("tiltDownButton"));
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centreOf(down));
    QTRY_COMPARE(control->cameraTiltSpeed(), -100);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centreOf(down));
    QTRY_COMPARE(control->cameraTiltSpeed(), 0);

    // The close button goes back to the inspection screen.
    click(item(QStringLiteral("closeButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("YQInspectionScreen"));
}

void tst_ErrorLogScreen::cleanupTestCase()
{
    if (CRynSystemsLibrary::sessionManager()->state() != CT::ConnectionOffline)
        CRynSystemsLibrary::sessionManager()->disconnectFromSystem(false);
    QTRY_COMPARE_WITH_TIMEOUT(CRynSystemsLibrary::sessionManager()->state(), CT::ConnectionOffline, Wait);
    Ryn::Communication::CPeerAddress::clearPeerMap();
}

// What the suite needs before the application starts, in its temporary home.
static bool prepareSuite(const QString &home)
{
    if (!GvTest::provideFile("GV_WLAN_SIM", home + QStringLiteral("/wlan.json"), wlanScript()))
        return false;
    useQuickSessionTiming(20000);
    return true;
}

GV_APPLICATION_TEST_MAIN_PREPARED(tst_ErrorLogScreen, prepareSuite)

#include "tst_errorlogscreen.moc"
