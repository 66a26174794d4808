#pragma once

#include "replacingfile.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace Quelto {
namespace Transfer {

// Commits replacing files on threads of its own, so that the next file's transfer goes on while the
// disk takes this one: a sync waits for the disk, which on a fast link is slower than the network.
// Several syncs at once let the file system write them in one go. Each outcome comes back on the thread
// of this object, in the order of the commits. Files of one queue must have different targets.
// Destroying it waits for the commits under way; outcomes not yet handed over are dropped then.
class CommitQueue : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(bool committed, const QString &error)>;

    static constexpr int DefaultParallelCommits = 4;

    explicit CommitQueue(QObject *parent = nullptr, int parallelCommits = DefaultParallelCommits);
    ~CommitQueue() override;

    // done runs on this object's thread once the file is in its target's place or given up.
    void commit(std::unique_ptr<ReplacingFile> file, qint64 expectedSize, Done done);
    // Commits whose outcome has not been handed over yet.
    int pending() const { return m_pending; }
    // Blocks until every commit is through; their outcomes are handed over right here.
    void finishAll();

Q_SIGNALS:
    // The last pending outcome has been handed over.
    void idle();

private:
    struct Outcome;
    void deliver();

    QThreadPool m_pool;
    QList<std::shared_ptr<Outcome>> m_queue;
    int m_pending = 0;
};

} // namespace Transfer
} // namespace Quelto
