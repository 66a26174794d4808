#pragma once

#include "communication/systemlistmaintainer.h"

#include <QObject>

namespace Ryn {
namespace Communication {

class CAbstractSystemSession;
class CSessionManager;

class CSessionManagerPrivate : public QObject
{
    Q_OBJECT

public:
    explicit CSessionManagerPrivate(CSessionManager *owner);
    ~CSessionManagerPrivate() override;

    CSessionManager *q;
    CSystemListMaintainer *maintainer = nullptr;
    CAbstractSystemSession *session = nullptr;
    // controlOnline as last announced, so that every change is announced.
    bool announcedControlOnline = false;

    bool createSession(const QString &networkName);
    // Ends a session that is still there when the manager goes away.
    void endSessionNow();

public slots:
    void onSessionStateChanged();
};

} // namespace Communication
} // namespace Ryn
