#include "uploadrecord.h"

#include "weblog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThreadPool>

namespace Quelto {
namespace Web {

namespace {

const int FormatVersion = 1;
// Far beyond any project's record; a larger file is no record of ours.
const qint64 MaxRecordBytes = 64 * 1024 * 1024;
const qint64 WriteIntervalMs = 1000;
const int HashPieceBytes = 1 << 20;

// A count of bytes or milliseconds that a qint64 holds exactly.
bool isWholeCount(double value)
{
    return value >= 0 && value <= 9.0e15 && value == double(qint64(value));
}

} // namespace

// A dot name: hidden where the folder walk honours that, and left out by name everywhere else.
const QString UploadRecord::FileName = QStringLiteral(".gullyvane-upload-record.json");

UploadRecord::UploadRecord(const QString &projectPath, const QString &bucket)
    : m_filePath(projectPath + FileName)
    , m_bucket(bucket)
{
}

void UploadRecord::load()
{
    QMutexLocker lock(&m_mutex);
    m_buckets.clear();
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (file.size() > MaxRecordBytes || !file.open(QIODevice::ReadOnly)) {
        logWebError(QStringLiteral("Upload record not readable, every file is sent: \"") + m_filePath + QLatin1Char('"'));
        return;
    }
    m_buckets = parse(file.readAll());
}

UploadRecord::Buckets UploadRecord::buckets() const
{
    QMutexLocker lock(&m_mutex);
    return m_buckets;
}

UploadRecord::Buckets UploadRecord::parse(const QByteArray &text)
{
    Buckets buckets;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toInt() != FormatVersion)
        return buckets;
    const QJsonObject all = root.value(QStringLiteral("buckets")).toObject();
    for (auto bucket = all.constBegin(); bucket != all.constEnd(); ++bucket) {
        const QJsonObject keys = bucket.value().toObject();
        for (auto key = keys.constBegin(); key != keys.constEnd(); ++key) {
            const QJsonObject fields = key.value().toObject();
            const double size = fields.value(QStringLiteral("size")).toDouble(-1);
            const QByteArray digest =
                QByteArray::fromHex(fields.value(QStringLiteral("sha1")).toString().toLatin1());
            // A digest of another length or a size that is no byte count names no content.
            if (!isWholeCount(size) || digest.size() != DigestBytes)
                continue;
            // Without a time (an earlier version's record, or one that is no count) the file is read.
            const double modified = fields.value(QStringLiteral("mtime")).toDouble(-1);
            buckets[bucket.key()].insert(key.key(),
                                         Entry{qint64(size), digest, isWholeCount(modified) ? qint64(modified) : -1});
        }
    }
    return buckets;
}

QByteArray UploadRecord::serialize(const Buckets &buckets)
{
    QJsonObject all;
    for (auto bucket = buckets.constBegin(); bucket != buckets.constEnd(); ++bucket) {
        QJsonObject keys;
        for (auto key = bucket->constBegin(); key != bucket->constEnd(); ++key) {
            // The fields an earlier version reads stay as they were; it passes the time over.
            QJsonObject fields{{QStringLiteral("size"), double(key->size)},
                               {QStringLiteral("sha1"), QString::fromLatin1(key->digest.toHex())}};
            if (key->modifiedMs >= 0)
                fields.insert(QStringLiteral("mtime"), double(key->modifiedMs));
            keys.insert(key.key(), fields);
        }
        all.insert(bucket.key(), keys);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), FormatVersion}, {QStringLiteral("buckets"), all}})
        .toJson(QJsonDocument::Compact);
}

QByteArray UploadRecord::contentHash(const QString &filePath, const std::atomic<bool> *stop)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // In pieces, so that a stop is seen within one of them.
    QByteArray buffer(HashPieceBytes, Qt::Uninitialized);
    for (;;) {
        if (stop && stop->load())
            return QByteArray();
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return QByteArray();
        if (read == 0)
            break;
        hash.addData(buffer.constData(), int(read));
    }
    return hash.result();
}

qint64 UploadRecord::timeOf(const QDateTime &lastModified)
{
    return lastModified.isValid() ? lastModified.toMSecsSinceEpoch() : -1;
}

UploadRecord::Knowledge UploadRecord::knowledgeOf(const QString &key, qint64 size, const QDateTime &lastModified) const
{
    Entry entry;
    {
        QMutexLocker lock(&m_mutex);
        entry = m_buckets.value(m_bucket).value(key);
    }
    if (entry.size != size || entry.digest.size() != DigestBytes)
        return Knowledge::NotSent;
    const qint64 modified = timeOf(lastModified);
    return entry.modifiedMs >= 0 && modified >= 0 && entry.modifiedMs == modified ? Knowledge::Sent
                                                                                  : Knowledge::ReadToKnow;
}

bool UploadRecord::confirmByContent(const QString &key, const QString &filePath, qint64 size,
                                    const QDateTime &lastModified, const std::atomic<bool> *stop)
{
    Entry entry;
    {
        QMutexLocker lock(&m_mutex);
        entry = m_buckets.value(m_bucket).value(key);
    }
    if (entry.size != size || entry.digest.size() != DigestBytes)
        return false;
    const QByteArray digest = digestIfUnchanged(filePath, size, lastModified, stop);
    if (digest.isEmpty() || digest != entry.digest)
        return false;
    const qint64 modified = timeOf(lastModified);
    if (modified >= 0 && modified != entry.modifiedMs) {
        QMutexLocker lock(&m_mutex);
        auto &keys = m_buckets[m_bucket];
        const auto found = keys.find(key);
        // Unless a send of the same key has written it anew meanwhile.
        if (found != keys.end() && found->digest == digest && found->size == size) {
            found->modifiedMs = modified;
            m_dirty = true;
        }
    }
    return true;
}

void UploadRecord::rememberLater(const QString &key, const QString &filePath, qint64 size,
                                 const QDateTime &lastModified)
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_pending;
    }
    // Read and written down beside the transfers, which must not wait for the disk.
    std::shared_ptr<UploadRecord> self = shared_from_this();
    QThreadPool::globalInstance()->start([self, key, filePath, size, lastModified] {
        const QByteArray digest = digestIfUnchanged(filePath, size, lastModified);
        QByteArray text;
        quint64 generation = 0;
        {
            QMutexLocker lock(&self->m_mutex);
            if (!digest.isEmpty()) {
                self->m_buckets[self->m_bucket].insert(key, Entry{size, digest, timeOf(lastModified)});
                self->m_dirty = true;
            }
            // Written once the files sent meanwhile are all in, at most once a second; the rest is
            // written at the upload's end (waitForPending). A crash loses a second's entries at most,
            // which are only sent again.
            if (--self->m_pending == 0 && self->m_dirty
                && (!self->m_lastWrite.isValid() || self->m_lastWrite.hasExpired(WriteIntervalMs))) {
                text = self->takeTextLocked(&generation);
                ++self->m_writing;
            }
            if (text.isEmpty()) {
                if (self->m_pending == 0 && self->m_writing == 0)
                    self->m_idle.wakeAll();
                return;
            }
        }
        self->write(text, generation);
        QMutexLocker lock(&self->m_mutex);
        if (--self->m_writing == 0 && self->m_pending == 0)
            self->m_idle.wakeAll();
    });
}

QByteArray UploadRecord::digestIfUnchanged(const QString &filePath, qint64 size, const QDateTime &lastModified,
                                           const std::atomic<bool> *stop)
{
    const auto unchanged = [&] {
        const QFileInfo info(filePath);
        return info.isFile() && info.size() == size && info.lastModified() == lastModified;
    };
    if (!unchanged())
        return QByteArray();
    const QByteArray digest = contentHash(filePath, stop);
    return unchanged() && digest.size() == DigestBytes ? digest : QByteArray();
}

void UploadRecord::waitForPending()
{
    QByteArray text;
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_mutex);
        while (m_pending > 0 || m_writing > 0)
            m_idle.wait(&m_mutex);
        if (!m_dirty)
            return;
        text = takeTextLocked(&generation);
    }
    write(text, generation);
}

QByteArray UploadRecord::takeTextLocked(quint64 *generation)
{
    m_dirty = false;
    m_lastWrite.start();
    *generation = ++m_generation;
    return serialize(m_buckets);
}

void UploadRecord::write(const QByteArray &text, quint64 generation)
{
    QMutexLocker lock(&m_writeMutex);
    // A later state may have overtaken this one on the way here.
    if (generation <= m_writtenGeneration)
        return;
    m_writtenGeneration = generation;
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        logWebError(QStringLiteral("Could not write upload record: \"") + m_filePath + QLatin1Char('"'));
}

} // namespace Web
} // namespace Quelto
