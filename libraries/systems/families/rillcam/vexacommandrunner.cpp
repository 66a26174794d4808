/*
 * Queues camera commands and drives them from the event loop. runCommand() appends and posts an
 * event, runNextCommand() starts the head of the queue if nothing is running, and
 * commandCompleted() frees the finished command and posts the next event. When the camera demands
 * a login, a login and the command itself go back to the front, and m_repeatInProgress marks that
 * round until the repeat ends.
 */
#include "families/rillcam/vexacommandrunner.h"

#include "families/rillcam/vexacommands.h"
#include "logger.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace Ryn {
namespace Communication {

namespace {

const QString LogCategory = QStringLiteral("RynSystemsLibrary");

// Passes on just the type and result keys; a login's URL would carry the password.
void logCommand(const QString &text, const CAbstractVexaCommand *command)
{
    Quelto::Logging::CLogger::logMessage(
        Quelto::Logging::CLogger::LogLevelInformation, LogCategory, text,
        {CAbstractVexaCommand::typeKey(command->type()), CAbstractVexaCommand::resultKey(command->result())});
}

} // namespace

CVexaCommandRunner::CVexaCommandRunner(QObject *parent)
    : QObject(parent)
    , m_networkAccessManager(new QNetworkAccessManager)
{
    m_networkAccessManager->setTransferTimeout(DefaultRequestTimeoutMs);
}

CVexaCommandRunner::~CVexaCommandRunner()
{
    // The queue is emptied first, so it never holds a deleted command. The manager goes last:
    // replies are its children, and a command may still hold one.
    const QVector<CAbstractVexaCommand *> queued = m_queue;
    m_queue.clear();
    qDeleteAll(queued);
    delete m_current;
    m_current = nullptr;
    delete m_networkAccessManager;
}

void CVexaCommandRunner::runCommand(CAbstractVexaCommand *command)
{
    if (!command)
        return;
    m_queue.append(command);
    postRunEvent();
}

void CVexaCommandRunner::abortAllCommands()
{
    if (m_current)
        m_current->abort();
    // Handlers of finished may queue further commands; they are aborted as well.
    while (!m_queue.isEmpty()) {
        CAbstractVexaCommand *command = m_queue.takeFirst();
        command->abort();
        command->deleteLater();
    }
    // Aborting a running login leaves the flag set; the next command would then lose its one
    // repeat.
    m_repeatInProgress = false;
}

bool CVexaCommandRunner::commandCompleted(CAbstractVexaCommand *command)
{
    logCommand(QStringLiteral("Processing Vexa command:"), command);

    if (command->result() != CAbstractVexaCommand::LoginRequired || command->type() == CAbstractVexaCommand::Logout) {
        // After a login the flag stays set, because the command to repeat runs next and its end
        // clears it.
        if (m_repeatInProgress && command->type() != CAbstractVexaCommand::Login)
            m_repeatInProgress = false;
        release(command);
        postRunEvent();
        return false;
    }

    if (m_repeatInProgress) {
        m_repeatInProgress = false;
        Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelInformation, LogCategory,
                                             QStringLiteral("Repeating of command failed."));
        if (command->type() == CAbstractVexaCommand::Login) {
            // The login queued for a repeat failed: the command waiting behind it ends now.
            if (!m_queue.isEmpty()) {
                CAbstractVexaCommand *repeated = m_queue.takeFirst();
                // Without the hook, this completion does not come back into commandCompleted().
                repeated->setHook(nullptr);
                repeated->reportCompletion();
                repeated->deleteLater();
            }
            release(command);
            postRunEvent();
            return true;
        }
        release(command);
        postRunEvent();
        return false;
    }

    if (!command->isRepeatable()) {
        release(command);
        postRunEvent();
        return false;
    }

    logCommand(QStringLiteral("Repeating command:"), command);
    m_repeatInProgress = true;
    // A command going back to the queue must not stay current, or runNextCommand() would not start
    // the login. With B waiting, a refused A makes the queue login, A, B.
    if (m_current == command)
        m_current = nullptr;
    m_queue.prepend(command);
    m_queue.prepend(new CLoginCommand);
    postRunEvent();
    return true;
}

void CVexaCommandRunner::setRequestTimeout(int milliseconds)
{
    m_networkAccessManager->setTransferTimeout(milliseconds);
}

int CVexaCommandRunner::requestTimeout() const
{
    return m_networkAccessManager->transferTimeout();
}

void CVexaCommandRunner::customEvent(QEvent *event)
{
    if (event->type() == CRunCommandEvent::EventType)
        runNextCommand();
}

void CVexaCommandRunner::runNextCommand()
{
    if (m_current || m_queue.isEmpty())
        return;
    // Set before start(), so that release() clears it even if the command completes inside
    // start().
    m_current = m_queue.takeFirst();
    m_current->setHook(this);
    m_current->start(m_networkAccessManager);
}

void CVexaCommandRunner::release(CAbstractVexaCommand *command)
{
    if (m_current == command)
        m_current = nullptr;
    // Deferred, since the command may still be on the call stack that reported its completion.
    command->deleteLater();
}

void CVexaCommandRunner::postRunEvent()
{
    QCoreApplication::postEvent(this, new CRunCommandEvent);
}

} // namespace Communication
} // namespace Ryn
