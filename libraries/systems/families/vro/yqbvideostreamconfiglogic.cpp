/*
 * Talks HTTP to an encoder board: fetches its firmware page and its settings page, and posts
 * changed settings as a form. readBoardInfo stores the firmware version that decoding the
 * settings, checking a configuration and writing it all depend on, so the board info has to be
 * read first. While a request runs, the network manager calls back for a login. That login state
 * is shared by all requests and cleared as each one begins.
 */
#include "families/vro/yqbvideostreamconfiglogic.h"

#include "core/librarylog.h"
#include "families/vro/encoderboardaccess.h"
#include "families/vro/encoderboardformats.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Ryn {
namespace Multimedia {

namespace {

const QString BoardAddress = QStringLiteral("192.168.16.1");
const QString FirmwareUrl = QStringLiteral("http://%1/index_multi.asp");
const QString SettingsUrl = QStringLiteral("http://%1/asp-get/fwvmdget.asp?FwModId=0");
const QString WriteUrl = QStringLiteral("http://%1/cgi-bin/admin/fwvmdset.cgi");

// The numbers do not follow the order of use: a request challenged twice goes 0, 2, 1.
enum Attempt { AttemptNone = 0, AttemptSecond = 1, AttemptFirst = 2 };

} // namespace

CYQBVideoStreamConfigLogic::CYQBVideoStreamConfigLogic(CRTSPVideoStreamerLogic *streamerLogic, QObject *parent)
    : CEncoderStreamConfigLogic(streamerLogic, RestartDelayMs, parent)
{
}

bool CYQBVideoStreamConfigLogic::supportsConfigChange()
{
    // Until a firmware page has been read both numbers are 0, so the answer is the one for version
    // 0.0.
    return yqbSupportsConfigChange(m_firmwareMajor, m_firmwareMinor);
}

void CYQBVideoStreamConfigLogic::reset()
{
    CEncoderStreamConfigLogic::reset();
    // The firmware is kept: the same board answers after a re-connect.
    m_authenticationAttempt = AttemptNone;
    m_loginsExhausted = false;
}

void CYQBVideoStreamConfigLogic::prepareOperation(QNetworkAccessManager *manager)
{
    // The authenticator must be filled in before the slot returns, so this relies on a direct call
    // in the manager's thread; a queued call would come too late.
    connect(manager, &QNetworkAccessManager::authenticationRequired, this,
            &CYQBVideoStreamConfigLogic::onAuthenticationRequired);
}

void CYQBVideoStreamConfigLogic::onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    switch (m_authenticationAttempt) {
    case AttemptNone: {
        m_authenticationAttempt = AttemptFirst;
        const EncoderBoardLogin login = yqbEncoderFirstLogin();
        authenticator->setUser(login.user);
        authenticator->setPassword(login.password);
        break;
    }
    case AttemptFirst: {
        m_authenticationAttempt = AttemptSecond;
        const EncoderBoardLogin login = yqbEncoderSecondLogin();
        authenticator->setUser(login.user);
        authenticator->setPassword(login.password);
        break;
    }
    default:
        logInfo(QStringLiteral("Encoding board refused both logins."));
        // Set before abort, because abort makes the reply emit finished and a handler may then ask
        // writeError for the cause.
        m_loginsExhausted = true;
        reply->abort();
        break;
    }
}

void CYQBVideoStreamConfigLogic::beginRequest()
{
    m_authenticationAttempt = AttemptNone;
    m_loginsExhausted = false;
}

void CYQBVideoStreamConfigLogic::requestBoardInfo()
{
    beginRequest();
    get(FirmwareUrl.arg(BoardAddress));
}

bool CYQBVideoStreamConfigLogic::readBoardInfo(const QByteArray &body)
{
    const YQBFirmware firmware = readYQBFirmware(body);
    if (firmware.found)
        logInfo(QStringLiteral("Firmware version of encoding board:"), {firmware.text});
    // Overwritten even when the page named no version, so the numbers of an earlier answer are not
    // kept.
    m_firmwareMajor = firmware.major;
    m_firmwareMinor = firmware.minor;
    // Whatever the version: the settings page tells what the board streams.
    return true;
}

void CYQBVideoStreamConfigLogic::requestSettings()
{
    beginRequest();
    get(SettingsUrl.arg(BoardAddress));
}

MultimediaTypes::VideoConfig CYQBVideoStreamConfigLogic::readSettings(const QByteArray &body) const
{
    return readYQBSettings(body, m_firmwareMajor, m_firmwareMinor);
}

bool CYQBVideoStreamConfigLogic::canWrite(MultimediaTypes::VideoConfig config) const
{
    int frameRate = 0;
    int imageSize = 0;
    return yqbConfigCodes(config, m_firmwareMajor, m_firmwareMinor, &frameRate, &imageSize);
}

void CYQBVideoStreamConfigLogic::requestWrite(MultimediaTypes::VideoConfig config)
{
    int frameRate = 0;
    int imageSize = 0;
    // The return value is not looked at here, so config has to be one that canWrite accepted for
    // the same firmware version.
    yqbConfigCodes(config, m_firmwareMajor, m_firmwareMinor, &frameRate, &imageSize);
    beginRequest();
    post(WriteUrl.arg(BoardAddress), yqbSettingsBody(frameRate, imageSize),
         QByteArrayLiteral("application/x-www-form-urlencoded"));
}

MultimediaTypes::StreamConfigError CYQBVideoStreamConfigLogic::writeError(QNetworkReply *reply) const
{
    // Qt itself gives up when the board refuses the very login it was just given.
    const bool refused = m_loginsExhausted || reply->error() == QNetworkReply::AuthenticationRequiredError;
    // A failure that is not a refused login, such as a dropped connection, is reported as a
    // time-out.
    return refused ? MultimediaTypes::StreamConfigErrorAuthentication : MultimediaTypes::StreamConfigErrorTimeOut;
}

void CYQBVideoStreamConfigLogic::changeCompleted()
{
    m_authenticationAttempt = AttemptNone;
}

} // namespace Multimedia
} // namespace Ryn
