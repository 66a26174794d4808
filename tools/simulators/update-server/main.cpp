// gv-update-server-sim: the update server (version file and packages behind Basic authentication) on
// loopback, for tests and manual runs. See --help and README.md.
#include "simulatorprogram.h"
#include "updateserversimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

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
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("HTTPS port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption configOption(QStringList{QStringLiteral("c"), QStringLiteral("config")},
                                          QStringLiteral("JSON file of knobs applied at start."),
                                          QStringLiteral("file"));
    const QCommandLineOption caOption(QStringLiteral("ca-out"),
                                      QStringLiteral("Also write the CA certificate (PEM) to this file."),
                                      QStringLiteral("file"));
    const QCommandLineOption verboseOption(QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
                                           QStringLiteral("Print one line per request."));
    parser.addOptions({portOption, configOption, caOption, verboseOption});
    parser.process(application);

    Gv::Simulators::UpdateServerSimulator::Options options;
    if (!Gv::Simulators::parsePortOption(parser.value(portOption), &options.port)) {
        std::fprintf(stderr, "gv-update-server-sim: invalid port\n");
        return 2;
    }
    options.caOutPath = parser.value(caOption);
    QString error;
    if (parser.isSet(configOption)
        && !Gv::Simulators::readJsonObjectFile(parser.value(configOption), &options.config, &error)) {
        std::fprintf(stderr, "gv-update-server-sim: %s\n", qPrintable(error));
        return 2;
    }

    // SIGTERM and SIGINT end the run cleanly, so the temporary folder goes too.
    Gv::Simulators::quitOnTerminationSignals(&application);
    Gv::Simulators::UpdateServerSimulator simulator;
    if (!simulator.start(options, &error)) {
        std::fprintf(stderr, "gv-update-server-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(verboseOption)) {
        QObject::connect(&simulator, &Gv::Simulators::UpdateServerSimulator::requestHandled, &application,
                         [&simulator](quint64 sequence, const QString &, int) {
                             for (const auto &record : simulator.requests(sequence - 1)) {
                                 if (record.sequence != sequence)
                                     continue;
                                 std::printf("%llu %s %s -> %d %s auth=%s%s%s\n",
                                             static_cast<unsigned long long>(sequence), record.method.constData(),
                                             record.target.left(200).constData(), record.status,
                                             qPrintable(record.route), qPrintable(record.authorization),
                                             record.download.isEmpty() ? "" : " download=",
                                             qPrintable(record.download));
                             }
                             std::fflush(stdout);
                         });
    }

    Gv::Simulators::printLines({QStringLiteral("update base ") + simulator.baseUrl(),
                                QStringLiteral("CA certificate ") + simulator.caCertificatePath(),
                                QStringLiteral("ready")});

    const int result = application.exec();
    simulator.stop();
    return result;
}
