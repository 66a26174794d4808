#include "gstreamer/timestamprebaser.h"

namespace Ryn {
namespace GStreamer {

namespace {

// -1 stands for "none" inside the re-baser; valid GStreamer times fit into 63 bits.
constexpr gint64 kNone = -1;

gint64 fromClockTime(GstClockTime time)
{
    return GST_CLOCK_TIME_IS_VALID(time) ? static_cast<gint64>(time) : kNone;
}

GstClockTime toClockTime(gint64 time)
{
    return time < 0 ? GST_CLOCK_TIME_NONE : static_cast<GstClockTime>(time);
}

gint64 rebased(gint64 time, gint64 offset, gint64 first)
{
    if (time == kNone || first == kNone)
        return kNone;
    const gint64 result = time - offset - first;
    // Earlier than the first written buffer: marked invalid so the buffer is refused.
    return result < 0 ? -2 : result;
}

} // namespace

void CTimeStampRebaser::reset()
{
    *this = CTimeStampRebaser();
}

bool CTimeStampRebaser::rebase(GstClockTime& presentationTime, GstClockTime& decodeTime)
{
    const gint64 pts = fromClockTime(presentationTime);
    const gint64 dts = fromClockTime(decodeTime);
    if (m_mode == ModeNotStarted) {
        // A buffer without any time cannot anchor the recording's time line; had it
        // become the first one, every later buffer would be refused.
        if (pts == kNone && dts == kNone)
            return false;
        m_firstPresentationTime = pts;
        m_firstDecodeTime = dts;
        m_presentationTimeMissing = pts == kNone;
        m_decodeTimeMissing = dts == kNone;
        m_mode = ModeRunning;
    }

    gint64 p = rebased(pts, m_presentationOffset, m_firstPresentationTime);
    gint64 d = rebased(dts, m_decodeOffset, m_firstDecodeTime);
    if (m_presentationTimeMissing)
        p = d;
    else if (m_decodeTimeMissing)
        d = p;

    presentationTime = toClockTime(p);
    decodeTime = toClockTime(d);

    if (m_mode == ModePaused && m_pausePresentationTime == kNone && m_pauseDecodeTime == kNone) {
        m_pausePresentationTime = p;
        m_pauseDecodeTime = d;
    }

    if (d < 0 || p < 0 || d == m_lastDecodeTime || p == m_lastPresentationTime)
        return false;
    m_lastDecodeTime = d;
    m_lastPresentationTime = p;
    return m_mode == ModeRunning;
}

bool CTimeStampRebaser::rebase(GstBuffer* buffer)
{
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    GstClockTime dts = GST_BUFFER_DTS(buffer);
    const bool keep = rebase(pts, dts);
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = dts;
    return keep;
}

void CTimeStampRebaser::pause()
{
    if (m_mode == ModeRunning)
        m_mode = ModePaused;
}

void CTimeStampRebaser::resume()
{
    if (m_mode != ModePaused)
        return;
    m_mode = ModeRunning;
    // Only when buffers arrived during the pause is there a span to cut out; without one,
    // the stamps simply continue and stay increasing.
    if (m_pauseDecodeTime >= 0 && m_lastDecodeTime >= 0) {
        const gint64 delta = m_lastDecodeTime - m_pauseDecodeTime;
        m_decodeOffset += delta;
        m_lastDecodeTime -= delta;
    }
    if (m_pausePresentationTime >= 0 && m_lastPresentationTime >= 0) {
        const gint64 delta = m_lastPresentationTime - m_pausePresentationTime;
        m_presentationOffset += delta;
        m_lastPresentationTime -= delta;
    }
    m_pauseDecodeTime = kNone;
    m_pausePresentationTime = kNone;
}

} // namespace GStreamer
} // namespace Ryn
