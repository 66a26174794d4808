#pragma once

#include <QObject>

class QThread;

// Base of the scan and import workers. A run is a series of small steps carried out inside one
// queued call on the media-import worker thread; before each step the thread's event dispatcher
// runs once, which is how pause, resume, cancel and the runs of other workers get in while a run
// is busy. A run started that way is carried out inside the step, and the first run continues
// when it returns.
class CSteppedWorker : public QObject
{
    Q_OBJECT

public:
    enum State {
        StateIdle = 0,
        StateRunning = 1,
        StatePaused = 2,
        StateCancelled = 3,
        StateFailed = 4,
    };

    explicit CSteppedWorker(QObject *parent = nullptr);

    State state() const { return m_state; }

    // Running becomes paused; the loop leaves at the next step boundary.
    Q_INVOKABLE void pause();
    // Paused becomes running and the loop is entered again.
    Q_INVOKABLE void resume();
    // Running or paused becomes cancelled. A run that is paused ends at once: no loop is there to
    // notice it later.
    Q_INVOKABLE void cancel();
    // The owner is gone: the run is cancelled and the worker deletes itself once its loop has
    // returned. Deleting it from outside could free it in the middle of its own step.
    Q_INVOKABLE void release();

protected:
    // Idle becomes running; false (and nothing changed) in any other state.
    bool beginRun();
    void setState(State state) { m_state = state; }
    // The loop; returns when the run has ended or paused.
    void runLoop();

    // One step of work; false once the run has ended (the worker has finished it).
    virtual bool step() = 0;
    // Ends a cancelled run: clean up and report.
    virtual void finishCancelled() = 0;

private:
    State m_state = StateIdle;
    bool m_inLoop = false;
    bool m_released = false;
};

// The GUI-thread side of one run: owns a worker that lives on the worker thread and talks to it
// only through queued calls by method name.
class CSteppedRun : public QObject
{
    Q_OBJECT

public:
    // The worker is released, not deleted: it ends its run and deletes itself on its thread. Its
    // reports to this object are disconnected first.
    ~CSteppedRun() override;

    void pause();
    void resume();
    void cancel();

protected:
    // Takes the worker and moves it to workerThread, which must run an event loop.
    CSteppedRun(CSteppedWorker *worker, QThread *workerThread);

    template<typename Worker>
    Worker *worker() const
    {
        return static_cast<Worker *>(m_worker);
    }
    // Queues the call on the worker; nothing once the worker is gone.
    void invokeWorker(const char *method, QGenericArgument a = QGenericArgument(),
                      QGenericArgument b = QGenericArgument(), QGenericArgument c = QGenericArgument());

private:
    friend class CMediaImportService;
    // The service's thread has stopped for good: the worker is deleted here and then, as nothing
    // would carry out a later request to it.
    void deleteStoppedWorker();

    CSteppedWorker *m_worker = nullptr;
};
