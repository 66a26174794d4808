#pragma once

#include "gallerymodel.h"
#include "surveyproject.h"
#include "testsupport.h"

#include <gst/gst.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

// What the gallery suites share: a provider whose items the test sets, project records and media
// files made on the spot.
namespace GalleryTesting {

// A provider of named items with partitions (model ids) of the sizes the test gives.
class FakeProvider : public CAbstractGalleryModelDataProvider
{
public:
    QVector<QStringList> partitions{QStringList()};

    int count(int modelId) const override { return partitions.value(qMax(0, modelId)).size(); }
    QUrl fileUrl(int modelId, int index) const override
    {
        return QUrl::fromLocalFile(QStringLiteral("/media/") + fileName(modelId, index));
    }
    QString fileName(int modelId, int index) const override { return partitions.value(qMax(0, modelId)).value(index); }
    GalleryTypes::FileType fileType(int modelId, int index) const override
    {
        return fileName(modelId, index).endsWith(QLatin1String(".mp4")) ? GalleryTypes::FileTypeVideo
                                                                         : GalleryTypes::FileTypePhoto;
    }
    GalleryTypes::FileState fileState(int, int) const override { return GalleryTypes::FileStateStoredLocally; }

    void reset(const QStringList &items)
    {
        beginResetModels();
        partitions = {items};
        endResetModels();
    }
    void insert(const QString &item)
    {
        beginInsertRow(partitions[0].size());
        partitions[0].append(item);
        endInsertRows();
    }
    void remove(int row)
    {
        beginRemoveRow(row);
        partitions[0].removeAt(row);
        endRemoveRows();
    }
};

inline SurveyPtr survey(const QString &manholeName, const QStringList &photos, const QStringList &videos,
                        const QString &operatorName = QString(), const QDateTime &date = QDateTime())
{
    QVector<SurveyPhotoPtr> photoRecords;
    for (const QString &photo : photos)
        photoRecords.append(std::make_shared<CSurveyPhoto>(QStringLiteral("Photos/") + photo, QString(), 0, 0, 0));
    QVector<SurveyVideoPtr> videoRecords;
    for (const QString &video : videos)
        videoRecords.append(std::make_shared<CSurveyVideo>(QStringLiteral("Videos/") + video, QString()));
    // A manhole survey (type 3) shows its manhole's name.
    return std::make_shared<CSurvey>(QUuid::createUuid(), photoRecords, videoRecords, manholeName, QString(), QString(),
                                     QString(), operatorName, QString(), date, 0.0, 3, 0);
}

inline SurveyProjectPtr project(const QString &name, const QVector<SurveyPtr> &surveys)
{
    return std::make_shared<CSurveyProject>(QUuid::createUuid(), surveys, name, QString(), QStringLiteral("en_US"),
                                            QDateTime::currentDateTimeUtc(), 0);
}

// A picture with a gradient and a mark in the top-left corner, so that scaling and cropping show.
inline QImage picture(int width, int height, QRgb colour = qRgb(40, 120, 200))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(colour));
    gradient.setColorAt(1, QColor(colour).darker(250));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 0, qMax(1, width / 8), qMax(1, height / 8)), Qt::white);
    return image;
}

inline bool writePicture(const QString &path, int width, int height, QRgb colour = qRgb(40, 120, 200))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return picture(width, height, colour).save(path, nullptr, 90);
}

// Whether this machine can encode and play H.264 in MP4.
inline bool canMakeVideos()
{
    for (const char *factory : {"x264enc", "mp4mux", "qtdemux", "avdec_h264", "videotestsrc"}) {
        GstElementFactory *found = gst_element_factory_find(factory);
        if (!found)
            return false;
        gst_object_unref(found);
    }
    return true;
}

// An H.264 MP4 of that many frames at 30 frames per second, a key frame every second (another
// encoder's elements may be given). GStreamer must be initialised.
inline bool writeVideo(const QString &path, int width, int height, int frames, const QString &pattern = QStringLiteral("smpte"),
                       const QString &encoder = QStringLiteral("x264enc speed-preset=ultrafast key-int-max=30 ! h264parse"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray launch = QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! video/x-raw,format=I420,width=%3,"
                                             "height=%4,framerate=30/1 ! %6 ! mp4mux ! filesink location=\"%5\"")
                                  .arg(frames)
                                  .arg(pattern)
                                  .arg(width)
                                  .arg(height)
                                  .arg(path, encoder)
                                  .toUtf8();
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(launch.constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    g_clear_error(&error);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done && QFileInfo(path).size() > 0;
}

// A recording cut off as a killed recorder or a full disk leaves it: the recorder's muxer settings
// (an index for the first fragment, then one-second fragments), frames at 30 per second with a key
// frame every second, and the muxer never told the end, so the index says one second. Of the
// frames given, those of the last, unfinished fragment are not in the file. GStreamer must be
// initialised.
inline bool writeCutRecording(const QString &path, int frames)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray launch = QStringLiteral("videotestsrc num-buffers=%1 pattern=ball ! video/x-raw,format=I420,width=320,"
                                             "height=240,framerate=30/1 ! x264enc speed-preset=ultrafast key-int-max=30 ! "
                                             "h264parse name=parse ! mp4mux fragment-duration=1000 "
                                             "fragment-mode=first-moov-then-finalise ! filesink buffer-mode=unbuffered location=\"%2\"")
                                  .arg(frames)
                                  .arg(path)
                                  .toUtf8();
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(launch.constData(), &error);
    g_clear_error(&error);
    if (!pipeline)
        return false;
    // The end of stream never reaches the muxer, so it never completes the file.
    GstElement *parse = gst_bin_get_by_name(GST_BIN(pipeline), "parse");
    GstPad *parsed = gst_element_get_static_pad(parse, "src");
    gst_pad_add_probe(
        parsed, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad *, GstPadProbeInfo *info, gpointer) {
            return GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(parsed);
    gst_object_unref(parse);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Every whole fragment is in the file once the one before the last is.
    const QByteArray fragment("moof");
    const int wholeFragments = (frames - 1) / 30 - 1;
    const bool written = GvTest::waitUntil(
        [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll().count(fragment) >= wholeFragments;
        },
        60000);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return written;
}

} // namespace GalleryTesting
