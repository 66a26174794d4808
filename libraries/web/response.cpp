/*
 * Translates Qt's network errors into the library's own codes and records them in the state that
 * copies of a response share.
 */
#include "response.h"

namespace Quelto {
namespace Web {

ResponsePrivate::~ResponsePrivate() = default;

// Takes ownership of data, which is deleted with the last response that shares it.
Response::Response(ResponsePrivate *data)
    : d(data)
{
}

Response::~Response() = default;

Error Response::errorFromNetworkError(QNetworkReply::NetworkError networkError)
{
    switch (networkError) {
    case QNetworkReply::NoError:
        return ErrorNone;
    case QNetworkReply::TimeoutError:
    // An unknown error counts as a time-out here, but as a lost connection in
    // transferErrorFromNetworkError.
    case QNetworkReply::UnknownNetworkError:
        return ErrorTimeOut;
    case QNetworkReply::OperationCanceledError:
        return ErrorCancelled;
    case QNetworkReply::AuthenticationRequiredError:
        return ErrorAuthentication;
    case QNetworkReply::InternalServerError:
        return ErrorServer;
    // Codes not listed end up here, for example a refused connection.
    default:
        return ErrorNetwork;
    }
}

Error Response::transferErrorFromNetworkError(QNetworkReply::NetworkError networkError)
{
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::UnknownNetworkError:
        return ErrorConnectionLost;
    default:
        return errorFromNetworkError(networkError);
    }
}

void Response::setNetworkError(QNetworkReply::NetworkError networkError)
{
    d->error = errorFromNetworkError(networkError);
    d->success = networkError == QNetworkReply::NoError;
    // The flag is set but never cleared: after a cancellation, a later call with another error
    // leaves isCancelled true.
    if (networkError == QNetworkReply::OperationCanceledError)
        d->cancelled = true;
}

void Response::setError(Error error)
{
    d->error = error;
    d->success = error == ErrorNone;
    if (error == ErrorCancelled)
        d->cancelled = true;
}

} // namespace Web
} // namespace Quelto
