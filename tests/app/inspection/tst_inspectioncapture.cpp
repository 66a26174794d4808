#include "framesurface.h"
#include "inspectionfixture.h"

#include "core/rynsystemslibraryprivate.h"
#include "gstvideosurfacesink.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserver.h"
#include "vroinspectionscreencontroller.h"

#include <QAbstractVideoSurface>
#include <QImageReader>
#include <QSet>
#include <QVideoSurfaceFormat>

#include <memory>

using Ryn::CRynSystemsLibrary;
using Ryn::CRynSystemsLibraryPrivate;
using Ryn::MultimediaTypes;
using Gv::Simulators::RtspTestServer;

namespace {

// True when every quantization table of the JPEG holds only ones, as quality 100 writes them.
bool jpegHasQuality100(const QByteArray &data)
{
    int tables = 0;
    int pos = 2;
    while (pos + 4 <= data.size() && quint8(data[pos]) == 0xFF) {
        const quint8 marker = quint8(data[pos + 1]);
        const int length = (quint8(data[pos + 2]) << 8) | quint8(data[pos + 3]);
        if (marker == 0xDA)
            break;
        if (marker == 0xDB) {
            int at = pos + 4;
            const int end = pos + 2 + length;
            while (at < end) {
                const bool sixteenBit = (quint8(data[at]) >> 4) != 0;
                ++at;
                for (int i = 0; i < 64; ++i) {
                    const int value = sixteenBit ? ((quint8(data[at]) << 8) | quint8(data[at + 1])) : quint8(data[at]);
                    at += sixteenBit ? 2 : 1;
                    if (value != 1)
                        return false;
                }
                ++tables;
            }
        }
        pos += 2 + length;
    }
    return tables > 0;
}

} // namespace

// Photos and videos from the live stream of the loopback test server into the current survey.
class TestInspectionCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void photoIsFiledIntoTheSurvey();
    void videoIsFiledIntoTheSurvey();
    void failedRecordingStartIsAnErrorAndNotRegistered();
    void captureWithoutSurveyIsAnnouncedAndNotRegistered();

private:
    bool startStream();

    std::unique_ptr<RtspTestServer> m_server;
    std::unique_ptr<InspectionFixture> m_fixture;
    std::unique_ptr<FrameSurface> m_surface;
};

void TestInspectionCapture::initTestCase()
{
    RtspTestServer::Options options;
    options.width = 320;
    options.height = 240;
    options.keyFrameInterval = 15;
    m_server.reset(new RtspTestServer(options));
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestInspectionCapture::init()
{
    m_fixture.reset(new InspectionFixture);
    m_surface.reset(new FrameSurface);
    QVERIFY(startStream());
}

void TestInspectionCapture::cleanup()
{
    Ryn::Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    streamer->stop();
    GvTest::waitUntil([&] { return streamer->state() == MultimediaTypes::StreamingStopped; }, 5000);
    streamer->videoSurfaceSink()->setVideoSurface(nullptr);
    m_fixture.reset();
    m_surface.reset();
}

bool TestInspectionCapture::startStream()
{
    Ryn::Multimedia::CRTSPVideoStreamerLogic *logic = CRynSystemsLibraryPrivate::instance()->videoStreamerLogic();
    // What a session sets up for a byte-stream system.
    logic->setStreamUrl(m_server->url());
    logic->setStreamCaps(QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal"));
    logic->setLatency(0);
    logic->setPreferSoftwareDecoder(false);
    logic->setTcpTransport(false);
    logic->setPauseByStopping(false);
    Ryn::Multimedia::CVideoStreamer *streamer = CRynSystemsLibrary::videoStreamer();
    streamer->videoSurfaceSink()->setVideoSurface(m_surface.get());
    streamer->setVideoOutputEnabled(true);
    streamer->setImageOutputFormat(MultimediaTypes::ImageOutputFormatJPEG);
    streamer->start();
    return GvTest::waitUntil([&] { return m_surface->frames >= 3; }, 15000);
}

void TestInspectionCapture::photoIsFiledIntoTheSurvey()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    m_fixture->settings.setCommentPhotos(true);
    m_fixture->settings.setHeadline1Text(QStringLiteral("Main St"));
    m_fixture->settings.setHeadline2Text(QStringLiteral("MH 12"));
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    const QString photoDirectory = m_fixture->runtimeData.photoDirectory();
    QVERIFY(photoDirectory.endsWith(QStringLiteral("/Photos/")));
    const QString path = photoDirectory + QStringLiteral("IMG_0001.jpg");
    controller.takePhoto(path);
    QVERIFY(captured.wait(10000));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(captured.first().first().toString(), QStringLiteral("IMG_0001.jpg"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(jpegHasQuality100(file.readAll()));
    QImageReader reader(path);
    QCOMPARE(reader.text(QStringLiteral("Description")), QStringLiteral("Main St MH 12"));
    const QImage picture = reader.read();
    QCOMPARE(picture.size(), QSize(320, 240));
    // The test picture's colour bars, not an empty frame.
    QSet<QRgb> colours;
    for (int x = 0; x < picture.width(); x += 8)
        colours.insert(picture.pixel(x, picture.height() / 4) & 0xF0F0F0u);
    QVERIFY(colours.size() >= 6);
    // The headlines stay out of the project.
    const QString xml = m_fixture->projectXml();
    QVERIFY(xml.contains(QStringLiteral("IMG_0001.jpg")));
    QVERIFY(!xml.contains(QStringLiteral("Main St MH 12")));
}

void TestInspectionCapture::videoIsFiledIntoTheSurvey()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy stopped(&controller, &CBaseInspectionScreenController::videoRecordingStopped);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    const QString path = m_fixture->runtimeData.videoDirectory() + QStringLiteral("VID_0001.mp4");
    QVERIFY(path.contains(QStringLiteral("/Videos/")));
    controller.startVideoRecording(path);
    QVERIFY(started.wait(10000));
    QCOMPARE(started.first().first().toString(), QStringLiteral("VID_0001.mp4"));
    QTest::qWait(1200);
    controller.stopVideoRecording();
    QVERIFY(stopped.wait(10000));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(started.count(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.size() > 1000);
    QCOMPARE(file.read(8).mid(4), QByteArrayLiteral("ftyp"));
    QVERIFY(m_fixture->projectXml().contains(QStringLiteral("VID_0001.mp4")));
}

void TestInspectionCapture::failedRecordingStartIsAnErrorAndNotRegistered()
{
    QVERIFY(m_fixture->openProjectWithSurvey());
    CVROInspectionScreenController controller;
    QSignalSpy started(&controller, &CBaseInspectionScreenController::videoRecordingStarted);
    QSignalSpy errors(&controller, &CBaseInspectionScreenController::errorOccurred);
    controller.startVideoRecording(m_fixture->dir.path() + QStringLiteral("/missing/folder/VID_0002.mp4"));
    QVERIFY(errors.wait(10000));
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("0x4000")));
    QVERIFY(GvTest::waitUntil(
        [] { return CRynSystemsLibrary::videoRecorder()->state() == MultimediaTypes::RecordingStopped; }, 5000));
    QTest::qWait(200);
    QCOMPARE(started.count(), 0);
    QCOMPARE(controller.pendingTaskId(), 0u);
    QVERIFY(!m_fixture->projectXml().contains(QStringLiteral("VID_0002.mp4")));
}

void TestInspectionCapture::captureWithoutSurveyIsAnnouncedAndNotRegistered()
{
    CVROInspectionScreenController controller;
    QSignalSpy captured(&controller, &CBaseInspectionScreenController::photoCaptured);
    const QString path = m_fixture->dir.path() + QStringLiteral("/IMG_0003.jpg");
    controller.takePhoto(path);
    QVERIFY(captured.wait(10000));
    QCOMPARE(controller.pendingTaskId(), 0u);
    QVERIFY(QFile::exists(path));
}

QTEST_MAIN(TestInspectionCapture)
#include "tst_inspectioncapture.moc"
