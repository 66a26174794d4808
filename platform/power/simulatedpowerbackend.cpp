/*
 * Keeps a battery level and a keep-awake flag in memory without asking anything of the platform.
 */
#include "simulatedpowerbackend.h"

#include <QtGlobal>

namespace Gv {
namespace Power {

CSimulatedPowerBackend::CSimulatedPowerBackend()
{
    bool ok = false;
    const int level = qEnvironmentVariableIntValue("GV_SIMULATED_BATTERY_LEVEL", &ok);
    // An unset or non-numeric variable leaves ok false, and the level stays at 0.
    if (ok)
        setBatteryLevel(level);
}

void CSimulatedPowerBackend::setKeepAwake(bool keepAwake)
{
    m_keepAwake = keepAwake;
    ++m_keepAwakeCalls;
}

QString CSimulatedPowerBackend::name() const
{
    return QStringLiteral("simulated");
}

void CSimulatedPowerBackend::setBatteryLevel(int level)
{
    // Clamped to the interface's range: 150 becomes 100, -5 becomes 0.
    m_level = qBound(0, level, 100);
}

} // namespace Power
} // namespace Gv
