#include "stallwatch.h"

#include <QNetworkReply>

namespace Quelto {
namespace Transfer {

int StallWatch::configuredLimitMs()
{
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue(LimitVariable, &ok);
    return ok && limit > 0 ? limit : DefaultLimitMs;
}

StallWatch::StallWatch(QObject *parent)
    : QObject(parent)
    , m_limitMs(configuredLimitMs())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StallWatch::check);
}

StallWatch *StallWatch::of(const QObject *reply)
{
    return reply ? reply->findChild<StallWatch *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void StallWatch::follow(QNetworkReply *reply)
{
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    m_reply = reply;
    if (!m_sinceByte.isValid())
        m_sinceByte.start();
    m_sinceRequestByte.start();
    m_received = 0;
    m_sent = 0;
    if (!reply) {
        m_timer.stop();
        return;
    }
    // Every signal that tells of bytes on the way, in either direction; only new bytes count: a
    // reply given up (abort) reports its progress once more, and that is no sign of life.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > m_received) {
            m_received = received;
            onActivity();
        }
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > m_sent) {
            m_sent = sent;
            onActivity();
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (!reply->isFinished())
            onActivity();
    });
    connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    arm();
}

void StallWatch::continueFrom(const StallWatch &previous)
{
    m_quietBefore = previous.quietMs();
    m_sinceByte.start();
    if (m_reply)
        arm();
}

void StallWatch::restart()
{
    m_quietBefore = 0;
    m_sinceByte.start();
    m_sinceRequestByte.start();
    if (m_reply)
        arm();
}

void StallWatch::stop()
{
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    m_reply = nullptr;
    m_timer.stop();
}

qint64 StallWatch::quietMs() const
{
    return m_sinceByte.isValid() ? m_quietBefore + m_sinceByte.elapsed() : 0;
}

void StallWatch::onActivity()
{
    // Only noted here: the timer looks at it when it fires, so a busy transfer costs no timer work.
    m_quietBefore = 0;
    m_sinceByte.start();
    m_sinceRequestByte.start();
}

qint64 StallWatch::dueInMs() const
{
    qint64 due = m_limitMs - quietMs();
    if (m_requestLimitMs > 0)
        due = qMin(due, m_requestLimitMs - m_sinceRequestByte.elapsed());
    return due;
}

void StallWatch::arm()
{
    m_timer.start(int(qBound<qint64>(0, dueInMs(), m_limitMs)));
}

void StallWatch::check()
{
    if (!m_reply || m_reply->isFinished())
        return;
    if (dueInMs() > 0) {
        arm();
        return;
    }
    emit stalled();
}

} // namespace Transfer
} // namespace Quelto
