/*
 * Rebuilds the list of known systems from the network manager's names when a scan ends, and
 * announces it only if it differs from the last one. Hiding a system adds its name to a block list
 * and starts a timer; when that timer fires, the name is released and the list rebuilt. The timers
 * need a running event loop in the object's thread.
 */
#include "communication/systemlistmaintainer.h"

#include "core/systemtables.h"
#include "wlan/wlanabstractnetworkmanager.h"

#include <QTimerEvent>

#include <algorithm>

namespace Ryn {
namespace Communication {

namespace {

int s_hideIntervalMs = CSystemListMaintainer::DefaultHideIntervalMs;

} // namespace

CSystemListMaintainer::CSystemListMaintainer(CAbstractNetworkManager *networkManager)
    : m_networkManager(networkManager)
    , m_hideIntervalMs(s_hideIntervalMs)
{
    if (m_networkManager)
        connect(m_networkManager, &CAbstractNetworkManager::networkScanEnded, this,
                &CSystemListMaintainer::onNetworkScanEnded);
    // Takes up names the manager already holds without waiting for the next scan; with no manager
    // the list stays empty.
    updateList();
}

CSystemListMaintainer::~CSystemListMaintainer()
{
    for (int id : qAsConst(m_timerIds))
        killTimer(id);
}

void CSystemListMaintainer::setHideInterval(int ms)
{
    s_hideIntervalMs = ms;
}

int CSystemListMaintainer::hideInterval()
{
    return s_hideIntervalMs;
}

void CSystemListMaintainer::onNetworkScanEnded()
{
    updateList();
}

void CSystemListMaintainer::updateList()
{
    QStringList names;
    if (m_networkManager) {
        const QStringList seen = m_networkManager->availableNetworkNames();
        for (const QString &name : seen) {
            if (m_hiddenNames.contains(name) || names.contains(name))
                continue;
            if (systemFamilyFromNetworkName(name) == CommunicationTypes::SystemFamilyUnknown)
                continue;
            names.append(name);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (names == m_systems)
        return;
    m_systems = names;
    emit availableSystemsChanged();
}

void CSystemListMaintainer::hideSystem(const QString &networkName)
{
    // Timer ids and hidden names are parallel lists, so both must grow and shrink at the same
    // index. A name hidden twice has two entries and stays out until the later one expires: with
    // 60000 ms, hidden at 0 s and again at 20 s, it can return at about 80 s.
    m_timerIds.append(startTimer(m_hideIntervalMs, Qt::CoarseTimer));
    m_hiddenNames.append(networkName);
    if (m_systems.removeOne(networkName))
        emit availableSystemsChanged();
}

void CSystemListMaintainer::timerEvent(QTimerEvent *event)
{
    const int index = m_timerIds.indexOf(event->timerId());
    if (index < 0)
        return;
    killTimer(m_timerIds.at(index));
    m_timerIds.removeAt(index);
    m_hiddenNames.removeAt(index);
    updateList();
}

} // namespace Communication
} // namespace Ryn
