/*
 * Turns the editor screen's requests into undoable commands and template tasks, and reports the
 * outcome through signals. A create or edit call builds a command and pushes it on the undo stack;
 * when the object manager reports an object added or removed, the object model and the selection
 * follow. Template calls raise the processing flag and store a task id, and the matching result
 * from the service lowers the flag again. Manager, model and undo stack refer to the same shared
 * objects, so loading a template replaces the contents of the first two and clears the third.
 */
#include "photoeditorscreencontroller.h"

#include "drawingobjectmanager.h"
#include "drawingobjectmodels.h"
#include "drawingtemplateerrormessages.h"
#include "format/valueformatting.h"
#include "messages/errorcode.h"
#include "photoeditorcommands.h"
#include "photoeditorservices.h"
#include "projectservice.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "undostack.h"

#include <QDateTime>
#include <QJSValue>
#include <QLocale>
#include <QTransform>

namespace {

// One placeholder: the field it stands in for, plus the key and English text that
// queryTextForField hands to photoEditorText.
struct FieldFallback
{
    CDrawingDynamicText::Field field;
    const char *key;
    const char *text;
};

// Shown for a name the caller did not supply; never stored in the field data.
// translation-table: Txt Halvorstead.Peerscope.App.PhotoEditorScreen
const FieldFallback FieldFallbacks[] = {
    {CDrawingDynamicText::ProjectName, "ProjectNameNotAvailable", "Project name not available"},
    {CDrawingDynamicText::SurveyName, "SurveyNameNotAvailable", "Survey name not available"},
    {CDrawingDynamicText::OperatorName, "OperatorNameNotAvailable", "Operator name not available"},
};

// QML hands the field texts over as an object of field number to text.
DynamicFieldData fieldDataFromMap(const QVariantMap &map)
{
    // Keys that do not parse as whole numbers are skipped: {"2": "North pier", "note": "x"} yields
    // only the entry 2, "North pier". The number is not compared with the Field values, so an
    // unknown one is stored too.
    DynamicFieldData data;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        bool ok = false;
        const int field = it.key().toInt(&ok);
        if (ok)
            data.insert(field, it.value().toString());
    }
    return data;
}

// A script object can arrive as a QJSValue rather than a map, so it is unpacked first and then
// takes the same path. A value that is not an object unpacks to an empty map and gives empty field
// data.
DynamicFieldData fieldDataFromScript(const QJSValue &value)
{
    return fieldDataFromMap(value.toVariant().toMap());
}

// Inverse of fieldDataFromMap: field 2 becomes key "2", which that function parses back to 2.
QVariantMap mapFromFieldData(const DynamicFieldData &data)
{
    QVariantMap map;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

// The work sits in the initialiser of a function-local static, so it runs for the first controller
// only. Registering a converter again for the same pair of types would make Qt print a warning.
void registerControllerTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<DynamicFieldData>("DynamicFieldData");
        qRegisterMetaType<DrawingObjectPtr>("DrawingObjectPtr");
        qRegisterMetaType<CDrawingDynamicText::Field>("CDrawingDynamicText::Field");
        // QML may deliver the field texts as a map or as a script value, so each form has its own
        // converter; the third one covers reading the data back as a map.
        QMetaType::registerConverter<QVariantMap, DynamicFieldData>(fieldDataFromMap);
        QMetaType::registerConverter<QJSValue, DynamicFieldData>(fieldDataFromScript);
        QMetaType::registerConverter<DynamicFieldData, QVariantMap>(mapFromFieldData);
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace

CPhotoEditorScreenController::CPhotoEditorScreenController(QObject *parent)
    : QObject(parent)
{
    registerControllerTypes();
    // These four get no QObject parent. The destructor deletes them by hand, which lets it choose
    // the order.
    m_manager = new CDrawingObjectManager;
    m_objectModel = new CDrawingObjectModel;
    m_undoStack = new CUndoStack;
    m_colorModel = new CColorModel;

    m_colorModel->setColors(photoEditorColors(), photoEditorColorNames());
    // Only the names depend on the language, so a language change replaces them and leaves the
    // colours as set above.
    followLanguage(this, [this] { m_colorModel->setNames(photoEditorColorNames()); });

    const CServiceRegistry &services = CServiceRegistry::current();
    m_templateService = services.drawingTemplateService;
    m_settings = services.settings;
    // The editor also runs without a template service: the connections are skipped, the template
    // list is empty and the template methods return without starting anything.
    if (CDrawingTemplateService *service = m_templateService.data()) {
        // The loading state and the list are read from the service at each call and not cached
        // here, so its change signals are passed on as this object's own.
        connect(service, &CDrawingTemplateService::templateListReadyChanged, this,
                &CPhotoEditorScreenController::loadingTemplateListChanged);
        connect(service, &CDrawingTemplateService::templateListChanged, this,
                &CPhotoEditorScreenController::templateListChanged);
        connect(service, &CDrawingTemplateService::templateApplied, this,
                &CPhotoEditorScreenController::onTemplateApplied);
        connect(service, &CDrawingTemplateService::templateLoaded, this,
                &CPhotoEditorScreenController::onTemplateLoaded);
        connect(service, &CDrawingTemplateService::templateSaved, this,
                &CPhotoEditorScreenController::onTemplateSaved);
        connect(service, &CDrawingTemplateService::templateDeleted, this,
                &CPhotoEditorScreenController::onTemplateDeleted);
    }
    connect(m_undoStack, &CUndoStack::canUndoChanged, this, &CPhotoEditorScreenController::canUndoChanged);
    connect(m_undoStack, &CUndoStack::canRedoChanged, this, &CPhotoEditorScreenController::canRedoChanged);
    // The create and delete methods do not touch the model themselves. It follows the manager's
    // signals, so a command that adds or removes an object through the manager during undo or redo
    // updates it too.
    connect(m_manager, &CDrawingObjectManager::objectAdded, this, &CPhotoEditorScreenController::onObjectAdded);
    connect(m_manager, &CDrawingObjectManager::objectRemoved, this, &CPhotoEditorScreenController::onObjectRemoved);
}

CPhotoEditorScreenController::~CPhotoEditorScreenController()
{
    // The commands on the undo stack refer to the manager: the stack goes first.
    delete m_colorModel;
    delete m_undoStack;
    delete m_objectModel;
    delete m_manager;
}

QAbstractListModel *CPhotoEditorScreenController::objectModel() const
{
    return m_objectModel;
}

QAbstractListModel *CPhotoEditorScreenController::colorModel() const
{
    return m_colorModel;
}

void CPhotoEditorScreenController::setInputFileName(const QString &fileName)
{
    if (m_inputFileName == fileName)
        return;
    m_inputFileName = fileName;
    emit inputFileNameChanged();
}

// Without a service nothing is being loaded, so the answer is false and the screen does not wait
// for a list that will not come.
bool CPhotoEditorScreenController::loadingTemplateList() const
{
    return m_templateService ? !m_templateService->templateListReady() : false;
}

bool CPhotoEditorScreenController::canUndo() const
{
    return m_undoStack->canUndo();
}

bool CPhotoEditorScreenController::canRedo() const
{
    return m_undoStack->canRedo();
}

// shared_from_this joins the ownership the object already has; wrapping the raw pointer in a new
// shared pointer would create a second owner and delete the object twice. The object must
// therefore already be held by a shared pointer. Null, or a QObject of another type, clears the
// selection.
void CPhotoEditorScreenController::setSelectedObject(QObject *object)
{
    auto *drawingObject = qobject_cast<CDrawingObject *>(object);
    setSelectedObject(drawingObject ? drawingObject->shared_from_this() : DrawingObjectPtr());
}

void CPhotoEditorScreenController::setSelectedObject(const DrawingObjectPtr &object)
{
    if (m_selectedObject == object)
        return;
    m_selectedObject = object;
    emit selectedObjectChanged();
}

QStringList CPhotoEditorScreenController::templateList() const
{
    return m_templateService ? m_templateService->templateList() : QStringList();
}

// Replaces the whole set. A date or time that queryTextForField stored earlier is lost unless the
// new data contains it, and the next query then takes the current moment again.
void CPhotoEditorScreenController::setDynamicFieldData(const DynamicFieldData &data)
{
    if (m_dynamicFieldData == data)
        return;
    m_dynamicFieldData = data;
    emit dynamicFieldDataChanged();
}

QVector<DrawingObjectPtr> CPhotoEditorScreenController::objects() const
{
    return m_objectModel->items();
}

// Has to be set before a template result arrives: onTemplateLoaded clamps against this size once,
// and a later change does not clamp again. newObjectPosition also depends on it.
void CPhotoEditorScreenController::setImageSize(QSize size)
{
    m_imageSize = size;
}

void CPhotoEditorScreenController::undo()
{
    m_undoStack->undo();
}

void CPhotoEditorScreenController::redo()
{
    m_undoStack->redo();
}

// Nothing here executes the command, so applying it is left to the stack. Create and edit methods
// go through this one call, which keeps their changes undoable.
void CPhotoEditorScreenController::push(const std::shared_ptr<CUndoCommand> &command)
{
    m_undoStack->push(command);
}

// The model receives the object before the selection changes, so a listener to
// selectedObjectChanged already finds it in the list. Selecting it lets the edit methods act on
// the new object at once.
void CPhotoEditorScreenController::onObjectAdded(DrawingObjectPtr object)
{
    m_objectModel->appendItem(object);
    setSelectedObject(object);
}

// The selection is cleared whichever object went, so no edit method can go on pushing commands for
// a removed one.
void CPhotoEditorScreenController::onObjectRemoved(DrawingObjectPtr object)
{
    m_objectModel->removeItem(object);
    setSelectedObject(DrawingObjectPtr());
}

// --- Creating objects ------------------------------------------------------------------------

void CPhotoEditorScreenController::createText(int x, int y, int fontSize, const QColor &backgroundColor,
                                              const QColor &strokeColor, int strokeWidth, const QColor &textColor,
                                              const QString &text)
{
    // A new text has no size yet, so QSize(-1, -1) is passed where the methods that edit existing
    // text pass the current width and height.
    const QSize size = computeTextObjectSize(text, QSize(-1, -1), strokeWidth, fontSize);
    push(std::make_shared<CCreateTextCommand>(m_manager, x, y, size.width(), size.height(), backgroundColor,
                                              strokeColor, strokeWidth, textColor, fontSize, text));
}

void CPhotoEditorScreenController::createImage(int x, int y, const QColor &backgroundColor, const QColor &strokeColor,
                                               int strokeWidth, const QString &sourcePath)
{
    push(std::make_shared<CCreateImageCommand>(m_manager, x, y, backgroundColor, strokeColor, strokeWidth,
                                               sourcePath));
}

void CPhotoEditorScreenController::createRectangle(int x, int y, int width, int height, const QColor &backgroundColor,
                                                   const QColor &strokeColor, int strokeWidth)
{
    push(std::make_shared<CCreateRectangleCommand>(m_manager, x, y, width, height, backgroundColor, strokeColor,
                                                   strokeWidth));
}

void CPhotoEditorScreenController::createEllipse(int x, int y, int width, int height, const QColor &backgroundColor,
                                                 const QColor &strokeColor, int strokeWidth)
{
    push(std::make_shared<CCreateEllipseCommand>(m_manager, x, y, width, height, backgroundColor, strokeColor,
                                                 strokeWidth));
}

void CPhotoEditorScreenController::createLine(int x, int y, int width, int height, const QColor &backgroundColor,
                                              const QColor &strokeColor, int strokeWidth)
{
    push(std::make_shared<CCreateLineCommand>(m_manager, x, y, width, height, backgroundColor, strokeColor,
                                              strokeWidth));
}

void CPhotoEditorScreenController::createCross(int x, int y, int width, int height, const QColor &backgroundColor,
                                               const QColor &strokeColor, int strokeWidth)
{
    push(std::make_shared<CCreateCrossCommand>(m_manager, x, y, width, height, backgroundColor, strokeColor,
                                               strokeWidth));
}

void CPhotoEditorScreenController::createArrow(int x, int y, int width, int height, const QColor &backgroundColor,
                                               const QColor &strokeColor, int strokeWidth)
{
    push(std::make_shared<CCreateArrowCommand>(m_manager, x, y, width, height, backgroundColor, strokeColor,
                                               strokeWidth));
}

void CPhotoEditorScreenController::createDynamicText(int x, int y, int fontSize, const QColor &backgroundColor,
                                                     const QColor &strokeColor, int strokeWidth,
                                                     const QColor &textColor, CDrawingDynamicText::Field field)
{
    // The size is computed from the text the field shows now, while the command stores only the
    // field. For the date and time this query also fixes the text, so the object keeps the string
    // it was measured with.
    const QSize size = computeTextObjectSize(queryTextForField(field), QSize(-1, -1), strokeWidth, fontSize);
    push(std::make_shared<CCreateDynamicTextCommand>(m_manager, x, y, size.width(), size.height(), backgroundColor,
                                                     strokeColor, strokeWidth, textColor, fontSize, field));
}

// Finds a top-left corner for a new object of the given size, near the photo's centre but not on
// top of an existing object's corner. Candidates lie on a diagonal through the centred position;
// sideMargin also serves as the bottom margin. With an unknown photo size the result is 0, 0.
QPoint CPhotoEditorScreenController::newObjectPosition(int width, int height, int sideMargin, int topMargin) const
{
    const int photoWidth = m_imageSize.width();
    const int photoHeight = m_imageSize.height();
    if (photoWidth <= 0 || photoHeight <= 0)
        return QPoint(0, 0);
    // A twentieth of the shorter side, but at least 8: a photo of 800 x 600 gives 30. The minimum
    // keeps step / 2 at 4 or more, so the comparison in taken still works on tiny photos.
    const int step = qMax(8, qMin(photoWidth, photoHeight) / 20);
    const auto inside = [](int wanted, int centre, int lowest, int highest) {
        // When the object and its margins do not fit, the range is empty and qBound has no valid
        // bounds; the centred position is used, which is negative for an object larger than the
        // photo.
        return highest < lowest ? centre : qBound(lowest, wanted, highest);
    };
    const int centreX = (photoWidth - width) / 2;
    const int centreY = (photoHeight - height) / 2;
    const auto spot = [&](int offset) {
        // For a 200 x 100 object on an 800 x 600 photo with margins 10 and 50, x is held in 10 to
        // 590 and y in 50 to 490. Offset 0 gives 300, 250 and offset 1 gives 330, 280.
        return QPoint(inside(centreX + offset * step, centreX, sideMargin, photoWidth - width - sideMargin),
                      inside(centreY + offset * step, centreY, topMargin, photoHeight - height - sideMargin));
    };
    const QVector<DrawingObjectPtr> present = objects();
    const auto taken = [&](const QPoint &point) {
        for (const DrawingObjectPtr &object : present) {
            // Only top-left corners are compared, so objects may still overlap. With step 30, an
            // object at 310, 260 blocks 300, 250, because both distances are below 15, but leaves
            // 330, 280 free.
            if (qAbs(object->x() - point.x()) < step / 2 && qAbs(object->y() - point.y()) < step / 2)
                return true;
        }
        return false;
    };
    // Down and to the right first, then up and to the left; spots the edges fold together are
    // tried once.
    QVector<QPoint> tried;
    // Spots away from the edges are a full step apart, so one object can block at most one of
    // them; trying one more than the number of objects each way is enough there. With one object,
    // turns 0 to 4 give the offsets 0, 1, 2, -1, -2.
    for (int turn = 0; turn <= 2 * (present.size() + 1); ++turn) {
        const int offset = turn <= present.size() + 1 ? turn : present.size() + 1 - turn;
        const QPoint point = spot(offset);
        if (tried.contains(point))
            continue;
        tried.append(point);
        if (!taken(point))
            return point;
    }
    // Reached when the edges fold the candidates into so few spots that existing objects block
    // them all; the new object then goes to the central spot despite the overlap.
    return spot(0);
}

QSize CPhotoEditorScreenController::textObjectSize(const QString &text, int fontSize, int strokeWidth) const
{
    return computeTextObjectSize(text, QSize(-1, -1), strokeWidth, fontSize);
}

// Not const, because asking for the date or time stores the text. createDynamicText later finds
// that same text, so the size measured here still fits.
QSize CPhotoEditorScreenController::dataFieldObjectSize(CDrawingDynamicText::Field field, int fontSize, int strokeWidth)
{
    return computeTextObjectSize(queryTextForField(field), QSize(-1, -1), strokeWidth, fontSize);
}

QSize CPhotoEditorScreenController::imageObjectSize(const QString &sourcePath, int strokeWidth) const
{
    return computeImageObjectSize(sourcePath, strokeWidth);
}

// --- Editing the selected object -------------------------------------------------------------

void CPhotoEditorScreenController::deleteObject()
{
    if (m_selectedObject)
        push(std::make_shared<CDeleteObjectCommand>(m_manager, m_selectedObject));
}

// The caller supplies the old position as well, so the command does not depend on where the object
// stands when the command is built. rotateObject works the same way.
void CPhotoEditorScreenController::moveObject(int oldX, int oldY, int newX, int newY)
{
    if (m_selectedObject)
        push(std::make_shared<CMoveObjectCommand>(m_selectedObject, oldX, oldY, newX, newY));
}

void CPhotoEditorScreenController::resizeObject(int x, int y, int width, int height)
{
    if (m_selectedObject)
        push(std::make_shared<CResizeObjectCommand>(m_selectedObject, x, y, width, height));
}

void CPhotoEditorScreenController::rotateObject(int oldRotation, int newRotation)
{
    if (m_selectedObject)
        push(std::make_shared<CRotateObjectCommand>(m_selectedObject, oldRotation, newRotation));
}

void CPhotoEditorScreenController::changeObjectBackgroundColor(const QColor &color)
{
    if (m_selectedObject)
        push(std::make_shared<CChangeBackgroundColorCommand>(m_selectedObject, color));
}

void CPhotoEditorScreenController::changeObjectStrokeColor(const QColor &color)
{
    if (m_selectedObject)
        push(std::make_shared<CChangeStrokeColorCommand>(m_selectedObject, color));
}

// Gives the text an object shows, for measuring it. The result is empty for shapes, images and
// null, since qobject_cast turns a null pointer into null. A data field goes through
// queryTextForField, so measuring one may store the current date or time.
QString CPhotoEditorScreenController::textContent(const DrawingObjectPtr &object)
{
    if (const auto *text = qobject_cast<const CDrawingText *>(object.get()))
        return text->text();
    if (const auto *dynamicText = qobject_cast<const CDrawingDynamicText *>(object.get()))
        return queryTextForField(dynamicText->field());
    return QString();
}

void CPhotoEditorScreenController::changeObjectStrokeWidth(int strokeWidth)
{
    if (!m_selectedObject)
        return;
    // The size needed by a text object depends on the stroke width, so both go into a single
    // command and one undo step restores them together. Other objects keep their size and take the
    // plain command below.
    if (const auto *baseText = qobject_cast<const CDrawingBaseText *>(m_selectedObject.get())) {
        const QSize size = computeTextObjectSize(textContent(m_selectedObject),
                                                 QSize(baseText->width(), baseText->height()), strokeWidth,
                                                 baseText->fontSize());
        push(std::make_shared<CChangeStrokeWidthAndSizeCommand>(m_selectedObject, size.width(), size.height(),
                                                                strokeWidth));
        return;
    }
    push(std::make_shared<CChangeStrokeWidthCommand>(m_selectedObject, strokeWidth));
}

void CPhotoEditorScreenController::changeObjectText(const QString &text)
{
    // Applies to free text only; a data field takes its text from its field. The cast also yields
    // null when nothing is selected, so no separate test is needed.
    if (qobject_cast<const CDrawingText *>(m_selectedObject.get()))
        push(std::make_shared<CChangeTextCommand>(m_selectedObject, text));
}

void CPhotoEditorScreenController::changeObjectFontSize(int fontSize)
{
    // Covers free text and data fields, which share this base class, and returns for other objects
    // or an empty selection. The new size is computed with the new font size and the unchanged
    // stroke width.
    const auto *baseText = qobject_cast<const CDrawingBaseText *>(m_selectedObject.get());
    if (!baseText)
        return;
    const QSize size = computeTextObjectSize(textContent(m_selectedObject), QSize(baseText->width(), baseText->height()),
                                             baseText->strokeWidth(), fontSize);
    push(std::make_shared<CChangeTextAndFontSizeCommand>(m_selectedObject, size.width(), size.height(), fontSize));
}

void CPhotoEditorScreenController::changeObjectTextColor(const QColor &color)
{
    if (qobject_cast<const CDrawingBaseText *>(m_selectedObject.get()))
        push(std::make_shared<CChangeTextColorCommand>(m_selectedObject, color));
}

// --- Data fields ----------------------------------------------------------------------------

QString CPhotoEditorScreenController::queryTextForField(CDrawingDynamicText::Field field)
{
    // Text from the caller wins, as does a date or time stored by an earlier call. An empty string
    // counts as not supplied.
    const QString given = m_dynamicFieldData.value(field);
    if (!given.isEmpty())
        return given;

    const CSettings *settings = m_settings.data();
    switch (field) {
    case CDrawingDynamicText::InspectionDate: {
        // Without settings the date falls back to the short format of the default locale, and the
        // time below to the 24-hour form.
        const QString format = settings ? settings->dateFormat() : QLocale().dateFormat(QLocale::ShortFormat);
        const QString text = QDateTime::currentDateTime().toString(format);
        // Kept quietly: later calls, and the stamped photo, show the same date.
        m_dynamicFieldData.insert(field, text);
        return text;
    }
    case CDrawingDynamicText::InspectionTime: {
        const QString text = formatTime(QTime::currentTime(), settings ? settings->use24hTime() : true);
        // Stored for the same reason as the date: a second query a minute later must return the
        // same time, and applyTemplate hands over this map.
        m_dynamicFieldData.insert(field, text);
        return text;
    }
    default:
        break;
    }
    // Placeholders are looked up again at each query and not stored, so a name supplied later
    // replaces them and the text follows the language. A field outside the table gives an empty
    // string.
    for (const FieldFallback &fallback : FieldFallbacks) {
        if (fallback.field == field)
            return photoEditorText(QString::fromLatin1(fallback.key), QString::fromLatin1(fallback.text));
    }
    return QString();
}

// --- Resize geometry -----------------------------------------------------------------------

// An object turns about its centre, so changing its size moves its corners on the screen. The
// frame's handles pass where the unrotated rectangle would go (an edge dragged outward by m on the
// left or top passes newX = currentX + m or newY = currentY + m); the result is the rectangle that
// keeps the opposite corner where the user sees it. With rotation 0 it is left 2 x currentX - newX,
// top 2 x currentY - newY and the new size.
QRectF CPhotoEditorScreenController::computeResizedObjectRect(double currentX, double currentY, double currentWidth,
                                                              double currentHeight, double rotation, double newX,
                                                              double newY, double newWidth, double newHeight) const
{
    // QTransform applies the last call to a point first: move the centre to the origin, rotate,
    // move back. The two transforms differ only in the centre, which shifts by half of the change
    // in size.
    QTransform current;
    current.translate(currentWidth / 2, currentHeight / 2);
    current.rotate(rotation, Qt::ZAxis);
    current.translate(-currentWidth / 2, -currentHeight / 2);
    QTransform resized;
    resized.translate(newWidth / 2, newHeight / 2);
    resized.rotate(rotation, Qt::ZAxis);
    resized.translate(-newWidth / 2, -newHeight / 2);

    // p0 is the old top-left corner after rotation, p1 and p2 the new top-left and bottom-right
    // corners. d is how far the top-left corner would travel on the screen.
    const QPointF p0 = current.map(QPointF(currentX, currentY));
    const QPointF p1 = resized.map(QPointF(newX, newY));
    const QPointF p2 = resized.map(QPointF(newX + newWidth, newY + newHeight));
    const QPointF d = p1 - p0;
    const QTransform inverse = current.inverted();
    const QPointF q0 = inverse.map(p0);
    // Take a 100 x 50 object at 0, 0 turned by 90 degrees, its left edge dragged out by 20, so
    // newX is 20 and newWidth 120. Then p0 is 75, -25, p1 is 85, -15 and d is 10, 10. p2 is 35,
    // 105, and q2 becomes 120, 50.
    const QPointF q2 = inverse.map(p2 - d);
    // Subtracting d moves the rectangle against the drag. In that example the result is -10, -10
    // with size 120 x 50, and its bottom-right corner still appears at 25, 75, where it was
    // before.
    return QRectF(q0.x() - d.x(), q0.y() - d.y(), q2.x() - q0.x(), q2.y() - q0.y());
}

// --- Templates -------------------------------------------------------------------------------

bool CPhotoEditorScreenController::checkTemplateExists(const QString &templateName) const
{
    return m_templateService && m_templateService->checkTemplateExists(templateName);
}

void CPhotoEditorScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

// The selection is dropped at the start because a successful load replaces the objects. If the
// load fails, the objects and the undo history remain, but the selection stays empty.
void CPhotoEditorScreenController::loadFromTemplate(const QString &templateName)
{
    if (!m_templateService)
        return;
    setProcessing(true);
    setSelectedObject(DrawingObjectPtr());
    // The id is known only once the call has returned, so the result signal must arrive after that
    // to be matched. The other template methods rely on the same order, and a newer request
    // overwrites the id of an older one.
    m_pendingTaskId = m_templateService->loadTemplate(templateName);
}

void CPhotoEditorScreenController::saveAsTemplate(const QString &templateName)
{
    if (!m_templateService)
        return;
    setProcessing(true);
    m_pendingTaskId = m_templateService->saveTemplate(std::make_shared<CDrawingTemplate>(templateName, objects()));
}

void CPhotoEditorScreenController::deleteTemplate(const QString &templateName)
{
    if (!m_templateService)
        return;
    setProcessing(true);
    m_pendingTaskId = m_templateService->deleteTemplate(templateName);
}

// Without an input file or a service this returns before the processing flag is raised, so no
// result signal follows and nothing is left waiting.
void CPhotoEditorScreenController::applyTemplate(const QString &outputFileName)
{
    if (m_inputFileName.isEmpty() || !m_templateService)
        return;
    setProcessing(true);
    // The service hands its worker a copy of the objects' values, so the objects stay ours alone.
    m_pendingTaskId = m_templateService->applyTemplate(std::make_shared<CDrawingTemplate>(QString(), objects()),
                                                       {m_inputFileName}, {outputFileName}, {m_dynamicFieldData});
}

// Each result handler calls this first and stops on false, so a result for another task changes
// neither the objects nor the processing flag. Accepting a result ends processing whether the task
// succeeded or failed.
bool CPhotoEditorScreenController::acceptResult(uint taskId)
{
    if (!matchPendingTaskId(m_pendingTaskId, taskId))
        return false;
    setProcessing(false);
    return true;
}

void CPhotoEditorScreenController::reportError(DrawingTemplateTypes::DrawingTemplateError error)
{
    emit errorOccurred(drawingTemplateErrorMessage(error));
}

void CPhotoEditorScreenController::clampObjectsToImage(const QVector<DrawingObjectPtr> &objects,
                                                       const QSize &imageSize)
{
    // Before the photo's size is known there is nothing to clamp to: moving every object to
    // -width, -height would put the whole template off the picture.
    if (imageSize.isEmpty())
        return;
    for (const DrawingObjectPtr &object : objects) {
        if (!object)
            continue;
        // Only an object whose left edge lies at or beyond the photo's right edge is moved: on an
        // 800 pixel wide photo, x 900 with width 100 becomes 700, while x 750 stays although it
        // sticks out. An object wider than the photo ends up with a negative x. The vertical rule
        // is the same.
        if (object->x() >= imageSize.width())
            object->setX(imageSize.width() - object->width());
        if (object->y() >= imageSize.height())
            object->setY(imageSize.height() - object->height());
    }
}

void CPhotoEditorScreenController::onTemplateLoaded(uint taskId, QString templateName,
                                                    DrawingTemplatePtr drawingTemplate,
                                                    DrawingTemplateTypes::DrawingTemplateError error)
{
    Q_UNUSED(templateName)
    if (!acceptResult(taskId))
        return;
    // A missing template without an error code is reported as a load failure, so the user gets a
    // message in that case too. Returning here leaves the current objects and the undo history
    // untouched.
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone || !drawingTemplate) {
        reportError(error != DrawingTemplateTypes::DrawingTemplateErrorNone
                        ? error
                        : DrawingTemplateTypes::DrawingTemplateErrorLoadFile);
        return;
    }
    const QVector<DrawingObjectPtr> loaded = drawingTemplate->objects();
    // Done before the manager and the model receive the objects, so neither of them shows a
    // position outside the photo first. No command is pushed, so the correction cannot be undone.
    clampObjectsToImage(loaded, m_imageSize);
    m_manager->setObjects(loaded);
    m_objectModel->setItems(loaded);
    // The old commands refer to the objects just replaced; undoing one would change something no
    // longer on the screen.
    m_undoStack->clear();
    // This flag is only ever raised here, so the signal is sent for the first successful load and
    // not for later ones.
    if (!m_templateWasLoaded) {
        m_templateWasLoaded = true;
        emit templateWasLoadedChanged();
    }
}

void CPhotoEditorScreenController::onTemplateSaved(uint taskId, DrawingTemplatePtr drawingTemplate,
                                                   DrawingTemplateTypes::DrawingTemplateError error)
{
    Q_UNUSED(drawingTemplate)
    if (!acceptResult(taskId))
        return;
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone)
        reportError(error);
}

void CPhotoEditorScreenController::onTemplateDeleted(uint taskId, QString templateName,
                                                     DrawingTemplateTypes::DrawingTemplateError error)
{
    Q_UNUSED(templateName)
    if (!acceptResult(taskId))
        return;
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone)
        reportError(error);
}

void CPhotoEditorScreenController::onTemplateApplied(uint taskId, DrawingTemplatePtr drawingTemplate,
                                                     QStringList inputFileNames, QStringList outputFileNames,
                                                     DrawingTemplateTypes::DrawingTemplateError error)
{
    Q_UNUSED(drawingTemplate)
    Q_UNUSED(inputFileNames)
    Q_UNUSED(outputFileNames)
    if (!acceptResult(taskId))
        return;
    // An error and templateApplied exclude each other, so a listener to templateApplied can rely
    // on the task having ended without an error.
    if (error != DrawingTemplateTypes::DrawingTemplateErrorNone) {
        reportError(error);
        return;
    }
    emit templateApplied();
}
