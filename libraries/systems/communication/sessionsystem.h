#pragma once

#include "communication/connectioncontroller.h"
#include "core/communicationtypes.h"
#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QObject>
#include <QString>

namespace Ryn {

class IStorageProvider;

namespace Multimedia {
class CRTSPVideoStreamerLogic;
class CAbstractVideoStreamConfigLogic;
class CAbstractRemoteMediaCaptureLogic;
class CAbstractRemoteMediaStorageLogic;
}
namespace SystemControl {
class CAbstractCommandFactory;
}
namespace VideoOverlay {
class CAbstractVideoOverlayLogic;
}

namespace Communication {

class CAbstractNetworkManager;
class CAbstractPermissionChecker;

// What the library lends every session it creates; none of it is owned by the session.
struct SystemSessionContext
{
    CAbstractNetworkManager *networkManager = nullptr;
    CAbstractPermissionChecker *permissionChecker = nullptr;
    Multimedia::CRTSPVideoStreamerLogic *streamerLogic = nullptr;
    IStorageProvider *storages = nullptr;
};

// Periods of a session's timers. Tests shorten them; the defaults are the field values.
struct CSystemSessionTiming
{
    // A lost connection is retried this long after the loss.
    int retryIntervalMs = 4000;
    // Started by the first retry: a session that is not back by then ends. A system that answers
    // again by then gets this long once more to bring its link and stream back.
    int giveUpIntervalMs = 10000;
    // A first connection that has not come online by then ends with an error instead of
    // "connecting" for ever (a board that never reports ready, a stream that never starts).
    int establishTimeoutMs = 60000;
};

// The connection to one inspection system, from joining its WLAN to a running live stream.
// Holds the connection state machine all families share; the families add their connection
// controller and logic objects. Lives on the GUI thread.
class RYNSYSTEMS_EXPORT CAbstractSystemSession : public QObject
{
    Q_OBJECT

public:
    using Timing = CSystemSessionTiming;

    CAbstractSystemSession(CAbstractNetworkManager *networkManager, CAbstractPermissionChecker *permissionChecker,
                           Multimedia::CRTSPVideoStreamerLogic *streamerLogic);
    ~CAbstractSystemSession() override;

    virtual void createLogics() = 0;
    virtual CAbstractConnectionController *connectionController() const = 0;
    virtual Multimedia::CAbstractRemoteMediaCaptureLogic *remoteMediaCaptureLogic() const = 0;
    virtual Multimedia::CAbstractRemoteMediaStorageLogic *remoteMediaStorageLogic() const = 0;
    virtual Multimedia::CAbstractVideoStreamConfigLogic *videoStreamConfigLogic() const = 0;
    virtual SystemControl::CAbstractCommandFactory *commandFactory() const = 0;
    virtual VideoOverlay::CAbstractVideoOverlayLogic *videoOverlayLogic() const = 0;

    void connectToSystem(const QString &networkName, bool spectatorMode);
    void disconnectFromSystem(bool shutdownSystem);

    CommunicationTypes::ConnectionState state() const { return m_state; }
    bool spectatorMode() const { return m_spectatorMode; }
    bool shutdownRequested() const { return m_shutdownRequested; }
    QString networkName() const { return m_networkName; }

    // Timing of sessions created from now on.
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();
    void setTiming(const Timing &timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }
    bool retryTimerActive() const { return m_retryTimer.isActive(); }
    bool giveUpTimerActive() const { return m_giveUpTimer.isActive(); }

signals:
    void stateChanged();
    void errorOccurred(Ryn::CommunicationTypes::CommunicationError error);

public slots:
    void onNetworkManagerStateChanged();
    void onNetworkManagerConnectionFailed();
    void onVideoStreamerStateChanged();
    void onConnectionControllerStateChanged();
    void onConnectionControllerErrorOccurred(Ryn::Communication::CAbstractConnectionController::Error errorCode);
    void onVideoStreamConfigLogicErrorOccurred(Ryn::MultimediaTypes::StreamConfigError errorCode);
    void onVideoStreamConfigLogicConfigQuerySucceeded();

protected:
    void timerEvent(QTimerEvent *event) override;
    // The family constructor calls this once its controller exists.
    void connectSignals();
    void connectStreamConfigLogic();

    CAbstractNetworkManager *networkManager() const { return m_networkManager; }
    CAbstractPermissionChecker *permissionChecker() const { return m_permissionChecker; }
    Multimedia::CRTSPVideoStreamerLogic *streamerLogic() const { return m_streamerLogic; }

private:
    void setState(CommunicationTypes::ConnectionState state);
    void continueShutdown();
    void checkOffline();
    void checkOnline();
    void fail(CommunicationTypes::CommunicationError error);
    // The error of a connection that did not come (back) up, after the part that is missing.
    CommunicationTypes::CommunicationError missingPartError() const;
    void enterShuttingDown();
    void startRetryTimer();
    void configureVideoSource();
    void prepareStreaming(bool createFamilyLogics);
    void retryConnection();
    int connectMode() const;
    void joinNetwork();

    CAbstractNetworkManager *m_networkManager;
    CAbstractPermissionChecker *m_permissionChecker;
    Multimedia::CRTSPVideoStreamerLogic *m_streamerLogic;
    QString m_networkName;
    QBasicTimer m_retryTimer;
    QBasicTimer m_giveUpTimer;
    QBasicTimer m_establishTimer;
    CommunicationTypes::ConnectionState m_state = CommunicationTypes::ConnectionOffline;
    bool m_spectatorMode = false;
    bool m_shutdownRequested = false;
    // The give-up of this re-establishing has been put off once for a system that answered again.
    bool m_giveUpPutOff = false;
    Timing m_timing;
};

} // namespace Communication
} // namespace Ryn
