#pragma once

#include <QBasicTimer>
#include <QObject>

#include <memory>

namespace Gv {
namespace Power {
class IPowerBackend;
}
} // namespace Gv

// Reports the battery charge to the user interface and keeps the machine awake while the
// application needs it. The platform part is in the two virtual operations.
class CAbstractPowerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int batteryLevel READ batteryLevel NOTIFY batteryLevelChanged)

public:
    static const int PollIntervalMs = 10000;

    ~CAbstractPowerManager() override;

    // Percent, 0 to 100; 0 also when the charge cannot be told.
    int batteryLevel() const { return m_batteryLevel; }

    virtual int queryBatteryLevel() = 0;
    virtual void setSleepAllowed(bool allowed) = 0;

public slots:
    void updateBatteryLevel();

signals:
    void batteryLevelChanged();

protected:
    // pollIntervalMs: for tests; the program uses PollIntervalMs.
    explicit CAbstractPowerManager(int pollIntervalMs = PollIntervalMs);
    void timerEvent(QTimerEvent *event) override;

private:
    int m_batteryLevel = 0;
    QBasicTimer m_pollTimer;
};

// The power manager of this platform, on a power backend (UPower and logind, or simulated).
class CLinuxPowerManager : public CAbstractPowerManager
{
    Q_OBJECT

public:
    // Takes the backend the environment selects.
    CLinuxPowerManager();
    explicit CLinuxPowerManager(std::unique_ptr<Gv::Power::IPowerBackend> backend,
                                int pollIntervalMs = PollIntervalMs);
    ~CLinuxPowerManager() override;

    int queryBatteryLevel() override;
    void setSleepAllowed(bool allowed) override;

    Gv::Power::IPowerBackend *backend() const { return m_backend.get(); }

private:
    std::unique_ptr<Gv::Power::IPowerBackend> m_backend;
};

// Receives the application's state changes (foreground, background); nothing to do here.
class CBackgroundExecutionHandler : public QObject
{
    Q_OBJECT

public:
    CBackgroundExecutionHandler();

public slots:
    virtual void onApplicationStateChanged(Qt::ApplicationState state);
};
