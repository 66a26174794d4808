#pragma once

#include "qzqueltoweb_global.h"
#include "webtypes.h"

#include <QExplicitlySharedDataPointer>
#include <QNetworkReply>
#include <QSharedData>

namespace Quelto {
namespace Web {

// Shared state of every response; each response class extends it with its parsed fields.
class QZQUELTOWEB_EXPORT ResponsePrivate : public QSharedData
{
public:
    virtual ~ResponsePrivate();

    Error error = ErrorNone;
    bool success = true;
    bool cancelled = false;
};

// A reply turned into a value: success, cancellation and the error code, plus the fields of the
// response class. Copies share one record; a response is written (network error, then parse) only
// while one object holds it, and only read once it has been copied or emitted.
class QZQUELTOWEB_EXPORT Response
{
public:
    virtual ~Response();
    Response(const Response &other) = default;
    Response &operator=(const Response &other) = default;

    Error error() const { return d->error; }
    bool isSuccess() const { return d->success; }
    bool isCancelled() const { return d->cancelled; }

    void setNetworkError(QNetworkReply::NetworkError networkError);
    // Marks a failure that the network did not report, such as a reply of the wrong kind.
    void setError(Error error);

    static Error errorFromNetworkError(QNetworkReply::NetworkError networkError);
    // For a running file transfer: a connection that broke off or could not be made any more is
    // ErrorConnectionLost, anything else as above.
    static Error transferErrorFromNetworkError(QNetworkReply::NetworkError networkError);

protected:
    explicit Response(ResponsePrivate *data);

    template<typename T>
    T *data() const
    {
        return static_cast<T *>(d.data());
    }

    QExplicitlySharedDataPointer<ResponsePrivate> d;
};

} // namespace Web
} // namespace Quelto
