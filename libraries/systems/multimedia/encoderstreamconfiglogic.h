#pragma once

#include "multimedia/abstractvideostreamconfiglogic.h"
#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Ryn {
namespace Multimedia {

class CRTSPVideoStreamerLogic;

// Time limits of the encoder boards' configuration logics. Tests shorten them; the defaults are
// the field values.
struct CEncoderStreamConfigTiming
{
    // One round trip of a request to the board (each login offered is one); a board that does not
    // answer by then has failed the operation.
    int requestTimeoutMs = 10000;
    // The wait between the board's answer and the restart of the stream; a negative value keeps
    // the board's own wait.
    int restartDelayMs = -1;
    // The restarted stream must be running this long after it was started, or the change failed.
    int restartLimitMs = 60000;
};

// What the encoder boards' stream configuration logics share: the board is read over HTTP with
// one network access manager per operation (a query, or a change), and a change stops the live
// stream, writes the new configuration, reads it back, waits for the board and starts the
// stream again. The change ends when the restarted stream runs, or with an error; a request that
// fails, takes too long, or a restarted stream that never runs ends it, so it is never in
// progress for ever. A configuration the board cannot take is refused before the stream stops.
class RYNSYSTEMS_EXPORT CEncoderStreamConfigLogic : public CAbstractVideoStreamConfigLogic
{
    Q_OBJECT

public:
    using Timing = CEncoderStreamConfigTiming;

    // restartDelayMs: how long the board needs before its stream is back after a change.
    CEncoderStreamConfigLogic(CRTSPVideoStreamerLogic *streamerLogic, int restartDelayMs, QObject *parent = nullptr);
    ~CEncoderStreamConfigLogic() override;

    // Timing of logics created from now on.
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();
    void setTiming(const Timing &timing) { m_timing = timing; }

    bool operationRunning() const { return m_manager != nullptr; }

public slots:
    void queryConfig() override;
    void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config) override;
    void reset() override;

    void onReplyFinished(QNetworkReply *reply);
    void onStreamerStateChanged();

protected:
    enum Phase {
        PhaseIdle = 0, // idle or querying
        PhaseWritten = 1,
        PhaseReadingBack = 2,
        PhaseWaiting = 3, // before the restart of the stream
        PhaseWaitingForStream = 4
    };

    // The board's pages and forms, given by each family.
    virtual void requestBoardInfo() = 0;
    // Reads the answer to requestBoardInfo; false when the board cannot be configured through
    // the pages this logic knows, which fails the query.
    virtual bool readBoardInfo(const QByteArray &body) = 0;
    virtual void requestSettings() = 0;
    virtual MultimediaTypes::VideoConfig readSettings(const QByteArray &body) const = 0;
    // False when the board has no way to write config; nothing is sent then.
    virtual bool canWrite(MultimediaTypes::VideoConfig config) const = 0;
    virtual void requestWrite(MultimediaTypes::VideoConfig config) = 0;
    // The error a failed write is reported with.
    virtual MultimediaTypes::StreamConfigError writeError(QNetworkReply *reply) const;
    // Called for every new manager, before its first request.
    virtual void prepareOperation(QNetworkAccessManager *manager);
    // Called when a change ended with the stream running again.
    virtual void changeCompleted();

    // The manager of the running operation (null when none runs) and its requests: each with the
    // boards' request attributes, through the peer map, and with the request time limit.
    QNetworkAccessManager *manager() const { return m_manager; }
    QNetworkReply *get(const QString &url);
    QNetworkReply *put(const QString &url, const QByteArray &body, const QByteArray &contentType);
    QNetworkReply *post(const QString &url, const QByteArray &body, const QByteArray &contentType);
    int phase() const { return m_phase; }

    void timerEvent(QTimerEvent *event) override;

private:
    QNetworkRequest request(const QString &url) const;
    QNetworkReply *watch(QNetworkReply *reply);
    void beginOperation();
    void endOperation();
    void failChange(MultimediaTypes::StreamConfigError error);
    void handleQueryReply(QNetworkReply *reply);
    void handleChangeReply(QNetworkReply *reply);
    void stopTimers();

    CRTSPVideoStreamerLogic *m_streamerLogic;
    QNetworkAccessManager *m_manager = nullptr;
    QBasicTimer m_restartTimer;
    QBasicTimer m_limitTimer;
    Timing m_timing;
    int m_restartDelayMs;
    int m_phase = PhaseIdle;
    bool m_boardInfoPending = false;
};

} // namespace Multimedia
} // namespace Ryn
