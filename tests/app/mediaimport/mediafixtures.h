#pragma once

#include <QByteArray>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

namespace MediaFixtures {

// Bytes that start and end like a JPEG; the middle is pseudo-random, different per seed.
QByteArray photoBytes(int size, quint32 seed);
// A small MP4 file: ftyp, moov with one video track header and mdat of payloadSize bytes. Rotated
// gives the track header a 90 degree display matrix; otherwise it holds the identity.
QByteArray clipBytes(bool rotated, int payloadSize, quint32 seed);

// Every file and link below folder, as paths relative to it, sorted; folders are not listed
// themselves and links are not followed.
QStringList entriesBelow(const QString &folder);

// Runs function on thread (through an object living there) and waits for it; false on time-out.
bool runOnThread(QThread *thread, const std::function<void()> &function, int timeoutMs = 10000);

// Keeps a thread busy until released, so that calls posted to it meanwhile queue up in order.
class ThreadBlocker
{
public:
    explicit ThreadBlocker(QThread *thread);
    ~ThreadBlocker();
    ThreadBlocker(const ThreadBlocker &) = delete;
    ThreadBlocker &operator=(const ThreadBlocker &) = delete;

    // True once the thread waits in the blocker.
    bool isBlocking();
    void release();

private:
    struct State
    {
        QSemaphore entered;
        QSemaphore release;
    };
    // Shared with the call waiting on the thread, which may outlive the blocker by a moment.
    std::shared_ptr<State> m_state;
    bool m_released = false;
};

} // namespace MediaFixtures
