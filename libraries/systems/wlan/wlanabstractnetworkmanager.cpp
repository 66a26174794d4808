/*
 * Keeps the connection state for the concrete managers; setState stores before it signals and
 * ignores repeats, whereas notifyConnectionFailed signals on every call.
 */
#include "wlan/wlanabstractnetworkmanager.h"

namespace Ryn {
namespace Communication {

CAbstractNetworkManager::CAbstractNetworkManager(QObject *parent)
    : QObject(parent)
{
}

CAbstractNetworkManager::~CAbstractNetworkManager() = default;

void CAbstractNetworkManager::notifyConnectionFailed()
{
    Q_EMIT connectionFailed();
}

void CAbstractNetworkManager::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

} // namespace Communication
} // namespace Ryn
