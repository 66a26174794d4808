#include "thumbnailworkers.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QImageReader>
#include <QUrl>

#include <cstring>

namespace {

// playbin's "flags": video only. Recorded clips carry no sound worth a sink, and text overlays
// would only cost time.
const guint PlayFlagVideo = 0x1;

} // namespace

QImage fitThumbnail(const QImage &image, int maxWidth, int maxHeight)
{
    if (image.width() > maxWidth || image.height() > maxHeight)
        return image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    return image;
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
    const QSize size = reader.size();
    if (size.width() > maxWidth || size.height() > maxHeight)
        reader.setScaledSize(size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // A reader that could not tell the size beforehand delivered the whole picture.
    return fitThumbnail(image, maxWidth, maxHeight);
}

void CPhotoThumbnailWorker::generateThumbnail(const QString &fileUrl)
{
    if (stopRequested()) {
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    const QUrl url(fileUrl, QUrl::TolerantMode);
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

CVideoThumbnailWorker::~CVideoThumbnailWorker()
{
    releasePipeline();
}

void CVideoThumbnailWorker::releasePipeline()
{
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    m_pipeline = nullptr;
    m_playbin = nullptr;
    m_appSink = nullptr;
}

void CVideoThumbnailWorker::init()
{
    if (m_pipeline)
        return;
    GstElement *pipeline = gst_pipeline_new("pipeline");
    GstElement *playbin = gst_element_factory_make("playbin", "playbin");
    GstElement *appSink = gst_element_factory_make("appsink", "appsink0");
    if (!pipeline || !playbin || !appSink) {
        for (GstElement *element : {pipeline, playbin, appSink}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        return;
    }
    gst_bin_add(GST_BIN(pipeline), playbin);
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr);
    g_object_set(appSink, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(playbin, "video-sink", appSink, "flags", PlayFlagVideo, nullptr);
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    m_playbin = playbin;
    m_appSink = appSink;
}

QImage CVideoThumbnailWorker::imageFromSample(GstSample *sample)
{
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
    QImage image;
    // The buffer must hold every row the caps promise.
    if (stride >= rowBytes && map.size >= offset + gsize(stride) * gsize(height - 1) + gsize(rowBytes)) {
        image = QImage(width, height, QImage::Format_RGB888);
        if (!image.isNull()) {
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), map.data + offset + gsize(y) * gsize(stride), size_t(rowBytes));
        }
    }
    gst_buffer_unmap(buffer, &map);
    return image;
}

QImage CVideoThumbnailWorker::grabFrame(const QString &fileUrl)
{
    const QByteArray uri = QUrl(fileUrl, QUrl::TolerantMode).toEncoded(QUrl::FullyEncoded);
    g_object_set(m_playbin, "uri", uri.constData(), nullptr);

    const GstStateChangeReturn change = gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE || change == GST_STATE_CHANGE_NO_PREROLL)
        return QImage();
    if (gst_element_get_state(m_pipeline, nullptr, nullptr, StateTimeout) == GST_STATE_CHANGE_FAILURE)
        return QImage();
    if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), FramePosition))
        return QImage();
    // A bounded wait: a damaged file must not hold the thread for good.
    GstSample *sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(m_appSink), StateTimeout);
    if (!sample)
        return QImage();
    const QImage image = imageFromSample(sample);
    gst_sample_unref(sample);
    return image;
}

void CVideoThumbnailWorker::generateThumbnail(const QString &fileUrl)
{
    if (!m_pipeline || stopRequested()) {
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    const QImage frame = grabFrame(fileUrl);
    // Every request, answered or failed, leaves the pipeline in NULL for the next one.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (frame.isNull())
        emit thumbnailCreationFailed(fileUrl);
    else
        emit thumbnailReady(fileUrl, fitThumbnail(frame, maxWidth(), maxHeight()));
}
