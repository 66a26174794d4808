// gv-encoder-board-sim: the inspection systems' encoder boards on loopback. See --help.
#include "encoderboardsimulator.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using Gv::Simulators::EncoderBoardOptions;
using Gv::Simulators::EncoderBoardSimulator;

namespace {

int quitPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    // Nothing else is safe inside a signal handler; the event loop reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

bool installQuitHandler(QCoreApplication &application)
{
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0)
        return false;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        char byte = 0;
        while (::read(quitPipe[0], &byte, 1) > 0) {
        }
        application.quit();
    });
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gv-encoder-board-sim"));

    EncoderBoardOptions options;
    bool help = false;
    QString error;
    if (!EncoderBoardOptions::applyEnvironment(QProcessEnvironment::systemEnvironment(), options, &error)
        || !EncoderBoardOptions::parseArguments(application.arguments().mid(1), options, &help, &error)) {
        std::fprintf(stderr, "gv-encoder-board-sim: %s\n\n%s", qPrintable(error),
                     qPrintable(EncoderBoardOptions::helpText()));
        return 2;
    }
    if (help) {
        std::fputs(qPrintable(EncoderBoardOptions::helpText()), stdout);
        return 0;
    }
    if (!installQuitHandler(application)) {
        std::fprintf(stderr, "gv-encoder-board-sim: cannot install the signal handlers\n");
        return 1;
    }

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
    for (const QString &line : simulator.listeningLines())
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);

    const int result = application.exec();
    simulator.stop();
    return result;
}
