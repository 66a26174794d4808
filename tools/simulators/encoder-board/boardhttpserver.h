#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace Gv {
namespace Simulators {
namespace EncoderBoardHttp {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct Request
{
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QString path;       // percent-decoded
    QString query;      // without the question mark, still encoded
    HeaderList headers; // names in lower case
    QByteArray body;
    QHostAddress peer;

    // The first header of that name (lower case), empty when absent.
    QByteArray header(const QByteArray &lowerCaseName) const;
};

struct Response
{
    int status = 200;
    QByteArray contentType;
    HeaderList headers;
    QByteArray body;

    static Response json(int status, const QJsonValue &value);
    static Response text(int status, const QByteArray &contentType, const QByteArray &body);
};

// One request on its way to an answer. It lives as long as its connection does; a handler that
// neither answers nor drops it leaves the client waiting, as a hung board would.
class Exchange : public QObject
{
    Q_OBJECT

public:
    const Request &request() const { return m_request; }
    bool isFinished() const { return m_finished; }

    void respond(const Response &response);
    // Answers delayMs from now, unless the connection is gone by then.
    void respondAfter(const Response &response, int delayMs);
    // Closes the connection without a word.
    void dropConnection();

private:
    friend class Connection;
    explicit Exchange(Request request, QObject *parent);

    Request m_request;
    bool m_finished = false;
};

// A small HTTP/1.1 server: persistent connections, one request at a time per connection, bodies
// by Content-Length or chunked. Enough for the boards' clients; nothing more.
class Server : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(Exchange *)>;

    static constexpr int MaxHeaderBytes = 64 * 1024;
    static constexpr int MaxBodyBytes = 64 * 1024 * 1024;

    explicit Server(Handler handler, QObject *parent = nullptr);
    ~Server() override;

    bool listen(const QHostAddress &address, quint16 port);
    void close();
    quint16 port() const;
    QString errorString() const;

private:
    void onNewConnection();

    Handler m_handler;
    QTcpServer *m_server = nullptr;
    QObject *m_connections = nullptr; // parent of every open connection
};

} // namespace EncoderBoardHttp
} // namespace Simulators
} // namespace Gv
