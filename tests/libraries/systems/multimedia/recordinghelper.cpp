// Records a live RTSP stream through the streamer and recorder logics, for tests that need a
// recording process of its own (to kill it, for instance).
//
//   gv-recording-helper <rtsp url> <mp4 file> [<mark folder> [<largest file in bytes>]]
//
// Prints "recording" once the recorder runs, then "recorded <milliseconds>" ten times a second,
// and "error <code>" if the recorder reports one. Records until it is killed, or until the
// recorder stops after an error ("stopped", exit status 2). The recorder keeps its marks of
// unfinished recordings in the mark folder. With a largest file size, writing beyond it fails as on
// a full disk (SIGXFSZ ignored).
#include <gst/gst.h>

#include "multimedia/rtspvideorecorderlogic.h"
#include "multimedia/rtspvideostreamerlogic.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

using Ryn::MultimediaTypes;
using Ryn::Multimedia::CRTSPVideoRecorderLogic;
using Ryn::Multimedia::CRTSPVideoStreamerLogic;

namespace {

void printLine(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    gst_init(&argc, &argv);
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3 || arguments.size() > 5) {
        std::fprintf(stderr, "usage: gv-recording-helper <rtsp url> <mp4 file> [<mark folder> [<largest file>]]\n");
        return 1;
    }
    if (arguments.size() == 5) {
        // After gst_init, which may write its registry.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(arguments.at(4).toLongLong());
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 1;
        }
    }

    CRTSPVideoStreamerLogic streamer;
    CRTSPVideoRecorderLogic recorder(&streamer);
    streamer.setStreamUrl(arguments.at(1));
    streamer.setStreamCaps(QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal"));
    streamer.setLatency(0);
    recorder.setFileName(arguments.at(2));
    if (arguments.size() >= 4)
        recorder.setMarkDirectory(arguments.at(3));

    QObject::connect(&streamer, &CRTSPVideoStreamerLogic::stateChanged, &recorder, [&] {
        if (streamer.state() == MultimediaTypes::StreamingRunning)
            recorder.start();
    });
    bool failed = false;
    QObject::connect(&recorder, &CRTSPVideoRecorderLogic::stateChanged, &recorder, [&] {
        if (recorder.state() == MultimediaTypes::RecordingRunning)
            printLine("recording");
        // The recorder has settled its file once it is back at Stopped.
        if (failed && recorder.state() == MultimediaTypes::RecordingStopped) {
            printLine("stopped");
            QCoreApplication::exit(2);
        }
    });
    QObject::connect(&recorder, &CRTSPVideoRecorderLogic::errorOccurred, &recorder,
                     [&](MultimediaTypes::RecordingError error) {
                         printLine("error " + QByteArray::number(int(error)));
                         failed = true;
                         if (recorder.state() == MultimediaTypes::RecordingStopped) {
                             printLine("stopped");
                             QCoreApplication::exit(2);
                         }
                     });
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, &recorder, [&] {
        if (recorder.state() == MultimediaTypes::RecordingRunning)
            printLine("recorded " + QByteArray::number(recorder.duration()));
    });
    report.start(100);
    streamer.start();
    return QCoreApplication::exec();
}
