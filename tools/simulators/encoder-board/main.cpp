// gv-encoder-board-sim: the inspection systems' encoder boards on loopback. See --help.
#include "encoderboardsimulator.h"
#include "simulatorprogram.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

using Gv::Simulators::EncoderBoardOptions;
using Gv::Simulators::EncoderBoardSimulator;

// Returns 1 when the signal handlers or the simulator cannot be set up, the code chosen by the
// command line step when that step ends the run, and otherwise the event loop's result.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gv-encoder-board-sim"));

    EncoderBoardOptions options;
    bool help = false;
    QString error;
    int exitCode = 0;
    // Both steps fill the same options, the environment first and the arguments after it. If the
    // environment is refused, the arguments are not parsed and error keeps the first message.
    const bool parsed =
        EncoderBoardOptions::applyEnvironment(QProcessEnvironment::systemEnvironment(), options, &error)
        && EncoderBoardOptions::parseArguments(application.arguments().mid(1), options, &help, &error);
    if (!Gv::Simulators::carryOnAfterCommandLine("gv-encoder-board-sim", parsed, help, error,
                                                 EncoderBoardOptions::helpText(), &exitCode))
        return exitCode;
    if (!Gv::Simulators::quitOnTerminationSignals(&application)) {
        std::fprintf(stderr, "gv-encoder-board-sim: cannot install the signal handlers\n");
        return 1;
    }

    // Declared after the application object, so it is destroyed before it on every way out.
    EncoderBoardSimulator simulator(options);
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "gv-encoder-board-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (options.verbose) {
        QObject::connect(&simulator, &EncoderBoardSimulator::requestLogged, &application, [](const QJsonObject &entry) {
            std::fprintf(stderr, "%s %s %s -> %d (%s)\n", qPrintable(entry.value(QLatin1String("board")).toString()),
                         qPrintable(entry.value(QLatin1String("method")).toString()),
                         qPrintable(entry.value(QLatin1String("path")).toString()),
                         entry.value(QLatin1String("status")).toInt(),
                         qPrintable(entry.value(QLatin1String("answer")).toString()));
        });
    }
    // Printed only after start has succeeded, so whoever reads these lines can connect at once.
    Gv::Simulators::printLines(simulator.listeningLines());

    const int result = application.exec();
    // The streams run threads of their own, so they are stopped while the application object still
    // exists.
    simulator.stop();
    return result;
}
