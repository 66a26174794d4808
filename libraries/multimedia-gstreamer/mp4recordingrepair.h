#pragma once

#include "ryngstmultimedia_global.h"

#include <QFile>

namespace Ryn {
namespace Multimedia {

// Gives a fragmented MP4 whose writing was cut off (full disk, card pulled, process killed, power
// lost) the length its fragments hold. The recorder's muxer writes an index for the first fragment
// at the start ("moov" with "mvex"), then fragments ("moof" with their samples), and rewrites the
// index only when the recording ends normally; a cut file keeps the first index, whose durations
// say the length of the first fragment, so players show a length of about a second.
//
// The repair rewrites, in place, only the duration fields of the existing index: movie header,
// track headers, media headers, single-entry edit lists and the fragment header ("mehd"). It needs
// no free space. The length of a track is the end of its last whole fragment (its decode time plus
// its sample durations); a fragment whose samples run past the end of the file ends the count.
// A file cut off while the muxer completed it (the first index renamed "hoov", perhaps its first
// "mdat" already made to span all that follows, the whole index not written) also gets that "mdat"
// its own length and the first index its name back. Everything is read before the first write: a
// file it cannot mend is left as it was. Files without "mvex" (finished recordings, other MP4s) are
// left untouched.
class RYNGSTMULTIMEDIA_EXPORT CMP4RecordingRepair
{
public:
    enum Result {
        // Duration fields were rewritten.
        Repaired,
        // The durations already held the file's length, or the file is not fragmented.
        NothingToRepair,
        // Not an MP4 of the expected structure (left as it was), or a read or write failed.
        NotRepairable,
    };

    // The file is opened for reading and writing by the caller and stays open; its position moves.
    // Opening it unbuffered keeps the walk to the few bytes of each atom header.
    explicit CMP4RecordingRepair(QFile &file);

    Result run();
    // The movie's length in milliseconds as the fragments give it; valid after run() returned
    // Repaired or NothingToRepair for a fragmented file, else 0.
    qint64 durationMs() const { return m_durationMs; }

private:
    QFile &m_file;
    qint64 m_durationMs = 0;
};

} // namespace Multimedia
} // namespace Ryn
