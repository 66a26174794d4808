// gv-cloud-sim: the cloud web service (web host and storage service) on loopback, for tests and manual
// runs. See --help and README.md.
#include "cloudsimulator.h"
#include "simulatorprogram.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// Reads the options, starts the simulator, announces its addresses and runs until the event loop
// is told to quit. The exit code is 2 for unusable options, 1 when the simulator cannot start, and
// otherwise the result of the event loop.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gv-cloud-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates the cloud web service: the web host (token login, projects, upload bookkeeping, data documents, "
        "media links) and the storage service (signed bucket, file, multipart and download requests) on one HTTPS "
        "port of 127.0.0.1, with a certificate authority made fresh for the run.\n"
        "Web base: https://127.0.0.1:<port>/  storage base: https://127.0.0.1:<port>/queltoservice/\n"
        "Knobs and admin routes (/_sim/...): see tools/simulators/cloud/README.md."));
    parser.addHelpOption();
    // Kept for the whole function because the same option objects are registered with the parser,
    // read back by read() and asked about for verbose output.
    const Gv::Simulators::HttpsProgramOptions common;
    const QCommandLineOption plainPortOption(QStringLiteral("http-port"),
                                             QStringLiteral("Plain HTTP port for media links (0: any free port)."),
                                             QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data-dir"),
                                        QStringLiteral("Folder for stored objects (default: a temporary folder "
                                                       "removed at exit)."),
                                        QStringLiteral("folder"));
    parser.addOptions({common.port, plainPortOption, common.config, dataOption, common.caOut, common.verbose});
    // Handles --help and unknown options by ending the process itself, so the code below sees only
    // a command line that parsed.
    parser.process(application);

    Gv::Simulators::CloudSimulator::Options options;
    if (!Gv::Simulators::parsePortOption(parser.value(plainPortOption), &options.plainPort)) {
        Gv::Simulators::printError("gv-cloud-sim", QStringLiteral("invalid port"));
        return 2;
    }
    options.dataDir = parser.value(dataOption);
    // Fills in the options shared with other simulator programs; the two special to this one were
    // read above.
    if (!common.read(parser, "gv-cloud-sim", &options))
        return 2;

    // SIGTERM and SIGINT end the run cleanly, so the temporary folder goes too.
    Gv::Simulators::quitOnTerminationSignals(&application);
    // Declared after the application object, so it is destroyed first, and after the signal
    // handling is set up, so a signal during start() is covered as well.
    Gv::Simulators::CloudSimulator simulator;
    QString error;
    if (!simulator.start(options, &error)) {
        Gv::Simulators::printError("gv-cloud-sim", error);
        return 1;
    }
    // Set up before the addresses are printed, so a client that waits for them has its first
    // request shown too.
    if (parser.isSet(common.verbose)) {
        simulator.printEachRequest([](const Gv::Simulators::RequestRecord &record) -> QString {
            // Gives lines such as "3 GET /a -> 404 web: no", for sequence 3, route "web" and note
            // "no". The target is cut to 200 characters to keep long signed URLs readable, and the
            // colon appears only with a note.
            return QString::number(record.sequence) + QLatin1Char(' ') + QString::fromLatin1(record.method)
                + QLatin1Char(' ') + QString::fromLatin1(record.target.left(200)) + QStringLiteral(" -> ")
                + QString::number(record.status) + QLatin1Char(' ') + record.route
                + (record.note.isEmpty() ? QString() : QStringLiteral(": ") + record.note);
        });
    }

    // Printed only after start() succeeded, because a port given as 0 is not known earlier.
    // CloudSimulatorProcess matches the first three lines word for word, so a change of wording
    // has to be made there as well.
    Gv::Simulators::printLines({QStringLiteral("listening on ") + simulator.webBaseUrl(),
                                QStringLiteral("storage base ") + simulator.storageBaseUrl(),
                                QStringLiteral("media over plain http on ") + simulator.plainBaseUrl(),
                                QStringLiteral("CA certificate ") + simulator.caCertificatePath(),
                                QStringLiteral("ready")});

    const int result = application.exec();
    // Stops explicitly once the loop has ended, which also removes a temporary data folder, before
    // the result is returned.
    simulator.stop();
    return result;
}
