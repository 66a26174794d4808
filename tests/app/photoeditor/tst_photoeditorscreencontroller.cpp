// The photo-editor screen controller: selection, object creation and edits through the undo
// stack, data-field texts, the resize geometry, and the template requests to a real template
// service on a temporary folder.

#include "drawingtemplaterenderer.h"
#include "drawingtemplateservice.h"
#include "photoeditorqml.h"
#include "photoeditorscreencontroller.h"
#include "photoeditorservices.h"
#include "messages/errorcode.h"
#include "translator.h"
#include "services/serviceregistry.h"
#include "photoeditortestsupport.h"
#include "photoeditorsetup.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QFontMetrics>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

#include <memory>

using namespace PhotoEditorTest;
using DrawingTemplateTypes::DrawingTemplateError;

namespace {

// Only clamping() uses this, and it reads back nothing but the position, so the fixed colours and
// the last argument have no bearing on its result.
DrawingObjectPtr objectAt(const QRect &rect, int id)
{
    return makeDrawingObject(CDrawingObject::Rectangle, id, rect.x(), rect.y(), rect.width(), rect.height(), 0,
                             Qt::red, Qt::blue, 2);
}

// Turns the corner's offset from the centre and adds the centre back. With the rectangle 0,0 40x20
// at 90 degrees, the centre is 20,10 and the top-left offset -20,-10 becomes 10,-20, so the corner
// is seen at 30,-10.
QPointF rotatedCorner(const QRectF &rect, double rotation, const QPointF &corner)
{
    // Where a corner of the unrotated rectangle is seen: turned about the rectangle's centre.
    const QPointF centre = rect.center();
    QTransform turn;
    turn.rotate(rotation);
    return centre + turn.map(corner - centre);
}

// The vector comes back by value, but its elements point to the controller's own objects. Changing
// the returned list leaves the controller's rows alone, while calling a setter on an element
// changes the object itself; applyStampsThePhoto() uses that.
QVector<DrawingObjectPtr> rowsOf(CPhotoEditorScreenController &controller)
{
    return controller.objects();
}

} // namespace

// Drives a real controller against a real template service. init() builds fresh settings and a
// fresh service before each run and puts them where controllers find them, and cleanup() withdraws
// them again. A test therefore creates its controllers as locals, which are gone before cleanup()
// takes the service away.
class TestPhotoEditorScreenController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. initTestCase() runs once at the start, a slot ending in
    // _data fills the table for the test of the same name, and init() and cleanup() run around
    // each row of that table, not just around each function.
    void initTestCase();
    void init();
    void cleanup();

    void selection();
    void createdObjectIsSelectedAndUndoRedoKeepsIt_data();
    void createdObjectIsSelectedAndUndoRedoKeepsIt();
    void deleteUndoRestoresAsLastRowSelected();
    void editsWithoutSelectionDoNothing();
    void textEditsOnlyForTheirKinds();
    void strokeWidthGrowsTextOnlyWhenNeeded_data();
    void strokeWidthGrowsTextOnlyWhenNeeded();
    void fontSizeGrowsText();
    void dateAndTimeAreTakenOnce();
    void namesWithoutDataShowAStandIn();
    void colourNamesFollowTheLanguage();
    void fieldDataFromQml();
    void computeResizedObjectRect_data();
    void computeResizedObjectRect();
    void resizedRotatedObjectKeepsTheOppositeCorner_data();
    void resizedRotatedObjectKeepsTheOppositeCorner();
    void clamping_data();
    void clamping();

    void loadReplacesObjectsAndHistory();
    void loadBeforeThePhotoSizeIsKnownMovesNothing();
    void failedLoadChangesNothing();
    void foreignResultIsIgnored();
    void twoLoadsApplyOnlyTheSecond();
    void saveAndDeleteReportOnlyErrors();
    void applyWithoutPhotoDoesNothing();
    void applyStampsThePhoto();
    void failedApplyLeavesThePhotoAndTellsTheUser();

private:
    // Waits for the pending request of the controller to come back.
    bool waitIdle(CPhotoEditorScreenController &controller)
    {
        // The flag drops after a failure as well as after a success, so a true result says that
        // the answer has arrived, not that it was good. Callers check errorOccurred or the
        // resulting state afterwards.
        return GvTest::waitUntil([&] { return !controller.processing(); }, 20000);
    }

    // Shared by all tests of the run and removed with the fixture. Photos are written straight
    // into it, so each test needs file names of its own.
    QTemporaryDir m_dir;
    std::unique_ptr<CSettings> m_settings;
    // Declared after the settings so that, if it still exists when the fixture is destroyed, it
    // goes first, in the same order as in cleanup().
    std::unique_ptr<CDrawingTemplateService> m_service;
};

void TestPhotoEditorScreenController::initTestCase()
{
    // Frame sizes are later compared with QFontMetrics for Roboto. Without the registered font, Qt
    // would measure with whatever substitute the machine offers.
    QVERIFY(registerRobotoFonts());
    QVERIFY(m_dir.isValid());
}

// Runs before each data row too, so no settings, templates list or task numbers held in these
// objects carry over from one row to the next.
void TestPhotoEditorScreenController::init()
{
    m_settings.reset(new CSettings);
    // Fixes the date and time formats, so that dateAndTimeAreTakenOnce() can compare against known
    // patterns instead of the defaults.
    m_settings->setDateFormat(QStringLiteral("yyyy-MM-dd"));
    m_settings->setUse24hTime(true);
    // One folder per test function keeps saved templates apart. currentTestFunction() does not
    // include the data tag, so the rows of one function share a folder.
    const QString folder = m_dir.filePath(QStringLiteral("templates-%1/").arg(QTest::currentTestFunction()));
    QDir().mkpath(folder);
    m_service.reset(new CDrawingTemplateService(folder));
    // The list becomes ready some time after construction. Tests ask for templates by name right
    // away, so nothing is installed until the service has its list; on a timeout the macro returns
    // here and the run is marked as failed.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->templateListReady(), 15000);
    // Raw pointers are handed out here and in the registry below; ownership stays with the
    // fixture's unique_ptr members.
    setUpDrawingTemplateService(m_service.get(), m_settings.get());
    CServiceRegistry services;
    services.settings = m_settings.get();
    services.drawingTemplateService = m_service.get();
    CServiceRegistry::install(services);
}

// The pointers given out in init() are withdrawn first and the objects destroyed afterwards, so
// nobody can look up a service or settings that no longer exist. The service goes before the
// settings it was set up with.
void TestPhotoEditorScreenController::cleanup()
{
    setUpDrawingTemplateService(nullptr, nullptr);
    CServiceRegistry::install(CServiceRegistry());
    m_service.reset();
    m_settings.reset();
}

// Checks the selection through the QObject pointer interface: selecting the same object again is
// silent, and both a foreign QObject and null clear the selection.
void TestPhotoEditorScreenController::selection()
{
    CPhotoEditorScreenController controller;
    QCOMPARE(CServiceRegistry::current().drawingTemplateService, m_service.get());
    controller.createRectangle(0, 0, 10, 10, Qt::red, Qt::red, 1);
    QObject *created = controller.selectedObjectAsQObject();
    QVERIFY(created);
    // The spy starts after the creation, which already selected the rectangle, so the counts below
    // cover the explicit calls alone.
    QSignalSpy changed(&controller, &CPhotoEditorScreenController::selectedObjectChanged);
    controller.setSelectedObject(created);
    QCOMPARE(changed.count(), 0);
    QObject notADrawingObject;
    // An object of another class is not refused and the old selection does not survive it: the
    // call counts as a change to no selection.
    controller.setSelectedObject(&notADrawingObject);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!controller.selectedObject());
    controller.setSelectedObject(created);
    QCOMPARE(controller.selectedObject().get(), created);
    // The cast picks the QObject pointer overload by name; deleteUndoRestoresAsLastRowSelected()
    // passes a DrawingObjectPtr to the same method. Together with the clearing and the reselection
    // above, this makes three signals.
    controller.setSelectedObject(static_cast<QObject *>(nullptr));
    QVERIFY(!controller.selectedObject());
    QCOMPARE(changed.count(), 3);
}

void TestPhotoEditorScreenController::createdObjectIsSelectedAndUndoRedoKeepsIt_data()
{
    QTest::addColumn<int>("type");
    // Relies on the enum values from Image to DynamicText being consecutive. A kind added between
    // them gets a row by itself, and the type check fails until the switch in the test creates it,
    // because the selected object would still be the first line.
    for (int type = CDrawingObject::Image; type <= CDrawingObject::DynamicText; ++type)
        QTest::newRow(QMetaEnum::fromType<CDrawingObject::Type>().valueToKey(type)) << type;
}

void TestPhotoEditorScreenController::createdObjectIsSelectedAndUndoRedoKeepsIt()
{
    QFETCH(int, type);
    CPhotoEditorScreenController controller;
    // Gives the list a first row with id 0, so that the object under test must become the second
    // row with id 1, and undo has to leave exactly this line behind.
    controller.createLine(0, 0, 40, 10, Qt::transparent, Qt::red, 2);
    const QColor bg(Qt::transparent);
    switch (CDrawingObject::Type(type)) {
    case CDrawingObject::Image:
        // Image, text and field creation take no width and height here; the text's resulting size
        // is checked further down.
        controller.createImage(5, 6, bg, Qt::red, 2, QStringLiteral(":/graphics/broken_image.svg"));
        break;
    case CDrawingObject::Text:
        controller.createText(5, 6, 30, bg, Qt::red, 2, Qt::yellow, QStringLiteral("Root intrusion"));
        break;
    case CDrawingObject::Rectangle:
        controller.createRectangle(5, 6, 50, 40, bg, Qt::red, 2);
        break;
    case CDrawingObject::Ellipse:
        controller.createEllipse(5, 6, 50, 40, bg, Qt::red, 2);
        break;
    case CDrawingObject::Line:
        controller.createLine(5, 6, 50, 40, bg, Qt::red, 2);
        break;
    case CDrawingObject::Cross:
        controller.createCross(5, 6, 50, 40, bg, Qt::red, 2);
        break;
    case CDrawingObject::Arrow:
        controller.createArrow(5, 6, 50, 40, bg, Qt::red, 2);
        break;
    case CDrawingObject::DynamicText:
        controller.createDynamicText(5, 6, 30, bg, Qt::red, 2, Qt::yellow, CDrawingDynamicText::ProjectName);
        break;
    case CDrawingObject::Invalid:
        break;
    }
    const DrawingObjectPtr created = controller.selectedObject();
    QVERIFY(created);
    QCOMPARE(int(created->type()), type);
    QCOMPARE(QPoint(created->x(), created->y()), QPoint(5, 6));
    QCOMPARE(rowsOf(controller).size(), 2);
    QCOMPARE(rowsOf(controller).last(), created);
    // The text frame is the measured single line plus the stroke on both sides: 2 pixels left and
    // 2 right, likewise above and below, which gives the 4 by 4 added here.
    if (type == CDrawingObject::Text) {
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(30);
        const QSize text = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Root intrusion"));
        QCOMPARE(QSize(created->width(), created->height()), text + QSize(4, 4));
    }

    controller.undo();
    QCOMPARE(rowsOf(controller).size(), 1);
    // Undoing a creation clears the selection; it does not fall back to the line that was created
    // before.
    QVERIFY(!controller.selectedObject());
    QVERIFY(controller.canRedo());
    controller.redo();
    QCOMPARE(rowsOf(controller).size(), 2);
    // Redo must bring back the very same object, not an equal copy, since the pointers are
    // compared. It also keeps its id, so no new number is handed out on redo.
    QCOMPARE(rowsOf(controller).last(), created);
    QCOMPARE(controller.selectedObject(), created);
    QCOMPARE(created->id(), 1);
}

// Deletes the first of three rows. Undo appends the object at the end instead of putting it back
// at row 0, and selects it again.
void TestPhotoEditorScreenController::deleteUndoRestoresAsLastRowSelected()
{
    CPhotoEditorScreenController controller;
    controller.createRectangle(0, 0, 10, 10, Qt::red, Qt::red, 1);
    const DrawingObjectPtr first = controller.selectedObject();
    controller.createEllipse(0, 0, 10, 10, Qt::red, Qt::red, 1);
    controller.createCross(0, 0, 10, 10, Qt::red, Qt::red, 1);
    controller.setSelectedObject(first);
    controller.deleteObject();
    QVERIFY(!controller.selectedObject());
    QCOMPARE(rowsOf(controller).size(), 2);
    controller.undo();
    QCOMPARE(rowsOf(controller).size(), 3);
    QCOMPARE(rowsOf(controller).last(), first);
    QCOMPARE(controller.selectedObject(), first);
    // Role 256 is Qt::UserRole, through which the model hands out the object. Row 2 is the last of
    // three, so the model seen by the view has to agree with the order in objects().
    QCOMPARE(controller.objectModel()->data(controller.objectModel()->index(2, 0), 256).value<QObject *>(),
             static_cast<QObject *>(first.get()));
}

// Each edit needs a selected object. Without one it must return before pushing anything, because
// an empty command on the stack would offer the user an undo with no visible effect.
void TestPhotoEditorScreenController::editsWithoutSelectionDoNothing()
{
    CPhotoEditorScreenController controller;
    QSignalSpy canUndo(&controller, &CPhotoEditorScreenController::canUndoChanged);
    controller.deleteObject();
    controller.moveObject(0, 0, 5, 5);
    controller.resizeObject(0, 0, 5, 5);
    controller.rotateObject(0, 5);
    controller.changeObjectBackgroundColor(Qt::red);
    controller.changeObjectStrokeColor(Qt::red);
    controller.changeObjectStrokeWidth(3);
    controller.changeObjectText(QStringLiteral("x"));
    controller.changeObjectFontSize(20);
    controller.changeObjectTextColor(Qt::red);
    QCOMPARE(canUndo.count(), 0);
    QVERIFY(!controller.canUndo());
}

// Uses canUndoChanged as a counter of pushed commands. A field's text comes from the field data
// and cannot be typed over, while its colour can be changed; a rectangle accepts none of the three
// text edits.
void TestPhotoEditorScreenController::textEditsOnlyForTheirKinds()
{
    CPhotoEditorScreenController controller;
    controller.setDynamicFieldData({{CDrawingDynamicText::ProjectName, QStringLiteral("Main Street")}});
    controller.createDynamicText(0, 0, 20, Qt::black, Qt::red, 1, Qt::white, CDrawingDynamicText::ProjectName);
    QSignalSpy pushed(&controller, &CPhotoEditorScreenController::canUndoChanged);
    controller.changeObjectText(QStringLiteral("free text"));
    QCOMPARE(pushed.count(), 0);
    controller.changeObjectTextColor(Qt::green);
    // canUndo() was already true after the creation, yet the signal comes again, so it accompanies
    // the push and not just the switch from false to true. That is what makes it usable as a
    // counter here.
    QCOMPARE(pushed.count(), 1);
    controller.createRectangle(0, 0, 10, 10, Qt::red, Qt::red, 1);
    // Creating the rectangle pushed a command of its own, which must not count among the refused
    // edits.
    pushed.clear();
    controller.changeObjectTextColor(Qt::green);
    controller.changeObjectFontSize(40);
    controller.changeObjectText(QStringLiteral("x"));
    QCOMPARE(pushed.count(), 0);
}

void TestPhotoEditorScreenController::strokeWidthGrowsTextOnlyWhenNeeded_data()
{
    QTest::addColumn<bool>("roomy");
    QTest::newRow("frame larger than the text needs keeps its size") << true;
    QTest::newRow("frame exactly as the text needs grows by the wider stroke") << false;
}

// A text frame needs the text's size plus twice the stroke width. The wider stroke enlarges a
// tight frame and leaves a roomy one alone, and a single undo takes back both the stroke and the
// size.
void TestPhotoEditorScreenController::strokeWidthGrowsTextOnlyWhenNeeded()
{
    QFETCH(bool, roomy);
    CPhotoEditorScreenController controller;
    controller.createText(0, 0, 24, Qt::black, Qt::red, 2, Qt::white, QStringLiteral("Crack at 12 m"));
    const DrawingObjectPtr text = controller.selectedObject();
    const QSize needed(text->width(), text->height()); // at stroke width 2
    // The extra 200 by 60 is well above the 12 pixels the wider stroke will need. This resize is a
    // separate undo step, so the single undo below goes back to the enlarged frame and not to the
    // original one.
    if (roomy)
        controller.resizeObject(0, 0, needed.width() + 200, needed.height() + 60);
    const QSize before(text->width(), text->height());
    controller.changeObjectStrokeWidth(8);
    QCOMPARE(text->strokeWidth(), 8);
    // At stroke width 2 the frame includes 2 * 2 = 4 pixels for the stroke, at width 8 it includes
    // 2 * 8 = 16, so a tight frame grows by 12 in each direction.
    QCOMPARE(QSize(text->width(), text->height()), roomy ? before : needed + QSize(12, 12));
    controller.undo();
    QCOMPARE(QSize(text->width(), text->height()), before);
    QCOMPARE(text->strokeWidth(), 2);
}

// A larger font enlarges the frame of a field text, a smaller one does not shrink it again.
void TestPhotoEditorScreenController::fontSizeGrowsText()
{
    CPhotoEditorScreenController controller;
    controller.setDynamicFieldData({{CDrawingDynamicText::SurveyName, QStringLiteral("MH12 - MH13")}});
    controller.createDynamicText(0, 0, 20, Qt::black, Qt::red, 0, Qt::white, CDrawingDynamicText::SurveyName);
    const DrawingObjectPtr field = controller.selectedObject();
    const int small = field->width();
    controller.changeObjectFontSize(60);
    // From 20 to 60 the text becomes about three times as wide. Asking for more than twice leaves
    // room for rounding of glyph widths.
    QVERIFY(field->width() > small * 2);
    QCOMPARE(qobject_cast<CDrawingBaseText *>(field.get())->fontSize(), 60);
    // Smaller again: the object keeps its size.
    const QSize large(field->width(), field->height());
    controller.changeObjectFontSize(20);
    QCOMPARE(QSize(field->width(), field->height()), large);
}

// The first query for a date or time formats the current moment and stores the text in the field
// data. Later queries read that stored text, so the editor and the stamped photo cannot show
// different times.
void TestPhotoEditorScreenController::dateAndTimeAreTakenOnce()
{
    CPhotoEditorScreenController controller;
    QSignalSpy dataChanged(&controller, &CPhotoEditorScreenController::dynamicFieldDataChanged);
    const QString date = controller.queryTextForField(CDrawingDynamicText::InspectionDate);
    QCOMPARE(date, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).left(date.size()));
    const QString time = controller.queryTextForField(CDrawingDynamicText::InspectionTime);
    QVERIFY(QTime::fromString(time, QStringLiteral("HH:mm")).isValid());
    // Storing the text during a query is silent: the map below has two new entries although
    // dynamicFieldDataChanged was not emitted.
    QCOMPARE(dataChanged.count(), 0);
    QCOMPARE(controller.dynamicFieldData().value(CDrawingDynamicText::InspectionDate), date);
    QCOMPARE(controller.dynamicFieldData().value(CDrawingDynamicText::InspectionTime), time);
    // Later calls keep the first text, also after the setting changed (or midnight passed).
    m_settings->setDateFormat(QStringLiteral("dd.MM.yy"));
    QCOMPARE(controller.queryTextForField(CDrawingDynamicText::InspectionDate), date);
    // Texts the caller gives win.
    controller.setDynamicFieldData({{CDrawingDynamicText::InspectionDate, QStringLiteral("1 May")}});
    QCOMPARE(controller.queryTextForField(CDrawingDynamicText::InspectionDate), QStringLiteral("1 May"));
}

void TestPhotoEditorScreenController::namesWithoutDataShowAStandIn()
{
    CPhotoEditorScreenController controller;
    controller.setDynamicFieldData({{CDrawingDynamicText::ProjectName, QString()}});
    QCOMPARE(controller.queryTextForField(CDrawingDynamicText::ProjectName),
             QStringLiteral("Project name not available"));
    QCOMPARE(controller.queryTextForField(CDrawingDynamicText::SurveyName), QStringLiteral("Survey name not available"));
    QCOMPARE(controller.queryTextForField(CDrawingDynamicText::OperatorName),
             QStringLiteral("Operator name not available"));
    QCOMPARE(controller.queryTextForField(CDrawingDynamicText::Invalid), QString());
    QCOMPARE(controller.dynamicFieldData(), (DynamicFieldData{{CDrawingDynamicText::ProjectName, QString()}}));
}

// The screen that opens the editor hands the field texts over as a JavaScript object.
// The palette's caption names its colours in the language chosen while the editor is open.
void TestPhotoEditorScreenController::colourNamesFollowTheLanguage()
{
    QTemporaryDir dir;
    // A table with a header of language names and a single translated key, so that one colour
    // changes with the language and the others have no entry to change to.
    const QString table = dir.filePath(QStringLiteral("translation.lng"));
    QVERIFY(writeFile(table, QStringLiteral("Keys\u2194ENG_USA\u2194DEU_D\n"
                                            "Halvorstead.Peerscope.App.PhotoEditorScreen.Txt.ColorRed\u2194Red\u2194Rot\n")
                                 .toUtf8()));
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(table));
    translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setMessageTranslator(&translator);
    // The translator is a local, so its pointer must be withdrawn before it is destroyed. The
    // guard is declared after it and therefore runs first, also when a failed check returns early.
    const auto withdraw = qScopeGuard([] { setMessageTranslator(nullptr); });

    CPhotoEditorScreenController controller;
    QAbstractListModel *colours = controller.colorModel();
    const int nameRole = Qt::UserRole + 1;
    // Row 4 of the palette is red. The name is looked up through the model with the role after
    // Qt::UserRole, as the view would do it.
    QCOMPARE(colours->index(4).data(nameRole).toString(), QStringLiteral("Red"));
    QSignalSpy renamed(colours, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(colours, &QAbstractItemModel::modelReset);
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    // Changing the translator's locale comes first and the announcement second, because the names
    // are read anew in answer to the announcement and must then find German.
    announceLanguageChange();
    QCOMPARE(colours->index(4).data(nameRole).toString(), QStringLiteral("Rot"));
    // White has no entry in the table and keeps its built-in English name in German too.
    QCOMPARE(colours->index(1).data(nameRole).toString(), QStringLiteral("White"));
    // The palette stays as it is: only the names are read again.
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(reset.count(), 0);
}

void TestPhotoEditorScreenController::fieldDataFromQml()
{
    // Has to come before the component gets its source, since the import of ScreenControllers 1.0
    // is resolved against the registered types.
    registerPhotoEditorQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // JavaScript turns property names into strings, so the keys 1 and "2" arrive alike. They must
    // end up as the enum values ProjectName and SurveyName.
    component.setData("import QtQml 2.15\nimport ScreenControllers 1.0\n"
                      "PhotoEditorScreenController {\n"
                      "    property string shown: queryTextForField(2)\n"
                      "    dynamicFieldData: ({ 1: \"Main Street\", \"2\": \"MH12 - MH13\" })\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *controller = qobject_cast<CPhotoEditorScreenController *>(object.get());
    QVERIFY(controller);
    QCOMPARE(controller->dynamicFieldData(),
             (DynamicFieldData{{CDrawingDynamicText::ProjectName, QStringLiteral("Main Street")},
                               {CDrawingDynamicText::SurveyName, QStringLiteral("MH12 - MH13")}}));
    QCOMPARE(controller->queryTextForField(CDrawingDynamicText::SurveyName), QStringLiteral("MH12 - MH13"));
}

// The passed position is a displacement with its sign turned round. In the top edge row, y goes in
// as 35 against 40, which is -5, and comes out as 40 + 5 = 45; with the height reduced from 20 to
// 15 the bottom edge stays at 60.
void TestPhotoEditorScreenController::computeResizedObjectRect_data()
{
    QTest::addColumn<QRectF>("current");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QRectF>("passed");
    QTest::addColumn<QRectF>("result");
    QTest::newRow("left edge outward by 20") << QRectF(100, 100, 50, 20) << 0.0 << QRectF(80, 100, 70, 20)
                                             << QRectF(120, 100, 70, 20);
    QTest::newRow("right edge outward by 20") << QRectF(100, 100, 50, 20) << 0.0 << QRectF(100, 100, 70, 20)
                                              << QRectF(100, 100, 70, 20);
    QTest::newRow("top edge inward by 5") << QRectF(10, 40, 50, 20) << 0.0 << QRectF(10, 35, 50, 15)
                                          << QRectF(10, 45, 50, 15);
    QTest::newRow("unchanged, turned") << QRectF(10, 40, 50, 20) << 33.0 << QRectF(10, 40, 50, 20)
                                       << QRectF(10, 40, 50, 20);
    // With 40x20 at 90 degrees the top-left corner is seen at 30,-10. The new 80x20 rectangle
    // turns about its own centre, so its unrotated position must shift: at -20,20 the centre is
    // 20,30, the offset -40,-10 turns into 10,-40, and the corner is seen at 30,-10 again.
    QTest::newRow("wider by 40, turned a quarter") << QRectF(0, 0, 40, 20) << 90.0 << QRectF(0, 0, 80, 20)
                                                   << QRectF(-20, 20, 80, 20);
}

void TestPhotoEditorScreenController::computeResizedObjectRect()
{
    QFETCH(QRectF, current);
    QFETCH(double, rotation);
    QFETCH(QRectF, passed);
    QFETCH(QRectF, result);
    // The controller holds no objects here: the result depends on the arguments alone.
    CPhotoEditorScreenController controller;
    const QRectF rect = controller.computeResizedObjectRect(current.x(), current.y(), current.width(),
                                                            current.height(), rotation, passed.x(), passed.y(),
                                                            passed.width(), passed.height());
    // The geometry goes through sines and cosines, so the values are compared with a small
    // tolerance instead of exactly.
    QVERIFY2(qAbs(rect.x() - result.x()) < 1e-6 && qAbs(rect.y() - result.y()) < 1e-6
                 && qAbs(rect.width() - result.width()) < 1e-6 && qAbs(rect.height() - result.height()) < 1e-6,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
}

void TestPhotoEditorScreenController::resizedRotatedObjectKeepsTheOppositeCorner_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("leftEdge");
    // Covers no turn, a slanted one, a quarter turn and a negative angle beyond a quarter, each
    // for both edges, which makes eight rows.
    for (double rotation : {0.0, 30.0, 90.0, -135.0}) {
        QTest::addRow("right edge, %g degrees", rotation) << rotation << false;
        QTest::addRow("left edge, %g degrees", rotation) << rotation << true;
    }
}

// Dragging an edge of a turned object moves only that edge: the corners of the other edge stay
// where the user sees them.
void TestPhotoEditorScreenController::resizedRotatedObjectKeepsTheOppositeCorner()
{
    QFETCH(double, rotation);
    QFETCH(bool, leftEdge);
    CPhotoEditorScreenController controller;
    const QRectF current(200, 150, 120, 40);
    const double m = 30; // outward
    // For the left edge the displacement is passed with its sign turned round, as in
    // computeResizedObjectRect_data(). Without rotation, x goes in as 230 and comes out as 170,
    // and with the width at 150 the right edge stays at 320.
    const QRectF passed = leftEdge ? QRectF(current.x() + m, current.y(), current.width() + m, current.height())
                                   : QRectF(current.x(), current.y(), current.width() + m, current.height());
    const QRectF rect = controller.computeResizedObjectRect(current.x(), current.y(), current.width(),
                                                            current.height(), rotation, passed.x(), passed.y(),
                                                            passed.width(), passed.height());
    // The corner to watch lies on the edge that is not dragged: top right for the left edge, top
    // left for the right edge. Each rectangle is turned about its own centre, which moves when the
    // width changes. Height and angle stay the same, so the lower corner of that edge follows from
    // the upper one.
    const QPointF fixedBefore = leftEdge ? rotatedCorner(current, rotation, current.topRight())
                                         : rotatedCorner(current, rotation, current.topLeft());
    const QPointF fixedAfter = leftEdge ? rotatedCorner(rect, rotation, rect.topRight())
                                        : rotatedCorner(rect, rotation, rect.topLeft());
    QVERIFY(QLineF(fixedBefore, fixedAfter).length() < 1e-6);
    QCOMPARE(rect.size(), passed.size());
}

// An object is moved only on an axis where its position lies at or beyond the photo's far edge; it
// is then set flush with that edge. In the first row x is 700 in a photo 640 wide, so it becomes
// 640 - 100 = 540, while y stays at 20.
void TestPhotoEditorScreenController::clamping_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QRect>("object");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("right of the photo") << QSize(640, 480) << QRect(700, 20, 100, 20) << QPoint(540, 20);
    QTest::newRow("top-left inside, reaching below") << QSize(640, 480) << QRect(600, 470, 20, 30)
                                                     << QPoint(600, 470);
    // The limit itself counts as outside: y 480 in a photo 480 high becomes 480 - 30 = 450.
    QTest::newRow("y at the bottom edge") << QSize(640, 480) << QRect(600, 480, 20, 30) << QPoint(600, 450);
    QTest::newRow("reaching beyond is left alone") << QSize(640, 480) << QRect(600, 20, 100, 20) << QPoint(600, 20);
    // The position is not held at zero: 640 - 700 = -60, so the object's right end meets the
    // photo's right edge and its left part hangs outside.
    QTest::newRow("wider than the photo ends negative") << QSize(640, 480) << QRect(650, 0, 700, 20)
                                                        << QPoint(-60, 0);
    // An empty size means that the photo has not been measured yet. Applying the rule to it would
    // push each object to a negative position, since any position from 0 on lies at or beyond an
    // edge at 0.
    QTest::newRow("photo size unknown: nothing moves") << QSize(0, 0) << QRect(700, 20, 100, 20) << QPoint(700, 20);
    QTest::newRow("photo size unknown, at the origin") << QSize(0, 0) << QRect(0, 0, 100, 20) << QPoint(0, 0);
}

void TestPhotoEditorScreenController::clamping()
{
    QFETCH(QSize, photo);
    QFETCH(QRect, object);
    QFETCH(QPoint, position);
    const DrawingObjectPtr placed = objectAt(object, 0);
    // A static call that moves the objects in place through their pointers, so the result is read
    // from the same object.
    CPhotoEditorScreenController::clampObjectsToImage({placed}, photo);
    QCOMPARE(QPoint(placed->x(), placed->y()), position);
}

// A successful load replaces the rows in one model reset, empties both directions of the history,
// continues the ids after those of the template and sets the loaded flag.
void TestPhotoEditorScreenController::loadReplacesObjectsAndHistory()
{
    CPhotoEditorScreenController controller;
    controller.setImageSize(QSize(1280, 720));
    controller.createRectangle(0, 0, 10, 10, Qt::red, Qt::red, 1);
    controller.createEllipse(0, 0, 10, 10, Qt::red, Qt::red, 1);
    // Leaves one step to undo and one to redo, so that the checks after the load show both being
    // cleared.
    controller.undo();
    QVERIFY(controller.canUndo() && controller.canRedo());
    QSignalSpy loaded(&controller, &CPhotoEditorScreenController::templateWasLoadedChanged);
    QSignalSpy reset(controller.objectModel(), &QAbstractItemModel::modelReset);
    QSignalSpy errors(&controller, &CPhotoEditorScreenController::errorOccurred);
    controller.loadFromTemplate(QStringLiteral("Peerscope (720p)"));
    QVERIFY(controller.processing());
    // The selection is dropped with the request, before the answer arrives. An edit made in
    // between would otherwise work on an object that is about to be replaced.
    QVERIFY(!controller.selectedObject());
    QVERIFY(waitIdle(controller));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(controller.templateWasLoaded());
    QVERIFY(!controller.canUndo());
    QVERIFY(!controller.canRedo());
    const QVector<DrawingObjectPtr> objects = rowsOf(controller);
    QCOMPARE(objects.size(), 5);
    // The built-in fits a 720p photo: nothing was moved.
    QCOMPARE(QPoint(objects.at(1)->x(), objects.at(1)->y()), QPoint(6, 6));
    // New objects get ids the template does not use.
    controller.createCross(0, 0, 10, 10, Qt::red, Qt::red, 1);
    // Five rows are loaded and the new id is 4, so ids do not simply follow the number of rows.
    QCOMPARE(controller.selectedObject()->id(), 4);
    // A second load leaves the flag as it is.
    controller.loadFromTemplate(QStringLiteral("Burrow Helm"));
    QVERIFY(waitIdle(controller));
    // The flag was already true, so the second load emits no further change.
    QCOMPARE(loaded.count(), 1);
}

// Loaded before the photo's size was reported, the template stays where its file puts it.
void TestPhotoEditorScreenController::loadBeforeThePhotoSizeIsKnownMovesNothing()
{
    CPhotoEditorScreenController controller;
    controller.loadFromTemplate(QStringLiteral("Peerscope (1080p)"));
    QVERIFY(waitIdle(controller));
    const QVector<DrawingObjectPtr> objects = rowsOf(controller);
    QCOMPARE(objects.size(), 5);
    // If the objects were fitted to the unknown size of 0 by 0, they would be moved to minus their
    // own width and height, which this loop would notice.
    for (const DrawingObjectPtr &object : objects)
        QVERIFY2(object->x() >= 0 && object->y() >= 0, qPrintable(QString::number(object->id())));
    QCOMPARE(QPoint(objects.at(0)->x(), objects.at(0)->y()), QPoint(1331, 10));
}

// An unknown name still goes through the service and comes back as an error. The rows, compared by
// pointer, and the history must be those from before the request.
void TestPhotoEditorScreenController::failedLoadChangesNothing()
{
    CPhotoEditorScreenController controller;
    controller.createRectangle(0, 0, 10, 10, Qt::red, Qt::red, 1);
    const QVector<DrawingObjectPtr> before = rowsOf(controller);
    QSignalSpy errors(&controller, &CPhotoEditorScreenController::errorOccurred);
    controller.loadFromTemplate(QStringLiteral("No such template"));
    QVERIFY(waitIdle(controller));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("Error Code: 0x80002")));
    QCOMPARE(rowsOf(controller), before);
    QVERIFY(controller.canUndo());
    QVERIFY(!controller.templateWasLoaded());
}

// The service announces each result to all connected controllers, so a controller has to compare
// the task id with the one it is waiting for. Two controllers with overlapping requests show that
// each takes its own.
void TestPhotoEditorScreenController::foreignResultIsIgnored()
{
    CPhotoEditorScreenController controller;
    controller.createRectangle(0, 0, 10, 10, Qt::red, Qt::red, 1);
    // Another screen's request to the same service comes back first.
    CPhotoEditorScreenController other;
    other.loadFromTemplate(QStringLiteral("Burrow Helm"));
    controller.loadFromTemplate(QStringLiteral("Peerscope (720p)"));
    // Looked at the moment the other screen's result has been handed to both controllers.
    bool checked = false;
    // Qt calls slots in the order of their connection, so this one runs after the controllers have
    // handled the same signal. Task 1 is the first request to the service that init() has just
    // made, which is the one from the other controller.
    connect(m_service.get(), &CDrawingTemplateService::templateLoaded, this, [&](uint taskId) {
        if (taskId != 1)
            return;
        checked = true;
        QVERIFY(controller.processing());
        QCOMPARE(rowsOf(controller).size(), 1);
        QCOMPARE(rowsOf(other).size(), 4);
        // A made-up result with a stranger's id changes nothing either.
        controller.onTemplateLoaded(4242, QStringLiteral("x"), nullptr,
                                    DrawingTemplateTypes::DrawingTemplateErrorLoadFile);
        QVERIFY(controller.processing());
        QCOMPARE(rowsOf(controller).size(), 1);
    });
    // The checks sit inside the slot and a failing one merely leaves it, so this flag proves that
    // the slot was reached at all.
    QTRY_VERIFY_WITH_TIMEOUT(checked, 15000);
    QVERIFY(waitIdle(controller));
    QCOMPARE(rowsOf(controller).size(), 5);
    QCOMPARE(rowsOf(other).size(), 4);
}

// A new load takes the place of the pending one. The service still answers both, but the first
// answer no longer matches the awaited id and is dropped.
void TestPhotoEditorScreenController::twoLoadsApplyOnlyTheSecond()
{
    CPhotoEditorScreenController controller;
    QSignalSpy results(m_service.get(), &CDrawingTemplateService::templateLoaded);
    QSignalSpy reset(controller.objectModel(), &QAbstractItemModel::modelReset);
    controller.loadFromTemplate(QStringLiteral("Peerscope (720p)"));
    controller.loadFromTemplate(QStringLiteral("Burrow Helm"));
    // Waits for both answers at the service and not just for the controller to be idle, so that
    // the dropped one has certainly been delivered before the resets are counted.
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, 15000);
    QVERIFY(!controller.processing());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(rowsOf(controller).size(), 4); // Burrow Helm has no logo
}

// Saving and deleting share the processing flag with the other requests, but a success is silent:
// templateApplied is kept for stamping a photo, and the changed list shows the outcome.
void TestPhotoEditorScreenController::saveAndDeleteReportOnlyErrors()
{
    CPhotoEditorScreenController controller;
    controller.createText(10, 10, 20, Qt::black, Qt::red, 1, Qt::white, QStringLiteral("Joint offset"));
    QSignalSpy errors(&controller, &CPhotoEditorScreenController::errorOccurred);
    QSignalSpy applied(&controller, &CPhotoEditorScreenController::templateApplied);
    QSignalSpy listChanged(&controller, &CPhotoEditorScreenController::templateListChanged);
    controller.saveAsTemplate(QStringLiteral("Joints"));
    QVERIFY(controller.processing());
    QVERIFY(waitIdle(controller));
    // The change of the list may arrive after the answer to the request, so it is waited for
    // separately; the same goes for the disappearance of the name further down.
    QTRY_COMPARE(listChanged.count(), 1);
    QVERIFY(controller.checkTemplateExists(QStringLiteral("Joints")));
    QVERIFY(controller.templateList().contains(QStringLiteral("Joints")));
    controller.deleteTemplate(QStringLiteral("Joints"));
    QVERIFY(waitIdle(controller));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(applied.count(), 0);
    QTRY_VERIFY(!controller.checkTemplateExists(QStringLiteral("Joints")));
    // A built-in cannot be deleted: one error.
    controller.deleteTemplate(QStringLiteral("Burrow Helm"));
    QVERIFY(waitIdle(controller));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().startsWith(QStringLiteral("Failed to delete")));
}

// No input file was set, so the call must return before it starts a request: the processing flag
// does not even flicker, no error is shown and no output appears.
void TestPhotoEditorScreenController::applyWithoutPhotoDoesNothing()
{
    CPhotoEditorScreenController controller;
    controller.createRectangle(0, 0, 10, 10, Qt::red, Qt::red, 1);
    QSignalSpy processing(&controller, &CPhotoEditorScreenController::processingChanged);
    QSignalSpy errors(&controller, &CPhotoEditorScreenController::errorOccurred);
    controller.applyTemplate(m_dir.filePath(QStringLiteral("out.png")));
    QVERIFY(!controller.processing());
    QCOMPARE(processing.count() + errors.count(), 0);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("out.png"))));
}

// Stamps three objects onto a photo file in place and compares the result pixel by pixel with the
// same objects painted here by paintDrawingObjects().
void TestPhotoEditorScreenController::applyStampsThePhoto()
{
    const QString photo = m_dir.filePath(QStringLiteral("apply.png"));
    const QImage original = generatedPhoto(320, 240);
    QVERIFY(original.save(photo));
    CPhotoEditorScreenController controller;
    controller.setInputFileName(photo);
    QCOMPARE(controller.inputFileUrl(), QUrl::fromLocalFile(photo));
    controller.setImageSize(original.size());
    controller.setDynamicFieldData({{CDrawingDynamicText::ProjectName, QStringLiteral("Elm Road")}});
    controller.createRectangle(20, 30, 100, 60, QColor(0, 0, 0, 0), Qt::red, 4);
    // No date was given in the field data above, so the controller must fill it in. The reference
    // below is painted with the controller's own field data and can match only if the stamped
    // photo used the same text.
    controller.createDynamicText(10, 150, 20, QColor(0, 0, 128), Qt::white, 2, Qt::yellow,
                                 CDrawingDynamicText::InspectionDate);
    controller.createArrow(150, 40, 120, 40, QColor(0, 0, 0, 0), Qt::green, 5);
    // Acts on the arrow, which is selected because it was created last.
    controller.rotateObject(0, 30);
    QSignalSpy applied(&controller, &CPhotoEditorScreenController::templateApplied);
    QSignalSpy errors(&controller, &CPhotoEditorScreenController::errorOccurred);
    controller.applyTemplate(photo);
    QVERIFY(controller.processing());
    // The worker has its own copy: a change now does not reach the photo.
    const QVector<CDrawingObjectData> expected = drawingObjectData(rowsOf(controller));
    rowsOf(controller).first()->setX(200);
    // wait() looks for a signal that arrives from now on. Nothing between the request and this
    // line runs the event loop, so the queued answer is still to come.
    QVERIFY(applied.wait(15000));
    QCOMPARE(errors.count(), 0);
    QVERIFY(!controller.processing());

    // Both pictures need the same pixel format without alpha, as the comparison allows no
    // deviation at all.
    QImage reference = original.convertToFormat(QImage::Format_RGB32);
    paintDrawingObjects(expected, controller.dynamicFieldData(), &reference);
    const QImage saved(photo);
    QCOMPARE(saved.size(), original.size());
    const ImageDifference difference = compareImages(saved, reference, saved.rect(), 0);
    QCOMPARE(difference.outliers, 0.0);
    // Guards against an empty success: if neither the worker nor the reference had painted
    // anything, the exact comparison above would pass as well.
    QVERIFY(compareImages(saved, original, saved.rect(), 8).outliers > 0.01);
}

// The target is also the only copy of the photo, so a failed write must leave its bytes as they
// were, report one error and leave no partial file behind.
void TestPhotoEditorScreenController::failedApplyLeavesThePhotoAndTellsTheUser()
{
    const QString photo = m_dir.filePath(QStringLiteral("full-disk.png"));
    // Large enough that the stamped picture cannot fit into the limit set below.
    QVERIFY(generatedPhoto(800, 600).save(photo));
    const QByteArray before = readFile(photo);
    CPhotoEditorScreenController controller;
    controller.setInputFileName(photo);
    controller.createRectangle(0, 0, 400, 300, Qt::red, Qt::red, 1);
    QSignalSpy applied(&controller, &CPhotoEditorScreenController::templateApplied);
    QSignalSpy errors(&controller, &CPhotoEditorScreenController::errorOccurred);
    {
        // The disk is full: no file of more than 1 KiB can be written.
        GvTest::FileSizeLimit limit(1024);
        // Without a working limit the write would succeed and the test would fail for a misleading
        // reason.
        QVERIFY(limit.isActive());
        controller.applyTemplate(photo);
        QVERIFY(waitIdle(controller));
    }
    QCOMPARE(applied.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("Failed to apply the specified drawing template to the photo.\n\nError Code: 0x80005"));
    QCOMPARE(readFile(photo), before);
    // Looks for any entry with the photo's name in it, which would also catch a temporary file
    // left beside it.
    QCOMPARE(folderEntries(m_dir.path()).filter(QStringLiteral("full-disk")), QStringList{"full-disk.png"});
}

// Written out so that the test runs under a QGuiApplication, which fonts and QFontMetrics need
// before their first use. The number of failed tests becomes the exit code.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestPhotoEditorScreenController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photoeditorscreencontroller.moc"
