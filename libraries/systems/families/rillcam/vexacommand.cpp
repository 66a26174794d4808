/*
 * Carries one camera command from request to result. start() sends a GET and keeps its reply; when
 * that finishes, the body is read, the result set and completion reported to the hook or by
 * finished(). abort() and refuse() reach the same report without reading a body. reset() drops the
 * reply and the result, so a hook that kept the command can start it again.
 */
#include "families/rillcam/vexacommand.h"

#include "communication/peeraddress.h"
#include "families/rillcam/vexaaccess.h"
#include "families/rillcam/vexareplies.h"
#include "logger.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Ryn {
namespace Communication {

namespace {

const QString LogCategory = QStringLiteral("RynSystemsLibrary");

} // namespace

CAbstractVexaCommand::CAbstractVexaCommand(Type type, QObject *parent)
    : QObject(parent)
    , m_type(type)
{
}

CAbstractVexaCommand::~CAbstractVexaCommand()
{
    releaseReply();
}

void CAbstractVexaCommand::reset()
{
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    releaseReply();
    m_result = None;
}

void CAbstractVexaCommand::attachReply(QNetworkReply *reply)
{
    // Queued, so the slot runs from the event loop and not inside the reply's own emission of
    // finished.
    connect(reply, &QNetworkReply::finished, this, &CAbstractVexaCommand::onNetworkReplyFinished,
            Qt::QueuedConnection);
}

void CAbstractVexaCommand::processReply(QNetworkReply *reply)
{
    QByteArray body;
    if (readBody(reply, &body))
        readReply(body);
    else
        setResult(NetworkError);
    reportCompletion();
}

void CAbstractVexaCommand::readReply(const QByteArray &body)
{
    setResult(vexaStatusResult(vexaReplyLines(body)));
}

void CAbstractVexaCommand::abort()
{
    // The result is set first because the hook may read it during the report below.
    m_result = Aborted;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // QNetworkReply::abort() itself emits finished; disconnecting first leaves the report
        // below as the only one.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        releaseReply();
    }
    reportCompletion();
}

void CAbstractVexaCommand::setReply(QNetworkReply *reply)
{
    m_reply = reply;
    if (reply)
        attachReply(reply);
}

void CAbstractVexaCommand::reportCompletion()
{
    if (m_hook && m_hook->commandCompleted(this))
        return;
    emit finished();
}

QByteArray CAbstractVexaCommand::typeKey(Type type)
{
    // valueToKey() gives null for a number outside the enumeration, which makes an empty array
    // here.
    return QByteArray(QMetaEnum::fromType<Type>().valueToKey(type));
}

QByteArray CAbstractVexaCommand::resultKey(Result result)
{
    return QByteArray(QMetaEnum::fromType<Result>().valueToKey(result));
}

void CAbstractVexaCommand::onNetworkReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    // A reply that is no longer ours (aborted or replaced) has nothing to say.
    if (!reply || reply != m_reply)
        return;
    processReply(reply);
    // The report inside processReply() may have reset or restarted the command. m_reply is then
    // null or a newer reply, which must not be cleared here; reset() has already released the old
    // one.
    if (m_reply == reply) {
        m_reply = nullptr;
        reply->deleteLater();
    }
}

QNetworkReply *CAbstractVexaCommand::sendGet(QNetworkAccessManager *manager, const QString &url, bool withCookies)
{
    QNetworkRequest request(CPeerAddress::resolveUrl(QUrl(url)));
    // Manual loading keeps the manager from adding cookies out of its jar.
    if (!withCookies)
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    return manager->get(request);
}

bool CAbstractVexaCommand::readBody(QNetworkReply *reply, QByteArray *body) const
{
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) {
        *body = reply->readAll();
        // A connection that broke off can end without an error but with a short body.
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // The sizes are compared only if a length was announced and the body was not encoded,
        // since a decompressed body differs from the announced length. With 120 bytes announced
        // and 80 read, the reply is rejected.
        if (!known || !reply->rawHeader(QByteArrayLiteral("Content-Encoding")).isEmpty() || announced == body->size())
            return true;
        Quelto::Logging::CLogger::logMessage(
            Quelto::Logging::CLogger::LogLevelWarning, LogCategory, QStringLiteral("Vexa reply incomplete:"),
            {typeKey(m_type), maskedVexaUrl(reply->url()), body->size(), announced});
        // Leaves the caller no partial body to read by mistake.
        body->clear();
        return false;
    }
    Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning, LogCategory,
                                         QStringLiteral("Vexa request failed:"),
                                         {typeKey(m_type), maskedVexaUrl(reply->url()), int(error)});
    return false;
}

void CAbstractVexaCommand::refuse(const QString &reason)
{
    Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning, LogCategory,
                                         QStringLiteral("Vexa command refused:"), {typeKey(m_type), reason});
    // Completion is reported before this call returns, so finished() can arrive while the caller
    // is still running.
    m_result = InternalError;
    reportCompletion();
}

void CAbstractVexaCommand::releaseReply()
{
    if (m_reply) {
        // Deletion waits for the event loop, because a hook may reset the command while this reply
        // is still being processed further up the stack.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void CAbstractGetCommand::start(QNetworkAccessManager *manager)
{
    // url() is asked at every start, so a repeated command builds its address anew.
    setReply(sendGet(manager, url()));
}

void CAbstractSetCommand::start(QNetworkAccessManager *manager)
{
    setReply(sendGet(manager, url()));
}


} // namespace Communication
} // namespace Ryn
