#pragma once

#include "qzqueltoweb_global.h"
#include "storageresponses.h"
#include "webresponses.h"
#include "webtypes.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;

namespace Quelto {
namespace Web {

// Follows one request: owns its reply (as a child), reads it when it finishes, re-sends a failed
// request when its creator allowed it, and turns the reply into the typed response of its class.
// Lives on the web worker thread.
class QZQUELTOWEB_EXPORT RequestHandle : public QObject
{
    Q_OBJECT

public:
    // Re-sends a handle makes in its life at most (shared by all requests it carries).
    static constexpr int MaxRetries = 5;

    explicit RequestHandle(QObject *parent = nullptr);
    ~RequestHandle() override;

    // Allows re-sending with manager and the body sent first (empty for GET); the count is kept.
    void enableRetry(QNetworkAccessManager *manager, const QByteArray &body);
    bool shouldRetry() const;
    // Waits in a local event loop until the reply finishes or msec pass. On time-out: an empty text and
    // TimeoutError, the reply runs on. Otherwise the reply's text and its network error.
    QString waitForReply(int msec, QNetworkReply::NetworkError *error);
    QString logCategory() const;
    QNetworkReply *reply() const { return m_reply.data(); }
    void abortReply();
    int retryCount() const { return m_retryCount; }

    // The reply body as the parsers see it: UTF-8 up to the first zero byte.
    static QString replyText(const QByteArray &body);

public Q_SLOTS:
    virtual void setReply(QNetworkReply *reply);
    virtual void retry();
    virtual void logNetworkError();
    virtual void handleReply(const QString &reply, QNetworkReply::NetworkError error);
    virtual void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);

Q_SIGNALS:
    void errorOccurred(Quelto::Web::Error error);

protected Q_SLOTS:
    void onReplyFinished();
    void onReplyUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

protected:
    // Forgets the reply and lets it go; a released reply reaches no slot of the handle any more.
    void releaseReply();
    // Takes reply in place of the one held; false for a null reply.
    bool adoptReply(QNetworkReply *reply);
    // Records how a finished reply ended, with m_replyBytes of body received.
    void takeOutcome(QNetworkReply *finished);
    // For a finished reply that failed: logs it and re-sends when allowed; true when a re-send went out.
    bool resentAfterFailure(QNetworkReply *finished);
    void reportErrorLater(Error error);

    QByteArray m_body;
    QByteArray m_retryBody;
    // Guarded: the manager deletes the replies it made when it goes, also those that handles hold.
    QPointer<QNetworkReply> m_reply;
    QPointer<QNetworkAccessManager> m_manager;
    int m_retryCount = 0;
    bool m_retryEnabled = false;
    // How the last finished reply ended; set before a re-send is decided.
    QNetworkReply::NetworkError m_lastError = QNetworkReply::NoError;
    QString m_lastErrorText;
    // Body bytes the reply in flight has delivered.
    qint64 m_replyBytes = 0;
};

class QZQUELTOWEB_EXPORT LoginRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
Q_SIGNALS:
    void requestFinished(Quelto::Web::LoginResponse response);
};

class QZQUELTOWEB_EXPORT Check2StepAuthenticationRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
Q_SIGNALS:
    void requestFinished(Quelto::Web::Check2StepAuthenticationResponse response);
};

class QZQUELTOWEB_EXPORT ClientCredentialsRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
    ClientCredentialsResponse waitForResponse(int msec, QNetworkReply::NetworkError *error = nullptr);
Q_SIGNALS:
    void requestFinished(Quelto::Web::ClientCredentialsResponse response);
};

// Reports the outcome once and then deletes itself.
class QZQUELTOWEB_EXPORT ResetPasswordRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
Q_SIGNALS:
    void requestFinished(Quelto::Web::ResetPasswordResponse response);
};

class QZQUELTOWEB_EXPORT UserProjectsRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
Q_SIGNALS:
    void requestFinished(Quelto::Web::UserProjectsResponse response, Quelto::Web::Error error);
};

class QZQUELTOWEB_EXPORT UploadProjectsStatusHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
Q_SIGNALS:
    void requestFinished(Quelto::Web::UploadProjectsStatusResponse response);
};

class QZQUELTOWEB_EXPORT SingleProjectFileDownloadRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
Q_SIGNALS:
    void requestFinished(Quelto::Web::SingleProjectFileDownloadResponse response);
};

class QZQUELTOWEB_EXPORT BeginUploadProjectRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
    BeginUploadProjectResponse waitForResponse(int msec);
Q_SIGNALS:
    void requestFinished(Quelto::Web::BeginUploadProjectResponse response);
};

class QZQUELTOWEB_EXPORT BucketCreateRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
    BucketCreateResponse waitForResponse(int msec);
Q_SIGNALS:
    void requestFinished(Quelto::Web::BucketCreateResponse response);
};

class QZQUELTOWEB_EXPORT BucketGetRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
    BucketGetResponse waitForResponse(int msec);
Q_SIGNALS:
    void requestFinished(Quelto::Web::BucketGetResponse response);
};

class QZQUELTOWEB_EXPORT ListFilesFromLocationsRequestHandle : public RequestHandle
{
    Q_OBJECT
public:
    using RequestHandle::RequestHandle;
    void handleReply(const QString &reply, QNetworkReply::NetworkError error) override;
Q_SIGNALS:
    void requestFinished(Quelto::Web::ListOfFilesFromLocationResponse response);
};

} // namespace Web
} // namespace Quelto
