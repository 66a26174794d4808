#pragma once

#include "qzqueltoweb_global.h"
#include "requesthandle.h"
#include "transferhandles.h"
#include "uploadfiledata.h"
#include "webresponses.h"
#include "webtypes.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

namespace Quelto {
namespace Web {

class NetworkRequestBuilder;

// The one object of the cloud client that talks to the network: one method per REST call of the web
// host and of the storage service. It keeps the login state (the accepted token reply, the signing
// credentials inside its request builder, the storage clock's offset) and a timer that announces the
// end of a login. Every reply it makes is watched: one that neither receives nor sends a byte for the
// stall limit (Transfer::StallWatch) ends with TimeoutError. Handles it returns belong to the caller, which deletes them when done; a returned
// reply without a handle belongs to the caller too. Lives on the web worker thread.
class QZQUELTOWEB_EXPORT WebCommunicator : public QObject
{
    Q_OBJECT

public:
    // A login counts as ended this long before the token expires.
    static constexpr int LoginExpiryMarginSeconds = 600;
    static constexpr int CredentialsTimeoutMs = 10000;
    static constexpr int UploadFinishedTimeoutMs = 10000;
    static constexpr int UploadCancelledTimeoutMs = 3000;
    static constexpr int ServerDateTimeoutMs = 3000;
    // Marks a request for the direct transport (DirectHttpReply): the storage service's requests, whose
    // bodies and answers are large.
    static constexpr QNetworkRequest::Attribute DirectTransportAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

    explicit WebCommunicator(QObject *parent = nullptr);
    ~WebCommunicator() override;

    // The import element of the upload-finished body; two empty texts for an ordinary project.
    static QPair<QByteArray, QByteArray> importTypeToXmlElement(ImportType type);

    // ---- Login state
    void clearLogin();
    void setLoginResponse(const LoginResponse &response);
    bool isLoggedIn() const;
    LoginResponse loginResponse() const { return m_loginResponse; }
    qint64 serverTimeOffset() const { return m_serverTimeOffset; }
    const NetworkRequestBuilder &requestBuilder() const { return *m_builder; }

    // ---- Web host
    Check2StepAuthenticationRequestHandle *check2StepAuthentication(const QString &userName);
    LoginRequestHandle *requestToken(const QString &userName, const QString &password);
    LoginRequestHandle *requestToken(const QString &userName, const QString &password, const QString &twoFactorCode);
    // Waits for the signing credentials and the storage base. They are taken only from a successful
    // reply that names a client id, a key and an https base; false otherwise, leaving the login data as
    // it was.
    bool requestClientCredentials();
    UserProjectsRequestHandle *requestUserProjects();
    UploadProjectsStatusHandle *requestUploadProjectsStatus(const QList<QString> &projectIds);
    // The handle reports the outcome once and deletes itself; callers may connect to it right away.
    ResetPasswordRequestHandle *requestPasswordReset(const QString &userName);
    BeginUploadProjectRequestHandle *beginUploadProject(const QString &projectId, const QString &projectName,
                                                        const QDateTime &creationDate);
    // Both wait for the web host's answer and return its error (ErrorTimeOut when it does not come).
    Error finishUploadProject(const QString &projectId, int importType);
    Error cancelUploadProject(const QString &projectId);
    QNetworkReply *getWebDocument(const QString &route);
    QNetworkReply *getPeerscopeProjectData(const QString &projectId);
    QNetworkReply *getPeerscopeSurveyData(const QString &projectId);
    QNetworkReply *getPeerscopeManholeData(const QString &projectId);
    SingleProjectFileDownloadRequestHandle *requestSingleMediaLink(const QString &projectId, const QString &fileName);
    SingleProjectFileDownloadRequestHandle *requestAllMediaLinks(const QString &projectId);
    // A plain GET of an absolute link, with no header of this client. Only https links are fetched;
    // any other gives a reply that fails at once with ProtocolUnknownError. The caller must still treat
    // an answer other than 2xx as a failure (hasSuccessStatus).
    QNetworkReply *getUrl(const QString &url);

    // True when a finished reply came without a network error and with a 2xx HTTP status.
    static bool hasSuccessStatus(const QNetworkReply *reply);
    // A reply's network error; TimeoutError for one that was given up because it had gone quiet.
    static QNetworkReply::NetworkError replyError(const QNetworkReply *reply);
    // The body length a finished reply announced, or -1 when it named none or a compressed one.
    static qint64 announcedBodySize(const QNetworkReply *reply);

    // ---- Storage service
    QDateTime requestServerDate();
    void synchronizeServerTime();
    BucketCreateRequestHandle *createBucket(const QString &name);
    BucketGetRequestHandle *getBucket(const QString &name);
    ListFilesFromLocationsRequestHandle *listFilesFromLocations(const QString &bucketName, const QString &delimiter,
                                                                const QStringList &prefixes);
    // Null, after ErrorFileAccess through errorOccurred, when the local file cannot be opened.
    UploadFileRequestHandle *putFile(const UploadFileData &data);
    // Reads and encodes the body of a whole-file upload ahead, while the service is busy with the file
    // before; putFile of the same file, unchanged, then sends it at once.
    void preparePutFile(const UploadFileData &data);
    // Null, after ErrorFileAccess through errorOccurred, when the local file cannot be opened: such a
    // file is never started on the service.
    UploadFileMultiPartRequestHandle *multipartUploadInit(const UploadFileData &data);
    void startTranscoding(const UploadFileData &data);
    DownloadFileHandle *downloadFile(const QString &bucketName, const QString &remotePath,
                                     const QString &outputFilePath, quint64 fileSize);

public Q_SLOTS:
    void multipartUploadAbort(QString multipartUploadId);
    void multipartUploadNextPart(QString uploadId, QByteArray data, int partNumber);
    void multipartPrepareNextPart(QString uploadId, QByteArray data, int partNumber);
    void multipartUploadFinish(QString uploadId, QString projectFolderName);

Q_SIGNALS:
    void errorOccurred(Quelto::Web::Error error);
    void loginExpired();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct PutFileBody
    {
        UploadFileData data;
        QByteArray body;
        QDateTime lastModified;
        qint64 contentSize = 0;
        bool readable = false;
    };

    struct PreparedPart
    {
        QString uploadId;
        int partNumber = 0;
        int dataSize = 0;
        QByteArray body;
    };

    PutFileBody putFileBody(const UploadFileData &data) const;
    static QByteArray multipartPartBody(const QString &uploadId, const QByteArray &data, int partNumber);
    QNetworkRequest webDocumentRequest(const QString &route);
    QNetworkRequest signedServiceRequest(const QString &route, int method);
    LoginRequestHandle *sendTokenRequest(const QStringList &fields);
    void connectMultipartHandle(UploadFileMultiPartRequestHandle *handle);
    void sendMultipartStep(UploadFileMultiPartRequestHandle *handle, const QString &route, const QByteArray &body);
    void startExpiryTimer();
    Error waitForPlainRequest(const QNetworkRequest &request, const QByteArray &body, int msec, bool wired);

    NetworkRequestBuilder *m_builder;
    LoginResponse m_loginResponse;
    QNetworkAccessManager *m_networkManager;
    qint64 m_serverTimeOffset = 0;
    bool m_loginAccepted = false;
    QBasicTimer m_expiryTimer;
    PutFileBody m_preparedPut;
    PreparedPart m_preparedPart;
};

} // namespace Web
} // namespace Quelto
