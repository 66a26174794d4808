#pragma once

#include <QString>

// The multimedia log file: GStreamer's own debug output, written through a writer of ours that
// hides the user name and password of stream addresses (rtsp://user:password@host/...), which
// GStreamer prints at its detailed levels, and keeps the file bounded: at full detail GStreamer
// writes some megabytes a second.
namespace GvGStreamerDebugLog {

// Two files of this size at most, the newest part kept: some 35 s of live video at full detail.
constexpr qint64 DefaultMaximumFileSize = 100 * 1024 * 1024;

// The text with the user-information part of every URL replaced by "***".
QString withoutUrlCredentials(const QString &text);

// Every GStreamer message of this process at full detail ("*:6"), from the first one GStreamer's
// initialisation writes, goes to the masking writer and nowhere else: appended to the file at path
// (the console when path is empty), so the log of the run before is kept; at maximumFileSize the
// file becomes "<path>.1" and a new one starts, and it stops while its disk is nearly full
// (Quelto::Logging::CBoundedLogFile).
// Call before GStreamer is initialised, once per process. GST_DEBUG_FILE is not used: GStreamer
// would empty that file as it starts, and write to it through its own writer. The detail is not
// passed on in the environment either, so GStreamer's helper processes (the plug-in scanner) print
// nothing.
void start(const QString &path, qint64 maximumFileSize = DefaultMaximumFileSize);

} // namespace GvGStreamerDebugLog
