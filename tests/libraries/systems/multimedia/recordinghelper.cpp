// Records a live RTSP stream through the streamer and recorder logics, for tests that need a
// recording process of its own (to kill it, for instance).
//
//   gv-recording-helper <rtsp url> <mp4 file>
//
// Prints "recording" once the recorder runs, then "recorded <milliseconds>" ten times a second,
// and "error <code>" if the recorder reports one. Records until it is killed.
#include <gst/gst.h>

#include "multimedia/rtspvideorecorderlogic.h"
#include "multimedia/rtspvideostreamerlogic.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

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
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: gv-recording-helper <rtsp url> <mp4 file>\n");
        return 1;
    }

    CRTSPVideoStreamerLogic streamer;
    CRTSPVideoRecorderLogic recorder(&streamer);
    streamer.setStreamUrl(arguments.at(1));
    streamer.setStreamCaps(QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal"));
    streamer.setLatency(0);
    recorder.setFileName(arguments.at(2));

    QObject::connect(&streamer, &CRTSPVideoStreamerLogic::stateChanged, &recorder, [&] {
        if (streamer.state() == MultimediaTypes::StreamingRunning)
            recorder.start();
    });
    QObject::connect(&recorder, &CRTSPVideoRecorderLogic::stateChanged, &recorder, [&] {
        if (recorder.state() == MultimediaTypes::RecordingRunning)
            printLine("recording");
    });
    QObject::connect(&recorder, &CRTSPVideoRecorderLogic::errorOccurred, &recorder,
                     [](MultimediaTypes::RecordingError error) {
                         printLine("error " + QByteArray::number(int(error)));
                         QCoreApplication::exit(2);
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
