// The length repair of cut-off fragmented MP4 recordings, on files built atom by atom: which
// fields it writes and to what, what counts as a whole fragment, and what it leaves alone.
#include "mp4recordingrepair.h"
#include "mp4atoms.h"
#include "mp4videoorientationpatcher.h"
#include "testsupport.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using Ryn::Multimedia::CMP4RecordingRepair;
using Ryn::Multimedia::CMP4VideoOrientationPatcher;

namespace {

using GvTest::atom;
using GvTest::be32;
using GvTest::be64;

QByteArray fullAtom(const char *type, int version, quint32 flags, const QByteArray &payload)
{
    return atom(type, be32((quint32(version) << 24) | flags) + payload);
}

QByteArray number(int version, quint64 value)
{
    return version == 1 ? be64(value) : be32(quint32(value));
}

struct TrackSpec
{
    quint32 id;
    quint32 timescale;
    int samplesPerFragment;
    quint32 sampleDuration;
};

} // namespace

Q_DECLARE_METATYPE(TrackSpec)

namespace {

// How the fragments tell their times.
enum FragmentStyle {
    // As the recorder's muxer writes them: base data offset, decode time, per-sample durations.
    RecorderStyle,
    // Durations and sizes from the fragment header's defaults, no decode time.
    HeaderDefaults,
    // Durations and sizes from the track's defaults in "trex", no decode time.
    TrackDefaults,
};

// Where the muxer was in completing the file when it was cut off.
enum Finalising {
    NotFinalised,
    // The first index is renamed; the first "mdat" still has its own size.
    IndexRenamed,
    // The first "mdat" spans up to the whole index, which is cut.
    WholeIndexCut,
    // The first "mdat" was made to span more than was written.
    SamplesSpanPastTheEnd,
};

// Where each duration field sits in a built file.
struct Layout
{
    QByteArray bytes;
    qint64 movieDuration = -1;
    qint64 fragmentDuration = -1;
    QVector<qint64> trackDurations;
    QVector<qint64> mediaDurations;
    QVector<qint64> editDurations;
};

QByteArray trackAtom(int version, const TrackSpec &track, quint64 movieLength, QVector<qint64> *offsets)
{
    const quint64 mediaLength = quint64(track.samplesPerFragment) * track.sampleDuration;
    const QByteArray times = version == 1 ? QByteArray(16, '\x01') : QByteArray(8, '\x01');
    const QByteArray tkhd = fullAtom("tkhd", version, 7,
                                     times + be32(track.id) + be32(0) + number(version, movieLength) +
                                         QByteArray(16, '\0') + QByteArray(36, '\x03') + be32(320 << 16) + be32(240 << 16));
    const QByteArray elst = fullAtom("elst", version, 0, be32(1) + number(version, movieLength) + number(version, 0) + be32(0x10000));
    const QByteArray mdhd = fullAtom("mdhd", version, 0, times + be32(track.timescale) + number(version, mediaLength) + be32(0x55c40000));
    const QByteArray stbl = atom("stbl", fullAtom("stsd", 0, 0, be32(0)) +
                                             fullAtom("stts", 0, 0, be32(1) + be32(quint32(track.samplesPerFragment)) + be32(track.sampleDuration)) +
                                             fullAtom("stsz", 0, 0, be32(4) + be32(quint32(track.samplesPerFragment))));
    const QByteArray minf = atom("minf", atom("dinf", QByteArray()) + stbl);
    const QByteArray mdia = atom("mdia", mdhd + fullAtom("hdlr", 0, 0, QByteArray(4, '\0') + "vide" + QByteArray(13, '\0')) + minf);
    const QByteArray edts = atom("edts", elst);
    const QByteArray trak = atom("trak", tkhd + edts + mdia);
    // Offsets within the trak atom; the caller adds where the trak starts.
    const int durationInTkhd = 8 + 4 + times.size() + 8;
    offsets[0] << 8 + durationInTkhd;
    offsets[1] << 8 + tkhd.size() + edts.size() + 8 + 8 + 4 + times.size() + 4;
    offsets[2] << 8 + tkhd.size() + 8 + 8 + 4 + 4;
    return trak;
}

// A recording: an index for the first fragment of every track, then that many further fragments
// per track, each a free atom, its samples and then its "moof", as the recorder's muxer lays them.
Layout recording(int version, FragmentStyle style, const QVector<TrackSpec> &tracks, int fragments, quint32 movieTimescale)
{
    Layout layout;
    layout.bytes = atom("ftyp", QByteArray("iso4") + be32(1) + "iso4mp41") + atom("free", QByteArray()) +
                   atom("mdat", QByteArray(64, '\xcd'));
    const TrackSpec &first = tracks.first();
    const quint64 movieLength = quint64(first.samplesPerFragment) * first.sampleDuration * movieTimescale / first.timescale;

    const QByteArray times = version == 1 ? QByteArray(16, '\x01') : QByteArray(8, '\x01');
    const QByteArray mvhd = fullAtom("mvhd", version, 0,
                                     times + be32(movieTimescale) + number(version, movieLength) + be32(0x10000) +
                                         QByteArray(2 + 10 + 36 + 24, '\0') + be32(3));
    QByteArray traks;
    QVector<qint64> offsets[3];
    QVector<int> trakStarts;
    QByteArray mvex = fullAtom("mehd", version, 0, number(version, movieLength));
    for (const TrackSpec &track : tracks) {
        trakStarts << traks.size();
        traks += trackAtom(version, track, movieLength, offsets);
        const bool trackDefaults = style == TrackDefaults;
        mvex += fullAtom("trex", 0, 0, be32(track.id) + be32(1) + be32(trackDefaults ? track.sampleDuration : 0) +
                                         be32(trackDefaults ? 4 : 0) + be32(0));
    }
    const qint64 moovStart = layout.bytes.size();
    const QByteArray moov = atom("moov", mvhd + traks + atom("mvex", mvex));
    layout.movieDuration = moovStart + 8 + 8 + 4 + times.size() + 4;
    layout.fragmentDuration = moovStart + 8 + mvhd.size() + traks.size() + 8 + 8 + 4;
    for (int t = 0; t < tracks.size(); ++t) {
        const qint64 trakStart = moovStart + 8 + mvhd.size() + trakStarts.at(t);
        layout.trackDurations << trakStart + offsets[0].at(t);
        layout.mediaDurations << trakStart + offsets[1].at(t);
        layout.editDurations << trakStart + offsets[2].at(t);
    }
    layout.bytes += moov;

    for (int f = 1; f <= fragments; ++f) {
        for (const TrackSpec &track : tracks) {
            const int count = track.samplesPerFragment;
            const quint64 decodeTime = quint64(f) * quint64(count) * track.sampleDuration;
            const qint64 base = layout.bytes.size();
            const QByteArray samples = atom("free", QByteArray()) + atom("mdat", QByteArray(4 * count, '\xab'));
            QByteArray traf;
            switch (style) {
            case RecorderStyle: {
                QByteArray entries;
                for (int i = 0; i < count; ++i)
                    entries += be32(track.sampleDuration) + be32(4) + be32(0x10000);
                traf = fullAtom("tfhd", 0, 0x01, be32(track.id) + be64(quint64(base))) +
                       fullAtom("tfdt", 1, 0, be64(decodeTime)) +
                       fullAtom("trun", 0, 0x701, be32(quint32(count)) + be32(16) + entries);
                break;
            }
            case HeaderDefaults:
                traf = fullAtom("tfhd", 0, 0x01 | 0x08 | 0x10, be32(track.id) + be64(quint64(base)) + be32(track.sampleDuration) + be32(4)) +
                       fullAtom("trun", 0, 0x01, be32(quint32(count)) + be32(16));
                break;
            case TrackDefaults:
                traf = fullAtom("tfhd", 0, 0x01, be32(track.id) + be64(quint64(base))) +
                       fullAtom("trun", 0, 0x01, be32(quint32(count)) + be32(16));
                break;
            }
            layout.bytes += samples + atom("moof", fullAtom("mfhd", 0, 0, be32(quint32(f))) + atom("traf", traf));
        }
    }
    return layout;
}

// One write of the muxer to its file.
struct MuxerWrite
{
    qint64 offset;
    QByteArray bytes;
};

struct WriteLog
{
    qint64 position = 0;
    QVector<MuxerWrite> writes;
};

void logBuffer(WriteLog &log, GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    log.writes.append({log.position, QByteArray(reinterpret_cast<const char *>(map.data), int(map.size))});
    log.position += qint64(map.size);
    gst_buffer_unmap(buffer, &map);
}

// What a file sink does with the muxer's output: each new byte segment is a seek, each buffer a write.
GstPadProbeReturn logWrite(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    WriteLog &log = *static_cast<WriteLog *>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment *segment = nullptr;
            gst_event_parse_segment(event, &segment);
            if (segment->format == GST_FORMAT_BYTES)
                log.position = qint64(segment->start);
        }
    } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        logBuffer(log, GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            logBuffer(log, gst_buffer_list_get(list, i));
    }
    return GST_PAD_PROBE_OK;
}

// Records five seconds as the recorder's muxer does (one-second fragments, completed at the end),
// write by write as a file sink would make them; true when the muxer completed the recording.
bool recordWithMuxer(WriteLog &log)
{
    GstElement *pipeline = gst_parse_launch(
        "videotestsrc num-buffers=150 pattern=ball ! video/x-raw,format=I420,width=320,height=240,framerate=30/1 ! "
        "x264enc speed-preset=ultrafast key-int-max=30 threads=1 ! h264parse ! "
        "mp4mux fragment-duration=1000 fragment-mode=first-moov-then-finalise ! fakesink name=file sync=false",
        nullptr);
    if (!pipeline)
        return false;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      logWrite, &log, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool completed = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return completed;
}

// The file after the muxer's first count writes. With a limit (a full disk), nothing lies past it;
// writes below it, in place, still reach the file.
QByteArray fileAfter(const QVector<MuxerWrite> &writes, int count, qint64 limit = -1)
{
    QByteArray file;
    for (int i = 0; i < count; ++i) {
        const MuxerWrite &write = writes.at(i);
        qint64 end = write.offset + write.bytes.size();
        if (limit >= 0)
            end = qMin(end, limit);
        if (end <= write.offset)
            continue;
        // The muxer never seeks past what it wrote.
        Q_ASSERT(write.offset <= file.size());
        if (file.size() < end)
            file.resize(int(end));
        file.replace(int(write.offset), int(end - write.offset), write.bytes.left(int(end - write.offset)));
    }
    return file;
}

// The length GStreamer's discoverer finds, in milliseconds; -1 when it cannot read the file.
qint64 discoveredMs(const QString &path)
{
    // A limit, not a wait: under load the first discovery of a process takes seconds.
    GstDiscoverer *discoverer = gst_discoverer_new(60 * GST_SECOND, nullptr);
    if (!discoverer)
        return -1;
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), nullptr);
    qint64 result = -1;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK)
        result = qint64(gst_discoverer_info_get_duration(info) / GST_MSECOND);
    if (info)
        gst_discoverer_info_unref(info);
    g_object_unref(discoverer);
    return result;
}

GstPadProbeReturn noteFrameEnd(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer))
        *static_cast<qint64 *>(data) =
            qMax(*static_cast<qint64 *>(data), qint64((GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer)) / GST_MSECOND));
    return GST_PAD_PROBE_OK;
}

// Plays the file to its end, decoded as fast as it goes: where the last picture ends, in
// milliseconds; -1 when it does not play to its end.
qint64 playedMs(const QString &path)
{
    const QByteArray launch = "uridecodebin uri=\"" + QUrl::fromLocalFile(path).toEncoded() +
                              "\" ! fakesink name=screen sync=false";
    GstElement *pipeline = gst_parse_launch(launch.constData(), nullptr);
    if (!pipeline)
        return -1;
    qint64 end = -1;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "screen");
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, noteFrameEnd, &end, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool toTheEnd = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return toTheEnd ? end : -1;
}

quint64 fieldAt(const QByteArray &bytes, qint64 offset, int version)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
    return version == 1 ? qFromBigEndian<quint64>(data) : qFromBigEndian<quint32>(data);
}

} // namespace

class tst_MP4RecordingRepair : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QVERIFY(m_dir.isValid()); }

    void repairsDurations_data();
    void repairsDurations();
    void leavesOtherFilesAlone_data();
    void leavesOtherFilesAlone();
    void leadingAtomsEndAtTheCut();
    void cutWhileTheMuxerCompletes_data();
    void cutWhileTheMuxerCompletes();

private:
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1.mp4").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    // The suite's clip as the muxer wrote it, and what is missing to record it.
    WriteLog m_clip;
    QByteArray m_missing;
    // The completed clip's length.
    qint64 m_fullMs = -1;
};

void tst_MP4RecordingRepair::initTestCase()
{
    gst_init(nullptr, nullptr);
    for (const char *factory : {"videotestsrc", "x264enc", "h264parse", "mp4mux", "qtdemux", "avdec_h264"}) {
        GstElementFactory *found = gst_element_factory_find(factory);
        if (!found)
            m_missing += QByteArray(factory) + ' ';
        else
            gst_object_unref(found);
    }
    if (!m_missing.isEmpty())
        return;
    QVERIFY(recordWithMuxer(m_clip));
    const QString completed = write(fileAfter(m_clip.writes, m_clip.writes.size()));
    QVERIFY(!completed.isEmpty());
    m_fullMs = discoveredMs(completed);
    QVERIFY(m_fullMs >= 4900);
}

void tst_MP4RecordingRepair::repairsDurations_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("style");
    QTest::addColumn<QVector<TrackSpec>>("tracks");
    QTest::addColumn<int>("fragments");
    QTest::addColumn<int>("cutBytes");
    QTest::addColumn<quint32>("movieTimescale");
    // Whole fragments that count, per track.
    QTest::addColumn<QVector<int>>("counted");
    QTest::addColumn<int>("finalise");

    const QVector<TrackSpec> video{{1, 3000, 15, 100}};
    const QVector<TrackSpec> videoAndSound{{1, 90000, 15, 3000}, {2, 48000, 10, 1024}};
    // The recorder's own layout: the last fragment's header is cut, so it does not count.
    QTest::newRow("cut in a fragment header") << 0 << int(RecorderStyle) << video << 5 << 40 << 3000u << QVector<int>{4}
                                              << int(NotFinalised);
    QTest::newRow("cut in the samples of the next fragment") << 0 << int(RecorderStyle) << video << 4 << 0 << 3000u
                                                             << QVector<int>{4} << int(NotFinalised);
    QTest::newRow("64-bit fields, sizes from the fragment header, two tracks")
        << 1 << int(HeaderDefaults) << videoAndSound << 3 << 10 << 1000u << QVector<int>{3, 2} << int(NotFinalised);
    QTest::newRow("sizes from the track defaults") << 0 << int(TrackDefaults) << video << 6 << 0 << 600u << QVector<int>{6}
                                                   << int(NotFinalised);
    // The muxer had begun to complete the file: its first "mdat" spans all, the whole index is cut.
    QTest::newRow("completing cut in the whole index") << 0 << int(RecorderStyle) << video << 3 << 0 << 3000u
                                                       << QVector<int>{3} << int(WholeIndexCut);
    QTest::newRow("completing cut before the whole index") << 0 << int(RecorderStyle) << video << 3 << 0 << 3000u
                                                           << QVector<int>{3} << int(SamplesSpanPastTheEnd);
    QTest::newRow("completing cut with the first index renamed") << 0 << int(RecorderStyle) << video << 3 << 0 << 3000u
                                                                 << QVector<int>{3} << int(IndexRenamed);
}

void tst_MP4RecordingRepair::repairsDurations()
{
    QFETCH(int, version);
    QFETCH(int, style);
    QFETCH(QVector<TrackSpec>, tracks);
    QFETCH(int, fragments);
    QFETCH(int, cutBytes);
    QFETCH(quint32, movieTimescale);
    QFETCH(QVector<int>, counted);
    QFETCH(int, finalise);

    Layout layout = recording(version, FragmentStyle(style), tracks, fragments, movieTimescale);
    if (QByteArray(QTest::currentDataTag()).contains("next fragment"))
        layout.bytes += atom("free", QByteArray()) + atom("mdat", QByteArray(400, '\xab')).left(100);
    QByteArray before = layout.bytes.left(layout.bytes.size() - cutBytes);
    const int mdatAt = before.indexOf("mdat") - 4;
    const QByteArray mdatSize = before.mid(mdatAt, 4);
    const int moovAt = before.indexOf("moov") - 4;
    // The muxer hides the first index while it completes the file.
    if (finalise != NotFinalised)
        before.replace(moovAt + 4, 4, "hoov");
    if (finalise == WholeIndexCut) {
        before.replace(mdatAt, 4, be32(quint32(before.size() - mdatAt)));
        before += atom("moov", QByteArray(300, '\x05')).left(60);
    } else if (finalise == SamplesSpanPastTheEnd) {
        before.replace(mdatAt, 4, be32(quint32(before.size() - mdatAt + 500)));
    }
    const QString path = write(before);
    QVERIFY(!path.isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    CMP4RecordingRepair repair(file);
    QCOMPARE(repair.run(), CMP4RecordingRepair::Repaired);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    QCOMPARE(after.size(), before.size());

    quint64 movieLength = 0;
    QVector<qint64> written;
    const int width = version == 1 ? 8 : 4;
    for (int t = 0; t < tracks.size(); ++t) {
        const TrackSpec &track = tracks.at(t);
        // The index's own fragment plus the whole ones after it.
        const quint64 mediaLength = quint64(1 + counted.at(t)) * quint64(track.samplesPerFragment) * track.sampleDuration;
        const quint64 trackLength = mediaLength * movieTimescale / track.timescale;
        movieLength = qMax(movieLength, trackLength);
        QCOMPARE(fieldAt(after, layout.mediaDurations.at(t), version), mediaLength);
        QCOMPARE(fieldAt(after, layout.trackDurations.at(t), version), trackLength);
        QCOMPARE(fieldAt(after, layout.editDurations.at(t), version), trackLength);
        written << layout.mediaDurations.at(t) << layout.trackDurations.at(t) << layout.editDurations.at(t);
    }
    QCOMPARE(fieldAt(after, layout.movieDuration, version), movieLength);
    QCOMPARE(fieldAt(after, layout.fragmentDuration, version), movieLength);
    QCOMPARE(repair.durationMs(), qint64(movieLength * 1000 / movieTimescale));
    written << layout.movieDuration << layout.fragmentDuration;
    // The first "mdat" has its own length again, the first index its name.
    QCOMPARE(after.mid(mdatAt, 4), mdatSize);
    QCOMPARE(after.mid(moovAt + 4, 4), QByteArray("moov"));
    if (finalise != NotFinalised)
        written << moovAt + 4;
    if (finalise == WholeIndexCut || finalise == SamplesSpanPastTheEnd)
        written << mdatAt;

    // Nothing but the duration fields changed.
    for (int i = 0; i < after.size(); ++i) {
        if (after.at(i) == before.at(i))
            continue;
        bool inField = false;
        for (qint64 field : qAsConst(written))
            inField = inField || (i >= field && i < field + width);
        QVERIFY2(inField, qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }

    // Once repaired, there is nothing left to do.
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    CMP4RecordingRepair again(file);
    QCOMPARE(again.run(), CMP4RecordingRepair::NothingToRepair);
    QCOMPARE(again.durationMs(), repair.durationMs());
}

void tst_MP4RecordingRepair::leavesOtherFilesAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");

    const QVector<TrackSpec> video{{1, 3000, 15, 100}};
    const QByteArray cut = recording(0, RecorderStyle, video, 3, 3000).bytes;
    const int moovAt = cut.indexOf("moov") - 4;
    const QByteArray ftyp = atom("ftyp", QByteArray("isom") + be32(0));

    QTest::newRow("finished recording, no fragment header")
        << QByteArray(ftyp + atom("moov", fullAtom("mvhd", 0, 0, QByteArray(96, '\0')))) << int(CMP4RecordingRepair::NothingToRepair);
    QTest::newRow("only the first fragment") << recording(0, RecorderStyle, video, 0, 3000).bytes
                                             << int(CMP4RecordingRepair::NothingToRepair);
    QTest::newRow("cut before the index was written") << cut.left(moovAt + 100) << int(CMP4RecordingRepair::NotRepairable);
    QTest::newRow("cut in the samples, no first index among them")
        << QByteArray(ftyp + atom("mdat", QByteArray(1000, '\xab')).left(500)) << int(CMP4RecordingRepair::NotRepairable);
    QTest::newRow("not an MP4") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << int(CMP4RecordingRepair::NotRepairable);
    QTest::newRow("empty") << QByteArray() << int(CMP4RecordingRepair::NotRepairable);
    QByteArray zeroTimescale = cut;
    zeroTimescale.replace(moovAt + 8 + 8 + 4 + 8, 4, be32(0));
    QTest::newRow("movie time scale 0") << zeroTimescale << int(CMP4RecordingRepair::NotRepairable);
    // Completing, with an index that cannot be read: neither the first "mdat" nor the index's name
    // is given back.
    QByteArray unreadable = cut;
    const int unreadableMdat = unreadable.indexOf("mdat") - 4;
    unreadable.replace(moovAt + 4, 4, "hoov");
    unreadable.replace(unreadableMdat, 4, be32(quint32(unreadable.size() - unreadableMdat)));
    const int mdhd = unreadable.indexOf("mdhd");
    unreadable.replace(mdhd + 4 + 4 + 8, 4, be32(0));
    QTest::newRow("completing, media time scale 0") << unreadable << int(CMP4RecordingRepair::NotRepairable);
    unreadable.replace(unreadableMdat, 4, cut.mid(unreadableMdat, 4));
    QTest::newRow("first index renamed, media time scale 0") << unreadable << int(CMP4RecordingRepair::NotRepairable);
    QByteArray wrongTrack = cut;
    const int tfhd = wrongTrack.lastIndexOf("tfhd");
    wrongTrack.replace(tfhd + 8, 4, be32(9));
    QTest::newRow("fragment of a track the index lacks, counted up to it")
        << wrongTrack << int(CMP4RecordingRepair::Repaired);
}

void tst_MP4RecordingRepair::leavesOtherFilesAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    CMP4RecordingRepair repair(file);
    QCOMPARE(int(repair.run()), expected);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    QCOMPARE(after.size(), bytes.size());
    if (expected != CMP4RecordingRepair::Repaired)
        QVERIFY(after == bytes);
}

void tst_MP4RecordingRepair::leadingAtomsEndAtTheCut()
{
    const QByteArray bytes = atom("ftyp", QByteArray(8, 'x')) + atom("mdat", QByteArray(20, 'y')) +
                             atom("moof", QByteArray(40, 'z')).left(30);
    const QString path = write(bytes);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVector<CMP4VideoOrientationPatcher::AtomInfo> atoms;
    QVERIFY(!CMP4VideoOrientationPatcher::findAtoms(file, 0, file.size(), atoms));
    QVERIFY(CMP4VideoOrientationPatcher::findLeadingAtoms(file, 0, file.size(), atoms));
    QCOMPARE(atoms.size(), 2);
    QCOMPARE(atoms.at(1).name, QByteArray("mdat"));
    QVERIFY(!CMP4VideoOrientationPatcher::findLeadingAtoms(file, 0, 4, atoms));
}

namespace {

// Where the disk filled, if it did.
enum DiskFull {
    DiskNotFull,
    // In the last picture, just before the whole index.
    DiskFullInTheLastPicture,
    // In the samples of the last fragment, before its "moof".
    DiskFullInTheLastFragment,
};

// What the repaired recording lacks of the whole.
enum Lacks {
    // The picture the muxer holds back to the end is listed only in the whole index.
    LacksTheLastPicture,
    LacksTheLastFragment,
    LacksNothing,
};

} // namespace

void tst_MP4RecordingRepair::cutWhileTheMuxerCompletes_data()
{
    // How many of the muxer's three completing writes reached the file: renaming the first index
    // "hoov", making the first "mdat" span the file, the whole index.
    QTest::addColumn<int>("completingWrites");
    // Of the whole index, how many bytes; -1 all.
    QTest::addColumn<int>("wholeIndexBytes");
    QTest::addColumn<int>("diskFull");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("lacks");

    const int repaired = CMP4RecordingRepair::Repaired;
    QTest::newRow("killed before the muxer completes") << 0 << -1 << int(DiskNotFull) << repaired
                                                        << int(LacksTheLastPicture);
    QTest::newRow("killed with the first index renamed") << 1 << -1 << int(DiskNotFull) << repaired
                                                          << int(LacksTheLastPicture);
    QTest::newRow("killed with the first mdat spanning the file") << 2 << -1 << int(DiskNotFull) << repaired
                                                                   << int(LacksTheLastPicture);
    QTest::newRow("killed in the header of the whole index") << 3 << 6 << int(DiskNotFull) << repaired
                                                              << int(LacksTheLastPicture);
    QTest::newRow("killed in the whole index") << 3 << 200 << int(DiskNotFull) << repaired << int(LacksTheLastPicture);
    QTest::newRow("completed") << 3 << -1 << int(DiskNotFull) << int(CMP4RecordingRepair::NothingToRepair)
                               << int(LacksNothing);
    // The disk filled; the muxer's writes in place went on or not.
    QTest::newRow("before the whole index, first index renamed")
        << 1 << -1 << int(DiskFullInTheLastPicture) << repaired << int(LacksTheLastPicture);
    QTest::newRow("before the whole index, first mdat spanning past the end")
        << 2 << -1 << int(DiskFullInTheLastPicture) << repaired << int(LacksTheLastPicture);
    QTest::newRow("before the whole index, all written that fits")
        << 3 << -1 << int(DiskFullInTheLastPicture) << repaired << int(LacksTheLastPicture);
    QTest::newRow("in the last fragment, first index renamed")
        << 1 << -1 << int(DiskFullInTheLastFragment) << repaired << int(LacksTheLastFragment);
    QTest::newRow("in the last fragment, first mdat spanning past the end")
        << 2 << -1 << int(DiskFullInTheLastFragment) << repaired << int(LacksTheLastFragment);
}

// Each state the muxer's completion can be cut in (a kill, a power loss, a full disk), built from
// the muxer's own writes of the suite's clip: the repair gives it the length of all its fragments
// and it plays to their end.
void tst_MP4RecordingRepair::cutWhileTheMuxerCompletes()
{
    QFETCH(int, completingWrites);
    QFETCH(int, wholeIndexBytes);
    QFETCH(int, diskFull);
    QFETCH(int, expected);
    QFETCH(int, lacks);
    if (!m_missing.isEmpty())
        QSKIP(m_missing.constData());

    // The muxer completes the file in three writes, as the repair expects.
    const QVector<MuxerWrite> &writes = m_clip.writes;
    QVERIFY(writes.size() > 10);
    const int completing = writes.size() - 3;
    const MuxerWrite &rename = writes.at(completing);
    const MuxerWrite &span = writes.at(completing + 1);
    const MuxerWrite &wholeIndex = writes.at(completing + 2);
    const QByteArray completed = fileAfter(writes, writes.size());
    QCOMPARE(rename.bytes, QByteArray("h"));
    QCOMPARE(completed.mid(int(rename.offset), 4), QByteArray("hoov"));
    QCOMPARE(span.bytes.size(), 16);
    QCOMPARE(span.bytes.mid(12, 4), QByteArray("mdat"));
    QCOMPARE(qFromBigEndian<quint32>(span.bytes.constData() + 8), quint32(wholeIndex.offset - span.offset - 8));
    QCOMPARE(wholeIndex.bytes.mid(4, 4), QByteArray("moov"));
    QCOMPARE(wholeIndex.offset + wholeIndex.bytes.size(), qint64(completed.size()));
    const qint64 fullMs = m_fullMs;

    QVector<MuxerWrite> done = writes.mid(0, completing + completingWrites);
    if (wholeIndexBytes >= 0)
        done.last().bytes.truncate(wholeIndexBytes);
    qint64 limit = -1;
    if (diskFull == DiskFullInTheLastPicture) {
        limit = wholeIndex.offset - 4;
    } else if (diskFull == DiskFullInTheLastFragment) {
        for (const MuxerWrite &write : writes) {
            if (write.bytes.mid(4, 4) == "moof")
                limit = write.offset - 100;
        }
    }
    const QByteArray before = fileAfter(done, done.size(), limit);
    const QString path = write(before);
    QVERIFY(!path.isEmpty());

    // A second and a bit after the start of each fragment of a second, with one picture.
    const qint64 pictureMs = 34;
    const qint64 wantedMs = fullMs - (lacks == LacksTheLastPicture ? pictureMs : lacks == LacksTheLastFragment ? 1000 : 0);
    // Before the repair, a player finds no index at all (asking the discoverer about such a file
    // sometimes waits for its limit), or one that tells the first fragment's length.
    if (expected == CMP4RecordingRepair::Repaired) {
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QVector<CMP4VideoOrientationPatcher::AtomInfo> atoms;
        QVERIFY(CMP4VideoOrientationPatcher::findLeadingAtoms(cut, 0, cut.size(), atoms));
        if (CMP4VideoOrientationPatcher::findAtomByName("moov", atoms, 0) >= 0)
            QVERIFY(discoveredMs(path) < wantedMs - 500);
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    CMP4RecordingRepair repair(file);
    QCOMPARE(int(repair.run()), expected);
    file.close();
    QCOMPARE(QFileInfo(path).size(), qint64(before.size()));
    const qint64 toldMs = discoveredMs(path);
    const qint64 playMs = playedMs(path);
    const QString figures = QStringLiteral("told %1 ms, played %2 ms, wanted %3 ms of %4 ms")
                                .arg(toldMs)
                                .arg(playMs)
                                .arg(wantedMs)
                                .arg(fullMs);
    QVERIFY2(qAbs(toldMs - wantedMs) <= pictureMs, qPrintable(figures));
    QVERIFY2(qAbs(playMs - toldMs) <= pictureMs, qPrintable(figures));
    if (expected == CMP4RecordingRepair::Repaired)
        QVERIFY2(qAbs(repair.durationMs() - toldMs) <= 1, qPrintable(figures));

    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    CMP4RecordingRepair again(file);
    QCOMPARE(again.run(), CMP4RecordingRepair::NothingToRepair);
}

QTEST_GUILESS_MAIN(tst_MP4RecordingRepair)
#include "tst_mp4recordingrepair.moc"
