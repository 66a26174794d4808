/*
 * Registers a GObject type by hand that implements the player's video-renderer interface and
 * points back to the CVideoRenderer that created it. When a player asks for a sink,
 * createVideoSink() follows that pointer and returns the appsink made in the constructor. The
 * GObject is reference counted and can outlive its CVideoRenderer, so the back pointer is set
 * through the "renderer" property and cleared by the destructor.
 */
#include "videorenderer.h"

namespace Ryn {
namespace GStreamer {

namespace {

// GObject reserves property id 0, so the ids start at 1.
enum { PropRenderer = 1 };

struct QtVideoRenderer
{
    // Must stay the first member: GObject and interface pointers are cast straight to this struct
    // and have to share its address.
    GObject parent;
    CVideoRenderer *renderer;
};

struct QtVideoRendererClass
{
    GObjectClass parentClass;
};

gpointer parentClass = nullptr;

void setProperty(GObject *object, guint propertyId, const GValue *value, GParamSpec *spec)
{
    auto *self = reinterpret_cast<QtVideoRenderer *>(object);
    if (propertyId == PropRenderer)
        self->renderer = static_cast<CVideoRenderer *>(g_value_get_pointer(value));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, propertyId, spec);
}

void getProperty(GObject *object, guint propertyId, GValue *value, GParamSpec *spec)
{
    auto *self = reinterpret_cast<QtVideoRenderer *>(object);
    if (propertyId == PropRenderer)
        g_value_set_pointer(value, self->renderer);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, propertyId, spec);
}

// The renderer pointer is not owned, so there is nothing to free before the parent class finishes
// the object.
void finalize(GObject *object)
{
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

void classInit(gpointer klass, gpointer)
{
    parentClass = g_type_class_peek_parent(klass);
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = &setProperty;
    objectClass->get_property = &getProperty;
    objectClass->finalize = &finalize;
    // With G_PARAM_STATIC_STRINGS GLib keeps these string pointers instead of copying, so they
    // must be literals or live as long as the type.
    g_object_class_install_property(
        objectClass, PropRenderer,
        g_param_spec_pointer("renderer", "Qt Renderer", "",
                             static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
}

// GObject hands out zeroed instances, so renderer is null until the property is set.
void instanceInit(GTypeInstance *, gpointer)
{
}

GstElement *createVideoSink(GstPlayerVideoRenderer *iface, GstPlayer *)
{
    auto *self = reinterpret_cast<QtVideoRenderer *>(iface);
    // Null once the CVideoRenderer is gone, or when it has no appsink.
    return self->renderer ? self->renderer->videoSink() : nullptr;
}

void interfaceInit(gpointer iface, gpointer)
{
    static_cast<GstPlayerVideoRendererInterface *>(iface)->create_video_sink = &createVideoSink;
}

} // namespace

GType CVideoRenderer::rendererType()
{
    static gsize type = 0;
    // One thread registers the type while others wait here. The interface is added before
    // g_once_init_leave() publishes the type, so no caller gets one without it.
    if (g_once_init_enter(&type)) {
        GTypeInfo info = {};
        info.class_size = sizeof(QtVideoRendererClass);
        info.class_init = &classInit;
        info.instance_size = sizeof(QtVideoRenderer);
        info.instance_init = &instanceInit;
        const GType newType = g_type_register_static(G_TYPE_OBJECT, "GstPlayerQtVideoRenderer", &info, GTypeFlags(0));
        GInterfaceInfo interfaceInfo = {};
        interfaceInfo.interface_init = &interfaceInit;
        g_type_add_interface_static(newType, GST_TYPE_PLAYER_VIDEO_RENDERER, &interfaceInfo);
        g_once_init_leave(&type, newType);
    }
    return static_cast<GType>(type);
}

CVideoRenderer::CVideoRenderer()
{
    // Setting the property during construction means that the object already points here before
    // renderer() can hand it out.
    m_renderer = static_cast<GObject *>(g_object_new(rendererType(), "renderer", this, nullptr));
    m_videoSink = gst_element_factory_make("appsink", nullptr);
    // Own a plain reference; the player's playbin adds its own when it installs the sink, so the
    // sink is released whether or not a player ever used it.
    if (m_videoSink)
        gst_object_ref_sink(m_videoSink);
}

CVideoRenderer::~CVideoRenderer()
{
    if (m_renderer) {
        // A player still holding the renderer object must not reach this deleted object.
        g_object_set(m_renderer, "renderer", nullptr, nullptr);
        g_object_unref(m_renderer);
    }
    if (m_videoSink)
        gst_object_unref(m_videoSink);
}

GstPlayerVideoRenderer *CVideoRenderer::renderer() const
{
    return m_renderer ? GST_PLAYER_VIDEO_RENDERER(g_object_ref(m_renderer)) : nullptr;
}

GstElement *CVideoRenderer::videoSink() const
{
    return m_videoSink;
}

} // namespace GStreamer
} // namespace Ryn
