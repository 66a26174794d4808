#include "startupactivation.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_screen_t *screenOf(xcb_connection_t *connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screens.rem; --number, xcb_screen_next(&screens)) {
        if (number == 0)
            return screens.data;
    }
    return nullptr;
}

} // namespace

CStartupActivation CStartupActivation::fromEnvironment()
{
    CStartupActivation activation;
    activation.startupId = checked(qgetenv("DESKTOP_STARTUP_ID"));
    activation.activationToken = checked(qgetenv("XDG_ACTIVATION_TOKEN"));
    return activation;
}

QByteArray CStartupActivation::checked(const QByteArray &value)
{
    if (value.isEmpty() || value.size() > MaximumLength)
        return QByteArray();
    for (const char c : value) {
        if (c <= ' ' || c > '~' || c == '"' || c == '\\')
            return QByteArray();
    }
    return value;
}

quint32 CStartupActivation::startupTime(const QByteArray &startupId)
{
    const int at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

QByteArray CStartupActivation::removeMessage(const QByteArray &startupId)
{
    return QByteArrayLiteral("remove: ID=") + startupId + '\0';
}

void CStartupActivation::activate(QWindow *window) const
{
    const QString platform = QGuiApplication::platformName();
    if (!activationToken.isEmpty() && platform.startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
    if (!startupId.isEmpty() && platform == QLatin1String("xcb"))
        completeOnX11(window);
}

// On a connection of its own: Qt's is not public API, and these few requests need none of its state.
void CStartupActivation::completeOnX11(QWindow *window) const
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection))
        return;
    const xcb_screen_t *screen = screenOf(connection, screenNumber);
    if (!screen)
        return;
    const xcb_window_t target = xcb_window_t(window->winId());

    // Window managers that follow the start-up notification activate a shown window whose id changes to
    // that of a running sequence, with the sequence's time.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, internAtom(connection, "_NET_STARTUP_ID"),
                        internAtom(connection, "UTF8_STRING"), 8, uint32_t(startupId.size()), startupId.constData());
    // The others take the activation asked for with the time of the launcher's click.
    if (const quint32 time = startupTime(startupId)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target;
        event.type = internAtom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // asked for by an application
        event.data.data32[1] = time;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }

    // The "remove" message ends the sequence: to the root window in pieces of 20 bytes, each naming
    // a window of the sender's.
    const xcb_window_t sender = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, screen->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    const QByteArray message = removeMessage(startupId);
    for (int offset = 0; offset < message.size(); offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + offset, size_t(qMin(20, message.size() - offset)));
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_destroy_window(connection, sender);
    // A round trip: the server has all of it before the connection closes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
