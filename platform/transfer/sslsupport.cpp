/*
 * Reports missing TLS support in the log, together with the library versions at build time and at
 * run time; nothing is logged when TLS is available.
 */
#include "sslsupport.h"

#include "logger.h"

#include <QSslSocket>

#include <mutex>

namespace Quelto {
namespace Transfer {

void logSslSupportOnce()
{
    static std::once_flag asked;
    // Threads that arrive during the first call wait until its messages are logged. The early
    // return counts as a completed call too, so the question is not asked again.
    std::call_once(asked, [] {
        if (QSslSocket::supportsSsl())
            return;
        using Quelto::Logging::CLogger;
        const QString category = QStringLiteral("GullyvaneApplication");
        CLogger::logMessage(CLogger::LogLevelInformation, category, QStringLiteral("SSL support is not enabled"), {});
        CLogger::logMessage(CLogger::LogLevelInformation, category,
                            QStringLiteral("Application built with ") + QSslSocket::sslLibraryBuildVersionString(), {});
        CLogger::logMessage(CLogger::LogLevelInformation, category,
                            QStringLiteral("Application is running with ") + QSslSocket::sslLibraryVersionString(), {});
    });
}

} // namespace Transfer
} // namespace Quelto
