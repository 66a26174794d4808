#pragma once

#include <QCommandLineParser>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QCoreApplication;

namespace Gv {
namespace Simulators {

// SIGTERM and SIGINT end the application's event loop, so a simulator program cleans up (its temporary
// folder goes, its streams stop in order) instead of dying on the spot. Call once, after the
// application object exists; false when the handlers cannot be installed.
bool quitOnTerminationSignals(QCoreApplication *application);

// Runs handler on the application's event loop each time the process gets signalNumber (SIGUSR1, say):
// a switch a person or a test flips from outside with kill. False when it cannot be installed.
bool onSignal(QCoreApplication *application, int signalNumber, const std::function<void()> &handler);

// The start-up lines of a simulator program on standard output, flushed at once: a test that started
// it as a child waits for them.
void printLines(const QStringList &lines);

// Parses arguments (without the program name) into parser, whose options are set; positional
// arguments are refused. False with the reason.
bool parseCommandLine(QCommandLineParser &parser, const QString &program, const QStringList &arguments,
                      QString *errorMessage);

// What a program does with the outcome of its command line: false when it ends at once, with
// *exitCode 2 after an error (printed with the help on standard error) or 0 after --help (the help
// printed on standard output).
bool carryOnAfterCommandLine(const char *program, bool parsed, bool helpRequested, const QString &error,
                             const QString &helpText, int *exitCode);

// Sets *errorMessage (when given) and returns false: the end of a check that failed.
bool failWith(QString *errorMessage, const QString &message);

// A simulator program's command line: Options holds the options, adds them to a parser (addTo) and
// has the option help.
template<typename Options>
struct CommandLine
{
    Options options;
    QCommandLineParser parser;

    CommandLine() { options.addTo(parser); }
    bool parse(const QString &program, const QStringList &arguments, bool *helpRequested, QString *errorMessage)
    {
        if (!parseCommandLine(parser, program, arguments, errorMessage))
            return false;
        if (helpRequested)
            *helpRequested = parser.isSet(options.help);
        return true;
    }
    static QString helpText() { return CommandLine().parser.helpText(); }
};

// A port number of a command-line option: 0 to 65535.
bool parsePortOption(const QString &text, quint16 *port);
// A whole number from minimum to maximum.
bool parseIntOption(const QString &text, int minimum, int maximum, int *value);
// A picture size "WIDTHxHEIGHT", each at least 16 and at most maximum's.
bool parseSizeOption(const QString &text, const QSize &maximum, QSize *size);
QString sizeOptionText(const QSize &size);

// The JSON object in a knob file; false with the reason when the file is unreadable or no object.
bool readJsonObjectFile(const QString &path, QJsonObject *object, QString *errorMessage);

// "<program>: <message>" on standard error.
void printError(const char *program, const QString &message);

// The options every HTTPS simulator program takes.
struct HttpsProgramOptions
{
    QCommandLineOption port{{QStringLiteral("p"), QStringLiteral("port")},
                            QStringLiteral("HTTPS port on 127.0.0.1 (0: any free port)."), QStringLiteral("port"),
                            QStringLiteral("0")};
    QCommandLineOption config{{QStringLiteral("c"), QStringLiteral("config")},
                              QStringLiteral("JSON file of knobs applied at start."), QStringLiteral("file")};
    QCommandLineOption caOut{QStringLiteral("ca-out"),
                             QStringLiteral("Also write the CA certificate (PEM) to this file."),
                             QStringLiteral("file")};
    QCommandLineOption verbose{{QStringLiteral("v"), QStringLiteral("verbose")},
                               QStringLiteral("Print one line per request.")};

    // Reads the port, the CA file and the knob file into the simulator's options (fields port,
    // caOutPath, config); false after printing why on standard error.
    template<typename Options>
    bool read(const QCommandLineParser &parser, const char *program, Options *options) const
    {
        if (!parsePortOption(parser.value(port), &options->port)) {
            printError(program, QStringLiteral("invalid port"));
            return false;
        }
        options->caOutPath = parser.value(caOut);
        QString error;
        if (parser.isSet(config) && !readJsonObjectFile(parser.value(config), &options->config, &error)) {
            printError(program, error);
            return false;
        }
        return true;
    }
};

} // namespace Simulators
} // namespace Gv
