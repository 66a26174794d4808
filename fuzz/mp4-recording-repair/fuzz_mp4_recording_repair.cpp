// Feeds arbitrary bytes as a cut-off MP4 recording to the length repair. Whatever the input, the
// walk must end, the file keeps its size, a file it cannot mend is left as it was, and a second
// repair finds nothing left to do: the repair writes only duration fields and never changes what it
// reads.
#include "mp4recordingrepair.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Ryn::Multimedia::CMP4RecordingRepair;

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

    CMP4RecordingRepair first(file);
    const CMP4RecordingRepair::Result result = first.run();
    if (first.durationMs() < 0)
        std::abort();
    file.flush();
    if (result == CMP4RecordingRepair::NotRepairable && (!file.seek(0) || file.readAll() != before))
        std::abort();
    CMP4RecordingRepair second(file);
    const CMP4RecordingRepair::Result again = second.run();
    if (again == CMP4RecordingRepair::Repaired)
        std::abort();
    if (result != CMP4RecordingRepair::NotRepairable && (again != CMP4RecordingRepair::NothingToRepair ||
                                                         second.durationMs() != first.durationMs()))
        std::abort();

    file.flush();
    if (file.size() != qint64(before.size()))
        std::abort();
    return 0;
}
