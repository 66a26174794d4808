#pragma once

#include <gst/gst.h>
#include <gst/player/player.h>

#include "ryngstmultimedia_global.h"

namespace Ryn {
namespace GStreamer {

// Supplies the GStreamer player with its video sink: a GObject implementing the player's
// video-renderer interface (type "GstPlayerQtVideoRenderer") that hands out this object's appsink,
// which the owner attaches to a CGstVideoSurfaceSink.
class RYNGSTMULTIMEDIA_EXPORT CVideoRenderer
{
public:
    CVideoRenderer();
    ~CVideoRenderer();

    CVideoRenderer(const CVideoRenderer &) = delete;
    CVideoRenderer &operator=(const CVideoRenderer &) = delete;

    // A new reference to the renderer object, for gst_player_new, which takes it over.
    GstPlayerVideoRenderer *renderer() const;
    // The appsink, without a new reference; null when the appsink factory is missing.
    GstElement *videoSink() const;

    // The GObject type, registered once per process.
    static GType rendererType();

private:
    GObject *m_renderer = nullptr;
    GstElement *m_videoSink = nullptr;
};

} // namespace GStreamer
} // namespace Ryn
