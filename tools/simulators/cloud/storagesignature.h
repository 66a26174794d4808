#pragma once

#include <QByteArray>
#include <QDateTime>

namespace Gv {
namespace Simulators {

// The storage service's request signature, checked the way the service checks it: five lines
// (method, Date, message token, client id, path relative to the storage base without the query),
// HMAC-SHA256 with the secret key's bytes, Base64.
namespace StorageSignature {

enum class Verdict {
    Valid,
    Missing, // no Authorization header
    Malformed, // not "QueltoService <signature>"
    WrongClient, // client id header differs from the one handed out
    NoDate, // Date or message token missing, or the Date cannot be read
    OutsideWindow, // Date too far from the service's clock
    Mismatch, // the signature does not match
};

QByteArray stringToSign(const QByteArray &method, const QByteArray &date, const QByteArray &messageToken,
                        const QByteArray &clientId, const QByteArray &path);
// Base64 of HMAC-SHA256(key, message): 44 characters.
QByteArray sign(const QByteArray &key, const QByteArray &message);
// Compares without stopping at the first difference, so the time taken does not tell how much matched.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
// "Tue, 05 Mar 2024 14:03:09 GMT" in English whatever the locale; invalid when it is not that form.
QDateTime parseHttpDate(const QByteArray &text);
QByteArray formatHttpDate(const QDateTime &utc);

struct Request
{
    QByteArray method;
    QByteArray date;
    QByteArray messageToken;
    QByteArray clientId;
    QByteArray authorization;
    QByteArray path; // decoded, relative to the storage base, without the query
};

// windowSeconds 0 skips the Date check; now is the service's clock.
Verdict verify(const Request &request, const QByteArray &expectedClientId, const QByteArray &secretKey,
               const QDateTime &now, int windowSeconds);
const char *verdictText(Verdict verdict);

} // namespace StorageSignature
} // namespace Simulators
} // namespace Gv
