#pragma once

#include "logger.h"

#include <QList>
#include <QMetaEnum>
#include <QString>
#include <QVariant>

namespace Ryn {

// An information line in the library's log category.
inline void logInfo(const QString &text, const QList<QVariant> &arguments = {})
{
    Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelInformation,
                                         QStringLiteral("RynSystemsLibrary"), text, arguments);
}

// A warning line in the library's log category: something went wrong that the library handles.
inline void logWarning(const QString &text, const QList<QVariant> &arguments = {})
{
    Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning,
                                         QStringLiteral("RynSystemsLibrary"), text, arguments);
}

// An enumeration value for a log line: its key name, or its number when it has none.
template<typename E>
QVariant logKey(E value)
{
    const char *name = QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
    return name ? QVariant(QString::fromLatin1(name)) : QVariant(static_cast<int>(value));
}

} // namespace Ryn
