/*
 * Turns the web password into text that can be stored, and back again, under a 32-byte per-user
 * key. protect() picks a backend, fetches or creates its key, encrypts, and puts a marker in front
 * that names where the key lives. unprotect() follows that marker, not the backend chosen now, and
 * never creates a key. The cached keys, the backend choice and the record of an unavailable Secret
 * Service are process-wide; one mutex guards them, taken by the public methods before they call
 * the key helpers. Failure reaches the caller as an empty text.
 */
#include "settings/passwordprotector.h"

#include "settings/secretservicestore.h"

#include "logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSettings>
#include <QtEndian>

#include <unistd.h>

using Quelto::Logging::CLogger;

namespace {

// Both markers are part of the stored format and also enter the authentication tag. Changing
// either one makes the values already stored under it unreadable.
const QByteArray SecretServiceMarker = QByteArrayLiteral("gvsecret1:ss:");
const QByteArray KeyFileMarker = QByteArrayLiteral("gvsecret1:file:");
// The Secret Service store creates and accepts keys of this same length; decrypt() rejects any
// other.
const int KeySize = 32;
const int NonceSize = 16;
const int TagSize = 32;

const int DefaultSecretServiceTimeout = 500;

// Guards the variables below. It is not recursive, so code that holds it must not call a public
// method that locks; keyFilePath() takes no lock, which is why keyFileKey() can use it.
QMutex s_mutex;
CPasswordProtector::Backend s_backend = CPasswordProtector::BackendAutomatic;
QByteArray s_secretServiceKey;
// Empty means not loaded yet, so a failed read is tried again on the next call.
QByteArray s_keyFileKey;
// Set once the Secret Service was slow, refused or wanted a prompt: it is not asked again in
// this run, so that no save and no exit waits on it twice.
bool s_secretServiceUnavailable = false;
int s_secretServiceTimeout = DefaultSecretServiceTimeout;

void logWarning(const QString &text, const QList<QVariant> &arguments = QList<QVariant>())
{
    CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("GullyvaneApplication"), text, arguments);
}

// Each 32-bit number from the system generator supplies four bytes, lowest first. The j loop also
// stops at size: for 6 bytes the second number gives only two.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; i += 4) {
        const quint32 value = QRandomGenerator::system()->generate();
        for (int j = 0; j < 4 && i + j < size; ++j)
            bytes[i + j] = char((value >> (8 * j)) & 0xff);
    }
    return bytes;
}

QByteArray hmac(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// Gathers the differences of all bytes before answering, so the time taken does not show how many
// leading bytes of a tag were right. Only a length mismatch returns early.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// XORs the data with HMAC blocks over nonce and counter; running it again with the same key and
// nonce restores the input, so it serves both directions. For 40 bytes, counter 0 covers bytes 0
// to 31 and counter 1 the last 8. A nonce must not be reused under one key, or two texts would
// share a keystream.
QByteArray applyKeystream(const QByteArray &encryptionKey, const QByteArray &nonce, const QByteArray &data)
{
    QByteArray out = data;
    QByteArray counterBlock = nonce + QByteArray(4, '\0');
    int offset = 0;
    quint32 counter = 0;
    while (offset < out.size()) {
        // The counter fills the four bytes after the 16-byte nonce, in big-endian order so that
        // stored values do not depend on the machine.
        qToBigEndian(counter++, reinterpret_cast<uchar *>(counterBlock.data() + NonceSize));
        const QByteArray block = hmac(encryptionKey, counterBlock);
        for (int i = 0; i < block.size() && offset < out.size(); ++i, ++offset)
            out[offset] = char(out.at(offset) ^ block.at(i));
    }
    return out;
}

// Reads the key file, creating it when missing. Only a regular file of this user counts.
QByteArray keyFileKey(bool create)
{
    const QString path = CPasswordProtector::keyFilePath();
    QFileInfo info(path);
    // The link test stands on its own because exists() follows links and is false for one whose
    // target is missing.
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        logWarning(QStringLiteral("Refusing the settings key file, it is no regular file:"), {path});
        return QByteArray();
    }
    if (info.exists()) {
        if (info.ownerId() != ::getuid()) {
            logWarning(QStringLiteral("Refusing the settings key file of another user:"), {path});
            return QByteArray();
        }
        QFile file(path);
        const QFileDevice::Permissions tooWide = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Narrows an existing file to its owner before the key is read; a file at 0644 becomes
        // 0600.
        if (file.permissions() & tooWide)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.open(QIODevice::ReadOnly)) {
            // Asks for one byte more than a key has, so an overlong file yields 33 bytes and fails
            // the size check instead of passing as a cut-off key.
            const QByteArray key = file.read(KeySize + 1);
            if (key.size() == KeySize)
                return key;
        }
        if (!create)
            return QByteArray();
        // A damaged key file decrypts nothing; replace it.
        QFile::remove(path);
    }
    if (!create)
        return QByteArray();

    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(path);
    // NewOnly: never write into a file someone else put there a moment ago.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Another instance may have created it just now.
        QFile existing(path);
        // Takes the other instance's key, so that both encrypt with the same one. A file not yet
        // fully written reads short and gives no key.
        if (existing.open(QIODevice::ReadOnly)) {
            const QByteArray key = existing.read(KeySize + 1);
            if (key.size() == KeySize)
                return key;
        }
        logWarning(QStringLiteral("Could not create the settings key file:"), {path});
        return QByteArray();
    }
    // Comes before the write, so the key bytes enter a file already limited to its owner.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray key = randomBytes(KeySize);
    // The key is returned only once it has been written and flushed; otherwise a password could be
    // encrypted with a key that no later run can find. A partial file is removed.
    if (file.write(key) != KeySize || !file.flush()) {
        file.close();
        QFile::remove(path);
        logWarning(QStringLiteral("Could not write the settings key file:"), {path});
        return QByteArray();
    }
    file.close();
    return key;
}

// An explicit choice wins over the environment variable. With BackendAutomatic, any value other
// than "file", or none, leads to the Secret Service.
CPasswordProtector::Backend effectiveBackend(CPasswordProtector::Backend chosen)
{
    if (chosen != CPasswordProtector::BackendAutomatic)
        return chosen;
    const QByteArray fromEnvironment = qgetenv("GV_SECRET_BACKEND").toLower();
    if (fromEnvironment == "file")
        return CPasswordProtector::BackendKeyFile;
    // Whether a service is there is found out by the first call for its key.
    return CPasswordProtector::BackendSecretService;
}

// Caller holds s_mutex.
QByteArray secretServiceKey(bool create)
{
    // Once the service is marked unavailable this returns the still empty key at once, and
    // protect() takes that as the sign to fall back.
    if (!s_secretServiceKey.isEmpty() || s_secretServiceUnavailable)
        return s_secretServiceKey;
    if (!SecretServiceStore::isAvailable()) {
        s_secretServiceUnavailable = true;
        return QByteArray();
    }
    const SecretServiceStore::Result result = SecretServiceStore::key(create, s_secretServiceTimeout);
    switch (result.status) {
    case SecretServiceStore::Result::Found:
        s_secretServiceKey = result.key;
        break;
    // Not marked as unavailable: the service answered and merely has no key, so a later call with
    // create set can still make one.
    case SecretServiceStore::Result::NotStored:
        break;
    case SecretServiceStore::Result::Unavailable:
        s_secretServiceUnavailable = true;
        logWarning(QStringLiteral("Secret Service not used in this run, the key file serves instead:"),
                   {result.reason});
        break;
    }
    return s_secretServiceKey;
}

// Caller holds s_mutex.
QByteArray keyFor(CPasswordProtector::Backend backend, bool create)
{
    if (backend == CPasswordProtector::BackendSecretService)
        return secretServiceKey(create);
    if (s_keyFileKey.isEmpty())
        s_keyFileKey = keyFileKey(create);
    return s_keyFileKey;
}

} // namespace

// Affects later protect() calls only. Values already stored stay tied to the backend in their
// marker, and cached keys are kept.
void CPasswordProtector::setBackend(Backend backend)
{
    QMutexLocker locker(&s_mutex);
    s_backend = backend;
}

CPasswordProtector::Backend CPasswordProtector::backend()
{
    QMutexLocker locker(&s_mutex);
    return s_backend;
}

// The flag has to be reset along with the keys; otherwise secretServiceKey() would go on returning
// an empty key without asking.
void CPasswordProtector::clearCachedKeys()
{
    QMutexLocker locker(&s_mutex);
    s_secretServiceKey.clear();
    s_keyFileKey.clear();
    s_secretServiceUnavailable = false;
}

// Negative values select the default as well as 0 does: 200 stays 200, while 0 and -1 give 500.
void CPasswordProtector::setSecretServiceTimeout(int milliseconds)
{
    QMutexLocker locker(&s_mutex);
    s_secretServiceTimeout = milliseconds > 0 ? milliseconds : DefaultSecretServiceTimeout;
}

bool CPasswordProtector::isProtected(const QString &stored)
{
    return stored.startsWith(QLatin1String(SecretServiceMarker)) || stored.startsWith(QLatin1String(KeyFileMarker));
}

// QSettings serves only to find the settings file's location. The key goes into a folder beside
// that file, named after it without its last suffix: Gullyvane.conf leads to
// Gullyvane/settings.key.
QString CPasswordProtector::keyFilePath()
{
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelto"),
                          QStringLiteral("Gullyvane"));
    const QFileInfo settingsFile(store.fileName());
    return settingsFile.absolutePath() + QLatin1Char('/') + settingsFile.completeBaseName() +
           QStringLiteral("/settings.key");
}

// Derives separate keys for encryption and authentication from the one stored key. The tag covers
// marker, nonce and ciphertext, so a change to any of them is noticed. A 10-byte password gives 16
// + 10 + 32 = 58 bytes.
QByteArray CPasswordProtector::encrypt(const QByteArray &key, const QByteArray &marker, const QByteArray &plain)
{
    const QByteArray nonce = randomBytes(NonceSize);
    const QByteArray cipher = applyKeystream(hmac(key, QByteArrayLiteral("gv-encrypt")), nonce, plain);
    const QByteArray tag = hmac(hmac(key, QByteArrayLiteral("gv-authenticate")), marker + nonce + cipher);
    return nonce + cipher + tag;
}

QByteArray CPasswordProtector::decrypt(const QByteArray &key, const QByteArray &marker, const QByteArray &sealed,
                                       bool *ok)
{
    *ok = false;
    // An empty key, which is how the helpers report failure, ends here too. At least 48 bytes are
    // needed; exactly 48 means an empty ciphertext.
    if (key.size() != KeySize || sealed.size() < NonceSize + TagSize)
        return QByteArray();
    const QByteArray nonce = sealed.left(NonceSize);
    const QByteArray cipher = sealed.mid(NonceSize, sealed.size() - NonceSize - TagSize);
    const QByteArray tag = sealed.right(TagSize);
    const QByteArray expected = hmac(hmac(key, QByteArrayLiteral("gv-authenticate")), marker + nonce + cipher);
    // The tag is checked before anything is decrypted, so altered data or a wrong key never yields
    // garbage as a password.
    if (!equalInConstantTime(tag, expected))
        return QByteArray();
    *ok = true;
    return applyKeystream(hmac(key, QByteArrayLiteral("gv-encrypt")), nonce, cipher);
}

QString CPasswordProtector::protect(const QString &password)
{
    if (password.isEmpty())
        return QString();
    QMutexLocker locker(&s_mutex);
    Backend backend = effectiveBackend(s_backend);
    QByteArray key = keyFor(backend, true);
    // The fallback also applies when BackendSecretService was set explicitly. Changing backend
    // here matters, because the marker below is chosen from it.
    if (key.isEmpty() && backend == BackendSecretService) {
        // A Secret Service that is slow or refuses (locked, no keyring): the key file keeps the
        // password rather than losing it.
        backend = BackendKeyFile;
        key = keyFor(backend, true);
    }
    if (key.isEmpty()) {
        logWarning(QStringLiteral("No key to protect the web password; it is not stored"));
        return QString();
    }
    const QByteArray marker = backend == BackendSecretService ? SecretServiceMarker : KeyFileMarker;
    return QString::fromLatin1(marker + encrypt(key, marker, password.toUtf8()).toBase64());
}

QString CPasswordProtector::unprotect(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    const QByteArray text = stored.toLatin1();
    const bool secretService = text.startsWith(SecretServiceMarker);
    const bool keyFile = text.startsWith(KeyFileMarker);
    // Unmarked text takes no key and no lock. A colon without a known marker, as in an unknown
    // format, gives an empty text.
    if (!secretService && !keyFile) {
        // The earlier form: Base64 of the UTF-8 bytes.
        if (stored.contains(QLatin1Char(':')))
            return QString();
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return QString();
        QByteArray bytes = *decoded;
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        return QString::fromUtf8(bytes);
    }
    const QByteArray marker = secretService ? SecretServiceMarker : KeyFileMarker;
    const auto sealed =
        QByteArray::fromBase64Encoding(text.mid(marker.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed)
        return QString();
    QMutexLocker locker(&s_mutex);
    // Passes false for create: a new key could not open an existing value.
    const QByteArray key = keyFor(secretService ? BackendSecretService : BackendKeyFile, false);
    bool ok = false;
    // A missing key also arrives here, as an empty one, and ends in the same warning as a failed
    // tag.
    const QByteArray plain = decrypt(key, marker, *sealed, &ok);
    if (!ok) {
        logWarning(QStringLiteral("The stored web password could not be decrypted"));
        return QString();
    }
    return QString::fromUtf8(plain);
}
