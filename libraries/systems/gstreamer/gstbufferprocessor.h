#pragma once

#include "rynsystems_global.h"

#include <gst/gst.h>

namespace Ryn {
namespace GStreamer {

// Receiver of the live stream's undecoded H.264 access units.
class RYNSYSTEMS_EXPORT IGstBufferProcessor
{
public:
    virtual ~IGstBufferProcessor() = default;
    // Takes over the reference of the buffer it is given.
    virtual void processBuffer(GstBuffer* buffer) = 0;
};

} // namespace GStreamer
} // namespace Ryn
