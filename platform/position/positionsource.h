#pragma once

#include <QString>

class QGeoPositionInfoSource;
class QObject;

namespace Gv {
namespace Position {

// Names an NMEA file whose sentences are replayed as the position source (tests, demo).
extern const char ReplayFileVariable[]; // "GV_NMEA_REPLAY_FILE"

// The position source of this run, as a child of parent: the replay of the file that
// GV_NMEA_REPLAY_FILE names when it is set, otherwise Qt Positioning's default source.
// Null when there is none (or the replay file cannot be read).
QGeoPositionInfoSource *createPositionSource(QObject *parent);

// A source that replays the NMEA file in its own timing; null when the file cannot be opened.
QGeoPositionInfoSource *createReplaySource(const QString &nmeaFilePath, QObject *parent);

} // namespace Position
} // namespace Gv
