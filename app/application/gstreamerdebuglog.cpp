#include "gstreamerdebuglog.h"

#include <QByteArray>
#include <QRegularExpression>

#include <gst/gst.h>

#include <cstdio>

namespace GvGStreamerDebugLog {

namespace {

FILE *s_output = nullptr;

void maskingLogFunction(GstDebugCategory *category, GstDebugLevel level, const gchar *file, const gchar *function,
                        gint line, GObject *object, GstDebugMessage *message, gpointer userData)
{
    Q_UNUSED(object)
    Q_UNUSED(userData)
    if (level > gst_debug_category_get_threshold(category))
        return;
    const gchar *text = gst_debug_message_get(message);
    const QByteArray masked = withoutUrlCredentials(QString::fromUtf8(text ? text : "")).toUtf8();
    std::fprintf(s_output ? s_output : stderr, "%" GST_TIME_FORMAT " %5s %20s %s:%d:%s: %s\n",
                 GST_TIME_ARGS(gst_util_get_timestamp()), gst_debug_level_get_name(level),
                 gst_debug_category_get_name(category), file, line, function, masked.constData());
    std::fflush(s_output ? s_output : stderr);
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

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const QByteArray path = qgetenv("GST_DEBUG_FILE");
    if (!path.isEmpty())
        s_output = std::fopen(path.constData(), "w");
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(maskingLogFunction, nullptr, nullptr);
}

} // namespace GvGStreamerDebugLog
