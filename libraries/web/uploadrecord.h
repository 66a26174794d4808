#pragma once

#include "qzqueltoweb_global.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace Quelto {
namespace Web {

// What this tablet has sent of a project: per bucket and object key, the size and SHA-1 digest of
// the content that went up (it tells this tablet's own files apart, no protection is asked of it,
// and it reads four times as fast as SHA-256), and the modification time the file had then. Kept in
// the project folder under a name the upload itself never sends, so a file is left out of a later
// upload only when the storage still holds that key and the local file is what was sent there: a
// file of the recorded size and time is taken as it is, any other of the recorded size is read and
// compared by its digest (records of earlier versions hold no times: their files are read once, and
// their times noted). Written as a whole file replaced in one step; a record that cannot be read
// counts as empty (everything is sent again). A sent file is read for its digest on the global thread
// pool, beside the transfers; the record's state is guarded, any thread may use it.
class QZQUELTOWEB_EXPORT UploadRecord : public std::enable_shared_from_this<UploadRecord>
{
public:
    static const QString FileName;

    struct Entry
    {
        qint64 size = -1;
        QByteArray digest;
        // Milliseconds since the epoch (UTC) of the file's modification time; -1 when not known.
        qint64 modifiedMs = -1;
    };
    // What the record says of a local file without reading it.
    enum class Knowledge {
        NotSent,     // no entry of that key and size: the file goes
        Sent,        // the entry's size and time: the file is what went
        ReadToKnow,  // the entry's size at another (or no) time: only its digest tells
    };
    // bucket -> key -> entry
    using Buckets = QHash<QString, QHash<QString, Entry>>;

    UploadRecord(const QString &projectPath, const QString &bucket);
    UploadRecord(const UploadRecord &) = delete;
    UploadRecord &operator=(const UploadRecord &) = delete;

    // Reads the record beside the project; a missing or unreadable one is empty.
    void load();
    // The entries of a record file's text; malformed parts are left out.
    static Buckets parse(const QByteArray &text);
    static QByteArray serialize(const Buckets &buckets);
    static constexpr int DigestBytes = 20;
    // The digest of a file's bytes, empty when it cannot be read whole or stop was set meanwhile.
    static QByteArray contentHash(const QString &filePath, const std::atomic<bool> *stop = nullptr);
    static qint64 timeOf(const QDateTime &lastModified);

    Knowledge knowledgeOf(const QString &key, qint64 size, const QDateTime &lastModified) const;
    // Reads the file (stopped early by stop) and tells whether it is what was sent to key of this
    // bucket; if so, its time is noted so that it is not read next time (written with the rest).
    // Any thread; blocks for as long as the file takes to read.
    bool confirmByContent(const QString &key, const QString &filePath, qint64 size, const QDateTime &lastModified,
                          const std::atomic<bool> *stop);
    // Notes the file at filePath as sent to key: read for its digest and written down on the thread
    // pool, unless it is no longer of this size and modification time (then it may not be what went).
    void rememberLater(const QString &key, const QString &filePath, qint64 size, const QDateTime &lastModified);
    // Waits until every rememberLater has been taken in, and writes the record.
    void waitForPending();

    Buckets buckets() const;

private:
    void write(const QByteArray &text, quint64 generation);
    QByteArray takeTextLocked(quint64 *generation);
    // Empty when the file is no longer of this size and time, or cannot be read whole.
    static QByteArray digestIfUnchanged(const QString &filePath, qint64 size, const QDateTime &lastModified,
                                        const std::atomic<bool> *stop = nullptr);

    const QString m_filePath;
    const QString m_bucket;
    mutable QMutex m_mutex;
    QWaitCondition m_idle;
    Buckets m_buckets;
    int m_pending = 0;
    int m_writing = 0;
    bool m_dirty = false;
    quint64 m_generation = 0;
    QElapsedTimer m_lastWrite;
    // Only under the write lock.
    QMutex m_writeMutex;
    quint64 m_writtenGeneration = 0;
};

} // namespace Web
} // namespace Quelto
