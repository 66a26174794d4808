#include "application.h"
#include "instanceguard.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before the platform plug-in takes the start-up id out of the environment.
    const CStartupActivation activation = CStartupActivation::fromEnvironment();
    CApplication application(argc, argv);
    // Before the start-up touches anything (settings, log, recordings, WLAN): a second start of the
    // user's program brings the first to the front and ends.
    CInstanceGuard guard;
    if (guard.claim() == CInstanceGuard::AlreadyRunning) {
        if (guard.askRunningToShow(10000, activation)) {
            std::fputs("Gullyvane is already running; its window is brought to the front.\n", stderr);
            return 0;
        }
        std::fputs("Gullyvane is already running.\n", stderr);
        return 1;
    }
    QObject::connect(&guard, &CInstanceGuard::showRequested, &application, &CApplication::bringToFront);
    const int status = CApplication::exec();
    // Kept while the services are torn down: they still finish recordings and write the log.
    guard.keepLockUntilExit();
    return status;
}
