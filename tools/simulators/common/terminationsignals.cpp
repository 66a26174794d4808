/*
 * Turns SIGTERM and SIGINT into a byte on a pipe whose read end a QSocketNotifier watches, so quit
 * runs from the event loop.
 */
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace Gv {
namespace Simulators {

namespace {

int signalPipe[2] = {-1, -1};

// Runs in signal context, where write is allowed but Qt calls are not.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void quitOnTerminationSignals(QCoreApplication *application)
{
    if (signalPipe[0] >= 0 || ::pipe(signalPipe) != 0)
        return;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, &QCoreApplication::quit);
}

} // namespace Simulators
} // namespace Gv
