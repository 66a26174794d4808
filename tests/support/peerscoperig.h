#pragma once

// A Peerscope on loopback for the suites that run the whole application: the control board (a YQB2),
// the RTSP camera and the encoder boards its session reads the stream configuration from, with the
// peer map that sends the system's fixed addresses to them. Header only: a suite that includes it
// links GvRtspTestServer, GvControlBoardSim and GvEncoderBoardSim.

#include "communication/peeraddress.h"
#include "controlboardsimulator.h"
#include "encoderboards.h"
#include "rtsptestserver.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace GvTest {

struct PeerscopeRig
{
    std::unique_ptr<Gv::Simulators::RtspTestServer> rtsp;
    std::unique_ptr<GvSim::ControlBoardSimulator> board;
    std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> encoders;

    // Starts the three peers and installs the peer map; false with the reason in error.
    bool start(QString *error)
    {
        Gv::Simulators::RtspTestServer::Options options;
        options.mountPaths = QStringList{QStringLiteral("/stream"), QStringLiteral("/cam0_0"), QStringLiteral("/0")};
        options.width = 640;
        options.height = 480;
        options.keyFrameInterval = 15;
        rtsp = std::make_unique<Gv::Simulators::RtspTestServer>(options);
        if (!rtsp->start(error))
            return false;
        board = std::make_unique<GvSim::ControlBoardSimulator>();
        board->setHardwareId(QStringLiteral("YQB_2.0 V01"));
        if (!board->listen()) {
            *error = QStringLiteral("the control board does not listen");
            return false;
        }
        encoders = startEncoderBoards(error);
        if (!encoders)
            return false;
        return Ryn::Communication::CPeerAddress::setPeerMap(
            QStringLiteral("192.168.16.254:5000=127.0.0.1:%1,192.168.16.254:9001=127.0.0.1:%2,"
                           "192.168.16.1=127.0.0.1:%2,192.168.0.100=127.0.0.1:%2,%3")
                .arg(board->port())
                .arg(rtsp->port())
                .arg(encoders->peerMap()));
    }

    void stop()
    {
        encoders.reset();
        board.reset();
        rtsp.reset();
    }
};

} // namespace GvTest
