/*
 * Sends the web host's requests: a call fills the shared request builder, passes it to a network
 * manager that picks the transport, and gives the caller the reply, bare or inside a handle. The
 * builder is reused from call to call, so its request is sent or copied out before the next one is
 * initialised. An accepted login puts its bearer token into the builder and arms a timer that
 * announces the login's end. Fetching the storage credentials and finishing or cancelling an
 * upload block until an answer or a time limit; the last two work on a copy of the builder.
 */
#include "webcommunicator.h"

#include "logger.h"
#include "cloudhosts.h"
#include "directhttpreply.h"
#include "networkrequestbodybuilder.h"
#include "networkrequestbuilder.h"
#include "sslsupport.h"
#include "stallwatch.h"
#include "webconstants.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimerEvent>
#include <QUrl>

#include <limits>

namespace Quelto {
namespace Web {

using Logging::CLogger;
namespace Route = Constants::Route;
namespace Xml = Constants::Xml;

namespace {

const char Category[] = "QueltoWeb";
// Set on a reply given up because it had gone quiet: its abort is a time-out, not the caller's cancel.
const char StalledProperty[] = "gvStalled";
const char FormContentType[] = "application/x-www-form-urlencoded; charset=UTF-8";
const char JsonContentType[] = "application/json; charset=UTF-8";

// Replies are handed to handles and callers, which may outlive this manager. A reply must not outlive
// the manager that made it, so whatever is still alive goes first when the manager goes. Requests
// marked for the direct transport (the storage service's) go over connections of its own. A cloud
// test host's certificate authority is trusted here, on the cloud's requests alone.
class ReplyTrackingNetworkAccessManager : public QNetworkAccessManager
{
public:
    ReplyTrackingNetworkAccessManager()
        : m_testAuthorities(CloudHosts::testAuthorities())
    {
    }

    ~ReplyTrackingNetworkAccessManager() override
    {
        // Runs before the members are destroyed, so direct replies, which were given a pointer to
        // m_connections, go while that object still exists. A reply its owner has already deleted
        // reads as null here, and deleting null does nothing.
        for (const QPointer<QNetworkReply> &reply : qAsConst(m_replies))
            delete reply.data();
    }

protected:
    // QNetworkAccessManager calls this for its get, put and post alike, so the choice of
    // transport, the extra authorities and the stall watch apply without the callers doing
    // anything.
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &original, QIODevice *data) override
    {
        if (original.url().scheme() == QLatin1String("https"))
            Transfer::logSslSupportOnce();
        QNetworkRequest request = original;
        // The authorities are added to this request's own TLS configuration. The application-wide
        // default stays as it is, so connections made elsewhere do not accept them.
        if (!m_testAuthorities.isEmpty()) {
            QSslConfiguration tls = request.sslConfiguration();
            tls.addCaCertificates(m_testAuthorities);
            request.setSslConfiguration(tls);
        }
        QNetworkReply *reply = nullptr;
        // Both conditions are needed: a marked request whose URL is not https still goes through
        // Qt's own transport, and so gets a StallWatch like the unmarked ones.
        if (request.attribute(WebCommunicator::DirectTransportAttribute).toBool()
            && request.url().scheme() == QLatin1String("https")) {
            // It watches itself and fails with TimeoutError.
            reply = new DirectHttpReply(&m_connections, operation, request, bodyOf(data), this);
        } else {
            reply = QNetworkAccessManager::createRequest(operation, request, data);
            auto *watch = new Transfer::StallWatch(reply);
            watch->follow(reply);
            connect(watch, &Transfer::StallWatch::stalled, reply, [reply] {
                // The query and user info are stripped from the logged URL because either can
                // carry access data.
                CLogger::logMessage(CLogger::LogLevelError, QString::fromLatin1(Category),
                                    QStringLiteral("No data for too long, given up: ")
                                        + reply->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
                // Must be set before abort(): aborting makes the reply finish, and slots run by
                // that already ask replyError(), which would otherwise report a cancelled
                // operation instead of a time-out.
                reply->setProperty(StalledProperty, true);
                reply->abort();
            });
        }
        // Drops the entries of replies deleted since the last request; without this the list would
        // grow with each request for as long as the manager lives.
        m_replies.removeAll(QPointer<QNetworkReply>());
        m_replies.append(reply);
        return reply;
    }

private:
    // The body as it was handed to put() or post(), shared rather than copied where it can be.
    static QByteArray bodyOf(QIODevice *data)
    {
        // Requests without a body, such as a GET, arrive with a null device.
        if (!data)
            return QByteArray();
        // Qt wraps a byte array given to put() or post() in a QBuffer. At position 0 its array is
        // returned as it is, which shares the data; from a later position, say 100, only the bytes
        // from 100 on are copied out.
        if (auto *buffer = qobject_cast<QBuffer *>(data))
            return buffer->pos() == 0 ? buffer->data() : buffer->data().mid(int(buffer->pos()));
        return data->readAll();
    }

    // Taken once, at construction; createRequest adds nothing when the list is empty.
    const QList<QSslCertificate> m_testAuthorities;
    // Guarded pointers, not owners in the usual sense: callers may delete a reply at any time, and
    // its entry then turns null by itself.
    QList<QPointer<QNetworkReply>> m_replies;
    DirectHttpConnections m_connections;
};

// The answer to a link that is not fetched: it fails from the event loop, as a reply of the network would.
class RefusedReply : public QNetworkReply
{
public:
    RefusedReply(const QUrl &url, QObject *parent)
        : QNetworkReply(parent)
    {
        setUrl(url);
        setRequest(QNetworkRequest(url));
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly);
        // The error is in place from the start, so error() already tells the outcome before the
        // signals arrive.
        setError(QNetworkReply::ProtocolUnknownError, QStringLiteral("Only https links are fetched."));
        // Queued so that the caller, who receives this object only after the constructor returns,
        // has time to connect to its signals. With this as the context, the call is dropped if the
        // reply is deleted first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Marked finished before the signals go out, so a slot that checks isFinished()
                // sees true.
                setFinished(true);
                emit errorOccurred(QNetworkReply::ProtocolUnknownError);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    // There is no transfer to stop; the queued failure is still delivered after an abort.
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// Percent-encodes all but letters, digits and "-", ".", "_", "~", so "a/b" becomes "a%2Fb" and
// stays one path segment. The result is plain ASCII, which makes the Latin-1 conversion lossless.
QString segment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The pattern holds the field name and a %1 for the value. Encoding keeps the value from breaking
// the form: "a&b=c" goes in as "a%26b%3Dc", and a "+" becomes "%2B" rather than being read as a
// space.
QString formField(const char *pattern, const QString &value)
{
    return QString::fromLatin1(pattern).arg(QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

} // namespace

// The builder starts with the default client id and an empty key; requestClientCredentials()
// replaces both. The network manager has no parent, so the destructor must delete it.
WebCommunicator::WebCommunicator(QObject *parent)
    : QObject(parent)
    , m_builder(new NetworkRequestBuilder(QByteArray(NetworkRequestBuilder::DefaultClientId), QByteArray()))
    , m_networkManager(new ReplyTrackingNetworkAccessManager)
{
}

WebCommunicator::~WebCommunicator()
{
    delete m_builder;
    // Takes the replies still alive with it, including those held by handles, so a caller must not
    // use a reply it kept after this object is gone.
    delete m_networkManager;
    m_expiryTimer.stop();
}

QPair<QByteArray, QByteArray> WebCommunicator::importTypeToXmlElement(ImportType type)
{
    switch (type) {
    case ImportTypeZK:
        return qMakePair(Xml::ZK_IMPORT_FLAG, QByteArrayLiteral("true"));
    case ImportTypePeerscope:
        return qMakePair(Xml::IMPORT_TYPE_FLAG, Xml::IMPORT_TYPE_PEERSCOPE);
    default:
        return qMakePair(QByteArray(), QByteArray());
    }
}

QNetworkReply::NetworkError WebCommunicator::replyError(const QNetworkReply *reply)
{
    // Asked before error(), because a stalled reply was ended through abort() and so carries the
    // error of a cancelled operation.
    if (reply->property(StalledProperty).toBool())
        return QNetworkReply::TimeoutError;
    return reply->error();
}

qint64 WebCommunicator::announcedBodySize(const QNetworkReply *reply)
{
    // A compressed body is announced in its compressed length, and Qt hands it on uncompressed.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").toLower();
    // "identity" means the body is sent unchanged, so its length can be used; "gzip", for one,
    // gives -1.
    if (!encoding.isEmpty() && encoding != "identity")
        return -1;
    // A missing or non-numeric header leaves known false and gives -1, while an announced length
    // of 0 is kept as a real size.
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known && announced >= 0 ? announced : -1;
}

bool WebCommunicator::hasSuccessStatus(const QNetworkReply *reply)
{
    if (!reply || replyError(reply) != QNetworkReply::NoError)
        return false;
    // The status is checked besides the error because a redirect that is not followed, such as a
    // 302, finishes without a network error. A reply that carries no HTTP status counts as a
    // failure.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

// ---- Login state

void WebCommunicator::clearLogin()
{
    // Leaves the measured server time offset alone; only what belongs to the login is reset.
    // Stopping the timer keeps a loginExpired for the old login from arriving after the logout.
    m_loginAccepted = false;
    m_loginResponse = LoginResponse();
    m_builder->clearLoginData();
    m_expiryTimer.stop();
}

void WebCommunicator::setLoginResponse(const LoginResponse &response)
{
    m_loginResponse = response;
    m_loginAccepted = true;
    m_builder->setBearerToken(response.accessToken());
    // A new login replaces the old one's deadline. The explicit stop matters because
    // startExpiryTimer() can return without arming, which would leave the former timer running.
    m_expiryTimer.stop();
    startExpiryTimer();
}

bool WebCommunicator::isLoggedIn() const
{
    // With the margin of 600 seconds, a token that expires at 12:00 counts as logged in only
    // before 11:50.
    return m_loginAccepted
        && QDateTime::currentDateTime().addSecs(LoginExpiryMarginSeconds) < m_loginResponse.expires();
}

void WebCommunicator::startExpiryTimer()
{
    const QDateTime expires = m_loginResponse.expires();
    if (!expires.isValid())
        return;
    const qint64 interval = QDateTime::currentDateTime().addSecs(LoginExpiryMarginSeconds).msecsTo(expires);
    // A token already inside the margin gets no timer and hence no loginExpired signal;
    // isLoggedIn() is what tells the caller then.
    if (interval <= 0)
        return;
    // Longer than a timer can run: it is armed again when it fires.
    const int clamped = static_cast<int>(qMin<qint64>(interval, std::numeric_limits<int>::max()));
    // The int limit is 2147483647 ms, about 24.8 days. A token with 30 days (2592000000 ms) left
    // after the margin fires first at that limit, and timerEvent() arms the remaining 444516353
    // ms, about 5.1 days.
    m_expiryTimer.start(clamped, Qt::PreciseTimer, this);
}

void WebCommunicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_expiryTimer.timerId())
        return;
    // A QBasicTimer repeats until stopped, so without this the signal would come again after the
    // same interval.
    m_expiryTimer.stop();
    const qint64 remaining =
        QDateTime::currentDateTime().addSecs(LoginExpiryMarginSeconds).msecsTo(m_loginResponse.expires());
    // The remainder is measured anew against the wall clock, which covers both a clamped interval
    // and a clock set back meanwhile. One second or less counts as reached, so the signal may come
    // slightly before isLoggedIn() turns false.
    if (remaining > 1000) {
        startExpiryTimer();
        return;
    }
    emit loginExpired();
}

// ---- Web host

Check2StepAuthenticationRequestHandle *WebCommunicator::check2StepAuthentication(const QString &userName)
{
    m_builder->initializeRequest(true, Route::USER_2STEP_AUTH)
        .usingMethod(RequestMethodGet)
        .withParam(QStringLiteral("username"), userName);
    auto *handle = new Check2StepAuthenticationRequestHandle;
    handle->setReply(m_networkManager->get(*m_builder));
    return handle;
}

LoginRequestHandle *WebCommunicator::requestToken(const QString &userName, const QString &password)
{
    return sendTokenRequest({QStringLiteral("grant_type=password"), QStringLiteral("keepInMind=true"),
                             formField("username=%1", userName), formField("password=%1", password)});
}

LoginRequestHandle *WebCommunicator::requestToken(const QString &userName, const QString &password,
                                                  const QString &twoFactorCode)
{
    return sendTokenRequest({QStringLiteral("grant_type=password"), QStringLiteral("keepInMind=true"),
                             formField("username=%1", userName), formField("password=%1", password),
                             formField("twoFactorAuthenticationCode=%1", twoFactorCode)});
}

// Expects each field already encoded, since the "&" put between them here is the only separator
// the form has.
LoginRequestHandle *WebCommunicator::sendTokenRequest(const QStringList &fields)
{
    m_builder->initializeRequest(true, Route::LOGIN)
        .withUserAgentHeader()
        .withContentTypeHeader(QByteArray(FormContentType));
    auto *handle = new LoginRequestHandle;
    handle->setReply(m_networkManager->put(*m_builder, fields.join(QLatin1Char('&')).toUtf8()));
    return handle;
}

bool WebCommunicator::requestClientCredentials()
{
    m_builder->initializeWebRequest(Route::PROJECT_COMPANY_QUELTO_SERVICE).usingMethod(RequestMethodGet).withAuthHeader();
    auto *handle = new ClientCredentialsRequestHandle;
    // Connected before the wait, so a failure that comes up during it is also announced through
    // this object's errorOccurred.
    connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->get(*m_builder));
    // Blocks for at most CredentialsTimeoutMs; the result is copied out of the handle before the
    // handle is given up.
    const ClientCredentialsResponse response = handle->waitForResponse(CredentialsTimeoutMs);
    handle->deleteLater();

    // Requests to a base that is not https would carry the signature in the clear.
    const QUrl base(response.url(), QUrl::StrictMode);
    // A successful reply alone is not enough: an empty id or key, or a base without a host, is
    // refused as well. Nothing is stored until this holds, so a failed call leaves earlier
    // credentials usable.
    const bool usable = response.isSuccess() && !response.clientId().isEmpty() && !response.secretKey().isEmpty()
        && base.isValid() && base.scheme() == QLatin1String("https") && !base.host().isEmpty();
    if (!usable) {
        // A reply that succeeded but held unusable values has no error of its own, so it is logged
        // as ErrorServer.
        CLogger::logMessage(CLogger::LogLevelError, QLatin1String(Category),
                            QStringLiteral("The storage-service credentials could not be fetched, error %1.")
                                .arg(response.isSuccess() ? int(ErrorServer) : int(response.error())));
        return false;
    }
    m_builder->setClientData(response.clientId(), response.secretKey());
    QString serviceUrl = response.url();
    if (!serviceUrl.endsWith(QLatin1Char('/')))
        serviceUrl.append(QLatin1Char('/'));
    m_builder->setQueltoServiceUrl(serviceUrl);
    return true;
}

UserProjectsRequestHandle *WebCommunicator::requestUserProjects()
{
    // The page size is set this high so that the projects come in one answer; no further page is
    // requested here.
    m_builder->initializeWebRequest(Route::PROJECT).withParam(QStringLiteral("pageSize"), QStringLiteral("1000000")).withAuthHeader();
    auto *handle = new UserProjectsRequestHandle;
    handle->setReply(m_networkManager->get(*m_builder));
    return handle;
}

UploadProjectsStatusHandle *WebCommunicator::requestUploadProjectsStatus(const QList<QString> &projectIds)
{
    m_builder->initializeRequest(true, Route::UPLOAD_STATUS)
        .withUserAgentHeader()
        .withContentTypeHeader(QByteArray(JsonContentType))
        .withAuthHeader();
    QJsonArray ids;
    for (const QString &id : projectIds)
        ids.append(id);
    // Two ids give {"Projects": ["id1", "id2"]}; an empty list is still sent, with an empty array.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("Projects"), ids}}).toJson();
    auto *handle = new UploadProjectsStatusHandle;
    handle->setReply(m_networkManager->post(*m_builder, body));
    return handle;
}

ResetPasswordRequestHandle *WebCommunicator::requestPasswordReset(const QString &userName)
{
    m_builder->initializeWebRequest(Route::ACCOUNT_RESET_PASSWORD);
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::RESET_PASSWORD, Xml::NAMESPACE_ACCOUNT_API)
                                .addElement(Xml::USER_NAME, userName.toUtf8())
                                .generate();
    // It deletes itself once answered; parented so that it also goes when no answer ever comes.
    auto *handle = new ResetPasswordRequestHandle(this);
    handle->setReply(m_networkManager->post(*m_builder, body));
    return handle;
}

BeginUploadProjectRequestHandle *WebCommunicator::beginUploadProject(const QString &projectId,
                                                                     const QString &projectName,
                                                                     const QDateTime &creationDate)
{
    m_builder->initializeWebRequest(Route::PROJECT_UPLOAD_INIT).withAuthHeader();
    // The date's fields are sent as they are, marked as UTC.
    QDateTime creationUtc = creationDate;
    // Changes only the label, not the clock time: 14:30 local is sent as 14:30Z. Converting with
    // toUTC() would shift the hours instead.
    creationUtc.setTimeSpec(Qt::UTC);
    // The company id and e-mail come from the stored login reply, so setLoginResponse() must have
    // run before.
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::INIT_UPLOAD_REQUEST, Xml::NAMESPACE_WEB)
                                .addElement(Xml::COMPANY_ID, m_loginResponse.userCompanyId().toUtf8())
                                .addElement(Xml::CREATION_DATE, creationUtc.toString(Qt::ISODate).toUtf8())
                                .addElement(Xml::EMAIL, m_loginResponse.userName().toUtf8())
                                .addElement(Xml::HAS_PERMISSIONS_TO_OVERRIDE_ALL_PROJECTS, QByteArrayLiteral("true"))
                                .addElement(Xml::PROJECT_ID, projectId.toUtf8())
                                .addElement(Xml::PROJECT_NAME, projectName.toUtf8())
                                .generate();
    auto *handle = new BeginUploadProjectRequestHandle;
    connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->post(*m_builder, body));
    return handle;
}

Error WebCommunicator::waitForPlainRequest(const QNetworkRequest &request, const QByteArray &body, int msec, bool wired)
{
    auto *handle = new RequestHandle;
    // The error is returned either way; wired only decides whether it is also emitted as
    // errorOccurred. Finishing an upload is wired, cancelling one is not.
    if (wired)
        connect(handle, &RequestHandle::errorOccurred, this, &WebCommunicator::errorOccurred);
    handle->setReply(m_networkManager->post(request, body));
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    handle->waitForReply(msec, &error);
    // Deleted from the event loop rather than at once, as the handle may still be in the middle of
    // delivering its signals.
    handle->deleteLater();
    return Response::errorFromNetworkError(error);
}

Error WebCommunicator::finishUploadProject(const QString &projectId, int importType)
{
    // Built on a copy: calls that run during the wait use the shared builder.
    NetworkRequestBuilder builder = *m_builder;
    builder.initializeWebRequest(Route::PROJECT_UPLOAD_UPLOADED).withAuthHeader();
    // A number that is neither of the two special import types gives a pair of empty texts here.
    const QPair<QByteArray, QByteArray> importElement = importTypeToXmlElement(static_cast<ImportType>(importType));
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::FINISH_UPLOAD_REQUEST, Xml::NAMESPACE_WEB)
                                .addElement(importElement.first, importElement.second)
                                .addElement(Xml::PROJECT_ID, projectId.toUtf8())
                                .generate();
    return waitForPlainRequest(builder, body, UploadFinishedTimeoutMs, true);
}

Error WebCommunicator::cancelUploadProject(const QString &projectId)
{
    // A copy for the same reason as in finishUploadProject: the wait below may let other calls
    // refill the shared builder.
    NetworkRequestBuilder builder = *m_builder;
    builder.initializeWebRequest(Route::PROJECT_UPLOAD_CANCEL).withAuthHeader();
    const QByteArray body = NetworkRequestBodyBuilder()
                                .startElement(Xml::CANCEL_UPLOAD_REQUEST, Xml::NAMESPACE_WEB)
                                .addElement(Xml::PROJECT_ID, projectId.toUtf8())
                                .generate();
    return waitForPlainRequest(builder, body, UploadCancelledTimeoutMs, false);
}

QNetworkRequest WebCommunicator::webDocumentRequest(const QString &route)
{
    m_builder->initializeRequest(true, route)
        .usingMethod(RequestMethodGet)
        .withUserAgentHeader()
        .withAcceptHeader(QStringLiteral("application/xml"))
        .withAuthHeader();
    // Returned by value, as a plain request cut from the builder, so later calls can refill the
    // builder without touching it.
    return *m_builder;
}

QNetworkReply *WebCommunicator::getWebDocument(const QString &route)
{
    return m_networkManager->get(webDocumentRequest(route));
}

// Outside texts become single path segments: a "/", "?" or "#" in them cannot change the target.
QNetworkReply *WebCommunicator::getPeerscopeProjectData(const QString &projectId)
{
    return getWebDocument(Route::PROJECT + QLatin1Char('/') + segment(projectId) + QLatin1String("/Peerscope"));
}

QNetworkReply *WebCommunicator::getPeerscopeSurveyData(const QString &projectId)
{
    return getWebDocument(Route::PROJECT + QLatin1Char('/') + segment(projectId) + QLatin1String("/Peerscope/Surveys"));
}

QNetworkReply *WebCommunicator::getPeerscopeManholeData(const QString &projectId)
{
    return getWebDocument(Route::PROJECT + QLatin1Char('/') + segment(projectId) + QLatin1String("/Peerscope/Manholes"));
}

SingleProjectFileDownloadRequestHandle *WebCommunicator::requestSingleMediaLink(const QString &projectId,
                                                                                const QString &fileName)
{
    auto *handle = new SingleProjectFileDownloadRequestHandle;
    handle->setReply(getWebDocument(Route::PROJECT + QLatin1Char('/') + segment(projectId)
                                    + QLatin1String("/Peerscope/Media/") + segment(fileName)
                                    + QLatin1String("/Download")));
    return handle;
}

SingleProjectFileDownloadRequestHandle *WebCommunicator::requestAllMediaLinks(const QString &projectId)
{
    auto *handle = new SingleProjectFileDownloadRequestHandle;
    handle->setReply(getWebDocument(Route::PROJECT + QLatin1Char('/') + segment(projectId)
                                    + QLatin1String("/Peerscope/Media/Download")));
    return handle;
}

QNetworkReply *WebCommunicator::getUrl(const QString &url)
{
    const QUrl link(url, QUrl::TolerantMode);
    if (link.scheme() != QLatin1String("https") || link.host().isEmpty()) {
        // The link comes from the server; the query may hold an access key, so only scheme and host are logged.
        CLogger::logMessage(CLogger::LogLevelError, QLatin1String(Category),
                            QStringLiteral("Refused to fetch a link that is not https: ") + link.scheme()
                                + QStringLiteral("://") + link.host());
        // A reply is returned instead of null, so callers handle a refused link on the same path
        // as a failed download.
        return new RefusedReply(link, m_networkManager);
    }
    // Made from scratch, not from the builder, so the bearer token does not go to the link's host.
    QNetworkRequest request(link);
    // Redirects are not followed, since their target would not have passed the https test above. A
    // 302 therefore comes back as the final answer, without a network error, and
    // hasSuccessStatus() is what rejects it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return m_networkManager->get(request);
}

} // namespace Web
} // namespace Quelto
