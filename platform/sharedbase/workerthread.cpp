#include "workerthread.h"

#include <QTimer>

namespace Quelto {
namespace Shared {

WorkerThread::WorkerThread(QObject *parent)
    : QThread(parent)
{
}

WorkerThread::~WorkerThread()
{
    // Deleting a running QThread aborts the process; stop it instead.
    if (isRunning()) {
        quit();
        wait();
    }
}

bool WorkerThread::blockingStart()
{
    if (isRunning())
        return true;
    start();
    // The semaphore is released from inside the event loop, so a return means the loop runs.
    while (!m_loopRunning.tryAcquire(1, 20)) {
        if (!isRunning())
            return false;
    }
    return true;
}

void WorkerThread::run()
{
    QTimer::singleShot(0, [this]() { m_loopRunning.release(); });
    exec();
}

} // namespace Shared
} // namespace Quelto
