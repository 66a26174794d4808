#include <gst/gst.h>

#include "gstmultimedialibrary.h"

namespace Ryn {
namespace GStreamer {

bool CGstMultimediaLibrary::initialize(int *argc, char ***argv)
{
    gst_init(argc, argv);
    return true;
}

void CGstMultimediaLibrary::finalize()
{
    // gst_deinit would forbid any later re-initialisation in this process; leave GStreamer up.
}

void CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(bool alwaysUseSoftwareDecoding)
{
    GstPluginFeature *feature = gst_registry_lookup_feature(gst_registry_get(), "avdec_h264");
    if (!feature)
        return;
    gst_plugin_feature_set_rank(feature, alwaysUseSoftwareDecoding ? SoftwareDecoderPreferredRank
                                                                   : SoftwareDecoderFallbackRank);
    gst_object_unref(feature);
}

} // namespace GStreamer
} // namespace Ryn
