#pragma once

#include <QByteArray>

#include <optional>

// What kind of graphical session the program runs in, and which Qt platform plugin it asks for.
// The one place that reads the session's environment; key capture, hot keys and start-up ask here.
//
// A Wayland session does not let a program place its own windows or keep one above the others,
// so there the program runs on XWayland through Qt's xcb plugin; the overlay needs both. An
// explicit QT_QPA_PLATFORM is always respected.
namespace SessionPlatform {

struct Environment {
    QByteArray qtPlatform;     // QT_QPA_PLATFORM
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display;     // DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray runtimeFolder;  // XDG_RUNTIME_DIR
};

// The environment of this process.
Environment current();

// A Wayland session: a Wayland display is named, or the session says so.
bool isWayland(const Environment& environment);

// The platform to request, or none to leave Qt's own choice.
std::optional<QByteArray> platformFor(const Environment& environment);

// Whether a display server the program could show windows on answers: the X server named by
// DISPLAY, or the Wayland compositor's socket.
bool hasReachableDisplay(const Environment& environment);

// Sets QT_QPA_PLATFORM as platformFor() says; call before creating the application object.
// False, with nothing set, when no display server answers: Qt would end the program.
bool apply();

} // namespace SessionPlatform
