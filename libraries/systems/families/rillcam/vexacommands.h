#pragma once

#include "families/rillcam/vexacommand.h"
#include "families/rillcam/vexatables.h"
#include "remotemedia/remotefileinfo.h"
#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVector>

namespace Ryn {
namespace Communication {

// Every command of the camera's CGI interface. Requests are plain GETs to the camera's
// fixed address; text replies begin with a status line.

// Waits without contacting the camera; the camera needs pauses between some commands.
class RYNSYSTEMS_EXPORT CDelayCommand : public CAbstractVexaCommand
{
    Q_OBJECT

public:
    explicit CDelayCommand(int milliseconds, QObject *parent = nullptr);

    void start(QNetworkAccessManager *manager) override;
    void processReply(QNetworkReply *reply) override;
    void abort() override;
    int delay() const { return m_delay; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_delay;
};

// Logs in with the configured user and password; sends no stored cookie, and the camera
// answers with a new session cookie. Never repeated after a login of its own.
class RYNSYSTEMS_EXPORT CLoginCommand : public CAbstractVexaCommand
{
    Q_OBJECT

public:
    explicit CLoginCommand(QObject *parent = nullptr);

    void start(QNetworkAccessManager *manager) override;
    void processReply(QNetworkReply *reply) override;
    bool isRepeatable() const override { return false; }
    // Carries the password: for the request only, never for a log line.
    QString url() const;
};

class RYNSYSTEMS_EXPORT CLogoutCommand : public CAbstractSetCommand
{
    Q_OBJECT

public:
    explicit CLogoutCommand(QObject *parent = nullptr);
    QString url() const override;
};

// Reads camera properties by id; ids without a name in the property table are not asked for.
class RYNSYSTEMS_EXPORT CGetCameraInfoCommand : public CAbstractGetCommand
{
    Q_OBJECT

public:
    explicit CGetCameraInfoCommand(const QVector<int> &propertyIds, QObject *parent = nullptr);

    QString url() const override;
    void readReply(const QByteArray &body) override;
    QVector<int> propertyIds() const { return m_propertyIds; }
    QHash<int, QVariant> properties() const { return m_properties; }

private:
    QVector<int> m_propertyIds;
    QHash<int, QVariant> m_properties;
};

class RYNSYSTEMS_EXPORT CGetCameraAlertCommand : public CAbstractGetCommand
{
    Q_OBJECT

public:
    explicit CGetCameraAlertCommand(QObject *parent = nullptr);

    QString url() const override;
    void readReply(const QByteArray &body) override;
    int alert() const { return m_alert; }

private:
    int m_alert = 0;
};

// Lists count files of the card from firstIndex on, as XML without a status line.
class RYNSYSTEMS_EXPORT CGetFileInfoCommand : public CAbstractGetCommand
{
    Q_OBJECT

public:
    CGetFileInfoCommand(int firstIndex, int count, QObject *parent = nullptr);

    QString url() const override;
    void readReply(const QByteArray &body) override;
    QVector<Multimedia::CRemoteFileInfo> fileInfos() const { return m_fileInfos; }

private:
    QVector<Multimedia::CRemoteFileInfo> m_fileInfos;
    int m_firstIndex;
    int m_count;
};

// A file's JPEG thumbnail; refused without a request for a URL that is not a camera file's
// or that no request would reach unchanged (isAddressableVexaFileUrl).
class RYNSYSTEMS_EXPORT CGetThumbnailCommand : public CAbstractGetCommand
{
    Q_OBJECT

public:
    explicit CGetThumbnailCommand(const QString &fileUrl, QObject *parent = nullptr);

    void start(QNetworkAccessManager *manager) override;
    QString url() const override;
    void readReply(const QByteArray &body) override;
    QString filePath() const { return m_fileUrl; }
    QImage thumbnail() const { return m_thumbnail; }

private:
    QString m_fileUrl;
    QImage m_thumbnail;
};

class RYNSYSTEMS_EXPORT CSetDateTimeCommand : public CAbstractSetCommand
{
    Q_OBJECT

public:
    explicit CSetDateTimeCommand(const QDateTime &dateTime, QObject *parent = nullptr);
    QString url() const override;

private:
    QDateTime m_dateTime;
};

// A set command whose value is one code of a value table; a code the table lacks is sent
// as an empty value.
class RYNSYSTEMS_EXPORT CAbstractValueSetCommand : public CAbstractSetCommand
{
    Q_OBJECT

public:
    CAbstractValueSetCommand(Type type, const QString &setting, VexaTable table, int code, QObject *parent = nullptr);
    QString url() const override;
    int code() const { return m_code; }

private:
    QString m_setting;
    VexaTable m_table;
    int m_code;
};

class RYNSYSTEMS_EXPORT CSetTimestampingStateCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetTimestampingStateCommand(int code, QObject *parent = nullptr);
};

class RYNSYSTEMS_EXPORT CSetLightFrequencyCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetLightFrequencyCommand(int code, QObject *parent = nullptr);
};

class RYNSYSTEMS_EXPORT CSetVideoClipLengthCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetVideoClipLengthCommand(int code, QObject *parent = nullptr);
};

class RYNSYSTEMS_EXPORT CSetVideoCyclingCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetVideoCyclingCommand(int code, QObject *parent = nullptr);
};

class RYNSYSTEMS_EXPORT CSetBuzzerVolumeCommand : public CAbstractSetCommand
{
    Q_OBJECT

public:
    explicit CSetBuzzerVolumeCommand(int volume, QObject *parent = nullptr);
    QString url() const override;

private:
    int m_volume;
};

class RYNSYSTEMS_EXPORT CSetCameraActionCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetCameraActionCommand(int action, QObject *parent = nullptr);
    int action() const { return code(); }
};

class RYNSYSTEMS_EXPORT CSetCameraModeCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetCameraModeCommand(int mode, QObject *parent = nullptr);
    int mode() const { return code(); }
};

class RYNSYSTEMS_EXPORT CSetVideoResolutionCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetVideoResolutionCommand(int resolution, QObject *parent = nullptr);
    int resolution() const { return code(); }
};

class RYNSYSTEMS_EXPORT CSetPhotoResolutionCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetPhotoResolutionCommand(int resolution, QObject *parent = nullptr);
    int resolution() const { return code(); }
};

class RYNSYSTEMS_EXPORT CSetTimelapseIntervalCommand : public CAbstractValueSetCommand
{
    Q_OBJECT

public:
    explicit CSetTimelapseIntervalCommand(int code, QObject *parent = nullptr);
};

// The camera's network name and key travel percent-encoded (UTF-8). The key is a secret:
// it only ever appears masked in a log line.
class RYNSYSTEMS_EXPORT CSetWifiNameCommand : public CAbstractSetCommand
{
    Q_OBJECT

public:
    explicit CSetWifiNameCommand(const QString &name, QObject *parent = nullptr);
    QString url() const override;

private:
    QString m_name;
};

class RYNSYSTEMS_EXPORT CSetWifiPasswordCommand : public CAbstractSetCommand
{
    Q_OBJECT

public:
    explicit CSetWifiPasswordCommand(const QString &key, QObject *parent = nullptr);
    QString url() const override;

private:
    QString m_key;
};

// Deletes one file by its URL. Refused without a request for a URL that is not a camera
// file's, and for a path the camera's "$" separators cannot name unambiguously.
class RYNSYSTEMS_EXPORT CDeleteFileCommand : public CAbstractSetCommand
{
    Q_OBJECT

public:
    explicit CDeleteFileCommand(const QString &fileUrl, QObject *parent = nullptr);

    void start(QNetworkAccessManager *manager) override;
    QString url() const override;
    QString filePath() const { return m_fileUrl; }

private:
    QString m_fileUrl;
};

} // namespace Communication
} // namespace Ryn
