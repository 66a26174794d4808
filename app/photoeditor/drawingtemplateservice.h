#pragma once

#include "drawingtemplate.h"
#include "drawingtemplatetypes.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QPair>

class CDrawingTemplateServiceWorker;

namespace Quelto {
namespace Shared {
class WorkerThread;
}
} // namespace Quelto

// The store of drawing templates: the seven built-ins among the resources and the user's files
// in the drawing-templates folder, known by name. Loads, saves, deletes and stamps templates on a
// worker thread of its own: every request returns a task id at once and its result arrives as a
// signal with that id on the thread that made the service.
class CDrawingTemplateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList templateList READ templateList NOTIFY templateListChanged)
    Q_PROPERTY(bool templateListReady READ templateListReady NOTIFY templateListReadyChanged)

public:
    // The user's templates are in drawingTemplatesPath().
    CDrawingTemplateService();
    // The user's templates are in templatesFolder (ending with "/").
    explicit CDrawingTemplateService(const QString &templatesFolder);
    ~CDrawingTemplateService() override;

    // The built-in templates: name and resource path, in the order they are seeded.
    static QVector<QPair<QString, QString>> builtInTemplates();
    // The id after lastTaskId: never 0, 0xFFFFFFFF is followed by 1.
    static quint32 nextTaskId(quint32 lastTaskId);

    QString templatesFolder() const { return m_templatesFolder; }
    bool templateListReady() const { return m_templateListReady; }
    // The names of all templates, ascending.
    QStringList templateList() const;
    Q_INVOKABLE bool checkTemplateExists(const QString &templateName) const;

    quint32 loadTemplate(const QString &templateName);
    // A template with an empty or blank name is refused with DrawingTemplateErrorSaveFile.
    quint32 saveTemplate(const DrawingTemplatePtr &drawingTemplate);
    quint32 deleteTemplate(const QString &templateName);
    // Stamps the template onto inputFileNames[i] with fieldDataList[i], writing outputFileNames[i];
    // the three lists must have one length. The given template's objects are copied now: the
    // caller may change them at once.
    quint32 applyTemplate(const QString &templateName, const QStringList &inputFileNames,
                          const QStringList &outputFileNames, const DynamicFieldDataList &fieldDataList);
    quint32 applyTemplate(const DrawingTemplatePtr &drawingTemplate, const QStringList &inputFileNames,
                          const QStringList &outputFileNames, const DynamicFieldDataList &fieldDataList);

    // Folders, beside the templates folder, whose images template files may use as logos.
    void setLogoFolders(const QStringList &folders);

    // For tests of the id sequence and of what reaches the worker.
    void setLastTaskId(quint32 taskId) { m_lastTaskId = taskId; }
    CDrawingTemplateServiceWorker *worker() const { return m_worker; }

signals:
    void templateListReadyChanged();
    void templateListChanged();
    void templateLoaded(uint taskId, QString templateName, DrawingTemplatePtr drawingTemplate,
                        DrawingTemplateTypes::DrawingTemplateError error);
    void templateSaved(uint taskId, DrawingTemplatePtr drawingTemplate, DrawingTemplateTypes::DrawingTemplateError error);
    void templateDeleted(uint taskId, QString templateName, DrawingTemplateTypes::DrawingTemplateError error);
    void templateApplied(uint taskId, DrawingTemplatePtr drawingTemplate, QStringList inputFileNames,
                         QStringList outputFileNames, DrawingTemplateTypes::DrawingTemplateError error);
    // The photos an application has overwritten, emitted before templateApplied whenever at least
    // one was written, also when a later photo failed: their cached thumbnails are stale.
    void photosWritten(uint taskId, QStringList outputFileNames);

public slots:
    void onTemplateListReadyChanged(bool ready);
    void onTemplateLoaded(uint taskId, QString templateName, DrawingTemplateDataPtr drawingTemplate,
                          DrawingTemplateTypes::DrawingTemplateError error);
    void onTemplateSaved(uint taskId, DrawingTemplateTypes::DrawingTemplateError error);
    void onTemplateDeleted(uint taskId, QString templateName, DrawingTemplateTypes::DrawingTemplateError error);
    void onTemplateApplied(uint taskId, DrawingTemplateDataPtr drawingTemplate, QStringList inputFileNames,
                           QStringList outputFileNames, QStringList writtenFileNames,
                           DrawingTemplateTypes::DrawingTemplateError error);

private:
    static void registerMetaTypes();
    quint32 takeTaskId();
    QString templateFilePath(const QString &templateName) const;

    Quelto::Shared::WorkerThread *m_workerThread = nullptr;
    CDrawingTemplateServiceWorker *m_worker = nullptr;
    quint32 m_lastTaskId = 0;
    bool m_templateListReady = false;
    QString m_templatesFolder;
    // The templates of pending saves and applications, handed back with their results; the worker
    // only ever sees copies of their values.
    QHash<quint32, DrawingTemplatePtr> m_requestTemplates;
};
