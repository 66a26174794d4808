/*
 * Runs an RTSP server on a private GLib context and thread, and lets one controlling thread start
 * it, break it on purpose and stop it. Starting sets up the mounts and binds the port before the
 * thread exists; later changes to the listener are sent to the server's context and waited for.
 * When the library builds a pipeline for a client, pad probes are hooked into it, and these spoil
 * or drop data while the matching fault is on. Flags and counters that cross threads are atomic.
 * Command-line parsing and its reverse share the same options structure.
 */
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include "rtsptestserver.h"

#include "logger.h"
#include "simulatorprogram.h"

#include <QCommandLineParser>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using Quelto::Logging::CLogger;

namespace Gv {
namespace Simulators {

namespace {

const QString kLogCategory = QStringLiteral("RtspTestServer");
// Links the two halves of the access check: the token given to a logged-in user names this role,
// and each mount's factory grants its permissions to it. Both must use the same string.
const char kUserRole[] = "user";

// Gives a mount path exactly the form the mount table and the URLs use: "cam0" becomes "/cam0",
// "/cam0" stays, and an empty path becomes "/".
QString normalisedMountPath(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String("/"))
        return QStringLiteral("/");
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// Runs function on the server's context and waits for it.
template<typename Function>
void invokeAndWait(GMainContext *context, Function function)
{
    // Lives on the caller's stack, which is enough because the caller does not leave before
    // finished is set.
    struct Call
    {
        Function *function;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    } call;
    call.function = &function;
    // Called from the thread that owns the context, this runs the function at once; otherwise it
    // queues it for the loop. The mutex is therefore taken only afterwards, or the direct case
    // would lock it twice. The queued case needs a thread running the context, or the wait never
    // ends.
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto *c = static_cast<Call *>(data);
            (*c->function)();
            std::lock_guard<std::mutex> lock(c->mutex);
            c->finished = true;
            // Notifying with the mutex still held keeps the waiter from returning, and so
            // destroying done, in the middle of this call.
            c->done.notify_all();
            return G_SOURCE_REMOVE;
        },
        &call, nullptr);
    std::unique_lock<std::mutex> lock(call.mutex);
    // The predicate covers both a function that finished before the wait began and a spurious
    // wake-up.
    call.done.wait(lock, [&call] { return call.finished; });
}

} // namespace

// The GLib and GStreamer pointers are set from a successful start() until stop(). The atomics are
// shared between the controlling thread and callbacks that run on other threads.
struct RtspTestServer::Private
{
    Options options;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GstRTSPServer *server = nullptr;
    // Id of the listening socket's source within context; 0 while nothing listens.
    guint sourceId = 0;
    std::thread thread;
    // Holds the requested port before binding and the bound one after it, so that serving again
    // asks for the same number.
    std::atomic<quint16> port{0};
    std::atomic<bool> running{false};
    std::atomic<bool> serving{false};
    // Run-time switch, first filled from options.corruptPayload; options itself keeps the starting
    // value.
    std::atomic<bool> corrupt{false};
    std::atomic<int> clients{0};
    std::atomic<int> plays{0};

    QString buildLaunchLine() const;
    bool attach(QString *errorMessage);
    void closeEverything();

    static void onClientConnected(GstRTSPServer *, GstRTSPClient *client, gpointer data);
    static void onClientClosed(GstRTSPClient *, gpointer data);
    static void onPlayRequest(GstRTSPClient *client, GstRTSPContext *, gpointer data);
    static void onMediaConfigure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer data);
    static GstPadProbeReturn corruptProbe(GstPad *, GstPadProbeInfo *info, gpointer data);
};

// The element names matter: onMediaConfigure looks up "enc" and "pay0", and gst-rtsp-server itself
// finds the stream to serve by the name pay0. The text is parsed when a client's request makes the
// factory build a pipeline, not by start().
QString RtspTestServer::Private::buildLaunchLine() const
{
    // With the interval left at 0 and 30 frames per second, this gives a key frame every 30
    // frames, one per second.
    const int keyInterval = options.keyFrameInterval > 0 ? options.keyFrameInterval : options.frameRate;
    // One slice per picture, as the systems' encoders send it: with zerolatency's sliced threads the
    // payloader would repeat SPS/PPS before every slice of a key frame and split it into several pictures.
    QString encoder = QStringLiteral("x264enc name=enc tune=zerolatency sliced-threads=false bframes=0 key-int-max=%1 "
                                     "speed-preset=%2")
                          .arg(keyInterval)
                          .arg(options.encoderPreset);
    // Left out at 0, so that the encoder's own default applies instead of a rate of zero.
    if (options.bitrateKbps > 0)
        encoder += QStringLiteral(" bitrate=%1").arg(options.bitrateKbps);
    // I420 before the encoder: x264 would otherwise pick 4:4:4, which few decoders take.
    return QStringLiteral("( videotestsrc is-live=true pattern=%1 ! video/x-raw,format=I420,width=%2,height=%3,"
                          "framerate=%4/1 ! %5 ! rtph264pay name=pay0 pt=96 config-interval=-1 )")
        .arg(options.pattern)
        .arg(options.width)
        .arg(options.height)
        .arg(options.frameRate)
        .arg(encoder);
}

void RtspTestServer::Private::onClientConnected(GstRTSPServer *, GstRTSPClient *client, gpointer data)
{
    auto *d = static_cast<Private *>(data);
    // Paired with the decrement in onClientClosed, which is hooked up right after, so the count
    // follows the open connections. stop() relies on it reaching 0.
    ++d->clients;
    g_signal_connect(client, "closed", G_CALLBACK(&Private::onClientClosed), d);
    g_signal_connect(client, "play-request", G_CALLBACK(&Private::onPlayRequest), d);
}

void RtspTestServer::Private::onClientClosed(GstRTSPClient *, gpointer data)
{
    --static_cast<Private *>(data)->clients;
}

void RtspTestServer::Private::onPlayRequest(GstRTSPClient *, GstRTSPContext *, gpointer data)
{
    // Counts requests, so a client that pauses and plays again adds two.
    ++static_cast<Private *>(data)->plays;
}

namespace {

// One stream that is to be cut: the payloader's data is dropped from then on, and the connections of
// the clients playing it are closed. Dropping first keeps the server from sending on closed links.
struct CutState
{
    // Set by the timer and read by dropWhenCut on the streaming thread, hence atomic. It is never
    // reset: a cut stream stays cut.
    std::atomic<bool> cut{false};
    // Latch that lets one timer start per media, however often the media reaches PLAYING.
    std::atomic<bool> counting{false};
    // Weak because the media owns this state; a strong reference back would form a cycle and
    // neither would be freed.
    GWeakRef media;
    GstRTSPServer *server = nullptr;
    GMainContext *context = nullptr;
    guint seconds = 0;
};

// Looks through the sessions the client has open and the media in each, comparing pointers. The
// filter callbacks answer REF, so the returned lists hold a reference to each entry, which has to
// be given back together with the list.
bool clientPlaysMedia(GstRTSPClient *client, GstRTSPMedia *media)
{
    bool found = false;
    GList *sessions = gst_rtsp_client_session_filter(
        client, [](GstRTSPClient *, GstRTSPSession *, gpointer) { return GST_RTSP_FILTER_REF; }, nullptr);
    for (GList *s = sessions; s && !found; s = s->next) {
        GList *medias = gst_rtsp_session_filter(
            GST_RTSP_SESSION(s->data), [](GstRTSPSession *, GstRTSPSessionMedia *, gpointer) { return GST_RTSP_FILTER_REF; },
            nullptr);
        for (GList *m = medias; m; m = m->next)
            found |= gst_rtsp_session_media_get_media(GST_RTSP_SESSION_MEDIA(m->data)) == media;
        g_list_free_full(medias, g_object_unref);
    }
    g_list_free_full(sessions, g_object_unref);
    return found;
}

// Sets the flag first, then closes the players of this media. If the media is already gone there
// is nobody left to close.
gboolean cutStream(gpointer data)
{
    auto *state = static_cast<CutState *>(data);
    state->cut = true;
    auto *media = static_cast<GstRTSPMedia *>(g_weak_ref_get(&state->media));
    if (!media)
        return G_SOURCE_REMOVE;
    // Works on a referenced copy of the client list, since closing a client can take it out of the
    // server's own list while the loop is still walking.
    GList *clients = gst_rtsp_server_client_filter(
        state->server, [](GstRTSPServer *, GstRTSPClient *, gpointer) { return GST_RTSP_FILTER_REF; }, nullptr);
    for (GList *c = clients; c; c = c->next) {
        if (clientPlaysMedia(GST_RTSP_CLIENT(c->data), media))
            gst_rtsp_client_close(GST_RTSP_CLIENT(c->data));
    }
    g_list_free_full(clients, g_object_unref);
    g_object_unref(media);
    return G_SOURCE_REMOVE;
}

// Handler of the media's "new-state" signal; turns the first arrival at PLAYING into a single
// timer.
void startCutTimer(GstRTSPMedia *media, gint newState, gpointer data)
{
    auto *state = static_cast<CutState *>(data);
    // The order of the two tests matters: exchange runs only for PLAYING, so the states passed on
    // the way there do not use up the latch. The first PLAYING gets false back and goes on; later
    // ones get true and return.
    if (newState != GST_STATE_PLAYING || state->counting.exchange(true))
        return;
    // The timeout is in milliseconds, so 5 seconds become 5000. The command line's limit of 86400
    // seconds gives 86400000, well within 32 bits.
    GSource *timeout = g_timeout_source_new(state->seconds * 1000u);
    g_source_set_callback(
        timeout,
        [](gpointer mediaData) -> gboolean {
            // Fetches the state through the media instead of capturing it, because the timer's
            // reference keeps the media, and with it the state, alive. GLib drops that reference
            // when the source is destroyed, whether or not it has fired.
            auto *s = static_cast<CutState *>(g_object_get_data(G_OBJECT(mediaData), "gv-cut-state"));
            return s ? cutStream(s) : G_SOURCE_REMOVE;
        },
        g_object_ref(media), g_object_unref);
    // Attached by hand because g_timeout_add would use GLib's global default context, which the
    // server's thread does not run.
    g_source_attach(timeout, state->context);
    // The context now holds its own reference to the source.
    g_source_unref(timeout);
}

// Sits on the payloader's output and passes everything until cut is set, then discards it without
// stopping the pipeline.
GstPadProbeReturn dropWhenCut(GstPad *, GstPadProbeInfo *, gpointer data)
{
    return static_cast<CutState *>(data)->cut.load() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

} // namespace

// Called for each buffer leaving the encoder. It reads the flag every time, so setCorruptPayload
// takes effect on streams that are already running.
GstPadProbeReturn RtspTestServer::Private::corruptProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *d = static_cast<Private *>(data);
    if (!d->corrupt.load())
        return GST_PAD_PROBE_OK;
    // Takes over the probe's reference and may return a copy when others share the buffer. The
    // result has to be put back into info, or the pad would go on with a buffer it no longer owns.
    GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        // Keep the first bytes (start code, SPS/PPS of key frames) so that the stream still looks
        // like H.264 and the damage shows up in the picture data.
        guint32 noise = static_cast<guint32>(GST_BUFFER_PTS(buffer)) | 1u;
        // Overwrites every seventh byte from offset 48: a 100-byte buffer loses bytes 48, 55, 62
        // and so on up to 97, eight in all, and one of 48 bytes or fewer stays as it is. The noise
        // is seeded from the timestamp, so equal timestamps give equal noise, and it is taken from
        // the top byte, where such a generator varies best.
        for (gsize i = 48; i < map.size; i += 7) {
            noise = noise * 1664525u + 1013904223u;
            map.data[i] = static_cast<guint8>(noise >> 24);
        }
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

// Runs for each newly built media before it is used, the one point where its elements can be
// reached. The lookups return references, so each successful one is paired with an unref.
void RtspTestServer::Private::onMediaConfigure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer data)
{
    auto *d = static_cast<Private *>(data);
    GstElement *bin = gst_rtsp_media_get_element(media);
    if (!bin)
        return;
    if (GstElement *encoder = gst_bin_get_by_name(GST_BIN(bin), "enc")) {
        if (GstPad *pad = gst_element_get_static_pad(encoder, "src")) {
            // Installed even when corruption is off, because the switch can be turned on later and
            // existing media are not configured again.
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Private::corruptProbe, data, nullptr);
            gst_object_unref(pad);
        }
        gst_object_unref(encoder);
    }
    // The parts of the cut fault are one state per media, a probe that drops data and a signal
    // that starts the clock.
    if (d->options.cutAfterSeconds > 0) {
        auto *state = new CutState;
        g_weak_ref_init(&state->media, media);
        // Server and context are borrowed, with no reference taken.
        state->server = d->server;
        state->context = d->context;
        state->seconds = static_cast<guint>(d->options.cutAfterSeconds);
        if (GstElement *payloader = gst_bin_get_by_name(GST_BIN(bin), "pay0")) {
            if (GstPad *pad = gst_element_get_static_pad(payloader, "src")) {
                // Asks for all downstream data and not just single buffers, since the payloader
                // may push several packets together as a buffer list, which a buffer-only probe
                // would not see.
                gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM, &dropWhenCut, state, nullptr);
                gst_object_unref(pad);
            }
            gst_object_unref(payloader);
        }
        // The state lives as long as the media; the timer holds it through the media's data.
        g_object_set_data_full(G_OBJECT(media), "gv-cut-state", state, [](gpointer p) {
            auto *s = static_cast<CutState *>(p);
            g_weak_ref_clear(&s->media);
            delete s;
        });
        // The time counts from when the stream plays, not from when it was asked for: a slow
        // client's set-up must not eat the seconds it was promised.
        g_signal_connect(media, "new-state", G_CALLBACK(&startCutTimer), state);
    }
    gst_object_unref(bin);
}

// Binds the port and adds the listener to the server's context. start() calls it directly while no
// thread runs the context yet; resumeServing() goes through invokeAndWait.
bool RtspTestServer::Private::attach(QString *errorMessage)
{
    const QByteArray service = QByteArray::number(port.load());
    gst_rtsp_server_set_service(server, service.constData());
    GError *error = nullptr;
    GSource *source = gst_rtsp_server_create_source(server, nullptr, &error);
    if (!source) {
        const QString message = QStringLiteral("cannot listen on %1:%2: %3")
                                    .arg(options.address)
                                    .arg(port.load())
                                    .arg(error ? QString::fromUtf8(error->message) : QString());
        if (error)
            g_error_free(error);
        if (errorMessage)
            *errorMessage = message;
        CLogger::logMessage(CLogger::LogLevelError, kLogCategory, message);
        return false;
    }
    // The context keeps its own reference, so the local one is dropped and the source is later
    // found again by this id.
    sourceId = g_source_attach(source, context);
    g_source_unref(source);
    // Replaces a requested 0 with the number the system picked. The next attach then asks for that
    // number and not for another free port.
    port = static_cast<quint16>(gst_rtsp_server_get_bound_port(server));
    serving = true;
    return true;
}

// Meant for the server's context. The listener goes first, so that no new client is accepted while
// the existing ones are being removed.
void RtspTestServer::Private::closeEverything()
{
    // After stopServing() the id is already 0, so the second call made by stop() skips this part.
    if (sourceId) {
        if (GSource *source = g_main_context_find_source_by_id(context, sourceId))
            g_source_destroy(source);
        sourceId = 0;
    }
    serving = false;
    gst_rtsp_server_client_filter(
        server, [](GstRTSPServer *, GstRTSPClient *, gpointer) { return GST_RTSP_FILTER_REMOVE; }, nullptr);
    // Sessions are kept in the pool apart from the connections and can outlive them, so they are
    // removed separately. The getter returns a reference, hence the unref.
    GstRTSPSessionPool *pool = gst_rtsp_server_get_session_pool(server);
    gst_rtsp_session_pool_filter(
        pool, [](GstRTSPSessionPool *, GstRTSPSession *, gpointer) { return GST_RTSP_FILTER_REMOVE; }, nullptr);
    g_object_unref(pool);
}

RtspTestServer::RtspTestServer()
    : RtspTestServer(Options())
{
}

RtspTestServer::RtspTestServer(const Options &options)
    : d(new Private)
{
    d->options = options;
    d->corrupt = options.corruptPayload;
}

RtspTestServer::~RtspTestServer()
{
    // Also joins the thread; destroying a std::thread that is still joinable would end the
    // process.
    stop();
}

// Everything is configured and the port is bound before the thread starts. A port in use can thus
// be reported straight to the caller, and the set-up needs no locking.
bool RtspTestServer::start(QString *errorMessage)
{
    // A second call changes nothing and counts as success.
    if (d->running)
        return true;
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);

    d->context = g_main_context_new();
    d->loop = g_main_loop_new(d->context, FALSE);
    d->server = gst_rtsp_server_new();
    const QByteArray address = d->options.address.toUtf8();
    gst_rtsp_server_set_address(d->server, address.constData());
    d->port = d->options.port;
    g_signal_connect(d->server, "client-connected", G_CALLBACK(&Private::onClientConnected), d.get());

    const bool authenticate = !d->options.userName.isEmpty();
    // An empty user name leaves the server without any authentication object, so the password is
    // then ignored.
    if (authenticate) {
        GstRTSPAuth *auth = gst_rtsp_auth_new();
        GstRTSPToken *token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kUserRole, nullptr);
        // Joins user and password into the encoded form that a Basic header carries, against which
        // clients' requests are compared. The string is ours to free.
        gchar *basic = gst_rtsp_auth_make_basic(d->options.userName.toUtf8().constData(),
                                                d->options.password.toUtf8().constData());
        gst_rtsp_auth_add_basic(auth, basic, token);
        g_free(basic);
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(d->server, auth);
        g_object_unref(auth);
    }

    // All mounts share this text, but each has its own factory and so builds its own pipeline.
    const QByteArray launch = d->buildLaunchLine().toUtf8();
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(d->server);
    for (const QString &path : qAsConst(d->options.mountPaths)) {
        GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(factory, launch.constData());
        // A cut stream ends for its own client only.
        gst_rtsp_media_factory_set_shared(factory, d->options.cutAfterSeconds > 0 ? FALSE : TRUE);
        if (d->options.tcpOnly)
            gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
        if (authenticate) {
            // Once authentication is on, a role needs both permissions to play: access to find the
            // mount, and construct to have its media created.
            gst_rtsp_media_factory_add_role(factory, kUserRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN,
                                            TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE,
                                            nullptr);
        }
        g_signal_connect(factory, "media-configure", G_CALLBACK(&Private::onMediaConfigure), d.get());
        // Takes ownership of the factory, so it is not unreferenced here.
        gst_rtsp_mount_points_add_factory(mounts, normalisedMountPath(path).toUtf8().constData(), factory);
    }
    g_object_unref(mounts);

    // Puts the object back as it was before the call, so start() can be tried again. No thread has
    // been started, so there is none to join.
    if (!d->attach(errorMessage)) {
        g_object_unref(d->server);
        g_main_loop_unref(d->loop);
        g_main_context_unref(d->context);
        d->server = nullptr;
        d->loop = nullptr;
        d->context = nullptr;
        d->port = 0;
        return false;
    }

    GMainContext *context = d->context;
    GMainLoop *loop = d->loop;
    d->thread = std::thread([context, loop] {
        // Makes this the context that GLib code called on this thread gets when it asks for the
        // thread's default.
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    d->running = true;
    CLogger::logMessage(CLogger::LogLevelInformation, kLogCategory, QStringLiteral("listening at %1"),
                        {urls().join(QLatin1Char(' '))});
    return true;
}

// Tears down in stages: clients, loop, thread, then objects. The wait for clients is limited to
// 200 rounds of 10 ms, about two seconds, after which it goes on even if some are still counted.
void RtspTestServer::stop()
{
    if (!d->running)
        return;
    invokeAndWait(d->context, [this] { d->closeEverything(); });
    // Closing clients and sessions finishes on the server's context; let it settle.
    for (int i = 0; i < 200 && d->clients.load() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Sent through the context so that the loop is certainly running when it is told to quit; a
    // quit issued before g_main_loop_run would be lost and join would hang.
    invokeAndWait(d->context, [this] { g_main_loop_quit(d->loop); });
    // From here on no other thread runs the context, so this one may iterate it.
    d->thread.join();
    // Run what the teardown left queued on the context, then release everything.
    while (g_main_context_iteration(d->context, FALSE)) {
    }
    // Releasing the server can queue more work, which is why the context is drained a second time.
    g_object_unref(d->server);
    while (g_main_context_iteration(d->context, FALSE)) {
    }
    g_main_loop_unref(d->loop);
    g_main_context_unref(d->context);
    // Cleared so that a later start() builds everything anew, taking the port from options again.
    d->server = nullptr;
    d->loop = nullptr;
    d->context = nullptr;
    d->running = false;
    d->serving = false;
    d->port = 0;
}

bool RtspTestServer::isRunning() const
{
    return d->running;
}

const RtspTestServer::Options &RtspTestServer::options() const
{
    return d->options;
}

// Keeps its value during stopServing(), since resumeServing() needs it.
quint16 RtspTestServer::port() const
{
    return d->port;
}

QString RtspTestServer::url(const QString &mountPath) const
{
    QString path = mountPath;
    if (path.isEmpty() && !d->options.mountPaths.isEmpty())
        path = d->options.mountPaths.first();
    path = normalisedMountPath(path);
    if (path == QLatin1String("/"))
        path.clear();
    return QStringLiteral("rtsp://%1:%2%3").arg(d->options.address).arg(port()).arg(path);
}

QStringList RtspTestServer::urls() const
{
    QStringList result;
    for (const QString &path : qAsConst(d->options.mountPaths))
        result << url(path);
    return result;
}

// Leaves the thread, context and mounts in place, so that serving again needs only a new listener.
// Does nothing when not running or already stopped.
void RtspTestServer::stopServing()
{
    if (!d->running || !d->serving)
        return;
    invokeAndWait(d->context, [this] { d->closeEverything(); });
    CLogger::logMessage(CLogger::LogLevelInformation, kLogCategory, QStringLiteral("stopped serving on port %1"),
                        {port()});
}

// Already serving counts as success. Without a running server it returns false and leaves
// errorMessage untouched.
bool RtspTestServer::resumeServing(QString *errorMessage)
{
    if (!d->running)
        return false;
    if (d->serving)
        return true;
    bool ok = false;
    // Capturing ok by reference works because the call returns only after the function has run.
    invokeAndWait(d->context, [this, &ok, errorMessage] { ok = d->attach(errorMessage); });
    if (ok)
        CLogger::logMessage(CLogger::LogLevelInformation, kLogCategory, QStringLiteral("serving again at %1"),
                            {urls().join(QLatin1Char(' '))});
    return ok;
}

bool RtspTestServer::isServing() const
{
    return d->serving;
}

void RtspTestServer::setCorruptPayload(bool corrupt)
{
    d->corrupt = corrupt;
}

int RtspTestServer::connectedClients() const
{
    return d->clients;
}

int RtspTestServer::playRequests() const
{
    return d->plays;
}

namespace {

// The options are members so that registering and reading them use the same objects. The default
// texts repeat the defaults in Options and have to be changed together with them.
struct OptionSet
{
    QCommandLineOption address{QStringLiteral("address"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                               QStringLiteral("address"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{{QStringLiteral("p"), QStringLiteral("port")},
                            QStringLiteral("Port to listen on; 0 picks a free one (default 0)."),
                            QStringLiteral("port"), QStringLiteral("0")};
    // Has no default value here: parseArguments asks whether it was given and otherwise keeps the
    // list from Options.
    QCommandLineOption mount{{QStringLiteral("m"), QStringLiteral("mount")},
                             QStringLiteral("Mount path to serve; repeat for several (default /stream). "
                                            "\"/\" serves the bare address."),
                             QStringLiteral("path")};
    QCommandLineOption size{{QStringLiteral("s"), QStringLiteral("size")},
                            QStringLiteral("Picture size WIDTHxHEIGHT, up to 1920x1080 (default 640x480)."),
                            QStringLiteral("size"), QStringLiteral("640x480")};
    QCommandLineOption rate{{QStringLiteral("r"), QStringLiteral("framerate")},
                            QStringLiteral("Frames per second, 1 to 60 (default 30)."), QStringLiteral("fps"),
                            QStringLiteral("30")};
    QCommandLineOption keyInterval{QStringLiteral("key-interval"),
                                   QStringLiteral("Frames between key frames; 0 = one per second (default 0)."),
                                   QStringLiteral("frames"), QStringLiteral("0")};
    QCommandLineOption bitrate{QStringLiteral("bitrate"),
                               QStringLiteral("Encoder bit rate in kbit/s; 0 = encoder default (default 0)."),
                               QStringLiteral("kbps"), QStringLiteral("0")};
    QCommandLineOption preset{QStringLiteral("preset"),
                              QStringLiteral("x264 speed preset (default ultrafast)."), QStringLiteral("name"),
                              QStringLiteral("ultrafast")};
    QCommandLineOption pattern{QStringLiteral("pattern"),
                               QStringLiteral("videotestsrc pattern: smpte, ball, snow, ... (default smpte)."),
                               QStringLiteral("name"), QStringLiteral("smpte")};
    QCommandLineOption user{{QStringLiteral("u"), QStringLiteral("user")},
                            QStringLiteral("Require HTTP Basic authentication for this user."),
                            QStringLiteral("name")};
    QCommandLineOption password{QStringLiteral("password"),
                                QStringLiteral("Password of --user (also read from GV_RTSP_PASSWORD)."),
                                QStringLiteral("password")};
    QCommandLineOption tcpOnly{QStringLiteral("tcp-only"),
                               QStringLiteral("Offer RTP over the RTSP connection (interleaved TCP) only.")};
    QCommandLineOption cutAfter{QStringLiteral("cut-after"),
                                QStringLiteral("Fault: each client's stream stops and its connection is closed this "
                                               "many seconds after the stream started playing (default 0 = never)."),
                                QStringLiteral("seconds"), QStringLiteral("0")};
    QCommandLineOption corrupt{QStringLiteral("corrupt"),
                               QStringLiteral("Fault: overwrite part of every frame's H.264 data with noise.")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Serves a live H.264 test stream over RTSP (videotestsrc, x264, SPS/PPS with every key "
                           "frame).\nPrints one line \"rtsp://ADDRESS:PORT/PATH\" per mount once it listens.\n"
                           "Signals: SIGUSR1 stops serving (listening socket and all clients closed), SIGUSR2 "
                           "serves again on the same port, SIGINT/SIGTERM quit."));
        // An option declared above but missing from this list would be rejected as unknown on the
        // command line.
        parser.addOptions({address, port, mount, size, rate, keyInterval, bitrate, preset, pattern, user, password,
                           tcpOnly, cutAfter, corrupt, help});
    }
};

} // namespace

// Collects the values in a local copy and hands it over only after the last check, so a failure
// leaves the caller's options unchanged.
bool RtspTestServer::parseArguments(const QStringList &arguments, Options &options, bool *helpRequested,
                                    QString *errorMessage)
{
    CommandLine<OptionSet> line;
    if (!line.parse(QStringLiteral("gv-rtsp-server"), arguments, helpRequested, errorMessage))
        return false;
    const OptionSet &set = line.options;
    const QCommandLineParser &parser = line.parser;

    Options result;
    result.address = parser.value(set.address);
    if (!parsePortOption(parser.value(set.port), &result.port))
        return failWith(errorMessage, QStringLiteral("bad port: ") + parser.value(set.port));
    if (parser.isSet(set.mount))
        result.mountPaths = parser.values(set.mount);
    QSize size;
    // The size given as QSize is the upper limit for each dimension.
    if (!parseSizeOption(parser.value(set.size), QSize(1920, 1080), &size))
        return failWith(errorMessage, QStringLiteral("bad size: ") + parser.value(set.size));
    result.width = size.width();
    result.height = size.height();
    if (!parseIntOption(parser.value(set.rate), 1, 60, &result.frameRate))
        return failWith(errorMessage, QStringLiteral("bad frame rate: ") + parser.value(set.rate));
    if (!parseIntOption(parser.value(set.keyInterval), 0, 100000, &result.keyFrameInterval))
        return failWith(errorMessage, QStringLiteral("bad key interval: ") + parser.value(set.keyInterval));
    if (!parseIntOption(parser.value(set.bitrate), 0, 100000, &result.bitrateKbps))
        return failWith(errorMessage, QStringLiteral("bad bit rate: ") + parser.value(set.bitrate));
    result.encoderPreset = parser.value(set.preset);
    result.pattern = parser.value(set.pattern);
    result.userName = parser.value(set.user);
    // Tests whether the option was given, not whether it is empty, so an explicit empty password
    // still wins over the environment variable.
    result.password = parser.isSet(set.password) ? parser.value(set.password)
                                                  : QString::fromLocal8Bit(qgetenv("GV_RTSP_PASSWORD"));
    result.tcpOnly = parser.isSet(set.tcpOnly);
    if (!parseIntOption(parser.value(set.cutAfter), 0, 86400, &result.cutAfterSeconds))
        return failWith(errorMessage, QStringLiteral("bad --cut-after: ") + parser.value(set.cutAfter));
    result.corruptPayload = parser.isSet(set.corrupt);
    options = result;
    return true;
}

QString RtspTestServer::helpText()
{
    return CommandLine<OptionSet>::helpText();
}

// Numbers and names are written even when they equal the defaults, while switches appear only when
// on, as they take no value.
QStringList RtspTestServer::toArguments(const Options &options)
{
    QStringList arguments{QStringLiteral("--address"), options.address,
                          QStringLiteral("--port"), QString::number(options.port),
                          QStringLiteral("--size"), sizeOptionText(QSize(options.width, options.height)),
                          QStringLiteral("--framerate"), QString::number(options.frameRate),
                          QStringLiteral("--key-interval"), QString::number(options.keyFrameInterval),
                          QStringLiteral("--bitrate"), QString::number(options.bitrateKbps),
                          QStringLiteral("--preset"), options.encoderPreset,
                          QStringLiteral("--pattern"), options.pattern,
                          QStringLiteral("--cut-after"), QString::number(options.cutAfterSeconds)};
    // Several paths become a repeated --mount, which parseArguments collects back in the same
    // order.
    for (const QString &path : options.mountPaths)
        arguments << QStringLiteral("--mount") << path;
    // The password is not put among the arguments; a program started with them takes it from
    // GV_RTSP_PASSWORD.
    if (!options.userName.isEmpty())
        arguments << QStringLiteral("--user") << options.userName;
    if (options.tcpOnly)
        arguments << QStringLiteral("--tcp-only");
    if (options.corruptPayload)
        arguments << QStringLiteral("--corrupt");
    return arguments;
}

} // namespace Simulators
} // namespace Gv
