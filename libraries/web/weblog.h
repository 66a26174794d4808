#pragma once

#include "logger.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace Quelto {
namespace Web {

// An error line of the cloud client's own category.
inline void logWebError(const QString &text, const QList<QVariant> &arguments = QList<QVariant>())
{
    Logging::CLogger::logMessage(Logging::CLogger::LogLevelError, QStringLiteral("QueltoWeb"), text, arguments);
}

} // namespace Web
} // namespace Quelto
