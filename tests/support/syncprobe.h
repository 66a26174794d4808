#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace GvTest {

// Watches, in this process, what makes a file durable: every fdatasync and fsync (by the file's
// inode) and every rename (with the inode it moved), from any library of the process. A program
// linking GvSyncProbe exports its own fdatasync, fsync and rename, which record and then call the C
// library's.
struct FileEvent
{
    enum Kind { Sync, Rename };
    Kind kind = Sync;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray from;
    QByteArray to;
};

QList<FileEvent> fileEvents();
void clearFileEvents();
// True when the file now at path got its name by a rename and its data had been synced before that.
bool syncedBeforeRename(const QString &path);

} // namespace GvTest
