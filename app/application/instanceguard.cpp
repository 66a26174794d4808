#include "instanceguard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kLockName = QStringLiteral("gullyvane.lock");
const QString kSocketName = QStringLiteral("gullyvane.socket");
const QByteArray kShowRequest = QByteArrayLiteral("show");
const QByteArray kStartupIdField = QByteArrayLiteral("startup-id=");
const QByteArray kActivationTokenField = QByteArrayLiteral("activation-token=");
const QByteArray kShownAnswer = QByteArrayLiteral("shown\n");
// Nothing but a request fits; a peer that sends more is not one of ours.
constexpr qint64 kMaxRequestSize = 64 + 2 * CStartupActivation::MaximumLength;

void printWarning(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The socket's folder is the user's own; a peer of another user (root can reach any socket) is
// still turned away.
bool peerIsThisUser(const QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && credentials.uid == ::geteuid();
}

} // namespace

CInstanceGuard::CInstanceGuard(const QString &directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
{
}

CInstanceGuard::~CInstanceGuard()
{
    // Closing the server removes its socket: a later start then learns that this one is ending.
    if (m_server)
        m_server->close();
    if (m_lockDescriptor >= 0 && !m_keepLock)
        ::close(m_lockDescriptor);
}

QString CInstanceGuard::defaultDirectory()
{
    // XDG_RUNTIME_DIR: the user's own (0700), on this machine, emptied at log-out.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString CInstanceGuard::lockPath() const
{
    return m_directory + QLatin1Char('/') + kLockName;
}

QString CInstanceGuard::socketPath() const
{
    return m_directory + QLatin1Char('/') + kSocketName;
}

CInstanceGuard::Claim CInstanceGuard::claim()
{
    if (m_lockDescriptor >= 0)
        return Claimed;
    if (m_directory.isEmpty()) {
        printWarning(QStringLiteral("No runtime folder: a second start of the program is not kept out."));
        return Unguarded;
    }
    // Not inherited by programs this one starts (the installer): the lock ends with this process.
    const int descriptor =
        ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        printWarning(QStringLiteral("Could not open %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno))));
        return Unguarded;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            return AlreadyRunning;
        printWarning(QStringLiteral("Could not lock %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(error))));
        return Unguarded;
    }
    m_lockDescriptor = descriptor;

    // A socket still there was left by a program that ended without closing it; the lock says no
    // program listens on it.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CInstanceGuard::onNewConnection);
    if (!m_server->listen(socketPath()))
        printWarning(QStringLiteral("A second start cannot bring this program to the front: %1").arg(m_server->errorString()));
    return Claimed;
}

void CInstanceGuard::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
        onRequest(socket);
    }
}

void CInstanceGuard::onRequest(QLocalSocket *socket)
{
    const QByteArray start = socket->peek(kShowRequest.size());
    if (socket->bytesAvailable() > kMaxRequestSize || !kShowRequest.startsWith(start)) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    CStartupActivation activation;
    if (parseShowRequest(socket->readLine(kMaxRequestSize + 1), &activation)) {
        emit showRequested(activation);
        socket->write(kShownAnswer);
    }
    socket->disconnectFromServer();
}

QByteArray CInstanceGuard::showRequest(const CStartupActivation &activation)
{
    QByteArray request = kShowRequest;
    if (!CStartupActivation::checked(activation.startupId).isEmpty())
        request += ' ' + kStartupIdField + activation.startupId;
    if (!CStartupActivation::checked(activation.activationToken).isEmpty())
        request += ' ' + kActivationTokenField + activation.activationToken;
    return request + '\n';
}

bool CInstanceGuard::parseShowRequest(const QByteArray &line, CStartupActivation *activation)
{
    if (!line.endsWith('\n'))
        return false;
    const QList<QByteArray> fields = line.chopped(1).split(' ');
    if (fields.first() != kShowRequest)
        return false;
    CStartupActivation result;
    for (int i = 1; i < fields.size(); ++i) {
        const QByteArray &field = fields.at(i);
        if (field.startsWith(kStartupIdField) && result.startupId.isEmpty())
            result.startupId = CStartupActivation::checked(field.mid(kStartupIdField.size()));
        else if (field.startsWith(kActivationTokenField) && result.activationToken.isEmpty())
            result.activationToken = CStartupActivation::checked(field.mid(kActivationTokenField.size()));
        else
            return false;
    }
    *activation = result;
    return true;
}

bool CInstanceGuard::askRunningToShow(int timeoutMs, const CStartupActivation &activation)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(showRequest(activation));
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() <= kMaxRequestSize && !deadline.hasExpired()) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.read(kMaxRequestSize);
    }
    return answer == kShownAnswer;
}
