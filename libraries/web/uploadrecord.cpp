#include "uploadrecord.h"

#include "weblog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace Quelto {
namespace Web {

namespace {

const int FormatVersion = 1;
// Far beyond any project's record; a larger file is no record of ours.
const qint64 MaxRecordBytes = 64 * 1024 * 1024;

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
            const QByteArray sha256 =
                QByteArray::fromHex(fields.value(QStringLiteral("sha256")).toString().toLatin1());
            // A digest of another length or a size that is no byte count names no content.
            if (size < 0 || size > 9.0e15 || size != double(qint64(size)) || sha256.size() != 32)
                continue;
            buckets[bucket.key()].insert(key.key(), Entry{qint64(size), sha256});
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
                                               {QStringLiteral("sha256"), QString::fromLatin1(key->sha256.toHex())}});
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
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    return hash.result();
}

bool UploadRecord::holds(const QString &key, const QString &filePath, qint64 size) const
{
    const auto bucket = m_buckets.constFind(m_bucket);
    if (bucket == m_buckets.constEnd())
        return false;
    const auto entry = bucket->constFind(key);
    if (entry == bucket->constEnd() || entry->size != size)
        return false;
    const QByteArray sha256 = contentHash(filePath);
    return !sha256.isEmpty() && sha256 == entry->sha256;
}

bool UploadRecord::remember(const QString &key, qint64 size, const QByteArray &sha256)
{
    if (m_filePath.isEmpty() || sha256.size() != 32)
        return false;
    m_buckets[m_bucket].insert(key, Entry{size, sha256});
    return save();
}

bool UploadRecord::save() const
{
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        logWebError(QStringLiteral("Could not write upload record: \"") + m_filePath + QLatin1Char('"'));
        return false;
    }
    const QByteArray text = serialize(m_buckets);
    if (file.write(text) != text.size() || !file.commit()) {
        logWebError(QStringLiteral("Could not write upload record: \"") + m_filePath + QLatin1Char('"'));
        return false;
    }
    return true;
}

} // namespace Web
} // namespace Quelto
