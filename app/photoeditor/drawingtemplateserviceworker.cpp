/*
 * Keeps a map from template name to file path and answers each load, save, deletion or application
 * with one signal carrying the request's task id. init() lays the folder's templates over the
 * built-ins, and later saves and deletions publish a changed copy of the map through
 * setTemplateMap(). Templates read for loading or for stamping by name come through
 * readTemplateFile(), which filters their image sources. Both applyTemplate() overloads end in
 * stamp(), which works through the photos in order and stops at the first failure.
 */
#include "drawingtemplateserviceworker.h"

#include "drawingtemplaterenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

using DrawingTemplateTypes::DrawingTemplateError;

CDrawingTemplateServiceWorker::CDrawingTemplateServiceWorker(const QMap<QString, QString> &builtIns)
    : m_templateMap(builtIns)
{
}

QMap<QString, QString> CDrawingTemplateServiceWorker::templateMap() const
{
    QMutexLocker locker(&m_mutex);
    return m_templateMap;
}

void CDrawingTemplateServiceWorker::setTemplateMap(const QMap<QString, QString> &map)
{
    {
        // The inner block frees the mutex before the signal goes out. QMutex is not recursive by
        // default, so a directly connected slot that calls templateMap() would otherwise deadlock.
        QMutexLocker locker(&m_mutex);
        m_templateMap = map;
    }
    emit templateListChanged();
}

void CDrawingTemplateServiceWorker::updateImageSourceFolders()
{
    QStringList folders = m_logoFolders;
    // The path is empty until init() has run. init() and setLogoFolders() both rebuild the whole
    // list, so they may be called in either order.
    if (!m_templatePath.isEmpty())
        folders.prepend(m_templatePath);
    m_imageSources.setFolders(folders);
}

void CDrawingTemplateServiceWorker::init(const QString &templatePath)
{
    m_templatePath = templatePath;
    updateImageSourceFolders();

    // Starting from the built-ins lets a user's file replace one: insert() overwrites the path
    // when the names are equal.
    QMap<QString, QString> map = m_templateMap;
    const QDir folder(templatePath);
    const QStringList files = folder.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted);
    CDrawingTemplateReader reader;
    for (const QString &file : files) {
        const QString path = templatePath + file;
        // Only plain files are opened: a pipe named like a template would stall every request.
        if (!QFileInfo(path).isFile())
            continue;
        const DrawingTemplateDataPtr found = reader.readData(path, true);
        // The key is the name stored inside the template, not the file name. A file that gives no
        // template is skipped without an error.
        if (found)
            map.insert(found->name, path);
    }
    // The finished map is published once, so listeners get one list change however many files were
    // found, and get it before the ready signal.
    setTemplateMap(map);
    emit templateListReadyChanged(true);
}

void CDrawingTemplateServiceWorker::setLogoFolders(const QStringList &folders)
{
    m_logoFolders = folders;
    updateImageSourceFolders();
}

DrawingTemplateDataPtr CDrawingTemplateServiceWorker::readTemplateFile(const QString &filePath)
{
    CDrawingTemplateReader reader;
    const DrawingTemplateDataPtr read = reader.readData(filePath, false);
    if (!read)
        return nullptr;
    // The shared data is const, so the image sources are filtered in a copy, which is then shared
    // in its place.
    CDrawingTemplateData checked = *read;
    m_imageSources.apply(checked);
    return std::make_shared<const CDrawingTemplateData>(checked);
}

void CDrawingTemplateServiceWorker::loadTemplate(quint32 taskId, const QString &templateName,
                                                 const QString &templateFilePath)
{
    const DrawingTemplateDataPtr read = readTemplateFile(templateFilePath);
    emit templateLoaded(taskId, templateName, read,
                        read ? DrawingTemplateTypes::DrawingTemplateErrorNone
                             : DrawingTemplateTypes::DrawingTemplateErrorLoadFile);
}

namespace {

bool isBlank(const QString &name)
{
    return name.trimmed().isEmpty();
}

// A file the service reserved for a new template, still empty because nothing was written to it.
void removeReservedFile(const QString &path)
{
    const QFileInfo info(path);
    // The size test protects real templates: a file with any content stays, even when a failed
    // save asks for its removal.
    if (info.isFile() && info.size() == 0)
        QFile::remove(path);
}

} // namespace

void CDrawingTemplateServiceWorker::saveTemplate(quint32 taskId, const DrawingTemplateDataPtr &drawingTemplate,
                                                 const QString &templateFilePath)
{
    // A template without a name is written by nobody: it could never be listed again.
    if (!drawingTemplate || isBlank(drawingTemplate->name) || templateFilePath.isEmpty()) {
        emit templateSaved(taskId, DrawingTemplateTypes::DrawingTemplateErrorSaveFile);
        return;
    }
    const QString name = drawingTemplate->name;
    // The service picked a new file when the name was not listed; an earlier save of the same name
    // may have listed it since. Writing that file keeps one file per name.
    const QString listedPath = m_templateMap.value(name);
    // Two saves of a new name "A" may be queued with a.xml and b.xml. The first lists A as a.xml;
    // the second then drops the empty b.xml and writes a.xml.
    QString target = templateFilePath;
    if (!listedPath.isEmpty() && listedPath != templateFilePath) {
        removeReservedFile(templateFilePath);
        target = listedPath;
    }
    const bool written = writeDrawingTemplateFile(*drawingTemplate, target);
    // Only an unlisted name can have a fresh reservation here. For a listed name the target is the
    // existing template's file, which must stay after a failed write.
    if (!written && listedPath.isEmpty())
        removeReservedFile(target);
    emit templateSaved(taskId, written ? DrawingTemplateTypes::DrawingTemplateErrorNone
                                       : DrawingTemplateTypes::DrawingTemplateErrorSaveFile);
    // Overwriting a listed template leaves the map as it is, so the list change is announced for
    // new names only, after the save's own result.
    if (written && !m_templateMap.contains(name)) {
        QMap<QString, QString> map = templateMap();
        map.insert(name, target);
        setTemplateMap(map);
    }
}

void CDrawingTemplateServiceWorker::deleteTemplate(quint32 taskId, const QString &templateName,
                                                   const QString &templateFilePath)
{
    // Built-ins live in the resources, which cannot be removed.
    if (templateFilePath.isEmpty() || !QFile::remove(templateFilePath)) {
        emit templateDeleted(taskId, templateName, DrawingTemplateTypes::DrawingTemplateErrorDeleteFile);
        return;
    }
    emit templateDeleted(taskId, templateName, DrawingTemplateTypes::DrawingTemplateErrorNone);
    if (m_templateMap.contains(templateName)) {
        QMap<QString, QString> map = templateMap();
        map.remove(templateName);
        setTemplateMap(map);
    }
}

void CDrawingTemplateServiceWorker::applyTemplate(quint32 taskId, const QString &templateName,
                                                  const QStringList &inputFileNames,
                                                  const QStringList &outputFileNames,
                                                  const DynamicFieldDataList &fieldDataList)
{
    // The name is looked up when the request runs, so saves and deletions queued before it count.
    // A null result needs no check here, as stamp() reports it as an application error.
    const DrawingTemplateDataPtr read = readTemplateFile(m_templateMap.value(templateName));
    stamp(taskId, read, read, inputFileNames, outputFileNames, fieldDataList);
}

void CDrawingTemplateServiceWorker::applyTemplate(quint32 taskId, const DrawingTemplateDataPtr &drawingTemplate,
                                                  const QStringList &inputFileNames,
                                                  const QStringList &outputFileNames,
                                                  const DynamicFieldDataList &fieldDataList)
{
    // The caller already holds this template, so null is reported instead of sending it back.
    stamp(taskId, drawingTemplate, nullptr, inputFileNames, outputFileNames, fieldDataList);
}

void CDrawingTemplateServiceWorker::stamp(quint32 taskId, const DrawingTemplateDataPtr &drawingTemplate,
                                          const DrawingTemplateDataPtr &reportedTemplate,
                                          const QStringList &inputFileNames, const QStringList &outputFileNames,
                                          const DynamicFieldDataList &fieldDataList)
{
    QStringList written;
    DrawingTemplateError error = DrawingTemplateTypes::DrawingTemplateErrorNone;
    // The lengths are compared before any photo is touched, so a mismatch writes nothing. Three
    // empty lists pass and give a success with no files written.
    if (!drawingTemplate || inputFileNames.size() != outputFileNames.size()
        || inputFileNames.size() != fieldDataList.size()) {
        error = DrawingTemplateTypes::DrawingTemplateErrorApplication;
    } else {
        for (int i = 0; i < inputFileNames.size(); ++i) {
            if (!renderDrawingTemplate(inputFileNames.at(i), outputFileNames.at(i), drawingTemplate->objects,
                                       fieldDataList.at(i))) {
                error = DrawingTemplateTypes::DrawingTemplateErrorApplication;
                // With three photos and a failure on the second, written holds only the first
                // output and the third is not tried. Photos already written are not rolled back.
                break;
            }
            written.append(outputFileNames.at(i));
        }
    }
    emit templateApplied(taskId, reportedTemplate, inputFileNames, outputFileNames, written, error);
}
