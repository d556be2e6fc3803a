#pragma once

#include <QString>

class QWindow;

// Asks the desktop to bring one of our windows to the front for a launch the user made, passing
// on the launcher's proof of that (an activation token, or an X11 startup id). The desktop
// decides: it raises and focuses the window, or, where it keeps focus from being taken (sway's
// default, KWin's and Mutter's focus stealing prevention), marks it as wanting attention.
namespace WindowActivation {

// The token the launcher gave this process (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID);
// empty when there is none or it is not a plain printable string of reasonable length.
QString launchToken();
// Whether `token` could be one: printable ASCII without spaces, at most 512 characters.
bool isPlausibleToken(const QString& token);

// X11 and Xwayland: `token` becomes the window's _NET_STARTUP_ID, and _NET_ACTIVE_WINDOW is
// asked for with a real timestamp (the launch's, from the startup id, else the X server's now);
// Qt's own request carries none. Wayland: xdg-activation with `token`. Without a token the
// request is made all the same, and the desktop may only mark the window.
void bringToFront(QWindow& window, const QString& token);

} // namespace WindowActivation
