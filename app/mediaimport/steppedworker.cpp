#include "steppedworker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

CSteppedWorker::CSteppedWorker(QObject *parent)
    : QObject(parent)
{
}

bool CSteppedWorker::beginRun()
{
    if (m_state != StateIdle)
        return false;
    m_state = StateRunning;
    return true;
}

void CSteppedWorker::pause()
{
    if (m_state == StateRunning)
        m_state = StatePaused;
}

void CSteppedWorker::resume()
{
    if (m_state != StatePaused)
        return;
    m_state = StateRunning;
    runLoop();
}

void CSteppedWorker::cancel()
{
    if (m_state != StateRunning && m_state != StatePaused)
        return;
    const bool wasPaused = m_state == StatePaused;
    m_state = StateCancelled;
    if (wasPaused && !m_inLoop)
        finishCancelled();
}

void CSteppedWorker::release()
{
    m_released = true;
    cancel();
    if (!m_inLoop)
        deleteLater();
}

void CSteppedWorker::runLoop()
{
    // A resume that arrives while this worker's own loop dispatches events: that loop goes on.
    if (m_inLoop)
        return;
    m_inLoop = true;
    for (;;) {
        // Calls posted in the same batch as the one running now are not handed out again by the
        // dispatcher while that batch is being delivered; send them explicitly.
        QCoreApplication::sendPostedEvents();
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->processEvents(QEventLoop::AllEvents);
        if (m_state == StateCancelled) {
            finishCancelled();
            break;
        }
        if (m_state != StateRunning || !step())
            break;
    }
    m_inLoop = false;
    if (m_released)
        deleteLater();
}

CSteppedRun::CSteppedRun(CSteppedWorker *worker, QThread *workerThread)
    : m_worker(worker)
{
    m_worker->moveToThread(workerThread);
}

CSteppedRun::~CSteppedRun()
{
    // The worker's reports are cut here, on this thread, before the worker is let go: once released it
    // may delete itself on its thread at once, and a connection torn down from both ends at the same
    // time (the worker's destructor there, this object's here) loses its slot object.
    if (m_worker)
        QObject::disconnect(m_worker, nullptr, this, nullptr);
    invokeWorker("release");
}

void CSteppedRun::pause()
{
    invokeWorker("pause");
}

void CSteppedRun::resume()
{
    invokeWorker("resume");
}

void CSteppedRun::cancel()
{
    invokeWorker("cancel");
}

void CSteppedRun::invokeWorker(const char *method, QGenericArgument a, QGenericArgument b, QGenericArgument c)
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, method, Qt::QueuedConnection, a, b, c);
}

void CSteppedRun::deleteStoppedWorker()
{
    delete m_worker;
    m_worker = nullptr;
}
