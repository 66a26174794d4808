#pragma once

#include "rynsystems_global.h"

#include <QString>

namespace Ryn {
namespace Multimedia {

// Recordings whose file the muxer never finished (full disk, card pulled, program killed, power
// lost) keep the index of their first fragment and say they are a second or so long. The recorder
// leaves a small mark for each recording while it runs and removes it once the file is finished or
// repaired; a mark still there at the next start names a recording to repair. Only marked files are
// looked at, never a whole folder of videos.
class RYNSYSTEMS_EXPORT CUnfinishedRecordings
{
public:
    // "unfinished-recordings" in the program's local data folder.
    static QString defaultMarkDirectory();

    // Writes, and syncs to disk, a mark naming the recording. Returns the mark's path, empty when
    // it could not be written (the recording goes on without).
    static QString writeMark(const QString &markDirectory, const QString &recordingPath);
    static void removeMark(const QString &markPath);

    // Sets the duration fields of a recording cut off while it was written to the length of what
    // it holds, in place; needs no free space. True when the file now tells its whole length
    // (repaired, or nothing needed repair).
    static bool repairUnfinishedRecording(const QString &path);

    // For start-up: repairs the recording of every mark in the folder and removes its mark. A mark
    // whose recording sits in a folder that is not there (a card not inserted) is kept for a later
    // start. Returns the number of recordings that now tell their whole length.
    static int repairMarkedRecordings(const QString &markDirectory = defaultMarkDirectory());
};

} // namespace Multimedia
} // namespace Ryn
