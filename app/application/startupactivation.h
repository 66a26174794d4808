#pragma once

#include <QByteArray>
#include <QMetaType>

class QWindow;

// What the desktop's launcher gives a start so that the window it opens comes to the front and the
// launcher's busy cursor ends: the X11 start-up id (DESKTOP_STARTUP_ID) and the Wayland activation
// token (XDG_ACTIVATION_TOKEN). A second start of the program hands them to the running one, whose
// window is the one that comes to the front.
struct CStartupActivation
{
    QByteArray startupId;
    QByteArray activationToken;

    static constexpr int MaximumLength = 255;

    // From this process's environment; read before the application object exists, since Qt's X11
    // plug-in takes DESKTOP_STARTUP_ID out of the environment when it connects.
    static CStartupActivation fromEnvironment();
    // The value when it can be an id or a token: 1 to 255 printable ASCII characters without space,
    // quote or backslash (which the X11 message would have to escape); otherwise empty. The values come
    // from another process, and nothing else is passed on.
    static QByteArray checked(const QByteArray &value);
    // The time stamp of an X11 start-up id (its "_TIME<n>" ending); 0 without one.
    static quint32 startupTime(const QByteArray &startupId);
    // The X11 message that ends the launcher's start-up sequence, with its closing NUL.
    static QByteArray removeMessage(const QByteArray &startupId);

    bool isEmpty() const { return startupId.isEmpty() && activationToken.isEmpty(); }

    // Brings the window to the front with what the launcher gave. X11: the window is marked with the
    // start-up id and activated with its time (so the window manager does not take it for focus
    // stealing), and the start-up sequence is ended. Wayland: the token is where Qt's Wayland plug-in
    // takes it from when the window asks to be activated.
    void activate(QWindow *window) const;

private:
    void completeOnX11(QWindow *window) const;
};

Q_DECLARE_METATYPE(CStartupActivation)
