#pragma once

#include <gst/gst.h>

namespace GvTest {

// Whether the plug-in that provides the element factory is loaded in this process.
inline bool elementPluginLoaded(const char *factoryName)
{
    GstElementFactory *factory = gst_element_factory_find(factoryName);
    if (!factory)
        return false;
    GstPlugin *plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
    const bool loaded = plugin && gst_plugin_is_loaded(plugin);
    if (plugin)
        gst_object_unref(plugin);
    gst_object_unref(factory);
    return loaded;
}

} // namespace GvTest
