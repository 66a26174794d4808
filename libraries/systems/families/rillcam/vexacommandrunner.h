#pragma once

#include "families/rillcam/vexacommand.h"
#include "rynsystems_global.h"

#include <QEvent>
#include <QObject>
#include <QVector>

class QNetworkAccessManager;

namespace Ryn {
namespace Communication {

// Posted by the runner to itself to start the next command from the event loop.
class CRunCommandEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::User;
    CRunCommandEvent()
        : QEvent(EventType)
    {
    }
};

// Executes camera commands strictly one at a time, in the order handed over, over one
// network access manager (so all share its cookies). A command answered "login required"
// is repeated once right after a login. One runner per camera connection.
class RYNSYSTEMS_EXPORT CVexaCommandRunner : public QObject, public IVexaCommandRunner, public IVexaCommandHook
{
    Q_OBJECT

public:
    // A camera that sends nothing for this long is taken as gone: the request ends as a
    // network error instead of holding up every later command.
    static constexpr int DefaultRequestTimeoutMs = 10000;

    explicit CVexaCommandRunner(QObject *parent = nullptr);
    // Deletes the waiting and the running command without finished.
    ~CVexaCommandRunner() override;

    void runCommand(CAbstractVexaCommand *command) override;
    // Ends the running and every waiting command with Aborted, in queue order.
    void abortAllCommands();
    bool commandCompleted(CAbstractVexaCommand *command) override;

    void setRequestTimeout(int milliseconds);
    int requestTimeout() const;

protected:
    void customEvent(QEvent *event) override;

private:
    void runNextCommand();
    void release(CAbstractVexaCommand *command);
    void postRunEvent();

    QVector<CAbstractVexaCommand *> m_queue;
    CAbstractVexaCommand *m_current = nullptr;
    QNetworkAccessManager *m_networkAccessManager = nullptr;
    bool m_repeatInProgress = false;
};

} // namespace Communication
} // namespace Ryn
