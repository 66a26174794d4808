/*
 * Runs each commit on a pool thread and hands the results back in submission order. commit()
 * shares one Outcome between m_queue and the pool task; the task fills it in and posts deliver(),
 * which takes finished entries from the front. The mutex covers only the result fields: m_queue
 * and m_pending have no lock, so commit() and finishAll() belong on this object's thread.
 */
#include "commitqueue.h"

#include <QMutex>
#include <QMutexLocker>

namespace Quelto {
namespace Transfer {

struct CommitQueue::Outcome
{
    std::unique_ptr<ReplacingFile> file;
    qint64 expectedSize = -1;
    Done done;
    QMutex mutex;
    bool finished = false;
    bool committed = false;
    QString error;
};

CommitQueue::CommitQueue(QObject *parent, int parallelCommits)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(qMax(1, parallelCommits));
    // A negative timeout keeps idle threads alive between commits.
    m_pool.setExpiryTimeout(-1);
}

CommitQueue::~CommitQueue()
{
    // The tasks post to this object, so they must end before it goes.
    m_pool.waitForDone();
}

void CommitQueue::commit(std::unique_ptr<ReplacingFile> file, qint64 expectedSize, Done done)
{
    auto outcome = std::make_shared<Outcome>();
    outcome->file = std::move(file);
    outcome->expectedSize = expectedSize;
    outcome->done = std::move(done);
    m_queue.append(outcome);
    ++m_pending;
    m_pool.start([this, outcome] {
        const bool committed = outcome->file->commit(outcome->expectedSize);
        {
            QMutexLocker lock(&outcome->mutex);
            outcome->committed = committed;
            outcome->error = outcome->file->errorString();
            outcome->finished = true;
        }
        QMetaObject::invokeMethod(this, &CommitQueue::deliver, Qt::QueuedConnection);
    });
}

void CommitQueue::deliver()
{
    // Outcomes go out in the order of the commits, each once: as many as are through from the first.
    bool handedOver = false;
    // If the second commit finishes before the first, the loop stops at the first; once that is
    // through, one pass hands over both.
    while (!m_queue.isEmpty()) {
        const std::shared_ptr<Outcome> next = m_queue.first();
        bool committed = false;
        QString error;
        {
            QMutexLocker lock(&next->mutex);
            if (!next->finished)
                return;
            committed = next->committed;
            error = next->error;
        }
        m_queue.removeFirst();
        next->file.reset();
        --m_pending;
        handedOver = true;
        const Done done = std::move(next->done);
        if (done)
            done(committed, error);
    }
    // Calls posted before finishAll() still arrive afterwards and find the queue empty; handedOver
    // keeps them from emitting idle() again.
    if (handedOver && m_pending == 0)
        emit idle();
}

void CommitQueue::finishAll()
{
    m_pool.waitForDone();
    deliver();
}

} // namespace Transfer
} // namespace Quelto
