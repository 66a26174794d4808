#pragma once

#include "abstractappsink.h"
#include "gstreamer/gstbufferprocessor.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>

#include <atomic>

namespace Ryn {
namespace GStreamer {

// App sink of the live stream's undecoded branch. Hands every H.264 access unit,
// from the first key frame on, to a buffer processor (the recorder).
class RYNSYSTEMS_EXPORT CGstBufferDistributionSink : public CAbstractAppSink
{
    Q_OBJECT

public:
    explicit CGstBufferDistributionSink(QObject* parent = nullptr);
    ~CGstBufferDistributionSink() override;

    // A new processor waits for a fresh key frame; null stops the distribution.
    void setBufferProcessor(IGstBufferProcessor* processor);
    IGstBufferProcessor* bufferProcessor() const { return m_bufferProcessor; }

    // Forgets the caps of the previous stream.
    void reset();
    // Caps of the first sample since the last reset, as GStreamer prints them, with the
    // terminating zero byte.
    QByteArray sampleCaps() const { return m_capsText; }

    void setAppSinkElement(GstAppSink* element) override;
    GstFlowReturn newPreroll() override;
    GstFlowReturn newSample() override;

    // True when the access unit holds an SPS, a PPS and an IDR slice, in any order.
    // Only four-byte start codes count.
    static bool isKeyFrame(const quint8* data, qsizetype size);
    static bool isKeyFrame(GstSample* sample);

    // Takes over the reference of the GstSample behind pSample.
    Q_INVOKABLE void asyncNewSample(void* pSample, bool bIsCheckedIDRFrame);
    Q_INVOKABLE void asyncNewPreroll();

signals:
    void sampleReceived();

private:
    enum KeyFrameState { KeyFrameNoProcessor = 0, KeyFrameWaiting = 1, KeyFramePassing = 2 };

    QByteArray m_capsText;
    IGstBufferProcessor* m_bufferProcessor = nullptr;
    KeyFrameState m_keyFrameState = KeyFrameNoProcessor;
    std::atomic_bool m_checkNextSample{false};

    // Samples travelling in queued calls; released here if this object dies before they arrive.
    QMutex m_pendingMutex;
    QSet<GstSample*> m_pendingSamples;
};

} // namespace GStreamer
} // namespace Ryn
