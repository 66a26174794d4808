#pragma once

#include "rtsptestserver.h"

#include <QStringList>

#include <memory>

namespace GvTest {

// The live stream the sessions connect to: small and slow, so that several suites can play it
// at once on a loaded machine. Null when the server cannot start; error tells why.
inline std::unique_ptr<Gv::Simulators::RtspTestServer> startTestStream(const QStringList &mountPaths, QString *error)
{
    Gv::Simulators::RtspTestServer::Options options;
    options.mountPaths = mountPaths;
    options.width = 320;
    options.height = 240;
    options.frameRate = 15;
    auto server = std::make_unique<Gv::Simulators::RtspTestServer>(options);
    if (!server->start(error))
        return nullptr;
    return server;
}

} // namespace GvTest
