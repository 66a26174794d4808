#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>

namespace Gv {
namespace Simulators {

// A test's requests to the admin routes of a simulator that runs as a child process. Each returns the
// HTTP status (0 when no answer came within timeoutMs) and puts the body into reply.
namespace SimulatorAdmin {

// One HTTPS request trusting the given TLS configuration. Spins a local event loop.
int httpsRequest(const QUrl &url, const QSslConfiguration &ssl, const QByteArray &method, const QByteArray &body,
                 const QByteArray &contentType, QByteArray *reply, int timeoutMs = 30000);

// One plain HTTP/1.1 request to 127.0.0.1:port over a blocking socket, so no event loop runs meanwhile
// (the caller's own client stays as it is). target is the path and query, percent-encoded; an empty
// contentType sends none.
int blockingRequest(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body,
                    const QByteArray &contentType, QByteArray *reply, int timeoutMs = 5000);

} // namespace SimulatorAdmin
} // namespace Simulators
} // namespace Gv
