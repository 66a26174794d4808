#pragma once

#include <QFile>
#include <QString>

namespace Quelto {
namespace Transfer {

// A file that takes the place of its target only once it is whole and on the disk. The bytes go to a
// new file beside the target, created as any new file (the umask decides its mode) and written without
// a buffer, so that every failed write is seen where it happens. commit() checks the size, syncs the
// data, and renames the file over the target in one step; the target is never removed first. Until
// then, and whenever a step fails, the target keeps its old bytes and the new file is removed.
//
// Without a temporary name the file has no name until commit (an unnamed file of the target's folder
// where the file system allows it), so an interrupted program leaves nothing behind; with one it is
// visible under target + temporarySuffix while it is written.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &target, const QString &temporarySuffix = QString());
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the new file (a stale one under the temporary name goes first); false: errorString().
    bool open();
    bool isOpen() const { return m_file.isOpen(); }
    // All of the bytes or false (a full disk, a file size limit): nothing is retried.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Empties the file, to start it over.
    bool restart();
    // Bytes written since the start.
    qint64 size() const { return m_written; }
    // The open file, to be changed in place before the commit (seek, read, write).
    QFile &file() { return m_file; }

    // Puts the file in the target's place: its size must be expectedSize (unless that is negative);
    // the data is synced, the file closed and renamed over the target. False, with the new file gone
    // and the target untouched, when any step fails.
    bool commit(qint64 expectedSize = -1);
    // Gives the new file up; the target stays as it was.
    void discard();

    QString target() const { return m_target; }
    QString errorString() const { return m_error; }

private:
    bool openUnnamed();
    bool openNamed(const QString &path);
    bool fail(const QString &what, int error);
    bool failWith(const QString &what, const QString &detail);
    // Gives the unnamed file a name beside the target.
    bool linkUnnamed(QString *linkedPath);

    QString m_target;
    QString m_suffix;
    QString m_temporaryPath; // empty while the file has no name
    QFile m_file;
    QString m_error;
    qint64 m_written = 0;
};

} // namespace Transfer
} // namespace Quelto
