// Feeds arbitrary bytes to the reader of a project's upload record, which may come with a project
// copied from anywhere. Whatever it keeps must be whole entries (a time only when it is a count of
// milliseconds) that write back and read again the same.
#include "uploadrecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Quelto::Web::UploadRecord;

namespace {

// Names with lone surrogates do not survive UTF-8; they are no concern of the record.
bool writable(const QString &name)
{
    return QString::fromUtf8(name.toUtf8()) == name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const UploadRecord::Buckets buckets = UploadRecord::parse(text);
    for (const auto &keys : buckets) {
        for (const UploadRecord::Entry &entry : keys) {
            if (entry.size < 0 || entry.digest.size() != UploadRecord::DigestBytes || entry.modifiedMs < -1)
                std::abort();
        }
    }
    const UploadRecord::Buckets again = UploadRecord::parse(UploadRecord::serialize(buckets));
    for (auto it = buckets.constBegin(); it != buckets.constEnd(); ++it) {
        if (!writable(it.key()))
            continue;
        const auto other = again.value(it.key());
        for (auto entry = it->constBegin(); entry != it->constEnd(); ++entry) {
            if (!writable(entry.key()))
                continue;
            const UploadRecord::Entry read = other.value(entry.key());
            if (read.size != entry->size || read.digest != entry->digest || read.modifiedMs != entry->modifiedMs)
                std::abort();
        }
    }
    return 0;
}
