#pragma once

#include <QString>

// The multimedia log file: GStreamer's own debug output, written through a writer of ours that
// hides the user name and password of stream addresses (rtsp://user:password@host/...), which
// GStreamer prints at its detailed levels.
namespace GvGStreamerDebugLog {

// The text with the user-information part of every URL replaced by "***".
QString withoutUrlCredentials(const QString &text);

// Replaces GStreamer's default writer with the masking one, writing to the file that
// GST_DEBUG_FILE names (the console when it is unset). Call after GStreamer is initialised.
void install();

} // namespace GvGStreamerDebugLog
