#pragma once

#include <gst/gst.h>

#include <QAtomicInt>
#include <QImage>
#include <QObject>
#include <QString>

// A picture larger than maxWidth x maxHeight, scaled to fit within it keeping its aspect ratio
// (fast transformation); a smaller one unchanged.
QImage fitThumbnail(const QImage &image, int maxWidth, int maxHeight);

// The format a thumbnail is kept in: three bytes a pixel, unless the picture has an alpha channel
// or is grey, which keep their own.
QImage::Format keptThumbnailFormat(const QImage &image);
// The same picture in that format, in memory pages of its own that go back to the system with its
// last copy (a few blocks wait for the next thumbnails first). A thumbnail outlives the decoding
// buffers around it by far: in the allocator's heap it would pin their freed memory. Null for a
// null picture. Thread-safe.
QImage keptThumbnail(const QImage &image);
// Gives the blocks waiting for the next thumbnails back to the system.
void releaseSpareThumbnailPages();

// Makes thumbnails on its own thread, one request at a time in arrival order. Every
// generateThumbnail is answered by exactly one of the two signals, with the URL as received.
class CThumbnailWorker : public QObject
{
    Q_OBJECT

public:
    CThumbnailWorker(int maxWidth, int maxHeight);
    ~CThumbnailWorker() override;

    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }

    // From any thread: every later request fails at once without touching its file.
    void requestStop() { m_stop.storeRelease(1); }
    bool stopRequested() const { return m_stop.loadAcquire() != 0; }

    Q_INVOKABLE virtual void generateThumbnail(const QString &fileUrl) = 0;

signals:
    void thumbnailReady(QString fileUrl, QImage image);
    void thumbnailCreationFailed(QString fileUrl);

private:
    QAtomicInt m_stop;
    const int m_maxWidth;
    const int m_maxHeight;
};

// Photos: read already shrunk where the format can (a JPEG decodes at a fraction of its size),
// then fitted and kept.
class CPhotoThumbnailWorker : public CThumbnailWorker
{
    Q_OBJECT

public:
    using CThumbnailWorker::CThumbnailWorker;

    Q_INVOKABLE void generateThumbnail(const QString &fileUrl) override;

    // The fitted picture of a photo file; null when it cannot be read.
    static QImage readThumbnail(const QString &path, int maxWidth, int maxHeight);
};

// Videos: the key frame nearest five seconds into the file, prerolled after a key-unit seek so
// that nothing is played. H.264 in MP4 (what every system records) goes through one small
// pipeline built once and reused for every file (filesrc ! qtdemux ! h264parse ! avdec_h264 !
// videoconvert ! appsink); any other file through an autoplugging playbin, built when first needed.
class CVideoThumbnailWorker : public CThumbnailWorker
{
    Q_OBJECT

public:
    using CThumbnailWorker::CThumbnailWorker;
    ~CVideoThumbnailWorker() override;

    // Builds the pipelines; nothing when they exist. The first request does it when nobody did
    // before. Without the elements of either every request fails.
    Q_INVOKABLE void init();
    Q_INVOKABLE void generateThumbnail(const QString &fileUrl) override;

    bool hasPipeline() const { return m_direct.pipeline != nullptr || m_playbin.pipeline != nullptr; }
    // Files that went through the playbin so far.
    int playbinUses() const { return m_playbinUses; }
    // Frames the direct pipeline's decoder was fed for the last file: what one thumbnail cost.
    int framesDecoded() const { return m_framesDecoded.loadAcquire(); }

    // The thumbnail of a prerolled RGB sample: the frame read in place at the sample's stride,
    // fitted and kept; null when the buffer cannot be mapped or the caps give no video size.
    static QImage thumbnailFromSample(GstSample *sample, int maxWidth, int maxHeight);

    // What the direct pipeline's avdec_h264 is set to: slice threads only ("thread-type") and
    // this many of them ("max-threads"). The bench gives its bare decoder the same.
    static constexpr guint DecoderThreadType = 0x2;
    static int decoderThreads();

    // How long one file may hold the pipeline in each wait, in nanoseconds.
    static constexpr GstClockTime StateTimeout = 5 * GST_SECOND;
    static constexpr gint64 FramePosition = 5 * GST_SECOND;

private:
    struct Pipeline
    {
        GstElement *pipeline = nullptr;
        // filesrc of the direct pipeline, the playbin itself of the other.
        GstElement *source = nullptr;
        GstElement *appSink = nullptr;
    };

    static void onDemuxPadAdded(GstElement *demux, GstPad *pad, gpointer worker);
    static GstPadProbeReturn onDecoderInput(GstPad *pad, GstPadProbeInfo *info, gpointer worker);
    void buildDirect();
    void buildPlaybin();
    // The fitted, kept thumbnail of the frame nearest five seconds.
    QImage grabFrame(Pipeline &pipeline);
    static void release(Pipeline &pipeline);

    Pipeline m_direct;
    Pipeline m_playbin;
    GstElement *m_parse = nullptr;
    // Set from the demuxer's streaming thread when the file offered an H.264 video stream.
    QAtomicInt m_sawH264;
    QAtomicInt m_framesDecoded;
    int m_playbinUses = 0;
};
