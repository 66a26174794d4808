#include "mp4recordingrepair.h"

#include "mp4videoorientationpatcher.h"

#include <gst/gst.h>

#include <QByteArray>
#include <QHash>
#include <QVector>
#include <QtEndian>

namespace Ryn {
namespace Multimedia {

namespace {

using Patcher = CMP4VideoOrientationPatcher;
using Atom = Patcher::AtomInfo;
using Atoms = QVector<Atom>;

// Larger sample tables than this are no recording of ours.
constexpr qint64 kMaxTableBytes = 16 * 1024 * 1024;
// A run of samples without per-sample fields; more than this is no recording of ours either.
constexpr quint64 kMaxSamplesPerRun = 1u << 24;
// The first fragment's samples are searched this far for the first index behind them.
constexpr qint64 kMaxFirstFragmentBytes = 64 * 1024 * 1024;
constexpr qint64 kScanChunk = 1024 * 1024;
// The muxer's name for the first index while it completes the file.
const QByteArray kHiddenIndex = QByteArrayLiteral("hoov");
// Times beyond this (in any time scale) are no recording; sums of them cannot overflow.
constexpr quint64 kMaxTime = quint64(1) << 62;

// trun flags
constexpr quint32 kRunDataOffset = 0x000001;
constexpr quint32 kRunFirstSampleFlags = 0x000004;
constexpr quint32 kRunSampleDuration = 0x000100;
constexpr quint32 kRunSampleSize = 0x000200;
constexpr quint32 kRunSampleFlags = 0x000400;
constexpr quint32 kRunCompositionOffset = 0x000800;
// tfhd flags
constexpr quint32 kFragmentBaseDataOffset = 0x000001;
constexpr quint32 kFragmentDescriptionIndex = 0x000002;
constexpr quint32 kFragmentDefaultDuration = 0x000008;
constexpr quint32 kFragmentDefaultSize = 0x000010;

// A duration field of the index: where it is, how wide, what it holds.
struct DurationField
{
    qint64 offset = -1;
    int width = 0;
    quint64 value = 0;

    bool isValid() const { return offset >= 0; }
};

struct Track
{
    quint32 timescale = 0;
    DurationField mediaDuration;  // mdhd, media time scale
    DurationField headerDuration; // tkhd, movie time scale
    DurationField editDuration;   // elst with one entry, movie time scale
    quint64 end = 0;              // media time scale
    quint32 defaultDuration = 0;  // trex
    quint32 defaultSize = 0;      // trex
};

qint64 contentStart(const Atom &atom)
{
    return atom.offset + atom.headerSize;
}

// Reads up to limit bytes of the atom's content; false when the content is longer than allowed
// (with mustFit) or cannot be read.
bool readContent(QFile &file, const Atom &atom, qint64 parentEnd, qint64 limit, QByteArray &content,
                 bool mustFit = false)
{
    const qint64 length = Patcher::atomEnd(atom, parentEnd) - contentStart(atom);
    if (length < 0 || (mustFit && length > limit))
        return false;
    content.resize(int(qMin(length, limit)));
    return file.seek(contentStart(atom)) && Patcher::readFromFile(file, content.data(), content.size());
}

bool fits(const QByteArray &content, qint64 position, int width)
{
    return position >= 0 && position + width <= content.size();
}

quint64 readNumber(const QByteArray &content, qint64 position, int width)
{
    const auto *data = reinterpret_cast<const uchar *>(content.constData()) + position;
    return width == 8 ? qFromBigEndian<quint64>(data) : qFromBigEndian<quint32>(data);
}

bool readField(const QByteArray &content, qint64 contentOffset, qint64 position, int width, DurationField &field)
{
    if (!fits(content, position, width))
        return false;
    field.offset = contentOffset + position;
    field.width = width;
    field.value = readNumber(content, position, width);
    return true;
}

// The children of a whole atom, which must add up.
bool children(QFile &file, const Atom &atom, qint64 parentEnd, Atoms &result)
{
    return Patcher::findAtoms(file, contentStart(atom), Patcher::atomEnd(atom, parentEnd), result);
}

const Atom *child(const Atoms &atoms, const char *name)
{
    const int index = Patcher::findAtomByName(QByteArray(name, 4), atoms, 0);
    return index < 0 ? nullptr : &atoms.at(index);
}

// mvhd and mdhd keep time scale and duration at the same places.
bool readTimescaleAndDuration(QFile &file, const Atom &atom, qint64 parentEnd, quint32 &timescale,
                              DurationField &duration)
{
    QByteArray content;
    if (!readContent(file, atom, parentEnd, 32, content) || content.isEmpty())
        return false;
    const bool wide = content.at(0) == 1;
    if (content.at(0) != 0 && !wide)
        return false;
    const qint64 timescaleAt = wide ? 20 : 12;
    if (!fits(content, timescaleAt, 4) || !readField(content, contentStart(atom), timescaleAt + 4, wide ? 8 : 4, duration))
        return false;
    timescale = quint32(readNumber(content, timescaleAt, 4));
    return timescale > 0;
}

bool readTrack(QFile &file, const Atom &trak, qint64 moovEnd, quint32 &trackId, Track &track)
{
    const qint64 trakEnd = Patcher::atomEnd(trak, moovEnd);
    Atoms trakChildren;
    if (!children(file, trak, moovEnd, trakChildren))
        return false;

    const Atom *tkhd = child(trakChildren, "tkhd");
    QByteArray content;
    if (!tkhd || !readContent(file, *tkhd, trakEnd, 36, content) || content.isEmpty())
        return false;
    const bool wide = content.at(0) == 1;
    if ((content.at(0) != 0 && !wide) || !fits(content, wide ? 20 : 12, 4))
        return false;
    trackId = quint32(readNumber(content, wide ? 20 : 12, 4));
    if (!readField(content, contentStart(*tkhd), wide ? 28 : 20, wide ? 8 : 4, track.headerDuration))
        return false;

    if (const Atom *edts = child(trakChildren, "edts")) {
        Atoms edits;
        if (!children(file, *edts, trakEnd, edits))
            return false;
        if (const Atom *elst = child(edits, "elst")) {
            // Only a single edit covers the whole track; more are left as they are.
            if (!readContent(file, *elst, Patcher::atomEnd(*edts, trakEnd), 16, content) || content.size() < 8)
                return false;
            const bool wideEdit = content.at(0) == 1;
            if (readNumber(content, 4, 4) == 1)
                readField(content, contentStart(*elst), 8, wideEdit ? 8 : 4, track.editDuration);
        }
    }

    const Atom *mdia = child(trakChildren, "mdia");
    Atoms mdiaChildren;
    if (!mdia || !children(file, *mdia, trakEnd, mdiaChildren))
        return false;
    const qint64 mdiaEnd = Patcher::atomEnd(*mdia, trakEnd);
    const Atom *mdhd = child(mdiaChildren, "mdhd");
    if (!mdhd || !readTimescaleAndDuration(file, *mdhd, mdiaEnd, track.timescale, track.mediaDuration))
        return false;

    // The samples the index itself lists (the first fragment) count from time 0.
    const Atom *minf = child(mdiaChildren, "minf");
    Atoms minfChildren;
    if (!minf || !children(file, *minf, mdiaEnd, minfChildren))
        return false;
    const qint64 minfEnd = Patcher::atomEnd(*minf, mdiaEnd);
    const Atom *stbl = child(minfChildren, "stbl");
    Atoms stblChildren;
    if (!stbl || !children(file, *stbl, minfEnd, stblChildren))
        return false;
    const Atom *stts = child(stblChildren, "stts");
    if (!stts || !readContent(file, *stts, Patcher::atomEnd(*stbl, minfEnd), kMaxTableBytes, content, true) ||
        content.size() < 8)
        return false;
    const quint64 entries = readNumber(content, 4, 4);
    if (entries > quint64(content.size() - 8) / 8)
        return false;
    for (quint64 i = 0; i < entries; ++i) {
        const qint64 at = 8 + qint64(i) * 8;
        const quint64 span = readNumber(content, at, 4) * readNumber(content, at + 4, 4);
        if (span > kMaxTime - track.end)
            return false;
        track.end += span;
    }
    return true;
}

// Adds one fragment's runs of one track; false when the fragment is not whole or its samples run
// past the end of the file, which ends the count.
bool addTrackFragment(QFile &file, const Atom &moof, const Atom &traf, qint64 fileSize, QHash<quint32, Track> &tracks)
{
    const qint64 trafEnd = Patcher::atomEnd(traf, fileSize);
    Atoms trafChildren;
    if (!children(file, traf, fileSize, trafChildren))
        return false;

    const Atom *tfhd = child(trafChildren, "tfhd");
    QByteArray content;
    if (!tfhd || !readContent(file, *tfhd, trafEnd, 40, content) || content.size() < 8)
        return false;
    const quint32 flags = quint32(readNumber(content, 0, 4)) & 0xffffff;
    auto found = tracks.find(quint32(readNumber(content, 4, 4)));
    if (found == tracks.end())
        return false;
    Track &track = found.value();
    qint64 at = 8;
    qint64 base = moof.offset;
    if (flags & kFragmentBaseDataOffset) {
        if (!fits(content, at, 8))
            return false;
        base = qint64(readNumber(content, at, 8));
        at += 8;
    }
    if (flags & kFragmentDescriptionIndex)
        at += 4;
    quint64 defaultDuration = track.defaultDuration;
    quint64 defaultSize = track.defaultSize;
    if (flags & kFragmentDefaultDuration) {
        if (!fits(content, at, 4))
            return false;
        defaultDuration = readNumber(content, at, 4);
        at += 4;
    }
    if ((flags & kFragmentDefaultSize) && fits(content, at, 4))
        defaultSize = readNumber(content, at, 4);
    else if (flags & kFragmentDefaultSize)
        return false;

    quint64 start = track.end;
    if (const Atom *tfdt = child(trafChildren, "tfdt")) {
        if (!readContent(file, *tfdt, trafEnd, 12, content) || content.isEmpty())
            return false;
        const int width = content.at(0) == 1 ? 8 : 4;
        if (!fits(content, 4, width))
            return false;
        start = readNumber(content, 4, width);
    }

    quint64 duration = 0;
    qint64 dataPosition = base;
    for (const Atom &trun : qAsConst(trafChildren)) {
        if (trun.name != "trun")
            continue;
        if (!readContent(file, trun, trafEnd, kMaxTableBytes, content, true) || content.size() < 8)
            return false;
        const quint32 runFlags = quint32(readNumber(content, 0, 4)) & 0xffffff;
        const quint64 count = readNumber(content, 4, 4);
        qint64 position = 8;
        if (runFlags & kRunDataOffset) {
            if (!fits(content, position, 4))
                return false;
            dataPosition = base + qint32(readNumber(content, position, 4));
            position += 4;
        }
        if (runFlags & kRunFirstSampleFlags)
            position += 4;
        if (position > content.size())
            return false;
        int perSample = 0;
        for (quint32 field : {kRunSampleDuration, kRunSampleSize, kRunSampleFlags, kRunCompositionOffset}) {
            if (runFlags & field)
                perSample += 4;
        }
        if (perSample == 0 ? count > kMaxSamplesPerRun : count > quint64(content.size() - position) / perSample)
            return false;
        quint64 runDuration = 0;
        quint64 runSize = 0;
        if (perSample == 0) {
            runDuration = count * defaultDuration;
            runSize = count * defaultSize;
        } else {
            for (quint64 i = 0; i < count; ++i, position += perSample) {
                qint64 field = position;
                if (runFlags & kRunSampleDuration) {
                    runDuration += readNumber(content, field, 4);
                    field += 4;
                } else {
                    runDuration += defaultDuration;
                }
                runSize += (runFlags & kRunSampleSize) ? readNumber(content, field, 4) : defaultSize;
            }
        }
        if (dataPosition < 0 || runSize > quint64(fileSize - qMin(fileSize, dataPosition)))
            return false;
        dataPosition += qint64(runSize);
        duration += runDuration;
        if (duration > kMaxTime)
            return false;
    }
    if (start > kMaxTime)
        return false;
    track.end = qMax(track.end, start + duration);
    return true;
}

// Whether a whole first index (a "moov" with a fragment header, "mvex") begins at offset, under its
// own name or the one the muxer hides it by while it completes the file.
bool firstIndexAt(QFile &file, qint64 offset, qint64 fileSize)
{
    Atoms atoms;
    if (!Patcher::findLeadingAtoms(file, offset, fileSize, atoms) ||
        (atoms.first().name != "moov" && atoms.first().name != kHiddenIndex) || atoms.first().size == 0)
        return false;
    Atoms moovChildren;
    return children(file, atoms.first(), fileSize, moovChildren) && child(moovChildren, "mvhd") &&
           child(moovChildren, "mvex");
}

bool onlySamplesBefore(const Atoms &topLevel, int end)
{
    for (int i = 0; i < end; ++i) {
        const QByteArray &name = topLevel.at(i).name;
        if (name != "ftyp" && name != "free" && name != "mdat")
            return false;
    }
    return true;
}

// Where the first index is, and what of the muxer's completion must be undone for players to find it.
struct FirstIndex
{
    qint64 offset = -1;
    // Still named "hoov".
    bool hidden = false;
    // The first "mdat" when it was made to span all that follows, and its own size.
    qint64 mdatOffset = -1;
    quint32 mdatSize = 0;
};

// The first "mdat" spans the first index: finds that index among its samples.
bool findSpannedIndex(QFile &file, const Atoms &topLevel, qint64 fileSize, FirstIndex &index)
{
    if (!onlySamplesBefore(topLevel, topLevel.size()))
        return false;
    // The first "mdat": the last whole atom, or the one after it that runs past the end of the file.
    Atom mdat = topLevel.last();
    if (mdat.name != "mdat") {
        mdat.offset = Patcher::atomEnd(mdat, fileSize);
        uchar header[8];
        if (fileSize - mdat.offset < 8 || !file.seek(mdat.offset) ||
            !Patcher::readFromFile(file, reinterpret_cast<char *>(header), 8) ||
            QByteArray(reinterpret_cast<const char *>(header) + 4, 4) != "mdat")
            return false;
        mdat.size = qFromBigEndian<quint32>(header);
        mdat.headerSize = 8;
        if (mdat.size <= fileSize - mdat.offset)
            return false;
    }
    // Only a 32-bit size can be given back in place; the first fragment is far smaller anyway.
    if (mdat.headerSize != 8 || mdat.size < 8)
        return false;
    const qint64 scanEnd = qMin(fileSize, qMin(mdat.offset + mdat.size, contentStart(mdat) + kMaxFirstFragmentBytes));
    QByteArray chunk;
    for (qint64 position = contentStart(mdat); position < scanEnd; position += kScanChunk) {
        // Overlapping by the name's length, so that no name is split between chunks.
        const qint64 length = qMin<qint64>(kScanChunk + 3, scanEnd - position);
        chunk.resize(int(length));
        if (!file.seek(position) || !Patcher::readFromFile(file, chunk.data(), length))
            return false;
        for (int at = chunk.indexOf("oov", 1); at >= 0; at = chunk.indexOf("oov", at + 1)) {
            const qint64 moovOffset = position + at - 5;
            if (moovOffset < contentStart(mdat) || !firstIndexAt(file, moovOffset, fileSize))
                continue;
            index.offset = moovOffset;
            index.hidden = chunk.at(at - 1) == 'h';
            index.mdatOffset = mdat.offset;
            index.mdatSize = quint32(moovOffset - mdat.offset);
            return true;
        }
    }
    return false;
}

// The muxer completes a recording in three writes: it renames the first index "hoov", makes the
// first "mdat" span all that follows, and writes the whole index at the end. Cut off after the
// first write, the first index is still in place but no player knows its name; after the second,
// it lies among the samples of an "mdat" that spans the file. Finds it in any of these states.
bool findFirstIndex(QFile &file, const Atoms &topLevel, qint64 fileSize, FirstIndex &index)
{
    const int moov = Patcher::findAtomByName("moov", topLevel, 0);
    if (moov >= 0) {
        index.offset = topLevel.at(moov).offset;
        return true;
    }
    const int hidden = Patcher::findAtomByName(kHiddenIndex, topLevel, 0);
    if (hidden >= 0) {
        if (!onlySamplesBefore(topLevel, hidden) || !firstIndexAt(file, topLevel.at(hidden).offset, fileSize))
            return false;
        index.offset = topLevel.at(hidden).offset;
        index.hidden = true;
        return true;
    }
    return findSpannedIndex(file, topLevel, fileSize, index);
}

quint64 clampToField(quint64 value, const DurationField &field)
{
    return field.width == 4 ? qMin<quint64>(value, 0xffffffffu) : value;
}

struct PendingWrite
{
    qint64 offset;
    QByteArray bytes;
};

void planField(const DurationField &field, quint64 value, QVector<PendingWrite> &writes)
{
    if (!field.isValid())
        return;
    value = clampToField(value, field);
    if (value == field.value)
        return;
    QByteArray bytes(field.width, '\0');
    if (field.width == 8)
        qToBigEndian<quint64>(value, bytes.data());
    else
        qToBigEndian<quint32>(quint32(value), bytes.data());
    writes.append({field.offset, bytes});
}

} // namespace

CMP4RecordingRepair::CMP4RecordingRepair(QFile &file)
    : m_file(file)
{
}

CMP4RecordingRepair::Result CMP4RecordingRepair::run()
{
    m_durationMs = 0;
    const qint64 fileSize = m_file.size();
    Atoms topLevel;
    FirstIndex index;
    if (!Patcher::findLeadingAtoms(m_file, 0, fileSize, topLevel) || topLevel.first().name != "ftyp" ||
        !findFirstIndex(m_file, topLevel, fileSize, index))
        return NotRepairable;
    // The index and what follows it, as players will see them once the index is found again.
    Atoms fromIndex;
    if (!Patcher::findLeadingAtoms(m_file, index.offset, fileSize, fromIndex))
        return NotRepairable;
    const Atom moov = fromIndex.first();
    const qint64 moovEnd = Patcher::atomEnd(moov, fileSize);
    Atoms moovChildren;
    if (!children(m_file, moov, fileSize, moovChildren))
        return NotRepairable;
    const Atom *mvex = child(moovChildren, "mvex");
    if (!mvex)
        return NothingToRepair;

    const Atom *mvhd = child(moovChildren, "mvhd");
    quint32 movieTimescale = 0;
    DurationField movieDuration;
    if (!mvhd || !readTimescaleAndDuration(m_file, *mvhd, moovEnd, movieTimescale, movieDuration))
        return NotRepairable;

    QHash<quint32, Track> tracks;
    for (const Atom &trak : qAsConst(moovChildren)) {
        if (trak.name != "trak")
            continue;
        quint32 trackId = 0;
        Track track;
        if (!readTrack(m_file, trak, moovEnd, trackId, track) || tracks.contains(trackId))
            return NotRepairable;
        tracks.insert(trackId, track);
    }
    if (tracks.isEmpty())
        return NotRepairable;

    const qint64 mvexEnd = Patcher::atomEnd(*mvex, moovEnd);
    Atoms mvexChildren;
    if (!children(m_file, *mvex, moovEnd, mvexChildren))
        return NotRepairable;
    DurationField fragmentDuration;
    QByteArray content;
    for (const Atom &atom : qAsConst(mvexChildren)) {
        if (atom.name == "mehd") {
            if (!readContent(m_file, atom, mvexEnd, 12, content) || content.isEmpty() ||
                !readField(content, contentStart(atom), 4, content.at(0) == 1 ? 8 : 4, fragmentDuration))
                return NotRepairable;
        } else if (atom.name == "trex") {
            if (!readContent(m_file, atom, mvexEnd, 24, content) || content.size() < 24)
                return NotRepairable;
            auto found = tracks.find(quint32(readNumber(content, 4, 4)));
            if (found != tracks.end()) {
                found->defaultDuration = quint32(readNumber(content, 12, 4));
                found->defaultSize = quint32(readNumber(content, 16, 4));
            }
        }
    }

    // Fragments in file order; the first that is not whole, or whose samples are not all in the
    // file, ends the recording as far as a player can play it.
    bool whole = true;
    for (int i = 1; i < fromIndex.size() && whole; ++i) {
        const Atom &moof = fromIndex.at(i);
        if (moof.name != "moof")
            continue;
        Atoms trafs;
        whole = children(m_file, moof, fileSize, trafs);
        // Each fragment is counted whole or not at all.
        const QHash<quint32, Track> before = tracks;
        for (int t = 0; t < trafs.size() && whole; ++t) {
            if (trafs.at(t).name == "traf")
                whole = addTrackFragment(m_file, moof, trafs.at(t), fileSize, tracks);
        }
        if (!whole)
            tracks = before;
    }

    quint64 movieLength = 0;
    for (const Track &track : qAsConst(tracks)) {
        const quint64 trackLength = gst_util_uint64_scale(track.end, movieTimescale, track.timescale);
        if (trackLength > kMaxTime)
            return NotRepairable;
        movieLength = qMax(movieLength, trackLength);
    }

    // Everything is read and checked before the first write: a file that cannot be mended is left
    // as it was. The index gets its name back last, once what it says is right.
    QVector<PendingWrite> writes;
    for (const Track &track : qAsConst(tracks)) {
        const quint64 trackLength = gst_util_uint64_scale(track.end, movieTimescale, track.timescale);
        planField(track.mediaDuration, track.end, writes);
        planField(track.headerDuration, trackLength, writes);
        planField(track.editDuration, trackLength, writes);
    }
    planField(movieDuration, movieLength, writes);
    planField(fragmentDuration, movieLength, writes);
    if (index.mdatOffset >= 0) {
        QByteArray size(4, '\0');
        qToBigEndian<quint32>(index.mdatSize, size.data());
        writes.append({index.mdatOffset, size});
    }
    if (index.hidden)
        writes.append({index.offset + 4, QByteArrayLiteral("moov")});
    for (const PendingWrite &write : qAsConst(writes)) {
        if (!m_file.seek(write.offset) || !Patcher::writeToFile(m_file, write.bytes.constData(), write.bytes.size()))
            return NotRepairable;
    }
    if (!m_file.flush())
        return NotRepairable;
    m_durationMs = qint64(gst_util_uint64_scale(movieLength, 1000, movieTimescale));
    return writes.isEmpty() ? NothingToRepair : Repaired;
}

} // namespace Multimedia
} // namespace Ryn
