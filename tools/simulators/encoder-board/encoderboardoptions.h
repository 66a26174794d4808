#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Gv {
namespace Simulators {

// The two boards one simulator plays.
enum class EncoderBoardKind { Json, Cgi };

// How a board misbehaves. Every switch can be set on the command line and changed at run time.
struct EncoderBoardFaults
{
    // Both boards.
    bool noAnswer = false;            // "no-answer": requests are read and logged, never answered
    bool drop = false;                // "drop": the connection is closed instead of an answer
    int slowAnswerMs = 0;             // "slow-answer=MS": every answer this late (the work is done at once)
    bool restartNeverReturns = false; // "restart-never-returns": after a settings change the stream stays away
    // JSON board only.
    bool notJson = false;             // "not-json": every answer's body is not JSON (the work is still done)
    bool noApiVersion1 = false;       // "no-api-version-1": the version lists no "1", the /api/1 routes are gone
    bool overlayFail = false;         // "overlay-fail": every overlay command fails, nothing is applied
    bool overlayZeroHandle = false;   // "overlay-zero-handle": creates succeed with handle 0 and make nothing
    bool overlayShortResults = false; // "overlay-short-results": one result fewer than commands
    bool clearRemovesPictures = false; // "clear-removes-pictures": a clear takes the pictures away too
    // CGI board only.
    bool unauthorizedLoop = false;    // "unauthorized-loop": 401 for every request, whatever the credentials

    bool operator==(const EncoderBoardFaults &other) const;
    bool operator!=(const EncoderBoardFaults &other) const { return !(*this == other); }

    // {"no-answer": false, "slow-answer": 0, ...}: the switches that apply to that board.
    QJsonObject toJson(EncoderBoardKind board) const;
    // Changes the switches named in object and keeps the others. False with a message for an
    // unknown name, a wrong value or a switch the board does not have; nothing is changed then.
    bool merge(const QJsonObject &object, EncoderBoardKind board, QString *errorMessage);
    // One switch as the command line gives it: "no-answer", "slow-answer=1500".
    bool set(const QString &nameAndValue, EncoderBoardKind board, QString *errorMessage);

    static QStringList names(EncoderBoardKind board);
};

// Which of the CGI board's two credential pairs it takes.
enum class CgiAccept { First, Second, Both, None };

struct EncoderBoardCredentials
{
    QString user;
    QString password;
};

struct EncoderBoardOptions
{
    // Where to listen. Only loopback addresses are allowed.
    QString address = QStringLiteral("127.0.0.1");
    // 0 picks a free port.
    quint16 jsonPort = 0;
    quint16 cgiPort = 0;
    quint16 adminPort = 0;
    quint16 jsonStreamPort = 0;
    quint16 cgiStreamPort = 0;

    bool jsonBoard = true;
    bool cgiBoard = true;
    // Without streams the boards keep their settings but serve no RTSP.
    bool streams = true;

    // The JSON board's mode at power-up, by its name on the wire.
    QString jsonMode = QStringLiteral("720p@30fps");
    // The CGI board's firmware version text; empty leaves the version out of the firmware page.
    QString cgiFirmware = QStringLiteral("4.28-0015");
    // The CGI board's mode at power-up (720p or 1080p at 15 or 30 fps).
    QString cgiMode = QStringLiteral("720p@30fps");
    // The board's factory credentials. Passwords come from the environment (see applyEnvironment),
    // never from the command line.
    EncoderBoardCredentials firstCredentials{QStringLiteral("root"), QStringLiteral("tk3095mrzel")};
    EncoderBoardCredentials secondCredentials{QStringLiteral("root"), QStringLiteral("lumo")};
    CgiAccept cgiAccept = CgiAccept::First;

    // The handle of the JSON board's first overlay object (handles are 64-bit on the wire).
    qint64 overlayFirstHandle = 1;

    // How long a board's stream stays away after a settings change.
    int restartDelayMs = 3000;
    // x264 speed preset of the streams.
    QString encoderPreset = QStringLiteral("ultrafast");
    // The program prints one line per request on standard error.
    bool verbose = false;

    EncoderBoardFaults jsonFaults;
    EncoderBoardFaults cgiFaults;

    // Options from the command-line arguments (without the program name); see helpText().
    static bool parseArguments(const QStringList &arguments, EncoderBoardOptions &options, bool *helpRequested,
                               QString *errorMessage);
    // The arguments that reproduce options, without the credentials.
    static QStringList toArguments(const EncoderBoardOptions &options);
    // Reads GV_ENCODER_CGI_FIRST and GV_ENCODER_CGI_SECOND ("user:password") when they are set.
    static bool applyEnvironment(const QProcessEnvironment &environment, EncoderBoardOptions &options,
                                 QString *errorMessage);
    // The environment entries that hand the credentials to a child.
    static void exportCredentials(const EncoderBoardOptions &options, QProcessEnvironment &environment);
    static QString helpText();

    // Checks values the command line cannot get wrong but a test can.
    bool validate(QString *errorMessage) const;
};

QString cgiAcceptName(CgiAccept accept);
bool cgiAcceptFromName(const QString &name, CgiAccept *accept);

} // namespace Simulators
} // namespace Gv
