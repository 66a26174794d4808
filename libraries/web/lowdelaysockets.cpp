/*
 * Walks the process's open descriptors and sets the option on stream sockets whose peer has the
 * wanted port. A descriptor that fails a check or a system call is skipped, and the caller hears
 * of no error. No state is kept, so later connections need another call.
 */
#include "lowdelaysockets.h"

#ifdef Q_OS_LINUX
#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace Quelto {
namespace Web {

#ifdef Q_OS_LINUX
namespace {

// Returns 0 when there is no IP peer; the caller refuses port 0, so this never matches.
quint16 peerPort(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return 0;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port);
    return 0;
}

} // namespace

void enableLowDelayForConnectionsToPort(quint16 port)
{
    if (port == 0)
        return;
    // QDir::System is needed: the links of sockets point to no real file, and QDir lists such
    // links only under it.
    const QStringList descriptors = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : descriptors) {
        bool number = false;
        const int fd = name.toInt(&number);
        if (!number)
            continue;
        int type = 0;
        socklen_t length = sizeof(type);
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
            continue;
        if (peerPort(fd) != port)
            continue;
        int noDelay = 0;
        length = sizeof(noDelay);
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) != 0 || noDelay)
            continue;
        noDelay = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    }
}
#else
void enableLowDelayForConnectionsToPort(quint16)
{
}
#endif

} // namespace Web
} // namespace Quelto
