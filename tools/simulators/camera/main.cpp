// gv-camera-sim: the second family's camera (CGI over HTTP, files, live RTSP) on loopback. See --help.
#include "camerasimulator.h"
#include "simulatorprogram.h"

#include <QCoreApplication>

#include <cstdio>

using Gv::Simulators::CameraSimulator;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gv-camera-sim"));

    CameraSimulator::Options options;
    bool help = false;
    QString error;
    int exitCode = 0;
    const bool parsed = CameraSimulator::parseArguments(application.arguments().mid(1), options, &help, &error);
    if (!Gv::Simulators::carryOnAfterCommandLine("gv-camera-sim", parsed, help, error, CameraSimulator::helpText(),
                                                 &exitCode))
        return exitCode;

    // SIGTERM and SIGINT end the event loop, so the live stream's thread stops in order.
    if (!Gv::Simulators::quitOnTerminationSignals(&application)) {
        std::fprintf(stderr, "gv-camera-sim: cannot install the signal handlers\n");
        return 1;
    }

    CameraSimulator camera(options);
    if (!camera.start(&error)) {
        std::fprintf(stderr, "gv-camera-sim: %s\n", qPrintable(error));
        return 1;
    }
    QStringList lines{QStringLiteral("camera simulator listening on %1:%2").arg(options.address).arg(camera.port())};
    if (!camera.rtspUrl().isEmpty())
        lines << camera.rtspUrl();
    lines << QStringLiteral("GV_PEER_MAP=") + camera.peerMap();
    Gv::Simulators::printLines(lines);

    const int status = application.exec();
    camera.stop();
    return status;
}
