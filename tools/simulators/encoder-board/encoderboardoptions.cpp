/*
 * Turns the simulator's command line and two environment variables into one checked set of
 * options, and writes such a set back out in both forms. One table of fault switches drives the
 * parsing, JSON, comparison, help and argument output of faults, so these stay in step.
 * parseArguments() fills a local copy, passes fault arguments through set() to merge(), runs
 * validate() and only then replaces the caller's options. Credentials travel apart:
 * applyEnvironment() reads them, parseArguments() carries them over and exportCredentials() writes
 * them, so they do not appear among the arguments.
 */
#include "encoderboardoptions.h"

#include "encoderboardconfig.h"
#include "simulatorprogram.h"

#include <QCommandLineParser>
#include <QHostAddress>

namespace Gv {
namespace Simulators {

namespace {

// Ten minutes. The same bound holds for the slow-answer fault and the restart delay, and the error
// messages print it.
constexpr int MaxDelayMs = 600000;

// Ties a fault's name to the boards that have it and to the field that stores it. Each row sets
// exactly one of the two member pointers: flag for an on/off fault, milliseconds for a delay. Code
// that finds flag null uses milliseconds without a further test, so a row with neither would break
// it.
struct FaultSwitch
{
    const char *name;
    bool json;
    bool cgi;
    bool EncoderBoardFaults::*flag;
    int EncoderBoardFaults::*milliseconds;
};

// A new fault needs a field in EncoderBoardFaults and a row here; the functions below pick it up
// from the table. Names must be unique, since findSwitch() returns the first match, and they serve
// both as command line names and as JSON keys.
const FaultSwitch kSwitches[] = {
    {"no-answer", true, true, &EncoderBoardFaults::noAnswer, nullptr},
    {"drop", true, true, &EncoderBoardFaults::drop, nullptr},
    {"slow-answer", true, true, nullptr, &EncoderBoardFaults::slowAnswerMs},
    {"restart-never-returns", true, true, &EncoderBoardFaults::restartNeverReturns, nullptr},
    {"not-json", true, false, &EncoderBoardFaults::notJson, nullptr},
    {"no-api-version-1", true, false, &EncoderBoardFaults::noApiVersion1, nullptr},
    {"overlay-fail", true, false, &EncoderBoardFaults::overlayFail, nullptr},
    {"overlay-zero-handle", true, false, &EncoderBoardFaults::overlayZeroHandle, nullptr},
    {"overlay-short-results", true, false, &EncoderBoardFaults::overlayShortResults, nullptr},
    {"clear-removes-pictures", true, false, &EncoderBoardFaults::clearRemovesPictures, nullptr},
    {"unauthorized-loop", false, true, &EncoderBoardFaults::unauthorizedLoop, nullptr},
};

bool applies(const FaultSwitch &fault, EncoderBoardKind board)
{
    return board == EncoderBoardKind::Json ? fault.json : fault.cgi;
}

// The match is exact, case included. The pointer leads into the static table, so callers may keep
// it; null means that no board has a fault of that name.
const FaultSwitch *findSwitch(const QString &name)
{
    for (const FaultSwitch &fault : kSwitches) {
        if (name == QLatin1String(fault.name))
            return &fault;
    }
    return nullptr;
}

// Used in error messages and also as the prefix that appendFaultArguments() writes, so it must
// agree with the "json:" and "cgi:" that applyFaultArgument() strips.
QString boardName(EncoderBoardKind board)
{
    return board == EncoderBoardKind::Json ? QStringLiteral("json") : QStringLiteral("cgi");
}

bool readCredentials(const QString &text, EncoderBoardCredentials *credentials)
{
    // Splits at the first colon, so a password may hold colons: "a:b:c" gives user "a" and
    // password "b:c". An empty user is refused, an empty password is not. Nothing is written on
    // failure.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    credentials->user = text.left(colon);
    credentials->password = text.mid(colon + 1);
    return true;
}

// The options are members so that the same objects both register with the parser and fetch the
// values in parseArguments(). An option with a default value yields it when absent from the
// command line, which is why most values there are read without asking isSet().
struct OptionSet
{
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and stop.")};
    QCommandLineOption address{QStringLiteral("address"),
                               QStringLiteral("Loopback address to listen on (127.0.0.1)."),
                               QStringLiteral("address"), QStringLiteral("127.0.0.1")};
    QCommandLineOption jsonPort{QStringLiteral("json-port"),
                                QStringLiteral("Port of the JSON board, which the tablet knows as 192.168.16.254:5002 "
                                               "(0: a free one)."),
                                QStringLiteral("port"), QStringLiteral("0")};
    QCommandLineOption jsonStreamPort{QStringLiteral("json-stream-port"),
                                      QStringLiteral("RTSP port of the JSON board's stream, known as "
                                                     "rtsp://192.168.16.254:9001/stream (0: a free one)."),
                                      QStringLiteral("port"), QStringLiteral("0")};
    QCommandLineOption cgiPort{QStringLiteral("cgi-port"),
                               QStringLiteral("Port of the CGI board, known as 192.168.16.1:80 (0: a free one)."),
                               QStringLiteral("port"), QStringLiteral("0")};
    QCommandLineOption cgiStreamPort{QStringLiteral("cgi-stream-port"),
                                     QStringLiteral("RTSP port of the CGI board's stream, known as "
                                                    "rtsp://192.168.16.1/cam0_0 (0: a free one)."),
                                     QStringLiteral("port"), QStringLiteral("0")};
    QCommandLineOption adminPort{QStringLiteral("admin-port"),
                                 QStringLiteral("Port of the admin routes for tests (0: a free one)."),
                                 QStringLiteral("port"), QStringLiteral("0")};
    // Has no default: parseArguments() asks isSet(), and without this option it leaves both board
    // switches as they were constructed.
    QCommandLineOption only{QStringLiteral("only"), QStringLiteral("Play one board only: json or cgi."),
                            QStringLiteral("board")};
    QCommandLineOption noStreams{QStringLiteral("no-streams"),
                                 QStringLiteral("Serve no RTSP streams; settings still change.")};
    QCommandLineOption jsonMode{QStringLiteral("json-mode"),
                                QStringLiteral("The JSON board's mode at power-up: ") + encoderVideoModeNames().join(
                                    QStringLiteral(", ")) + QLatin1Char('.'),
                                QStringLiteral("name"), QStringLiteral("720p@30fps")};
    QCommandLineOption cgiFirmware{QStringLiteral("cgi-firmware"),
                                   QStringLiteral("The CGI board's firmware version text (4.28-0015); an empty text "
                                                  "leaves the version out of the firmware page."),
                                   QStringLiteral("text"), QStringLiteral("4.28-0015")};
    QCommandLineOption cgiMode{QStringLiteral("cgi-mode"),
                               QStringLiteral("The CGI board's mode at power-up: ") + cgiVideoModeNames().join(
                                   QStringLiteral(", ")) + QLatin1Char('.'),
                               QStringLiteral("name"), QStringLiteral("720p@30fps")};
    QCommandLineOption cgiAccept{QStringLiteral("cgi-accept"),
                                 QStringLiteral("Which credential pair the CGI board takes: first, second, both or "
                                                "none. The pairs are the factory ones unless GV_ENCODER_CGI_FIRST and "
                                                "GV_ENCODER_CGI_SECOND (\"user:password\") say otherwise."),
                                 QStringLiteral("pair"), QStringLiteral("first")};
    QCommandLineOption restartDelay{QStringLiteral("restart-delay"),
                                    QStringLiteral("Milliseconds a stream stays away after a settings change (3000)."),
                                    QStringLiteral("ms"), QStringLiteral("3000")};
    // Text like any option value; parseArguments() converts it straight to a 64-bit integer,
    // without passing through a double, so large handles keep every digit.
    QCommandLineOption firstHandle{QStringLiteral("overlay-first-handle"),
                                   QStringLiteral("Handle of the JSON board's first overlay object (1); handles are "
                                                  "64-bit, so a value above 2^53 tests that none is rounded."),
                                   QStringLiteral("handle"), QStringLiteral("1")};
    QCommandLineOption preset{QStringLiteral("preset"), QStringLiteral("x264 speed preset of the streams."),
                              QStringLiteral("name"), QStringLiteral("ultrafast")};
    QCommandLineOption verbose{QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
                               QStringLiteral("Print one line per request on standard error.")};
    // The fault names in the help come from the switch table, so a new row shows up here by
    // itself. The option may be repeated, and parseArguments() reads all its values in turn.
    QCommandLineOption fault{QStringLiteral("fault"),
                             QStringLiteral("Switch a fault on; repeat for several. [json:|cgi:]NAME[=VALUE], without "
                                            "a board for every board that has it. JSON board: ")
                                 + EncoderBoardFaults::names(EncoderBoardKind::Json).join(QStringLiteral(", "))
                                 + QStringLiteral(". CGI board: ")
                                 + EncoderBoardFaults::names(EncoderBoardKind::Cgi).join(QStringLiteral(", "))
                                 + QStringLiteral(". slow-answer takes milliseconds."),
                             QStringLiteral("fault")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Simulates the encoder boards of the inspection systems on loopback: the JSON board "
                           "(stream settings and video overlay) and the CGI board (firmware, stream settings, HTTP "
                           "authentication), each with its RTSP stream. It prints where each listens and a "
                           "GV_PEER_MAP line that leads the boards' fixed addresses there."));
        // A new option member must be added to this list too, or the parser will reject it as
        // unknown.
        parser.addOptions({help, address, jsonPort, jsonStreamPort, cgiPort, cgiStreamPort, adminPort, only,
                           noStreams, jsonMode, cgiFirmware, cgiMode, cgiAccept, restartDelay, firstHandle, preset, verbose, fault});
    }
};

// Applies "[json:|cgi:]name[=value]" to the boards it names.
bool applyFaultArgument(const QString &argument, EncoderBoardOptions &options, QString *errorMessage)
{
    // An explicit prefix picks one board and is cut off, so text holds just name[=value]
    // afterwards. Whether that board has the fault is left to set(), which names the board in its
    // message.
    QString text = argument;
    QList<EncoderBoardKind> boards;
    if (text.startsWith(QLatin1String("json:"))) {
        boards << EncoderBoardKind::Json;
        text = text.mid(5);
    } else if (text.startsWith(QLatin1String("cgi:"))) {
        boards << EncoderBoardKind::Cgi;
        text = text.mid(4);
    } else {
        // Without a prefix the table decides: "slow-answer=500" reaches both boards, "not-json"
        // only the JSON board. The part before the first equals sign is looked up, so the value
        // does not disturb the search.
        const FaultSwitch *fault = findSwitch(text.section(QLatin1Char('='), 0, 0));
        if (!fault)
            return failWith(errorMessage, QStringLiteral("unknown fault: ") + argument);
        if (fault->json)
            boards << EncoderBoardKind::Json;
        if (fault->cgi)
            boards << EncoderBoardKind::Cgi;
    }
    // A failure on the second board can leave the first one changed. parseArguments() passes its
    // local result here, so its caller never sees such a half-applied state.
    for (EncoderBoardKind board : qAsConst(boards)) {
        EncoderBoardFaults &faults = board == EncoderBoardKind::Json ? options.jsonFaults : options.cgiFaults;
        if (!faults.set(text, board, errorMessage))
            return false;
    }
    return true;
}

void appendFaultArguments(const EncoderBoardFaults &faults, EncoderBoardKind board, QStringList &arguments)
{
    // The prefix is written even for faults both boards have, because their settings may differ:
    // 500 ms on the JSON board alone becomes "--fault json:slow-answer=500".
    const QString prefix = boardName(board) + QLatin1Char(':');
    for (const FaultSwitch &fault : kSwitches) {
        if (!applies(fault, board))
            continue;
        // Faults that are off and delays of zero are left out, so a set without faults adds no
        // arguments.
        if (fault.flag && faults.*fault.flag)
            arguments << QStringLiteral("--fault") << prefix + QLatin1String(fault.name);
        if (fault.milliseconds && faults.*fault.milliseconds > 0)
            arguments << QStringLiteral("--fault")
                      << prefix + QLatin1String(fault.name) + QLatin1Char('=')
                             + QString::number(faults.*fault.milliseconds);
    }
}

} // namespace

bool EncoderBoardFaults::operator==(const EncoderBoardFaults &other) const
{
    // Walks the whole table whatever board a fault belongs to, since the object does not know its
    // board. A field without a row in the table would not be compared.
    for (const FaultSwitch &fault : kSwitches) {
        if (fault.flag && this->*fault.flag != other.*fault.flag)
            return false;
        if (fault.milliseconds && this->*fault.milliseconds != other.*fault.milliseconds)
            return false;
    }
    return true;
}

QJsonObject EncoderBoardFaults::toJson(EncoderBoardKind board) const
{
    // Lists every fault of the board, switched on or not, as a boolean or a number of
    // milliseconds. That is the form merge() reads, under the same keys.
    QJsonObject object;
    for (const FaultSwitch &fault : kSwitches) {
        if (!applies(fault, board))
            continue;
        if (fault.flag)
            object.insert(QLatin1String(fault.name), this->*fault.flag);
        else
            object.insert(QLatin1String(fault.name), this->*fault.milliseconds);
    }
    return object;
}

bool EncoderBoardFaults::merge(const QJsonObject &object, EncoderBoardKind board, QString *errorMessage)
{
    // All changes go to a copy that replaces the object only after the last key has passed. One
    // bad key or value therefore leaves every fault as it was, and keys not mentioned keep their
    // setting.
    EncoderBoardFaults changed = *this;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const FaultSwitch *fault = findSwitch(it.key());
        // A fault that exists only on the other board is refused just like an unknown name, so
        // "not-json" fails for the CGI board.
        if (!fault || !applies(*fault, board))
            return failWith(errorMessage, QStringLiteral("the %1 board has no fault \"%2\"").arg(boardName(board), it.key()));
        if (fault->flag) {
            // Only real JSON booleans count; 1 or "true" as a string is refused.
            if (!it.value().isBool())
                return failWith(errorMessage, QStringLiteral("\"%1\" takes true or false").arg(it.key()));
            changed.*fault->flag = it.value().toBool();
        } else {
            const double value = it.value().toDouble(-1);
            // The range is tested before the conversion to int, which would be undefined for a
            // double too large for it. The last test refuses fractions: 1.5 converts to 1, which
            // differs. Both 0 and 600000 are allowed.
            if (!it.value().isDouble() || value < 0 || value > MaxDelayMs || int(value) != value)
                return failWith(errorMessage, QStringLiteral("\"%1\" takes milliseconds from 0 to %2")
                                              .arg(it.key())
                                              .arg(MaxDelayMs));
            changed.*fault->milliseconds = int(value);
        }
    }
    *this = changed;
    return true;
}

bool EncoderBoardFaults::set(const QString &nameAndValue, EncoderBoardKind board, QString *errorMessage)
{
    // Cuts at the first equals sign: "slow-answer=500" gives the name "slow-answer" and the value
    // "500". hasValue is kept apart from the value because "drop" and "drop=" would otherwise look
    // the same.
    const QString name = nameAndValue.section(QLatin1Char('='), 0, 0);
    const bool hasValue = nameAndValue.contains(QLatin1Char('='));
    const QString value = nameAndValue.section(QLatin1Char('='), 1);
    const FaultSwitch *fault = findSwitch(name);
    if (!fault || !applies(*fault, board))
        return failWith(errorMessage, QStringLiteral("the %1 board has no fault \"%2\"").arg(boardName(board), name));
    QJsonObject object;
    if (fault->flag) {
        // "drop=" has a value, the empty one, and is refused here, while plain "drop" passes.
        if (hasValue && value != QLatin1String("true") && value != QLatin1String("false"))
            return failWith(errorMessage, QStringLiteral("\"%1\" takes true or false").arg(name));
        // The bare name switches the fault on; "=false" switches it off again, so a later argument
        // can undo an earlier one.
        object.insert(name, !hasValue || value == QLatin1String("true"));
    } else {
        int milliseconds = 0;
        // A delay has no meaning without a number, so the bare name is an error here, unlike for a
        // flag.
        if (!hasValue || !parseIntOption(value, 0, MaxDelayMs, &milliseconds))
            return failWith(errorMessage, QStringLiteral("\"%1\" takes milliseconds from 0 to %2").arg(name).arg(MaxDelayMs));
        object.insert(name, milliseconds);
    }
    // The parsed value is handed on as a one-entry object, so the command line and JSON input
    // store faults through the same code.
    return merge(object, board, errorMessage);
}

QStringList EncoderBoardFaults::names(EncoderBoardKind board)
{
    // Keeps the order of the table, which is also the order in which the help lists the faults.
    QStringList result;
    for (const FaultSwitch &fault : kSwitches) {
        if (applies(fault, board))
            result << QLatin1String(fault.name);
    }
    return result;
}

QString cgiAcceptName(CgiAccept accept)
{
    switch (accept) {
    case CgiAccept::First: return QStringLiteral("first");
    case CgiAccept::Second: return QStringLiteral("second");
    case CgiAccept::Both: return QStringLiteral("both");
    case CgiAccept::None: return QStringLiteral("none");
    }
    // Reached only if accept holds a value outside the enumeration.
    return QString();
}

bool cgiAcceptFromName(const QString &name, CgiAccept *accept)
{
    // Compares against cgiAcceptName() instead of repeating the texts, so each spelling stands in
    // one place. A new value must be added to this list as well as to the switch there. On a miss,
    // accept is left unwritten.
    for (CgiAccept candidate : {CgiAccept::First, CgiAccept::Second, CgiAccept::Both, CgiAccept::None}) {
        if (name == cgiAcceptName(candidate)) {
            *accept = candidate;
            return true;
        }
    }
    return false;
}

bool EncoderBoardOptions::parseArguments(const QStringList &arguments, EncoderBoardOptions &options,
                                         bool *helpRequested, QString *errorMessage)
{
    CommandLine<OptionSet> line;
    if (!line.parse(QStringLiteral("gv-encoder-board-sim"), arguments, helpRequested, errorMessage))
        return false;
    const OptionSet &set = line.options;
    const QCommandLineParser &parser = line.parser;

    // Everything is gathered here and copied to options at the very end, so a failed parse leaves
    // the caller's options untouched.
    EncoderBoardOptions result;
    // Credentials never come from the command line; keep what the caller set.
    result.firstCredentials = options.firstCredentials;
    // Copied before validate() runs, because that checks the user names too. Values from
    // applyEnvironment() are covered by this check only if it was called before parsing.
    result.secondCredentials = options.secondCredentials;
    result.address = parser.value(set.address);
    // Pairs each option with the field it fills. The port member is a reference, so the loop
    // writes directly into result although the array itself is const.
    const struct
    {
        const QCommandLineOption &option;
        quint16 &port;
    } ports[] = {{set.jsonPort, result.jsonPort},
                 {set.jsonStreamPort, result.jsonStreamPort},
                 {set.cgiPort, result.cgiPort},
                 {set.cgiStreamPort, result.cgiStreamPort},
                 {set.adminPort, result.adminPort}};
    for (const auto &port : ports) {
        if (!parsePortOption(parser.value(port.option), &port.port))
            return failWith(errorMessage, QStringLiteral("bad port: ") + parser.value(port.option));
    }
    if (parser.isSet(set.only)) {
        const QString board = parser.value(set.only);
        if (board != QLatin1String("json") && board != QLatin1String("cgi"))
            return failWith(errorMessage, QStringLiteral("--only takes json or cgi, not ") + board);
        // Both switches are set from the one name, so exactly one board remains on.
        result.jsonBoard = board == QLatin1String("json");
        result.cgiBoard = board == QLatin1String("cgi");
    }
    result.streams = !parser.isSet(set.noStreams);
    // The mode names are taken over unchecked here; validate() compares them with the boards'
    // tables.
    result.jsonMode = parser.value(set.jsonMode);
    result.cgiFirmware = parser.value(set.cgiFirmware);
    result.cgiMode = parser.value(set.cgiMode);
    if (!cgiAcceptFromName(parser.value(set.cgiAccept), &result.cgiAccept))
        return failWith(errorMessage, QStringLiteral("--cgi-accept takes first, second, both or none"));
    if (!parseIntOption(parser.value(set.restartDelay), 0, MaxDelayMs, &result.restartDelayMs))
        return failWith(errorMessage, QStringLiteral("bad --restart-delay: ") + parser.value(set.restartDelay));
    bool handleOk = false;
    // Zero and negative numbers convert well and pass this point; validate() refuses them. Only
    // text that is not a number, or does not fit 64 bits, fails here.
    result.overlayFirstHandle = parser.value(set.firstHandle).toLongLong(&handleOk);
    if (!handleOk)
        return failWith(errorMessage, QStringLiteral("bad --overlay-first-handle: ") + parser.value(set.firstHandle));
    result.encoderPreset = parser.value(set.preset);
    result.verbose = parser.isSet(set.verbose);
    // Applied in command line order, so for the same fault and board the last argument wins:
    // "drop" followed by "drop=false" ends up off.
    for (const QString &fault : parser.values(set.fault)) {
        if (!applyFaultArgument(fault, result, errorMessage))
            return false;
    }
    // Runs last because it judges the finished set, including the credentials that came in with
    // options.
    if (!result.validate(errorMessage))
        return false;
    options = result;
    return true;
}

QStringList EncoderBoardOptions::toArguments(const EncoderBoardOptions &options)
{
    // Writes the valued options even where they equal the defaults, so the result does not depend
    // on those defaults. Option and value are separate list entries, which keeps an empty value or
    // one with spaces intact. The credentials are left out; exportCredentials() carries them
    // through the environment.
    QStringList arguments{QStringLiteral("--address"), options.address,
                          QStringLiteral("--json-port"), QString::number(options.jsonPort),
                          QStringLiteral("--json-stream-port"), QString::number(options.jsonStreamPort),
                          QStringLiteral("--cgi-port"), QString::number(options.cgiPort),
                          QStringLiteral("--cgi-stream-port"), QString::number(options.cgiStreamPort),
                          QStringLiteral("--admin-port"), QString::number(options.adminPort),
                          QStringLiteral("--json-mode"), options.jsonMode,
                          QStringLiteral("--cgi-firmware"), options.cgiFirmware,
                          QStringLiteral("--cgi-mode"), options.cgiMode,
                          QStringLiteral("--cgi-accept"), cgiAcceptName(options.cgiAccept),
                          QStringLiteral("--restart-delay"), QString::number(options.restartDelayMs),
                          QStringLiteral("--overlay-first-handle"), QString::number(options.overlayFirstHandle),
                          QStringLiteral("--preset"), options.encoderPreset};
    // Both boards on is expressed by leaving --only out, since that option can name just one
    // board.
    if (options.jsonBoard != options.cgiBoard)
        arguments << QStringLiteral("--only") << (options.jsonBoard ? QStringLiteral("json") : QStringLiteral("cgi"));
    if (!options.streams)
        arguments << QStringLiteral("--no-streams");
    if (options.verbose)
        arguments << QStringLiteral("--verbose");
    // Each call prefixes its board's name, so the two sets stay apart when parseArguments() reads
    // them back.
    appendFaultArguments(options.jsonFaults, EncoderBoardKind::Json, arguments);
    appendFaultArguments(options.cgiFaults, EncoderBoardKind::Cgi, arguments);
    return arguments;
}

bool EncoderBoardOptions::applyEnvironment(const QProcessEnvironment &environment, EncoderBoardOptions &options,
                                           QString *errorMessage)
{
    // The credentials members are references, so reading an entry writes straight into options.
    const struct
    {
        const char *name;
        EncoderBoardCredentials &credentials;
    } entries[] = {{"GV_ENCODER_CGI_FIRST", options.firstCredentials},
                   {"GV_ENCODER_CGI_SECOND", options.secondCredentials}};
    for (const auto &entry : entries) {
        const QString name = QLatin1String(entry.name);
        // A variable that is not set keeps the pair already in options. One that is set but
        // malformed is an error and does not fall back to that pair.
        if (!environment.contains(name))
            continue;
        // The value holds a password: say which variable is wrong, never what it holds.
        if (!readCredentials(environment.value(name), &entry.credentials))
            return failWith(errorMessage, name + QStringLiteral(" must have the form user:password"));
    }
    return true;
}

void EncoderBoardOptions::exportCredentials(const EncoderBoardOptions &options, QProcessEnvironment &environment)
{
    // Joins the pair in the form readCredentials() splits. Both variables are always written,
    // replacing values the environment already had, so a process started with it gets these pairs
    // and not inherited ones.
    environment.insert(QStringLiteral("GV_ENCODER_CGI_FIRST"),
                       options.firstCredentials.user + QLatin1Char(':') + options.firstCredentials.password);
    environment.insert(QStringLiteral("GV_ENCODER_CGI_SECOND"),
                       options.secondCredentials.user + QLatin1Char(':') + options.secondCredentials.password);
}

QString EncoderBoardOptions::helpText()
{
    return CommandLine<OptionSet>::helpText();
}

bool EncoderBoardOptions::validate(QString *errorMessage) const
{
    if (!QHostAddress(address).isLoopback())
        return failWith(errorMessage, QStringLiteral("only loopback addresses are allowed, not ") + address);
    if (!jsonBoard && !cgiBoard)
        return failWith(errorMessage, QStringLiteral("no board to play"));
    // Both boards' modes are checked even when only one board is played, so a bad --cgi-mode fails
    // under --only json too.
    if (!findEncoderVideoMode(jsonMode))
        return failWith(errorMessage, QStringLiteral("the JSON board has no mode ") + jsonMode);
    // The CGI board offers just four modes, so a name valid for the JSON board, such as
    // 720p@25fps, can still fail here.
    if (!cgiVideoModeNames().contains(cgiMode))
        return failWith(errorMessage, QStringLiteral("the CGI board has no mode ") + cgiMode);
    // parseArguments() has applied the same bounds already; this covers options that were filled
    // in another way.
    if (restartDelayMs < 0 || restartDelayMs > MaxDelayMs)
        return failWith(errorMessage, QStringLiteral("the restart delay must lie between 0 and %1 ms").arg(MaxDelayMs));
    if (overlayFirstHandle < 1)
        return failWith(errorMessage, QStringLiteral("overlay handles start at 1 or above"));
    if (firstCredentials.user.isEmpty() || secondCredentials.user.isEmpty())
        return failWith(errorMessage, QStringLiteral("a credential pair has no user name"));
    // exportCredentials() joins user and password with a colon and readCredentials() splits at the
    // first one. User "a:b" with password "c" would come back as user "a" with password "b:c".
    if (firstCredentials.user.contains(QLatin1Char(':')) || secondCredentials.user.contains(QLatin1Char(':')))
        return failWith(errorMessage, QStringLiteral("a user name cannot hold a colon"));
    return true;
}

} // namespace Simulators
} // namespace Gv
