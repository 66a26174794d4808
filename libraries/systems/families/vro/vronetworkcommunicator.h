#pragma once

#include "families/vro/abstractvrocommunicator.h"

#include <QAbstractSocket>
#include <QString>

class QTcpSocket;

namespace Ryn {
namespace Communication {

// The control link over TCP. Host and port are the system's fixed address; the
// peer map (CPeerAddress) decides where the connection really goes.
class RYNSYSTEMS_EXPORT CVRONetworkCommunicator : public CAbstractVROCommunicator
{
    Q_OBJECT

public:
    explicit CVRONetworkCommunicator(QObject *parent = nullptr);
    ~CVRONetworkCommunicator() override;

    bool writeFrame(const QByteArray &frame) override;

    virtual void open();
    // Without abort the queued messages go out first, but for no longer than the close limit:
    // then the connection is aborted, so a peer that stops answering cannot hold a close up.
    virtual void close(bool abort);

    static constexpr int DefaultCloseLimitMs = 3000;
    void setCloseLimit(int ms) { m_closeLimitMs = ms; }
    int closeLimit() const { return m_closeLimitMs; }

    void setHost(const QString &host) { m_host = host; }
    QString host() const { return m_host; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }

public slots:
    void onSocketReadyRead();
    void onSocketStateChanged(QAbstractSocket::SocketState socketState);
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onBytesWritten(qint64 bytes);

protected:
    void closeAfterDrain() override;
    void timerEvent(QTimerEvent *event) override;

private:
    QString m_host;
    QTcpSocket *m_socket = nullptr;
    quint16 m_port = 0;
    bool m_closeWhenWritten = false;
    QBasicTimer m_closeTimer;
    int m_closeLimitMs = DefaultCloseLimitMs;
};

} // namespace Communication
} // namespace Ryn
