// gv-cloud-sim: the cloud web service (web host and storage service) on loopback, for tests and manual
// runs. See --help and README.md.
#include "cloudsimulator.h"
#include "simulatorprogram.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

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
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("HTTPS port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption plainPortOption(QStringLiteral("http-port"),
                                             QStringLiteral("Plain HTTP port for media links (0: any free port)."),
                                             QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption configOption(QStringList{QStringLiteral("c"), QStringLiteral("config")},
                                          QStringLiteral("JSON file of knobs applied at start."),
                                          QStringLiteral("file"));
    const QCommandLineOption dataOption(QStringLiteral("data-dir"),
                                        QStringLiteral("Folder for stored objects (default: a temporary folder "
                                                       "removed at exit)."),
                                        QStringLiteral("folder"));
    const QCommandLineOption caOption(QStringLiteral("ca-out"),
                                      QStringLiteral("Also write the CA certificate (PEM) to this file."),
                                      QStringLiteral("file"));
    const QCommandLineOption verboseOption(QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
                                           QStringLiteral("Print one line per request."));
    parser.addOptions({portOption, plainPortOption, configOption, dataOption, caOption, verboseOption});
    parser.process(application);

    Gv::Simulators::CloudSimulator::Options options;
    if (!Gv::Simulators::parsePortOption(parser.value(portOption), &options.port)
        || !Gv::Simulators::parsePortOption(parser.value(plainPortOption), &options.plainPort)) {
        std::fprintf(stderr, "gv-cloud-sim: invalid port\n");
        return 2;
    }
    options.dataDir = parser.value(dataOption);
    options.caOutPath = parser.value(caOption);
    QString error;
    if (parser.isSet(configOption)
        && !Gv::Simulators::readJsonObjectFile(parser.value(configOption), &options.config, &error)) {
        std::fprintf(stderr, "gv-cloud-sim: %s\n", qPrintable(error));
        return 2;
    }

    // SIGTERM and SIGINT end the run cleanly, so the temporary folder goes too.
    Gv::Simulators::quitOnTerminationSignals(&application);
    Gv::Simulators::CloudSimulator simulator;
    if (!simulator.start(options, &error)) {
        std::fprintf(stderr, "gv-cloud-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(verboseOption)) {
        QObject::connect(&simulator, &Gv::Simulators::CloudSimulator::requestHandled, &application,
                         [&simulator](quint64 sequence, const QString &, int) {
                             for (const auto &record : simulator.requests(sequence - 1)) {
                                 if (record.sequence != sequence)
                                     continue;
                                 std::printf("%llu %s %s -> %d %s%s%s\n", static_cast<unsigned long long>(sequence),
                                             record.method.constData(), record.target.left(200).constData(),
                                             record.status, qPrintable(record.route), record.note.isEmpty() ? "" : ": ",
                                             qPrintable(record.note));
                             }
                             std::fflush(stdout);
                         });
    }

    Gv::Simulators::printLines({QStringLiteral("listening on ") + simulator.webBaseUrl(),
                                QStringLiteral("storage base ") + simulator.storageBaseUrl(),
                                QStringLiteral("media over plain http on ") + simulator.plainBaseUrl(),
                                QStringLiteral("CA certificate ") + simulator.caCertificatePath(),
                                QStringLiteral("ready")});

    const int result = application.exec();
    simulator.stop();
    return result;
}
