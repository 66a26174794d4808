/*
 * Checks CMP4VideoOrientationPatcher by building small MP4 files in memory, running the patcher on
 * them on disk and comparing the bytes read back. The helpers nest from the inside out: a matrix
 * goes into a track header, that into a track, and tracks into a movie placed beside the file type
 * and media data atoms. Accepted files must differ from the input only in their display matrices,
 * and rejected ones must not differ at all. A last test records a real clip with GStreamer, marks
 * it as rotated and asks the discoverer for its orientation before and after patching. That test
 * must call gst_init before anything else from GStreamer.
 */
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include "mp4videoorientationpatcher.h"
#include "mp4atoms.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

using Ryn::Multimedia::CMP4VideoOrientationPatcher;

namespace {

using GvTest::atom;
using GvTest::be32;
using GvTest::be64;

// Builds an atom in the 64-bit form: a 32-bit size of 1 announces that the real size follows the
// name. That size counts the 16 header bytes too, so an 8-byte payload is stored as 24.
QByteArray atom64(const char *type, const QByteArray &payload)
{
    return be32(1) + QByteArray(type, 4) + be64(quint64(16 + payload.size())) + payload;
}

// Lays out the nine big-endian values of a display matrix, 36 bytes in all. The first two columns
// are 16.16 fixed point, so 0x00010000 is 1.0 and 0xFFFF0000 is -1.0; the last column is 2.30,
// which makes 0x40000000 its 1.0.
QByteArray matrix(quint32 a, quint32 b, quint32 c, quint32 d)
{
    return be32(a) + be32(b) + be32(0) + be32(c) + be32(d) + be32(0) + be32(0) + be32(0) + be32(0x40000000);
}

const QByteArray kIdentity = matrix(0x00010000, 0, 0, 0x00010000);
// Maps (x, y) to (-y, x), a quarter turn clockwise with y pointing down.
const QByteArray kRotate90 = matrix(0, 0x00010000, 0xFFFF0000, 0);
// Negates x only, a left-right flip, so the tests also cover a matrix that is not a rotation.
const QByteArray kMirror = matrix(0xFFFF0000, 0, 0, 0x00010000);

// A track header whose fields other than the matrix hold recognisable non-zero bytes.
QByteArray trackHeader(int version, const QByteArray &displayMatrix)
{
    QByteArray content;
    content += char(version);
    content += QByteArray(3, '\x07');
    // Version 1 widens the times and the duration to 64 bits, which moves the matrix. Counted from
    // the start of the atom, it begins at 8 + 4 + 20 + 16 = 48 in version 0 and at 60 in version
    // 1.
    content += QByteArray(version == 1 ? 32 : 20, '\x5A'); // times, track id, reserved, duration
    content += QByteArray(8, '\x11');                      // reserved
    content += QByteArray(8, '\x22');                      // layer, group, volume, reserved
    content += displayMatrix;
    // Width and height are 16.16 fixed point, hence the shift.
    content += be32(640 << 16) + be32(480 << 16);
    return atom("tkhd", content);
}

QByteArray track(const QByteArray &header)
{
    return atom("trak", header + atom("mdia", QByteArray(24, '\x33')));
}

QByteArray ftyp()
{
    return atom("ftyp", QByteArray("isom") + be32(512) + QByteArray("isomiso2avc1mp41"));
}

QByteArray movie(const QList<QByteArray> &tracks)
{
    QByteArray children = atom("mvhd", QByteArray(100, '\x44'));
    for (const QByteArray &t : tracks)
        children += t;
    return atom("moov", children);
}

QByteArray mdat()
{
    return atom("mdat", QByteArray(64, '\x66'));
}

// The expected result: every rotated matrix replaced by the identity, nothing else changed.
QByteArray identityEverywhere(QByteArray file, const QList<QByteArray> &matrices)
{
    // Each matrix is as long as the identity, so replacing it shifts no later byte and the atom
    // sizes stay valid. The filler bytes in the other atoms cannot be mistaken for a matrix.
    for (const QByteArray &m : matrices)
        file.replace(m, kIdentity);
    return file;
}

// Writes the bytes to path, runs the patcher on the file opened in the given mode, and reads the
// result back into after. Success also requires that run() leaves the caller's file open. If the
// file cannot be opened in that mode, after is left untouched.
bool patchBytes(const QString &path, const QByteArray &bytes, QByteArray *after, QIODevice::OpenMode mode = QIODevice::ReadWrite)
{
    QFile write(path);
    write.open(QIODevice::WriteOnly | QIODevice::Truncate);
    write.write(bytes);
    write.close();
    QFile file(path);
    if (!file.open(mode))
        return false;
    CMP4VideoOrientationPatcher patcher(file);
    const bool result = patcher.run();
    const bool stillOpen = file.isOpen();
    // Closing flushes buffered writes, so the second QFile reads what really reached the disk.
    file.close();
    QFile read(path);
    read.open(QIODevice::ReadOnly);
    *after = read.readAll();
    return result && stillOpen;
}

// Returns the image orientation tag of the first video stream, or "none" if that stream carries no
// such tag. GStreamer must already be initialised.
QString orientationTag(const QString &path)
{
    GstDiscoverer *discoverer = gst_discoverer_new(5 * GST_SECOND, nullptr);
    if (!discoverer)
        return QStringLiteral("no discoverer");
    QString orientation = QStringLiteral("none");
    GstDiscovererInfo *info =
        gst_discoverer_discover_uri(discoverer, QUrl::fromLocalFile(path).toEncoded().constData(), nullptr);
    if (info) {
        GList *streams = gst_discoverer_info_get_video_streams(info);
        if (streams) {
            // The tag list still belongs to the stream info and must not be freed here, whereas
            // the string fetched from it is a copy that needs g_free.
            const GstTagList *tags = gst_discoverer_stream_info_get_tags(GST_DISCOVERER_STREAM_INFO(streams->data));
            gchar *value = nullptr;
            if (tags && gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &value)) {
                orientation = QString::fromUtf8(value);
                g_free(value);
            }
        } else {
            orientation = QStringLiteral("no video");
        }
        gst_discoverer_stream_info_list_free(streams);
        g_object_unref(info);
    }
    g_object_unref(discoverer);
    return orientation;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Most tests reuse one file in the temporary directory, which patchBytes truncates and
// rewrites on each call.
class TestMP4VideoOrientationPatcher : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("video.mp4")); }

private slots:
    void patchesEveryTrackHeader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray v0 = ftyp() + movie({track(trackHeader(0, kRotate90))}) + mdat();
        QTest::newRow("version 0 rotated") << v0 << identityEverywhere(v0, {kRotate90});
        // Here the matrix starts 12 bytes later than in version 0, so using the version 0 position
        // would damage other fields and fail the comparison.
        const QByteArray v1 = ftyp() + movie({track(trackHeader(1, kRotate90))}) + mdat();
        QTest::newRow("version 1 rotated, at its own matrix") << v1 << identityEverywhere(v1, {kRotate90});
        const QByteArray two = ftyp() + movie({track(trackHeader(0, kRotate90)), track(trackHeader(1, kMirror))}) + mdat();
        QTest::newRow("two tracks rotated and mirrored") << two << identityEverywhere(two, {kRotate90, kMirror});
        // The first track needs no change, so the walk must go on past it to reach the mirrored
        // one.
        const QByteArray mixed = ftyp() + mdat() + movie({track(trackHeader(0, kIdentity)), track(trackHeader(0, kMirror))});
        QTest::newRow("identity and mirrored, moov last") << mixed << identityEverywhere(mixed, {kMirror});
        const QByteArray wide = ftyp() + atom64("mdat", QByteArray(40, '\x66'))
            + atom64("moov", atom64("trak", trackHeader(0, kRotate90)));
        QTest::newRow("64-bit sizes on mdat, moov and trak") << wide << identityEverywhere(wide, {kRotate90});
        QByteArray open = ftyp() + movie({track(trackHeader(0, kRotate90))});
        // The size field of moov is its first four bytes, directly after ftyp. Size 0 means "to
        // the end of the file", which works here because moov is the last atom.
        open.replace(ftyp().size(), 4, be32(0));
        QTest::newRow("moov of size 0 runs to the end") << open << identityEverywhere(open, {kRotate90});
        const QByteArray identity = ftyp() + movie({track(trackHeader(0, kIdentity)), track(trackHeader(1, kIdentity))}) + mdat();
        QTest::newRow("identity already") << identity << identity;
        const QByteArray noTrack = ftyp() + movie({}) + mdat();
        QTest::newRow("moov without tracks") << noTrack << noTrack;
    }

    void patchesEveryTrackHeader()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        QByteArray after;
        QVERIFY(patchBytes(path(), file, &after));
        // Hex keeps a mismatch in binary data readable in the test output.
        QCOMPARE(after.toHex(), expected.toHex());
        // Patched again (or already identity), nothing is written: a read-only file passes.
        QVERIFY(patchBytes(path(), expected, &after, QIODevice::ReadOnly));
        QCOMPARE(after, expected);
    }

    void rejectsWithoutChangingAByte_data()
    {
        QTest::addColumn<QByteArray>("file");

        const QByteArray good = ftyp() + movie({track(trackHeader(0, kRotate90))}) + mdat();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("moov first") << movie({track(trackHeader(0, kRotate90))}) + ftyp() + mdat();
        QTest::newRow("no moov") << ftyp() + mdat();
        QTest::newRow("ends inside an atom header") << ftyp() + movie({track(trackHeader(0, kRotate90))}) + QByteArray("\0\0", 2);
        QTest::newRow("ends inside mdat") << good.left(good.size() - 10);
        QTest::newRow("atom smaller than its header") << ftyp() + be32(4) + QByteArray("free") + movie({track(trackHeader(0, kRotate90))});
        // A size of 0 makes the free atom run to the end of the file, so the moov bytes behind it
        // are its content and no moov is found.
        QTest::newRow("zero-size atom before moov") << ftyp() + be32(0) + QByteArray("free") + movie({track(trackHeader(0, kRotate90))});
        // Read as a signed 64-bit number this size is -16, which would move a careless walk
        // backwards.
        QTest::newRow("negative 64-bit size") << ftyp() + be32(1) + QByteArray("free") + be64(0xFFFFFFFFFFFFFFF0ull) + movie({track(trackHeader(0, kRotate90))});
        QTest::newRow("64-bit size smaller than its header") << ftyp() + be32(1) + QByteArray("free") + be64(8) + movie({track(trackHeader(0, kRotate90))});
        QTest::newRow("atom larger than the file") << ftyp() + be32(0x7FFFFFFF) + QByteArray("moov") + trackHeader(0, kRotate90);
        QByteArray overrun = ftyp() + movie({track(trackHeader(0, kRotate90))}) + mdat();
        // The size field sits four bytes before the name. Adding 16 makes the track, the last
        // child of moov, end inside mdat: still within the file, but outside its parent.
        const int trak = overrun.indexOf("trak") - 4;
        overrun.replace(trak, 4, be32(qFromBigEndian<quint32>(overrun.constData() + trak) + 16));
        QTest::newRow("track runs past moov") << overrun;
        // Keeps 68 bytes of the atom, so only 20 of the 36 matrix bytes starting at 48 remain. The
        // size field is then corrected to 68, leaving the short content as the only defect.
        QByteArray shortHeader = trackHeader(0, kRotate90).left(8 + 60);
        shortHeader.replace(0, 4, be32(quint32(shortHeader.size())));
        QTest::newRow("track header too short for its matrix") << ftyp() + movie({track(shortHeader)}) + mdat();
        QByteArray v2 = trackHeader(0, kRotate90);
        // Byte 8, just after the atom header, holds the version.
        v2[8] = 2;
        QTest::newRow("track header version 2") << ftyp() + movie({track(v2)}) + mdat();
        QByteArray garbage(4096, '\0');
        // A fixed seed gives the same bytes on each run, so a failure can be reproduced. The
        // unsigned arithmetic wraps around by definition.
        quint32 seed = 12345;
        for (char &c : garbage) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 16);
        }
        QTest::newRow("garbage") << garbage;
        QTest::newRow("ftyp then garbage") << ftyp() + garbage;
    }

    void rejectsWithoutChangingAByte()
    {
        QFETCH(QByteArray, file);
        QByteArray after;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!patchBytes(path(), file, &after));
        // The time limit catches a walk that makes little or no progress on a bad size.
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(after.toHex(), file.toHex());
    }

    // Whatever the point a download stopped at, the file stays as it is.
    void everyTruncationIsLeftAlone()
    {
        const QByteArray good = ftyp() + atom64("moov", track(trackHeader(0, kRotate90)) + track(trackHeader(1, kMirror))) + mdat();
        // With these atoms the whole file is 396 bytes and mdat is 72, so the one length skipped
        // is 324.
        const int complete = good.size() - mdat().size();
        for (int length = 0; length < good.size(); ++length) {
            if (length == complete)
                continue; // ends right after moov: a whole file without media data
            const QByteArray file = good.left(length);
            QByteArray after;
            QVERIFY2(!patchBytes(path(), file, &after), qPrintable(QString::number(length)));
            QCOMPARE(after, file);
        }
    }

    // Many tiny atoms neither hang the walk nor exhaust memory.
    void manyTinyAtomsFinishQuickly()
    {
        QByteArray file = ftyp();
        // An atom without payload is 8 bytes, the smallest valid one, so the file holds 200000 of
        // them in about 1.6 MB. It has no moov and must be rejected.
        const QByteArray tiny = atom("free", QByteArray());
        file.reserve(file.size() + 200000 * tiny.size());
        for (int i = 0; i < 200000; ++i)
            file += tiny;
        QElapsedTimer timer;
        timer.start();
        QByteArray after;
        QVERIFY(!patchBytes(path(), file, &after));
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(after.size(), file.size());
    }

    void atomListing()
    {
        // Covers three ways of giving a size: a plain 32-bit one, a 64-bit one, and 0 for an atom
        // that runs to the end.
        const QByteArray bytes = ftyp() + atom64("wide", QByteArray(8, '\0')) + be32(0) + QByteArray("mdat") + QByteArray(20, '\x01');
        GvTest::writeFile(path(), bytes);
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVector<CMP4VideoOrientationPatcher::AtomInfo> atoms;
        QVERIFY(CMP4VideoOrientationPatcher::findAtoms(file, 0, file.size(), atoms));
        QCOMPARE(atoms.size(), 3);
        QCOMPARE(atoms.at(0).name, QByteArray("ftyp"));
        QCOMPARE(atoms.at(1).name, QByteArray("wide"));
        QCOMPARE(atoms.at(1).offset, qint64(ftyp().size()));
        QCOMPARE(atoms.at(1).size, qint64(24));
        QCOMPARE(atoms.at(1).headerSize, qint64(16));
        QCOMPARE(atoms.at(2).name, QByteArray("mdat"));
        // The listing reports the stored 0 and does not work out the real length, so callers have
        // to handle it themselves.
        QCOMPARE(atoms.at(2).size, qint64(0));
        QCOMPARE(CMP4VideoOrientationPatcher::findAtomByName("mdat", atoms, 0), 2);
        // The last argument is the index where the search starts, so ftyp at index 0 is not found
        // from 1.
        QCOMPARE(CMP4VideoOrientationPatcher::findAtomByName("ftyp", atoms, 1), -1);
        QCOMPARE(CMP4VideoOrientationPatcher::findAtomByName("moov", atoms, 0), -1);
        // An empty range counts as a failure, and the entries from the earlier call must be gone
        // afterwards.
        QVERIFY(!CMP4VideoOrientationPatcher::findAtoms(file, file.size(), file.size(), atoms));
        QVERIFY(atoms.isEmpty());

        char buffer[16];
        // Only four bytes remain from here, so a request for eight must fail instead of reporting
        // a partial read.
        QVERIFY(file.seek(file.size() - 4));
        QVERIFY(!CMP4VideoOrientationPatcher::readFromFile(file, buffer, 8));
        QVERIFY(file.seek(0));
        QVERIFY(CMP4VideoOrientationPatcher::readFromFile(file, buffer, 8));
        QCOMPARE(QByteArray(buffer + 4, 4), QByteArray("ftyp"));
        // The file is open for reading only, so the write has to report failure.
        QVERIFY(!CMP4VideoOrientationPatcher::writeToFile(file, buffer, 8));
    }

    // A clip recorded by GStreamer's muxer and then marked as rotated, as cameras do, plays upright
    // after the patch.
    void recordedRotatedClipIsStraightened()
    {
        gst_init(nullptr, nullptr);
        for (const char *factory : {"x264enc", "mp4mux", "qtdemux"}) {
            if (!gst_element_factory_find(factory))
                QSKIP("an element for recording the clip is missing");
        }
        const QString clip = m_dir.filePath(QStringLiteral("rotated.mp4"));
        const QByteArray launch = QStringLiteral("videotestsrc num-buffers=10 ! video/x-raw,format=I420,width=64,height=48 ! "
                                                 "x264enc ! mp4mux ! "
                                                 "filesink location=%1")
                                      .arg(clip)
                                      .toUtf8();
        GstElement *pipeline = gst_parse_launch(launch.constData(), nullptr);
        QVERIFY(pipeline);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus *bus = gst_element_get_bus(pipeline);
        // The muxer completes the file at end of stream, so the clip may be read only after that
        // message. The wait ends after 10 seconds with a null message, which fails the check
        // below.
        GstMessage *message = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        QVERIFY(message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS);
        gst_message_unref(message);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);

        QFile original(clip);
        QVERIFY(original.open(QIODevice::ReadWrite));
        QByteArray before = original.readAll();
        const int header = before.indexOf("tkhd") - 4;
        // If tkhd is not found, indexOf returns -1 and header becomes -5, which this check stops
        // before it is used as an index.
        QVERIFY(header > 0);
        // The offset 48 used next holds only for a version 0 header.
        QCOMPARE(int(before.at(header + 8)), 0);
        before.replace(header + 48, kRotate90.size(), kRotate90);
        QVERIFY(original.seek(0));
        QCOMPARE(original.write(before), qint64(before.size()));
        original.close();
        // Shows that the discoverer really sees the rotation; without this, finding no rotation
        // after the patch would prove nothing.
        QCOMPARE(orientationTag(clip), QStringLiteral("rotate-90"));

        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(CMP4VideoOrientationPatcher(file).run());
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        QCOMPARE(after.size(), before.size());
        // Finds the span from the first to the last changed byte, which must fit within one
        // 36-byte matrix. Turning kRotate90 into the identity changes bytes 1 to 17 of the matrix,
        // a distance of 16.
        int first = -1;
        int last = -1;
        for (int i = 0; i < after.size(); ++i) {
            if (after.at(i) != before.at(i)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        QVERIFY(first >= 0);
        QVERIFY(last - first < 36);
        const QString orientation = orientationTag(clip);
        // An upright clip may be reported either without a tag or with an explicit rotate-0, so
        // both are accepted.
        QVERIFY2(orientation == QLatin1String("none") || orientation == QLatin1String("rotate-0"), qPrintable(orientation));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMP4VideoOrientationPatcher)
#include "tst_mp4videoorientationpatcher.moc"
