#pragma once

#include "rynsystems_global.h"

#include <QObject>
#include <QString>

#include <gst/gst.h>

namespace Ryn {
namespace GStreamer {

// Base of the systems library's GStreamer pipelines. Bus messages arrive on
// GStreamer's threads and are re-posted to this object's thread as queued calls
// of the asyncNotify* invokables, so everything else runs on the owner's thread.
class RYNSYSTEMS_EXPORT CAbstractPipeline : public QObject
{
    Q_OBJECT

public:
    explicit CAbstractPipeline(QObject* parent = nullptr);
    // Brings the pipeline to NULL before releasing it, so no streaming thread outlives this object.
    ~CAbstractPipeline() override;

    Q_INVOKABLE virtual void asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage);
    Q_INVOKABLE virtual void asyncNotifyStateChanged(int newState);
    Q_INVOKABLE virtual void asyncNotifyEndOfStream();

    // Builds the pipeline on demand; says whether it exists.
    virtual bool prepare(GstState state) = 0;
    // Requests a state; false when the pipeline does not exist or GStreamer refused.
    virtual bool setState(GstState state);

    int lastReportedState() const { return m_lastReportedState; }
    bool isBuilt() const { return m_pipeline != nullptr; }
    // True when GStreamer holds the pipeline at NULL right now (or it was never built): asking
    // for NULL then brings no further state report.
    bool isAtNull() const;
    // The GStreamer pipeline, for diagnostics and measurements; not a new reference.
    GstElement* gstPipeline() const { return m_pipeline; }

signals:
    void pipelineErrorOccurred(uint errorDomain, int errorCode, QString errorMessage);
    void stateChanged(int state);
    void streamEnded();

protected:
    // Takes the reference of a freshly built pipeline and starts forwarding its bus messages.
    void adoptPipeline(GstElement* pipeline);
    // Sets the pipeline to NULL, stops forwarding and releases it.
    void releasePipeline();

private:
    static GstBusSyncReply busSyncHandler(GstBus* bus, GstMessage* message, gpointer userData);

    GstElement* m_pipeline = nullptr;
    int m_lastReportedState = GST_STATE_NULL;
};

} // namespace GStreamer
} // namespace Ryn
