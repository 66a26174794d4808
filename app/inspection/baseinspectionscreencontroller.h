#pragma once

#include "inspectionservices.h"
#include "multimedia/imagemetadata.h"
#include "projecttypes.h"
#include "surveyproject.h"

#include <QObject>
#include <QString>

// What every inspection screen's controller shares: the busy flag while a project opens, the
// metadata of a photo about to be taken, the registration of captured media in the current
// survey and the announcements the screen turns into popups.
class CBaseInspectionScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    // The project and survey in use, for the screen's status bar.
    Q_PROPERTY(QString currentProjectName READ currentProjectName NOTIFY currentProjectNameChanged)
    Q_PROPERTY(QString currentSurveyName READ currentSurveyName NOTIFY currentSurveyNameChanged)

public:
    explicit CBaseInspectionScreenController(QObject *parent = nullptr);
    ~CBaseInspectionScreenController() override;

    bool processing() const { return m_processing; }
    uint pendingTaskId() const { return m_pendingTaskId; }
    QString currentProjectName() const;
    QString currentSurveyName() const;

    Q_INVOKABLE void continueLastProject();

signals:
    void processingChanged();
    void currentProjectNameChanged();
    void currentSurveyNameChanged();
    void videoRecordingStarted(QString fileName);
    void videoRecordingStopped();
    void photoCaptured(QString fileName);
    void projectOpened(QString projectName);
    void projectClosed();
    void surveySelected(QString surveyName);
    void errorOccurred(QString errorMessage);
    // Something the user must know that is no failure: a project opened from its backup file or
    // written by a newer version.
    void warningOccurred(QString message);

public slots:
    void onProjectLoaded(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void onProjectLoadedFromBackup(uint taskId, QString projectPath, QString projectName);
    void onSurveyPhotoCreated(uint taskId, QString fileName, SurveyPhotoPtr surveyPhoto,
                              ProjectTypes::ProjectError error);
    void onSurveyVideoCreated(uint taskId, QString fileName, SurveyVideoPtr surveyVideo,
                              ProjectTypes::ProjectError error);
    void onCurrentProjectChanged();
    void onCurrentSurveyChanged();
    void handleVideoRecordingStarted(QString fileName);

protected:
    Ryn::Multimedia::CImageMetaData makePhotoMetaData() const;
    void registerCapturedPhoto(const QString &filePath, const Ryn::Multimedia::CImageMetaData &metaData);
    const CInspectionServices &services() const { return m_services; }

private:
    void setProcessing(bool processing);

    CInspectionServices m_services;
    uint m_pendingTaskId = 0;
    bool m_processing = false;
    // Told with the project once the load that found only the backup has finished.
    QString m_loadWarning;
};
