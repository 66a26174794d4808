#pragma once

#include "projecttypes.h"
#include "surveyproject.h"
#include "webtypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace Quelto {
namespace Web {
class QueltoWebApi;
}
} // namespace Quelto
class CProjectService;
class CSettings;
class CAppRuntimeData;

// Brings a cloud project onto the tablet as a new local project: an empty placeholder project from
// the project service, the survey document into "project.xml" and the manhole document into
// "manholes.xml" (each first as a ".download" file), with all media when the settings ask for them,
// then the project joins the local list. The survey document keeps its ".download" name until
// everything is there, so an interrupted download is never taken for a project; a lost connection
// pauses the download for the user to continue it or have it removed, and a later download of the
// same project continues in the folder that was left. One download per handler; GUI thread only.
class CProjectDownloadHandler : public QObject
{
    Q_OBJECT

public:
    enum State {
        StateIdle = 0,
        StateCreatingProject = 1,
        StateSurveyDocument = 2,
        StateManholeDocument = 3,
        StateFinishing = 4,
        StateMedia = 5,
    };

    explicit CProjectDownloadHandler(QObject *parent = nullptr);

    void startDownload(const QString &projectId, const QString &projectName);
    void pauseDownload();
    void resumeDownload();
    void cancelDownload();
    // The answer to nameTakenByUnfinishedDownload: remove that folder and go on, or cancel.
    void answerUnfinishedDownload(bool remove);

    int state() const { return m_state; }
    QString currentFileName() const { return m_currentFileName; }
    int currentFileProgress() const { return m_currentFileProgress; }
    int overallProgress() const { return m_overallProgress; }
    // The local project folder ("/" at the end) once the placeholder exists.
    QString projectPath() const { return m_projectPath; }
    // The names of the cloud's media that the last download left out because they cannot be
    // files of the project folder; kept until the next download starts.
    QStringList leftOutFiles() const { return m_leftOutFiles; }

public slots:
    void onProjectCreated(uint taskId, QString projectPath, SurveyProjectPtr project, ProjectTypes::ProjectError error);
    void onDownloadTotalProgressChanged(uint downloadId, int value);
    void onDownloadFileProgressChanged(uint downloadId, const QString &fileName, int progress);
    void onDownloadFinished(uint downloadId);
    // Only the failures of this handler's own link request and downloads count.
    void onErrorOccurred(uint downloadId, Quelto::Web::Error error);
    void onAllProjectsMiediaLinkReceived(uint requestId, const QList<Quelto::Web::SingleMediaFileLinkData> &mediaDataLink);

signals:
    void stateChanged();
    void currentFileNameChanged();
    void currentFileProgressChanged();
    void overallProgressChanged();
    void errorOccurred(QString errorMessage);
    void downloadFinished();
    void downloadCancelled();
    // The connection was lost: the download waits, paused, for resumeDownload or cancelDownload.
    void downloadInterrupted(QString errorMessage);
    // The project's name is taken by another project's unfinished download: the question whether to
    // remove it; the download waits for answerUnfinishedDownload.
    void nameTakenByUnfinishedDownload(QString question);

private:
    Q_INVOKABLE void handleWebError(Quelto::Web::Error error);
    void setState(int state);
    void reset();
    void downloadNextMediaFile();
    void finish();
    void startSurveyDocument();
    void startManholeDocument();
    // Renames the finished ".download" file; a failure is reported and the download goes on.
    void giveFinalName(const QString &finalName);
    // Removes it also once the client has dropped the aborted download (0: none).
    void removeProjectFolder(uint abortedDownloadId);
    void interrupt(Quelto::Web::Error error);
    // The folder an interrupted download of this project left, or empty.
    QString leftoverFolder(const QString &folderName) const;
    // Another project's unfinished download that takes the name, while the user is asked.
    QString m_blockingFolder;

    QString m_projectId;
    QString m_projectName;
    QString m_projectPath;
    QString m_targetFilePath;
    QString m_currentFileName;
    QString m_currentMediaPath;
    uint m_pendingTaskId = 0;
    uint m_downloadId = 0;
    uint m_linkRequestId = 0;
    uint m_filesDone = 0;
    uint m_filesTotal = 2;
    int m_currentFileProgress = 0;
    int m_overallProgress = 0;
    int m_state = StateIdle;
    bool m_paused = false;
    QList<Quelto::Web::SingleMediaFileLinkData> m_mediaLinks;
    QStringList m_leftOutFiles;
    // The media file being fetched, taken again when the download continues after an interruption.
    Quelto::Web::SingleMediaFileLinkData m_currentLink;

    Quelto::Web::QueltoWebApi *m_api = nullptr;
    CProjectService *m_projectService = nullptr;
    CSettings *m_settings = nullptr;
};

// Fetches one photo or video of the open project from the cloud: its link first (only one that names
// the file asked for), then the file into the project's folder under the link's type. A failure or a
// cancel removes only a file this download made. GUI thread only.
class CWebMediaDownloadHandler : public QObject
{
    Q_OBJECT

public:
    explicit CWebMediaDownloadHandler(QObject *parent = nullptr);

    void downloadFile(const QUuid &projectId, const QString &fileName);
    void pauseDownload();
    void resumeDownload();
    void cancelDownload();

    bool downloadInProgress() const { return m_downloadInProgress; }
    QString fileName() const { return m_fileName; }
    int fileProgress() const { return m_fileProgress; }
    int overallProgress() const { return m_overallProgress; }
    QString targetFilePath() const { return m_targetFilePath; }

public slots:
    void onDownloadFinished(uint downloadId);
    void onDownloadFileProgressChanged(uint downloadId, const QString &fileName, int progress);
    void onSingleFileLinkReceived(uint requestId, const QList<Quelto::Web::SingleMediaFileLinkData> &mediaDataLinks);
    // Only the failures of this handler's own link request and download count.
    void onErrorOccurred(uint downloadId, Quelto::Web::Error error);

signals:
    void errorOccurred(QString errorMessage);
    void downloadFinished();
    void fileProgressChanged();
    void overallProgressChanged();
    void fileNameChanged();
    void downloadCancelled();
    void downloadInProgressChanged();

private:
    void endWithError(Quelto::Web::Error error);
    // Aborts the client's download, removes what it wrote and goes idle.
    void stopAndRemove();

    uint m_downloadId = 0;
    uint m_linkRequestId = 0;
    QString m_requestedName;
    QString m_fileName;
    QString m_targetFilePath;
    // The target was there before: it is never removed.
    bool m_targetExisted = false;
    int m_fileProgress = 0;
    int m_overallProgress = 0;
    bool m_downloadInProgress = false;

    Quelto::Web::QueltoWebApi *m_api = nullptr;
    CAppRuntimeData *m_runtimeData = nullptr;
};
