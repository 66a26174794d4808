/*
 * Looks up replacement hosts and ports for the systems' addresses in one process-wide map guarded
 * by a mutex. The map is filled from the environment on the first lookup, or from text handed to
 * setPeerMap; both go through parseInto, which replaces the whole map. resolve tries the exact
 * host and port, then the host alone, and otherwise returns its input; resolveUrl applies it to
 * URLs. The helpers that read or fill the map do not lock, so their callers take the mutex first.
 */
#include "communication/peeraddress.h"

#include "logger.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Ryn {
namespace Communication {

namespace {

const QString LogCategory = QStringLiteral("RynSystemsLibrary");

struct Target
{
    QString host;
    int port = -1; // -1: keep the original port
};

struct PeerMap
{
    QMutex mutex;
    bool loaded = false;
    QHash<QString, Target> exact; // "host:port"
    QHash<QString, Target> hostOnly;
};

PeerMap &peerMap()
{
    static PeerMap map;
    return map;
}

QString normalisedHost(const QString &host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    return h;
}

// Parser and lookup both build their keys here, so case, outer blanks and brackets make no
// difference: " [A::B] " with port 80 gives "a::b|80".
QString exactKey(const QString &host, quint16 port)
{
    return normalisedHost(host) + QLatin1Char('|') + QString::number(port);
}

// Splits "host", "host:port" or "[v6]:port"; port -1 when none is given.
bool splitHostPort(const QString &text, QString &host, int &port)
{
    const QString t = text.trimmed();
    port = -1;
    if (t.isEmpty())
        return false;
    int colon = -1;
    // In "[a::b]:80" the closing bracket is at index 5, so the host is the four characters from
    // index 1 and the port colon must sit at 6. Any other character there makes the text
    // unreadable.
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = t.mid(1, close - 1);
        if (close + 1 < t.size()) {
            if (t.at(close + 1) != QLatin1Char(':'))
                return false;
            colon = close + 1;
        }
    } else {
        colon = t.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && t.indexOf(QLatin1Char(':')) != colon)
            return false; // bare IPv6 needs brackets
        host = colon >= 0 ? t.left(colon) : t;
    }
    if (colon >= 0) {
        bool ok = false;
        const int p = t.mid(colon + 1).toInt(&ok);
        // Port 0 is refused, -1 stays free to mean "no port", and the cast to quint16 in parseInto
        // loses nothing. "cam:" fails as well, because empty text is not a number.
        if (!ok || p < 1 || p > 65535)
            return false;
        port = p;
    }
    host = normalisedHost(host);
    return !host.isEmpty();
}

// Caller holds the mutex.
bool parseInto(PeerMap &map, const QString &text)
{
    map.exact.clear();
    map.hostOnly.clear();
    // Set even for empty text, so that ensureLoaded does not read the environment over a map that
    // was set or cleared by a call.
    map.loaded = true;
    bool allRead = true;
    const QStringList entries = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const int eq = entry.indexOf(QLatin1Char('='));
        QString fromHost;
        int fromPort = -1;
        Target to;
        if (eq < 0 || !splitHostPort(entry.left(eq), fromHost, fromPort)
            || !splitHostPort(entry.mid(eq + 1), to.host, to.port)) {
            Quelto::Logging::CLogger::logMessage(Quelto::Logging::CLogger::LogLevelWarning, LogCategory,
                                                 QStringLiteral("Ignoring unreadable peer map entry:"),
                                                 {entry.trimmed()});
            allRead = false;
            continue;
        }
        // Of two entries with the same key the later one wins. fromHost was normalised by
        // splitHostPort, as the lookup in resolve expects.
        if (fromPort >= 0)
            map.exact.insert(exactKey(fromHost, static_cast<quint16>(fromPort)), to);
        else
            map.hostOnly.insert(fromHost, to);
    }
    return allRead;
}

void ensureLoaded(PeerMap &map)
{
    if (!map.loaded)
        parseInto(map, qEnvironmentVariable(CPeerAddress::EnvironmentVariable));
}

} // namespace

CPeerAddress::Endpoint CPeerAddress::resolve(const QString &host, quint16 port)
{
    PeerMap &map = peerMap();
    QMutexLocker lock(&map.mutex);
    ensureLoaded(map);
    Endpoint endpoint{host, port};
    if (map.exact.isEmpty() && map.hostOnly.isEmpty())
        return endpoint;
    // The target found is returned without another lookup, so entries do not chain: with "a=b,b=c"
    // the host a becomes b, not c.
    auto it = map.exact.constFind(exactKey(host, port));
    if (it == map.exact.constEnd()) {
        it = map.hostOnly.constFind(normalisedHost(host));
        if (it == map.hostOnly.constEnd())
            return endpoint;
    }
    endpoint.host = it->host;
    if (it->port >= 0)
        endpoint.port = static_cast<quint16>(it->port);
    return endpoint;
}

QUrl CPeerAddress::resolveUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return url;
    int defaultPort = -1;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("rtsp"))
        defaultPort = 554;
    else if (scheme == QLatin1String("http"))
        defaultPort = 80;
    else if (scheme == QLatin1String("https"))
        defaultPort = 443;
    // An rtsp URL for cam without a port is looked up with 554, so the entry
    // "cam:554=localhost:8554" matches it. An unknown scheme without a port passes 0, which the
    // parser accepts in no entry, so there just a host-only entry can match.
    const int port = url.port(defaultPort);
    const Endpoint endpoint = resolve(url.host(), port > 0 ? static_cast<quint16>(port) : 0);
    QUrl result(url);
    result.setHost(endpoint.host);
    // With "cam=localhost" the port comes back as the one looked up, so a URL without an explicit
    // port stays without one.
    if (endpoint.port != 0 && endpoint.port != port)
        result.setPort(endpoint.port);
    return result;
}

bool CPeerAddress::setPeerMap(const QString &text)
{
    PeerMap &map = peerMap();
    QMutexLocker lock(&map.mutex);
    return parseInto(map, text);
}

void CPeerAddress::clearPeerMap()
{
    PeerMap &map = peerMap();
    QMutexLocker lock(&map.mutex);
    parseInto(map, QString());
}

void CPeerAddress::reloadFromEnvironment()
{
    PeerMap &map = peerMap();
    QMutexLocker lock(&map.mutex);
    parseInto(map, qEnvironmentVariable(EnvironmentVariable));
}

} // namespace Communication
} // namespace Ryn
