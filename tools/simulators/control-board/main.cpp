// Stand-alone controller-board simulator: serves the control protocol on the
// loopback device so the application (through GV_PEER_MAP) or a test can use it.
#include "controlboardsimulator.h"
#include "simulatorprogram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

// Turns the command line into one simulated board, opens its port and hands the thread to the
// event loop. The options are applied to the board before listen(), so the first client already
// meets it as configured. From then on the board's signals lead to lines on stdout, while SIGUSR1
// and SIGUSR2 pause and resume it from outside. A port or delay text that cannot be parsed ends
// the program with 2, a port or signal switch that cannot be set up with 1; otherwise the event
// loop's result is returned.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gv-control-board-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates an inspection system's controller board (binary control protocol over TCP).\n"
        "Point the application at it with GV_PEER_MAP=\"192.168.16.254:5000=127.0.0.1:<port>\".\n"
        "kill -USR1 <pid> pauses the board (the connection stays open, nothing is answered), "
        "kill -USR2 <pid> lets it answer again."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("TCP port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption hardwareOption(QStringLiteral("hardware-id"),
                                            QStringLiteral("Hardware id reported (YQA_4.0 V01, YQB_1.0 V01, "
                                                           "YQB_2.0 V01, BRWHL_1.0 V01, ...)."),
                                            QStringLiteral("id"), QStringLiteral("YQB_1.0 V01"));
    const QCommandLineOption versionOption(QStringLiteral("software-version"),
                                           QStringLiteral("Software version reported."), QStringLiteral("text"),
                                           QStringLiteral("2.4.1"));
    const QCommandLineOption notReadyOption(QStringLiteral("not-ready"),
                                            QStringLiteral("Report the system as not ready."));
    const QCommandLineOption takenOption(QStringLiteral("control-taken"),
                                         QStringLiteral("Another operator holds control."));
    const QCommandLineOption staticOption(QStringLiteral("static"),
                                          QStringLiteral("Keep battery, climate, inclination and counters still."));
    const QCommandLineOption delayOption(QStringLiteral("reply-delay"),
                                         QStringLiteral("Answer every frame this many milliseconds late."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption keepClaimOption(QStringLiteral("keep-claim-after-drop"),
                                             QStringLiteral("Keep the control claim of a link that drops, for "
                                                            "its tablet to claim again."));
    const QCommandLineOption verboseOption(QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
                                           QStringLiteral("Print every frame received."));
    parser.addOptions({portOption, hardwareOption, versionOption, notReadyOption, takenOption, staticOption,
                       delayOption, keepClaimOption, verboseOption});
    // On --help or an unknown option process() ends the program itself, so the checks below only
    // deal with the values of known options.
    parser.process(app);

    quint16 port = 0;
    QTextStream err(stderr);
    if (!Gv::Simulators::parsePortOption(parser.value(portOption), &port)) {
        err << "Invalid port: " << parser.value(portOption) << '\n';
        return 2;
    }
    int delay = 0;
    // The limits handed over are 0 and 60000, a delay of at most one minute.
    if (!Gv::Simulators::parseIntOption(parser.value(delayOption), 0, 60000, &delay)) {
        err << "Invalid reply delay: " << parser.value(delayOption) << '\n';
        return 2;
    }

    // Lives on main's stack, so the references captured by the handlers below stay valid for as
    // long as app.exec() runs.
    GvSim::ControlBoardSimulator board;
    board.setHardwareId(parser.value(hardwareOption));
    board.setSoftwareVersion(parser.value(versionOption));
    board.setReadyState(parser.isSet(notReadyOption) ? 0 : 1);
    board.setControlTakenByOther(parser.isSet(takenOption));
    board.setDynamicValues(!parser.isSet(staticOption));
    board.setReplyDelay(delay);
    board.setKeepClaimAfterDrop(parser.isSet(keepClaimOption));
    if (!board.listen(port)) {
        err << "Cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }

    QTextStream out(stdout);
    // Builds a handler for one fixed state. The returned lambda runs long after this call has
    // ended, so it must copy paused, while board and out can be held by reference.
    const auto pauseSwitch = [&board, &out](bool paused) {
        return [&board, &out, paused]() {
            board.setPaused(paused);
            out << (paused ? "paused" : "answering") << Qt::endl;
        };
    };
    // Installed before the listening line is printed: a script that waits for that line can signal
    // at once, without the default action of SIGUSR1 ending the process.
    if (!Gv::Simulators::onSignal(&app, SIGUSR1, pauseSwitch(true))
        || !Gv::Simulators::onSignal(&app, SIGUSR2, pauseSwitch(false))) {
        err << "Cannot install the pause switch\n";
        return 1;
    }
    // Prints board.port() rather than port, which is still 0 when a free port was asked for.
    // Qt::endl flushes, so a reader on a pipe gets the line immediately.
    out << "control-board simulator listening on 127.0.0.1:" << board.port() << Qt::endl;
    if (parser.isSet(verboseOption)) {
        QObject::connect(&board, &GvSim::ControlBoardSimulator::frameReceived, &app,
                         [&out](const GvSim::ControlBoardSimulator::ReceivedFrame &frame) {
                             // id and kind are quint8, which QTextStream writes as numbers, not as
                             // characters.
                             out << "conn " << frame.connection << " id " << frame.id << " kind " << frame.kind
                                 << " payload " << QString::fromLatin1(frame.payload.toHex(' '))
                                 << (frame.accepted ? "" : " (refused)") << Qt::endl;
                         });
    }
    // A shutdown message is only reported here; the process keeps running.
    QObject::connect(&board, &GvSim::ControlBoardSimulator::shutdownRequested, &app,
                     [&out]() { out << "shutdown requested" << Qt::endl; });
    return app.exec();
}
