/*
 * Makes test data that depends on nothing but size, seed and rotation, so a test can build the
 * expected copy again instead of storing it. Photos and clips take their bulk from one seeded
 * generator, and clips are nested from length-prefixed atoms. The thread helpers post a call to an
 * object moved onto the target thread; that thread must run an event loop, or nothing is carried
 * out.
 */
#include "mediafixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QThread>
#include <QtEndian>

namespace MediaFixtures {

namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray atom(const char *type, const QByteArray &payload)
{
    // The length counts its own 8 header bytes: a payload of 100 gives 108, and an empty one 8.
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

QByteArray matrix(quint32 a, quint32 b, quint32 c, quint32 d)
{
    return be32(a) + be32(b) + be32(0) + be32(c) + be32(d) + be32(0) + be32(0) + be32(0) + be32(0x40000000);
}

QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The + 1 lets seed 0 start from state 1, since xorshift never leaves a state of zero.
    quint32 state = seed * 2654435761u + 1;
    for (char &c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = char(state);
    }
    return bytes;
}

} // namespace

QByteArray photoBytes(int size, quint32 seed)
{
    // Below 4 bytes the two markers do not fit; at exactly 4 they are all there is.
    if (size < 4)
        return noise(size, seed);
    return QByteArray("\xFF\xD8", 2) + noise(size - 4, seed) + QByteArray("\xFF\xD9", 2);
}

QByteArray clipBytes(bool rotated, int payloadSize, quint32 seed)
{
    const QByteArray displayMatrix =
        rotated ? matrix(0, 0x00010000, 0xFFFF0000, 0) : matrix(0x00010000, 0, 0, 0x00010000);
    QByteArray trackHeader;
    trackHeader += QByteArray(4, '\0');          // version 0, flags
    trackHeader += QByteArray(20, '\x01');       // times, track id, reserved, duration
    trackHeader += QByteArray(16, '\0');         // reserved, layer, group, volume, reserved
    trackHeader += displayMatrix;
    trackHeader += be32(640u << 16) + be32(480u << 16);
    const QByteArray ftyp = atom("ftyp", QByteArray("isom") + be32(512) + QByteArray("isomiso2avc1mp41"));
    const QByteArray moov = atom("moov", atom("mvhd", QByteArray(100, '\0'))
                                             + atom("trak", atom("tkhd", trackHeader) + atom("mdia", QByteArray(24, '\0'))));
    return ftyp + moov + atom("mdat", noise(payloadSize, seed));
}

QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    const QDir base(folder);
    // Hidden and System make leftover dot files and broken links show up too.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

bool runOnThread(QThread *thread, const std::function<void()> &function, int timeoutMs)
{
    // Shared, so a call that runs after the time-out still finds a semaphore to release.
    auto done = std::make_shared<QSemaphore>();
    auto *context = new QObject;
    context->moveToThread(thread);
    QMetaObject::invokeMethod(context, [context, function, done]() {
        function();
        context->deleteLater();
        done->release();
    });
    return done->tryAcquire(1, timeoutMs);
}

ThreadBlocker::ThreadBlocker(QThread *thread)
    : m_state(std::make_shared<State>())
{
    auto *context = new QObject;
    context->moveToThread(thread);
    std::shared_ptr<State> state = m_state;
    QMetaObject::invokeMethod(context, [context, state]() {
        state->entered.release();
        state->release.acquire();
        context->deleteLater();
    });
}

ThreadBlocker::~ThreadBlocker()
{
    release();
}

bool ThreadBlocker::isBlocking()
{
    if (!m_state->entered.tryAcquire(1, 10000))
        return false;
    // The permit is put back, so asking again gives true once more.
    m_state->entered.release();
    return true;
}

void ThreadBlocker::release()
{
    if (m_released)
        return;
    // Makes a second call, such as the destructor's after an explicit release, do nothing.
    m_released = true;
    m_state->release.release();
}

} // namespace MediaFixtures
