#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Seams of the file-system helpers for tests.
namespace FileSystemHelpersPrivate {

struct VolumeInfo
{
    QString key;            // root path followed by the device name
    qint64 bytesAvailable = 0;
};

// The volume that holds path (the path need not exist).
using VolumeLookup = std::function<VolumeInfo(const QString &path)>;

VolumeInfo volumeOf(const QString &path);

bool hasEnoughFreeSpace(const QStringList &sourceFiles, const QStringList &destinationFiles,
                        const QStringList &overwrittenFiles, const VolumeLookup &lookup);

} // namespace FileSystemHelpersPrivate
