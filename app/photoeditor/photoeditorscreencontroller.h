#pragma once

#include "drawingobjects.h"
#include "drawingtemplate.h"
#include "drawingtemplateservice.h"
#include "drawingtemplatetypes.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class CColorModel;
class CSettings;
class CDrawingObjectManager;
class CDrawingObjectModel;
class CUndoStack;
class CUndoCommand;

// The controller of the photo-editor screen: one per visit. Whoever opens the screen sets the
// photo's path and the texts of its data fields. Every edit the screen asks for becomes one
// command on the undo stack. Templates are loaded, saved and deleted through the drawing-template
// service, and saving the photo stamps the objects into it there (a safe write: a failure leaves
// the photo as it was).
//
// The outcome of saving, for whoever opened the screen: templateApplied() once the photo file holds
// the objects, errorOccurred() with the message when it could not be written.
class CPhotoEditorScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *objectModel READ objectModel CONSTANT)
    Q_PROPERTY(QString inputFileName READ inputFileName WRITE setInputFileName NOTIFY inputFileNameChanged)
    Q_PROPERTY(QUrl inputFileUrl READ inputFileUrl NOTIFY inputFileNameChanged)
    Q_PROPERTY(bool loadingTemplateList READ loadingTemplateList NOTIFY loadingTemplateListChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    Q_PROPERTY(bool templateWasLoaded READ templateWasLoaded NOTIFY templateWasLoadedChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(QObject *selectedObject READ selectedObjectAsQObject WRITE setSelectedObject NOTIFY selectedObjectChanged)
    Q_PROPERTY(QAbstractListModel *colorModel READ colorModel CONSTANT)
    Q_PROPERTY(QStringList templateList READ templateList NOTIFY templateListChanged)
    Q_PROPERTY(DynamicFieldData dynamicFieldData READ dynamicFieldData WRITE setDynamicFieldData NOTIFY dynamicFieldDataChanged)

public:
    explicit CPhotoEditorScreenController(QObject *parent = nullptr);
    ~CPhotoEditorScreenController() override;

    QAbstractListModel *objectModel() const;
    QAbstractListModel *colorModel() const;
    QString inputFileName() const { return m_inputFileName; }
    void setInputFileName(const QString &fileName);
    QUrl inputFileUrl() const { return QUrl::fromLocalFile(m_inputFileName); }
    bool loadingTemplateList() const;
    bool processing() const { return m_processing; }
    bool templateWasLoaded() const { return m_templateWasLoaded; }
    bool canUndo() const;
    bool canRedo() const;
    QObject *selectedObjectAsQObject() const { return m_selectedObject.get(); }
    DrawingObjectPtr selectedObject() const { return m_selectedObject; }
    // Anything but a drawing object selects nothing.
    void setSelectedObject(QObject *object);
    void setSelectedObject(const DrawingObjectPtr &object);
    QStringList templateList() const;
    DynamicFieldData dynamicFieldData() const { return m_dynamicFieldData; }
    void setDynamicFieldData(const DynamicFieldData &data);
    QSize imageSize() const { return m_imageSize; }
    // The objects on the photo in drawing order.
    QVector<DrawingObjectPtr> objects() const;

    // The photo's size in pixels, as the screen shows it.
    Q_INVOKABLE void setImageSize(QSize size);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

    Q_INVOKABLE void createText(int x, int y, int fontSize, const QColor &backgroundColor, const QColor &strokeColor,
                                int strokeWidth, const QColor &textColor, const QString &text);
    Q_INVOKABLE void createImage(int x, int y, const QColor &backgroundColor, const QColor &strokeColor,
                                 int strokeWidth, const QString &sourcePath);
    Q_INVOKABLE void createRectangle(int x, int y, int width, int height, const QColor &backgroundColor,
                                     const QColor &strokeColor, int strokeWidth);
    Q_INVOKABLE void createEllipse(int x, int y, int width, int height, const QColor &backgroundColor,
                                   const QColor &strokeColor, int strokeWidth);
    Q_INVOKABLE void createLine(int x, int y, int width, int height, const QColor &backgroundColor,
                                const QColor &strokeColor, int strokeWidth);
    Q_INVOKABLE void createCross(int x, int y, int width, int height, const QColor &backgroundColor,
                                 const QColor &strokeColor, int strokeWidth);
    Q_INVOKABLE void createArrow(int x, int y, int width, int height, const QColor &backgroundColor,
                                 const QColor &strokeColor, int strokeWidth);
    Q_INVOKABLE void createDynamicText(int x, int y, int fontSize, const QColor &backgroundColor,
                                       const QColor &strokeColor, int strokeWidth, const QColor &textColor,
                                       CDrawingDynamicText::Field field);

    // Where a new object of that size goes: the middle of the photo, or the next spot a step down
    // and to the right (then up and to the left) that no object's corner takes yet, so that new
    // objects do not land on one another. Kept inside the photo by the room the selection frame's
    // handles need beside and below it (sideMargin) and above it (topMargin), in photo pixels; an
    // object too large for that is centred.
    Q_INVOKABLE QPoint newObjectPosition(int width, int height, int sideMargin, int topMargin) const;
    // The sizes the create calls give a text, a data field and an image.
    Q_INVOKABLE QSize textObjectSize(const QString &text, int fontSize, int strokeWidth) const;
    Q_INVOKABLE QSize dataFieldObjectSize(CDrawingDynamicText::Field field, int fontSize, int strokeWidth);
    Q_INVOKABLE QSize imageObjectSize(const QString &sourcePath, int strokeWidth) const;

    // Edits of the selected object; without a selection they do nothing.
    Q_INVOKABLE void deleteObject();
    Q_INVOKABLE void moveObject(int oldX, int oldY, int newX, int newY);
    Q_INVOKABLE void resizeObject(int x, int y, int width, int height);
    Q_INVOKABLE void rotateObject(int oldRotation, int newRotation);
    Q_INVOKABLE void changeObjectBackgroundColor(const QColor &color);
    Q_INVOKABLE void changeObjectStrokeColor(const QColor &color);
    Q_INVOKABLE void changeObjectStrokeWidth(int strokeWidth);
    Q_INVOKABLE void changeObjectText(const QString &text);
    Q_INVOKABLE void changeObjectFontSize(int fontSize);
    Q_INVOKABLE void changeObjectTextColor(const QColor &color);

    // The text a data-field object shows: the caller's text for the field, else a stand-in. The
    // date and time are taken once and kept in the field data, so the photo gets what was shown.
    Q_INVOKABLE QString queryTextForField(CDrawingDynamicText::Field field);

    Q_INVOKABLE bool checkTemplateExists(const QString &templateName) const;
    // Stamps the objects into the photo and writes the result as outputFileName (the screen passes
    // the photo's own path). Nothing happens without a photo.
    Q_INVOKABLE void applyTemplate(const QString &outputFileName);
    Q_INVOKABLE void loadFromTemplate(const QString &templateName);
    Q_INVOKABLE void saveAsTemplate(const QString &templateName);
    Q_INVOKABLE void deleteTemplate(const QString &templateName);

    // The geometry to show while an edge of a rotated object's frame is dragged (see the .cpp).
    Q_INVOKABLE QRectF computeResizedObjectRect(double currentX, double currentY, double currentWidth,
                                                double currentHeight, double rotation, double newX, double newY,
                                                double newWidth, double newHeight) const;

    // Moves loaded objects whose top-left corner lies beyond the photo back onto it.
    static void clampObjectsToImage(const QVector<DrawingObjectPtr> &objects, const QSize &imageSize);

signals:
    void inputFileNameChanged();
    void dynamicFieldDataChanged();
    void loadingTemplateListChanged();
    void processingChanged();
    void templateWasLoadedChanged();
    void errorOccurred(QString errorMessage);
    void canUndoChanged();
    void canRedoChanged();
    void selectedObjectChanged();
    void templateListChanged();
    // The photo file now holds the objects.
    void templateApplied();

public slots:
    void onObjectAdded(DrawingObjectPtr object);
    void onObjectRemoved(DrawingObjectPtr object);
    void onTemplateApplied(uint taskId, DrawingTemplatePtr drawingTemplate, QStringList inputFileNames,
                           QStringList outputFileNames, DrawingTemplateTypes::DrawingTemplateError error);
    void onTemplateLoaded(uint taskId, QString templateName, DrawingTemplatePtr drawingTemplate,
                          DrawingTemplateTypes::DrawingTemplateError error);
    void onTemplateSaved(uint taskId, DrawingTemplatePtr drawingTemplate,
                         DrawingTemplateTypes::DrawingTemplateError error);
    void onTemplateDeleted(uint taskId, QString templateName, DrawingTemplateTypes::DrawingTemplateError error);

private:
    void push(const std::shared_ptr<CUndoCommand> &command);
    void setProcessing(bool processing);
    // True for the result this controller waits for; clears the pending id and the busy state.
    bool acceptResult(uint taskId);
    void reportError(DrawingTemplateTypes::DrawingTemplateError error);
    // The content a text or data-field object measures.
    QString textContent(const DrawingObjectPtr &object);

    DrawingObjectPtr m_selectedObject;
    QString m_inputFileName;
    DynamicFieldData m_dynamicFieldData;
    CDrawingObjectManager *m_manager = nullptr;
    CDrawingObjectModel *m_objectModel = nullptr;
    CUndoStack *m_undoStack = nullptr;
    CColorModel *m_colorModel = nullptr;
    // From the service registry; both outlive every screen. Without a template service (no
    // application) the editor edits but cannot save.
    QPointer<CDrawingTemplateService> m_templateService;
    QPointer<CSettings> m_settings;
    uint m_pendingTaskId = 0;
    QSize m_imageSize{0, 0};
    bool m_processing = false;
    bool m_templateWasLoaded = false;
};
