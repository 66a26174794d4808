/*
 * Polls the battery charge and reports changes, and passes sleep requests to a power backend. The
 * base class owns the timer and the last known level; the Linux class answers the query from its
 * backend. Without a backend the level is 0 and sleep requests have no effect.
 */
#include "power/powermanager.h"

#include "powerbackend.h"

#include <QGuiApplication>
#include <QTimer>
#include <QTimerEvent>

CAbstractPowerManager::CAbstractPowerManager(int pollIntervalMs)
    : QObject(nullptr)
{
    m_pollTimer.start(pollIntervalMs, this);
    // The virtual query cannot run from the constructor; ask once the event loop runs.
    QTimer::singleShot(0, this, &CAbstractPowerManager::updateBatteryLevel);
}

CAbstractPowerManager::~CAbstractPowerManager()
{
    m_pollTimer.stop();
}

void CAbstractPowerManager::updateBatteryLevel()
{
    const int level = queryBatteryLevel();
    if (level == m_batteryLevel)
        return;
    // Stored before the signal, so a handler reading batteryLevel gets the new value. The level
    // starts at 0, so a first reading of 0 emits nothing.
    m_batteryLevel = level;
    emit batteryLevelChanged();
}

void CAbstractPowerManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_pollTimer.timerId())
        updateBatteryLevel();
    else
        QObject::timerEvent(event);
}

CLinuxPowerManager::CLinuxPowerManager()
    : CLinuxPowerManager(Gv::Power::createPowerBackend())
{
}

CLinuxPowerManager::CLinuxPowerManager(std::unique_ptr<Gv::Power::IPowerBackend> backend, int pollIntervalMs)
    : CAbstractPowerManager(pollIntervalMs)
    , m_backend(std::move(backend))
{
}

// Defined here because the header only declares IPowerBackend, and deleting it through unique_ptr
// needs the full type.
CLinuxPowerManager::~CLinuxPowerManager() = default;

int CLinuxPowerManager::queryBatteryLevel()
{
    // Out-of-range readings are clamped: -1 gives 0 and 120 gives 100.
    return m_backend ? qBound(0, m_backend->batteryLevel(), 100) : 0;
}

void CLinuxPowerManager::setSleepAllowed(bool allowed)
{
    // The sense is reversed: allowing sleep means not keeping awake.
    if (m_backend)
        m_backend->setKeepAwake(!allowed);
}

CBackgroundExecutionHandler::CBackgroundExecutionHandler()
    : QObject(nullptr)
{
    // The cast gives null in a program without a QGuiApplication, and then nothing is connected.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &CBackgroundExecutionHandler::onApplicationStateChanged);
}

void CBackgroundExecutionHandler::onApplicationStateChanged(Qt::ApplicationState state)
{
    Q_UNUSED(state)
}
