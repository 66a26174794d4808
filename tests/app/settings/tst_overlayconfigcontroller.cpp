// The overlay-configuration screen's fixed lists: the six date formats with their examples, one
// example position per coordinate style, and the look-ups the screen selects and stores by.

#include "settingsscreencontrollers.h"

#include <QPointer>
#include <QtTest>

// Each test function builds its own controller, so the only state the tests share is the default
// locale set in initTestCase. A slot whose name ends in _data fills a table, and the slot of the
// same name without that ending then runs once for each row.
class TestOverlayConfigController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dateFormats_data();
    void dateFormats();
    void dateFormatLookUps_data();
    void dateFormatLookUps();
    void coordinateExamples_data();
    void coordinateExamples();
    void modelGoesWithTheController();
};

// Runs once before the tests. The default locale has to be in place before the first controller
// exists, as the texts with a decimal point are compared letter by letter.
void TestOverlayConfigController::initTestCase()
{
    // Decimal degrees are written in the user's locale; the examples below are English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The example day is the 31st, which can't be a month, so a pattern that swaps day and month can't
// go unnoticed.
void TestOverlayConfigController::dateFormats_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("example");
    QTest::newRow("0") << 0 << "dd/MM/yyyy" << "31/12/2015";
    QTest::newRow("1") << 1 << "dd-MM-yyyy" << "31-12-2015";
    QTest::newRow("2") << 2 << "dd.MM.yyyy" << "31.12.2015";
    QTest::newRow("3") << 3 << "MM/dd/yyyy" << "12/31/2015";
    QTest::newRow("4") << 4 << "yyyy-MM-dd" << "2015-12-31";
    QTest::newRow("5") << 5 << "yyyy.MM.dd" << "2015.12.31";
}

void TestOverlayConfigController::dateFormats()
{
    QFETCH(int, row);
    QFETCH(QString, pattern);
    QFETCH(QString, example);
    COverlayConfigScreenController controller;
    QAbstractListModel *model = controller.dateFormatModel();
    QCOMPARE(model->rowCount(), 6);
    // The roles are found by name, so the test doesn't depend on their numbers. For a name that
    // isn't there, key() gives 0, which is Qt::DisplayRole.
    const QHash<int, QByteArray> roles = model->roleNames();
    QCOMPARE(model->index(row).data(roles.key("modelData_RawDateFormat")).toString(), pattern);
    QCOMPARE(model->index(row).data(roles.key("modelData_DateFormatExample")).toString(), example);
}

void TestOverlayConfigController::dateFormatLookUps_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("row");
    QTest::newRow("first") << "dd/MM/yyyy" << 0;
    QTest::newRow("last") << "yyyy.MM.dd" << 5;
    // Differs from row 3, "MM/dd/yyyy", in case alone, so a look-up that ignored case would give 3
    // here.
    QTest::newRow("case matters") << "mm/dd/yyyy" << -1;
    QTest::newRow("unknown") << "yyyy/MM/dd" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestOverlayConfigController::dateFormatLookUps()
{
    QFETCH(QString, pattern);
    QFETCH(int, row);
    COverlayConfigScreenController controller;
    QCOMPARE(controller.queryDateFormatIndex(pattern), row);
    // The way back from row to pattern exists only for a pattern that was found. The rows -1 and 6
    // lie just outside 0 to 5 and give an empty string.
    if (row >= 0)
        QCOMPARE(controller.queryDateFormat(row), pattern);
    QCOMPARE(controller.queryDateFormat(-1), QString());
    QCOMPARE(controller.queryDateFormat(6), QString());
}

// All rows show one position. Even styles mark south with a minus sign, odd ones use letters. For
// the longitude, 0.48294 x 60 = 28.9764, shown as 28.976', and 0.9764 x 60 = 58.584, shown as
// 58.6".
void TestOverlayConfigController::coordinateExamples_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("example");
    QTest::newRow("0") << 0 << QString::fromUtf8("-41.89332°, 12.48294°");
    QTest::newRow("1") << 1 << QString::fromUtf8("41.89332° S, 12.48294° E");
    QTest::newRow("2") << 2 << QString::fromUtf8("-41° 53.599', 12° 28.976'");
    QTest::newRow("3") << 3 << QString::fromUtf8("41° 53.599' S, 12° 28.976' E");
    QTest::newRow("4") << 4 << QString::fromUtf8("-41° 53' 35.9\", 12° 28' 58.6\"");
    QTest::newRow("5") << 5 << QString::fromUtf8("41° 53' 35.9\" S, 12° 28' 58.6\" E");
}

void TestOverlayConfigController::coordinateExamples()
{
    QFETCH(int, style);
    QFETCH(QString, example);
    COverlayConfigScreenController controller;
    // Checked first because at() must not be called with an index past the end; a failed QCOMPARE
    // leaves the function.
    QCOMPARE(controller.coordinateFormatModel().size(), 6);
    QCOMPARE(controller.coordinateFormatModel().at(style), example);
}

void TestOverlayConfigController::modelGoesWithTheController()
{
    auto *controller = new COverlayConfigScreenController;
    QPointer<QAbstractListModel> model = controller->dateFormatModel();
    QVERIFY(model);
    // Having no parent, the model isn't deleted as a QObject child. The controller itself must end
    // its life, and the QPointer turns null when that happens.
    QVERIFY(!model->parent());
    delete controller;
    QVERIFY(!model);
}

QTEST_GUILESS_MAIN(TestOverlayConfigController)
#include "tst_overlayconfigcontroller.moc"
