#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace Quelto {
namespace Transfer {

// Tells when a transfer has gone quiet: no new byte received or sent by the reply it follows for the limit.
// A lost WiFi link usually leaves a connection silent rather than closed, and Qt waits on such a reply
// for ever. The quiet time carries over to the next reply followed (a re-send), so a transfer ends
// within the limit of its last byte, re-sends included; restart() begins a new count (a new file, a
// resume after a pause). A request limit below the limit gives up a single quiet request earlier, so
// that a new one may try while time is left.
class StallWatch : public QObject
{
    Q_OBJECT

public:
    // The limit unless GV_TRANSFER_STALL_MS names another in milliseconds (for tests).
    static constexpr int DefaultLimitMs = 90000;
    static constexpr const char *LimitVariable = "GV_TRANSFER_STALL_MS";
    static int configuredLimitMs();

    explicit StallWatch(QObject *parent = nullptr);

    void setLimit(int limitMs) { m_limitMs = limitMs; }
    int limit() const { return m_limitMs; }
    // 0: a request may be quiet for the whole limit.
    void setRequestLimit(int limitMs) { m_requestLimitMs = limitMs; }

    // Watches reply from now on, counting the quiet time so far; a finished reply is no longer watched.
    void follow(QNetworkReply *reply);
    // The quiet time of another watch goes on here (the watch of the request this one re-sends).
    void continueFrom(const StallWatch &previous);
    void restart();
    void stop();

    qint64 quietMs() const;
    // The transfer has been quiet for the whole limit: nothing more is to be tried.
    bool isExhausted() const { return quietMs() >= m_limitMs; }

    // The watch a reply was given as a child, or null.
    static StallWatch *of(const QObject *reply);

Q_SIGNALS:
    // The followed reply has been quiet too long; isExhausted() tells whether the transfer has too.
    void stalled();

private:
    void onActivity();
    void arm();
    void check();
    qint64 dueInMs() const;

    int m_limitMs;
    int m_requestLimitMs = 0;
    QElapsedTimer m_sinceByte;
    qint64 m_quietBefore = 0;
    QElapsedTimer m_sinceRequestByte;
    QPointer<QNetworkReply> m_reply;
    // The bytes the followed reply has reported so far, each way.
    qint64 m_received = 0;
    qint64 m_sent = 0;
    QTimer m_timer;
};

} // namespace Transfer
} // namespace Quelto
