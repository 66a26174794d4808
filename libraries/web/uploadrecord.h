#pragma once

#include "qzqueltoweb_global.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Quelto {
namespace Web {

// What this tablet has sent of a project: per bucket and object key, the size and SHA-256 of the
// content that went up. Kept in the project folder under a name the upload itself never sends, so a
// file is left out of a later upload only when the storage still holds that key and the local file
// is, byte for byte, what was sent there. Written as a whole file replaced in one step; a record that
// cannot be read counts as empty (everything is sent again).
class QZQUELTOWEB_EXPORT UploadRecord
{
public:
    static const QString FileName;

    struct Entry
    {
        qint64 size = -1;
        QByteArray sha256;
    };
    // bucket -> key -> entry
    using Buckets = QHash<QString, QHash<QString, Entry>>;

    UploadRecord() = default;
    UploadRecord(const QString &projectPath, const QString &bucket);

    // Reads the record beside the project; a missing or unreadable one is empty.
    void load();
    // The entries of a record file's text; malformed parts are left out.
    static Buckets parse(const QByteArray &text);
    static QByteArray serialize(const Buckets &buckets);
    // The SHA-256 of a file's bytes, empty when it cannot be read whole.
    static QByteArray contentHash(const QString &filePath);

    // True when the file at filePath, of this size, is what was sent to key of this bucket.
    bool holds(const QString &key, const QString &filePath, qint64 size) const;
    // Notes the content sent to key and writes the record; false when it could not be written.
    bool remember(const QString &key, qint64 size, const QByteArray &sha256);

    const Buckets &buckets() const { return m_buckets; }

private:
    bool save() const;

    QString m_filePath;
    QString m_bucket;
    Buckets m_buckets;
};

} // namespace Web
} // namespace Quelto
