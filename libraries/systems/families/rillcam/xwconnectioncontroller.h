#pragma once

#include "communication/connectioncontroller.h"
#include "families/rillcam/xwquerylogic.h"
#include "rynsystems_global.h"

namespace Ryn {

class IStorageProvider;

namespace Communication {

class CVexaCommandRunner;
class IVexaCommandRunner;

// Periods of the camera connection; tests shorten them.
struct CXWConnectionTiming
{
    int pollIntervalMs = CXWQueryLogic::DefaultPollIntervalMs;
    // A request the camera leaves unanswered this long ends as a network error.
    int requestTimeoutMs = 10000;
};

// The control link of the Rillcam family: no link of its own, only the camera's CGI. It owns
// the command runner that every camera request of the session goes through and the query
// logic, whose reports become the controller's states.
class RYNSYSTEMS_EXPORT CXWConnectionController : public CAbstractConnectionController
{
    Q_OBJECT

public:
    using Timing = CXWConnectionTiming;

    explicit CXWConnectionController(IStorageProvider *storages, QObject *parent = nullptr);
    // Deletes the query logic, then the runner with its commands.
    ~CXWConnectionController() override;

    // The session hands it to the capture and storage logics.
    IVexaCommandRunner *commandRunner() const;
    CVexaCommandRunner *runner() const { return m_runner; }
    CXWQueryLogic *queryLogic() const { return m_queryLogic; }

    bool controlOnline() const override { return m_controlOnline; }
    // The mode does not matter: the camera knows no spectators.
    void connectToSystem(int mode) override;
    // Normal and shutdown end with a logout, forced does not.
    void disconnectFromSystem(DisconnectType type) override;
    void abort() override;

    // Timing of controllers created from now on.
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();

public slots:
    void onLogicReady();
    void onLogicShutdown();
    void onLogicErrorOccurred(Ryn::Communication::CXWQueryLogic::Error error);

private:
    void setControlOnline(bool online);
    void stopQueries(bool forced);

    IStorageProvider *m_storages;
    CVexaCommandRunner *m_runner;
    CXWQueryLogic *m_queryLogic;
    bool m_controlOnline = false;
};

} // namespace Communication
} // namespace Ryn
