#pragma once

#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QObject>
#include <QVector>

namespace Ryn {

class IStorageProvider;

namespace Communication {

class CAbstractVexaCommand;
class IVexaCommandRunner;

// Logs in to the camera of a Rillcam system, sets its clock, reads its settings and state,
// brings its capture settings to what the tablet works with, and then polls it. What it
// learns goes to the remote media data storage and the system data storage.
class RYNSYSTEMS_EXPORT CXWQueryLogic : public QObject
{
    Q_OBJECT

public:
    enum Error { None = 0, Internal = 1, Network = 2, LoginNotAvailable = 3 };
    Q_ENUM(Error)

    enum State { StateStopped = 0, StateStarting = 1, StateReady = 2, StateShuttingDown = 3 };
    Q_ENUM(State)

    static constexpr int DefaultPollIntervalMs = 10000;
    static constexpr int RecordingTickMs = 1000;
    // Bytes per second the camera writes at 1440p, and at its other resolutions.
    static constexpr double BytesPerSecond1440P = 2027000.0;
    static constexpr double BytesPerSecondOther = 1522700.0;

    // Asked for at connect: the recording state and space, the firmware version, the settings.
    static const QVector<int> &statusPropertyIds();
    static const QVector<int> &versionPropertyIds();
    static const QVector<int> &settingPropertyIds();

    CXWQueryLogic(IVexaCommandRunner *runner, IStorageProvider *storages, QObject *parent = nullptr);
    ~CXWQueryLogic() override;

    // Begins the connection sequence; only when stopped.
    void start();
    // Forced: at once, without a logout. Otherwise after the camera has been logged out.
    void stop(bool forced);

    State state() const { return m_state; }
    void setPollInterval(int milliseconds) { m_pollInterval = milliseconds; }
    bool pollTimerActive() const { return m_pollTimer.isActive(); }
    bool tickTimerActive() const { return m_tickTimer.isActive(); }

signals:
    void logicReady();
    void logicShutdown();
    void errorOccurred(Ryn::Communication::CXWQueryLogic::Error error);

public slots:
    void onCommandFinished();
    void onCaptureStateChanged();
    void onVideoCaptureConfigChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void send(CAbstractVexaCommand *command);
    void handleStarting(CAbstractVexaCommand *command);
    void handleReady(CAbstractVexaCommand *command);
    // True when the command failed; the error has then been reported.
    bool reportedError(const CAbstractVexaCommand *command);
    void finishStarting();
    // True when a command was sent to change the camera's capture settings.
    bool correctCaptureSettings();
    void applyCameraInfo(const CAbstractVexaCommand *command);
    void applyAlert(int alert);
    void updateAvailableRecordingTime();
    void poll();
    void shutDown();

    IVexaCommandRunner *m_runner;
    IStorageProvider *m_storages;
    QBasicTimer m_pollTimer;
    QBasicTimer m_tickTimer;
    State m_state = StateStopped;
    bool m_alertQueryPending = false;
    bool m_infoQueryPending = false;
    int m_pollInterval = DefaultPollIntervalMs;
};

} // namespace Communication
} // namespace Ryn

Q_DECLARE_METATYPE(Ryn::Communication::CXWQueryLogic::Error)
