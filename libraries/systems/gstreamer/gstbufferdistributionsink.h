#pragma once

#include "abstractappsink.h"
#include "gstreamer/gstbufferprocessor.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QMutex>

#include <atomic>

namespace Ryn {
namespace GStreamer {

// App sink of the live stream's undecoded branch. Hands every H.264 access unit, from the first
// key frame on, to a buffer processor (the recorder), on the streaming thread that delivers it:
// a recording costs the GUI thread nothing. The processor is called with the sink's lock held, so
// once setBufferProcessor has returned, the processor it replaced gets no further call.
class RYNSYSTEMS_EXPORT CGstBufferDistributionSink : public CAbstractAppSink
{
    Q_OBJECT

public:
    explicit CGstBufferDistributionSink(QObject* parent = nullptr);
    ~CGstBufferDistributionSink() override;

    // A new processor waits for a fresh key frame; null stops the distribution. Any thread.
    void setBufferProcessor(IGstBufferProcessor* processor);
    IGstBufferProcessor* bufferProcessor() const;

    // Forgets the caps of the previous stream.
    void reset();
    // Caps of the first sample since the last reset, as GStreamer prints them, with the
    // terminating zero byte.
    QByteArray sampleCaps() const;
    // The stream's caps as its pipeline saw them before any sample reached this sink; kept only
    // while no caps are known. Any thread.
    void noteStreamCaps(GstCaps* caps);

    void setAppSinkElement(GstAppSink* element) override;
    GstFlowReturn newPreroll() override;
    GstFlowReturn newSample() override;

    // True when the access unit holds an SPS, a PPS and an IDR slice, in any order.
    // Only four-byte start codes count.
    static bool isKeyFrame(const quint8* data, qsizetype size);
    static bool isKeyFrame(GstSample* sample);

    // Distributes one sample and takes over its reference; newSample calls it on the streaming
    // thread with the result of the key-frame test.
    Q_INVOKABLE void asyncNewSample(void* pSample, bool bIsCheckedIDRFrame);
    Q_INVOKABLE void asyncNewPreroll();

signals:
    // Every sample, passed on or not, on the thread that delivered it.
    void sampleReceived();

private:
    enum KeyFrameState { KeyFrameNoProcessor = 0, KeyFrameWaiting = 1, KeyFramePassing = 2 };

    void noteCapsLocked(GstCaps* caps);

    mutable QMutex m_mutex;
    QByteArray m_capsText;
    IGstBufferProcessor* m_bufferProcessor = nullptr;
    KeyFrameState m_keyFrameState = KeyFrameNoProcessor;
    std::atomic_bool m_checkNextSample{false};
};

} // namespace GStreamer
} // namespace Ryn
