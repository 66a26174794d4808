/*
 * Runs queries and configuration changes as a chain of HTTP replies, timers and streamer signals,
 * with m_phase choosing how the next event is read. A query asks for the board information and
 * then the settings, both in PhaseIdle. A change moves through written, reading back, waiting and
 * waiting for the stream, then returns to idle. The network manager exists only during the HTTP
 * part, while the in-progress flag covers a change up to its end. Subclasses supply the requests
 * and parse the answers.
 */
#include "multimedia/encoderstreamconfiglogic.h"

#include "communication/peeraddress.h"
#include "core/librarylog.h"
#include "multimedia/rtspvideostreamerlogic.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>

namespace Ryn {
namespace Multimedia {

namespace {

// Links watch, which gives the timer this name, to the authentication handler, which finds it
// again by name among the reply's children.
const QString RequestLimitName = QStringLiteral("requestLimit");

// A local static is built on first use, so it is ready even if another static object's constructor
// asks for it. Each logic copies it when created, so later changes leave existing logics alone.
CEncoderStreamConfigTiming &defaultTimingStore()
{
    static CEncoderStreamConfigTiming timing;
    return timing;
}

} // namespace

void CEncoderStreamConfigLogic::setDefaultTiming(const Timing &timing)
{
    defaultTimingStore() = timing;
}

CEncoderStreamConfigLogic::Timing CEncoderStreamConfigLogic::defaultTiming()
{
    return defaultTimingStore();
}

CEncoderStreamConfigLogic::CEncoderStreamConfigLogic(CRTSPVideoStreamerLogic *streamerLogic, int restartDelayMs,
                                                     QObject *parent)
    : CAbstractVideoStreamConfigLogic(parent)
    , m_streamerLogic(streamerLogic)
    , m_timing(defaultTimingStore())
    , m_restartDelayMs(restartDelayMs)
{
    // Queued connections, such as those made by CVideoStreamConfig, need the type registered to
    // carry the error code.
    qRegisterMetaType<Ryn::MultimediaTypes::StreamConfigError>("Ryn::MultimediaTypes::StreamConfigError");
    connect(m_streamerLogic, &CRTSPVideoStreamerLogic::stateChanged, this,
            &CEncoderStreamConfigLogic::onStreamerStateChanged);
}

CEncoderStreamConfigLogic::~CEncoderStreamConfigLogic()
{
    stopTimers();
    if (m_manager) {
        m_manager->disconnect(this);
        m_manager->deleteLater();
        m_manager = nullptr;
    }
}

void CEncoderStreamConfigLogic::queryConfig()
{
    // Both checks are needed: a query has a manager but no change in progress, while a change
    // waiting for its stream is in progress but has no manager any more.
    if (configChangeInProgress() || m_manager)
        return;
    beginOperation();
    // Marks the next reply as board information; without it handleQueryReply would parse that
    // reply as settings.
    m_boardInfoPending = true;
    requestBoardInfo();
}

void CEncoderStreamConfigLogic::changeActiveConfig(MultimediaTypes::VideoConfig config)
{
    // Asking for the active configuration, or asking during another operation, is dropped without
    // an error signal.
    if (config == activeConfig() || configChangeInProgress() || m_manager)
        return;
    // Refused while the stream still runs: a configuration the board cannot take would leave it
    // stopped for nothing.
    if (!supportsConfigChange() || !canWrite(config)) {
        logInfo(QStringLiteral("Stream configuration refused"), {logKey(config)});
        emit errorOccurred(MultimediaTypes::StreamConfigErrorInvalidConfig);
        return;
    }
    // Set before the stop, so listeners told that the stream stopped can already see that a change
    // is the cause. onStreamerStateChanged ignores that stop, because the phase is not yet
    // PhaseWaitingForStream.
    setConfigChangeInProgress(true);
    m_streamerLogic->stop();
    beginOperation();
    m_phase = PhaseWritten;
    requestWrite(config);
}

void CEncoderStreamConfigLogic::reset()
{
    // Cuts off a running operation without errorOccurred, and does not start the stream again if a
    // change had stopped it.
    setActiveConfig(MultimediaTypes::VideoConfigInvalid);
    setConfigChangeInProgress(false);
    stopTimers();
    m_phase = PhaseIdle;
    m_boardInfoPending = false;
    if (m_manager) {
        m_manager->disconnect(this);
        m_manager->deleteLater();
        m_manager = nullptr;
    }
}

MultimediaTypes::StreamConfigError CEncoderStreamConfigLogic::writeError(QNetworkReply *) const
{
    return MultimediaTypes::StreamConfigErrorTimeOut;
}

void CEncoderStreamConfigLogic::prepareOperation(QNetworkAccessManager *)
{
}

void CEncoderStreamConfigLogic::changeCompleted()
{
}

void CEncoderStreamConfigLogic::beginOperation()
{
    // A fresh manager for each operation carries over no cached logins or connections from the one
    // before.
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::finished, this, &CEncoderStreamConfigLogic::onReplyFinished);
    // A request behind HTTP authentication goes to the board once per login offered: the limit
    // holds for each round trip, not for all of them together, or a slow board could never
    // be reached.
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
            [](QNetworkReply *reply, QAuthenticator *) {
                if (auto *limit = reply->findChild<QTimer *>(RequestLimitName, Qt::FindDirectChildrenOnly))
                    limit->start();
            });
    // Slots run in the order of connection, so an authentication handler connected here runs after
    // the one above has restarted the limit.
    prepareOperation(m_manager);
}

void CEncoderStreamConfigLogic::endOperation()
{
    // After a query the phase is 0 and the flag becomes false. After a successful read-back the
    // phase is 3, so the flag stays true although the HTTP part is over.
    setConfigChangeInProgress(m_phase != PhaseIdle);
    if (m_manager) {
        // This can run inside the manager's own finished signal, so the manager is deleted later,
        // from the event loop. Disconnecting first keeps its remaining replies from reaching this
        // object.
        m_manager->disconnect(this);
        m_manager->deleteLater();
        m_manager = nullptr;
    }
}

QNetworkRequest CEncoderStreamConfigLogic::request(const QString &url) const
{
    QNetworkRequest request(Communication::CPeerAddress::resolveUrl(QUrl(url)));
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Caching is off in both directions, so the read-back after a write shows what the board
    // answers now and not a stored page.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

QNetworkReply *CEncoderStreamConfigLogic::watch(QNetworkReply *reply)
{
    // An unanswered request fails like a lost connection; the timer goes with the reply.
    auto *timer = new QTimer(reply);
    timer->setObjectName(RequestLimitName);
    timer->setSingleShot(true);
    // An aborted reply still finishes, with an error set, so a timeout takes the same path through
    // onReplyFinished as a network failure.
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(m_timing.requestTimeoutMs);
    return reply;
}

QNetworkReply *CEncoderStreamConfigLogic::get(const QString &url)
{
    return watch(m_manager->get(request(url)));
}

QNetworkReply *CEncoderStreamConfigLogic::put(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    QNetworkRequest put = request(url);
    put.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return watch(m_manager->put(put, body));
}

QNetworkReply *CEncoderStreamConfigLogic::post(const QString &url, const QByteArray &body,
                                               const QByteArray &contentType)
{
    QNetworkRequest post = request(url);
    post.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return watch(m_manager->post(post, body));
}

void CEncoderStreamConfigLogic::onReplyFinished(QNetworkReply *reply)
{
    // The reply is still in use by the caller of this slot, and the handlers below read its body
    // and error, so it is deleted later.
    reply->deleteLater();
    // Ignores a reply that does not belong to the current operation.
    if (!m_manager || reply->manager() != m_manager)
        return;
    switch (m_phase) {
    case PhaseIdle:
        handleQueryReply(reply);
        break;
    case PhaseWritten:
    case PhaseReadingBack:
        handleChangeReply(reply);
        break;
    default:
        endOperation();
        break;
    }
}

void CEncoderStreamConfigLogic::handleQueryReply(QNetworkReply *reply)
{
    const bool failed = reply->error() != QNetworkReply::NoError;
    if (m_boardInfoPending) {
        // Cleared before requestSettings, so the next reply is taken as the settings.
        m_boardInfoPending = false;
        if (failed) {
            logInfo(QStringLiteral("Encoding board did not answer"), {logKey(reply->error())});
            // The operation still counts as running during this signal, so queryConfig called
            // directly from a listener returns without effect.
            emit errorOccurred(MultimediaTypes::StreamConfigErrorTimeOut);
            endOperation();
        } else if (!readBoardInfo(reply->readAll())) {
            // A board that speaks none of our interfaces cannot be configured: the connection
            // attempt ends with an error instead of waiting for an answer that never comes.
            emit errorOccurred(MultimediaTypes::StreamConfigErrorInternal);
            endOperation();
        } else {
            // The operation stays open: the second request uses the same manager.
            requestSettings();
        }
        return;
    }
    if (failed) {
        logInfo(QStringLiteral("Encoding board did not answer"), {logKey(reply->error())});
        emit errorOccurred(MultimediaTypes::StreamConfigErrorTimeOut);
    } else {
        // Set before the success signal, so listeners can read the new configuration from
        // activeConfig.
        setActiveConfig(readSettings(reply->readAll()));
        emit configQuerySucceeded();
    }
    endOperation();
}

void CEncoderStreamConfigLogic::handleChangeReply(QNetworkReply *reply)
{
    const bool failed = reply->error() != QNetworkReply::NoError;
    if (m_phase == PhaseWritten) {
        if (failed) {
            logInfo(QStringLiteral("Encoding board did not take the configuration"), {logKey(reply->error())});
            failChange(writeError(reply));
            return;
        }
        // The phase moves on before the request, so its reply is handled as the read-back.
        m_phase = PhaseReadingBack;
        requestSettings();
        return;
    }
    if (failed) {
        logInfo(QStringLiteral("Encoding board did not answer"), {logKey(reply->error())});
        failChange(MultimediaTypes::StreamConfigErrorTimeOut);
        return;
    }
    // The configuration that the board reports becomes active, which need not be the one
    // requested.
    setActiveConfig(readSettings(reply->readAll()));
    emit configQuerySucceeded();
    // Must precede endOperation, which would otherwise clear the in-progress flag before the
    // stream is back.
    m_phase = PhaseWaiting;
    // A delay of -1 selects the board's own wait, while 0 counts as a given value and restarts the
    // stream as soon as the event loop gets to it.
    m_restartTimer.start(m_timing.restartDelayMs >= 0 ? m_timing.restartDelayMs : m_restartDelayMs, this);
    endOperation();
}

void CEncoderStreamConfigLogic::failChange(MultimediaTypes::StreamConfigError error)
{
    stopTimers();
    // The phase is reset first so that endOperation clears the in-progress flag. The error goes
    // out last, when a listener can already start a new operation.
    m_phase = PhaseIdle;
    endOperation();
    emit errorOccurred(error);
}

void CEncoderStreamConfigLogic::onStreamerStateChanged()
{
    if (m_phase != PhaseWaitingForStream)
        return;
    switch (m_streamerLogic->state()) {
    case MultimediaTypes::StreamingRunning:
        // Without this the limit would expire later for a change that has already succeeded.
        m_limitTimer.stop();
        m_phase = PhaseIdle;
        setConfigChangeInProgress(false);
        // Called last, with phase, flag and manager cleared, so an override can start a new
        // operation.
        changeCompleted();
        break;
    case MultimediaTypes::StreamingStopped:
        // The streamer gave up on the restarted stream.
        logInfo(QStringLiteral("Stream did not come back after the configuration change"));
        failChange(MultimediaTypes::StreamConfigErrorTimeOut);
        break;
    // Other states decide nothing; the limit timer bounds how long they may last.
    default:
        break;
    }
}

void CEncoderStreamConfigLogic::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_restartTimer.timerId()) {
        // A QBasicTimer repeats until stopped, so it is stopped here to fire once.
        m_restartTimer.stop();
        if (m_phase != PhaseWaiting)
            return;
        // Phase and limit are set before start, because the streamer may report its state during
        // that call and the handler acts only in this phase.
        m_phase = PhaseWaitingForStream;
        m_limitTimer.start(m_timing.restartLimitMs, this);
        m_streamerLogic->start();
    } else if (event->timerId() == m_limitTimer.timerId()) {
        m_limitTimer.stop();
        if (m_phase != PhaseWaitingForStream)
            return;
        logInfo(QStringLiteral("Stream did not come back after the configuration change"));
        // Going idle before the stream is stopped keeps onStreamerStateChanged from reporting the
        // same failure a second time.
        failChange(MultimediaTypes::StreamConfigErrorTimeOut);
        // A stream still trying is taken down, so the session sees it lost and deals with it.
        m_streamerLogic->stop();
    } else {
        CAbstractVideoStreamConfigLogic::timerEvent(event);
    }
}

void CEncoderStreamConfigLogic::stopTimers()
{
    // Stopping an inactive QBasicTimer does nothing, so this can be called in any phase.
    m_restartTimer.stop();
    m_limitTimer.stop();
}

} // namespace Multimedia
} // namespace Ryn
