// Starts the whole application on a virtual X display, opens the photo editor from the screen table
// on a generated photo, adds every kind of object through the controller and through the screen
// (the tool buttons, the text and list screens they open, and mouse drags on the object and its
// handles), undoes and redoes, renders the editor with an object selected at the reference size and
// at half of it into <build>/screenshots, saves, and compares the saved photo with a rendering of
// the objects the editor held.

#include "applicationwindow.h"
#include "uiengine.h"

#include "drawingtemplaterenderer.h"
#include "photoeditorscreencontroller.h"
#include "photoeditortestsupport.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest>

using namespace PhotoEditorTest;

using namespace GvTest::AppWindow;

// Qt Test runs the slots in the order declared here, and they build on each other. One editor
// stays open from opensFromTheScreenTable() until saveStampsThePhotoAndCloses(), and the objects,
// the selection and the undo history carry over. Moving a slot or running one alone breaks those
// that count on the state before it.
class tst_PhotoEditorScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensFromTheScreenTable();
    void objectsThroughTheController();
    void objectsThroughTheScreen();
    void newObjectsShowApartWithTheirHandles_data();
    void newObjectsShowApartWithTheirHandles();
    void moveResizeAndRotateWithTheMouse();
    void undoAndRedo();
    void screenshots_data();
    void screenshots();
    void templatesPanel();
    void failedSaveKeepsThePhotoAndSaysSo();
    void saveStampsThePhotoAndCloses();
    void cleanupTestCase();

private:
    // Walks the visual children depth first and returns the first button whose text matches
    // exactly. It returns null when there is none, so callers can repeat it in QTRY_VERIFY while a
    // list is still being filled.
    static QQuickItem *findByText(QQuickItem *parent, const QString &text)
    {
        for (QQuickItem *child : parent->childItems()) {
            if (child->property("text").toString() == text && child->inherits("QQuickAbstractButton"))
                return child;
            if (QQuickItem *found = findByText(child, text))
                return found;
        }
        return nullptr;
    }
    // A finger's drag in steps, as the window sees it.
    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        // Each step covers an eighth of the way, and the last one lands exactly on the target: for
        // 200 pixels the moves are at 25, 50 and so on up to 200.
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(window(), from + (to - from) * i / steps, 10);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, to, 10);
    }
    // Answers the question box on top with its left (Yes) or right button.
    void answer(const QString &buttonName)
    {
        QTRY_COMPARE(topKey(), QStringLiteral("MessageBoxScreen"));
        QQuickItem *button = item(buttonName);
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        click(button);
        // Waiting until the box has gone keeps a later wait for a MessageBoxScreen from being met
        // by this same one.
        QTRY_VERIFY(topKey() != QStringLiteral("MessageBoxScreen"));
    }
    // Window pixels for each photo pixel. Objects are measured in photo pixels and the mouse in
    // window pixels, so a dragged distance is divided by this before it is compared.
    double canvasScale() const { return item(QStringLiteral("photoCanvas"))->scale(); }
    // Moves the selected object from where it is, as a drag would.
    void moveSelected(const QPoint &to)
    {
        m_controller->moveObject(selected()->x(), selected()->y(), to.x(), to.y());
    }
    DrawingObjectPtr selected() const { return m_controller->selectedObject(); }

    QString m_photo;
    QImage m_original;
    // The screen owns the controller's lifetime, and QPointer turns null when it is destroyed,
    // which the last test uses to see that the editor has closed.
    QPointer<CPhotoEditorScreenController> m_controller;
    // Kept for the whole run, because the editor's callback writes to this object's result
    // property long after the test that opened the screen has ended.
    QScopedPointer<QObject> m_opener;
    QStringList m_shots;
};

void tst_PhotoEditorScreen::initTestCase()
{
    QVERIFY(startScreenOnly(QSize(2560, 1600)));

    // A photo a camera could have taken, in a project's photo folder.
    const QString folder = QDir::homePath() + QStringLiteral("/Gullyvane-Projects/Elm Road/Photos/");
    QVERIFY(QDir().mkpath(folder));
    // PNG is lossless, so the saved photo can later be compared with a rendering pixel for pixel.
    m_photo = folder + QStringLiteral("20240501_101500_0001.png");
    m_original = generatedPhoto(1600, 1200);
    QVERIFY(m_original.save(m_photo));
}

// Whoever opens the editor (the media view) shows it by name with the photo and its field texts
// and gets its result in the callback.
void tst_PhotoEditorScreen::opensFromTheScreenTable()
{
    QObject *screenManager = window()->findChild<QObject *>(QStringLiteral("screenManager"));
    QQmlEngine *engine = CUiEngine::instance()->qmlEngine();
    auto *context = new QQmlContext(engine->rootContext(), this);
    context->setContextProperty(QStringLiteral("shell"), screenManager);
    context->setContextProperty(QStringLiteral("photoPath"), m_photo);
    QQmlComponent component(engine);
    // The result starts as "none" and the callback overwrites it with JSON, where undefined
    // becomes "null". So "none" means that the callback has not run at all.
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "    property string result: \"none\"\n"
                      "    function open() {\n"
                      "        return shell.show(\"PhotoEditorScreen\", {\n"
                      "            inputFileName: photoPath,\n"
                      "            dynamicFieldData: { 1: \"Elm Road\", 2: \"MH12 - MH13\", 3: \"J. Doe\" },\n"
                      "            screenCallback: function(r) { result = JSON.stringify(r === undefined ? null : r) }\n"
                      "        }) !== undefined\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    m_opener.reset(component.create(context));
    QVERIFY2(m_opener, qPrintable(component.errorString()));
    // A QML function without declared types takes and returns QVariant, so the return argument has
    // to be a QVariant, not a bool.
    QVariant opened;
    QMetaObject::invokeMethod(m_opener.data(), "open", Q_RETURN_ARG(QVariant, opened));
    QVERIFY(opened.toBool());
    QTRY_COMPARE(topKey(), QStringLiteral("PhotoEditorScreen"));
    m_controller = topScreen()->findChild<CPhotoEditorScreenController *>();
    QVERIFY(m_controller);
    QCOMPARE(m_controller->inputFileName(), m_photo);
    QCOMPARE(m_controller->dynamicFieldData().value(CDrawingDynamicText::SurveyName), QStringLiteral("MH12 - MH13"));
    QQuickItem *photo = item(QStringLiteral("photo"));
    QVERIFY(photo);
    QTRY_COMPARE_WITH_TIMEOUT(photo->property("status").toInt(), 1 /* Image.Ready */, 15000);
    // The controller learns the size only once the photo has loaded, so this is waited for as
    // well.
    QTRY_COMPARE(m_controller->imageSize(), QSize(1600, 1200));
    // Nothing has been edited yet, so there is nothing to save.
    QVERIFY(!item(QStringLiteral("saveButton"))->isEnabled());
    QCOMPARE(item(QStringLiteral("photoMissing"))->isVisible(), false);
}

void tst_PhotoEditorScreen::objectsThroughTheController()
{
    const QColor none(0, 0, 0, 0);
    // The order matters later: these eight take rows 0 to 7, screenshots() picks the arrow as row
    // 4, and moveResizeAndRotateWithTheMouse() looks for its rectangle from row 8 on.
    m_controller->createRectangle(60, 700, 300, 200, QColor(255, 255, 0, 90), Qt::red, 8);
    m_controller->createEllipse(420, 700, 300, 200, none, QColor(0, 255, 255), 10);
    m_controller->createLine(780, 720, 320, 40, none, Qt::white, 6);
    m_controller->createCross(1150, 700, 160, 160, none, QColor(255, 128, 0), 8);
    m_controller->createArrow(60, 960, 360, 120, none, Qt::green, 10);
    m_controller->createText(480, 980, 56, QColor(0, 0, 128), Qt::white, 3, Qt::yellow, QStringLiteral("Crack 12 m"));
    m_controller->createDynamicText(1000, 980, 48, QColor(0, 0, 0), Qt::transparent, 0, Qt::white,
                                    CDrawingDynamicText::ProjectName);
    m_controller->createImage(1300, 60, none, Qt::white, 4, QStringLiteral(":/graphics/logos/PeerscopeLogo.png"));
    QCOMPARE(m_controller->objects().size(), 8);
    // Creating an object selects it, so the selection is now the last one made.
    QCOMPARE(selected()->type(), CDrawingObject::Image);
    // createImage() is given no size, so the width has to have been worked out for it.
    QVERIFY(selected()->width() > 8);
    // Each object has its delegate on the canvas.
    QTRY_VERIFY(item(QStringLiteral("drawingObject_7")));
}

void tst_PhotoEditorScreen::objectsThroughTheScreen()
{
    // The counts below are relative to the objects that the controller test left behind.
    const int before = m_controller->objects().size();
    for (const QString &tool : {QStringLiteral("rectangle"), QStringLiteral("ellipse"), QStringLiteral("line"),
                                QStringLiteral("cross"), QStringLiteral("arrow")}) {
        click(item(QStringLiteral("tool_") + tool));
        QVERIFY(selected());
        // The count has already grown by one here, so the five shapes go to x = 320, 540, 760, 980
        // and 1200, side by side at y = 80.
        moveSelected(QPoint(100 + 220 * (m_controller->objects().size() - before), 80));
    }
    QCOMPARE(m_controller->objects().size(), before + 5);

    // A text: the tool asks for it.
    click(item(QStringLiteral("tool_text")));
    QTRY_COMPARE(topKey(), QStringLiteral("ValueInputScreen"));
    QQuickItem *input = item(QStringLiteral("valueInput"));
    QVERIFY(input);
    input->setProperty("text", QStringLiteral("Root intrusion"));
    click(item(QStringLiteral("okButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("PhotoEditorScreen"));
    // The selection may be null while the screens change. The conditional turns that into Invalid,
    // so the check is simply tried again instead of following a null pointer.
    QTRY_COMPARE(selected() ? selected()->type() : CDrawingObject::Invalid, CDrawingObject::Text);
    QCOMPARE(qobject_cast<CDrawingText *>(selected().get())->text(), QStringLiteral("Root intrusion"));
    moveSelected(QPoint(100, 300));

    // A data field: picked from the list.
    click(item(QStringLiteral("tool_field")));
    QTRY_COMPARE(topKey(), QStringLiteral("ItemSelectionScreen"));
    QQuickItem *survey = nullptr;
    // The assignment is inside the macro on purpose: the search is repeated until the list has
    // made its entries, and the item found stays in the variable for the click.
    QTRY_VERIFY((survey = findByText(topScreen(), QStringLiteral("Survey name"))));
    click(survey);
    QTRY_COMPARE(topKey(), QStringLiteral("PhotoEditorScreen"));
    QTRY_COMPARE(selected() ? selected()->type() : CDrawingObject::Invalid, CDrawingObject::DynamicText);
    QCOMPARE(qobject_cast<CDrawingDynamicText *>(selected().get())->field(), CDrawingDynamicText::SurveyName);
    moveSelected(QPoint(700, 300));

    // An image: one of the logos.
    click(item(QStringLiteral("tool_image")));
    QTRY_COMPARE(topKey(), QStringLiteral("ItemSelectionScreen"));
    QQuickItem *logo = nullptr;
    QTRY_VERIFY((logo = findByText(topScreen(), QStringLiteral("Rillcam logo"))));
    click(logo);
    QTRY_COMPARE(topKey(), QStringLiteral("PhotoEditorScreen"));
    QTRY_COMPARE(selected() ? selected()->type() : CDrawingObject::Invalid, CDrawingObject::Image);
    QCOMPARE(qobject_cast<CDrawingImage *>(selected().get())->source(), QStringLiteral(":/graphics/logos/RillcamLogo.png"));
    moveSelected(QPoint(60, 420));
    // Five shapes, one text, one data field and one image.
    QCOMPARE(m_controller->objects().size(), before + 8);

    // A colour from the palette changes the selected object.
    click(item(QStringLiteral("targetStroke")));
    click(item(QStringLiteral("swatch_4"))); // red
    QCOMPARE(selected()->strokeColor(), QColor(255, 0, 0));
    QVERIFY(item(QStringLiteral("saveButton"))->isEnabled());
}

void tst_PhotoEditorScreen::newObjectsShowApartWithTheirHandles_data()
{
    addScreenSizeRows();
}

// Each new object lands inside the photo with every handle of its frame on the picture, and not
// on the spot of one before it: the objects added one after the other are all seen and can all be
// taken.
void tst_PhotoEditorScreen::newObjectsShowApartWithTheirHandles()
{
    QFETCH(QSize, size);
    QVERIFY(resize(size));
    QVERIFY(waitForFrame());
    QQuickItem *canvas = item(QStringLiteral("photoCanvas"));
    // The whole photo area in window coordinates, with the canvas's scale and position applied, so
    // it can be compared with the handles mapped in the same way.
    const QRectF picture = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height()));
    const int before = m_controller->objects().size();
    QList<QPoint> spots;
    // Rectangle comes twice in a row and once more at the end, so a position that depended only on
    // the kind of object would be caught.
    const QStringList tools{"rectangle", "rectangle", "cross", "arrow", "ellipse", "line", "rectangle"};
    for (const QString &tool : tools) {
        click(item(QStringLiteral("tool_") + tool));
        QVERIFY(selected());
        const QPoint spot(selected()->x(), selected()->y());
        QVERIFY2(!spots.contains(spot), qPrintable(tool));
        spots << spot;
        // The selection frame follows the new object, so its handles are measured only after a
        // frame has been drawn.
        QVERIFY(waitForFrame());
        QQuickItem *frame = item(QStringLiteral("selectionFrame"));
        QList<QQuickItem *> handles{item(QStringLiteral("rotateHandle"))};
        for (const char *name : {"topLeft", "top", "topRight", "left", "right", "bottomLeft", "bottom", "bottomRight"})
            handles << GvTest::findItem(frame, QStringLiteral("handle_") + QLatin1String(name));
        for (QQuickItem *handle : handles) {
            QVERIFY(handle);
            const QRectF shown = handle->mapRectToScene(QRectF(0, 0, handle->width(), handle->height()));
            // One pixel of slack on each side allows for rounding in the mapping.
            QVERIFY2(picture.adjusted(-1, -1, 1, 1).contains(shown),
                     qPrintable(QStringLiteral("%1: %2 outside the picture").arg(tool, handle->objectName())));
        }
    }
    VERIFY_CHECKED_SCREENSHOT(QStringLiteral("photoeditor-PhotoEditorScreen-newObjects"));
    // As they were: the new objects go again.
    for (int i = 0; i < tools.size(); ++i)
        click(item(QStringLiteral("undoButton")));
    QCOMPARE(m_controller->objects().size(), before);
    // The tests that follow drag in window pixels and expect the full size again.
    QVERIFY(resize(QSize(2560, 1600)));
}

void tst_PhotoEditorScreen::moveResizeAndRotateWithTheMouse()
{
    // The rectangle added through the screen.
    QVector<DrawingObjectPtr> objects = m_controller->objects();
    DrawingObjectPtr rectangle;
    int row = -1;
    // Rows 0 to 7 came from the controller, so the search starts at 8. The row is kept because the
    // delegate's name is built from it.
    for (int i = 8; i < objects.size(); ++i) {
        if (objects.at(i)->type() == CDrawingObject::Rectangle) {
            rectangle = objects.at(i);
            row = i;
        }
    }
    QVERIFY(rectangle);
    const double scale = canvasScale();
    // The drags below are fixed in window pixels, so a scale far from 1 would make them tiny or
    // huge on the photo.
    QVERIFY(scale > 0.5 && scale < 1.5);
    QQuickItem *delegate = item(QStringLiteral("drawingObject_%1").arg(row));
    QVERIFY(delegate);

    // Move: press the object and drag it.
    const QPoint start(rectangle->x(), rectangle->y());
    const QPoint from = centreOf(delegate);
    drag(from, from + QPoint(200, 150));
    QCOMPARE(selected(), rectangle);
    // With a scale of 0.8, for example, 200 window pixels are 250 photo pixels. The margin of 1.5
    // takes up the rounding to whole pixels.
    QVERIFY(qAbs(rectangle->x() - (start.x() + 200 / scale)) <= 1.5);
    QVERIFY(qAbs(rectangle->y() - (start.y() + 150 / scale)) <= 1.5);
    // One drag is one edit.
    m_controller->undo();
    // The drag sent eight mouse moves, so reaching the start with a single undo shows that they
    // were joined into one step.
    QCOMPARE(QPoint(rectangle->x(), rectangle->y()), start);
    m_controller->redo();
    // Taken after the redo, this is the position that the resizing checks start from.
    const QPoint moved(rectangle->x(), rectangle->y());

    // Resize: the right handle widens it, the bottom one makes it higher.
    const QSize size(rectangle->width(), rectangle->height());
    // The handles travel with the object, so their centres are looked up afresh for each drag.
    drag(centreOf(item(QStringLiteral("handle_right"))), centreOf(item(QStringLiteral("handle_right"))) + QPoint(120, 0));
    QVERIFY2(qAbs(rectangle->width() - (size.width() + 120 / scale)) <= 1.5, qPrintable(QString::number(rectangle->width())));
    // Widening to the right must leave the top left corner where it was.
    QCOMPARE(QPoint(rectangle->x(), rectangle->y()), moved);
    drag(centreOf(item(QStringLiteral("handle_bottom"))), centreOf(item(QStringLiteral("handle_bottom"))) + QPoint(0, 80));
    QVERIFY(qAbs(rectangle->height() - (size.height() + 80 / scale)) <= 1.5);
    // The left handle dragged outward keeps the right edge.
    const int right = rectangle->x() + rectangle->width();
    drag(centreOf(item(QStringLiteral("handle_left"))), centreOf(item(QStringLiteral("handle_left"))) - QPoint(60, 0));
    QVERIFY(qAbs(rectangle->x() - (moved.x() - 60 / scale)) <= 1.5);
    QVERIFY(qAbs(rectangle->x() + rectangle->width() - right) <= 1);

    // Rotate: the round handle above the object, taken a quarter round its centre.
    QQuickItem *rotate = item(QStringLiteral("rotateHandle"));
    QVERIFY(rotate && rotate->isVisible());
    QQuickItem *frame = item(QStringLiteral("selectionFrame"));
    // Both points are taken before the press, because the handle moves along while the object
    // turns.
    const QPoint centre = centreOf(frame);
    const QPoint handle = centreOf(rotate);
    // The vector from centre to handle turned by 90 degrees. With y pointing down, (x, y) becomes
    // (-y, x), which is clockwise on screen: a handle at (0, -100) ends at (100, 0), right of the
    // centre.
    const QPoint quarter = centre + QPoint(centre.y() - handle.y(), handle.x() - centre.x());
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, handle);
    for (int i = 1; i <= 12; ++i) {
        // Twelve steps of 7.5 degrees along the arc. For a handle at (0, -100), step 4 is 30
        // degrees and lands near (50, -87); step 12 falls on the quarter point.
        const double a = M_PI / 2 * i / 12;
        const QPointF r(handle - centre);
        const QPointF p(r.x() * std::cos(a) - r.y() * std::sin(a), r.x() * std::sin(a) + r.y() * std::cos(a));
        QTest::mouseMove(window(), centre + p.toPoint(), 10);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, quarter, 10);
    QCOMPARE(rectangle->rotation(), 90);
    // As with the move, the whole turn must be undone in one step.
    m_controller->undo();
    QCOMPARE(rectangle->rotation(), 0);
    m_controller->redo();
    QCOMPARE(rectangle->rotation(), 90);
}

void tst_PhotoEditorScreen::undoAndRedo()
{
    // The objects' data is copied, not their pointers, since undo and redo act on the objects
    // themselves.
    const QVector<CDrawingObjectData> before = drawingObjectData(m_controller->objects());
    int steps = 0;
    // The limit of 200 ends the loop if an undo step never uses up the history.
    while (m_controller->canUndo() && steps < 200) {
        click(item(QStringLiteral("undoButton")));
        ++steps;
    }
    // The sixteen objects alone would not exceed 20, so the edits made to them must count as steps
    // too.
    QVERIFY(steps > 20);
    QVERIFY(m_controller->objects().isEmpty());
    QVERIFY(!item(QStringLiteral("undoButton"))->isEnabled());
    for (int i = 0; i < steps; ++i)
        click(item(QStringLiteral("redoButton")));
    QVERIFY(!m_controller->canRedo());
    // Replaying the same number of steps must bring back every object with the same values in the
    // same order.
    QCOMPARE(drawingObjectData(m_controller->objects()), before);
}

void tst_PhotoEditorScreen::screenshots_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("2560x1600") << QSize(2560, 1600);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

void tst_PhotoEditorScreen::screenshots()
{
    QFETCH(QSize, size);
    // The arrow made through the controller, selected.
    m_controller->setSelectedObject(m_controller->objects().at(4));
    window()->setGeometry(QRect(QPoint(0, 0), size));
    QTRY_COMPARE(window()->size(), size);
    QTRY_VERIFY(item(QStringLiteral("selectionFrame"))->isVisible());
    QTest::qWait(400);
    // On a loaded machine the first frames after the resize may still come at the former size.
    QImage image;
    // The window is grabbed anew on each try until the picture has the wanted size, and the last
    // grab stays in image for the checks below.
    QTRY_COMPARE((image = window()->grabWindow()).size(), size);
    const QString folder = GvTest::binaryDir() + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/photoeditor-PhotoEditorScreen-%1x%2.png").arg(size.width()).arg(size.height());
    QVERIFY(image.save(file));
    // The photo is shown where the canvas says, with the objects over it.
    QQuickItem *canvas = item(QStringLiteral("photoCanvas"));
    const QRect shown = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height())).toAlignedRect();
    // Catches a photo shown as a small thumbnail: at 2560 wide it must cover more than 1280
    // pixels.
    QVERIFY(shown.width() > size.width() / 2);
    // Three quarters along and down the shown photo is pixel (1200, 900) of the 1600 x 1200
    // original. No object may lie there, or the colours would differ. The tolerance of 24 allows
    // for the scaling.
    const QPoint corner = shown.topLeft() + QPoint(shown.width() * 3 / 4, shown.height() * 3 / 4);
    QVERIFY(channelDifference(image.pixel(corner), m_original.pixel(1200, 900)) < 24);
    // The next data row and the tests after this one start from the full size.
    window()->setGeometry(QRect(0, 0, 2560, 1600));
    QTRY_COMPARE(window()->size(), QSize(2560, 1600));
}

void tst_PhotoEditorScreen::templatesPanel()
{
    click(item(QStringLiteral("templatesButton")));
    QQuickItem *panel = item(QStringLiteral("templatePanel"));
    QTRY_VERIFY(panel->isVisible());
    QQuickItem *builtIn = nullptr;
    QTRY_VERIFY((builtIn = findByText(panel, QStringLiteral("Burrow Helm"))));
    click(builtIn);
    // Gives the window time to draw the effect of the click before it is grabbed.
    QTest::qWait(200);
    QVERIFY(window()->grabWindow().save(GvTest::binaryDir() +
                                        QStringLiteral("/screenshots/photoeditor-PhotoEditorScreen-templates-2560x1600.png")));
    // Saving the objects as a template, then closing the panel.
    click(item(QStringLiteral("saveTemplateButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("ValueInputScreen"));
    item(QStringLiteral("valueInput"))->setProperty("text", QStringLiteral("Elm Road defects"));
    click(item(QStringLiteral("okButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("PhotoEditorScreen"));
    // The template appears some time after the name is confirmed, so its existence and the end of
    // processing are both waited for before the panel is closed.
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->checkTemplateExists(QStringLiteral("Elm Road defects")), 15000);
    QTRY_VERIFY(!m_controller->processing());
    click(item(QStringLiteral("closeTemplatesButton")));
    QTRY_VERIFY(!panel->isVisible());
    QVERIFY(m_controller->canUndo());
}

void tst_PhotoEditorScreen::failedSaveKeepsThePhotoAndSaysSo()
{
    // The file's bytes rather than its pixels, so a rewrite that only looks the same would show as
    // well.
    const QByteArray before = readFile(m_photo);
    {
        // A full disk: the new photo cannot be written.
        GvTest::FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        click(item(QStringLiteral("saveButton")));
        answer(QStringLiteral("leftButton")); // replace the original: yes
        // Waited for inside the block, so that the save runs to its failure while the 65536-byte
        // limit still holds. The screenshot further down is written after the block.
        QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("MessageBoxScreen"), 20000);
    }
    QQuickItem *message = item(QStringLiteral("messageText"));
    QVERIFY(message->property("text").toString().contains(QStringLiteral("Error Code: 0x80005")));
    QVERIFY(window()->grabWindow().save(GvTest::binaryDir() +
                                        QStringLiteral("/screenshots/photoeditor-PhotoEditorScreen-save-failed-2560x1600.png")));
    click(item(QStringLiteral("rightButton")));
    QTRY_COMPARE(topKey(), QStringLiteral("PhotoEditorScreen"));
    QCOMPARE(readFile(m_photo), before);
    // The callback must not have run: the editor is still open with its objects, ready for another
    // try.
    QCOMPARE(m_opener->property("result").toString(), QStringLiteral("none"));
}

void tst_PhotoEditorScreen::saveStampsThePhotoAndCloses()
{
    // Copied before saving, because the controller goes away with the screen.
    const QVector<CDrawingObjectData> expected = drawingObjectData(m_controller->objects());
    click(item(QStringLiteral("saveButton")));
    answer(QStringLiteral("leftButton"));
    // The pointer is tested first, since it turns null as soon as the screen closes.
    const DynamicFieldData fieldData = m_controller ? m_controller->dynamicFieldData() : DynamicFieldData();
    QTRY_COMPARE_WITH_TIMEOUT(topKey(), QStringLiteral("StartScreen"), 20000);
    QVERIFY(!m_controller); // the screen and its controller are gone
    // JSON.stringify keeps the order in which the members were set, so the text can be compared as
    // a whole.
    QCOMPARE(m_opener->property("result").toString(),
             QStringLiteral("{\"modified\":true,\"fileName\":\"%1\"}").arg(m_photo));

    // The same objects are painted straight onto the photo as it was generated, which gives the
    // picture that the saved file has to equal.
    QImage reference = m_original.convertToFormat(QImage::Format_RGB32);
    paintDrawingObjects(expected, fieldData, &reference);
    const QImage saved(m_photo);
    QCOMPARE(saved.size(), m_original.size());
    // With a tolerance of 0 and no outliers, the two pictures must match exactly.
    QCOMPARE(compareImages(saved, reference, saved.rect(), 0).outliers, 0.0);
    // The opposite check: the saved photo has to differ clearly from the untouched one, so the
    // match above cannot come from a save that stamped nothing.
    QVERIFY(compareImages(saved, m_original, saved.rect(), 16).outliers > 0.05);
    QVERIFY(reference.save(GvTest::binaryDir() + QStringLiteral("/screenshots/photoeditor-saved-photo.png")));
}

void tst_PhotoEditorScreen::cleanupTestCase()
{
    // The opener is deleted here, while the test is still running, rather than later by the test
    // object's destructor.
    m_opener.reset();
}

GV_APPLICATION_TEST_MAIN(tst_PhotoEditorScreen)

#include "tst_photoeditorscreen.moc"
