#pragma once

#include "gstreamer/abstractpipeline.h"
#include "gstreamer/gstbufferprocessor.h"
#include "gstreamer/timestamprebaser.h"

#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <atomic>

namespace Ryn {
namespace GStreamer {

// Writes the live stream's H.264 access units into an MP4 file without re-encoding:
// appsrc ! h264parse ! mp4mux ! filesink.
//
// The muxer writes the file in fragments of about a second, each with its own index, and the file
// is flushed to disk about once a second, so a file cut off by a crash, kill or power loss still
// plays up to its last second or so. Once the recording ends normally the muxer rewrites the index
// for the whole file, which then is an ordinary, unfragmented MP4.
//
// processBuffer runs on the live stream's streaming thread; every other operation on the thread the
// object lives on.
class RYNSYSTEMS_EXPORT CH264VideoRecordingPipeline : public CAbstractPipeline, public IGstBufferProcessor
{
    Q_OBJECT

public:
    explicit CH264VideoRecordingPipeline(QObject* parent = nullptr);
    ~CH264VideoRecordingPipeline() override;

    void asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage) override;
    void asyncNotifyEndOfStream() override;
    void asyncNotifyStateChanged(int newState) override;
    bool prepare(GstState state) override;

    // Any thread.
    void processBuffer(GstBuffer* buffer) override;

    void setCaps(const QByteArray& caps);
    QString fileName() const { return m_fileName; }

    void startRecording(const QString& fileName);
    // Sends end of stream so the muxer completes the file; the pipeline then goes to NULL.
    void finishRecording();
    // For tear-down: completes the file and waits, at most timeoutMs, until the muxer is done.
    void finishRecordingAndWait(int timeoutMs);
    void pauseRecording();
    // The file continues at the next key frame; until it comes, the stream counts as paused.
    void resumeRecording();

    // Whether any access unit went into the file.
    bool hasRecordedData() const { return m_recordedBuffers.load() > 0; }
    // Whether the muxer completed the file: its end of stream reached the file sink.
    bool reachedEndOfStream() const { return m_endOfStreamAtSink.load(); }
    // Ends a recording that holds no picture: the pipeline goes to NULL at once and the file it
    // had created is removed. Reports nothing.
    void discardRecording();

    // True when the access unit holds an IDR slice, with three- or four-byte start codes.
    static bool containsIdrSlice(const quint8* data, qsizetype size);
    static bool containsIdrSlice(GstBuffer* buffer);

private:
    void build();
    // Stops taking buffers; after it returns, processBuffer pushes nothing more.
    void stopAccepting();
    static GstPadProbeReturn onFileSinkEvent(GstPad* pad, GstPadProbeInfo* info, gpointer userData);
    static GstPadProbeReturn onFileSinkData(GstPad* pad, GstPadProbeInfo* info, gpointer userData);

    QString m_fileName;
    QByteArray m_caps;
    CTimeStampRebaser m_rebaser;
    // Owned by the pipeline bin.
    GstElement* m_appSrc = nullptr;
    GstElement* m_videoParser = nullptr;
    GstElement* m_muxer = nullptr;
    GstElement* m_fileSink = nullptr;
    // Guards what processBuffer uses on the streaming thread: the re-baser, the flags and the source.
    QMutex m_bufferMutex;
    // From a successful request for PLAYING until the pipeline goes back to NULL.
    bool m_accepting = false;
    bool m_endOfStreamSent = false;
    bool m_resumeAtKeyFrame = false;
    std::atomic<qint64> m_recordedBuffers{0};
    // Streaming thread only: when the file sink was last asked to flush to disk.
    GstClockTime m_lastDiskSync = GST_CLOCK_TIME_NONE;
    std::atomic_bool m_endOfStreamAtSink{false};
    QSemaphore m_endOfStreamReached;
};

} // namespace GStreamer
} // namespace Ryn
