/*
 * Builds and runs the pipeline that receives an H.264 stream over RTSP and splits it at a tee into
 * a decoded branch for display and an undecoded one for recording. A state request passes through
 * prepare(), which builds on the first start and sets the address on each start from NULL. The
 * source is linked later, when its pad appears. Probes on the streaming threads announce the first
 * sample and keep the recording branch empty while it is closed; they share only atomic flags with
 * the owner's thread.
 */
#include "gstreamer/h264streamingpipeline.h"

#include "abstractappsink.h"
#include "gstreamer/gstbufferdistributionsink.h"

#include <gst/app/gstappsink.h>

#include <QThreadPool>

namespace Ryn {
namespace GStreamer {

namespace {

constexpr int kRtspLowerTransportTcp = 4;
// What both branches get from the parser: the recording branch needs start codes and whole pictures.
const char kRecordingCaps[] = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";
const char kSoftwareDecoder[] = "avdec_h264";

bool linkIfUnlinked(GstPad* pad, GstElement* target)
{
    GstPad* sinkPad = gst_element_get_static_pad(target, "sink");
    if (!sinkPad)
        return false;
    bool linked = false;
    // If the target already has a link, the new pad stays unlinked and the first stream is kept.
    if (!gst_pad_is_linked(sinkPad))
        linked = gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK;
    gst_object_unref(sinkPad);
    return linked;
}

// Links a new source pad of the tee to the branch's first element; the tee pad, without a reference
// of the caller's (the tee keeps it), or null.
GstPad* linkTeeBranch(GstElement* tee, GstElement* first)
{
    // When linking fails, the requested pad stays on the tee; build() then discards the whole
    // pipeline, tee included.
    GstPad* teePad = gst_element_request_pad_simple(tee, "src_%u");
    GstPad* branchPad = gst_element_get_static_pad(first, "sink");
    const bool ok = teePad && branchPad && gst_pad_link(teePad, branchPad) == GST_PAD_LINK_OK;
    if (branchPad)
        gst_object_unref(branchPad);
    if (teePad)
        gst_object_unref(teePad);
    return ok ? teePad : nullptr;
}

bool linkFiltered(GstElement* from, GstElement* to, const char* capsText)
{
    GstCaps* caps = gst_caps_from_string(capsText);
    if (!caps)
        return false;
    const bool linked = gst_element_link_filtered(from, to, caps);
    gst_caps_unref(caps);
    return linked;
}

// The video decoders that take the parser's output and give raw pictures, best rank first.
GList* h264DecoderFactories()
{
    GList* decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_MARGINAL);
    GstCaps* input = gst_caps_from_string(kRecordingCaps);
    // FALSE accepts a decoder whose pad caps merely overlap the wanted ones; they need not cover
    // them completely.
    GList* takingH264 = gst_element_factory_list_filter(decoders, input, GST_PAD_SINK, FALSE);
    GstCaps* raw = gst_caps_new_empty_simple("video/x-raw");
    GList* result = gst_element_factory_list_filter(takingH264, raw, GST_PAD_SRC, FALSE);
    gst_caps_unref(raw);
    gst_caps_unref(input);
    // Each list holds its own references, so freeing the intermediate lists leaves the result
    // valid.
    gst_plugin_feature_list_free(takingH264);
    gst_plugin_feature_list_free(decoders);
    return g_list_sort(result, gst_plugin_feature_rank_compare_func);
}

} // namespace

CH264StreamingPipeline::CH264StreamingPipeline(QObject* parent)
    : CAbstractPipeline(parent)
{
}

CH264StreamingPipeline::~CH264StreamingPipeline()
{
    // Streaming threads must have stopped before the sinks lose their elements, and the
    // elements must still exist while the sinks clear their callbacks.
    if (GstElement* pipeline = gstPipeline())
        gst_element_set_state(pipeline, GST_STATE_NULL);
    if (m_videoOutputSink || m_recordingSink)
        detachSinks();
    releasePipeline();
}

void CH264StreamingPipeline::asyncNotifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    // The signal goes out before the pipeline is stopped. A slot must not delete this object
    // directly, because setState() still follows.
    emit pipelineErrorOccurred(errorDomain, errorCode, errorMessage);
    setState(GST_STATE_NULL);
}

void CH264StreamingPipeline::asyncNotifyEndOfStream()
{
    emit streamEnded();
    setState(GST_STATE_NULL);
}

void CH264StreamingPipeline::asyncNotifySampleFlowing()
{
    emit sampleFlowing();
}

bool CH264StreamingPipeline::prepare(GstState state)
{
    // A request for NULL never builds anything, and a pipeline last reported above NULL is left
    // alone: a new address does not disturb a move from PAUSED to PLAYING, it takes effect at the
    // next start from NULL.
    if (state == GST_STATE_NULL || lastReportedState() != GST_STATE_NULL)
        return isBuilt();
    if (m_streamUrl.isEmpty())
        return false;
    // Returns at once when the pipeline exists, so the address below can change without a rebuild.
    // After a failed build the source is null and is skipped.
    build();
    if (m_rtspSource)
        g_object_set(m_rtspSource, "location", m_streamUrl.toUtf8().constData(), nullptr);
    return isBuilt();
}

bool CH264StreamingPipeline::setState(GstState state)
{
    // Armed before the request, since the first buffer can arrive before the state call returns.
    // Each request for PLAYING asks for one more report.
    if (state == GST_STATE_PLAYING)
        m_announceSample.store(true);
    return CAbstractPipeline::setState(state);
}

QByteArray CH264StreamingPipeline::depayloaderCaps(const QByteArray& streamCaps)
{
    GstCaps* caps = gst_caps_from_string(streamCaps.constData());
    // Text that cannot be parsed is returned as it came; the filtered link in build() then fails
    // on it and reports the error.
    if (!caps)
        return streamCaps;
    // Caps may be shared and must not be edited then; this gives a private copy if needed and uses
    // up the old reference.
    caps = gst_caps_make_writable(caps);
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        GstStructure* structure = gst_caps_get_structure(caps, i);
        // Only the value "nal" is replaced: alignment=(string)nal becomes alignment=(string)au,
        // while a structure without the field stays as it is.
        if (g_strcmp0(gst_structure_get_string(structure, "alignment"), "nal") == 0)
            gst_structure_set(structure, "alignment", G_TYPE_STRING, "au", nullptr);
    }
    gchar* text = gst_caps_to_string(caps);
    const QByteArray result(text);
    g_free(text);
    gst_caps_unref(caps);
    return result;
}

QList<QByteArray> CH264StreamingPipeline::decoderCandidates(bool preferSoftwareDecoder)
{
    GList* factories = h264DecoderFactories();
    QList<QByteArray> names;
    // The name belongs to the factory, so it is copied before the list is freed.
    for (GList* item = factories; item; item = item->next)
        names << QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(item->data)));
    gst_plugin_feature_list_free(factories);
    // Moves the software decoder to the front and keeps the rest in rank order: A, avdec_h264, B
    // becomes avdec_h264, A, B. If it is not installed, the list is unchanged.
    if (preferSoftwareDecoder && names.removeOne(QByteArray(kSoftwareDecoder)))
        names.prepend(QByteArray(kSoftwareDecoder));
    return names;
}

GstElement* CH264StreamingPipeline::createDecoder(bool preferSoftwareDecoder)
{
    // Created one at a time: a factory's plug-in is loaded only when its turn comes.
    for (const QByteArray& name : decoderCandidates(preferSoftwareDecoder)) {
        GstElement* candidate = gst_element_factory_make(name.constData(), "decoder0");
        if (!candidate)
            continue;
        // A hardware decoder without its device fails here; the next one in rank takes over.
        if (gst_element_set_state(candidate, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
            // An element must be back at NULL before its last reference goes. The new element's
            // reference is floating, so it is sunk first and then dropped.
            gst_element_set_state(candidate, GST_STATE_NULL);
            gst_object_unref(gst_object_ref_sink(candidate));
            continue;
        }
        // The chosen decoder is returned at NULL with its floating reference, which the bin takes
        // over in build() and the preload task sinks and drops.
        gst_element_set_state(candidate, GST_STATE_NULL);
        return candidate;
    }
    return nullptr;
}

void CH264StreamingPipeline::preloadPlugins(bool preferSoftwareDecoder)
{
    // Without GStreamer set up there is nothing to load yet; the first build loads what it needs.
    static std::atomic_bool startedFor[2] = {{false}, {false}};
    // The order matters: a call made before GStreamer is initialized does not use up the flag, so
    // a later call can still preload. Each decoder preference has its own flag and is started
    // once.
    if (!gst_is_initialized() || startedFor[preferSoftwareDecoder ? 1 : 0].exchange(true))
        return;
    // The task captures only the preference, so no pipeline object has to outlive it.
    QThreadPool::globalInstance()->start([preferSoftwareDecoder] {
        for (const char* name : {"rtspsrc", "rtph264depay", "h264parse", "tee", "queue", "videoconvert", "appsink"}) {
            GstElementFactory* factory = gst_element_factory_find(name);
            if (!factory)
                continue;
            // Loading returns a further reference. Both are dropped, but the plug-in stays loaded
            // in the process.
            if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)))
                gst_object_unref(loaded);
            gst_object_unref(factory);
        }
        // The decoder as the build will choose it, so that the ones it would pass over stay unloaded.
        if (GstElement* decoder = createDecoder(preferSoftwareDecoder))
            gst_object_unref(gst_object_ref_sink(decoder));
    });
}

void CH264StreamingPipeline::detachSinks()
{
    if (m_videoSink)
        m_videoSink->setAppSinkElement(nullptr);
    if (m_distributionSink)
        m_distributionSink->setAppSinkElement(nullptr);
    // These pointers hold no references of their own; clearing them keeps later calls from using
    // elements that go away with the pipeline.
    m_rtspSource = m_depayloader = m_parser = m_tee = m_decoder = nullptr;
    m_converter = m_videoOutputSink = m_recordingQueue = m_recordingSink = nullptr;
}

void CH264StreamingPipeline::build()
{
    // Without both sinks nothing is built, and prepare() then reports that no pipeline exists.
    if (isBuilt() || !m_videoSink || !m_distributionSink)
        return;

    GstElement* pipeline = gst_pipeline_new("pipeline");
    // The order here is tied to the indexes used further down; an element inserted in the middle
    // shifts those after it.
    GstElement* elements[] = {
        gst_element_factory_make("rtspsrc", "rtspsrc0"),
        gst_element_factory_make("rtph264depay", "rtph264depay0"),
        gst_element_factory_make("h264parse", "h264parse0"),
        gst_element_factory_make("tee", "tee0"),
        createDecoder(m_preferSoftwareDecoder),
        gst_element_factory_make("videoconvert", "videoconvert0"),
        gst_element_factory_make("appsink", "videooutputsink"),
        gst_element_factory_make("queue", "queue1"),
        gst_element_factory_make("appsink", "recordingsink"),
    };
    // Checked before any element enters the bin, so on failure each one still has to be released
    // separately.
    bool complete = pipeline != nullptr;
    for (GstElement* element : elements)
        complete = complete && element;
    if (!complete) {
        detachSinks();
        if (pipeline)
            gst_object_unref(pipeline);
        for (GstElement* element : elements) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        emit pipelineErrorOccurred(static_cast<uint>(-1), -2, QStringLiteral("Internal error."));
        return;
    }

    m_rtspSource = elements[0];
    m_depayloader = elements[1];
    m_parser = elements[2];
    m_tee = elements[3];
    m_decoder = elements[4];
    m_converter = elements[5];
    m_videoOutputSink = elements[6];
    m_recordingQueue = elements[7];
    m_recordingSink = elements[8];

    // The property is unsigned: a latency of -50 becomes 0, where a plain cast would give
    // 4294967246.
    g_object_set(m_rtspSource, "latency", static_cast<guint>(qMax(0, m_latency)), nullptr);
    if (m_tcpTransport)
        g_object_set(m_rtspSource, "protocols", kRtspLowerTransportTcp, nullptr);
    // A live RTSP source sends nothing while paused, so sinks waiting for a preroll buffer would
    // hold a pause forever and with it the way back to PLAYING.
    g_object_set(m_videoOutputSink, "async", FALSE, nullptr);
    g_object_set(m_recordingSink, "async", FALSE, nullptr);

    // The source creates its pads only once it knows the streams, so this link cannot be made
    // during the build. The callback gets the depayloader itself and needs no other state.
    g_signal_connect(m_rtspSource, "pad-added", G_CALLBACK(&CH264StreamingPipeline::onRtspSourcePadAdded),
                     m_depayloader);

    // The bin takes over the floating references, so from here on releasing the pipeline releases
    // the elements too.
    for (GstElement* element : elements)
        gst_bin_add(GST_BIN(pipeline), element);

    const QByteArray depayloaded = depayloaderCaps(m_streamCaps);
    GstPad* recordingBranch = nullptr;
    // The chain stops at the first failed link. The recording branch comes last, and its tee pad
    // is kept for the probe below.
    const bool linked = linkFiltered(m_depayloader, m_parser, depayloaded.constData())
        && linkFiltered(m_parser, m_tee, kRecordingCaps)
        && gst_element_link_many(m_decoder, m_converter, m_videoOutputSink, nullptr)
        && gst_element_link(m_recordingQueue, m_recordingSink)
        && linkTeeBranch(m_tee, m_decoder)
        && (recordingBranch = linkTeeBranch(m_tee, m_recordingQueue)) != nullptr;
    if (!linked) {
        detachSinks();
        gst_object_unref(pipeline);
        // Code -1 stands for a failed link, -2 above for an element that could not be created.
        emit pipelineErrorOccurred(static_cast<uint>(-1), -1, QStringLiteral("Internal error."));
        return;
    }

    // Buffers may also travel in lists, which a probe for single buffers would miss. Events are
    // not in the mask, so caps still reach the recording branch while it is closed.
    const auto data = GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST);
    gst_pad_add_probe(recordingBranch, data, &CH264StreamingPipeline::onRecordingBranchSample, this, nullptr);
    GstPad* teeInput = gst_element_get_static_pad(m_tee, "sink");
    gst_pad_add_probe(teeInput, data, &CH264StreamingPipeline::onStreamSample, this, nullptr);
    gst_object_unref(teeInput);

    adoptPipeline(pipeline);
    // The sinks get their elements only after every step that can fail, so a failed build leaves
    // them without pointers to released elements.
    m_videoSink->setAppSinkElement(GST_APP_SINK(m_videoOutputSink));
    m_distributionSink->setAppSinkElement(GST_APP_SINK(m_recordingSink));
}

GstPadProbeReturn CH264StreamingPipeline::onStreamSample(GstPad* pad, GstPadProbeInfo*, gpointer userData)
{
    // Streaming thread, every access unit: one atomic read, unless a report was asked for.
    auto* self = static_cast<CH264StreamingPipeline*>(userData);
    // The plain read keeps the usual case cheap; the exchange then makes sure that one request
    // gives one report.
    if (!self->m_announceSample.load(std::memory_order_relaxed) || !self->m_announceSample.exchange(false))
        return GST_PAD_PROBE_OK;
    // Read at the tee's input, so the caps become known even while the recording branch drops its
    // buffers.
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        self->m_distributionSink->noteStreamCaps(caps);
        gst_caps_unref(caps);
    }
    QMetaObject::invokeMethod(self, "asyncNotifySampleFlowing", Qt::QueuedConnection);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn CH264StreamingPipeline::onRecordingBranchSample(GstPad*, GstPadProbeInfo*, gpointer userData)
{
    // Nothing records: the branch's queue and sink get no buffers at all.
    auto* self = static_cast<CH264StreamingPipeline*>(userData);
    // A dropped buffer counts as delivered for the tee, so the display branch carries on
    // undisturbed.
    return self->m_recordingBranchOpen.load(std::memory_order_relaxed) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

void CH264StreamingPipeline::onRtspSourcePadAdded(GstElement*, GstPad* pad, gpointer userData)
{
    auto* depayloader = static_cast<GstElement*>(userData);
    // A new pad may have no fixed caps yet; the query then tells what it could carry.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    if (!caps)
        return;
    const GstStructure* structure = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* media = structure ? gst_structure_get_string(structure, "media") : nullptr;
    // Other media, such as audio, stay unlinked, as does a pad whose caps do not name the medium.
    if (media && g_strcmp0(media, "video") == 0)
        linkIfUnlinked(pad, depayloader);
    gst_caps_unref(caps);
}

} // namespace GStreamer
} // namespace Ryn
