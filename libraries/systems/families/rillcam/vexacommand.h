#pragma once

#include "rynsystems_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace Ryn {
namespace Communication {

class CAbstractVexaCommand;

// Runs camera commands one at a time, in the order handed over; takes ownership.
class RYNSYSTEMS_EXPORT IVexaCommandRunner
{
public:
    virtual void runCommand(CAbstractVexaCommand *command) = 0;

protected:
    ~IVexaCommandRunner() = default;
};

// Told by the running command when it has finished; true keeps the command (it runs
// again) and the command then does not report finished.
class RYNSYSTEMS_EXPORT IVexaCommandHook
{
public:
    virtual bool commandCompleted(CAbstractVexaCommand *command) = 0;

protected:
    ~IVexaCommandHook() = default;
};

// One request to the camera's CGI interface. Single use: created by its user, handed to
// a runner, which owns and releases it after finished.
class RYNSYSTEMS_EXPORT CAbstractVexaCommand : public QObject
{
    Q_OBJECT

public:
    enum Type {
        Delay = 0,
        Login = 1,
        Logout = 2,
        GetCameraInfo = 3,
        GetCameraAlert = 4,
        GetFileInfo = 5,
        GetThumbnail = 6,
        SetDateTime = 7,
        SetTimestampingState = 8,
        SetLightFrequency = 9,
        SetVideoClipLength = 10,
        SetVideoCycling = 11,
        SetBuzzerVolume = 12,
        SetCameraAction = 13,
        SetCameraMode = 14,
        SetVideoResolution = 15,
        SetPhotoResolution = 16,
        SetTimelapseInterval = 17,
        SetWifiName = 18,
        SetWifiPassword = 19,
        DeleteFile = 20
    };
    Q_ENUM(Type)

    enum Result {
        None = 0,
        Success = 1,
        Aborted = 2,
        LoginRequired = 3,
        LoginNotAvailable = 4,
        NetworkError = 5,
        InternalError = 6
    };
    Q_ENUM(Result)

    explicit CAbstractVexaCommand(Type type, QObject *parent = nullptr);
    ~CAbstractVexaCommand() override;

    // Back to before its start: no reply, result None.
    virtual void reset();
    virtual void attachReply(QNetworkReply *reply);
    // Reads the reply, sets the result and reports completion: a failed request is a
    // network error, a received body goes to readReply.
    virtual void processReply(QNetworkReply *reply);
    virtual void abort();
    // Whether the runner may repeat the command after a login.
    virtual bool isRepeatable() const { return true; }
    virtual void start(QNetworkAccessManager *manager) = 0;

    Type type() const { return m_type; }
    Result result() const { return m_result; }
    void setResult(Result result) { m_result = result; }
    void setHook(IVexaCommandHook *hook) { m_hook = hook; }
    IVexaCommandHook *hook() const { return m_hook; }
    void setReply(QNetworkReply *reply);
    // Through the hook when one is set, else finished at once.
    void reportCompletion();

    // Sets the result (and the data a command reads) from a received body; here the status
    // line alone decides.
    virtual void readReply(const QByteArray &body);

    static QByteArray typeKey(Type type);
    static QByteArray resultKey(Result result);

signals:
    void finished();

public slots:
    void onNetworkReplyFinished();

protected:
    // Sends one GET of url (a camera address, led through the peer map). Without cookies
    // no stored cookie goes with the request.
    static QNetworkReply *sendGet(QNetworkAccessManager *manager, const QString &url, bool withCookies = true);
    // The whole body of a reply that ended well and arrived complete; false otherwise
    // (a network error, or fewer or more bytes than the reply announced). A failure is
    // logged with the request's address, credentials masked.
    bool readBody(QNetworkReply *reply, QByteArray *body) const;
    // Ends the command without a request, for one that cannot be sent as asked.
    void refuse(const QString &reason);

private:
    void releaseReply();

    QNetworkReply *m_reply = nullptr;
    IVexaCommandHook *m_hook = nullptr;
    Type m_type;
    Result m_result = None;
};

// A command that asks the camera for something: one GET of its url.
class RYNSYSTEMS_EXPORT CAbstractGetCommand : public CAbstractVexaCommand
{
    Q_OBJECT

public:
    using CAbstractVexaCommand::CAbstractVexaCommand;

    void start(QNetworkAccessManager *manager) override;
    // The complete request address.
    virtual QString url() const = 0;
};

// A command that changes something on the camera; its reply is a bare status line.
class RYNSYSTEMS_EXPORT CAbstractSetCommand : public CAbstractVexaCommand
{
    Q_OBJECT

public:
    using CAbstractVexaCommand::CAbstractVexaCommand;

    void start(QNetworkAccessManager *manager) override;
    virtual QString url() const = 0;
};

} // namespace Communication
} // namespace Ryn
