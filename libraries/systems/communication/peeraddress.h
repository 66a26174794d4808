#pragma once

#include "rynsystems_global.h"

#include <QString>
#include <QUrl>

namespace Ryn {
namespace Communication {

// The one place where the systems' fixed network addresses are turned into the
// address actually used. By default every address stays as it is. A peer map
// replaces chosen addresses, e.g. to reach simulators on the loopback device:
//
//   GV_PEER_MAP="192.168.16.254:5000=127.0.0.1:40123,192.72.1.1=127.0.0.1:8080"
//
// An entry "host:port=..." replaces that host and port; "host=..." replaces the
// host on every port. The replacement may omit its port to keep the original one.
// An exact host:port entry wins over a host-only one.
class RYNSYSTEMS_EXPORT CPeerAddress
{
public:
    struct Endpoint
    {
        QString host;
        quint16 port = 0;
    };

    static Endpoint resolve(const QString &host, quint16 port);
    // Rewrites host and port of url through the map; the scheme's default port
    // (rtsp 554, http 80, https 443) stands for a URL without one.
    static QUrl resolveUrl(const QUrl &url);

    // Replaces the map with the entries of text (the syntax of GV_PEER_MAP).
    // Returns false when an entry could not be read; the readable ones are kept.
    static bool setPeerMap(const QString &text);
    // Leaves every address unchanged from now on.
    static void clearPeerMap();
    // Reads GV_PEER_MAP again (it is read on first use otherwise).
    static void reloadFromEnvironment();

    static constexpr const char *EnvironmentVariable = "GV_PEER_MAP";

    CPeerAddress() = delete;
};

} // namespace Communication
} // namespace Ryn
