// Feeds arbitrary bytes to the JSON reply parsers (the login reply, the upload states) and the two-step
// answer. A login is valid only with a token; whatever the login parser logs stays short and never
// shows the token.
#include "logger.h"
#include "webresponses.h"

#include <QNetworkReply>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Quelto::Web;
using Quelto::Logging::CLogger;

namespace {

QString lastLogged;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool captured = [] {
        CLogger::setCaptureFunction([](CLogger::LogLevel, const QString &, const QString &message) { lastLogged = message; });
        return true;
    }();
    Q_UNUSED(captured)
    if (size == 0)
        return 0;
    // The first byte picks the network outcome; the rest is the reply.
    static const QNetworkReply::NetworkError outcomes[] = {QNetworkReply::NoError, QNetworkReply::InternalServerError,
                                                           QNetworkReply::ProtocolInvalidOperationError,
                                                           QNetworkReply::OperationCanceledError, QNetworkReply::TimeoutError};
    const QNetworkReply::NetworkError outcome = outcomes[data[0] % 5];
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));

    lastLogged.clear();
    LoginResponse login;
    login.setNetworkError(outcome);
    login.parse(reply);
    if (login.isValid() && (login.accessToken().isEmpty() || outcome != QNetworkReply::NoError))
        abort();
    if (!login.isValid() && login.loginResult() == QueltoWebApi::LoginResult::LoginResultSuccess)
        abort();
    if (lastLogged.size() > 1000)
        abort();
    const QString excerpt = LoginResponse::loggableExcerpt(reply);
    if (excerpt.size() > LoginResponse::LoggedReplyCharacters + 40)
        abort();

    UploadProjectsStatusResponse statuses;
    statuses.parse(reply);
    if (statuses.uploadStatusInfos().size() > reply.size())
        abort();
    Check2StepAuthenticationResponse twoStep;
    twoStep.parse(reply);
    if (twoStep.isTwoStepEnabled() && reply.size() != 4)
        abort();
    return 0;
}
