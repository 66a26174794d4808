/*
 * Makes small pictures of photos and videos and answers each request with a ready or a failed
 * signal. Photos go through Qt's image reader. Videos are paused at a key frame in a GStreamer
 * pipeline that stays built between requests and goes back to NULL after each one. Both paths end
 * in fitThumbnail and then keptThumbnail, which copies the pixels into mapped pages so that no
 * result depends on a decoder's buffer. The list of spare pages is shared by all threads under one
 * mutex, while the pipelines belong to their worker.
 */
#include "thumbnailworkers.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QVector>
#include <QThread>
#include <QUrl>

#include <cstring>
#include <sys/mman.h>
#include <initializer_list>

namespace {

// playbin's "flags": video only. Recorded clips carry no sound worth a sink, and text overlays
// would only cost time.
const guint PlayFlagVideo = 0x1;

} // namespace

// Scales by whichever side is the tighter: within 640 x 360, 1920 x 1080 becomes 640 x 360 and
// 1000 x 1000 becomes 360 x 360. A picture that fits is returned sharing the caller's pixels, so
// it lives no longer than they do until keptThumbnail copies it.
QImage fitThumbnail(const QImage &image, int maxWidth, int maxHeight)
{
    if (image.width() > maxWidth || image.height() > maxHeight)
        return image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    return image;
}

// An opaque 32-bit picture becomes RGB888 and saves a quarter of its memory. A palette picture
// counts as having alpha when its colour table has, and then keeps its indexed format.
QImage::Format keptThumbnailFormat(const QImage &image)
{
    if (image.hasAlphaChannel() || image.format() == QImage::Format_Grayscale8
        || image.format() == QImage::Format_Grayscale16)
        return image.format();
    return QImage::Format_RGB888;
}

namespace {

struct Pages
{
    void *address;
    // Exactly the bytes asked for, not rounded up to whole pages; takePages compares it and munmap
    // gets it back.
    size_t length;
};

// Blocks of pages a thumbnail let go of, for the next one of the same length: a full cache trades
// one thumbnail for another with every new one, and fresh pages would each cost a fault. Never
// destroyed: a thumbnail may go after the statics have.
const int SparePageBlocks = 6;
// Reached by the threads that make thumbnails and by whichever thread drops the last copy of one,
// so blocks is touched only with lock held.
struct SparePages
{
    QMutex lock;
    QVector<Pages> blocks;
};

SparePages &spare()
{
    // The language runs this initialisation once even when two threads come here first, so both
    // get the same list and mutex.
    static auto *pages = new SparePages;
    return *pages;
}

// The address is null when the system gives no memory. A reused block still holds its previous
// picture, so the caller must write every row.
Pages takePages(size_t length)
{
    {
        QMutexLocker locker(&spare().lock);
        QVector<Pages> &blocks = spare().blocks;
        for (int i = 0; i < blocks.size(); ++i) {
            // Only an equal length will do: a 640 x 360 RGB888 picture needs 1920 x 360 = 691200
            // bytes and takes no other block.
            if (blocks.at(i).length == length)
                return blocks.takeAt(i);
        }
    }
    // Mapped after the lock is gone, so a slow system call holds up no other thread.
    void *address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return Pages{address == MAP_FAILED ? nullptr : address, length};
}

void givePages(const Pages &pages)
{
    {
        QMutexLocker locker(&spare().lock);
        // With six blocks waiting, a seventh goes straight back to the system below, outside the
        // lock.
        if (spare().blocks.size() < SparePageBlocks) {
            spare().blocks.append(pages);
            return;
        }
    }
    munmap(pages.address, pages.length);
}

// The cleanup function Qt calls when the last copy of a kept image goes, in that copy's thread. It
// also frees the heap record that keptThumbnail made.
void releasePages(void *info)
{
    auto *pages = static_cast<Pages *>(info);
    givePages(*pages);
    delete pages;
}

} // namespace

// Touches idle blocks only; pages under a living image are not in the list and come back to it
// later through releasePages.
void releaseSpareThumbnailPages()
{
    QVector<Pages> blocks;
    {
        QMutexLocker locker(&spare().lock);
        // Taking the whole list in one swap keeps the lock short and leaves an empty list ready
        // for use.
        blocks.swap(spare().blocks);
    }
    for (const Pages &pages : qAsConst(blocks))
        munmap(pages.address, pages.length);
}

QImage keptThumbnail(const QImage &image)
{
    if (image.isNull())
        return QImage();
    const QImage source =
        image.format() == keptThumbnailFormat(image) ? image : image.convertToFormat(keptThumbnailFormat(image));
    // Bits rounded up to bytes, then to a multiple of four: 427 pixels at 24 bits give 1281 bytes
    // and a stride of 1284.
    const int rowBytes = (source.width() * source.depth() + 7) / 8;
    // QImage's own alignment of rows.
    const int stride = (rowBytes + 3) & ~3;
    const Pages pages = takePages(size_t(stride) * size_t(source.height()));
    // Never a view of the caller's buffer, which may go with the call.
    if (!pages.address)
        return source.copy();
    // On the heap because it must outlive this call: releasePages gets it as its argument and
    // deletes it.
    auto *owned = new Pages(pages);
    // The pointer is passed as writable on purpose: an image over const data would detach into a
    // heap copy at the first setter below.
    QImage kept(static_cast<uchar *>(pages.address), source.width(), source.height(), stride, source.format(),
                &releasePages, owned);
    // A null image has not taken the pages over and will never call the cleanup, so they are given
    // back by hand.
    if (kept.isNull()) {
        releasePages(owned);
        return source.copy();
    }
    // Row by row, because the source may have another stride than the copy, as a video frame can.
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(static_cast<uchar *>(pages.address) + size_t(y) * size_t(stride), source.constScanLine(y),
                    size_t(rowBytes));
    // The rows carry pixels only. Without the table an indexed picture would lose its colours;
    // resolution and colour space would be lost as well.
    kept.setColorTable(source.colorTable());
    kept.setDotsPerMeterX(source.dotsPerMeterX());
    kept.setDotsPerMeterY(source.dotsPerMeterY());
    kept.setColorSpace(source.colorSpace());
    return kept;
}

CThumbnailWorker::CThumbnailWorker(int maxWidth, int maxHeight)
    : m_maxWidth(maxWidth)
    , m_maxHeight(maxHeight)
{
}

CThumbnailWorker::~CThumbnailWorker() = default;

QImage CPhotoThumbnailWorker::readThumbnail(const QString &path, int maxWidth, int maxHeight)
{
    QImageReader reader(path);
    // Invalid, with both sides -1, when the format does not tell its size; the test below then
    // fails and the picture is read whole.
    const QSize size = reader.size();
    // Must be set before read() to have an effect. A 4000 x 3000 photo within 640 x 360 is asked
    // for at 480 x 360.
    if (size.width() > maxWidth || size.height() > maxHeight)
        reader.setScaledSize(size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // A reader that could not tell the size beforehand delivered the whole picture.
    return keptThumbnail(fitThumbnail(image, maxWidth, maxHeight));
}

void CPhotoThumbnailWorker::generateThumbnail(const QString &fileUrl)
{
    // Looked at once, before the file is opened; a decode already running goes on to its end and
    // is answered normally.
    if (stopRequested()) {
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    const QUrl url(fileUrl, QUrl::TolerantMode);
    // This worker reads from the file system only, so any other URL is answered as failed.
    if (!url.isLocalFile()) {
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    const QImage image = readThumbnail(url.toLocalFile(), maxWidth(), maxHeight());
    if (image.isNull())
        emit thumbnailCreationFailed(fileUrl);
    else
        emit thumbnailReady(fileUrl, image);
}

// Setting the pipelines to NULL ends their streaming threads, whose callbacks hold a plain pointer
// to this worker.
CVideoThumbnailWorker::~CVideoThumbnailWorker()
{
    release(m_direct);
    release(m_playbin);
}

void CVideoThumbnailWorker::release(Pipeline &pipeline)
{
    // Null for a pipeline that was never built. GStreamer requires the NULL state before the last
    // reference goes.
    if (pipeline.pipeline) {
        gst_element_set_state(pipeline.pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline.pipeline);
    }
    // The source and sink were borrowed from the pipeline and went with it, so their pointers are
    // cleared too.
    pipeline = Pipeline();
}

namespace {

// Returns a floating reference, or null without the plug-in. The caps make the converter deliver
// RGB, the one format thumbnailFromSample accepts.
GstElement *rgbAppSink()
{
    GstElement *appSink = gst_element_factory_make("appsink", nullptr);
    if (appSink) {
        GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr);
        g_object_set(appSink, "caps", caps, nullptr);
        // The sink holds its own reference to the caps; this drops ours.
        gst_caps_unref(caps);
    }
    return appSink;
}

void dropElements(std::initializer_list<GstElement *> elements)
{
    for (GstElement *element : elements) {
        // New elements carry a floating reference. Sinking it first makes it ours, and the unref
        // then destroys the element.
        if (element)
            gst_object_unref(gst_object_ref_sink(element));
    }
}

} // namespace

// Runs on the demuxer's streaming thread for each track it finds. Going to NULL removes these pads
// again, which frees the parser's sink for the next file.
void CVideoThumbnailWorker::onDemuxPadAdded(GstElement *, GstPad *pad, gpointer data)
{
    auto *worker = static_cast<CVideoThumbnailWorker *>(data);
    // A pad may have no negotiated caps yet; what it could offer is asked for instead.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    // The size is tested first because empty caps have no structure to look at.
    const bool h264 = caps && gst_caps_get_size(caps) > 0
                      && gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-h264");
    if (caps)
        gst_caps_unref(caps);
    if (!h264)
        return;
    GstPad *sinkPad = gst_element_get_static_pad(worker->m_parse, "sink");
    // The first H.264 track only; a second one stays unlinked.
    if (!gst_pad_is_linked(sinkPad) && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK)
        worker->m_sawH264.storeRelease(1);
    gst_object_unref(sinkPad);
}

// Counts buffers going into the decoder, not pictures coming out. Relaxed order is enough for a
// plain count, and OK passes the buffer on and keeps the probe in place.
GstPadProbeReturn CVideoThumbnailWorker::onDecoderInput(GstPad *, GstPadProbeInfo *, gpointer data)
{
    static_cast<CVideoThumbnailWorker *>(data)->m_framesDecoded.fetchAndAddRelaxed(1);
    return GST_PAD_PROBE_OK;
}

int CVideoThumbnailWorker::decoderThreads()
{
    // At least 1, since the decoder takes 0 as a request to choose the number itself.
    return qMax(1, QThread::idealThreadCount());
}

// The members are set only at the very end, so any failure leaves m_direct empty and init turns to
// the playbin.
void CVideoThumbnailWorker::buildDirect()
{
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *demux = gst_element_factory_make("qtdemux", nullptr);
    GstElement *parse = gst_element_factory_make("h264parse", nullptr);
    GstElement *decoder = gst_element_factory_make("avdec_h264", nullptr);
    GstElement *convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement *appSink = rgbAppSink();
    if (!pipeline || !source || !demux || !parse || !decoder || !convert || !appSink) {
        dropElements({pipeline, source, demux, parse, decoder, convert, appSink});
        return;
    }
    // The pipeline takes over the floating references here; from now on dropping it drops all its
    // elements.
    gst_bin_add_many(GST_BIN(pipeline), source, demux, parse, decoder, convert, appSink, nullptr);
    // The demuxer and parser are not linked yet: the demuxer has no output pads until it has read
    // a file, and onDemuxPadAdded joins them then.
    if (!gst_element_link(source, demux) || !gst_element_link_many(parse, decoder, convert, appSink, nullptr)) {
        gst_object_unref(gst_object_ref_sink(pipeline));
        return;
    }
    // Slices, never frames, in parallel: frame threads hold back the first picture until each of
    // them has a frame, so one thumbnail would decode as many frames as there are cores.
    g_object_set(decoder, "thread-type", DecoderThreadType, "max-threads", decoderThreads(), nullptr);
    GstPad *decoderInput = gst_element_get_static_pad(decoder, "sink");
    gst_pad_add_probe(decoderInput, GST_PAD_PROBE_TYPE_BUFFER, &CVideoThumbnailWorker::onDecoderInput, this, nullptr);
    gst_object_unref(decoderInput);
    g_signal_connect(demux, "pad-added", G_CALLBACK(&CVideoThumbnailWorker::onDemuxPadAdded), this);
    // The worker owns this one reference; the other pointers are borrowed and valid as long as it
    // is held.
    m_direct.pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    m_direct.source = source;
    m_direct.appSink = appSink;
    m_parse = parse;
}

void CVideoThumbnailWorker::buildPlaybin()
{
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    GstElement *appSink = rgbAppSink();
    if (!pipeline || !playbin || !appSink) {
        dropElements({pipeline, playbin, appSink});
        return;
    }
    gst_bin_add(GST_BIN(pipeline), playbin);
    // The playbin takes the sink over, so it is not added to the outer pipeline.
    g_object_set(playbin, "video-sink", appSink, "flags", PlayFlagVideo, nullptr);
    m_playbin.pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    m_playbin.source = playbin;
    m_playbin.appSink = appSink;
}

void CVideoThumbnailWorker::init()
{
    // Either pipeline is enough to return. If neither could be built, the next call tries again.
    if (hasPipeline())
        return;
    buildDirect();
    // Without the direct pipeline's elements every file goes through the playbin; else it is made
    // for the first file that is no H.264 in MP4.
    if (!m_direct.pipeline)
        buildPlaybin();
}

QImage CVideoThumbnailWorker::thumbnailFromSample(GstSample *sample, int maxWidth, int maxHeight)
{
    // Buffer and caps are borrowed from the sample, which the caller still owns.
    GstBuffer *buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    GstCaps *caps = sample ? gst_sample_get_caps(sample) : nullptr;
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_WIDTH(&info) <= 0
        || GST_VIDEO_INFO_HEIGHT(&info) <= 0 || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGB)
        return QImage();
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return QImage();
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    const gsize offset = GST_VIDEO_INFO_PLANE_OFFSET(&info, 0);
    const int rowBytes = width * 3;
    QImage thumbnail;
    // The buffer must hold every row the caps promise.
    if (stride >= rowBytes && map.size >= offset + gsize(stride) * gsize(height - 1) + gsize(rowBytes)) {
        // Read where it lies: only the fitted picture is copied, once, into what is kept.
        const QImage frame(static_cast<const uchar *>(map.data) + offset, width, height, stride, QImage::Format_RGB888);
        // Must come before the unmap, since a frame that fits is still a view of the mapped
        // memory.
        thumbnail = keptThumbnail(fitThumbnail(frame, maxWidth, maxHeight));
    }
    gst_buffer_unmap(buffer, &map);
    return thumbnail;
}

// The caller sets the file beforehand and puts the pipeline back to NULL afterwards, whatever the
// result. The two waits allow up to five seconds each.
QImage CVideoThumbnailWorker::grabFrame(Pipeline &pipeline)
{
    const GstStateChangeReturn change = gst_element_set_state(pipeline.pipeline, GST_STATE_PAUSED);
    // No preroll means a live source, which gives no frame while paused.
    if (change == GST_STATE_CHANGE_FAILURE || change == GST_STATE_CHANGE_NO_PREROLL)
        return QImage();
    // Only a failure ends it here; a wait that runs out goes on to the seek.
    if (gst_element_get_state(pipeline.pipeline, nullptr, nullptr, StateTimeout) == GST_STATE_CHANGE_FAILURE)
        return QImage();
    // The flush drops the frame prerolled at the start, so the pull below gets one from the new
    // position. The key-unit flag spares decoding up to the exact time.
    if (!gst_element_seek_simple(pipeline.pipeline, GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), FramePosition))
        return QImage();
    // A bounded wait: a damaged file must not hold the thread for good.
    GstSample *sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(pipeline.appSink), StateTimeout);
    if (!sample)
        return QImage();
    const QImage thumbnail = thumbnailFromSample(sample, maxWidth(), maxHeight());
    gst_sample_unref(sample);
    return thumbnail;
}

void CVideoThumbnailWorker::generateThumbnail(const QString &fileUrl)
{
    if (!stopRequested())
        init();
    // The stop is asked for again because it may arrive from another thread while the pipelines
    // are being built.
    if (!hasPipeline() || stopRequested()) {
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    const QUrl url(fileUrl, QUrl::TolerantMode);
    QImage frame;
    bool tryPlaybin = !m_direct.pipeline;
    if (m_direct.pipeline) {
        if (url.isLocalFile()) {
            // Cleared while the pipeline is in NULL and no callback can run, so both values speak
            // of this file alone.
            m_sawH264.storeRelease(0);
            m_framesDecoded.storeRelease(0);
            // filesrc takes a path in the file system's encoding, not a URL, and accepts a new one
            // only while stopped. It copies the string, so the temporary may go.
            g_object_set(m_direct.source, "location", QFile::encodeName(url.toLocalFile()).constData(), nullptr);
            frame = grabFrame(m_direct);
            // Every request, answered or failed, leaves the pipeline in NULL for the next one.
            gst_element_set_state(m_direct.pipeline, GST_STATE_NULL);
        }
        // A file with no H.264 track (or none the demuxer understood) may still be a video.
        tryPlaybin = frame.isNull() && m_sawH264.loadAcquire() == 0;
    }
    // A stop during the first attempt spares the second one and its waits.
    if (tryPlaybin && !stopRequested()) {
        if (!m_playbin.pipeline)
            buildPlaybin();
        if (m_playbin.pipeline) {
            ++m_playbinUses;
            g_object_set(m_playbin.source, "uri", url.toEncoded(QUrl::FullyEncoded).constData(), nullptr);
            frame = grabFrame(m_playbin);
            gst_element_set_state(m_playbin.pipeline, GST_STATE_NULL);
        }
    }
    // The one place that answers after an attempt, so a file tried in both pipelines still gets a
    // single signal.
    if (frame.isNull())
        emit thumbnailCreationFailed(fileUrl);
    else
        emit thumbnailReady(fileUrl, frame);
}
