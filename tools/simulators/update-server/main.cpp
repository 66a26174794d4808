// gv-update-server-sim: the update server (version file and packages behind Basic authentication) on
// loopback, for tests and manual runs. See --help and README.md.
#include "simulatorprogram.h"
#include "updateserversimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// Exit codes tell the phases apart: 2 for options that common.read() refuses, 1 for a server that
// does not start, otherwise the event loop's result.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gv-update-server-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates the update server: <base>/version.conf and <base>/gullyvane/<package> over HTTPS on 127.0.0.1 "
        "behind HTTP Basic authentication, with a certificate authority made fresh for the run.\n"
        "Knobs (version-file variants, download modes, credentials) and admin routes (/_sim/...): see "
        "tools/simulators/update-server/README.md."));
    parser.addHelpOption();
    const Gv::Simulators::HttpsProgramOptions common;
    parser.addOptions({common.port, common.config, common.caOut, common.verbose});
    // process() ends the program itself for --help and for options it does not know, so the code
    // below sees only arguments that parsed.
    parser.process(application);

    Gv::Simulators::UpdateServerSimulator::Options options;
    if (!common.read(parser, "gv-update-server-sim", &options))
        return 2;

    // SIGTERM and SIGINT end the run cleanly, so the temporary folder goes too.
    Gv::Simulators::quitOnTerminationSignals(&application);
    // Declared after the application object, so it is destroyed before it on each return path.
    Gv::Simulators::UpdateServerSimulator simulator;
    QString error;
    if (!simulator.start(options, &error)) {
        Gv::Simulators::printError("gv-update-server-sim", error);
        return 1;
    }
    if (parser.isSet(common.verbose)) {
        // A line reads like "3 GET /version.conf -> 200 versionFile auth=valid". The target is cut
        // to 200 bytes to keep a long one from flooding the output, and the download mode appears
        // only where a package was answered.
        simulator.printEachRequest([](const Gv::Simulators::UpdateRequestRecord &record) -> QString {
            return QString::number(record.sequence) + QLatin1Char(' ') + QString::fromLatin1(record.method)
                + QLatin1Char(' ') + QString::fromLatin1(record.target.left(200)) + QStringLiteral(" -> ")
                + QString::number(record.status) + QLatin1Char(' ') + record.route + QStringLiteral(" auth=")
                + record.authorization
                + (record.download.isEmpty() ? QString() : QStringLiteral(" download=") + record.download);
        });
    }

    // UpdateServerProcess reads the port from the "update base" line, so its wording and its
    // pattern must change together. The lines come after start() because the port and the
    // certificate path are asked from the started simulator.
    Gv::Simulators::printLines({QStringLiteral("update base ") + simulator.baseUrl(),
                                QStringLiteral("CA certificate ") + simulator.caCertificatePath(),
                                QStringLiteral("ready")});

    const int result = application.exec();
    // Reached once the event loop has ended, for example through the termination signals hooked up
    // above.
    simulator.stop();
    return result;
}
