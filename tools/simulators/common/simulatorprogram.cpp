/*
 * Holds what a simulator's main program needs around its server: signal handling, start-up output,
 * command-line options and reading a JSON file. Signals take a detour: the signal handler writes
 * the number into a pipe, and a notifier in the event loop reads it and runs the registered
 * function there. The option helpers return false on bad input and leave reporting to the caller.
 */
#include "simulatorprogram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Gv {
namespace Simulators {

namespace {

// Index 0 is the read end, 1 the write end; -1 means the pipe has not been opened yet.
int signalPipe[2] = {-1, -1};
QHash<int, std::function<void()>> signalHandlers;

void onSignalArrived(int signalNumber)
{
    // The number travels as a single byte, which is why onSignal() refuses numbers above 255.
    const char byte = char(signalNumber);
    // Nothing else is safe inside a signal handler; the event loop reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool openSignalPipe(QCoreApplication *application)
{
    // One pipe and one notifier serve every signal, so later registrations reuse them.
    if (signalPipe[0] >= 0)
        return true;
    // Non-blocking matters at both ends: a full pipe cannot hang the signal handler, and the read
    // loop ends once the pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) {
            // The cast to quint8 undoes a signed char: 200 stored as -56 becomes 200 again. A
            // number without an entry gives an empty function.
            const std::function<void()> handler = signalHandlers.value(int(quint8(byte)));
            if (handler)
                handler();
        }
    });
    return true;
}

} // namespace

bool onSignal(QCoreApplication *application, int signalNumber, const std::function<void()> &handler)
{
    if (signalNumber <= 0 || signalNumber > 255 || !openSignalPipe(application))
        return false;
    // Registered before sigaction(), so a signal that arrives at once already finds its function.
    signalHandlers.insert(signalNumber, handler);
    struct sigaction action = {};
    action.sa_handler = &onSignalArrived;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted resume after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

bool quitOnTerminationSignals(QCoreApplication *application)
{
    const auto quit = [application] { application->quit(); };
    return onSignal(application, SIGTERM, quit) && onSignal(application, SIGINT, quit);
}

void printLines(const QStringList &lines)
{
    for (const QString &line : lines)
        std::printf("%s\n", qPrintable(line));
    // Standard output is usually fully buffered when it is a pipe, so without the flush a waiting
    // parent would not see the lines.
    std::fflush(stdout);
}

bool parseCommandLine(QCommandLineParser &parser, const QString &program, const QStringList &arguments,
                      QString *errorMessage)
{
    QString error;
    // parse() expects the program name first, as in argv, and reports errors instead of ending the
    // process.
    if (!parser.parse(QStringList{program} + arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
    return error.isEmpty() || failWith(errorMessage, error);
}

// False means the program should end with *exitCode: 2 for a bad command line, 0 after help. The
// error is checked first, so help asked for along with a bad option still gives 2.
bool carryOnAfterCommandLine(const char *program, bool parsed, bool helpRequested, const QString &error,
                             const QString &helpText, int *exitCode)
{
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n\n%s", program, qPrintable(error), qPrintable(helpText));
        *exitCode = 2;
        return false;
    }
    if (helpRequested) {
        std::fputs(qPrintable(helpText), stdout);
        *exitCode = 0;
        return false;
    }
    return true;
}

void printError(const char *program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
}

bool failWith(QString *errorMessage, const QString &message)
{
    if (errorMessage)
        *errorMessage = message;
    return false;
}

bool parsePortOption(const QString &text, quint16 *port)
{
    bool ok = false;
    // 65536 parses as a number but is out of range. *port is written even on failure and counts
    // only when the result is true.
    const uint value = text.toUInt(&ok);
    *port = quint16(value);
    return ok && value <= 65535;
}

bool parseIntOption(const QString &text, int minimum, int maximum, int *value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok);
    // Both bounds are allowed values; on failure *value keeps what it had.
    if (!ok || parsed < minimum || parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

bool parseSizeOption(const QString &text, const QSize &maximum, QSize *size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    int width = 0;
    int height = 0;
    // "640x480" gives 640 and 480; "640" or "640x480x2" fails on the number of parts, and a side
    // below 16 or above the maximum fails too.
    if (parts.size() != 2 || !parseIntOption(parts.at(0), 16, maximum.width(), &width)
        || !parseIntOption(parts.at(1), 16, maximum.height(), &height))
        return false;
    *size = QSize(width, height);
    return true;
}

// Writes the form parseSizeOption() reads, such as 640x480.
QString sizeOptionText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

bool readJsonObjectFile(const QString &path, QJsonObject *object, QString *errorMessage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorMessage = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Invalid JSON gives a null document, so it ends here just like a valid array; *object is then
    // left alone.
    if (!document.isObject()) {
        *errorMessage = QStringLiteral("%1 is not a JSON object").arg(path);
        return false;
    }
    *object = document.object();
    return true;
}

} // namespace Simulators
} // namespace Gv
