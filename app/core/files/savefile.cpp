#include "savefile.h"

#include <QSaveFile>

#include <sys/uio.h>

#include <cerrno>
#include <climits>

namespace {

// Every part in as few calls as the system allows; the file device's own buffer stays empty.
bool writeParts(int fd, const QVector<QByteArray> &parts)
{
    QVector<iovec> pending;
    pending.reserve(parts.size());
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            pending.append({const_cast<char *>(part.constData()), size_t(part.size())});
    }
    iovec *next = pending.data();
    int left = pending.size();
    while (left > 0) {
        const ssize_t written = ::writev(fd, next, qMin(left, IOV_MAX));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A short write leaves the rest of a part, or of the following ones, for the next call.
        size_t done = size_t(written);
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char *>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

} // namespace

bool writeFileReplacing(const QString &path, const QByteArray &data)
{
    return writeFileReplacing(path, QVector<QByteArray>{data});
}

bool writeFileReplacing(const QString &path, const QVector<QByteArray> &parts)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    qint64 size = 0;
    for (const QByteArray &part : parts)
        size += part.size();
    if (!writeParts(file.handle(), parts) || file.size() != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
