/*
 * Turns a level, category, text and arguments into one line and sends it to a bounded log file,
 * stderr and a capture function, whichever are set. One LoggerState holds these outputs, and the
 * static operations that touch it take its mutex. logMessage() locks twice: briefly to see whether
 * any output is set, then to write, with the message composed between the two so that formatting
 * does not hold up other threads.
 */
#include "logger.h"

#include "boundedlogfile.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>
#include <vector>

namespace Quelto {
namespace Logging {

namespace {

struct LoggerState
{
    QMutex mutex;
    CBoundedLogFile file{CLogger::DefaultMaximumFileSize};
    bool printToConsole = false;
    CLogger::CaptureFunction capture;
};

LoggerState &state()
{
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LoggerState s;
    return s;
}

// Each text is five characters wide so that the columns after it line up.
const char *levelText(CLogger::LogLevel level)
{
    switch (level) {
    case CLogger::LogLevelError:
        return "ERROR";
    case CLogger::LogLevelWarning:
        return "WARN ";
    case CLogger::LogLevelInformation:
        return "INFO ";
    }
    return "?    ";
}

} // namespace

QString CLogger::argumentToString(const QVariant &argument)
{
    if (!argument.isValid())
        return QStringLiteral("<invalid>");
    if (argument.userType() == QMetaType::QByteArray)
        return QString::fromUtf8(argument.toByteArray());
    // QVariant's own conversion gives text only for a list of exactly one string, so lists are
    // joined here.
    if (argument.userType() == QMetaType::QStringList)
        return argument.toStringList().join(QStringLiteral(", "));
    if (argument.canConvert<QString>())
        return argument.toString();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(argument.typeName()));
}

QString CLogger::composeMessage(const QString &text, const QList<QVariant> &arguments)
{
    // One left-to-right pass, so an argument that itself holds "%2" is never substituted again.
    std::vector<bool> used(static_cast<size_t>(arguments.size()), false);
    QString out;
    out.reserve(text.size() + 16 * arguments.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < n && text.at(i + 1).isDigit() && text.at(i + 1) != QLatin1Char('0')) {
            int j = i + 1;
            int number = 0;
            // Takes at most two digits. With three arguments "%12" gives 12, which is out of
            // range, so it stays as text rather than becoming argument 1 followed by "2".
            while (j < n && text.at(j).isDigit() && j - i <= 2) {
                number = number * 10 + text.at(j).digitValue();
                ++j;
            }
            if (number >= 1 && number <= arguments.size()) {
                out += argumentToString(arguments.at(number - 1));
                used[static_cast<size_t>(number - 1)] = true;
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    for (int k = 0; k < arguments.size(); ++k) {
        if (!used[static_cast<size_t>(k)]) {
            out += QLatin1Char(' ');
            out += argumentToString(arguments.at(k));
        }
    }
    return out;
}

void CLogger::logMessage(LogLevel level, const QString &category, const QString &text, QList<QVariant> arguments)
{
    LoggerState &s = state();
    {
        QMutexLocker probe(&s.mutex);
        // Outputs may change before the second lock, so each one is tested again there; write()
        // itself ignores a line when no file is open.
        if (!s.file.isOpen() && !s.printToConsole && !s.capture)
            return;
    }

    const QString message = composeMessage(text, arguments);
    const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                             + QLatin1Char(' ') + QLatin1String(levelText(level)) + QLatin1String(" [")
                             + category + QLatin1String("] ") + message + QLatin1Char('\n'))
                                .toUtf8();

    QMutexLocker lock(&s.mutex);
    s.file.write(line);
    if (s.printToConsole) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
    // Runs with the mutex held, so the function must not call CLogger: the mutex is not recursive
    // and would wait for itself.
    if (s.capture)
        s.capture(level, category, message);
}

// An empty path closes the current file and leaves the logger without one.
void CLogger::setOutputFileName(const QString &path)
{
    LoggerState &s = state();
    QMutexLocker lock(&s.mutex);
    // The callers ignore failures; the logger simply stays without a file.
    s.file.open(path);
}

void CLogger::setMaximumFileSize(qint64 bytes)
{
    LoggerState &s = state();
    QMutexLocker lock(&s.mutex);
    // A file already beyond the new size is put aside after the next write, not here.
    s.file.setMaximumFileSize(bytes);
}

qint64 CLogger::maximumFileSize()
{
    LoggerState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.file.maximumFileSize();
}

QString CLogger::outputFileName()
{
    LoggerState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.file.fileName();
}

void CLogger::setPrintToConsole(bool print)
{
    LoggerState &s = state();
    QMutexLocker lock(&s.mutex);
    s.printToConsole = print;
}

void CLogger::setCaptureFunction(CaptureFunction function)
{
    LoggerState &s = state();
    QMutexLocker lock(&s.mutex);
    s.capture = std::move(function);
}

} // namespace Logging
} // namespace Quelto
