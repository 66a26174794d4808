// Walks the key-frame scan over arbitrary stream bytes, then drives the recording's time-stamp
// re-baser with the same bytes read as steadily increasing stream times, some missing, mixed with
// pauses and resumes: every buffer it keeps must carry valid decode times that keep increasing.

#include "gstreamer/gstbufferdistributionsink.h"
#include "gstreamer/timestamprebaser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ryn::GStreamer::CGstBufferDistributionSink::isKeyFrame(data, static_cast<qsizetype>(size));

    Ryn::GStreamer::CTimeStampRebaser rebaser;
    GstClockTime pts = 1000 * GST_SECOND;
    GstClockTime dts = 1000 * GST_SECOND;
    GstClockTime lastKeptDts = GST_CLOCK_TIME_NONE;
    // No reordering: presentation follows decoding at a fixed distance.
    const GstClockTime presentationDelay = size > 0 ? data[0] * GST_MSECOND : 0;
    for (size_t i = 0; i + 2 <= size; i += 2) {
        const uint8_t op = data[i];
        if (op == 0xfe) {
            rebaser.pause();
            continue;
        }
        if (op == 0xff) {
            rebaser.resume();
            continue;
        }
        dts += 1 + data[i + 1] * GST_MSECOND;
        pts = dts + presentationDelay;
        // Some buffers come without one or both times, as parts of an access unit do.
        GstClockTime p = (op & 1) ? GST_CLOCK_TIME_NONE : pts;
        GstClockTime d = (op & 2) ? GST_CLOCK_TIME_NONE : dts;
        if (!rebaser.rebase(p, d))
            continue;
        if (!GST_CLOCK_TIME_IS_VALID(p) || !GST_CLOCK_TIME_IS_VALID(d))
            abort();
        if (GST_CLOCK_TIME_IS_VALID(lastKeptDts) && d <= lastKeptDts)
            abort();
        lastKeptDts = d;
    }
    return 0;
}
