#pragma once

#include "rynsystems_global.h"

#include <gst/gst.h>

namespace Ryn {
namespace GStreamer {

// Moves the time stamps of a recorded stream so that the file starts at 0 and a
// pause leaves no hole. Works on GStreamer nanoseconds; GST_CLOCK_TIME_NONE is "none".
class RYNSYSTEMS_EXPORT CTimeStampRebaser
{
public:
    void reset();

    // Re-bases both stamps in place. Returns whether the buffer is to be written:
    // false while paused and for stamps that would not increase.
    bool rebase(GstClockTime& presentationTime, GstClockTime& decodeTime);
    bool rebase(GstBuffer* buffer);

    void pause();
    void resume();

    bool isPaused() const { return m_mode == ModePaused; }

private:
    enum Mode { ModeNotStarted = 0, ModeRunning = 1, ModePaused = 2 };

    gint64 m_firstPresentationTime = -1;
    gint64 m_firstDecodeTime = -1;
    gint64 m_pausePresentationTime = -1;
    gint64 m_pauseDecodeTime = -1;
    gint64 m_lastPresentationTime = -1;
    gint64 m_lastDecodeTime = -1;
    gint64 m_presentationOffset = 0;
    gint64 m_decodeOffset = 0;
    Mode m_mode = ModeNotStarted;
    bool m_presentationTimeMissing = false;
    bool m_decodeTimeMissing = false;
};

} // namespace GStreamer
} // namespace Ryn
