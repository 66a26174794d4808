/*
 * Checks that a WorkerThread already serves calls when blockingStart returns, that queued calls
 * run on it in order, and that its signals come back on the receiver's thread. Worker is the
 * object moved across: record notes the thread and the value and then emits. Its fields have no
 * lock, so the test that reads them first waits for the thread to end.
 */
#include "workerthread.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using Quelto::Shared::WorkerThread;

class Worker : public QObject
{
    Q_OBJECT

public:
    QList<int> order;
    QThread *ranOn = nullptr;

public slots:
    void record(int value)
    {
        ranOn = QThread::currentThread();
        order.append(value);
        emit recorded(value);
    }

signals:
    void recorded(int value);
};

class TestWorkerThread : public QObject
{
    Q_OBJECT

private slots:
    void blockingStartReturnsWithLoopRunning()
    {
        // A loop that is not quite ready is a matter of timing, so one start could pass by luck;
        // twenty make that less likely.
        for (int round = 0; round < 20; ++round) {
            auto *thread = new WorkerThread(nullptr);
            QVERIFY(thread->blockingStart());
            QVERIFY(thread->isRunning());
            // The loop runs, so its dispatcher exists and a posted call is served promptly.
            QVERIFY(QAbstractEventDispatcher::instance(thread) != nullptr);
            // Written on the worker thread while this thread polls it, hence atomic.
            std::atomic<bool> served{false};
            QObject context;
            context.moveToThread(thread);
            QMetaObject::invokeMethod(&context, [&served]() { served = true; }, Qt::QueuedConnection);
            QTRY_VERIFY_WITH_TIMEOUT(served.load(), 2000);
            thread->quit();
            QVERIFY(thread->wait());
            delete thread;
        }
    }

    void queuedCallsRunOnThreadInOrder()
    {
        WorkerThread thread(nullptr);
        auto *worker = new Worker;
        worker->moveToThread(&thread);
        QVERIFY(thread.blockingStart());

        QSignalSpy spy(worker, &Worker::recorded);
        for (int i = 0; i < 100; ++i)
            QMetaObject::invokeMethod(worker, "record", Qt::QueuedConnection, Q_ARG(int, i));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 100, 5000);

        thread.quit();
        QVERIFY(thread.wait());
        QCOMPARE(worker->ranOn, &thread);
        QList<int> expected;
        for (int i = 0; i < 100; ++i)
            expected.append(i);
        QCOMPARE(worker->order, expected);
        // Deleting an object of another thread from here is allowed only because that thread has
        // finished.
        delete worker;
    }

    void signalsReachGuiThreadQueued()
    {
        WorkerThread thread(nullptr);
        auto *worker = new Worker;
        worker->moveToThread(&thread);
        QVERIFY(thread.blockingStart());

        QThread *receivedOn = nullptr;
        int value = -1;
        // The receiver lives on this thread and the signal is emitted on the other, so the
        // automatic connection queues the call. The lambda can therefore write the locals without
        // a lock.
        connect(worker, &Worker::recorded, this, [&](int v) {
            receivedOn = QThread::currentThread();
            value = v;
        });
        QMetaObject::invokeMethod(worker, [worker]() { worker->record(7); }, Qt::QueuedConnection);
        QTRY_COMPARE(value, 7);
        QCOMPARE(receivedOn, QThread::currentThread());

        // Posted before quit(): QThread handles pending deferred deletions as it finishes, so the
        // worker is destroyed on its own thread.
        worker->deleteLater();
        thread.quit();
        QVERIFY(thread.wait());
    }

    // A plain QThread destroyed while running ends the program with a fatal message; WorkerThread
    // has to stop its loop first.
    void destroyingRunningThreadStopsIt()
    {
        auto *thread = new WorkerThread(nullptr);
        QVERIFY(thread->blockingStart());
        delete thread; // must not abort
    }

    void blockingStartTwiceIsHarmless()
    {
        WorkerThread thread(nullptr);
        QVERIFY(thread.blockingStart());
        // On a running thread the call must report success again, and one quit() must still be
        // enough to end it.
        QVERIFY(thread.blockingStart());
        thread.quit();
        QVERIFY(thread.wait());
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_workerthread.moc"
