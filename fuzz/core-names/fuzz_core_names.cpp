// Feeds outside text to the name helpers and the stored-password reader. A sanitized name must
// always stay one element inside its folder; nothing may crash.
#include "files/filesystemhelpers.h"
#include "settings/passwordprotector.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString text = QString::fromUtf8(bytes);
    const QString root = QStringLiteral("/srv/root/");

    for (const QString &name : {sanitizeFileName(text), sanitizeDirectoryName(text), sanitizeFileName(fileNameFromUrl(text))}) {
        if (name.isEmpty())
            continue;
        QString plain = name;
        if (plain.endsWith(QLatin1Char('/')))
            plain.chop(1);
        const QString clean = QDir::cleanPath(buildFilePath(root, plain));
        if (!clean.startsWith(root) || clean.size() <= root.size() || clean.mid(root.size()).contains(QLatin1Char('/')))
            std::abort();
    }

    const QString relative = relativePath(text, QStringLiteral("/srv/root"));
    if (!relative.isEmpty() && !text.startsWith(QStringLiteral("/srv/root/")))
        std::abort();

    // Stored-password forms: the earlier Base64 one and the marked ones; the key file is never
    // created by a read.
    CPasswordProtector::setBackend(CPasswordProtector::BackendKeyFile);
    CPasswordProtector::unprotect(text);
    CPasswordProtector::unprotect(QStringLiteral("gvsecret1:file:") + QString::fromLatin1(bytes.toBase64()));
    bool ok = false;
    CPasswordProtector::decrypt(QByteArray(32, 'k'), QByteArrayLiteral("gvsecret1:file:"), bytes, &ok);
    return 0;
}
