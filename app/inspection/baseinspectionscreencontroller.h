#pragma once

#include "multimedia/imagemetadata.h"
#include "projecttypes.h"
#include "services/serviceregistry.h"
#include "surveyproject.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <optional>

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
    // False while the open project's folder is not there (its projects folder on a card that was
    // pulled): nothing can be filed into it until it is back.
    Q_PROPERTY(bool currentProjectAvailable READ currentProjectAvailable NOTIFY currentProjectAvailableChanged)

public:
    enum class MediaKind { Photo, Video };

    // Works with the installed service registry (QML creates the controllers without arguments).
    explicit CBaseInspectionScreenController(QObject *parent = nullptr);
    ~CBaseInspectionScreenController() override;

    bool processing() const { return m_processing; }
    uint pendingTaskId() const { return m_pendingTaskId; }
    QString currentProjectName() const;
    QString currentSurveyName() const;
    bool currentProjectAvailable() const { return m_projectAvailable; }

    // The screen's Photo and Record buttons: the photo or video goes where the work type says; when
    // that is not possible the user is told what to choose first.
    Q_INVOKABLE virtual void capturePhoto() = 0;
    Q_INVOKABLE virtual void startRecording() = 0;
    // The answer "Yes" to whether to continue with the last project: opens it, then makes the photo or
    // recording whose button asked.
    Q_INVOKABLE void continueLastProject();

    // A message text in the language of the published translator, with {0}... filled in.
    static QString msg(const QString &context, const QString &id, const QString &defaultText,
                       const QVariantList &parameters = QVariantList());

signals:
    void processingChanged();
    void currentProjectNameChanged();
    void currentSurveyNameChanged();
    void currentProjectAvailableChanged();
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
    // No photo or video can be taken now; the message says what to choose first. With
    // offerLastProject the message is a question whether to continue with the last project.
    void captureNotPossible(QString message, bool offerLastProject);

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
    const CServiceRegistry &services() const { return m_services; }

    // The folder the work type sends a new photo or video to, with a new name reserved there (an
    // empty file). Empty when nothing can be taken now; the user has been told why.
    QString reserveMediaFile(MediaKind kind);
    // True when a project and one of its surveys are open; otherwise the user has been told
    // what to choose first (captureNotPossible). When the question is whether to continue with the
    // last project, the photo or video asked for is made once that project has opened.
    bool projectAndSurveySelected(MediaKind kind);
    // A recording that failed before it held any video: its file goes, and so does its record in
    // the survey once the registration has come back.
    void withdrawVideo(const QString &filePath);
    // The folder of a photo or video is not there (a card pulled): in the open project the projects
    // folder is named, otherwise the folder itself.
    QString folderUnavailableMessage(const QString &folder) const;
    // Looks whether the open project's folder is there.
    void updateProjectAvailable();

private:
    // The registration of the latest recording, kept until a failure no longer needs it.
    struct VideoRegistration
    {
        uint taskId = 0;
        QString filePath;
        SurveyProjectPtr project;
        SurveyPtr survey;
        SurveyVideoPtr record;
        bool withdrawn = false;
    };

    void setProcessing(bool processing);
    QString mediaFolder(MediaKind kind);
    void removeRegisteredVideo();

    CServiceRegistry m_services;
    uint m_pendingTaskId = 0;
    bool m_processing = false;
    // Told with the project once the load that found only the backup has finished.
    QString m_loadWarning;
    bool m_projectAvailable = true;
    // Looks again while the project is away: a card may come back before the project service saw it go.
    QTimer m_projectAvailablePoll;
    VideoRegistration m_videoRegistration;
    // The capture that asked whether to continue with the last project, and the one that waits for
    // that project to open.
    std::optional<MediaKind> m_captureAskedFor;
    std::optional<MediaKind> m_captureAfterLoad;
};
