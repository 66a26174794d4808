#pragma once

#include <QString>

#include <memory>

namespace Gv {
namespace Power {

// What the program needs of the platform's power management.
class IPowerBackend
{
public:
    virtual ~IPowerBackend() = default;

    // Battery charge in percent, 0 to 100; 0 also when there is no battery or it cannot be told.
    virtual int batteryLevel() = 0;
    // true: keep the system and the display awake until called with false.
    virtual void setKeepAwake(bool keepAwake) = 0;
    // Whether a keep-awake request is held right now.
    virtual bool isKeepingAwake() const = 0;
    virtual QString name() const = 0;
};

// The backend the environment asks for: GV_POWER_BACKEND=simulated gives the simulated one,
// anything else the D-Bus one (UPower, logind, screen saver).
std::unique_ptr<IPowerBackend> createPowerBackend();

} // namespace Power
} // namespace Gv
