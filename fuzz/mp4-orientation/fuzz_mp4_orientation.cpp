// Feeds arbitrary bytes as an MP4 file to the orientation patcher and its atom walk. Whatever the
// input, the walk must end, and the only bytes it may change are whole identity matrices.
#include "mp4videoorientationpatcher.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using Ryn::Multimedia::CMP4VideoOrientationPatcher;

namespace {

const unsigned char kIdentity[36] = {
    0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x00, 0x00,
};

// True when position lies inside a 36-byte window of after that holds the identity matrix.
bool insideIdentity(const QByteArray &after, int position)
{
    for (int start = qMax(0, position - 35); start <= position && start + 36 <= after.size(); ++start) {
        if (std::memcmp(after.constData() + start, kIdentity, 36) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryFile file;
    static bool opened = file.open();
    if (!opened || size > 1 << 20)
        return 0;
    const QByteArray before(reinterpret_cast<const char *>(data), static_cast<int>(size));
    file.resize(0);
    file.seek(0);
    file.write(before);
    file.flush();

    CMP4VideoOrientationPatcher patcher(file);
    patcher.run();

    QVector<CMP4VideoOrientationPatcher::AtomInfo> atoms;
    if (CMP4VideoOrientationPatcher::findAtoms(file, 0, file.size(), atoms)) {
        for (const auto &atom : atoms) {
            if (atom.size < 0 || (atom.size > 0 && atom.size < atom.headerSize)
                || atom.offset + atom.size > file.size())
                std::abort();
            CMP4VideoOrientationPatcher::processTrackHeader(file, atom.offset);
            CMP4VideoOrientationPatcher::findAtomByName(atom.name, atoms, 0);
        }
    }

    file.flush();
    file.seek(0);
    const QByteArray after = file.readAll();
    if (after.size() != before.size())
        std::abort();
    for (int i = 0; i < after.size(); ++i) {
        if (after.at(i) != before.at(i) && !insideIdentity(after, i))
            std::abort();
    }
    return 0;
}
