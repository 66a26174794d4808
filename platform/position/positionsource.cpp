/*
 * Chooses where positions come from: a recorded NMEA file when the environment names one,
 * otherwise the system's default source. Both ways log when they yield nothing and return null, so
 * callers must test the result.
 */
#include "positionsource.h"

#include "logger.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

using Quelto::Logging::CLogger;

namespace Gv {
namespace Position {

const char ReplayFileVariable[] = "GV_NMEA_REPLAY_FILE";

QGeoPositionInfoSource *createReplaySource(const QString &nmeaFilePath, QObject *parent)
{
    auto *file = new QFile(nmeaFilePath);
    if (!file->open(QIODevice::ReadOnly)) {
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"),
                            QStringLiteral("Cannot open the NMEA replay file:"), {nmeaFilePath});
        delete file;
        return nullptr;
    }
    auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
    // The source reads from the file, so both are deleted together.
    file->setParent(source);
    source->setDevice(file);
    return source;
}

QGeoPositionInfoSource *createPositionSource(QObject *parent)
{
    const QString replayFile = qEnvironmentVariable(ReplayFileVariable);
    // An unset and an empty variable count alike. A named file that cannot be opened gives null,
    // without falling back to the default source.
    if (!replayFile.isEmpty())
        return createReplaySource(replayFile, parent);
    QGeoPositionInfoSource *source = QGeoPositionInfoSource::createDefaultSource(parent);
    if (!source)
        CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("GullyvaneApplication"),
                            QStringLiteral("No position source on this system"));
    return source;
}

} // namespace Position
} // namespace Gv
