// The licence screen: its controller's texts, which are the program's own licence and, for Qt,
// GStreamer, OpenSSL 3 and the Roboto fonts built into the program, the licence texts Debian installs;
// and the screen in the whole application
// on a virtual X display, opened from the start screen, each tab rendered at 2560 x 1600 and 1280 x 800
// into <build>/screenshots.

#include "application.h"
#include "licensescreencontroller.h"
#include "applicationwindow.h"
#include "testsupport.h"
#include "uiengine.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace GvTest::AppWindow;

namespace {

QString debianLicense(const QString &name)
{
    QFile file(QStringLiteral("/usr/share/common-licenses/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_LicenseScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void licensesInOrder();
    void textsOfTheLinkedLibraries_data();
    void textsOfTheLinkedLibraries();
    void unreadableResourceIsEmpty();
    void screenShowsEachLicense();

private:
    // Each picture at both sizes; the suite's window stays at 2560 x 1600.
    void screenshots(const QString &name)
    {
        const QString error = saveScreenshotsAtBothSizes(QStringLiteral("application-") + name);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

void tst_LicenseScreen::initTestCase()
{
    QVERIFY(startScreenOnly());
}

void tst_LicenseScreen::licensesInOrder()
{
    CLicenseScreenController controller;
    QCOMPARE(controller.licenseNames(),
             (QStringList{QStringLiteral("App"), QStringLiteral("Qt"), QStringLiteral("GStreamer"),
                          QStringLiteral("OpenSSL"), QStringLiteral("Roboto")}));
    QCOMPARE(controller.licenseTexts().size(), controller.licenseNames().size());
    QVERIFY(controller.licenseTexts().first().startsWith(QStringLiteral("GULLYVANE SOFTWARE LICENCE AGREEMENT")));
}

void tst_LicenseScreen::textsOfTheLinkedLibraries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("licenses"); // as Debian installs them, in this order
    QTest::addColumn<QString>("notThere");

    QTest::newRow("Qt") << 1 << QStringLiteral("Qt 5.15") << QStringList{"LGPL-3", "GPL-3"} << QString();
    QTest::newRow("GStreamer") << 2 << QStringLiteral("GStreamer 1.22") << QStringList{"LGPL-2.1"} << QString();
    // OpenSSL 3 is Apache-2.0; the SSLeay licence of the older versions does not apply.
    QTest::newRow("OpenSSL") << 3 << QStringLiteral("OpenSSL 3.") << QStringList{"Apache-2.0"}
                             << QStringLiteral("This package is an SSL implementation written");
    // The fonts compiled into the program (app/ui) are Debian's fonts-roboto, under Apache-2.0.
    QTest::newRow("Roboto") << 4 << QStringLiteral("Roboto\n\nCopyright 2015 Google Inc.") << QStringList{"Apache-2.0"}
                            << QString();
}

void tst_LicenseScreen::textsOfTheLinkedLibraries()
{
    QFETCH(int, index);
    QFETCH(QString, heading);
    QFETCH(QStringList, licenses);
    QFETCH(QString, notThere);
    const QStringList texts = CLicenseScreenController().licenseTexts();
    QVERIFY(index < texts.size());
    const QString text = texts.at(index);
    QVERIFY2(text.startsWith(heading), qPrintable(text.left(80)));
    int from = 0;
    for (const QString &license : licenses) {
        const QString body = debianLicense(license);
        QVERIFY2(!body.isEmpty(), qPrintable(license));
        const int at = text.indexOf(body, from);
        QVERIFY2(at > from, qPrintable(license));
        from = at + body.size();
    }
    if (!notThere.isEmpty())
        QVERIFY(!text.contains(notThere));
}

void tst_LicenseScreen::unreadableResourceIsEmpty()
{
    QCOMPARE(CLicenseScreenController::readLicenseText(QStringLiteral(":/license/Missing.txt")), QString());
    QVERIFY(!CLicenseScreenController::readLicenseText(QStringLiteral(":/license/App.txt")).isEmpty());
}

// From the start screen's button; the first licence shown, each tab its own text from the top.
void tst_LicenseScreen::screenShowsEachLicense()
{
    // This suite names no update server: the start screen offers no update beside the licences.
    QQuickItem *updateButton = item(QStringLiteral("softwareUpdateButton"));
    QVERIFY(updateButton);
    QVERIFY(!updateButton->isVisible());
    clickWhenReady(item(QStringLiteral("licenseInfoButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("LicenseScreen"));
    const QStringList texts = CLicenseScreenController().licenseTexts();
    QQuickItem *text = item(QStringLiteral("licenseText"));
    QQuickItem *view = item(QStringLiteral("licenseView"));
    QVERIFY(text && view);
    QCOMPARE(text->property("text").toString(), texts.at(0));
    QCOMPARE(item(QStringLiteral("licenseTab_App"))->property("checked").toBool(), true);
    screenshots(QStringLiteral("LicenseScreen-App"));

    // Read down a long text, then another tab starts at its top.
    clickWhenReady(item(QStringLiteral("licenseTab_Qt")));
    QTRY_COMPARE(text->property("text").toString(), texts.at(1));
    QVERIFY(view->property("contentHeight").toReal() > 3 * view->height());
    view->setProperty("contentY", view->property("contentHeight").toReal() / 2);
    clickWhenReady(item(QStringLiteral("licenseTab_OpenSSL")));
    QTRY_COMPARE(text->property("text").toString(), texts.at(3));
    QCOMPARE(view->property("contentY").toReal(), 0.0);
    QCOMPARE(item(QStringLiteral("licenseTab_Qt"))->property("checked").toBool(), false);
    QCOMPARE(item(QStringLiteral("licenseTab_OpenSSL"))->property("checked").toBool(), true);
    screenshots(QStringLiteral("LicenseScreen-OpenSSL"));
    QVERIFY(item(QStringLiteral("licenseTab_Roboto")));
    clickWhenReady(item(QStringLiteral("licenseTab_Roboto")));
    QTRY_COMPARE(text->property("text").toString(), texts.at(4));
    screenshots(QStringLiteral("LicenseScreen-Roboto"));

    clickWhenReady(item(QStringLiteral("closeButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("StartScreen"));
}

GV_APPLICATION_TEST_MAIN(tst_LicenseScreen)

#include "tst_licensescreen.moc"
