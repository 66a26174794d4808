#pragma once

#include "qzlogging_global.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace Quelto {
namespace Logging {

// Process-wide logger. Only static operations; safe to call from any thread at once.
// Until an output file is set (or console printing is switched on) lines go nowhere.
class QZLOGGING_EXPORT CLogger
{
public:
    enum LogLevel {
        LogLevelError = 1,
        LogLevelWarning = 2,
        LogLevelInformation = 3,
    };

    // "%1", "%2", ... in text take the arguments in order; arguments that no placeholder
    // takes are appended to the line in their order.
    static void logMessage(LogLevel level, const QString &category, const QString &text,
                           QList<QVariant> arguments = QList<QVariant>());

    // Appends to the file at path. Once it holds maximumFileSize() bytes it becomes "<path>.1" (the one
    // before is dropped) and a new file starts, so years of use never fill the disk; with less free
    // space on its disk than CBoundedLogFile's reserve it writes nothing (CBoundedLogFile).
    static void setOutputFileName(const QString &path);
    static QString outputFileName();
    static constexpr qint64 DefaultMaximumFileSize = 10 * 1024 * 1024;
    static void setMaximumFileSize(qint64 bytes);
    static qint64 maximumFileSize();
    static void setPrintToConsole(bool print);

    // Sees every line as written (level, category, the message with its arguments).
    // For tests and diagnostics; pass an empty function to remove it.
    using CaptureFunction = std::function<void(LogLevel level, const QString &category, const QString &message)>;
    static void setCaptureFunction(CaptureFunction function);

    // The message part of a line: placeholders filled, left-over arguments appended.
    static QString composeMessage(const QString &text, const QList<QVariant> &arguments);
    static QString argumentToString(const QVariant &argument);

    CLogger() = delete;
};

} // namespace Logging
} // namespace Quelto
