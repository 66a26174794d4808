#pragma once

#include "drawingimagesources.h"
#include "drawingtemplate.h"
#include "drawingtemplatetypes.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// The drawing-template service's worker: every file access, reading, writing and stamping, on the
// service's worker thread. It is handed value snapshots only and answers with values; the service
// turns them into objects on the GUI thread. Requests run one at a time in the order they came.
class CDrawingTemplateServiceWorker : public QObject
{
    Q_OBJECT

public:
    // builtIns: template name to resource path, the list before the folder scan.
    explicit CDrawingTemplateServiceWorker(const QMap<QString, QString> &builtIns);

    // Template name to file path (a resource path for a built-in), taken under the lock; the
    // copy is implicitly shared, so the lock is held for a reference count only.
    QMap<QString, QString> templateMap() const;

    // Lists the user's templates in templatePath (ending with "/") by name, over the built-ins.
    Q_INVOKABLE void init(const QString &templatePath);
    // The folders, beside the templates folder, that image sources of template files may name.
    Q_INVOKABLE void setLogoFolders(const QStringList &folders);
    Q_INVOKABLE void loadTemplate(quint32 taskId, const QString &templateName, const QString &templateFilePath);
    Q_INVOKABLE void saveTemplate(quint32 taskId, const DrawingTemplateDataPtr &drawingTemplate,
                                  const QString &templateFilePath);
    Q_INVOKABLE void deleteTemplate(quint32 taskId, const QString &templateName, const QString &templateFilePath);
    Q_INVOKABLE void applyTemplate(quint32 taskId, const QString &templateName, const QStringList &inputFileNames,
                                   const QStringList &outputFileNames, const DynamicFieldDataList &fieldDataList);
    Q_INVOKABLE void applyTemplate(quint32 taskId, const DrawingTemplateDataPtr &drawingTemplate,
                                   const QStringList &inputFileNames, const QStringList &outputFileNames,
                                   const DynamicFieldDataList &fieldDataList);

signals:
    void templateListReadyChanged(bool ready);
    void templateListChanged();
    // A null template with every error.
    void templateLoaded(uint taskId, QString templateName, DrawingTemplateDataPtr drawingTemplate,
                        DrawingTemplateTypes::DrawingTemplateError error);
    void templateSaved(uint taskId, DrawingTemplateTypes::DrawingTemplateError error);
    void templateDeleted(uint taskId, QString templateName, DrawingTemplateTypes::DrawingTemplateError error);
    // drawingTemplate is the template read for an application by name (null otherwise);
    // writtenFileNames are the outputs that were written, also when a later photo failed.
    void templateApplied(uint taskId, DrawingTemplateDataPtr drawingTemplate, QStringList inputFileNames,
                         QStringList outputFileNames, QStringList writtenFileNames,
                         DrawingTemplateTypes::DrawingTemplateError error);

private:
    void setTemplateMap(const QMap<QString, QString> &map);
    // The template file read in full, with image sources outside the allowed folders cleared.
    DrawingTemplateDataPtr readTemplateFile(const QString &filePath);
    void stamp(quint32 taskId, const DrawingTemplateDataPtr &drawingTemplate,
               const DrawingTemplateDataPtr &reportedTemplate, const QStringList &inputFileNames,
               const QStringList &outputFileNames, const DynamicFieldDataList &fieldDataList);
    void updateImageSourceFolders();

    // Written only on the worker thread, always under the lock; the worker reads it without.
    QMap<QString, QString> m_templateMap;
    mutable QMutex m_mutex;
    QString m_templatePath;
    QStringList m_logoFolders;
    CDrawingImageSourcePolicy m_imageSources;
};
