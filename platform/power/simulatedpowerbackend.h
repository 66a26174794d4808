#pragma once

#include "powerbackend.h"

namespace Gv {
namespace Power {

// A battery whose level is set by hand (or by GV_SIMULATED_BATTERY_LEVEL at construction),
// and a keep-awake state that is only recorded.
class CSimulatedPowerBackend : public IPowerBackend
{
public:
    CSimulatedPowerBackend();

    int batteryLevel() override { return m_level; }
    void setKeepAwake(bool keepAwake) override;
    bool isKeepingAwake() const override { return m_keepAwake; }
    QString name() const override;

    void setBatteryLevel(int level);
    int keepAwakeCalls() const { return m_keepAwakeCalls; }

private:
    int m_level = 0;
    bool m_keepAwake = false;
    int m_keepAwakeCalls = 0;
};

} // namespace Power
} // namespace Gv
