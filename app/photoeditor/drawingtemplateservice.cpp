/*
 * Gives the photo editor an asynchronous interface for listing, loading, saving, deleting and
 * applying drawing templates. Each request takes a task id, is posted to a worker object on its
 * own thread and returns at once; the outcome arrives later as a signal with that id. Only plain
 * values cross to the worker, while live template objects stay on this side, kept by task id until
 * their answer comes. Name lookups are answered directly from the worker's template map.
 */
#include "drawingtemplateservice.h"

#include "drawingtemplateserviceworker.h"
#include "files/filesystemhelpers.h"
#include "photoeditorresources.h"
#include "workerthread.h"

#include <QMetaObject>
#include <QMutexLocker>

using DrawingTemplateTypes::DrawingTemplateError;

namespace {

const QString TemplateFileSuffix = QStringLiteral(".xml");

// Copies the template's values at the time of the request, so later edits to its objects do not
// change what a queued save or stamp uses. Null stays null, and the request is posted all the
// same.
DrawingTemplateDataPtr snapshot(const DrawingTemplatePtr &drawingTemplate)
{
    if (!drawingTemplate)
        return nullptr;
    return std::make_shared<const CDrawingTemplateData>(drawingTemplateData(*drawingTemplate));
}

} // namespace

// Pairs of template name and resource path. The names become map keys in the constructor, so they
// must differ from one another; a repeated name would replace the earlier path.
QVector<QPair<QString, QString>> CDrawingTemplateService::builtInTemplates()
{
    return {
        {QStringLiteral("Burrow Helm"), QStringLiteral(":/drawingtemplates/Burrowhelm.xml")},
        {QStringLiteral("Rillcam Photo (2016x1512)"), QStringLiteral(":/drawingtemplates/RillcamOriginalPhoto.xml")},
        {QStringLiteral("Rillcam Video > Photo (720p)"),
         QStringLiteral(":/drawingtemplates/RillcamPhotoFromVideo720p.xml")},
        {QStringLiteral("Rillcam Video > Photo (1080p)"),
         QStringLiteral(":/drawingtemplates/RillcamPhotoFromVideo1080p.xml")},
        {QStringLiteral("Rillcam Video > Photo (1440p)"),
         QStringLiteral(":/drawingtemplates/RillcamPhotoFromVideo1440p.xml")},
        {QStringLiteral("Peerscope (720p)"), QStringLiteral(":/drawingtemplates/Peerscope720p.xml")},
        {QStringLiteral("Peerscope (1080p)"), QStringLiteral(":/drawingtemplates/Peerscope1080p.xml")},
    };
}

// Counts up and skips 0 on overflow: 5 gives 6, and 0xFFFFFFFF gives 1. No task therefore gets the
// id 0.
quint32 CDrawingTemplateService::nextTaskId(quint32 lastTaskId)
{
    return lastTaskId == 0xFFFFFFFFu ? 1u : lastTaskId + 1u;
}

// Queued signals copy their arguments through Qt's meta-type system, which must know these types
// by the names used in the signatures; an unregistered one would keep the call from being
// delivered. The static local makes this run once per process, however many services exist.
void CDrawingTemplateService::registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<DrawingTemplatePtr>("DrawingTemplatePtr");
        qRegisterMetaType<DynamicFieldDataList>("DynamicFieldDataList");
        qRegisterMetaType<DynamicFieldData>("DynamicFieldData");
        qRegisterMetaType<DrawingTemplateError>("DrawingTemplateTypes::DrawingTemplateError");
        qRegisterMetaType<DrawingTemplateDataPtr>("DrawingTemplateDataPtr");
        qRegisterMetaType<DrawingObjectPtr>("DrawingObjectPtr");
        return true;
    }();
    Q_UNUSED(registered)
}

CDrawingTemplateService::CDrawingTemplateService()
    : CDrawingTemplateService(drawingTemplatesPath())
{
}

CDrawingTemplateService::CDrawingTemplateService(const QString &templatesFolder)
    : m_templatesFolder(withTrailingSlash(templatesFolder))
{
    initPhotoEditorResources();

    QMap<QString, QString> builtIns;
    for (const auto &builtIn : builtInTemplates())
        builtIns.insert(builtIn.first, builtIn.second);

    // Neither object gets a parent here: QObject refuses to move a child to another thread, and
    // the destructor deletes both in a fixed order.
    m_workerThread = new Quelto::Shared::WorkerThread(nullptr);
    m_worker = new CDrawingTemplateServiceWorker(builtIns);
    m_worker->moveToThread(m_workerThread);
    registerMetaTypes();

    // Queued delivery runs the slots on the service's own thread, where they can use the kept
    // templates and the ready flag without a lock. It needs an event loop on that thread.
    const auto queued = Qt::QueuedConnection;
    connect(m_worker, &CDrawingTemplateServiceWorker::templateListReadyChanged, this,
            &CDrawingTemplateService::onTemplateListReadyChanged, queued);
    connect(m_worker, &CDrawingTemplateServiceWorker::templateListChanged, this,
            &CDrawingTemplateService::templateListChanged, queued);
    connect(m_worker, &CDrawingTemplateServiceWorker::templateLoaded, this,
            &CDrawingTemplateService::onTemplateLoaded, queued);
    connect(m_worker, &CDrawingTemplateServiceWorker::templateSaved, this,
            &CDrawingTemplateService::onTemplateSaved, queued);
    connect(m_worker, &CDrawingTemplateServiceWorker::templateDeleted, this,
            &CDrawingTemplateService::onTemplateDeleted, queued);
    connect(m_worker, &CDrawingTemplateServiceWorker::templateApplied, this,
            &CDrawingTemplateService::onTemplateApplied, queued);

    // Started only after the connections exist, so no signal of the worker's initialisation is
    // missed.
    m_workerThread->blockingStart();
    CDrawingTemplateServiceWorker *worker = m_worker;
    const QString folder = m_templatesFolder;
    // Posted from the constructor, so initialisation is queued ahead of any request a caller can
    // make.
    QMetaObject::invokeMethod(worker, [worker, folder] { worker->init(folder); });
}

CDrawingTemplateService::~CDrawingTemplateService()
{
    // A running request finishes first; queued ones are dropped with the worker.
    m_workerThread->quit();
    // The thread must have ended before the deletes: the worker could otherwise vanish during a
    // request, and destroying a running QThread aborts the program.
    m_workerThread->wait();
    delete m_worker;
    delete m_workerThread;
}

quint32 CDrawingTemplateService::takeTaskId()
{
    m_lastTaskId = nextTaskId(m_lastTaskId);
    return m_lastTaskId;
}

// An unknown name gives an empty path, which saving takes as the sign of a new template.
QString CDrawingTemplateService::templateFilePath(const QString &templateName) const
{
    return m_worker->templateMap().value(templateName);
}

QStringList CDrawingTemplateService::templateList() const
{
    return m_worker->templateMap().keys();
}

bool CDrawingTemplateService::checkTemplateExists(const QString &templateName) const
{
    return m_worker->templateMap().contains(templateName);
}

// The path is looked up now, on the calling thread, not when the worker gets to the request. An
// unknown name is posted with an empty path.
quint32 CDrawingTemplateService::loadTemplate(const QString &templateName)
{
    const quint32 id = takeTaskId();
    const QString path = templateFilePath(templateName);
    CDrawingTemplateServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->loadTemplate(id, templateName, path); });
    return id;
}

// A known name reuses its file, and a new name gets a file with a unique name in the templates
// folder. A null template or a blank name is still posted, with null values and an empty path, so
// the caller gets an id in every case.
quint32 CDrawingTemplateService::saveTemplate(const DrawingTemplatePtr &drawingTemplate)
{
    const quint32 id = takeTaskId();
    DrawingTemplateDataPtr values;
    QString path;
    // No file is reserved for a template that is refused anyway.
    if (drawingTemplate && !drawingTemplate->name().trimmed().isEmpty()) {
        values = snapshot(drawingTemplate);
        path = templateFilePath(drawingTemplate->name());
        if (path.isEmpty())
            path = createUniqueUuidFileName(m_templatesFolder, TemplateFileSuffix, true);
    }
    // Keeps the caller's own template, so the saved signal can hand back the same object and not a
    // rebuilt copy.
    m_requestTemplates.insert(id, drawingTemplate);
    CDrawingTemplateServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->saveTemplate(id, values, path); });
    return id;
}

quint32 CDrawingTemplateService::deleteTemplate(const QString &templateName)
{
    const quint32 id = takeTaskId();
    const QString path = templateFilePath(templateName);
    CDrawingTemplateServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] { worker->deleteTemplate(id, templateName, path); });
    return id;
}

// Passes only the name and keeps no template under this id, so the template reported at the end is
// built from the values the worker sends back.
quint32 CDrawingTemplateService::applyTemplate(const QString &templateName, const QStringList &inputFileNames,
                                               const QStringList &outputFileNames,
                                               const DynamicFieldDataList &fieldDataList)
{
    const quint32 id = takeTaskId();
    CDrawingTemplateServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] {
        worker->applyTemplate(id, templateName, inputFileNames, outputFileNames, fieldDataList);
    });
    return id;
}

// For a template the caller already holds, saved or not: the worker stamps the copied values, and
// the applied signal returns the caller's own object.
quint32 CDrawingTemplateService::applyTemplate(const DrawingTemplatePtr &drawingTemplate,
                                               const QStringList &inputFileNames,
                                               const QStringList &outputFileNames,
                                               const DynamicFieldDataList &fieldDataList)
{
    const quint32 id = takeTaskId();
    const DrawingTemplateDataPtr values = snapshot(drawingTemplate);
    m_requestTemplates.insert(id, drawingTemplate);
    CDrawingTemplateServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [=] {
        worker->applyTemplate(id, values, inputFileNames, outputFileNames, fieldDataList);
    });
    return id;
}

// Has no task id and no answer of its own. It shares the queue with the requests, so those posted
// earlier still run with the previous folders.
void CDrawingTemplateService::setLogoFolders(const QStringList &folders)
{
    CDrawingTemplateServiceWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, folders] { worker->setLogoFolders(folders); });
}

void CDrawingTemplateService::onTemplateListReadyChanged(bool ready)
{
    // Stored before the signal, so a receiver that asks for the state already sees the new value.
    m_templateListReady = ready;
    emit templateListReadyChanged();
}

void CDrawingTemplateService::onTemplateLoaded(uint taskId, QString templateName,
                                               DrawingTemplateDataPtr drawingTemplate, DrawingTemplateError error)
{
    // The objects are made here, so they belong to this thread from the start.
    const DrawingTemplatePtr loaded = drawingTemplate ? makeDrawingTemplate(*drawingTemplate) : nullptr;
    emit templateLoaded(taskId, templateName, loaded, error);
}

void CDrawingTemplateService::onTemplateSaved(uint taskId, DrawingTemplateError error)
{
    // Taking removes the entry, so the service does not keep the template alive after its answer.
    emit templateSaved(taskId, m_requestTemplates.take(taskId), error);
}

void CDrawingTemplateService::onTemplateDeleted(uint taskId, QString templateName, DrawingTemplateError error)
{
    emit templateDeleted(taskId, templateName, error);
}

void CDrawingTemplateService::onTemplateApplied(uint taskId, DrawingTemplateDataPtr drawingTemplate,
                                                QStringList inputFileNames, QStringList outputFileNames,
                                                QStringList writtenFileNames, DrawingTemplateError error)
{
    // Null when the request was made by name or with a null template; the worker's values, if it
    // sent any, then supply the template.
    DrawingTemplatePtr applied = m_requestTemplates.take(taskId);
    if (!applied && drawingTemplate)
        applied = makeDrawingTemplate(*drawingTemplate);
    // Reported regardless of the error, and before the final signal: if two photos were written
    // and the task then failed, receivers first learn of those two and then of the failure.
    if (!writtenFileNames.isEmpty())
        emit photosWritten(taskId, writtenFileNames);
    emit templateApplied(taskId, applied, inputFileNames, outputFileNames, error);
}
