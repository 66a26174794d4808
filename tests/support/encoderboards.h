#pragma once

// The encoder boards a YQB, YQB2 or Burrowhelm session reads its stream configuration from, for
// suites whose video comes from elsewhere. Header only: a suite that includes it links
// GvEncoderBoardSim.

#include "encoderboardsimulator.h"

#include <QString>

#include <memory>

namespace GvTest {

// Both boards on loopback, without streams; null when they cannot start (error tells why).
// Their GV_PEER_MAP entries are in peerMap().
inline std::unique_ptr<Gv::Simulators::EncoderBoardSimulator> startEncoderBoards(QString *error)
{
    Gv::Simulators::EncoderBoardOptions options;
    options.streams = false;
    options.restartDelayMs = 200;
    auto boards = std::make_unique<Gv::Simulators::EncoderBoardSimulator>(options);
    if (!boards->start(error))
        return nullptr;
    return boards;
}

} // namespace GvTest
