// gv-rtsp-server: a live H.264 RTSP test server on loopback. See --help.
#include <gst/gst.h>
#include <glib-unix.h>

#include "rtsptestserver.h"
#include "simulatorprogram.h"

#include <QCoreApplication>

#include <cstdio>

using Gv::Simulators::RtspTestServer;

namespace {

// Shared by the signal handlers below. It lives on main's stack, so it is valid only while main's
// loop is dispatching them.
struct Control
{
    GMainLoop *loop;
    RtspTestServer *server;
};

// Only asks the loop to end; the server is stopped in main, after g_main_loop_run returns.
gboolean onQuit(gpointer data)
{
    g_main_loop_quit(static_cast<Control *>(data)->loop);
    return G_SOURCE_CONTINUE;
}

// GLib dispatches this from main's loop, not inside the raw signal handler, so it may block on the
// server thread and print.
gboolean onStopServing(gpointer data)
{
    static_cast<Control *>(data)->server->stopServing();
    std::fprintf(stderr, "gv-rtsp-server: stopped serving\n");
    // Keeps the signal source installed, so a later SIGUSR1 works again after SIGUSR2.
    return G_SOURCE_CONTINUE;
}

gboolean onResumeServing(gpointer data)
{
    QString error;
    if (static_cast<Control *>(data)->server->resumeServing(&error))
        std::fprintf(stderr, "gv-rtsp-server: serving again\n");
    else
        std::fprintf(stderr, "gv-rtsp-server: %s\n", qPrintable(error));
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs before Qt reads the arguments: gst_init takes GStreamer's own options out of argv,
    // which parseArguments would not know.
    gst_init(&argc, &argv);
    QCoreApplication application(argc, argv);

    RtspTestServer::Options options;
    bool help = false;
    QString error;
    int exitCode = 0;
    const bool parsed = RtspTestServer::parseArguments(application.arguments().mid(1), options, &help, &error);
    if (!Gv::Simulators::carryOnAfterCommandLine("gv-rtsp-server", parsed, help, error, RtspTestServer::helpText(),
                                                 &exitCode))
        return exitCode;

    RtspTestServer server(options);
    if (!server.start(&error)) {
        std::fprintf(stderr, "gv-rtsp-server: %s\n", qPrintable(error));
        return 1;
    }
    // Printed after start() because port 0 becomes a real number only once the socket is bound.
    Gv::Simulators::printLines(server.urls());

    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    Control control{loop, &server};
    g_unix_signal_add(SIGINT, &onQuit, &control);
    g_unix_signal_add(SIGTERM, &onQuit, &control);
    g_unix_signal_add(SIGUSR1, &onStopServing, &control);
    g_unix_signal_add(SIGUSR2, &onResumeServing, &control);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    server.stop();
    return 0;
}
