#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "ryngstmultimedia_global.h"

#include <QObject>

namespace Ryn {
namespace GStreamer {

// Drives one appsink element that someone else's pipeline owns and turns its callbacks into
// virtual calls. The callbacks run on GStreamer's streaming thread; subclasses hand their work
// over to their own thread. The element is not owned and no reference is taken.
class RYNGSTMULTIMEDIA_EXPORT CAbstractAppSink : public QObject
{
    Q_OBJECT

public:
    explicit CAbstractAppSink(QObject *parent = nullptr);
    ~CAbstractAppSink() override;

    GstAppSink *appSinkElement() const;

    // Streaming thread: the element reached the end of its stream. Ignored by default.
    virtual void notifyEndOfStream();
    // Streaming thread: a preroll sample is waiting.
    virtual GstFlowReturn newPreroll() = 0;
    // Streaming thread: a sample is waiting to be pulled with gst_app_sink_pull_sample.
    virtual GstFlowReturn newSample() = 0;

    // Detaches from the previous element (its callbacks are cleared) and attaches to element,
    // if any. Call only while no stream flows through either element. Overrides call this first.
    virtual void setAppSinkElement(GstAppSink *element);

    static void callbackEOS(GstAppSink *element, void *userData);
    static GstFlowReturn callbackNewPreroll(GstAppSink *element, void *userData);
    static GstFlowReturn callbackNewSample(GstAppSink *element, void *userData);

private:
    GstAppSink *m_appSinkElement = nullptr;
};

} // namespace GStreamer
} // namespace Ryn
