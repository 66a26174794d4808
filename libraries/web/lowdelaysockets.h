#pragma once

#include <QtGlobal>

namespace Quelto {
namespace Web {

// Qt's HTTP connections keep Nagle's algorithm on. A request whose header goes out before its body
// then waits for the server's delayed acknowledgement of the header, some 40 ms per request, which
// dominates the sending of many files. This switches the algorithm off (TCP_NODELAY) for the
// process's TCP connections to the given remote port that do not have it yet; it is called once a
// new connection to the cloud is encrypted, before most of its requests go out. Linux only; elsewhere
// it does nothing.
void enableLowDelayForConnectionsToPort(quint16 port);

} // namespace Web
} // namespace Quelto
