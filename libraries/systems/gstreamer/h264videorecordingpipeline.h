#pragma once

#include "gstreamer/abstractpipeline.h"
#include "gstreamer/gstbufferprocessor.h"
#include "gstreamer/timestamprebaser.h"

#include <QByteArray>
#include <QSemaphore>
#include <QString>

#include <atomic>

namespace Ryn {
namespace GStreamer {

// Writes the live stream's H.264 access units into an MP4 file without re-encoding:
// appsrc ! h264parse ! mp4mux ! filesink.
class RYNSYSTEMS_EXPORT CH264VideoRecordingPipeline : public CAbstractPipeline, public IGstBufferProcessor
{
    Q_OBJECT

public:
    explicit CH264VideoRecordingPipeline(QObject* parent = nullptr);
    ~CH264VideoRecordingPipeline() override;

    void asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage) override;
    void asyncNotifyEndOfStream() override;
    bool prepare(GstState state) override;

    void processBuffer(GstBuffer* buffer) override;

    void setCaps(const QByteArray& caps);
    QString fileName() const { return m_fileName; }

    void startRecording(const QString& fileName);
    // Sends end of stream so the muxer completes the file; the pipeline then goes to NULL.
    void finishRecording();
    // For tear-down: completes the file and waits, at most timeoutMs, until the muxer is done.
    void finishRecordingAndWait(int timeoutMs);
    void pauseRecording();
    void resumeRecording();

private:
    void build();
    static GstPadProbeReturn onFileSinkEvent(GstPad* pad, GstPadProbeInfo* info, gpointer userData);

    QString m_fileName;
    QByteArray m_caps;
    CTimeStampRebaser m_rebaser;
    // Owned by the pipeline bin.
    GstElement* m_appSrc = nullptr;
    GstElement* m_videoParser = nullptr;
    GstElement* m_muxer = nullptr;
    GstElement* m_fileSink = nullptr;
    bool m_endOfStreamSent = false;
    std::atomic_bool m_endOfStreamAtSink{false};
    QSemaphore m_endOfStreamReached;
};

} // namespace GStreamer
} // namespace Ryn
