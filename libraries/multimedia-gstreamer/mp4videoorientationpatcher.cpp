/*
 * Walks the nested atoms of an MP4 file and overwrites the matrix in its track headers wherever it
 * is not the identity. run() lists the top level, then the children of the first "moov", then
 * those of its "trak" atoms, and hands the offset of each "tkhd" it meets to processTrackHeader().
 * The lists come from walkAtoms(), which holds every atom to the end of its parent, so a wrong
 * size cannot lead the walk outside. The methods share only the file and its position, so
 * readAtomHeader() and processTrackHeader() seek before they read.
 */
#include "mp4videoorientationpatcher.h"

#include <QtEndian>

#include <cstring>

namespace Ryn {
namespace Multimedia {

namespace {

constexpr qint64 kMatrixSize = 36;
// The matrix sits this far into a track header's content (after the atom header):
// version 0: version/flags 4, times 8, track id 4, reserved 4, duration 4, reserved 8, layer etc. 8.
constexpr qint64 kMatrixOffsetV0 = 40;
// Version 1 has 64-bit times and duration.
constexpr qint64 kMatrixOffsetV1 = 52;
// Content length up to the end of width and height.
constexpr qint64 kContentSizeV0 = 84;
// Matrix offset, 36 matrix bytes, then 4 bytes each for width and height: 40 + 36 + 8 = 84 for
// version 0. In version 1 two times and the duration grow by 4 bytes each, so the offset is 40 +
// 12 = 52 and the sum 52 + 36 + 8 = 96.
constexpr qint64 kContentSizeV1 = 96;

// Held in the file's byte order, so it is compared with and written over the stored bytes without
// conversion.
const char kIdentityMatrix[kMatrixSize] = {
    0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x00, 0x00,
};

} // namespace

CMP4VideoOrientationPatcher::CMP4VideoOrientationPatcher(QFile &file)
    : m_file(file)
{
}

qint64 CMP4VideoOrientationPatcher::atomEnd(const AtomInfo &atom, qint64 parentEnd)
{
    return atom.size == 0 ? parentEnd : atom.offset + atom.size;
}

bool CMP4VideoOrientationPatcher::run()
{
    if (!m_file.seek(0))
        return false;
    const qint64 fileSize = m_file.size();

    QVector<AtomInfo> topLevel;
    if (!findAtoms(m_file, 0, fileSize, topLevel))
        return false;
    // findAtoms() returns false for an empty list, so first() has an element here.
    if (topLevel.first().name != "ftyp")
        return false;
    const int moovIndex = findAtomByName("moov", topLevel, 0);
    if (moovIndex < 0)
        return false;

    const AtomInfo &moov = topLevel.at(moovIndex);
    const qint64 moovEnd = atomEnd(moov, fileSize);
    QVector<AtomInfo> moovChildren;
    if (!findAtoms(m_file, moov.offset + moov.headerSize, moovEnd, moovChildren))
        return false;

    for (const AtomInfo &trak : qAsConst(moovChildren)) {
        if (trak.name != "trak")
            continue;
        QVector<AtomInfo> trakChildren;
        // A "trak" with no children ends the run with false, because findAtoms() finds nothing in
        // an empty range.
        if (!findAtoms(m_file, trak.offset + trak.headerSize, atomEnd(trak, moovEnd), trakChildren))
            return false;
        for (const AtomInfo &child : qAsConst(trakChildren)) {
            if (child.name == "tkhd" && !processTrackHeader(m_file, child.offset))
                return false;
        }
    }
    // QFile may still hold written bytes in its buffer, so a failed write can show up only here.
    return m_file.flush();
}

bool CMP4VideoOrientationPatcher::readAtomHeader(QFile &file, qint64 offset, qint64 end, AtomInfo &atom)
{
    uchar header[16];
    // A header needs at least 8 bytes, so a tail of 1 to 7 bytes after the last atom counts as
    // broken.
    if (offset < 0 || end - offset < 8 || !file.seek(offset) || !readFromFile(file, reinterpret_cast<char *>(header), 8))
        return false;
    quint64 size = qFromBigEndian<quint32>(header);
    qint64 headerSize = 8;
    // Size 1 means that the real size follows as 64 bits. The file already stands behind the first
    // 8 bytes, so the second read needs no seek.
    if (size == 1) {
        if (end - offset < 16 || !readFromFile(file, reinterpret_cast<char *>(header) + 8, 8))
            return false;
        size = qFromBigEndian<quint64>(header + 8);
        headerSize = 16;
    }
    // An atom smaller than its own header, or one that runs past its parent, cannot be walked.
    if (size != 0 && (size < quint64(headerSize) || size > quint64(end - offset)))
        return false;
    atom.name = QByteArray(reinterpret_cast<const char *>(header) + 4, 4);
    atom.offset = offset;
    // The size is at most end - offset here, so even a 64-bit value with its top bit set has been
    // refused before this cast could turn it negative.
    atom.size = static_cast<qint64>(size);
    atom.headerSize = headerSize;
    return true;
}

bool CMP4VideoOrientationPatcher::findAtoms(QFile &file, qint64 start, qint64 end, QVector<AtomInfo> &atoms)
{
    return walkAtoms(file, start, end, atoms, false);
}

bool CMP4VideoOrientationPatcher::findLeadingAtoms(QFile &file, qint64 start, qint64 end, QVector<AtomInfo> &atoms)
{
    return walkAtoms(file, start, end, atoms, true);
}

bool CMP4VideoOrientationPatcher::walkAtoms(QFile &file, qint64 start, qint64 end, QVector<AtomInfo> &atoms,
                                            bool stopAtBroken)
{
    atoms.clear();
    qint64 position = start;
    while (position < end) {
        AtomInfo atom;
        // This limit fails the walk even when stopAtBroken is set, unlike a broken header, which
        // then just ends the list.
        if (atoms.size() >= MaxAtomsPerLevel) {
            atoms.clear();
            return false;
        }
        if (!readAtomHeader(file, position, end, atom)) {
            if (stopAtBroken)
                break;
            atoms.clear();
            return false;
        }
        atoms.append(atom);
        // An atom of size 0 reaches to the end of its parent, so nothing can follow it; without
        // the break, position would stand still and the loop would add it again.
        if (atom.size == 0)
            break;
        position += atom.size;
    }
    return !atoms.isEmpty();
}

int CMP4VideoOrientationPatcher::findAtomByName(const QByteArray &name, QVector<AtomInfo> atoms, int from)
{
    for (int i = qMax(0, from); i < atoms.size(); ++i) {
        if (atoms.at(i).name == name)
            return i;
    }
    return -1;
}

bool CMP4VideoOrientationPatcher::processTrackHeader(QFile &file, qint64 offset)
{
    AtomInfo atom;
    const qint64 fileSize = file.size();
    // The header is read anew because callers pass only an offset; the name check keeps a wrong
    // offset from having 36 bytes overwritten.
    if (!readAtomHeader(file, offset, fileSize, atom) || atom.name != "tkhd")
        return false;
    const qint64 end = atomEnd(atom, fileSize);
    const qint64 contentStart = offset + atom.headerSize;

    char version = 0;
    if (!file.seek(contentStart) || !readFromFile(file, &version, 1))
        return false;
    qint64 matrixOffset = 0;
    qint64 contentSize = 0;
    if (version == 0) {
        matrixOffset = kMatrixOffsetV0;
        contentSize = kContentSizeV0;
    } else if (version == 1) {
        matrixOffset = kMatrixOffsetV1;
        contentSize = kContentSizeV1;
    } else {
        return false;
    }
    // Checked before the matrix is touched: a version 0 header with 80 content bytes, for example,
    // is refused, as it needs 84.
    if (end - contentStart < contentSize)
        return false;

    char matrix[kMatrixSize];
    const qint64 matrixPosition = contentStart + matrixOffset;
    if (!file.seek(matrixPosition) || !readFromFile(file, matrix, kMatrixSize))
        return false;
    if (std::memcmp(matrix, kIdentityMatrix, kMatrixSize) == 0)
        return true;
    // Reading the matrix moved the position 36 bytes on, so it has to go back before the write.
    return file.seek(matrixPosition) && writeToFile(file, kIdentityMatrix, kMatrixSize);
}

bool CMP4VideoOrientationPatcher::readFromFile(QFile &file, char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 count = file.read(data + done, length - done);
        // A read may deliver less than asked for, hence the loop. Zero means the end of the file
        // and counts as failure, otherwise the loop would not end.
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

bool CMP4VideoOrientationPatcher::writeToFile(QFile &file, const char *data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 count = file.write(data + done, length - done);
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

} // namespace Multimedia
} // namespace Ryn
