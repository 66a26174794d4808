#include "abstractappsink.h"

namespace Ryn {
namespace GStreamer {

CAbstractAppSink::CAbstractAppSink(QObject *parent)
    : QObject(parent)
{
}

// The owner stops its pipeline or attaches no element before deleting the object; the element
// may already be gone here, so it is not touched.
CAbstractAppSink::~CAbstractAppSink() = default;

GstAppSink *CAbstractAppSink::appSinkElement() const
{
    return m_appSinkElement;
}

void CAbstractAppSink::notifyEndOfStream()
{
}

void CAbstractAppSink::setAppSinkElement(GstAppSink *element)
{
    if (m_appSinkElement) {
        GstAppSinkCallbacks none = {};
        gst_app_sink_set_callbacks(m_appSinkElement, &none, nullptr, nullptr);
    }
    m_appSinkElement = element;
    if (m_appSinkElement) {
        GstAppSinkCallbacks callbacks = {};
        callbacks.eos = &CAbstractAppSink::callbackEOS;
        callbacks.new_preroll = &CAbstractAppSink::callbackNewPreroll;
        callbacks.new_sample = &CAbstractAppSink::callbackNewSample;
        gst_app_sink_set_callbacks(m_appSinkElement, &callbacks, this, nullptr);
    }
}

void CAbstractAppSink::callbackEOS(GstAppSink *, void *userData)
{
    static_cast<CAbstractAppSink *>(userData)->notifyEndOfStream();
}

GstFlowReturn CAbstractAppSink::callbackNewPreroll(GstAppSink *, void *userData)
{
    return static_cast<CAbstractAppSink *>(userData)->newPreroll();
}

GstFlowReturn CAbstractAppSink::callbackNewSample(GstAppSink *, void *userData)
{
    return static_cast<CAbstractAppSink *>(userData)->newSample();
}

} // namespace GStreamer
} // namespace Ryn
