#pragma once

#include <QString>

// Full and read-only disks for the suites, as the kernel makes them: small tmpfs volumes mounted in
// a mount namespace of the test process's own, so that nothing outside the process sees them.
namespace GvTest {

// Moves the process into a mount namespace of its own (inside a user namespace of its own when it is
// not root). Call before the process starts any thread, that is before the application and before
// GStreamer: threads made later share the namespace, those made earlier would not. False, with the
// reason in error, when the kernel does not allow it.
bool enterPrivateMountNamespace(QString *error);

// Mounts an empty tmpfs of that many bytes at path (made if missing) in the private namespace;
// false with the reason in error.
bool mountSmallVolume(const QString &path, qint64 bytes, QString *error);
// Makes the volume at path read-only (writes fail with "Read-only file system"), or writable again.
bool setVolumeReadOnly(const QString &path, bool readOnly, QString *error);
// Unmounts the volume at path; what was written on it is gone.
bool unmountVolume(const QString &path, QString *error);

} // namespace GvTest
