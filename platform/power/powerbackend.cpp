/*
 * Picks the power backend from the environment on each call, ignoring letter case in the
 * variable's value, and hands ownership to the caller.
 */
#include "powerbackend.h"

#include "dbuspowerbackend.h"
#include "simulatedpowerbackend.h"

#include <QDBusConnection>

namespace Gv {
namespace Power {

std::unique_ptr<IPowerBackend> createPowerBackend()
{
    if (qgetenv("GV_POWER_BACKEND").toLower() == "simulated")
        return std::make_unique<CSimulatedPowerBackend>();
    return std::make_unique<CDBusPowerBackend>(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
}

} // namespace Power
} // namespace Gv
