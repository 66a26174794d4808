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

// Replaces GStreamer's default writer with the masking one, writing to the file that
// GST_DEBUG_FILE names (the console when it is unset): at maximumFileSize it becomes "<file>.1"
// and a new one starts, and it stops while its disk is nearly full (Quelto::Logging::CBoundedLogFile).
// Call after GStreamer is initialised; once per process.
void install(qint64 maximumFileSize = DefaultMaximumFileSize);

} // namespace GvGStreamerDebugLog
