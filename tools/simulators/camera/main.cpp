// gv-camera-sim: the second family's camera (CGI over HTTP, files, live RTSP) on loopback. See --help.
#include "camerasimulator.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using Gv::Simulators::CameraSimulator;

namespace {

int quitPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop reads the byte and quits.
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gv-camera-sim"));

    CameraSimulator::Options options;
    bool help = false;
    QString error;
    if (!CameraSimulator::parseArguments(application.arguments().mid(1), options, &help, &error)) {
        std::fprintf(stderr, "gv-camera-sim: %s\n\n%s", qPrintable(error), qPrintable(CameraSimulator::helpText()));
        return 2;
    }
    if (help) {
        std::fputs(qPrintable(CameraSimulator::helpText()), stdout);
        return 0;
    }

    // SIGTERM and SIGINT end the event loop, so the live stream's thread stops in order.
    if (::pipe(quitPipe) != 0) {
        std::perror("gv-camera-sim: pipe");
        return 1;
    }
    QSocketNotifier quitNotifier(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    CameraSimulator camera(options);
    if (!camera.start(&error)) {
        std::fprintf(stderr, "gv-camera-sim: %s\n", qPrintable(error));
        return 1;
    }
    QTextStream out(stdout);
    out << "camera simulator listening on " << options.address << ':' << camera.port() << Qt::endl;
    if (!camera.rtspUrl().isEmpty())
        out << camera.rtspUrl() << Qt::endl;
    out << "GV_PEER_MAP=" << camera.peerMap() << Qt::endl;

    const int status = application.exec();
    camera.stop();
    return status;
}
