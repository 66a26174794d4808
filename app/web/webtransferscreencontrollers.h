#pragma once

#include "mediaioscreencontroller.h"
#include "surveyproject.h"
#include "webtypes.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace Quelto {
namespace Web {
class QueltoWebApi;
}
} // namespace Quelto
class CProjectDownloadHandler;
class CWebMediaDownloadHandler;

// The upload screen: sends one local project to the cloud (photos and videos of manhole surveys
// marked as such) and shows its progress.
class CWebUploadScreenController : public CMediaIOScreenController
{
    Q_OBJECT

public:
    explicit CWebUploadScreenController(QObject *parent = nullptr);

    Q_INVOKABLE void startUpload(const QUuid &projectId, const QString &projectName, const QString &projectPath,
                                 const QDateTime &projectCreationDate);

    void pauseOperation() override;
    void resumeOperation() override;
    void cancelCurrentOperation() override;
    bool operationInProgress() const override { return m_uploadId != 0; }
    QString currentFileName() const override { return m_currentFileName; }
    int currentFileProgress() const override { return m_currentFileProgress; }
    int overallProgress() const override { return m_overallProgress; }

    uint uploadId() const { return m_uploadId; }
    Quelto::Web::MediaNamesList manholeMedia() const { return m_manholeMedia; }

public slots:
    void onUploadTotalProgressChanged(uint uploadId, int value);
    void onUploadFileProgressChanged(uint uploadId, const QString &fileName, int progress);
    void onUploadFinished(uint uploadId);
    void onErrorOccurred(Quelto::Web::Error error);

private:
    Q_INVOKABLE void handleWebError(Quelto::Web::Error error);
    void collectManholeMedia(const SurveyProjectPtr &project);
    void resetUpload();

    QString m_lastReportedFilePath;
    QString m_currentFileName;
    uint m_uploadId = 0;
    int m_currentFileProgress = 0;
    int m_overallProgress = 0;
    Quelto::Web::MediaNamesList m_manholeMedia;
    Quelto::Web::QueltoWebApi *m_api = nullptr;
};

// The download screen: a cloud project into the local projects, or one photo or video into the
// open project (singleMediaDownload).
class CWebDownloadScreenController : public CMediaIOScreenController
{
    Q_OBJECT
    Q_PROPERTY(bool singleMediaDownload READ singleMediaDownload WRITE setSingleMediaDownload)

public:
    explicit CWebDownloadScreenController(QObject *parent = nullptr);
    ~CWebDownloadScreenController() override;

    Q_INVOKABLE void startDownload(const QString &projectId, const QString &projectName);
    Q_INVOKABLE void downloadFile(const QString &fileName);
    Q_INVOKABLE void pauseCurrentDownload() { pauseOperation(); }
    Q_INVOKABLE void resumeCurrentDownload() { resumeOperation(); }
    // After a finished project download: which of the cloud's files were left out and why; empty
    // when none was.
    Q_INVOKABLE QString leftOutFilesNotice() const;
    // The answer to unfinishedDownloadTakesName: remove that download and go on, or cancel.
    Q_INVOKABLE void removeUnfinishedDownload(bool remove);

    bool singleMediaDownload() const { return m_singleMediaDownload; }
    void setSingleMediaDownload(bool single) { m_singleMediaDownload = single; }

    void pauseOperation() override;
    void resumeOperation() override;
    void cancelCurrentOperation() override;
    bool operationInProgress() const override;
    QString currentFileName() const override;
    int currentFileProgress() const override;
    int overallProgress() const override;

    CProjectDownloadHandler *projectDownloadHandler() const { return m_projectDownload; }
    CWebMediaDownloadHandler *mediaDownloadHandler() const { return m_mediaDownload; }

signals:
    // The connection was lost during a project download: it waits, paused, for the user to resume
    // it (resumeCurrentDownload) or have it removed (cancelOperation).
    void operationInterrupted(QString errorMessage);
    // The project's name is taken by another project's unfinished download: the question whether to
    // remove it (removeUnfinishedDownload).
    void unfinishedDownloadTakesName(QString question);

private:
    void endTransfer();

    CProjectDownloadHandler *m_projectDownload = nullptr;
    CWebMediaDownloadHandler *m_mediaDownload = nullptr;
    bool m_singleMediaDownload = false;
};
