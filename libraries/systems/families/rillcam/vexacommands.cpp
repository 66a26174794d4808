/*
 * Builds the request URL of each camera command and turns the answers into results and values. Get
 * commands supply url() and readReply(), set commands just url(), and both leave the sending to
 * their base classes. Values given as codes are translated to the camera's text through the value
 * tables when the URL is built. Thumbnail and delete commands check their file URL in start() and
 * refuse before any request is made. The result set here matters to the runner: LoginRequired
 * makes it log in and repeat the command.
 */
#include "families/rillcam/vexacommands.h"

#include "families/rillcam/vexaaccess.h"
#include "families/rillcam/vexareplies.h"
#include "families/rillcam/vexatables.h"

#include <QNetworkReply>
#include <QTimerEvent>
#include <QUrl>

namespace Ryn {
namespace Communication {

namespace {

// The query is appended as it stands, so callers must encode free text themselves.
QString configUrl(const QString &query)
{
    return vexaBaseUrl() + QStringLiteral("/cgi-bin/Config.cgi?") + query;
}

// Table texts and numbers are passed bare; text chosen by the user has to go through encoded()
// first.
QString setUrl(const QString &property, const QString &value)
{
    return configUrl(QStringLiteral("action=set&property=") + property + QStringLiteral("&value=") + value);
}

// Escapes everything but unreserved characters, so "a&b" becomes "a%26b" and cannot end its
// parameter early. The output is plain ASCII, which makes the Latin-1 conversion lossless.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The body of a reply that holds data rather than a status line; false after setting the
// result for a failed request or for the camera's demand of a login.
bool readDataReply(CAbstractVexaCommand *command, const QByteArray &body)
{
    // Checked before the body is parsed as data, because a refusal arrives as status text in place
    // of the list or image. After false the caller must return without setting another result.
    if (isVexaLoginRefusal(body)) {
        command->setResult(CAbstractVexaCommand::LoginRequired);
        return false;
    }
    return true;
}

} // namespace

// --- Delay

CDelayCommand::CDelayCommand(int milliseconds, QObject *parent)
    : CAbstractVexaCommand(Delay, parent)
    , m_delay(milliseconds)
{
}

// Uses no network: the command ends from timerEvent() once the delay has passed, and the runner
// holds back later commands until then.
void CDelayCommand::start(QNetworkAccessManager *)
{
    m_timer.start(m_delay, this);
}

void CDelayCommand::processReply(QNetworkReply *)
{
}

void CDelayCommand::abort()
{
    // Stopped first, so that the timer cannot report a second completion after the abort.
    m_timer.stop();
    CAbstractVexaCommand::abort();
}

void CDelayCommand::timerEvent(QTimerEvent *event)
{
    // Timers other than the delay's own belong to the base class.
    if (event->timerId() != m_timer.timerId()) {
        CAbstractVexaCommand::timerEvent(event);
        return;
    }
    // QBasicTimer keeps firing until stopped; without this the command would complete again after
    // each interval.
    m_timer.stop();
    setResult(Success);
    reportCompletion();
}

// --- Login and logout

CLoginCommand::CLoginCommand(QObject *parent)
    : CAbstractVexaCommand(Login, parent)
{
}

void CLoginCommand::start(QNetworkAccessManager *manager)
{
    setReply(sendGet(manager, url(), false));
}

// The credentials are fetched when the URL is built, not when the command is created. Both are
// encoded, so a password containing "&" or "=" stays inside its parameter.
QString CLoginCommand::url() const
{
    const VexaCredentials credentials = vexaLoginCredentials();
    return vexaBaseUrl() + QStringLiteral("/cgi-bin/User.cgi?action=login&user=") + encoded(credentials.user)
           + QStringLiteral("&pass=") + encoded(credentials.password);
}

// A missing login page (404) is told apart from other network errors and has to be tested before
// the body is read. Neither LoginNotAvailable nor NetworkError is LoginRequired, so after them the
// runner still goes on to the command waiting for its repeat.
void CLoginCommand::processReply(QNetworkReply *reply)
{
    QByteArray body;
    if (reply->error() == QNetworkReply::ContentNotFoundError)
        setResult(LoginNotAvailable);
    else if (readBody(reply, &body))
        readReply(body);
    else
        setResult(NetworkError);
    // Reached on each path, because the runner starts nothing further until the command reports
    // its end.
    reportCompletion();
}

CLogoutCommand::CLogoutCommand(QObject *parent)
    : CAbstractSetCommand(Logout, parent)
{
}

QString CLogoutCommand::url() const
{
    return vexaBaseUrl() + QStringLiteral("/cgi-bin/User.cgi?action=logout");
}

// --- Camera info and alert

CGetCameraInfoCommand::CGetCameraInfoCommand(const QVector<int> &propertyIds, QObject *parent)
    : CAbstractGetCommand(GetCameraInfo, parent)
    , m_propertyIds(propertyIds)
{
}

// Adds one property parameter per known id, so two named ids P and Q give
// "action=get&property=P&property=Q".
QString CGetCameraInfoCommand::url() const
{
    QString url = configUrl(QStringLiteral("action=get"));
    for (int id : m_propertyIds) {
        const QString name = vexaText(VexaTable::Property, id);
        if (!name.isEmpty())
            url += QStringLiteral("&property=") + name;
    }
    return url;
}

// Values are merged in by id, a newer one replacing an older one. If the status is not Success,
// the properties stay as they were.
void CGetCameraInfoCommand::readReply(const QByteArray &body)
{
    const QList<QByteArray> lines = vexaReplyLines(body);
    setResult(vexaStatusResult(lines));
    if (result() != Success)
        return;
    const QHash<int, QVariant> received = vexaCameraProperties(lines);
    for (auto it = received.constBegin(); it != received.constEnd(); ++it)
        m_properties.insert(it.key(), it.value());
}

CGetCameraAlertCommand::CGetCameraAlertCommand(QObject *parent)
    : CAbstractGetCommand(GetCameraAlert, parent)
{
}

QString CGetCameraAlertCommand::url() const
{
    return vexaBaseUrl() + QStringLiteral("/cgi-bin/Alert.cgi?action=get&property=Camera.Menu.Alert");
}

void CGetCameraAlertCommand::readReply(const QByteArray &body)
{
    // A successful reply without a readable value line still counts as Success and leaves m_alert
    // unchanged, 0 at first.
    const QList<QByteArray> lines = vexaReplyLines(body);
    setResult(vexaStatusResult(lines));
    if (result() == Success)
        vexaAlertValue(lines, &m_alert);
}

// --- File list and thumbnails

CGetFileInfoCommand::CGetFileInfoCommand(int firstIndex, int count, QObject *parent)
    : CAbstractGetCommand(GetFileInfo, parent)
    , m_firstIndex(firstIndex)
    , m_count(count)
{
}

// Asks for one page of the list: firstIndex 20 and count 10 end the URL with "&count=10&from=20".
QString CGetFileInfoCommand::url() const
{
    return configUrl(QStringLiteral("action=dir&property=DCIM&format=") + vexaText(VexaTable::FileFormat, VexaFileFormatAll)
                     + QStringLiteral("&gmode=all&count=") + QString::number(m_count) + QStringLiteral("&from=")
                     + QString::number(m_firstIndex));
}

void CGetFileInfoCommand::readReply(const QByteArray &body)
{
    if (!readDataReply(this, body))
        return;
    // m_fileInfos is replaced only if the whole XML is well-formed; otherwise it keeps its former
    // content.
    setResult(readVexaFileList(body, &m_fileInfos) ? Success : InternalError);
}

CGetThumbnailCommand::CGetThumbnailCommand(const QString &fileUrl, QObject *parent)
    : CAbstractGetCommand(GetThumbnail, parent)
    , m_fileUrl(fileUrl)
{
}

// The check comes before the base class sends anything, so a refused URL causes no traffic.
void CGetThumbnailCommand::start(QNetworkAccessManager *manager)
{
    if (!isAddressableVexaFileUrl(m_fileUrl)) {
        refuse(QStringLiteral("not a camera file"));
        return;
    }
    CAbstractGetCommand::start(manager);
}

// The thumbnail lies under the file's own path with a prefix: "/DCIM/A.JPG" is fetched as
// "/thumb/DCIM/A.JPG".
QString CGetThumbnailCommand::url() const
{
    return vexaBaseUrl() + QStringLiteral("/thumb") + vexaCameraPath(m_fileUrl);
}

void CGetThumbnailCommand::readReply(const QByteArray &body)
{
    if (!readDataReply(this, body))
        return;
    // Decoded into a local image with the format fixed to JPEG, so a body that cannot be decoded
    // leaves m_thumbnail untouched.
    QImage image;
    if (image.loadFromData(body, "JPEG")) {
        m_thumbnail = image;
        setResult(Success);
    } else {
        setResult(InternalError);
    }
}

// --- Settings

CSetDateTimeCommand::CSetDateTimeCommand(const QDateTime &dateTime, QObject *parent)
    : CAbstractSetCommand(SetDateTime, parent)
    , m_dateTime(dateTime)
{
}

// Fields are zero-padded and joined by "$", so 9:05:03 ends the value with "$09$05$03". The time
// is sent in the zone the QDateTime already has.
QString CSetDateTimeCommand::url() const
{
    return setUrl(QStringLiteral("TimeSettings"), m_dateTime.toString(QStringLiteral("yyyy$MM$dd$HH$mm$ss")));
}

CAbstractValueSetCommand::CAbstractValueSetCommand(Type type, const QString &setting, VexaTable table, int code,
                                                   QObject *parent)
    : CAbstractSetCommand(type, parent)
    , m_setting(setting)
    , m_table(table)
    , m_code(code)
{
}

// The code is looked up here and not in the constructor; code() keeps returning the number that
// was given.
QString CAbstractValueSetCommand::url() const
{
    return setUrl(m_setting, vexaText(m_table, m_code));
}

// This and the other value commands differ just in their type, setting name and table; the URL
// comes from CAbstractValueSetCommand.
CSetTimestampingStateCommand::CSetTimestampingStateCommand(int code, QObject *parent)
    : CAbstractValueSetCommand(SetTimestampingState, QStringLiteral("Camera.Timestamp.Enable"), VexaTable::Timestamp,
                               code, parent)
{
}

CSetLightFrequencyCommand::CSetLightFrequencyCommand(int code, QObject *parent)
    : CAbstractValueSetCommand(SetLightFrequency, QStringLiteral("Flicker"), VexaTable::LightFrequency, code, parent)
{
}

CSetVideoClipLengthCommand::CSetVideoClipLengthCommand(int code, QObject *parent)
    : CAbstractValueSetCommand(SetVideoClipLength, QStringLiteral("VideoClipTime"), VexaTable::ClipLength, code, parent)
{
}

CSetVideoCyclingCommand::CSetVideoCyclingCommand(int code, QObject *parent)
    : CAbstractValueSetCommand(SetVideoCycling, QStringLiteral("LoopingVideo"), VexaTable::Looping, code, parent)
{
}

// The volume has no value table: it is sent as a decimal number, without a range check here.
CSetBuzzerVolumeCommand::CSetBuzzerVolumeCommand(int volume, QObject *parent)
    : CAbstractSetCommand(SetBuzzerVolume, parent)
    , m_volume(volume)
{
}

QString CSetBuzzerVolumeCommand::url() const
{
    return setUrl(QStringLiteral("Buzzer"), QString::number(m_volume));
}

CSetCameraActionCommand::CSetCameraActionCommand(int action, QObject *parent)
    : CAbstractValueSetCommand(SetCameraAction, QStringLiteral("Video"), VexaTable::CameraAction, action, parent)
{
}

CSetCameraModeCommand::CSetCameraModeCommand(int mode, QObject *parent)
    : CAbstractValueSetCommand(SetCameraMode, QStringLiteral("UIMode"), VexaTable::CameraMode, mode, parent)
{
}

CSetVideoResolutionCommand::CSetVideoResolutionCommand(int resolution, QObject *parent)
    : CAbstractValueSetCommand(SetVideoResolution, QStringLiteral("Videores"), VexaTable::VideoResolution, resolution,
                               parent)
{
}

CSetPhotoResolutionCommand::CSetPhotoResolutionCommand(int resolution, QObject *parent)
    : CAbstractValueSetCommand(SetPhotoResolution, QStringLiteral("Imageres"), VexaTable::PhotoResolution, resolution,
                               parent)
{
}

CSetTimelapseIntervalCommand::CSetTimelapseIntervalCommand(int code, QObject *parent)
    : CAbstractValueSetCommand(SetTimelapseInterval, QStringLiteral("Timelapse"), VexaTable::Interval, code, parent)
{
}

CSetWifiNameCommand::CSetWifiNameCommand(const QString &name, QObject *parent)
    : CAbstractSetCommand(SetWifiName, parent)
    , m_name(name)
{
}

// The name is free text, so unlike table values it must be encoded.
QString CSetWifiNameCommand::url() const
{
    return setUrl(QStringLiteral("Net.WIFI_AP.SSID"), encoded(m_name));
}

CSetWifiPasswordCommand::CSetWifiPasswordCommand(const QString &key, QObject *parent)
    : CAbstractSetCommand(SetWifiPassword, parent)
    , m_key(key)
{
}

QString CSetWifiPasswordCommand::url() const
{
    return setUrl(QStringLiteral("Net.WIFI_AP.CryptoKey"), encoded(m_key));
}

// --- Delete

namespace {

// The camera names a file for deletion by its path with "$" for every "/"; a "$" of its own
// would name another file.
QString deletionTarget(const QString &fileUrl, bool *unambiguous)
{
    // Escapes are decoded before "/" is replaced and the result is encoded again, so nothing is
    // escaped twice: "/DCIM/A%20B.MP4" becomes "$DCIM$A%20B.MP4".
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(vexaCameraPath(fileUrl).toUtf8()));
    *unambiguous = isDeletableVexaFileUrl(fileUrl);
    QString target = path;
    target.replace(QLatin1Char('/'), QLatin1Char('$'));
    // "$" is exempt from encoding because it is the separator here.
    return QString::fromLatin1(QUrl::toPercentEncoding(target, QByteArrayLiteral("$")));
}

} // namespace

CDeleteFileCommand::CDeleteFileCommand(const QString &fileUrl, QObject *parent)
    : CAbstractSetCommand(DeleteFile, parent)
    , m_fileUrl(fileUrl)
{
}

void CDeleteFileCommand::start(QNetworkAccessManager *manager)
{
    bool unambiguous = false;
    // Called for the flag alone; the target is built again in url().
    deletionTarget(m_fileUrl, &unambiguous);
    if (!unambiguous) {
        refuse(QStringLiteral("not a camera file"));
        return;
    }
    CAbstractSetCommand::start(manager);
}

QString CDeleteFileCommand::url() const
{
    // The flag is ignored here: url() relies on start() having refused ambiguous paths.
    bool unambiguous = false;
    return configUrl(QStringLiteral("action=del&property=") + deletionTarget(m_fileUrl, &unambiguous));
}

} // namespace Communication
} // namespace Ryn
