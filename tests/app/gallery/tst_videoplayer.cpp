// The program's video player on a generated clip: played to its end through the video renderer
// into a surface, paused and sought, frames saved as pictures, and the values it takes from
// GStreamer's player.

#include "camerasimulator.h"
#include "gallerytesting.h"
#include "thumbnailworkers.h"
#include "videoplayer.h"

#include "communication/peeraddress.h"
#include "multimedia/unfinishedrecordings.h"

#include "gstmultimedialibrary.h"
#include "gstvideosurfacesink.h"

#include <QAbstractVideoSurface>
#include <QDir>
#include <QTemporaryDir>
#include <QVideoSurfaceFormat>
#include <QtTest>

#include <gst/player/player.h>

using namespace GalleryTesting;
using Ryn::MultimediaTypes;

namespace {

// Stands in for the screen's VideoOutput: counts the frames it is shown.
class CountingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>();
    }
    bool present(const QVideoFrame &frame) override
    {
        if (frame.isValid())
            ++frames;
        return frame.isValid();
    }
    int frames = 0;
};

// Every value of the JPEG's quantization tables; all 1 at quality 100.
QVector<int> quantizationValues(const QByteArray &jpeg)
{
    QVector<int> values;
    int i = 2;
    while (i + 4 <= jpeg.size() && uchar(jpeg.at(i)) == 0xFF) {
        const uchar marker = uchar(jpeg.at(i + 1));
        const int length = (uchar(jpeg.at(i + 2)) << 8) | uchar(jpeg.at(i + 3));
        if (marker == 0xDA)
            break;
        if (marker == 0xDB) {
            for (int p = i + 5; p < i + 2 + length && p < jpeg.size(); ++p)
                values.append(uchar(jpeg.at(p)));
        }
        i += 2 + length;
    }
    return values;
}

// The player's own threads: GStreamer's player runs its pipeline's control on a thread named
// "GstPlay" (and, with a signal dispatcher, one named "GstPlayer"). Threads of earlier work
// (streaming threads, GLib's thread pool) end by themselves at any time and are not counted.
int playerThreadCount()
{
    const QString tasks = QStringLiteral("/proc/self/task/");
    int count = 0;
    const QStringList ids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile comm(tasks + id + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("GstPlay"))
            ++count;
    }
    return count;
}

} // namespace

class tst_VideoPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playerThreadWaitsForASource();
    void times_data();
    void times();
    void states_data();
    void states();
    void commandsWithoutSourceDoNothing();
    void sameSourceIsAnnouncedOnce();
    void playsTheClipToItsEndThroughTheSurface();
    void pauseAndSeek();
    void seekWhilePausedMovesThePosition();
    void unplayableFileIsReportedOnce_data();
    void unplayableFileIsReportedOnce();
    void capturesOnlyWhilePlayingOrPaused();
    void capturedFrameFormats_data();
    void capturedFrameFormats();
    void unwritableCaptureIsReported();
    void afterAStopTheSinkHasNoFrame();
    void playsACameraFileFromTheCamera();
    void cutRecordingIsRepairedAtTheNextStart();

private:
    bool startPlaying();

    QTemporaryDir m_dir;
    QString m_clip;
    CVideoPlayer *m_player = nullptr;
    CountingSurface *m_surface = nullptr;
};

void tst_VideoPlayer::initTestCase()
{
    int argc = 0;
    QVERIFY(Ryn::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr));
    if (!canMakeVideos())
        QSKIP("no H.264 encoder or decoder");
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    // Four seconds at 30 frames per second.
    QVERIFY(writeVideo(m_clip, 320, 240, 120, QStringLiteral("ball")));
}

void tst_VideoPlayer::init()
{
    m_player = new CVideoPlayer;
    m_surface = new CountingSurface;
    m_player->surfaceSink()->setVideoSurface(m_surface);
}

void tst_VideoPlayer::cleanup()
{
    delete m_player;
    delete m_surface;
}

bool tst_VideoPlayer::startPlaying()
{
    m_player->setSourceUrl(QUrl::fromLocalFile(m_clip));
    m_player->play();
    return GvTest::waitUntil([this] { return m_player->state() == MultimediaTypes::PlaybackRunning && m_surface->frames > 0; },
                             20000);
}

// The player's thread and pipeline come with the first source: a program that shows no video has
// neither.
void tst_VideoPlayer::playerThreadWaitsForASource()
{
    const int before = playerThreadCount();
    {
        CVideoPlayer player;
        QCOMPARE(playerThreadCount(), before);
        player.setSourceUrl(QUrl());
        QCOMPARE(playerThreadCount(), before);
        player.setSourceUrl(QUrl::fromLocalFile(m_clip));
        QTRY_VERIFY_WITH_TIMEOUT(playerThreadCount() > before, 5000);
    }
    // Not checked: with GStreamer 1.22 the GstPlay inside a destroyed player keeps its thread until
    // the program ends (one per player that had a source; the program makes one).
    // Made late, it plays as before.
    QVERIFY(startPlaying());
}

void tst_VideoPlayer::times_data()
{
    QTest::addColumn<quint64>("nanoseconds");
    QTest::addColumn<qlonglong>("milliseconds");
    QTest::newRow("zero") << quint64(0) << qlonglong(0);
    QTest::newRow("rounded down") << quint64(2999999999ull) << qlonglong(2999);
    QTest::newRow("seek target") << quint64(1500000000ull) << qlonglong(1500);
    QTest::newRow("unknown") << quint64(GST_CLOCK_TIME_NONE) << qlonglong(0);
}

void tst_VideoPlayer::times()
{
    QFETCH(quint64, nanoseconds);
    QFETCH(qlonglong, milliseconds);
    QCOMPARE(CVideoPlayer::millisecondsFromPlayerTime(nanoseconds), milliseconds);
}

void tst_VideoPlayer::states_data()
{
    QTest::addColumn<int>("playerState");
    QTest::addColumn<int>("state");
    QTest::newRow("stopped") << int(GST_PLAYER_STATE_STOPPED) << int(MultimediaTypes::PlaybackStopped);
    QTest::newRow("buffering") << int(GST_PLAYER_STATE_BUFFERING) << int(MultimediaTypes::PlaybackBuffering);
    QTest::newRow("paused") << int(GST_PLAYER_STATE_PAUSED) << int(MultimediaTypes::PlaybackPaused);
    QTest::newRow("playing") << int(GST_PLAYER_STATE_PLAYING) << int(MultimediaTypes::PlaybackRunning);
    QTest::newRow("unknown") << 17 << int(MultimediaTypes::PlaybackStopped);
}

void tst_VideoPlayer::states()
{
    QFETCH(int, playerState);
    QFETCH(int, state);
    QCOMPARE(int(CVideoPlayer::stateFromPlayerState(playerState)), state);
}

void tst_VideoPlayer::commandsWithoutSourceDoNothing()
{
    QSignalSpy state(m_player, &CVideoPlayer::stateChanged);
    m_player->play();
    m_player->pause();
    m_player->seek(100);
    QVERIFY(!state.wait(300));
    QCOMPARE(m_player->state(), MultimediaTypes::PlaybackStopped);
}

void tst_VideoPlayer::sameSourceIsAnnouncedOnce()
{
    QSignalSpy changed(m_player, &CVideoPlayer::sourceUrlChanged);
    m_player->setSourceUrl(QUrl::fromLocalFile(m_clip));
    m_player->setSourceUrl(QUrl::fromLocalFile(m_clip));
    QCOMPARE(changed.count(), 1);
    m_player->setSourceUrl(QUrl());
    QCOMPARE(changed.count(), 2);
}

void tst_VideoPlayer::playsTheClipToItsEndThroughTheSurface()
{
    QSignalSpy positions(m_player, &CVideoPlayer::positionChanged);
    QVERIFY(startPlaying());
    QTRY_COMPARE_WITH_TIMEOUT(m_player->duration(), qlonglong(4000), 10000);
    // The end of the clip stops the player.
    QTRY_COMPARE_WITH_TIMEOUT(m_player->state(), MultimediaTypes::PlaybackStopped, 20000);
    QVERIFY2(m_surface->frames >= 60, qPrintable(QString::number(m_surface->frames)));
    QVERIFY(!positions.isEmpty());
    qlonglong last = 0;
    for (const QList<QVariant> &position : qAsConst(positions))
        last = qMax(last, position.at(0).toLongLong());
    QVERIFY2(last >= 3500, qPrintable(QString::number(last)));
}

void tst_VideoPlayer::pauseAndSeek()
{
    QVERIFY(startPlaying());
    m_player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->state(), MultimediaTypes::PlaybackPaused, 10000);
    const qlonglong pausedAt = m_player->position();
    QVERIFY2(pausedAt < 2500, qPrintable(QString::number(pausedAt)));
    QSignalSpy positions(m_player, &CVideoPlayer::positionChanged);
    m_player->seek(3000);
    // Playing on, it goes on from there.
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).toLongLong() > pausedAt, 10000);
    QVERIFY2(positions.last().at(0).toLongLong() >= 2900, qPrintable(QString::number(positions.last().at(0).toLongLong())));
    // A new source starts from nothing.
    QSignalSpy duration(m_player, &CVideoPlayer::durationChanged);
    m_player->setSourceUrl(QUrl());
    QCOMPARE(m_player->position(), qlonglong(0));
    QCOMPARE(m_player->duration(), qlonglong(0));
}

// Paused, the player tells no position until its seek is done: the position is the sought one at
// once, and stays there.
void tst_VideoPlayer::seekWhilePausedMovesThePosition()
{
    QVERIFY(startPlaying());
    m_player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->state(), MultimediaTypes::PlaybackPaused, 10000);
    QVERIFY(m_player->position() < 2500);
    QSignalSpy positions(m_player, &CVideoPlayer::positionChanged);
    m_player->seek(3200);
    QCOMPARE(m_player->position(), qlonglong(3200));
    QCOMPARE(positions.count(), 1);
    // Beyond the end it shows the end.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->duration() > 0, 10000);
    m_player->seek(m_player->duration() + 5000);
    QCOMPARE(m_player->position(), m_player->duration());
    m_player->seek(3200);
    QCOMPARE(m_player->position(), qlonglong(3200));
    QCOMPARE(m_player->state(), MultimediaTypes::PlaybackPaused);
    // Playing on, it goes on from there.
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->state() == MultimediaTypes::PlaybackRunning && m_player->position() > 3200, 10000);
    m_player->stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->state(), MultimediaTypes::PlaybackStopped, 10000);
}

void tst_VideoPlayer::unplayableFileIsReportedOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("percent");
    QTest::newRow("cut to 40 %") << QStringLiteral("cut.mp4") << 40;
    QTest::newRow("no video at all") << QStringLiteral("text.mp4") << 0;
}

// A file the player gives up on is told once per start, with PlaybackErrorInternal, and leaves the
// player stopped; the log says why.
void tst_VideoPlayer::unplayableFileIsReportedOnce()
{
    QFETCH(QString, name);
    QFETCH(int, percent);
    const QString path = m_dir.filePath(name);
    {
        QFile clip(m_clip);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QByteArray bytes = percent > 0 ? clip.readAll() : QByteArray("not a video, only words");
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        QVERIFY(cut.write(percent > 0 ? bytes.left(bytes.size() * percent / 100) : bytes) > 0);
    }
    GvTest::LogCapture log;
    QSignalSpy errors(m_player, &CVideoPlayer::errorOccurred);
    m_player->setSourceUrl(QUrl::fromLocalFile(path));
    for (int start = 1; start <= 2; ++start) {
        m_player->play();
        // Within the player's start limit (15 s) also when the demuxer's error gets lost.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), start, 40000);
        QCOMPARE(errors.last().at(0).value<MultimediaTypes::PlaybackError>(), MultimediaTypes::PlaybackErrorInternal);
        QCOMPARE(m_player->state(), MultimediaTypes::PlaybackStopped);
    }
    QVERIFY(GvTest::waitUntil([&] { return log.contains(QStringLiteral("Video playback failed: ")); }, 5000));
    QVERIFY(log.contains(name));
    // Told with its code.
    const QString message = videoPlaybackErrorMessage(MultimediaTypes::PlaybackErrorInternal);
    QVERIFY(message.startsWith(QLatin1String("The video cannot be played.")));
    QVERIFY(message.endsWith(QLatin1String("Error Code: 0x10021")));
    QVERIFY(videoPlaybackErrorMessage(MultimediaTypes::PlaybackErrorImageCaptureInternal).isEmpty());
    // A good file after it plays.
    QVERIFY(startPlaying());
    QCOMPARE(errors.count(), 2);
}

void tst_VideoPlayer::capturesOnlyWhilePlayingOrPaused()
{
    QSignalSpy captured(m_player, &CVideoPlayer::imageCaptured);
    QSignalSpy errors(m_player, &CVideoPlayer::errorOccurred);
    const QString stopped = m_dir.filePath(QStringLiteral("stopped.png"));
    m_player->captureImage(stopped);
    m_player->setState(MultimediaTypes::PlaybackBuffering);
    m_player->captureImage(stopped);
    m_player->setState(MultimediaTypes::PlaybackStopped);
    QCOMPARE(captured.count() + errors.count(), 0);
    QVERIFY(!QFile::exists(stopped));

    QVERIFY(startPlaying());
    const QString first = m_dir.filePath(QStringLiteral("first.png"));
    m_player->captureImage(first);
    QCOMPARE(captured.count(), 1);
    QCOMPARE(captured.first().at(0).toString(), first);
    QCOMPARE(QImage(first).size(), QSize(320, 240));
    // The next one is accepted again.
    m_player->captureImage(m_dir.filePath(QStringLiteral("second.png")));
    QCOMPARE(captured.count(), 2);
}

void tst_VideoPlayer::capturedFrameFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("best");
    QTest::newRow("JPEG setting") << int(MultimediaTypes::ImageOutputFormatJPEG) << QStringLiteral("f.jpg") << true;
    QTest::newRow("PNG setting, JPEG name") << int(MultimediaTypes::ImageOutputFormatPNG) << QStringLiteral("g.jpg") << false;
    QTest::newRow("PNG") << int(MultimediaTypes::ImageOutputFormatPNG) << QStringLiteral("h.png") << false;
}

void tst_VideoPlayer::capturedFrameFormats()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(bool, best);
    m_player->setImageOutputFormat(MultimediaTypes::ImageOutputFormat(format));
    QVERIFY(startPlaying());
    m_player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->state(), MultimediaTypes::PlaybackPaused, 10000);
    QSignalSpy captured(m_player, &CVideoPlayer::imageCaptured);
    const QString path = m_dir.filePath(name);
    m_player->captureImage(path);
    QCOMPARE(captured.count(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    if (name.endsWith(QLatin1String(".jpg"))) {
        const QVector<int> tables = quantizationValues(data);
        QVERIFY(!tables.isEmpty());
        const bool allOne = std::all_of(tables.begin(), tables.end(), [](int v) { return v == 1; });
        QCOMPARE(allOne, best);
    } else {
        QVERIFY(data.startsWith("\x89PNG"));
    }
}

void tst_VideoPlayer::unwritableCaptureIsReported()
{
    QVERIFY(startPlaying());
    QSignalSpy errors(m_player, &CVideoPlayer::errorOccurred);
    QSignalSpy captured(m_player, &CVideoPlayer::imageCaptured);
    m_player->captureImage(m_dir.filePath(QStringLiteral("no/such/folder/x.png")));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).value<MultimediaTypes::PlaybackError>(),
             MultimediaTypes::PlaybackErrorImageCaptureFileAccess);
    m_player->captureImage(m_dir.filePath(QStringLiteral("after.png")));
    QCOMPARE(captured.count(), 1);
}

void tst_VideoPlayer::afterAStopTheSinkHasNoFrame()
{
    QVERIFY(startPlaying());
    m_player->stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->state(), MultimediaTypes::PlaybackStopped, 10000);
    QSignalSpy errors(m_player, &CVideoPlayer::errorOccurred);
    // As if the player announced the new playback before its first frame.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->surfaceSink()->frameSize().isEmpty(), 5000);
    m_player->setState(MultimediaTypes::PlaybackPaused);
    m_player->captureImage(m_dir.filePath(QStringLiteral("none.png")));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).value<MultimediaTypes::PlaybackError>(), MultimediaTypes::PlaybackErrorImageCaptureInternal);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.png"))));
    m_player->captureImage(m_dir.filePath(QStringLiteral("again.png")));
    QCOMPARE(errors.count(), 2);
}

// A video on the camera's card plays from the camera itself, over HTTP, at the address the peer
// map gives for the camera's.
void tst_VideoPlayer::playsACameraFileFromTheCamera()
{
    Gv::Simulators::CameraSimulator::Options options;
    options.photos = 0;
    options.videos = 1;
    Gv::Simulators::CameraSimulator camera(options);
    QString error;
    QVERIFY2(camera.start(&error), qPrintable(error));
    QVERIFY(Ryn::Communication::CPeerAddress::setPeerMap(camera.peerMap()));
    QCOMPARE(camera.files().size(), 1);
    const QUrl url(QStringLiteral("http://192.72.1.1") + camera.files().first().path);
    m_player->setSourceUrl(url);
    m_player->play();
    const bool played = GvTest::waitUntil([this] { return m_surface->frames > 0; }, 20000);
    Ryn::Communication::CPeerAddress::clearPeerMap();
    QVERIFY2(played, qPrintable(url.toString()));
    QCOMPARE(m_player->sourceUrl(), url);
    bool fetched = false;
    for (const auto &request : camera.requestLog())
        fetched = fetched || request.path == camera.files().first().path;
    QVERIFY(fetched);
}

// A recording cut off by a killed program says it is a second long. The mark it left gets it
// repaired at the next start; the media view's player then tells its whole length and seeks into
// it, and the gallery makes its thumbnail (taken at 5 s).
void tst_VideoPlayer::cutRecordingIsRepairedAtTheNextStart()
{
    const QString path = m_dir.filePath(QStringLiteral("cut-recording.mp4"));
    // Seven seconds given; the last second's fragment was never written.
    QVERIFY(writeCutRecording(path, 210));
    const qlonglong writtenMs = 6000;
    QTemporaryDir marks;
    QVERIFY(!Ryn::Multimedia::CUnfinishedRecordings::writeMark(marks.path(), path).isEmpty());
    QCOMPARE(Ryn::Multimedia::CUnfinishedRecordings::repairMarkedRecordings(marks.path()), 1);
    QVERIFY(QDir(marks.path()).isEmpty());

    QSignalSpy positions(m_player, &CVideoPlayer::positionChanged);
    m_player->setSourceUrl(QUrl::fromLocalFile(path));
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->duration() > 0 && m_surface->frames > 0, 20000);
    // Within one fragment of the frames written.
    QVERIFY2(qAbs(m_player->duration() - writtenMs) < 1000, qPrintable(QString::number(m_player->duration())));
    m_player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->state(), MultimediaTypes::PlaybackPaused, 10000);
    m_player->seek(4500);
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).toLongLong() > 4500, 10000);
    QVERIFY(positions.last().at(0).toLongLong() <= m_player->duration());
    m_player->stop();

    CVideoThumbnailWorker thumbnails(160, 90);
    QSignalSpy ready(&thumbnails, &CThumbnailWorker::thumbnailReady);
    thumbnails.generateThumbnail(QUrl::fromLocalFile(path).toString());
    QCOMPARE(ready.count(), 1);
}

QTEST_MAIN(tst_VideoPlayer)
#include "tst_videoplayer.moc"

