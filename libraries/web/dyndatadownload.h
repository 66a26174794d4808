#pragma once

#include "abstractdownload.h"
#include "qzqueltoweb_global.h"

#include <QPointer>
#include <QString>

#include <memory>

class QNetworkReply;

namespace Quelto {
namespace Transfer {
class ReplacingFile;
}
namespace Web {

class WebCommunicator;

// Streams the body of one GET into one local file: a data document of a project, or the file behind a
// media link. The body goes into a temporary file beside it (Transfer::ReplacingFile), which takes the
// file's place once the answer is complete and successful (2xx), has the announced length, and is on
// the disk; any other answer, a failed write and a short body are errors and leave the file as it was.
// A failed reply reports its error and then completion. Pause and abort delete the partial file;
// resume fetches the whole file again. Lives on the web worker thread.
class QZQUELTOWEB_EXPORT DynDataDownload : public AbstractDownload
{
    Q_OBJECT

public:
    DynDataDownload(WebCommunicator *communicator, uint downloadId, QObject *parent = nullptr);
    ~DynDataDownload() override;

    void start() override;
    void abort() override;
    void resume() override;
    void pause() override;
    virtual QNetworkReply *sendRequest(const QString &projectId) = 0;
    // Creates the file's folder and opens the file, emptied; false, after errorOccurred, on failure.
    virtual bool prepare(const QString &outputFilePath, const QString &projectId);

public Q_SLOTS:
    void onNetworkReplyReadyRead();
    void onNetworkReplyFinished();

protected:
    WebCommunicator *m_communicator;
    uint m_downloadId;

private:
    void reportProgress();
    QString m_outputFilePath;
    QString m_projectId;
    std::unique_ptr<Transfer::ReplacingFile> m_outputFile;
    qint64 m_receivedBytes = 0;
    QPointer<QNetworkReply> m_reply;
    bool m_paused = false;
    bool m_aborted = false;
    bool m_writeFailed = false;
    int m_reportedPercent = -1;
};

class QZQUELTOWEB_EXPORT PeerscopeProjectDataDownload : public DynDataDownload
{
    Q_OBJECT
public:
    using DynDataDownload::DynDataDownload;
    QNetworkReply *sendRequest(const QString &projectId) override;
};

class QZQUELTOWEB_EXPORT PeerscopeSurveyDataDownload : public DynDataDownload
{
    Q_OBJECT
public:
    using DynDataDownload::DynDataDownload;
    QNetworkReply *sendRequest(const QString &projectId) override;
};

class QZQUELTOWEB_EXPORT PeerscopeManholeDataDownload : public DynDataDownload
{
    Q_OBJECT
public:
    using DynDataDownload::DynDataDownload;
    QNetworkReply *sendRequest(const QString &projectId) override;
};

// The file behind an absolute link, fetched with no header of this client.
class QZQUELTOWEB_EXPORT PeerscopeProjectSingleFileDownload : public DynDataDownload
{
    Q_OBJECT
public:
    PeerscopeProjectSingleFileDownload(const QString &url, WebCommunicator *communicator, uint downloadId,
                                       QObject *parent = nullptr);
    QNetworkReply *sendRequest(const QString &projectId) override;

private:
    QString m_url;
};

} // namespace Web
} // namespace Quelto
