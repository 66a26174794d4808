#pragma once

#include "encoderboardoptions.h"
#include "simulatorchild.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace Gv {
namespace Simulators {

// Runs gv-encoder-board-sim as a child process, for tests that want the boards outside their own
// event loop. start() returns once the child has printed where it listens.
class EncoderBoardProcess : private SimulatorChild
{
public:
    // program: path of gv-encoder-board-sim; empty uses $GV_ENCODER_BOARD_SIM, then the one built
    // beside this library. The child is stopped when this object goes.
    explicit EncoderBoardProcess(const QString &program = QString());

    // The credentials travel in the child's environment, not on its command line.
    bool start(const EncoderBoardOptions &options, int timeoutMs = 15000, QString *errorMessage = nullptr);
    // Starts with raw arguments (see --help).
    bool startWithArguments(const QStringList &arguments, int timeoutMs = 15000, QString *errorMessage = nullptr,
                            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    using SimulatorChild::isRunning;
    using SimulatorChild::processId;
    using SimulatorChild::stop;

    // What the child printed. Ports are 0 and URLs empty for what it does not serve.
    QStringList lines() const { return m_lines; }
    quint16 jsonPort() const { return m_jsonPort; }
    quint16 cgiPort() const { return m_cgiPort; }
    quint16 adminPort() const { return m_adminPort; }
    QString jsonStreamUrl() const { return m_jsonStreamUrl; }
    QString cgiStreamUrl() const { return m_cgiStreamUrl; }
    QString peerMap() const { return m_peerMap; }

    // One admin route, answered with a blocking socket: no event loop runs meanwhile. A null
    // document when the child does not answer within timeoutMs; *status gets the HTTP status.
    QJsonDocument admin(const QByteArray &method, const QString &path, const QJsonObject &body = QJsonObject(),
                        int *status = nullptr, int timeoutMs = 5000) const;
    QJsonObject state() const { return admin("GET", QStringLiteral("/admin/state")).object(); }
    QJsonArray requestLog() const;
    // Changes the named switches of one board, e.g. {"no-answer": true}.
    bool setFaults(EncoderBoardKind board, const QJsonObject &switches) const;
    bool clearFaults() const;

    static QString defaultProgram();

private:
    QStringList m_lines;
    quint16 m_jsonPort = 0;
    quint16 m_cgiPort = 0;
    quint16 m_adminPort = 0;
    QString m_jsonStreamUrl;
    QString m_cgiStreamUrl;
    QString m_peerMap;
};

} // namespace Simulators
} // namespace Gv
