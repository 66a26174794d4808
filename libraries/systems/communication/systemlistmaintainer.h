#pragma once

#include "rynsystems_global.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace Ryn {
namespace Communication {

class CAbstractNetworkManager;

// Turns the WLAN manager's scans into the sorted list of systems in range, and keeps a system
// the user has just shut down out of it for a while.
class RYNSYSTEMS_EXPORT CSystemListMaintainer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultHideIntervalMs = 60000;

    explicit CSystemListMaintainer(CAbstractNetworkManager *networkManager);
    ~CSystemListMaintainer() override;

    QStringList systems() const { return m_systems; }
    void hideSystem(const QString &networkName);

    // How long a hidden system stays out, for maintainers created from now on.
    static void setHideInterval(int ms);
    static int hideInterval();

signals:
    void availableSystemsChanged();

public slots:
    void onNetworkScanEnded();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void updateList();

    CAbstractNetworkManager *m_networkManager;
    QStringList m_systems;
    QStringList m_hiddenNames;
    QList<int> m_timerIds;
    int m_hideIntervalMs;
};

} // namespace Communication
} // namespace Ryn
