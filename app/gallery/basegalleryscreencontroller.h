#pragma once

#include "gallerymodel.h"

#include "changesets.h"
#include "drawingtemplate.h"
#include "drawingtemplatetypes.h"
#include "projecttypes.h"
#include "services/serviceregistry.h"

#include <QObject>
#include <QStringList>

class CMediaDownloadHandler;
#include <QVariant>

// What the galleries of project media share: one media change set of the project open when the
// screen opened (saved through the project service when the screen closes), drawing templates
// stamped on photos with the texts of their data fields, the template list, and the busy and
// unsaved-changes flags.
class CBaseGalleryScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    Q_PROPERTY(bool projectModified READ projectModified NOTIFY projectModifiedChanged)
    // True after a save failed and until one succeeds: closing offers the save again.
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveFailedChanged)
    Q_PROPERTY(bool loadingTemplateList READ loadingTemplateList NOTIFY loadingTemplateListChanged)
    Q_PROPERTY(QStringList templateList READ templateList NOTIFY templateListChanged)
    Q_PROPERTY(QVariant modelDataProvider READ modelDataProvider CONSTANT)

public:
    ~CBaseGalleryScreenController() override;

    bool processing() const { return m_processing; }
    bool projectModified() const { return m_projectModified; }
    bool saveFailed() const { return m_saveFailed; }
    bool loadingTemplateList() const;
    QStringList templateList() const;

    // Called after a template was stamped without error; the survey gallery shows the new photos.
    virtual void updateLocalThumbnails();
    virtual QVariant modelDataProvider() const = 0;

    std::shared_ptr<CSurveyMediaChangeSet> changeSet() const { return m_changeSet; }
    // Starts downloads of camera files; its start and failure become downloadStarted and
    // errorOccurred.
    CMediaDownloadHandler *downloadHandler() const { return m_downloadHandler; }

    // The data-field texts of the photo with that file name, from the survey that holds it.
    Q_INVOKABLE DynamicFieldData queryDynamicFieldData(const QString &fileName) const;
    // What the user is to learn about the last download once its progress has closed (camera files
    // saved under new names beside different files of their names); empty when nothing. Emptied.
    Q_INVOKABLE QString takeDownloadNotice();
    Q_INVOKABLE void setProjectModified();
    Q_INVOKABLE void saveChanges();
    // Stamps the template on each photo in place; photos in no survey take the data fields of the
    // survey at surveyIndex of the project (or the current survey when there is none).
    Q_INVOKABLE void applyDrawingTemplate(const QString &templateName, const QStringList &fileNames, int surveyIndex);
    Q_INVOKABLE void applyDrawingTemplate(const QString &templateName, const QStringList &fileNames);

    // One entry of data-field texts per path. Each photo takes the texts of the survey that holds
    // it (the change set's view, so photos filed since the screen opened count), trying the
    // preferred survey first; a photo no survey holds takes the preferred survey's texts, else the
    // current survey's, else only the project name.
    DynamicFieldDataList dynamicFieldDataList(const QStringList &filePaths, const SurveyPtr &preferredSurvey) const;

signals:
    void processingChanged();
    void projectModifiedChanged();
    void saveFailedChanged();
    void changesSaved();
    void errorOccurred(QString errorMessage);
    // Something the user should know that did not stop the action (files left out of a download).
    void noticeOccurred(QString message);
    void downloadStarted();
    void loadingTemplateListChanged();
    void templateListChanged();

public slots:
    void onChangeSetApplied(uint taskId, AbstractChangeSetPtr changeSet, ProjectTypes::ProjectError error);
    void onTemplateApplied(uint taskId, DrawingTemplatePtr drawingTemplate, QStringList inputFileNames,
                           QStringList outputFileNames, DrawingTemplateTypes::DrawingTemplateError error);

protected:
    explicit CBaseGalleryScreenController(const CServiceRegistry &services, QObject *parent = nullptr);

    const CServiceRegistry &services() const { return m_services; }
    void setProcessing(bool processing);
    void setProjectModified(bool modified);
    void applyDrawingTemplate(const QString &templateName, const QStringList &fileNames,
                              const SurveyPtr &preferredSurvey);
    // The survey of the current project at that index; empty outside its list.
    SurveyPtr projectSurvey(int index) const;

private:
    void setSaveFailed(bool failed);

    const CServiceRegistry m_services;
    uint m_pendingChangeSetTaskId = 0;
    uint m_pendingTemplateTaskId = 0;
    bool m_processing = false;
    bool m_projectModified = false;
    bool m_saveFailed = false;
    QString m_downloadNotice;
    std::shared_ptr<CSurveyMediaChangeSet> m_changeSet;
    CMediaDownloadHandler *m_downloadHandler = nullptr;
};
