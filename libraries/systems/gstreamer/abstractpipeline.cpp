/*
 * Keeps one GStreamer pipeline from adoption to release and turns its bus messages into Qt
 * signals. A derived class builds the pipeline in prepare() and hands it to adoptPipeline(), which
 * installs the bus handler; setState() calls prepare() before each request. The handler runs on
 * whichever thread posts a message and touches no member, it only queues a call, so the last
 * reported state needs no lock.
 */
#include "gstreamer/abstractpipeline.h"

namespace Ryn {
namespace GStreamer {

CAbstractPipeline::CAbstractPipeline(QObject* parent)
    : QObject(parent)
{
}

CAbstractPipeline::~CAbstractPipeline()
{
    releasePipeline();
}

void CAbstractPipeline::asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    emit pipelineErrorOccurred(errorDomain, errorCode, errorMessage);
}

void CAbstractPipeline::asyncNotifyStateChanged(int newState)
{
    // Messages from the elements inside the pipeline arrive here as well as its own, so a value
    // can repeat: READY, READY, PAUSED gives two signals.
    if (newState == m_lastReportedState)
        return;
    // Stored before the signal, so a slot that asks lastReportedState() already sees the new
    // value.
    m_lastReportedState = newState;
    emit stateChanged(newState);
}

void CAbstractPipeline::asyncNotifyEndOfStream()
{
    emit streamEnded();
}

bool CAbstractPipeline::isAtNull() const
{
    if (!m_pipeline)
        return true;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    // The zero timeout makes this a snapshot that does not wait. NULL with PLAYING still pending
    // counts as not at NULL.
    gst_element_get_state(m_pipeline, &current, &pending, 0);
    return current == GST_STATE_NULL && pending == GST_STATE_VOID_PENDING;
}

bool CAbstractPipeline::setState(GstState state)
{
    if (!prepare(state) || !m_pipeline)
        return false;
    // An asynchronous change also counts as success: true means accepted, not reached.
    return gst_element_set_state(m_pipeline, state) != GST_STATE_CHANGE_FAILURE;
}

void CAbstractPipeline::adoptPipeline(GstElement* pipeline)
{
    releasePipeline();
    // The old pipeline is gone by now, so two pipelines never report to this object together.
    m_pipeline = pipeline;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &CAbstractPipeline::busSyncHandler, this, nullptr);
    gst_object_unref(bus);
}

void CAbstractPipeline::releasePipeline()
{
    if (!m_pipeline)
        return;
    // NULL is reached synchronously: every streaming thread has stopped when this returns,
    // so none can post to this object afterwards.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // The bus could outlive this object through another reference, so it must not keep the pointer
    // to it.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    // Makes a second call harmless, as when a derived destructor has already released the
    // pipeline.
    m_pipeline = nullptr;
}

GstBusSyncReply CAbstractPipeline::busSyncHandler(GstBus*, GstMessage* message, gpointer userData)
{
    auto* self = static_cast<CAbstractPipeline*>(userData);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (error) {
            // The arguments are copied into the queued call, so the error can be freed right after
            // it.
            QMetaObject::invokeMethod(self, "asyncNotifyErrorOccurred", Qt::QueuedConnection,
                                      Q_ARG(uint, error->domain), Q_ARG(int, error->code),
                                      Q_ARG(QString, QString::fromUtf8(error->message)));
            g_error_free(error);
        }
        break;
    }
    case GST_MESSAGE_STATE_CHANGED: {
        GstState newState = GST_STATE_VOID_PENDING;
        gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
        QMetaObject::invokeMethod(self, "asyncNotifyStateChanged", Qt::QueuedConnection,
                                  Q_ARG(int, static_cast<int>(newState)));
        break;
    }
    case GST_MESSAGE_EOS:
        QMetaObject::invokeMethod(self, "asyncNotifyEndOfStream", Qt::QueuedConnection);
        break;
    default:
        break;
    }
    // Nobody pops this bus; passing the messages on would only pile them up while playing.
    return GST_BUS_DROP;
}

} // namespace GStreamer
} // namespace Ryn
