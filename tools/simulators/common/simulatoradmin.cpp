/*
 * Sends one admin request and waits for the answer, in two ways. httpsRequest() uses Qt's network
 * stack and a local event loop, while blockingRequest() writes the HTTP text to a socket itself
 * and runs no loop. Both give up after the timeout and return 0 when they have no status.
 */
#include "simulatoradmin.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

namespace Gv {
namespace Simulators {
namespace SimulatorAdmin {

int httpsRequest(const QUrl &url, const QSslConfiguration &ssl, const QByteArray &method, const QByteArray &body,
                 const QByteArray &contentType, QByteArray *reply, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *networkReply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(networkReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A quit() that comes before exec() has no effect, so a reply that is already finished must
    // not enter the loop.
    if (!networkReply->isFinished())
        loop.exec();
    // An HTTP error such as 404 still carries its status; a failed connection has no such
    // attribute, and toInt() then gives 0.
    const int status =
        networkReply->isFinished() ? networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    if (reply)
        *reply = networkReply->readAll();
    // Ends a transfer that ran into the timeout; the reply is deleted while its manager still
    // exists.
    networkReply->abort();
    delete networkReply;
    return status;
}

int blockingRequest(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body,
                    const QByteArray &contentType, QByteArray *reply, int timeoutMs)
{
    if (reply)
        reply->clear();
    QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
        return 0;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!contentType.isEmpty())
        request += "Content-Type: " + contentType + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    // The answer ends where the simulator closes the connection.
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // With 3000 ms left this waits at most 200 ms, with 50 ms left at most 50, so state and
        // deadline are checked often.
        socket.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 200)));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    // "HTTP/1.1 200 OK" splits into three parts, the second being the status. The body starts 4
    // bytes after headEnd, behind the blank line.
    const int headEnd = answer.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/"))
        return 0;
    if (reply)
        *reply = answer.mid(headEnd + 4);
    return statusLine.at(1).toInt();
}

} // namespace SimulatorAdmin
} // namespace Simulators
} // namespace Gv
