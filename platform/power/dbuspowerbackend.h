#pragma once

#include "powerbackend.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

namespace Gv {
namespace Power {

// Battery from UPower (system bus); keep-awake through a logind "idle:sleep" inhibitor
// (system bus, held as the returned file descriptor) and the desktop's screen-saver inhibit
// (session bus). A missing bus or service is normal: level 0, keep-awake not held.
class CDBusPowerBackend : public IPowerBackend
{
public:
    CDBusPowerBackend(const QDBusConnection &systemBus, const QDBusConnection &sessionBus);
    ~CDBusPowerBackend() override;

    int batteryLevel() override;
    void setKeepAwake(bool keepAwake) override;
    bool isKeepingAwake() const override;
    QString name() const override;

    bool holdsLoginInhibitor() const { return m_loginInhibitor.isValid(); }
    bool holdsScreenSaverInhibit() const { return m_screenSaverCookie != 0; }

    // D-Bus calls wait at most this long (they run on the caller's thread).
    static const int CallTimeoutMs = 1000;

private:
    int batteryLevelOfDevice(const QString &path, bool requirePowerSupply) const;
    void takeInhibitors();
    void releaseInhibitors();

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    QDBusUnixFileDescriptor m_loginInhibitor;
    uint m_screenSaverCookie = 0;
    QString m_screenSaverService;
    QString m_screenSaverPath;
    bool m_keepAwake = false;
};

} // namespace Power
} // namespace Gv
