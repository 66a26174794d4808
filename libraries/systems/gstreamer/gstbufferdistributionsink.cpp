/*
 * Feeds a recorder with H.264 access units straight from the streaming thread. newSample() pulls a
 * sample, tests it for a key frame while one is being sought, and asyncNewSample() passes a copy
 * of its buffer to the processor once a key frame has been found. One mutex guards the processor,
 * its key-frame state and the caps text; the flag that asks for the test is atomic, so it is read
 * without the lock.
 */
#include "gstreamer/gstbufferdistributionsink.h"

#include <gst/base/gstbasesink.h>

#include <QByteArrayMatcher>

namespace Ryn {
namespace GStreamer {

namespace {
const char kStartCode[] = {0, 0, 0, 1};
}

CGstBufferDistributionSink::CGstBufferDistributionSink(QObject* parent)
    : CAbstractAppSink(parent)
{
}

CGstBufferDistributionSink::~CGstBufferDistributionSink()
{
    // Done here, while this class's overrides still exist; in the base destructor a virtual call
    // would no longer reach them.
    setAppSinkElement(nullptr);
}

void CGstBufferDistributionSink::setBufferProcessor(IGstBufferProcessor* processor)
{
    QMutexLocker locker(&m_mutex);
    m_bufferProcessor = processor;
    // Setting the same processor again also returns to waiting, so its next data begins with a key
    // frame.
    m_keyFrameState = processor ? KeyFrameWaiting : KeyFrameNoProcessor;
    m_checkNextSample.store(processor != nullptr);
}

IGstBufferProcessor* CGstBufferDistributionSink::bufferProcessor() const
{
    QMutexLocker locker(&m_mutex);
    return m_bufferProcessor;
}

void CGstBufferDistributionSink::reset()
{
    QMutexLocker locker(&m_mutex);
    m_capsText.clear();
}

QByteArray CGstBufferDistributionSink::sampleCaps() const
{
    QMutexLocker locker(&m_mutex);
    return m_capsText;
}

void CGstBufferDistributionSink::noteStreamCaps(GstCaps* caps)
{
    QMutexLocker locker(&m_mutex);
    noteCapsLocked(caps);
}

void CGstBufferDistributionSink::noteCapsLocked(GstCaps* caps)
{
    // The first caps win until reset() empties the text.
    if (!m_capsText.isEmpty() || !caps)
        return;
    gchar* text = gst_caps_to_string(caps);
    // The length includes the zero byte: 20 characters give 21 bytes, so stored text is never
    // empty.
    m_capsText = QByteArray(text, static_cast<int>(qstrlen(text)) + 1);
    g_free(text);
}

void CGstBufferDistributionSink::setAppSinkElement(GstAppSink* element)
{
    CAbstractAppSink::setAppSinkElement(element);
    if (!element)
        return;
    // Without clock sync, samples arrive as soon as they are ready instead of at their display
    // time.
    gst_base_sink_set_sync(GST_BASE_SINK(element), FALSE);
    // "drop" stays off: no access unit of a recording may be lost.
    g_object_set(element, "enable-last-sample", FALSE, "max-buffers", 16u, "sync", FALSE, nullptr);
}

GstFlowReturn CGstBufferDistributionSink::newPreroll()
{
    return GST_FLOW_OK;
}

GstFlowReturn CGstBufferDistributionSink::newSample()
{
    GstAppSink* element = appSinkElement();
    GstSample* sample = element ? gst_app_sink_pull_sample(element) : nullptr;
    // A missing sample is no stream error; another return value could stop the flow upstream.
    if (!sample)
        return GST_FLOW_OK;
    bool isCheckedKeyFrame = false;
    if (m_checkNextSample.load()) {
        isCheckedKeyFrame = isKeyFrame(sample);
        // Only the first key frame after a processor was attached needs finding.
        if (isCheckedKeyFrame)
            m_checkNextSample.store(false);
    }
    asyncNewSample(sample, isCheckedKeyFrame);
    return GST_FLOW_OK;
}

void CGstBufferDistributionSink::asyncNewSample(void* pSample, bool bIsCheckedIDRFrame)
{
    auto* sample = static_cast<GstSample*>(pSample);
    {
        // The lock ends before sampleReceived is emitted, so a directly connected slot can call
        // sampleCaps() without deadlock.
        QMutexLocker locker(&m_mutex);
        noteCapsLocked(gst_sample_get_caps(sample));

        bool pass = false;
        switch (m_keyFrameState) {
        // Pictures before the first key frame cannot be decoded on their own: of P, P, IDR, P only
        // the last two are passed on.
        case KeyFrameWaiting:
            if (bIsCheckedIDRFrame) {
                m_keyFrameState = KeyFramePassing;
                pass = true;
            }
            break;
        case KeyFramePassing:
            pass = true;
            break;
        case KeyFrameNoProcessor:
            break;
        }

        if (pass && m_bufferProcessor) {
            // The copy has its own timestamps and flags but shares the picture memory, so the
            // processor can change them without touching the sample.
            if (GstBuffer* buffer = gst_sample_get_buffer(sample))
                m_bufferProcessor->processBuffer(gst_buffer_copy(buffer));
        }
    }
    gst_sample_unref(sample);
    emit sampleReceived();
}

void CGstBufferDistributionSink::asyncNewPreroll()
{
}

bool CGstBufferDistributionSink::isKeyFrame(const quint8* data, qsizetype size)
{
    // The length is given because the code itself contains zero bytes.
    static const QByteArrayMatcher matcher(QByteArray::fromRawData(kStartCode, 4));
    const char* bytes = reinterpret_cast<const char*>(data);
    bool sps = false;
    bool pps = false;
    bool idr = false;
    int from = 0;
    for (;;) {
        const int at = matcher.indexIn(bytes, static_cast<int>(size), from);
        // A start code needs a byte after it: with size 100 and a match at 96, there is no header
        // to read.
        if (at < 0 || at + 4 >= size)
            return false;
        // The low five bits are the NAL unit type: 0x67 gives 7, 0x68 gives 8 and 0x65 gives 5.
        switch (data[at + 4] & 0x1f) {
        case 7:
            sps = true;
            break;
        case 8:
            pps = true;
            break;
        case 5:
            idr = true;
            break;
        default:
            break;
        }
        if (sps && pps && idr)
            return true;
        from = at + 5;
    }
}

bool CGstBufferDistributionSink::isKeyFrame(GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return false;
    const bool result = isKeyFrame(map.data, static_cast<qsizetype>(map.size));
    gst_buffer_unmap(buffer, &map);
    return result;
}

} // namespace GStreamer
} // namespace Ryn
