/*
 * Carries one network request from its reply to a typed response. setReply takes a reply and
 * connects it; when it finishes, onReplyFinished reads the body, lets takeOutcome judge how it
 * ended, and either re-sends the request or passes the text to the virtual handleReply, where the
 * subclasses parse it and emit their signal. waitForReply offers the same result to a blocking
 * caller by running an event loop, in which those slots still run. The steps share m_reply, m_body
 * and m_lastError, so takeOutcome must come before anything that decides on a retry or logs.
 */
#include "requesthandle.h"

#include "logger.h"
#include "stallwatch.h"
#include "webcommunicator.h"

#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QTimer>

namespace Quelto {
namespace Web {

using Logging::CLogger;

namespace {

// The network error goes in before the parse: setNetworkError overwrites both error and success
// flag, and would wipe out anything a parser had recorded there.
template<typename ResponseType>
ResponseType parsedResponse(const QString &reply, QNetworkReply::NetworkError error)
{
    ResponseType response;
    response.setNetworkError(error);
    response.parse(reply);
    return response;
}

// Serves the warning in retry, which handles PUT, POST and GET itself; those would come out as
// Unknown here.
QString operationName(QNetworkAccessManager::Operation operation)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return QStringLiteral("Head");
    case QNetworkAccessManager::DeleteOperation:
        return QStringLiteral("Delete");
    case QNetworkAccessManager::CustomOperation:
        return QStringLiteral("Custom");
    default:
        return QStringLiteral("Unknown");
    }
}

} // namespace

RequestHandle::RequestHandle(QObject *parent)
    : QObject(parent)
{
}

RequestHandle::~RequestHandle() = default;

// The search for the zero byte is limited to the body's size, so a body without one is taken
// whole. The five bytes a, b, 0, c, d give "ab".
QString RequestHandle::replyText(const QByteArray &body)
{
    return QString::fromUtf8(body.constData(), qstrnlen(body.constData(), static_cast<uint>(body.size())));
}

// The body is kept here because a QNetworkReply gives back its request and operation but not the
// data that was sent.
void RequestHandle::enableRetry(QNetworkAccessManager *manager, const QByteArray &body)
{
    m_retryEnabled = true;
    m_manager = manager;
    m_retryBody = body;
}

// With MaxRetries at 5, counts 0 to 4 pass, so a request that keeps failing goes out six times at
// most: once at first and five times again.
bool RequestHandle::shouldRetry() const
{
    if (!m_retryEnabled || m_retryCount >= MaxRetries || !m_reply)
        return false;
    // A request that has been quiet as long as a transfer may be is not tried again.
    if (const Transfer::StallWatch *watch = Transfer::StallWatch::of(m_reply); watch && watch->isExhausted())
        return false;
    // A cancelled request is not wanted any more, and a missing resource or a refused login would
    // get the same answer again. NoError would fall under default, but resentAfterFailure has
    // ruled it out before asking.
    switch (m_lastError) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
        return false;
    default:
        return true;
    }
}

// metaObject is virtual, so the log shows the class of the actual handle, not this base.
QString RequestHandle::logCategory() const
{
    return QString::fromLatin1(metaObject()->className());
}

// Aborting makes the reply emit finished, so a reply connected by setReply still passes through
// onReplyFinished and gets its outcome reported.
void RequestHandle::abortReply()
{
    if (m_reply)
        m_reply->abort();
}

void RequestHandle::releaseReply()
{
    if (!m_reply)
        return;
    // Cuts only the connections to this handle. A loop in waitForReply that listens to the same
    // reply still hears it finish.
    disconnect(m_reply, nullptr, this, nullptr);
    // Deletion is put off because this often runs inside the reply's own finished signal, where
    // deleting the sender at once would crash.
    m_reply->deleteLater();
    m_reply = nullptr;
}

void RequestHandle::reportErrorLater(Error error)
{
    // Raised while the creator has not connected yet: delivered from the event loop instead.
    QMetaObject::invokeMethod(this, [this, error] { emit errorOccurred(error); }, Qt::QueuedConnection);
}

// The reply held so far is let go first, even when the new one is null. Never pass the reply
// already held: it would be kept while scheduled for deletion.
bool RequestHandle::adoptReply(QNetworkReply *reply)
{
    releaseReply();
    m_reply = reply;
    // takeOutcome compares this count with the size announced for the new reply, so bytes of an
    // earlier attempt must not count.
    m_replyBytes = 0;
    if (!reply)
        return false;
    reply->setParent(this);
    return true;
}

void RequestHandle::takeOutcome(QNetworkReply *finished)
{
    m_lastError = WebCommunicator::replyError(finished);
    // When the time-out is not the reply's own error, its errorString would describe something
    // else, so a text is supplied.
    m_lastErrorText = m_lastError == QNetworkReply::TimeoutError && finished->error() != m_lastError
                          ? QStringLiteral("No data for too long")
                          : finished->errorString();
    if (m_lastError != QNetworkReply::NoError)
        return;
    // Qt may end a reply whose connection closed early without an error: a body shorter than announced
    // is a dropped connection.
    const qint64 announced = WebCommunicator::announcedBodySize(finished);
    // A negative size means that none was announced, and the check is skipped. With 1000 bytes
    // announced and 700 received, the outcome becomes RemoteHostClosedError, which shouldRetry
    // lets through.
    if (announced >= 0 && m_replyBytes < announced) {
        m_lastError = QNetworkReply::RemoteHostClosedError;
        m_lastErrorText = QStringLiteral("Connection closed after %1 of %2 bytes").arg(m_replyBytes).arg(announced);
    }
}

// Expects takeOutcome to have run for this reply. The failure is logged before the decision, so
// attempts that are re-sent show up in the log too.
bool RequestHandle::resentAfterFailure(QNetworkReply *finished)
{
    if (m_lastError == QNetworkReply::NoError)
        return false;
    logNetworkError();
    if (!shouldRetry())
        return false;
    retry();
    // A re-send that could not be made leaves the failed reply in place, so the failure still gets its answer.
    return m_reply != finished;
}

void RequestHandle::setReply(QNetworkReply *reply)
{
    if (!adoptReply(reply))
        return;
    connect(reply, &QNetworkReply::finished, this, &RequestHandle::onReplyFinished);
    connect(reply, &QNetworkReply::uploadProgress, this, &RequestHandle::onReplyUploadProgress);
}

void RequestHandle::onReplyFinished()
{
    // Kept in a local because both retry and handleReply may put another reply into m_reply.
    QNetworkReply *finished = m_reply;
    // Ignores a finished signal from any reply but the current one, and a direct call, for which
    // sender is null.
    if (!finished || sender() != finished)
        return;
    // An aborted reply is closed and holds nothing.
    m_body = finished->isOpen() ? finished->readAll() : QByteArray();
    m_replyBytes = m_body.size();
    takeOutcome(finished);
    if (resentAfterFailure(finished))
        return;
    handleReply(replyText(m_body), m_lastError);
    // A slot reached through handleReply may have given the handle a new reply, which must not be
    // released here.
    if (m_reply == finished)
        releaseReply();
}

void RequestHandle::onReplyUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    onUploadProgress(bytesSent, bytesTotal);
}

void RequestHandle::retry()
{
    if (!m_reply)
        return;
    // Copied before setReply puts the new reply into m_reply.
    const QNetworkRequest request = m_reply->request();
    const QNetworkAccessManager::Operation operation = m_reply->operation();
    // Counted before the attempt, so one that fails for want of a manager uses up a retry as well.
    ++m_retryCount;
    if (!m_manager) {
        CLogger::logMessage(CLogger::LogLevelWarning, logCategory(),
                            QStringLiteral("Retry mechanism has no network access manager."));
        return;
    }
    // The re-send may wait only for what is left of the time the transfer may be quiet.
    const QPointer<Transfer::StallWatch> previousWatch = Transfer::StallWatch::of(m_reply);
    const QPointer<QNetworkReply> previous = m_reply;
    // The request goes again unchanged: the same Date, message token and signature.
    switch (operation) {
    case QNetworkAccessManager::PutOperation:
        // setReply is virtual, so a subclass that overrides it also gets the replies of re-sent
        // requests.
        setReply(m_manager->put(request, m_retryBody));
        break;
    case QNetworkAccessManager::PostOperation:
        setReply(m_manager->post(request, m_retryBody));
        break;
    case QNetworkAccessManager::GetOperation:
        setReply(m_manager->get(request));
        break;
    // m_reply stays as it is, by which resentAfterFailure sees that nothing went out.
    default:
        CLogger::logMessage(CLogger::LogLevelWarning, logCategory(),
                            QStringLiteral("Retry mechanism doesn't support ") + operationName(operation)
                                + QStringLiteral(" operation."));
        break;
    }
    // There is nothing to carry over when no new reply was made or the old one had no watch.
    if (m_reply && m_reply != previous && previousWatch) {
        if (Transfer::StallWatch *watch = Transfer::StallWatch::of(m_reply))
            watch->continueFrom(*previousWatch);
    }
}

void RequestHandle::logNetworkError()
{
    if (m_lastError == QNetworkReply::OperationCanceledError || m_lastError == QNetworkReply::AuthenticationRequiredError)
        return;
    // A code without a name in the enum gives a null key, which ends up as an empty text in the
    // message.
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_lastError);
    CLogger::logMessage(CLogger::LogLevelError, logCategory(),
                        QStringLiteral("Network Error: \"") + QLatin1String(key) + QStringLiteral("\" occured.\n Message: \n")
                            + m_lastErrorText);
}

// Does nothing here, so a plain RequestHandle reports no result; subclasses override it.
void RequestHandle::handleReply(const QString &, QNetworkReply::NetworkError)
{
}

void RequestHandle::onUploadProgress(qint64, qint64)
{
}

QString RequestHandle::waitForReply(int msec, QNetworkReply::NetworkError *error)
{
    if (error)
        *error = QNetworkReply::NoError;
    // Without a running reply the last recorded outcome is returned at once. Before any request
    // was made, that is an empty text with NoError.
    if (!m_reply || m_reply->isFinished()) {
        if (error)
            *error = m_lastError;
        return replyText(m_body);
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The slot below writes this by reference. Its connection is bound to the loop and ends with
    // it, so a reply that finishes after a time-out cannot reach a dead local.
    bool answered = false;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Connected after onReplyFinished, which has therefore run when the loop ends.
    connect(m_reply, &QNetworkReply::finished, &loop, [&loop, &answered] {
        answered = true;
        loop.quit();
    });
    timer.start(msec);
    // Other events of the thread are handled during this call, so no slot they run may delete the
    // handle: its members are read afterwards.
    loop.exec();
    if (!answered) {
        // The time is up, or the thread is ending and took its loops down: no answer either way.
        if (error)
            *error = timer.isActive() ? QNetworkReply::OperationCanceledError : QNetworkReply::TimeoutError;
        return QString();
    }
    // A failed reply reports its own error; only the body would not tell it apart from a good one.
    if (error)
        *error = m_lastError;
    const QString text = replyText(m_body);
    releaseReply();
    return text;
}

// Runs from onReplyFinished once no re-send went out, so a listener hears of the final outcome and
// not of each failed attempt.
void LoginRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<LoginResponse>(reply, error));
}

void Check2StepAuthenticationRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<Check2StepAuthenticationResponse>(reply, error));
}

void ClientCredentialsRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<ClientCredentialsResponse>(reply, error));
}

// If handleReply ran during the wait, requestFinished was emitted as well; the response returned
// here is a second one, parsed from the same text.
ClientCredentialsResponse ClientCredentialsRequestHandle::waitForResponse(int msec, QNetworkReply::NetworkError *error)
{
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    const QString text = waitForReply(msec, &networkError);
    if (error)
        *error = networkError;
    return parsedResponse<ClientCredentialsResponse>(text, networkError);
}

void ResetPasswordRequestHandle::handleReply(const QString &, QNetworkReply::NetworkError error)
{
    ResetPasswordResponse response;
    response.setNetworkError(error);
    emit requestFinished(response);
    // Deferred, because onReplyFinished still reads m_reply after this method returns.
    deleteLater();
}

void UserProjectsRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    const UserProjectsResponse response = parsedResponse<UserProjectsResponse>(reply, error);
    // Passes the error of the parsed response, so one that the parser set reaches the listener
    // too.
    emit requestFinished(response, response.error());
}

void UploadProjectsStatusHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<UploadProjectsStatusResponse>(reply, error));
}

void SingleProjectFileDownloadRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<SingleProjectFileDownloadResponse>(reply, error));
}

void BeginUploadProjectRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<BeginUploadProjectResponse>(reply, error));
}

BeginUploadProjectResponse BeginUploadProjectRequestHandle::waitForResponse(int msec)
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QString text = waitForReply(msec, &error);
    return parsedResponse<BeginUploadProjectResponse>(text, error);
}

void BucketCreateRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<BucketCreateResponse>(reply, error));
}

// After a time-out the response is built from an empty text and TimeoutError, so isSuccess is
// false and error gives ErrorTimeOut.
BucketCreateResponse BucketCreateRequestHandle::waitForResponse(int msec)
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QString text = waitForReply(msec, &error);
    return parsedResponse<BucketCreateResponse>(text, error);
}

void BucketGetRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<BucketGetResponse>(reply, error));
}

// Check isSuccess before bucketExists: a wait that timed out also leaves bucketExists false.
BucketGetResponse BucketGetRequestHandle::waitForResponse(int msec)
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QString text = waitForReply(msec, &error);
    return parsedResponse<BucketGetResponse>(text, error);
}

void ListFilesFromLocationsRequestHandle::handleReply(const QString &reply, QNetworkReply::NetworkError error)
{
    emit requestFinished(parsedResponse<ListOfFilesFromLocationResponse>(reply, error));
}

} // namespace Web
} // namespace Quelto
