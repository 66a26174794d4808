/*
 * Builds and checks the signature of a storage request. verify() goes through the headers in a
 * fixed order and returns the first failure as its verdict; only a request that passes them all
 * has its signature computed, by stringToSign() and sign(), and compared with the one received.
 * The functions keep no state: the key, the expected client id and the clock come from the caller.
 */
#include "storagesignature.h"

#include <QLocale>
#include <QMessageAuthenticationCode>

namespace Gv {
namespace Simulators {
namespace StorageSignature {

namespace {
// The trailing space belongs to the prefix, so cutting the prefix off leaves just the signature.
const QByteArray AuthorizationPrefix = QByteArrayLiteral("QueltoService ");
const QString HttpDateFormat = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss");
} // namespace

QByteArray stringToSign(const QByteArray &method, const QByteArray &date, const QByteArray &messageToken,
                        const QByteArray &clientId, const QByteArray &path)
{
    // Newlines separate the five fields and none follows the path; one more byte would change
    // every signature.
    return method + '\n' + date + '\n' + messageToken + '\n' + clientId + '\n' + path;
}

QByteArray sign(const QByteArray &key, const QByteArray &message)
{
    // The Qt function takes the message before the key, the reverse of this function's own order.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toBase64();
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    const int length = qMax(a.size(), b.size());
    // The shorter input is compared as if padded with zero bytes, so without this start value "a"
    // would equal "a" followed by a zero byte.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (int i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

QDateTime parseHttpDate(const QByteArray &text)
{
    // The format has no zone, so the suffix is required here and its four characters are cut off
    // before parsing.
    if (!text.endsWith(" GMT"))
        return {};
    QDateTime parsed = QLocale::c().toDateTime(QString::fromLatin1(text.left(text.size() - 4)), HttpDateFormat);
    if (!parsed.isValid())
        return {};
    // Relabels the parsed clock time as UTC without shifting it; a conversion would move it by the
    // machine's own offset.
    parsed.setTimeSpec(Qt::UTC);
    return parsed;
}

QByteArray formatHttpDate(const QDateTime &utc)
{
    return QLocale::c().toString(utc.toUTC(), HttpDateFormat).toLatin1() + " GMT";
}

Verdict verify(const Request &request, const QByteArray &expectedClientId, const QByteArray &secretKey,
               const QDateTime &now, int windowSeconds)
{
    if (request.authorization.isEmpty())
        return Verdict::Missing;
    if (!request.authorization.startsWith(AuthorizationPrefix))
        return Verdict::Malformed;
    if (!constantTimeEquals(request.clientId, expectedClientId))
        return Verdict::WrongClient;
    if (request.date.isEmpty() || request.messageToken.isEmpty())
        return Verdict::NoDate;
    // The allowed distance is the same for past and future, limit included: with a window of 900,
    // a Date 900 seconds away passes and 901 does not. With the check off, the Date must still be
    // present, as it is part of the signed text.
    if (windowSeconds > 0) {
        const QDateTime sent = parseHttpDate(request.date);
        if (!sent.isValid())
            return Verdict::NoDate;
        if (qAbs(sent.secsTo(now)) > windowSeconds)
            return Verdict::OutsideWindow;
    }
    // Signs the values the request itself carries, so a change to any of the five after signing
    // ends in Mismatch.
    const QByteArray expected = sign(
        secretKey, stringToSign(request.method, request.date, request.messageToken, request.clientId, request.path));
    const QByteArray received = request.authorization.mid(AuthorizationPrefix.size());
    return constantTimeEquals(received, expected) ? Verdict::Valid : Verdict::Mismatch;
}

const char *verdictText(Verdict verdict)
{
    // There is no default case, so compilers can warn when a new verdict lacks a text; the return
    // below serves values outside the enumeration.
    switch (verdict) {
    case Verdict::Valid:
        return "valid";
    case Verdict::Missing:
        return "missing";
    case Verdict::Malformed:
        return "malformed";
    case Verdict::WrongClient:
        return "wrong-client";
    case Verdict::NoDate:
        return "no-date";
    case Verdict::OutsideWindow:
        return "outside-window";
    case Verdict::Mismatch:
        return "mismatch";
    }
    return "unknown";
}

} // namespace StorageSignature
} // namespace Simulators
} // namespace Gv
