#pragma once

#include "qzsharedbase_global.h"

#include <QSemaphore>
#include <QThread>

namespace Quelto {
namespace Shared {

// A thread that runs a Qt event loop for worker objects moved onto it.
// Owners stop it with quit() and wait(), then delete it.
class QZSHAREDBASE_EXPORT WorkerThread : public QThread
{
    Q_OBJECT

public:
    explicit WorkerThread(QObject *parent = nullptr);
    ~WorkerThread() override;

    // Starts the thread and returns once its event loop is processing events.
    // False when the thread could not be started.
    bool blockingStart();

protected:
    void run() override;

private:
    QSemaphore m_loopRunning;
};

} // namespace Shared
} // namespace Quelto
