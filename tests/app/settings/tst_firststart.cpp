// A first start of the whole application on a virtual X display: the initial setup comes first
// (language, then the way of working), then the warning, then the start screen; the choice is
// stored, so that the setup does not come again.

#include "../projects/appscreens.h"
#include "inspection/inspectiontesting.h"

#include "settings/settings.h"

#include <QSettings>
#include <QtTest>

using namespace AppScreens;
using InspectionTesting::QmlWarnings;

class tst_FirstStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setupComesFirstAndIsStored();
};

void tst_FirstStart::initTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(window(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(depth() == 3, 20000);
    QVERIFY(resize(QSize(2560, 1600)));
}

void tst_FirstStart::setupComesFirstAndIsStored()
{
    QCOMPARE(stackKeys(), (QStringList{"StartScreen", "InitialWarningScreen", "InitialSetupScreen"}));
    QVERIFY(topScreen()->isVisible());
    QVERIFY(CApplication::instance()->settings()->freshStart());
    // Only a choice ends the setup: Back does not.
    close();
    QCOMPARE(topKey(), QStringLiteral("InitialSetupScreen"));

    // The language applies at once.
    QVERIFY(tap(QStringLiteral("language_2")));
    QVERIFY(tap(QStringLiteral("okButton")));
    QCOMPARE(topScreen()->property("state").toString(), QStringLiteral("StateSelectWorkMode"));
    QCOMPARE(topScreen()->property("captionText").toString(), QStringLiteral("Einrichtung beim ersten Start"));
    // The close button goes back a step.
    QMetaObject::invokeMethod(topScreen(), "closeButtonClicked");
    QCOMPARE(topScreen()->property("state").toString(), QStringLiteral("StateSelectLanguage"));
    QVERIFY(tap(QStringLiteral("okButton")));

    QVERIFY(tap(QStringLiteral("advancedModeChoice")));
    QCOMPARE(topScreen()->property("simpleMode").toBool(), false);
    QVERIFY(tap(QStringLiteral("okButton")));
    QCOMPARE(stackKeys(), (QStringList{"StartScreen", "InitialWarningScreen"}));
    QCOMPARE(topScreen()->property("captionText").toString(), QStringLiteral("Warnung"));
    QVERIFY(!CApplication::instance()->settings()->freshStart());

    // Stored: the next start finds the settings and shows no setup.
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    QCOMPARE(store.value(QStringLiteral("Settings/Version")).toInt(), 1);
    QCOMPARE(store.value(QStringLiteral("Settings/WorkType")).toInt(), int(CSettings::WorkWithProjects));
    QCOMPARE(store.value(QStringLiteral("Settings/LocaleName")).toString(), QStringLiteral("de_DE"));
    CSettings nextStart;
    nextStart.load();
    QVERIFY(!nextStart.freshStart());
    // The warning is whole in every language, at both sizes.
    const QString warningFaults = saveScreenshotsAtBothSizes(QStringLiteral("firststart-InitialWarningScreen"));
    QVERIFY2(warningFaults.isEmpty(), qPrintable(warningFaults));

    QVERIFY(tap(QStringLiteral("acknowledgeButton")));
    QCOMPARE(stackKeys(), QStringList{"StartScreen"});
    QTRY_VERIFY(item(QStringLiteral("manageProjectsButton")) && item(QStringLiteral("manageProjectsButton"))->isVisible());
    QCOMPARE(item(QStringLiteral("manageProjectsButton"))->property("text").toString(), QStringLiteral("Projekte verwalten"));

    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    GvTest::TemporaryHome home;
    if (!home.isValid())
        qFatal("No temporary home folder");
    QmlWarnings::install(QStringLiteral("qrc:/"));
    CApplication application(argc, argv);
    tst_FirstStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firststart.moc"
