#pragma once

#include <QByteArray>
#include <QString>

// Protects the stored web password. The password's UTF-8 bytes are encrypted with a random
// per-user key (HMAC-SHA256 keystream with a random nonce, authenticated with an HMAC-SHA256
// tag). The key lives in the desktop's Secret Service where a session offers one, otherwise
// in a file only the user can read (0600) in the program's configuration folder. A Secret Service
// that does not answer within half a second, refuses, or has no unlocked keyring is not asked
// again in the run; the key file serves instead.
// A protected value starts with a marker that names where its key lives:
//   "gvsecret1:ss:"   key in the Secret Service
//   "gvsecret1:file:" key in the key file
// followed by Base64 of nonce, ciphertext and tag. Base64 has no ':', so the earlier plain
// Base64 form is told apart by the missing marker.
class CPasswordProtector
{
public:
    enum Backend {
        BackendAutomatic,     // Secret Service when the session bus offers it, else the key file
        BackendSecretService,
        BackendKeyFile,
    };

    // Process-wide choice; BackendAutomatic reads GV_SECRET_BACKEND ("secretservice" or "file") first.
    static void setBackend(Backend backend);
    static Backend backend();

    // The text to store: empty for an empty password; empty as well when no key can be had
    // (the password is then not kept rather than kept in the clear).
    static QString protect(const QString &password);
    // The password from a stored text: a marked value is decrypted; an unmarked one is the
    // earlier Base64 form (text ends at the first NUL). Anything undecodable gives an empty text.
    static QString unprotect(const QString &stored);

    // Where the key file lives (in the settings' folder of the user's configuration).
    static QString keyFilePath();

    // True for a value in the protected form (marked), readable or not.
    static bool isProtected(const QString &stored);

    // For tests: forget the keys read so far and whether the Secret Service served.
    static void clearCachedKeys();
    // For tests: how long a call to the Secret Service may take (0: the default, half a second).
    static void setSecretServiceTimeout(int milliseconds);

    static QByteArray encrypt(const QByteArray &key, const QByteArray &marker, const QByteArray &plain);
    // Empty when the tag does not match or the data are malformed; ok tells the two apart.
    static QByteArray decrypt(const QByteArray &key, const QByteArray &marker, const QByteArray &sealed, bool *ok);

    CPasswordProtector() = delete;
};
