#include <gst/gst.h>

#include "cameramedia.h"

#include <QDir>
#include <QFile>

namespace Gv {
namespace Simulators {

namespace {

// Test pictures that look different from one another, so a client can tell files apart.
const char *const Patterns[] = {"smpte", "ball", "checkers-8", "circular", "zone-plate",
                                "gradient", "colors", "pinwheel", "spokes", "smpte75"};
constexpr int PatternCount = int(sizeof(Patterns) / sizeof(Patterns[0]));
constexpr GstClockTime RunTimeout = 30 * GST_SECOND;

QString pattern(int seed)
{
    return QString::fromLatin1(Patterns[((seed % PatternCount) + PatternCount) % PatternCount]);
}

QString rawCaps(const QSize &size)
{
    return QStringLiteral("video/x-raw,format=I420,width=%1,height=%2").arg(size.width()).arg(size.height());
}

} // namespace

CameraMedia::CameraMedia()
    : CameraMedia(Sizes())
{
}

CameraMedia::CameraMedia(const Sizes &sizes)
    : m_sizes(sizes)
    , m_workDir(QDir::tempPath() + QStringLiteral("/gv-camera-sim-XXXXXX"))
{
}

QByteArray CameraMedia::photo(int seed, QString *errorMessage)
{
    return run(QStringLiteral("videotestsrc num-buffers=1 pattern=%1 ! %2 ! jpegenc quality=85")
                   .arg(pattern(seed), rawCaps(m_sizes.photo)),
               errorMessage);
}

QByteArray CameraMedia::thumbnail(int seed, QString *errorMessage)
{
    return run(QStringLiteral("videotestsrc num-buffers=1 pattern=%1 ! %2 ! jpegenc quality=75")
                   .arg(pattern(seed), rawCaps(m_sizes.thumbnail)),
               errorMessage);
}

QByteArray CameraMedia::video(int seed, QString *errorMessage)
{
    const int frameRate = qMax(1, m_sizes.videoFrameRate);
    const int frames = qMax(1, m_sizes.videoSeconds) * frameRate;
    // mp4mux rewrites its header at the end, so it needs a seekable file rather than memory.
    return run(QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! %3,framerate=%4/1 ! "
                              "x264enc speed-preset=ultrafast bframes=0 key-int-max=%4 ! h264parse ! mp4mux")
                   .arg(frames)
                   .arg(pattern(seed), rawCaps(m_sizes.video))
                   .arg(frameRate),
               errorMessage);
}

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
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);

    QFile output(file);
    QByteArray bytes;
    if (problem.isEmpty() && output.open(QIODevice::ReadOnly))
        bytes = output.readAll();
    output.close();
    output.remove();
    if (!problem.isEmpty())
        return fail(problem);
    if (bytes.isEmpty())
        return fail(QStringLiteral("media pipeline wrote nothing"));
    return bytes;
}

} // namespace Simulators
} // namespace Gv
