#pragma once

#include "communication/systemlistmaintainer.h"

#include <QObject>

namespace Ryn {

class ISessionHost;

namespace Communication {

class CAbstractNetworkManager;
class CAbstractPermissionChecker;
class CAbstractSystemSession;
class CSessionManager;

class CSessionManagerPrivate : public QObject
{
    Q_OBJECT

public:
    CSessionManagerPrivate(CSessionManager *owner, CAbstractNetworkManager *network,
                           CAbstractPermissionChecker *permissions, ISessionHost *sessionHost);
    ~CSessionManagerPrivate() override;

    CSessionManager *q;
    // Borrowed from the library frame for the manager's whole life.
    CAbstractNetworkManager *networkManager;
    CAbstractPermissionChecker *permissionChecker;
    ISessionHost *host;
    CSystemListMaintainer *maintainer = nullptr;
    CAbstractSystemSession *session = nullptr;
    // controlOnline as last announced, so that every change is announced.
    bool announcedControlOnline = false;

    bool createSession(const QString &networkName);
    // Ends a session that is still there when the manager goes away.
    void endSessionNow();
    // Starts loading the video plug-ins the stream of a system of this network will need.
    void preloadPluginsFor(const QString &networkName);

public slots:
    void onSessionStateChanged();
};

} // namespace Communication
} // namespace Ryn
