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
            if (size < 0 || size > 9.0e15 || size != double(qint64(size)) || digest.size() != DigestBytes)
                continue;
            buckets[bucket.key()].insert(key.key(), Entry{qint64(size), digest});
        }
    }
    return buckets;
}

QByteArray UploadRecord::serialize(const Buckets &buckets)
{
    QJsonObject all;
    for (auto bucket = buckets.constBegin(); bucket != buckets.constEnd(); ++bucket) {
        QJsonObject keys;
        for (auto key = bucket->constBegin(); key != bucket->constEnd(); ++key)
            keys.insert(key.key(), QJsonObject{{QStringLiteral("size"), double(key->size)},
                                               {QStringLiteral("sha1"), QString::fromLatin1(key->digest.toHex())}});
        all.insert(bucket.key(), keys);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), FormatVersion}, {QStringLiteral("buckets"), all}})
        .toJson(QJsonDocument::Compact);
}

QByteArray UploadRecord::contentHash(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    return hash.result();
}

bool UploadRecord::holds(const QString &key, const QString &filePath, qint64 size) const
{
    Entry entry;
    {
        QMutexLocker lock(&m_mutex);
        entry = m_buckets.value(m_bucket).value(key);
    }
    if (entry.size != size)
        return false;
    const QByteArray digest = contentHash(filePath);
    return !digest.isEmpty() && digest == entry.digest;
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
                self->m_buckets[self->m_bucket].insert(key, Entry{size, digest});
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

QByteArray UploadRecord::digestIfUnchanged(const QString &filePath, qint64 size, const QDateTime &lastModified)
{
    const auto unchanged = [&] {
        const QFileInfo info(filePath);
        return info.isFile() && info.size() == size && info.lastModified() == lastModified;
    };
    if (!unchanged())
        return QByteArray();
    const QByteArray digest = contentHash(filePath);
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
