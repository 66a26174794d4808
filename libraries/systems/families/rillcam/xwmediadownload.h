#pragma once

#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/remotefileinfo.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QVector>

class QNetworkAccessManager;
class QNetworkReply;

namespace Quelto {
namespace Transfer {
class CommitQueue;
class ReplacingFile;
class StallWatch;
} // namespace Transfer
} // namespace Quelto

namespace Ryn {
namespace Multimedia {

// Copies files from the Rillcam camera's card to the tablet, one after the other, by plain HTTP
// GETs of their camera URLs. Each file is written to a new file beside its target
// (Transfer::ReplacingFile: mode as the umask gives) and renamed over the target only when it is
// complete, has the size the camera announced and is on the disk (a video first has its track
// rotation reset and every file is given the camera's time; the sync and rename run on a thread of their own while the next file comes, and
// the download is reported finished only once they are through), so a failed or cancelled download
// never leaves a partial file and never costs an existing one. A paused file is continued with a range request, and so is a file whose connection
// was cut or fell silent: a request that brings no byte for a third of the stall limit is given up
// and the rest asked for again, until the file has brought no byte for the whole limit
// (Transfer::StallWatch), which ends the download with ResultNetworkError.
class RYNSYSTEMS_EXPORT CXWMediaDownload : public CAbstractMediaDownload
{
    Q_OBJECT

public:
    enum State { StateIdle = 0, StateRunning = 1, StatePaused = 2, StateCancelled = 3, StateFailed = 4 };

    CXWMediaDownload(const QVector<CRemoteFileInfo> &files, const QVector<QString> &targets,
                     QObject *parent = nullptr);
    ~CXWMediaDownload() override;

    // Called once, by the storage logic, after creation.
    void start();

    int result() const override { return m_result; }
    qint64 totalSize() const override { return m_totalSize; }
    int totalProgress() const override { return m_totalProgress; }
    qint64 currentFileSize() const override { return m_currentFileSize; }
    int currentFileProgress() const override { return m_currentFileProgress; }
    QString currentFileUrl() const override { return m_currentFileUrl; }
    QVector<QString> downloadedFiles() const override { return m_downloaded; }
    void pause() override;
    void resume() override;
    void cancel() override;

    State state() const { return m_state; }

    // The "Range" value asking for the rest of a file from offset on; the end named is the
    // listed size, as the camera expects.
    static QByteArray rangeHeaderValue(qint64 offset, qint64 size);
    // Whole percent of done out of size; a file or list of size 0 is at 100 once done.
    static int percent(qint64 done, qint64 size, bool complete);

    // Requests in a row that end early without bringing a byte before the file counts as failed.
    static constexpr int MaxRetriesWithoutProgress = 3;

    Q_INVOKABLE void deferredPause();
    Q_INVOKABLE void deferredResume();

private:
    void onReplyReadyRead(QNetworkReply *reply);
    void onReplyFinished(QNetworkReply *reply);
    void nextFile();
    void sendRequest();
    bool acceptReplyStatus(QNetworkReply *reply);
    void addWritten(qint64 bytes);
    void rewindCurrentFile();
    bool completeCurrentFile();
    void onStalled();
    void onCommitted(const QString &target, bool committed, const QString &error);
    void dropReply();
    void dropTemporaryFile();
    void finish(int result);
    void announceFinished();

    QVector<CRemoteFileInfo> m_files;
    QVector<QString> m_targets;
    QVector<QString> m_downloaded;
    QString m_currentFileUrl;
    qint64 m_currentFileSize = 0;
    qint64 m_currentFileBytes = 0;
    int m_currentFileProgress = 0;
    qint64 m_totalSize = 0;
    qint64 m_totalBytes = 0;
    int m_totalProgress = 0;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    // Where the running request began in the file, and whether its status was looked at.
    qint64 m_requestOffset = 0;
    bool m_replyChecked = false;
    bool m_replyRefused = false;
    qint64 m_replyBytes = 0;
    // The whole file's size as the running answer announced it; -1 while not known.
    qint64 m_announcedFileSize = -1;
    int m_retriesWithoutProgress = 0;
    Quelto::Transfer::ReplacingFile *m_temporaryFile = nullptr;
    Quelto::Transfer::StallWatch *m_stallWatch = nullptr;
    // Complete files being synced and renamed while the next one comes.
    Quelto::Transfer::CommitQueue *m_commits = nullptr;
    bool m_finishing = false;
    bool m_announced = false;
    int m_index = -1;
    State m_state = StateIdle;
    int m_result = ResultNone;
};

} // namespace Multimedia
} // namespace Ryn
