#include "videoplayer.h"

#include "gstvideosurfacesink.h"
#include "videorenderer.h"

#include "communication/peeraddress.h"
#include "logger.h"
#include "multimedia/photofile.h"
#include "messages/errorcode.h"

#include <gst/player/player.h>

#include <QMutex>
#include <QMutexLocker>

using Ryn::GStreamer::CGstVideoSurfaceSink;
using Ryn::GStreamer::CVideoRenderer;
using Ryn::MultimediaTypes;
using Ryn::Multimedia::writePhotoFile;
using Quelto::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");

// Playback errors share the multimedia category with the streaming errors, from 0x20 on.
constexpr quint32 PlaybackErrorCodeBase = 0x20;

// How long a start may take before it counts as failed. A demuxer that gives up at once can
// leave the pipeline waiting without an error; a file on the tablet starts in well under a
// second, one on the camera comes over the WLAN.
constexpr int LocalStartTimeoutMs = 15000;
constexpr int RemoteStartTimeoutMs = 45000;

} // namespace

QString videoPlaybackErrorMessage(int error)
{
    if (error != MultimediaTypes::PlaybackErrorInternal)
        return QString();
    return appendErrorCode(translatedErrorMessage(QStringLiteral("MsgVideoPlaybackError"),
                                                  QStringLiteral("The video cannot be played.\nThe file may be damaged, "
                                                                 "incomplete or of a format this tablet cannot play.")),
                           ErrorCategoryStreaming, PlaybackErrorCodeBase + quint32(error));
}

// What the player's own thread reaches: the objects to post to, cleared under the lock before
// they go, so that a handler running while the player is torn down posts nothing.
struct CVideoPlayer::Link
{
    QMutex mutex;
    CVideoPlayer *player = nullptr;
    CGstVideoSurfaceSink *sink = nullptr;

    static void onDurationChanged(GstPlayer *, guint64 duration, gpointer data)
    {
        auto *link = static_cast<Link *>(data);
        QMutexLocker locker(&link->mutex);
        if (link->player)
            QMetaObject::invokeMethod(link->player, "setDuration", Qt::QueuedConnection,
                                      Q_ARG(qlonglong, millisecondsFromPlayerTime(duration)));
    }

    static void onPositionUpdated(GstPlayer *, guint64 position, gpointer data)
    {
        if (!GST_CLOCK_TIME_IS_VALID(position))
            return;
        auto *link = static_cast<Link *>(data);
        QMutexLocker locker(&link->mutex);
        if (link->player)
            QMetaObject::invokeMethod(link->player, "setPosition", Qt::QueuedConnection,
                                      Q_ARG(qlonglong, millisecondsFromPlayerTime(position)));
    }

    // A seek while paused moves no clock: the player tells the new place only here.
    static void onSeekDone(GstPlayer *, guint64 position, gpointer data)
    {
        onPositionUpdated(nullptr, position, data);
    }

    static void onError(GstPlayer *, GError *error, gpointer data)
    {
        // One line in the log: the player's message names the element and the demuxer's words.
        const QString cause = error ? QStringLiteral("%1 (%2 %3)")
                                          .arg(QString::fromUtf8(error->message).simplified(),
                                               QString::fromUtf8(g_quark_to_string(error->domain)))
                                          .arg(error->code)
                                    : QStringLiteral("unknown");
        auto *link = static_cast<Link *>(data);
        QMutexLocker locker(&link->mutex);
        if (link->player)
            QMetaObject::invokeMethod(link->player, "onPlaybackFailed", Qt::QueuedConnection, Q_ARG(QString, cause));
    }

    static void onStateChanged(GstPlayer *, GstPlayerState state, gpointer data)
    {
        const MultimediaTypes::PlaybackState mapped = stateFromPlayerState(int(state));
        auto *link = static_cast<Link *>(data);
        QMutexLocker locker(&link->mutex);
        if (!link->player)
            return;
        QMetaObject::invokeMethod(link->player, "setState", Qt::QueuedConnection,
                                  Q_ARG(Ryn::MultimediaTypes::PlaybackState, mapped));
        // A stopped player shows nothing: the sink forgets its last frame.
        if (mapped == MultimediaTypes::PlaybackStopped && link->sink)
            QMetaObject::invokeMethod(link->sink, "reset", Qt::QueuedConnection);
    }
};

qlonglong CVideoPlayer::millisecondsFromPlayerTime(quint64 nanoseconds)
{
    // "None" (all bits set) is a duration the player does not know yet.
    if (nanoseconds == quint64(GST_CLOCK_TIME_NONE))
        return 0;
    return qlonglong(nanoseconds / 1000000u);
}

MultimediaTypes::PlaybackState CVideoPlayer::stateFromPlayerState(int playerState)
{
    switch (playerState) {
    case GST_PLAYER_STATE_BUFFERING:
        return MultimediaTypes::PlaybackBuffering;
    case GST_PLAYER_STATE_PAUSED:
        return MultimediaTypes::PlaybackPaused;
    case GST_PLAYER_STATE_PLAYING:
        return MultimediaTypes::PlaybackRunning;
    default:
        return MultimediaTypes::PlaybackStopped;
    }
}

CVideoPlayer::CVideoPlayer()
{
    static const int stateType =
        qRegisterMetaType<Ryn::MultimediaTypes::PlaybackState>("Ryn::MultimediaTypes::PlaybackState");
    static const int errorType =
        qRegisterMetaType<Ryn::MultimediaTypes::PlaybackError>("Ryn::MultimediaTypes::PlaybackError");
    Q_UNUSED(stateType)
    Q_UNUSED(errorType)

    m_sink = new CGstVideoSurfaceSink;
    m_sink->setSyncToClock(true);

    m_link = new Link;
    m_link->player = this;
    m_link->sink = m_sink;

    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, &CVideoPlayer::onStartTimedOut);
    connect(m_sink, &CGstVideoSurfaceSink::imageCaptured, this, &CVideoPlayer::onImageCaptured);
    connect(m_sink, &CGstVideoSurfaceSink::imageCaptureFailed, this, &CVideoPlayer::onImageCaptureFailed);
}

bool CVideoPlayer::createPlayer()
{
    // Made with the first source: the player's thread, its pipeline and the playback plug-ins are of
    // no use to a program that never plays a video.
    if (m_player || m_playerFailed)
        return m_player != nullptr;
    m_renderer = new CVideoRenderer;
    m_sink->setAppSinkElement(m_renderer->videoSink() ? GST_APP_SINK(m_renderer->videoSink()) : nullptr);
    // No dispatcher: the player signals on its own thread, and the handlers only post.
    m_player = gst_player_new(m_renderer->renderer(), nullptr);
    if (!m_player) {
        m_playerFailed = true;
        return false;
    }
    gst_player_set_audio_track_enabled(m_player, FALSE);
    gst_player_set_subtitle_track_enabled(m_player, FALSE);
    g_signal_connect(m_player, "state-changed", G_CALLBACK(&Link::onStateChanged), m_link);
    g_signal_connect(m_player, "position-updated", G_CALLBACK(&Link::onPositionUpdated), m_link);
    g_signal_connect(m_player, "duration-changed", G_CALLBACK(&Link::onDurationChanged), m_link);
    g_signal_connect(m_player, "seek-done", G_CALLBACK(&Link::onSeekDone), m_link);
    g_signal_connect(m_player, "error", G_CALLBACK(&Link::onError), m_link);
    return true;
}

CVideoPlayer::~CVideoPlayer()
{
    {
        QMutexLocker locker(&m_link->mutex);
        m_link->player = nullptr;
        m_link->sink = nullptr;
    }
    if (m_player) {
        g_signal_handlers_disconnect_by_data(m_player, m_link);
        gst_player_stop(m_player);
        // The player stops on its own thread, later: the pipeline's streaming threads must end here
        // and now, before the sink they hand samples to goes.
        if (GstElement *pipeline = gst_player_get_pipeline(m_player)) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
        // Ends the player's thread: no handler runs after this.
        g_object_unref(m_player);
        m_player = nullptr;
    }
    delete m_link;
    delete m_renderer;
    delete m_sink;
}

QObject *CVideoPlayer::videoSurfaceSink() const
{
    return m_sink;
}

void CVideoPlayer::setSourceUrl(const QUrl &url)
{
    if (url == m_sourceUrl)
        return;
    m_sourceUrl = url;
    m_failureReported = false;
    m_startTimer.stop();
    emit sourceUrlChanged();
    if (m_position != 0) {
        m_position = 0;
        emit positionChanged(0);
    }
    if (m_duration != 0) {
        m_duration = 0;
        emit durationChanged();
    }
    if (!m_player && (url.isEmpty() || !createPlayer()))
        return;
    // A camera's file is fetched from the address the peer map gives for the camera's.
    const QUrl fetched = url.isEmpty() || url.isLocalFile() ? url : Ryn::Communication::CPeerAddress::resolveUrl(url);
    const QByteArray uri = fetched.toEncoded(QUrl::FullyEncoded);
    gst_player_set_uri(m_player, uri.isEmpty() ? nullptr : uri.constData());
}

void CVideoPlayer::setState(Ryn::MultimediaTypes::PlaybackState state)
{
    if (state == MultimediaTypes::PlaybackRunning || state == MultimediaTypes::PlaybackPaused)
        m_startTimer.stop();
    // The player also starts again by itself (a second play() while the first start failed).
    else if (state == MultimediaTypes::PlaybackBuffering && !m_startTimer.isActive())
        m_startTimer.start(m_sourceUrl.isLocalFile() ? LocalStartTimeoutMs : RemoteStartTimeoutMs);
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void CVideoPlayer::setPosition(qlonglong position)
{
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged(position);
}

void CVideoPlayer::setDuration(qlonglong duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged();
}

void CVideoPlayer::play()
{
    if (m_player && !m_sourceUrl.isEmpty()) {
        m_failureReported = false;
        if (m_state != MultimediaTypes::PlaybackRunning)
            m_startTimer.start(m_sourceUrl.isLocalFile() ? LocalStartTimeoutMs : RemoteStartTimeoutMs);
        gst_player_play(m_player);
    }
}

void CVideoPlayer::stop()
{
    m_startTimer.stop();
    if (m_player && !m_sourceUrl.isEmpty())
        gst_player_stop(m_player);
}

void CVideoPlayer::pause()
{
    if (m_player && !m_sourceUrl.isEmpty())
        gst_player_pause(m_player);
}

void CVideoPlayer::seek(qlonglong position)
{
    if (!m_player || m_sourceUrl.isEmpty() || position < 0)
        return;
    gst_player_seek(m_player, GstClockTime(position) * GST_MSECOND);
    // Paused, the player reports no position until the seek is done; the time and the slider
    // show the new place at once instead of the old one.
    if (m_state == MultimediaTypes::PlaybackPaused)
        setPosition(m_duration > 0 ? qMin(position, m_duration) : position);
}

void CVideoPlayer::onPlaybackFailed(const QString &cause)
{
    CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, QStringLiteral("Video playback failed: %1: %2"),
                        {m_sourceUrl.toString(QUrl::RemoveUserInfo), cause});
    m_startTimer.stop();
    // The player may leave its state at buffering after giving up: shown as stopped, so that
    // Play starts it again rather than pausing it.
    setState(MultimediaTypes::PlaybackStopped);
    // It may give up more than once on one start (preroll, then play): told once.
    if (m_failureReported)
        return;
    m_failureReported = true;
    emit errorOccurred(MultimediaTypes::PlaybackErrorInternal);
}

void CVideoPlayer::onStartTimedOut()
{
    // A stuck start holds its pipeline: stopped, the next Play starts afresh.
    if (m_player)
        gst_player_stop(m_player);
    onPlaybackFailed(QStringLiteral("it did not start within %1 s").arg(m_startTimer.interval() / 1000));
}

void CVideoPlayer::captureImage(const QString &fileName)
{
    if (m_state != MultimediaTypes::PlaybackRunning && m_state != MultimediaTypes::PlaybackPaused)
        return;
    if (!m_pendingCaptureFileName.isEmpty() || fileName.isEmpty())
        return;
    m_pendingCaptureFileName = fileName;
    m_sink->captureImage();
}

void CVideoPlayer::cancelImageCapture()
{
    m_sink->cancelImageCapture();
}

void CVideoPlayer::onImageCaptured(QImage image)
{
    const QString fileName = m_pendingCaptureFileName;
    if (fileName.isEmpty())
        return;
    // Written as the live Photo writes: whole or not at all, a full storage told apart.
    const MultimediaTypes::StreamingError written =
        writePhotoFile(image, fileName, m_imageOutputFormat == MultimediaTypes::ImageOutputFormatJPEG);
    m_pendingCaptureFileName.clear();
    if (written == MultimediaTypes::StreamingErrorNone)
        emit imageCaptured(fileName);
    else
        emit errorOccurred(written == MultimediaTypes::StreamingErrorImageCaptureStorageFull
                               ? MultimediaTypes::PlaybackErrorImageCaptureStorageFull
                               : MultimediaTypes::PlaybackErrorImageCaptureFileAccess);
}

void CVideoPlayer::onImageCaptureFailed()
{
    if (m_pendingCaptureFileName.isEmpty())
        return;
    emit errorOccurred(MultimediaTypes::PlaybackErrorImageCaptureInternal);
    m_pendingCaptureFileName.clear();
}
