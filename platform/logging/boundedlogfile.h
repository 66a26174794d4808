#pragma once

#include "qzlogging_global.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

namespace Quelto {
namespace Logging {

// A log file that cannot fill the disk. Appends to the file at its path; once it holds the maximum
// size it becomes "<path>.1" (the one before is dropped) and a new file starts, so the newest part is
// kept. It never takes its disk below a reserve of free space: with less room it stops writing (one
// note says so) and goes on when room is back.
// Not synchronised: one caller at a time.
class QZLOGGING_EXPORT CBoundedLogFile
{
public:
    static constexpr qint64 DefaultFreeSpaceReserve = 64 * 1024 * 1024;
    // Free space is looked at again after this many bytes written, at every new file, and while
    // stopped after this many bytes not written or a few seconds.
    static constexpr qint64 FreeSpaceCheckInterval = 1024 * 1024;

    explicit CBoundedLogFile(qint64 maximumFileSize, qint64 freeSpaceReserve = DefaultFreeSpaceReserve);
    ~CBoundedLogFile();
    CBoundedLogFile(const CBoundedLogFile &) = delete;
    CBoundedLogFile &operator=(const CBoundedLogFile &) = delete;

    // Appends to the file at path; a file already at the maximum is put aside first.
    bool open(const QString &path);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.isOpen() ? m_file.fileName() : QString(); }

    void setMaximumFileSize(qint64 bytes);
    qint64 maximumFileSize() const { return m_maximumFileSize; }

    // Whole lines, so that a new file starts at the beginning of a line.
    void write(const QByteArray &lines);
    // True while it writes nothing for want of free space.
    bool isStopped() const { return m_stopped; }

    // The bytes free for an unprivileged writer on the file system of path, -1 when unknown.
    static qint64 freeSpace(const QString &path);

private:
    bool openFile(QIODevice::OpenMode extra);
    void startNewFile();
    // Looks at the free space; false when the next bytes would take the disk below the reserve.
    bool roomFor(qint64 bytes);
    void stop();

    QFile m_file;
    qint64 m_maximumFileSize;
    qint64 m_freeSpaceReserve;
    qint64 m_size = 0;
    // What may still be written before free space is looked at again.
    qint64 m_budget = 0;
    bool m_stopped = false;
    qint64 m_notWritten = 0; // since it stopped
    qint64 m_sinceCheck = 0; // not written since free space was last looked at
    QElapsedTimer m_stoppedFor;
};

} // namespace Logging
} // namespace Quelto
