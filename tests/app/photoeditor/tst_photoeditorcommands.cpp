// The photo editor's commands: what each sets on redo and undo, and the structural commands that
// keep one object instance for their whole life.

#include "drawingobjectmanager.h"
#include "photoeditorcommands.h"
#include "photoeditorresources.h"
#include "photoeditortestsupport.h"

#include <QImageReader>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The starting point for the expected states in propertyCommands_data: any value changed here has
// to be changed in those rows too.
DrawingObjectPtr textObject()
{
    DrawingObjectPtr object = makeDrawingObject(CDrawingObject::Text, 1, 10, 20, 100, 40, 0, Qt::black, Qt::red, 2);
    auto *text = qobject_cast<CDrawingText *>(object.get());
    text->setText(QStringLiteral("old"));
    text->setTextColor(Qt::white);
    text->setFontSize(20);
    return object;
}

// Every property of the object as one comparable text.
QString state(const DrawingObjectPtr &object)
{
    const CDrawingObjectData d = drawingObjectData(*object);
    // The text goes in last, so a percent sign in it cannot be taken for a placeholder. The
    // colours are written with their alpha, so a change of opacity alone would also show up.
    return QStringLiteral("%1,%2 %3x%4 r%5 bg%6 st%7 sw%8 tc%9 fs%10 '%11'")
        .arg(d.x)
        .arg(d.y)
        .arg(d.width)
        .arg(d.height)
        .arg(d.rotation)
        .arg(d.backgroundColor.name(QColor::HexArgb), d.strokeColor.name(QColor::HexArgb))
        .arg(d.strokeWidth)
        .arg(d.textColor.name(QColor::HexArgb))
        .arg(d.fontSize)
        .arg(d.text);
}

// Builds the command that a data row names. Move and rotate are given the old values as well as
// the new ones, while the others get only the new ones and have to find the old ones in the
// object. An unknown name gives null, which propertyCommands reports as a failure.
std::shared_ptr<CUndoCommand> commandFor(const QString &name, const DrawingObjectPtr &object)
{
    if (name == "move")
        return std::make_shared<CMoveObjectCommand>(object, 10, 20, 30, 40);
    if (name == "resize")
        return std::make_shared<CResizeObjectCommand>(object, 1, 2, 300, 400);
    if (name == "rotate")
        return std::make_shared<CRotateObjectCommand>(object, 0, 45);
    if (name == "background")
        return std::make_shared<CChangeBackgroundColorCommand>(object, QColor(Qt::yellow));
    if (name == "stroke colour")
        return std::make_shared<CChangeStrokeColorCommand>(object, QColor(Qt::green));
    if (name == "stroke width")
        return std::make_shared<CChangeStrokeWidthCommand>(object, 9);
    if (name == "stroke width and size")
        return std::make_shared<CChangeStrokeWidthAndSizeCommand>(object, 120, 50, 6);
    if (name == "text")
        return std::make_shared<CChangeTextCommand>(object, QStringLiteral("new"));
    if (name == "text colour")
        return std::make_shared<CChangeTextColorCommand>(object, QColor(Qt::cyan));
    if (name == "font size")
        return std::make_shared<CChangeTextAndFontSizeCommand>(object, 150, 60, 32);
    return nullptr;
}

// A manager whose announcements feed a list in drawing order, as the screen controller keeps it.
struct Photo
{
    // The lambdas capture this, so a Photo has to stay where it was built. They are tied to the
    // manager's lifetime, as no other context object is given.
    Photo()
    {
        QObject::connect(&manager, &CDrawingObjectManager::objectAdded, [this](DrawingObjectPtr o) { rows.append(o); });
        // The shared pointers are compared, so this removes the very instance that was announced
        // and not one that merely looks the same.
        QObject::connect(&manager, &CDrawingObjectManager::objectRemoved,
                         [this](DrawingObjectPtr o) { rows.removeOne(o); });
    }
    CDrawingObjectManager manager;
    QVector<DrawingObjectPtr> rows;
};

} // namespace

// The tests share no fields: each builds its own objects, manager or stack, so one can be run
// alone or moved without affecting the others. Only the fonts and resources from initTestCase are
// common to them.
class TestPhotoEditorCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void propertyCommands_data();
    void propertyCommands();
    void textCommandsLeaveOtherKindsAlone();
    void resizeReadsTheOldGeometryWhenMade();
    void undoingAMoveSignalsOnlyWhatChanges();
    void fontSizeWithTheSameSizeChangesOnlyTheFontSize();
    void createUndoRedoKeepsOneInstance_data();
    void createUndoRedoKeepsOneInstance();
    void imageSizeFromTheFile_data();
    void imageSizeFromTheFile();
    void deleteUndoBringsTheObjectBackLast();
    void aCommandKeepsARemovedObjectAlive();
};

void TestPhotoEditorCommands::initTestCase()
{
    QVERIFY(PhotoEditorTest::registerRobotoFonts());
    initPhotoEditorResources();
}

void TestPhotoEditorCommands::propertyCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");
    // The end of the state for commands that leave the text properties alone. The rows that change
    // one of these spell out the whole state instead.
    const QString tail = QStringLiteral(" tc#ffffffff fs20 'old'");
    QTest::newRow("move") << "move" << "30,40 100x40 r0 bg#ff000000 st#ffff0000 sw2" + tail;
    QTest::newRow("resize") << "resize" << "1,2 300x400 r0 bg#ff000000 st#ffff0000 sw2" + tail;
    QTest::newRow("rotate") << "rotate" << "10,20 100x40 r45 bg#ff000000 st#ffff0000 sw2" + tail;
    QTest::newRow("background") << "background" << "10,20 100x40 r0 bg#ffffff00 st#ffff0000 sw2" + tail;
    QTest::newRow("stroke colour") << "stroke colour" << "10,20 100x40 r0 bg#ff000000 st#ff00ff00 sw2" + tail;
    QTest::newRow("stroke width") << "stroke width" << "10,20 100x40 r0 bg#ff000000 st#ffff0000 sw9" + tail;
    // Only the size and the stroke width change here; the position stays at 10,20.
    QTest::newRow("stroke width and size") << "stroke width and size"
                                           << "10,20 120x50 r0 bg#ff000000 st#ffff0000 sw6" + tail;
    QTest::newRow("text") << "text" << "10,20 100x40 r0 bg#ff000000 st#ffff0000 sw2 tc#ffffffff fs20 'new'";
    QTest::newRow("text colour") << "text colour"
                                 << "10,20 100x40 r0 bg#ff000000 st#ffff0000 sw2 tc#ff00ffff fs20 'old'";
    QTest::newRow("font size") << "font size" << "10,20 150x60 r0 bg#ff000000 st#ffff0000 sw2 tc#ffffffff fs32 'old'";
}

// Runs redo, undo and redo again on one command. The second redo shows that undo leaves the
// command able to apply its new values once more.
void TestPhotoEditorCommands::propertyCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, after);
    DrawingObjectPtr object = textObject();
    const QString before = state(object);
    std::shared_ptr<CUndoCommand> made = commandFor(command, object);
    QVERIFY(made);
    QCOMPARE(state(object), before); // making a command changes nothing
    made->redo();
    QCOMPARE(state(object), after);
    made->undo();
    QCOMPARE(state(object), before);
    made->redo();
    QCOMPARE(state(object), after);
}

void TestPhotoEditorCommands::textCommandsLeaveOtherKindsAlone()
{
    DrawingObjectPtr rectangle = makeDrawingObject(CDrawingObject::Rectangle, 0, 0, 0, 10, 10, 0, Qt::red, Qt::red, 1);
    const QString before = state(rectangle);
    // The font size command also carries a size of 150x60, yet the rectangle has to stay at 10x10:
    // on an object without text the whole command does nothing, not just its text part.
    for (const QString &name : {QStringLiteral("text"), QStringLiteral("text colour"), QStringLiteral("font size")}) {
        std::shared_ptr<CUndoCommand> command = commandFor(name, rectangle);
        command->redo();
        command->undo();
        command->redo();
        QCOMPARE(state(rectangle), before);
    }
}

void TestPhotoEditorCommands::resizeReadsTheOldGeometryWhenMade()
{
    DrawingObjectPtr object = textObject();
    // The old geometry of 10,20 and 100x40 is captured here. Redo then goes to 0,0 and 500x500,
    // and undo returns x to 10, not to the 77 set in between.
    CResizeObjectCommand resize(object, 0, 0, 500, 500);
    // A change between making and running the command is not what undo goes back to.
    object->setX(77);
    resize.redo();
    resize.undo();
    QCOMPARE(object->x(), 10);
    QCOMPARE(object->width(), 100);
}

void TestPhotoEditorCommands::undoingAMoveSignalsOnlyWhatChanges()
{
    DrawingObjectPtr object = textObject();
    // The screen has already moved the object sideways while it was dragged.
    object->setX(60);
    // The old position is passed in because the object no longer has it: its x is already 60, and
    // reading it here would make undo go nowhere.
    CMoveObjectCommand move(object, 10, 20, 60, 20);
    move.redo();
    // The spies start after redo, so they count the signals of undo alone. Since y is 20 both
    // before and after the move, it must not be announced.
    QSignalSpy xChanged(object.get(), &CDrawingObject::xChanged);
    QSignalSpy yChanged(object.get(), &CDrawingObject::yChanged);
    move.undo();
    QCOMPARE(xChanged.count(), 1);
    QCOMPARE(yChanged.count(), 0);
    QCOMPARE(object->x(), 10);
}

void TestPhotoEditorCommands::fontSizeWithTheSameSizeChangesOnlyTheFontSize()
{
    DrawingObjectPtr object = textObject();
    auto *text = qobject_cast<CDrawingBaseText *>(object.get());
    QSignalSpy width(object.get(), &CDrawingObject::widthChanged);
    QSignalSpy height(object.get(), &CDrawingObject::heightChanged);
    QSignalSpy fontSize(text, &CDrawingBaseText::fontSizeChanged);
    // The object already measures 100x40, so only the font size, from 20 to 26, is new.
    CChangeTextAndFontSizeCommand command(object, 100, 40, 26);
    command.redo();
    // Counts cannot be negative, so a sum of zero means that neither signal was sent.
    QCOMPARE(width.count() + height.count(), 0);
    QCOMPARE(fontSize.count(), 1);
    QCOMPARE(text->fontSize(), 26);
}

void TestPhotoEditorCommands::createUndoRedoKeepsOneInstance_data()
{
    QTest::addColumn<int>("type");
    // Covers the kinds by walking the enum's values, which relies on Image being the first,
    // DynamicText the last and no gaps between them. A kind added outside this range would get no
    // row.
    for (int type = CDrawingObject::Image; type <= CDrawingObject::DynamicText; ++type)
        QTest::newRow(QMetaEnum::fromType<CDrawingObject::Type>().valueToKey(type)) << type;
}

void TestPhotoEditorCommands::createUndoRedoKeepsOneInstance()
{
    QFETCH(int, type);
    Photo photo;
    // This line takes id 0, so the object under test gets id 1 and an undo has something to leave
    // behind. The -1 leaves the numbering to the manager.
    photo.manager.addObject(makeDrawingObject(CDrawingObject::Line, -1, 0, 0, 5, 5, 0, Qt::red, Qt::red, 1));
    std::shared_ptr<CCreateObjectCommand> command;
    switch (CDrawingObject::Type(type)) {
    case CDrawingObject::Image:
        // An image is given no size, unlike the other kinds; imageSizeFromTheFile checks how it is
        // worked out.
        command = std::make_shared<CCreateImageCommand>(&photo.manager, 3, 4, Qt::white, Qt::red, 2,
                                                        QStringLiteral(":/graphics/broken_image.svg"));
        break;
    case CDrawingObject::Text:
        command = std::make_shared<CCreateTextCommand>(&photo.manager, 3, 4, 80, 30, Qt::white, Qt::red, 2, Qt::blue,
                                                       24, QStringLiteral("Crack"));
        break;
    case CDrawingObject::DynamicText:
        command = std::make_shared<CCreateDynamicTextCommand>(&photo.manager, 3, 4, 80, 30, Qt::white, Qt::red, 2,
                                                              Qt::blue, 24, CDrawingDynamicText::SurveyName);
        break;
    case CDrawingObject::Rectangle:
        command = std::make_shared<CCreateRectangleCommand>(&photo.manager, 3, 4, 80, 30, Qt::white, Qt::red, 2);
        break;
    case CDrawingObject::Ellipse:
        command = std::make_shared<CCreateEllipseCommand>(&photo.manager, 3, 4, 80, 30, Qt::white, Qt::red, 2);
        break;
    case CDrawingObject::Line:
        command = std::make_shared<CCreateLineCommand>(&photo.manager, 3, 4, 80, 30, Qt::white, Qt::red, 2);
        break;
    case CDrawingObject::Cross:
        command = std::make_shared<CCreateCrossCommand>(&photo.manager, 3, 4, 80, 30, Qt::white, Qt::red, 2);
        break;
    case CDrawingObject::Arrow:
        command = std::make_shared<CCreateArrowCommand>(&photo.manager, 3, 4, 80, 30, Qt::white, Qt::red, 2);
        break;
    // Leaves the command null, so the check below fails. With no default branch, a compiler can
    // warn when a new kind is missing from the switch.
    case CDrawingObject::Invalid:
        break;
    }
    QVERIFY(command);
    // The object is only made by the first redo, so there is nothing to hand out before it.
    QVERIFY(!command->object());
    command->redo();
    const DrawingObjectPtr created = command->object();
    QVERIFY(created);
    QCOMPARE(int(created->type()), type);
    QCOMPARE(created->id(), 1);
    QCOMPARE(created->rotation(), 0);
    QCOMPARE(photo.rows.last(), created);
    // The cast gives null for other kinds, so each of these blocks runs only for the kind it
    // concerns.
    if (auto *text = qobject_cast<CDrawingText *>(created.get()))
        QCOMPARE(text->text(), QStringLiteral("Crack"));
    if (auto *field = qobject_cast<CDrawingDynamicText *>(created.get())) {
        QCOMPARE(field->field(), CDrawingDynamicText::SurveyName);
        QCOMPARE(field->fontSize(), 24);
        QCOMPARE(field->textColor(), QColor(Qt::blue));
    }
    if (auto *image = qobject_cast<CDrawingImage *>(created.get()))
        QCOMPARE(image->source(), QStringLiteral(":/graphics/broken_image.svg"));

    command->undo();
    QCOMPARE(photo.rows.size(), 1);
    QVERIFY(!photo.manager.object(1));
    // Another object comes along meanwhile; it does not get the id of the undone one.
    photo.manager.addObject(makeDrawingObject(CDrawingObject::Cross, -1, 0, 0, 5, 5, 0, Qt::red, Qt::red, 1));
    QCOMPARE(photo.rows.last()->id(), 2);
    command->redo();
    // The same instance has to return, not an equal copy: other commands on the undo stack may
    // hold a pointer to it and would otherwise change an object that is no longer in the photo.
    QCOMPARE(command->object(), created);
    QCOMPARE(created->id(), 1);
    // Redo appends, so the drawing order is now ids 0, 2, 1 and does not follow the ids.
    QCOMPARE(photo.rows.last(), created);
    QCOMPARE(photo.manager.object(1), created);
}

void TestPhotoEditorCommands::imageSizeFromTheFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("strokeWidth");
    QTest::addColumn<QSize>("size");
    // Read from the file itself, so the expected size follows the graphic if that is replaced.
    const QSize broken = QImageReader(QStringLiteral("://graphics/broken_image.svg")).size();
    QTest::newRow("empty source") << QString() << 3 << QSize(0, 0);
    // The stroke is added on both sides: 40 + 2 * 3 = 46 and 20 + 2 * 3 = 26. A missing file gets
    // the size of the broken image graphic plus 2 * 2, and an empty source gets no stroke at all.
    QTest::newRow("image file") << "photo.png" << 3 << QSize(46, 26);
    QTest::newRow("missing file") << "missing.png" << 2 << broken + QSize(4, 4);
}

void TestPhotoEditorCommands::imageSizeFromTheFile()
{
    QFETCH(QString, source);
    QFETCH(int, strokeWidth);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    // Only this row writes a file, so missing.png really is absent from the fresh directory.
    if (source == QLatin1String("photo.png"))
        QVERIFY(PhotoEditorTest::generatedPhoto(40, 20).save(dir.filePath(source)));
    // An empty name has to stay empty, since filePath would turn it into the path of the
    // directory.
    const QString path = source.isEmpty() ? QString() : dir.filePath(source);
    CDrawingObjectManager manager;
    CCreateImageCommand command(&manager, 0, 0, Qt::transparent, Qt::red, strokeWidth, path);
    command.redo();
    QCOMPARE(QSize(command.object()->width(), command.object()->height()), size);
    // The path is kept even when the file is missing; the broken image graphic only lends its
    // size.
    QCOMPARE(qobject_cast<CDrawingImage *>(command.object().get())->source(), path);
}

void TestPhotoEditorCommands::deleteUndoBringsTheObjectBackLast()
{
    Photo photo;
    // The manager numbers these 0, 1 and 2. Deleting the first and undoing that gives the order 1,
    // 2, 0, with the object still under its old id.
    for (int i = 0; i < 3; ++i)
        photo.manager.addObject(makeDrawingObject(CDrawingObject::Rectangle, -1, i, 0, 5, 5, 0, Qt::red, Qt::red, 1));
    const DrawingObjectPtr first = photo.rows.first();
    CDeleteObjectCommand command(&photo.manager, first);
    command.redo();
    QCOMPARE(photo.rows.size(), 2);
    command.undo();
    QCOMPARE(photo.rows.size(), 3);
    QCOMPARE(photo.rows.last(), first);
    QCOMPARE(first->id(), 0);
}

void TestPhotoEditorCommands::aCommandKeepsARemovedObjectAlive()
{
    Photo photo;
    CUndoStack stack;
    auto create = std::make_shared<CCreateRectangleCommand>(&photo.manager, 5, 6, 70, 80, Qt::red, Qt::blue, 3);
    // Pushing runs the command, so create->object() is set from here on.
    stack.push(create);
    // A weak pointer sees whether the object lives without keeping it alive itself.
    std::weak_ptr<CDrawingObject> watched = create->object();
    stack.push(std::make_shared<CChangeStrokeWidthCommand>(create->object(), 7));
    const QString atDeletion = state(create->object());
    stack.push(std::make_shared<CDeleteObjectCommand>(&photo.manager, create->object()));
    // Makes sure that the list holds no reference to the object, so it cannot be what keeps it
    // alive.
    photo.rows.clear();
    for (int i = 0; i < 3; ++i)
        stack.push(std::make_shared<CCreateLineCommand>(&photo.manager, i, i, 10, 10, Qt::red, Qt::red, 1));
    QVERIFY(!watched.expired());
    // Three undos take the lines away again and the fourth takes back the deletion. The stroke
    // width command is not undone, so the object must return with width 7, as recorded in
    // atDeletion.
    for (int i = 0; i < 4; ++i)
        stack.undo();
    QCOMPARE(photo.rows.size(), 1);
    QCOMPARE(photo.rows.first(), watched.lock());
    QCOMPARE(state(photo.rows.first()), atDeletion);
}

// The application object has to exist before the tests run, because registering fonts needs a
// QGuiApplication, and it outlives the test object declared after it.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestPhotoEditorCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photoeditorcommands.moc"
