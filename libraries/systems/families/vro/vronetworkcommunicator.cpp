/*
 * Carries the control protocol over one TCP socket: frames from the base class are written to it,
 * and received bytes go back to the base class for parsing. Socket signals drive the link state,
 * so opening and closing only start a change and the state follows later. A graceful close passes
 * through the message queue and then the socket's write buffer, with a single timer limiting the
 * whole sequence.
 */
#include "families/vro/vronetworkcommunicator.h"

#include "communication/peeraddress.h"

#include <QTcpSocket>
#include <QThread>
#include <QTimerEvent>

namespace Ryn {
namespace Communication {

namespace {
constexpr unsigned long WriteRetrySleepMs = 5;
}

CVRONetworkCommunicator::CVRONetworkCommunicator(QObject *parent)
    : CAbstractVROCommunicator(parent)
    , m_socket(new QTcpSocket())
{
    connect(m_socket, &QTcpSocket::readyRead, this, &CVRONetworkCommunicator::onSocketReadyRead);
    connect(m_socket, &QTcpSocket::stateChanged, this, &CVRONetworkCommunicator::onSocketStateChanged);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CVRONetworkCommunicator::onSocketError);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CVRONetworkCommunicator::onBytesWritten);
}

CVRONetworkCommunicator::~CVRONetworkCommunicator()
{
    // No state signals from a half-destroyed object.
    m_socket->disconnect(this);
    m_socket->abort();
    // The socket was created without a parent, so it must be deleted here.
    delete m_socket;
}

// Returns only when the socket has accepted the whole frame or reported an error. Accepted bytes
// may still sit in Qt's buffer, which is why close() also checks bytesToWrite().
bool CVRONetworkCommunicator::writeFrame(const QByteArray &frame)
{
    qint64 offset = 0;
    while (offset < frame.size()) {
        const qint64 written = m_socket->write(frame.constData() + offset, frame.size() - offset);
        if (written < 0)
            return false;
        offset += written;
        if (offset < frame.size())
            QThread::msleep(WriteRetrySleepMs);
    }
    return true;
}

void CVRONetworkCommunicator::open()
{
    // A socket that is still closing counts as busy too, so reopening has to wait for
    // StateDisconnected.
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        failWithError(ErrorBusy);
        return;
    }
    // A flag left over from an earlier close would shut the new connection as soon as its first
    // bytes were written.
    m_closeWhenWritten = false;
    const CPeerAddress::Endpoint peer = CPeerAddress::resolve(m_host, m_port);
    m_socket->connectToHost(peer.host, peer.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void CVRONetworkCommunicator::close(bool abort)
{
    if (abort) {
        m_closeTimer.stop();
        m_socket->abort();
        return;
    }
    if (!m_closeTimer.isActive() && m_socket->state() != QAbstractSocket::UnconnectedState)
        m_closeTimer.start(m_closeLimitMs, this);
    // The timer keeps running through this wait. closeAfterDrain() enters close() again with an
    // empty queue and does not restart it: if draining took 2000 of 3000 ms, the socket buffer has
    // 1000 ms left.
    if (hasQueuedMessages()) {
        setDisconnectPending(true);
        return;
    }
    if (m_socket->bytesToWrite() > 0)
        m_closeWhenWritten = true;
    else
        m_socket->close();
}

void CVRONetworkCommunicator::closeAfterDrain()
{
    close(false);
}

void CVRONetworkCommunicator::timerEvent(QTimerEvent *event)
{
    // Other timers of this object belong to the base class and must reach it.
    if (event->timerId() != m_closeTimer.timerId()) {
        CAbstractVROCommunicator::timerEvent(event);
        return;
    }
    m_closeTimer.stop();
    m_socket->abort();
}

void CVRONetworkCommunicator::onSocketReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    if (!bytes.isEmpty())
        processReceivedBytes(bytes);
}

void CVRONetworkCommunicator::onSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    switch (socketState) {
    case QAbstractSocket::ConnectedState:
        // The options need an existing socket, so they are set once connected. Low delay sends
        // small frames at once instead of collecting them.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        setState(StateConnected);
        break;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        setState(StateConnecting);
        break;
    case QAbstractSocket::ClosingState:
        setState(StateDisconnecting);
        break;
    case QAbstractSocket::UnconnectedState:
        // Every way of losing the connection ends here, so a late close timer cannot abort the
        // next connection.
        m_closeWhenWritten = false;
        m_closeTimer.stop();
        setState(StateDisconnected);
        break;
    case QAbstractSocket::BoundState:
    case QAbstractSocket::ListeningState:
        break;
    }
}

void CVRONetworkCommunicator::onSocketError(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    failWithError(ErrorConnection);
}

// Completes a graceful close once the buffer is empty; during normal traffic the flag is false and
// nothing happens.
void CVRONetworkCommunicator::onBytesWritten(qint64 bytes)
{
    Q_UNUSED(bytes)
    if (m_closeWhenWritten && m_socket->bytesToWrite() == 0) {
        m_socket->flush();
        m_socket->close();
    }
}

} // namespace Communication
} // namespace Ryn
