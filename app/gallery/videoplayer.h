#pragma once

#include "multimedia/multimediatypes.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

typedef struct _GstPlayer GstPlayer;

// The translated message for a Ryn::MultimediaTypes::PlaybackError of a video that does not play,
// with its error code (category 1, 0x20 + error); empty for the errors of a frame capture.
QString videoPlaybackErrorMessage(int error);

namespace Ryn {
namespace GStreamer {
class CGstVideoSurfaceSink;
class CVideoRenderer;
} // namespace GStreamer
} // namespace Ryn

// The program's one player of local video files: GStreamer's player renders through the video
// renderer into a surface sink that QML's VideoOutput shows. State, position and duration follow
// what the player reports (from its own thread, posted to this object); a source it cannot play is
// logged and reported as PlaybackErrorInternal; the frame on screen can be saved as a picture.
class CVideoPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::MultimediaTypes::PlaybackState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QObject *videoSurfaceSink READ videoSurfaceSink CONSTANT)
    Q_PROPERTY(qlonglong position READ position NOTIFY positionChanged)
    Q_PROPERTY(qlonglong duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QUrl sourceUrl READ sourceUrl WRITE setSourceUrl NOTIFY sourceUrlChanged)

public:
    // GStreamer must be initialised.
    CVideoPlayer();
    ~CVideoPlayer() override;

    Ryn::MultimediaTypes::PlaybackState state() const { return m_state; }
    QObject *videoSurfaceSink() const;
    Ryn::GStreamer::CGstVideoSurfaceSink *surfaceSink() const { return m_sink; }
    qlonglong position() const { return m_position; }
    qlonglong duration() const { return m_duration; }
    QUrl sourceUrl() const { return m_sourceUrl; }
    void setSourceUrl(const QUrl &url);

    Ryn::MultimediaTypes::ImageOutputFormat imageOutputFormat() const { return m_imageOutputFormat; }
    void setImageOutputFormat(Ryn::MultimediaTypes::ImageOutputFormat format) { m_imageOutputFormat = format; }

    Q_INVOKABLE void setState(Ryn::MultimediaTypes::PlaybackState state);
    Q_INVOKABLE void setPosition(qlonglong position);
    Q_INVOKABLE void setDuration(qlonglong duration);
    // Nothing while no source is set.
    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void pause();
    // Milliseconds.
    Q_INVOKABLE void seek(qlonglong position);
    // Saves the frame on screen while playing or paused, one capture at a time; answered by
    // imageCaptured or errorOccurred.
    Q_INVOKABLE void captureImage(const QString &fileName);
    Q_INVOKABLE void cancelImageCapture();

    // The player's values as this object keeps them: nanoseconds to milliseconds ("none" is 0),
    // and the player's state numbers.
    static qlonglong millisecondsFromPlayerTime(quint64 nanoseconds);
    static Ryn::MultimediaTypes::PlaybackState stateFromPlayerState(int playerState);

signals:
    void stateChanged();
    void positionChanged(qlonglong position);
    void durationChanged();
    void sourceUrlChanged();
    void imageCaptured(QString fileName);
    void errorOccurred(Ryn::MultimediaTypes::PlaybackError errorCode);

public slots:
    void onImageCaptured(QImage image);
    void onImageCaptureFailed();

private slots:
    // The player gave up on the source: logged with the cause, then errorOccurred.
    void onPlaybackFailed(const QString &cause);
    void onStartTimedOut();

private:
    struct Link;

    // The player with its renderer, once; false when GStreamer cannot make one.
    bool createPlayer();

    QUrl m_sourceUrl;
    QString m_pendingCaptureFileName;
    GstPlayer *m_player = nullptr;
    Ryn::GStreamer::CGstVideoSurfaceSink *m_sink = nullptr;
    Ryn::GStreamer::CVideoRenderer *m_renderer = nullptr;
    Link *m_link = nullptr;
    qlonglong m_duration = 0;
    qlonglong m_position = 0;
    // gst_player_new gave nothing: not tried again.
    bool m_playerFailed = false;
    // Set by the first failure after a start, so one start is told once.
    bool m_failureReported = false;
    // From play() until the player plays or pauses: a start that never gets there is a failure.
    QTimer m_startTimer;
    Ryn::MultimediaTypes::ImageOutputFormat m_imageOutputFormat = Ryn::MultimediaTypes::ImageOutputFormatPNG;
    Ryn::MultimediaTypes::PlaybackState m_state = Ryn::MultimediaTypes::PlaybackStopped;
};
