#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Gv {
namespace Simulators {

// A live H.264 RTSP server for tests and manual runs, built on gst-rtsp-server.
//
// Every mount serves videotestsrc encoded by x264 (zero latency, no B-frames, planar 4:2:0) and
// payloaded with SPS/PPS in front of every key frame, so a client can join at any key frame.
// The server runs its own GLib main context in its own thread; all operations below may be
// called from any one controlling thread.
//
//     Gv::Simulators::RtspTestServer::Options options;
//     options.mountPaths = {QStringLiteral("/stream"), QStringLiteral("/cam0_0")};
//     Gv::Simulators::RtspTestServer server(options);
//     if (!server.start(&error)) ...
//     play(server.url(QStringLiteral("/stream")));   // rtsp://127.0.0.1:<port>/stream
class RtspTestServer
{
public:
    struct Options
    {
        // Where to listen; tests keep to loopback.
        QString address = QStringLiteral("127.0.0.1");
        // 0 picks a free port; port() tells which.
        quint16 port = 0;
        // Each path serves the same live stream. "/" serves the bare address.
        QStringList mountPaths = {QStringLiteral("/stream")};
        int width = 640;
        int height = 480;
        int frameRate = 30;
        // Frames from one key frame to the next; 0 gives one key frame per second.
        int keyFrameInterval = 0;
        // Encoder bit rate in kbit/s; 0 keeps x264's default.
        int bitrateKbps = 0;
        // x264 speed preset: "ultrafast" keeps the server cheap at 1080p.
        QString encoderPreset = QStringLiteral("ultrafast");
        // videotestsrc pattern name ("smpte", "ball", "snow", ...).
        QString pattern = QStringLiteral("smpte");
        // With a user name, every request needs HTTP Basic credentials for this user and password.
        QString userName;
        QString password;
        // Offer RTP over the RTSP connection (interleaved TCP) only.
        bool tcpOnly = false;
        // Fault: this many seconds after a client's stream started playing, its data stops and its
        // connection is closed. Each client then gets a stream of its own.
        int cutAfterSeconds = 0;
        // Fault: the H.264 data of every frame is partly overwritten with noise.
        bool corruptPayload = false;
    };

    RtspTestServer();
    explicit RtspTestServer(const Options &options);
    // Stops the server if it runs.
    ~RtspTestServer();

    RtspTestServer(const RtspTestServer &) = delete;
    RtspTestServer &operator=(const RtspTestServer &) = delete;

    // Binds the port and starts serving; returns once it listens. Initialises GStreamer if needed.
    bool start(QString *errorMessage = nullptr);
    // Closes every client and stops the server thread.
    void stop();
    bool isRunning() const;

    const Options &options() const;
    // The bound port, 0 while not started.
    quint16 port() const;
    // "rtsp://<address>:<port><path>" for a mount path (the first mount when empty).
    QString url(const QString &mountPath = QString()) const;
    // The URLs of all mounts, embedding no credentials.
    QStringList urls() const;

    // Fault: stops listening and closes every client connection and session, as if the camera
    // went away. The port stays reserved for resumeServing only as long as nobody else takes it.
    void stopServing();
    // Listens again on the same port.
    bool resumeServing(QString *errorMessage = nullptr);
    bool isServing() const;
    // Fault switch, also at run time.
    void setCorruptPayload(bool corrupt);
    // RTSP connections open right now.
    int connectedClients() const;
    // Clients that have sent PLAY since start.
    int playRequests() const;

    // Options from command-line arguments (without the program name); see helpText().
    // False with a message on unknown options or bad values; helpRequested is set by --help.
    static bool parseArguments(const QStringList &arguments, Options &options, bool *helpRequested,
                               QString *errorMessage);
    static QString helpText();
    // The command-line arguments that reproduce options (for starting the program).
    static QStringList toArguments(const Options &options);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Simulators
} // namespace Gv
