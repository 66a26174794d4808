#pragma once

#include "rynsystems_global.h"

#include <QString>

namespace Ryn {
namespace Multimedia {

// Recordings whose file the muxer never finished (full disk, card pulled, program killed, power
// lost) keep the index of their first fragment and say they are a second or so long. The recorder
// leaves a small mark for each recording while it runs and removes it once the file is finished or
// repaired; a mark still there names a recording to repair, at the next start or as soon as its
// file is back (a card put in again). Only marked files are looked at, never a whole folder of videos.
//
// The recorder holds the mark of the recording it writes (an advisory lock on the mark, which the
// system drops when the process ends, however it ends): no repair, in this process or another,
// touches a recording whose mark is held.
class RYNSYSTEMS_EXPORT CUnfinishedRecordings
{
public:
    // "unfinished-recordings" in the program's local data folder.
    static QString defaultMarkDirectory();

    // Writes, and syncs to disk, a mark naming the recording and the device (the card) it is
    // written to. Returns the mark's path, empty when it could not be written (the recording goes
    // on without).
    static QString writeMark(const QString &markDirectory, const QString &recordingPath);
    // writeMark for the recording this process is about to write, held until released or removed.
    static QString holdMark(const QString &markDirectory, const QString &recordingPath);
    // Gives up the hold and keeps the mark: its file still needs a repair.
    static void releaseMark(const QString &markPath);
    // Gives up the hold, if any, and removes the mark.
    static void removeMark(const QString &markPath);

    // Sets the duration fields of a recording cut off while it was written to the length of what
    // it holds, in place; needs no free space and never creates a file. True when the file now
    // tells its whole length (repaired, or nothing needed repair).
    static bool repairUnfinishedRecording(const QString &path);

    // Repairs the recording of every mark in the folder that nobody holds and removes its mark.
    // A mark whose file is missing or empty is kept while the device it was written to is away (a
    // card not inserted, or the folder it is mounted on left behind), and removed once that device
    // is there without the file (deleted, or killed before its first byte; an empty file is left as
    // it is). A file the repair cannot mend is left as it is and keeps its mark. Returns the number
    // of recordings that now tell their whole length.
    static int repairMarkedRecordings(const QString &markDirectory = defaultMarkDirectory());
};

} // namespace Multimedia
} // namespace Ryn
