#pragma once

#include "ryngstmultimedia_global.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

namespace Ryn {
namespace Multimedia {

// Rewrites the track headers of an MP4 (ISO base media) file in place so that every one holds the
// identity display matrix and players show the picture as recorded. Writes only the 36 matrix bytes
// of headers whose matrix differs. Files that do not have the expected structure, that end early or
// whose atom sizes do not add up are left untouched.
class RYNGSTMULTIMEDIA_EXPORT CMP4VideoOrientationPatcher
{
public:
    struct AtomInfo
    {
        QByteArray name;
        qint64 offset = 0;
        // From the atom's header; 0 when the atom runs to the end of the file.
        qint64 size = 0;
        // 8, or 16 with a 64-bit size.
        qint64 headerSize = 8;
    };

    // The file is opened for reading and writing by the caller and stays open; its position moves.
    explicit CMP4VideoOrientationPatcher(QFile &file);

    // True if the file has the expected structure and every track header holds, or now holds,
    // the identity matrix.
    bool run();

    // Lists the atoms that begin in [start, end) and lie wholly inside it. False when none is found
    // or an atom header cannot be read or does not fit.
    static bool findAtoms(QFile &file, qint64 start, qint64 end, QVector<AtomInfo> &atoms);
    // As findAtoms, for a file whose writing was cut off: lists the whole atoms up to the first one
    // that cannot be read or does not fit, and ignores the rest. False when none is found.
    static bool findLeadingAtoms(QFile &file, qint64 start, qint64 end, QVector<AtomInfo> &atoms);
    // Index of the first atom at or after from named name, or -1.
    static int findAtomByName(const QByteArray &name, QVector<AtomInfo> atoms, int from);
    // Checks, and if needed rewrites, the matrix of the track header atom starting at offset.
    static bool processTrackHeader(QFile &file, qint64 offset);
    static bool readFromFile(QFile &file, char *data, qint64 length);
    static bool writeToFile(QFile &file, const char *data, qint64 length);

    // More atoms than this on one level is not a video file of ours; stop rather than fill memory.
    static constexpr int MaxAtomsPerLevel = 1 << 20;

    // Where the atom ends: its size, or parentEnd for an atom that runs to the end.
    static qint64 atomEnd(const AtomInfo &atom, qint64 parentEnd);

private:
    static bool readAtomHeader(QFile &file, qint64 offset, qint64 end, AtomInfo &atom);
    static bool walkAtoms(QFile &file, qint64 start, qint64 end, QVector<AtomInfo> &atoms, bool stopAtBroken);

    QFile &m_file;
};

} // namespace Multimedia
} // namespace Ryn
