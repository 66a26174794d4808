/*
 * Makes JPEG and MP4 files by running GStreamer pipelines and handing back the bytes. The public
 * methods build a launch line from the seed and the sizes; run() appends a file sink, waits for
 * the pipeline to end, reads the file into memory and deletes it. Videos may then have the matrix
 * in their track headers overwritten, and photos and videos may be padded, both on the bytes in
 * memory. The runs share one temporary folder and a counter that names the files and tells the
 * destructor whether there are threads to wait for.
 */
#include <gst/gst.h>

#include "cameramedia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QVector>

#include <functional>

namespace Gv {
namespace Simulators {

namespace {

// Test pictures that look different from one another, so a client can tell files apart.
const char *const Patterns[] = {"smpte", "ball", "checkers-8", "circular", "zone-plate",
                                "gradient", "colors", "pinwheel", "spokes", "smpte75"};
constexpr int PatternCount = int(sizeof(Patterns) / sizeof(Patterns[0]));
constexpr GstClockTime RunTimeout = 30 * GST_SECOND;

// The double modulo keeps the index in range for negative seeds too: 13 gives index 3, "circular",
// and -1 gives 9, "smpte75". Seeds that differ by a multiple of 10 share a pattern.
QString pattern(int seed)
{
    return QString::fromLatin1(Patterns[((seed % PatternCount) + PatternCount) % PatternCount]);
}

QString rawCaps(const QSize &size)
{
    return QStringLiteral("video/x-raw,format=I420,width=%1,height=%2").arg(size.width()).arg(size.height());
}

// The caller must make sure that four bytes exist at offset. Reading them as uchar keeps bytes
// above 127 from being sign-extended.
quint32 readBig32(const QByteArray &data, qint64 offset)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData() + offset);
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
}

void writeBig32(QByteArray &data, qint64 offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[int(offset + i)] = char((value >> (24 - 8 * i)) & 0xff);
}

// Display matrices (a b u c d v x y w, 16.16 and 2.30 fixed point) by rotation.
const quint32 Matrices[4][9] = {
    {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000},
    {0, 0x10000, 0, 0xffff0000, 0, 0, 0, 0, 0x40000000},
    {0xffff0000, 0, 0, 0, 0xffff0000, 0, 0, 0, 0x40000000},
    {0, 0xffff0000, 0, 0x10000, 0, 0, 0, 0, 0x40000000},
};

// Offsets of the matrices of the track headers (moov/trak/tkhd) of an MP4 file.
QVector<qint64> trackMatrixOffsets(const QByteArray &mp4)
{
    // An MP4 file is a sequence of boxes, each starting with a 32-bit size, which counts the
    // header, and a four-letter type. walk goes through the boxes between begin and end and
    // descends only into moov and the trak boxes inside it.
    QVector<qint64> offsets;
    std::function<void(qint64, qint64, int)> walk = [&](qint64 begin, qint64 end, int depth) {
        qint64 at = begin;
        while (at + 8 <= end) {
            qint64 size = readBig32(mp4, at);
            const QByteArray type = mp4.mid(int(at + 4), 4);
            qint64 header = 8;
            // Size 1 means that the real size follows the type as 64 bits, making the header 16
            // bytes long. Size 0 means that the box runs to the end of the enclosing range.
            if (size == 1 && at + 16 <= end) {
                size = (qint64(readBig32(mp4, at + 8)) << 32) | readBig32(mp4, at + 12);
                header = 16;
            } else if (size == 0) {
                size = end - at;
            }
            // A size below the header's own would keep the loop from moving on properly, and one
            // past end would lead to reads outside the range. The walk of this level stops there,
            // and offsets found so far are kept.
            if (size < header || at + size > end)
                return;
            if ((depth == 0 && type == "moov") || (depth == 1 && type == "trak"))
                walk(at + header, at + size, depth + 1);
            else if (depth == 2 && type == "tkhd" && size >= header + 4) {
                // Version 1 stores two times and the duration as 64 bits instead of 32, which
                // moves the matrix 12 bytes further, from 40 to 52.
                const int version = uchar(mp4.at(int(at + header)));
                const qint64 matrix = at + header + (version == 1 ? 52 : 40);
                // The matrix is nine 32-bit values, 36 bytes, and must lie wholly inside the box.
                if (matrix + 36 <= at + size)
                    offsets << matrix;
            }
            at += size;
        }
    };
    walk(0, mp4.size(), 0);
    return offsets;
}

QByteArray rotated(QByteArray mp4, int degrees)
{
    // Brings any multiple of 90 to a row of Matrices: 450 gives 1, and -90 gives 3, the same as
    // 270. Other angles are cut down towards zero to a multiple of 90 first.
    const int turn = ((degrees / 90) % 4 + 4) % 4;
    for (qint64 offset : trackMatrixOffsets(mp4)) {
        // Overwrites in place, so the box sizes and the remaining offsets stay valid.
        for (int i = 0; i < 9; ++i)
            writeBig32(mp4, offset + 4 * i, Matrices[turn][i]);
    }
    return mp4;
}

// Data that is already long enough comes back unchanged. An MP4 file that lacks only 3 bytes gets
// a box of 8, so the result can exceed minimum by up to 7 bytes.
QByteArray padded(QByteArray data, qint64 minimum, bool mp4)
{
    const qint64 missing = minimum - data.size();
    if (missing <= 0)
        return data;
    if (!mp4)
        return data + QByteArray(int(missing), '\0');
    // A box needs its 8-byte header.
    const qint64 box = qMax<qint64>(8, missing);
    QByteArray free(int(box), '\0');
    writeBig32(free, 0, quint32(box));
    free.replace(4, 4, "free");
    return data + free;
}

} // namespace

int CameraMedia::videoRotation(const QByteArray &mp4)
{
    const QVector<qint64> offsets = trackMatrixOffsets(mp4);
    if (offsets.isEmpty())
        return -1;
    // The match is exact: a matrix that also scales or moves the picture gives -1.
    for (int turn = 0; turn < 4; ++turn) {
        bool same = true;
        for (int i = 0; i < 9 && same; ++i)
            same = readBig32(mp4, offsets.first() + 4 * i) == Matrices[turn][i];
        if (same)
            return turn * 90;
    }
    return -1;
}

CameraMedia::CameraMedia()
    : CameraMedia(Sizes())
{
}

CameraMedia::CameraMedia(const Sizes &sizes)
    : m_sizes(sizes)
    , m_workDir(QDir::tempPath() + QStringLiteral("/gv-camera-sim-XXXXXX"))
{
}

CameraMedia::~CameraMedia()
{
    // Without a run no pipeline was started from here, so there is nothing to wait for.
    if (m_runs == 0)
        return;
    // GLib keeps the finished pipelines' threads for reuse and ends them on their own time; a
    // thread that ends while a leak checker stops the process at its exit can crash the checker.
    g_thread_pool_set_max_unused_threads(0);
    // Both thread pool calls act on the whole process, not just on the threads of this object's
    // pipelines.
    g_thread_pool_stop_unused_threads();
    QElapsedTimer waited;
    waited.start();
    // Linux lists one entry per thread here. The count includes "." and "..", which does no harm
    // because only changes matter.
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).count(); };
    uint last = threads();
    // Waits until GLib reports no idle threads and the count is the same in two samples 10 ms
    // apart, but gives up after about two seconds.
    while (waited.elapsed() < 2000) {
        QThread::msleep(10);
        const uint now = threads();
        if (g_thread_pool_get_num_unused_threads() == 0 && now == last)
            break;
        last = now;
    }
}

QByteArray CameraMedia::photo(int seed, QString *errorMessage)
{
    const QByteArray jpeg = run(QStringLiteral("videotestsrc num-buffers=1 pattern=%1 ! %2 ! jpegenc quality=85")
                                    .arg(pattern(seed), rawCaps(m_sizes.photo)),
                                errorMessage);
    return jpeg.isEmpty() ? jpeg : padded(jpeg, m_sizes.minimumFileBytes, false);
}

QByteArray CameraMedia::thumbnail(int seed, QString *errorMessage)
{
    return run(QStringLiteral("videotestsrc num-buffers=1 pattern=%1 ! %2 ! jpegenc quality=75")
                   .arg(pattern(seed), rawCaps(m_sizes.thumbnail)),
               errorMessage);
}

QByteArray CameraMedia::video(int seed, QString *errorMessage)
{
    // At least one frame per second and one second of video, so zero or negative sizes still give
    // a file. The default sizes make 2 * 15 = 30 frames.
    const int frameRate = qMax(1, m_sizes.videoFrameRate);
    const int frames = qMax(1, m_sizes.videoSeconds) * frameRate;
    // mp4mux rewrites its header at the end, so it needs a seekable file rather than memory.
    QByteArray mp4 = run(QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! %3,framerate=%4/1 ! "
                                        "x264enc speed-preset=ultrafast bframes=0 key-int-max=%4 ! h264parse ! mp4mux")
                             .arg(frames)
                             .arg(pattern(seed), rawCaps(m_sizes.video))
                             .arg(frameRate),
                         errorMessage);
    if (mp4.isEmpty())
        return mp4;
    if (m_sizes.videoRotation != 0)
        mp4 = rotated(mp4, m_sizes.videoRotation);
    return padded(mp4, m_sizes.minimumFileBytes, true);
}

// Blocks until the pipeline ends, at most 30 seconds in the wait for its message. launchLine must
// end in an element that a file sink can be linked to.
QByteArray CameraMedia::run(const QString &launchLine, QString *errorMessage)
{
    auto fail = [errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        return QByteArray();
    };
    if (!m_workDir.isValid())
        return fail(QStringLiteral("no temporary folder for media: %1").arg(m_workDir.errorString()));
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);

    const QString file = m_workDir.filePath(QStringLiteral("media-%1").arg(++m_runs));
    const QString line = launchLine + QStringLiteral(" ! filesink location=\"%1\"").arg(file);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(line.toUtf8().constData(), &error);
    // gst_parse_launch can report an error and still return a partly built pipeline, so both have
    // to be released.
    if (error) {
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return fail(QStringLiteral("cannot build media pipeline: %1").arg(message));
    }

    QString problem;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        problem = QStringLiteral("media pipeline does not start");
    } else {
        GstBus *bus = gst_element_get_bus(pipeline);
        // Returns null on timeout. End of stream arrives once the sink has taken all data, which
        // includes the header mp4mux completes at the end.
        GstMessage *message = gst_bus_timed_pop_filtered(bus, RunTimeout,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message) {
            problem = QStringLiteral("media pipeline did not finish");
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *runError = nullptr;
            gst_message_parse_error(message, &runError, nullptr);
            problem = QStringLiteral("media pipeline failed: %1")
                          .arg(runError ? QString::fromUtf8(runError->message) : QString());
            if (runError)
                g_error_free(runError);
        }
        if (message)
            gst_message_unref(message);
        gst_object_unref(bus);
    }
    // A pipeline must be back in the NULL state before its last reference goes. This also makes
    // the sink close the file, so it comes before the file is read.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);

    QFile output(file);
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty and is reported below as nothing written.
    if (problem.isEmpty() && output.open(QIODevice::ReadOnly))
        bytes = output.readAll();
    output.close();
    // Removed after failed runs too, so that the folder does not fill up while the object lives.
    output.remove();
    if (!problem.isEmpty())
        return fail(problem);
    if (bytes.isEmpty())
        return fail(QStringLiteral("media pipeline wrote nothing"));
    return bytes;
}

} // namespace Simulators
} // namespace Gv
