#pragma once

#include "httpanswerparser.h"
#include "qzqueltoweb_global.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>

class QSslSocket;

namespace Quelto {
namespace Web {

// Kept-alive TLS connections for DirectHttpReply, by host and port. Lives on the thread of its replies.
class QZQUELTOWEB_EXPORT DirectHttpConnections : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxIdlePerHost = 4;

    explicit DirectHttpConnections(QObject *parent = nullptr);
    ~DirectHttpConnections() override;

    // An idle connection to the URL's host and port (reused true), else null.
    QSslSocket *takeIdle(const QUrl &url);
    // A connection whose answer is complete and that the server keeps open.
    void giveBack(const QUrl &url, QSslSocket *socket);
    int idleCount() const;

private:
    static QString keyOf(const QUrl &url);
    void forget(QSslSocket *socket);

    QHash<QString, QList<QSslSocket *>> m_idle;
};

// One HTTP/1.1 request over TLS on a connection of its own or a kept-alive one, as a QNetworkReply:
// the head and body go out in one write with Nagle's algorithm off, and the answer is read on this
// thread. Qt's own HTTP layer hands a request body from the caller's thread to its network thread in
// 16 KB pieces, one round trip each, which costs the storage service's large requests a third of their
// time. The status turns into the same network errors as Qt's; redirects are not followed; an answer
// cut short is a closed connection; a kept-alive connection closed before any answer is tried once
// more on a new one; a reply that neither sends nor receives a byte for the stall limit
// (Transfer::StallWatch, its child) ends with TimeoutError.
class QZQUELTOWEB_EXPORT DirectHttpReply : public QNetworkReply
{
    Q_OBJECT

public:
    DirectHttpReply(DirectHttpConnections *connections, QNetworkAccessManager::Operation operation,
                    const QNetworkRequest &request, const QByteArray &body, QObject *parent = nullptr);
    ~DirectHttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // Qt's network error for an HTTP status of 400 and above.
    static NetworkError errorFromStatus(int status);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class State { Connecting, Waiting, Done };

    void start();
    void useSocket(QSslSocket *socket, bool reused);
    void sendRequest();
    void feedBody();
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onSocketClosed();
    void onSslErrors(const QList<QSslError> &errors);
    // Hands what the parser has of the answer on: the head once, then the body as it comes.
    void takeAnswer();
    void complete();
    void fail(NetworkError error, const QString &text);
    void finishReply();
    void dropSocket();

    QPointer<DirectHttpConnections> m_connections;
    QByteArray m_requestBody;
    QPointer<QSslSocket> m_socket;
    State m_state = State::Connecting;
    HttpAnswerParser m_parser;
    QList<QByteArray> m_readPieces;
    qint64 m_readPosition = 0;
    qint64 m_readAvailable = 0;
    qint64 m_headSize = 0;
    qint64 m_written = 0;
    qint64 m_bodyFed = 0;
    bool m_headReported = false;
    bool m_reused = false;
    bool m_resent = false;
    bool m_answered = false;
    bool m_headSent = false;
};

} // namespace Web
} // namespace Quelto
