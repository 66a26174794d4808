#include "gstreamerdebuglog.h"

#include "boundedlogfile.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <gst/gst.h>

#include <cstdio>
#include <cstring>

using Quelto::Logging::CBoundedLogFile;

namespace GvGStreamerDebugLog {

namespace {

// Never destroyed: GStreamer's threads may log until the process ends.
QBasicMutex s_mutex;
// Null when the lines go to the console.
CBoundedLogFile *s_file = nullptr;

// The line as GStreamer's default writer has it, without colours, and with no credentials of addresses.
void boundedLogFunction(GstDebugCategory *category, GstDebugLevel level, const gchar *file, const gchar *function,
                        gint line, GObject *object, GstDebugMessage *message, gpointer userData)
{
    Q_UNUSED(userData)
    if (level > gst_debug_category_get_threshold(category))
        return;
    gchar *text = gst_debug_log_get_line(category, level, file, function, line, object, message);
    if (!text)
        return;
    QByteArray output(text);
    g_free(text);
    // Most lines hold no address at all; only those go through the pattern.
    if (output.contains("://") && output.contains('@'))
        output = withoutUrlCredentials(QString::fromUtf8(output)).toUtf8();

    QMutexLocker lock(&s_mutex);
    if (s_file) {
        s_file->write(output);
    } else {
        std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stderr);
        std::fflush(stderr);
    }
}

} // namespace

QString withoutUrlCredentials(const QString &text)
{
    // scheme://userinfo@ where userinfo has no "/", "@" or white space.
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/@\\s]+@"));
    QString result = text;
    result.replace(userInfo, QStringLiteral("\\1***@"));
    return result;
}

void start(const QString &path, qint64 maximumFileSize)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    if (!path.isEmpty()) {
        auto *file = new CBoundedLogFile(maximumFileSize);
        if (file->open(path)) {
            QMutexLocker lock(&s_mutex);
            s_file = file;
        } else {
            delete file;
        }
    }
    // Removed before gst_init, GStreamer's default writer is never added, and GST_DEBUG_FILE never
    // opened; ours is in place before the detail is raised, so it has every line.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(boundedLogFunction, nullptr, nullptr);
    gst_debug_set_threshold_from_string("*:6", FALSE);
}

} // namespace GvGStreamerDebugLog
