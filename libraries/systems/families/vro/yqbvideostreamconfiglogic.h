#pragma once

#include "multimedia/encoderstreamconfiglogic.h"

class QAuthenticator;

namespace Ryn {
namespace Multimedia {

// The stream configuration of the YQB systems, read and changed through the web pages of their
// encoder board (192.168.16.1, port 80) behind HTTP authentication. The board takes one of two
// logins (encoderboardaccess.h); every request offers the first, then the second, then gives up.
class RYNSYSTEMS_EXPORT CYQBVideoStreamConfigLogic : public CEncoderStreamConfigLogic
{
    Q_OBJECT

public:
    // The board needs this long before its stream is back after a change.
    static constexpr int RestartDelayMs = 8000;

    explicit CYQBVideoStreamConfigLogic(CRTSPVideoStreamerLogic *streamerLogic, QObject *parent = nullptr);

    int firmwareMajor() const { return m_firmwareMajor; }
    int firmwareMinor() const { return m_firmwareMinor; }
    // 0 nothing offered yet, 2 the first login offered, 1 the second.
    int authenticationAttempt() const { return m_authenticationAttempt; }

public slots:
    bool supportsConfigChange() override;
    void reset() override;
    void onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);

protected:
    void requestBoardInfo() override;
    bool readBoardInfo(const QByteArray &body) override;
    void requestSettings() override;
    MultimediaTypes::VideoConfig readSettings(const QByteArray &body) const override;
    bool canWrite(MultimediaTypes::VideoConfig config) const override;
    void requestWrite(MultimediaTypes::VideoConfig config) override;
    MultimediaTypes::StreamConfigError writeError(QNetworkReply *reply) const override;
    void prepareOperation(QNetworkAccessManager *manager) override;
    void changeCompleted() override;

private:
    // Every request starts with no login offered: a new one (or a new manager) has no
    // credentials cached, and a counter left from an earlier request would skip the first login.
    void beginRequest();

    int m_firmwareMajor = 0;
    int m_firmwareMinor = 0;
    int m_authenticationAttempt = 0;
    bool m_loginsExhausted = false;
};

} // namespace Multimedia
} // namespace Ryn
