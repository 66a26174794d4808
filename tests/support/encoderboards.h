#pragma once

// The encoder boards a YQB, YQB2 or Burrowhelm session reads its stream configuration from, for
// suites whose video comes from elsewhere. Header only: a suite that includes it links
// GvEncoderBoardSim.

#include "encoderboardsimulator.h"

#include <QByteArray>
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

// A simulated WLAN (GV_WLAN_SIM) with a Peerscope and a Burrowhelm system in range, both with
// encoder boards.
inline QByteArray encoderBoardWlanScript()
{
    return QByteArrayLiteral(R"({ "interfaces": [ { "id": "sim0", "description": "Simulated WLAN",
  "state": "disconnected", "networks": [
    { "ssid": "Peerscope_SN12345", "authentication": "WPA2PSK", "cipher": "AES", "rssi": -48, "joinDelayMs": 50,
      "key": "58206913" },
    { "ssid": "Burrowhelm_SN00042", "authentication": "WPAPSK", "cipher": "TKIP", "rssi": -70, "joinDelayMs": 50,
      "key": "58206913" } ] } ] })");
}

} // namespace GvTest
