#pragma once

namespace Quelto {
namespace Transfer {

// Logs, once per library that calls it, when TLS is missing, with the OpenSSL version the program was
// built with and the one found. Asking loads OpenSSL (some megabytes), so it is asked when the first
// secure request is made, not at start-up. Any thread.
void logSslSupportOnce();

} // namespace Transfer
} // namespace Quelto
