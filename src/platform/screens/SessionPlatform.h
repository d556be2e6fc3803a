#pragma once

#include <QByteArray>

#include <optional>

// Which Qt platform plugin the program asks for. A Wayland session does not let a program place
// its own windows or keep one above the others, so there the program runs on XWayland through
// Qt's xcb plugin; the overlay needs both. An explicit QT_QPA_PLATFORM is always respected.
namespace SessionPlatform {

struct Environment {
    QByteArray qtPlatform;     // QT_QPA_PLATFORM
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display;     // DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE
};

// The platform to request, or none to leave Qt's own choice.
std::optional<QByteArray> platformFor(const Environment& environment);

// Reads the environment and sets QT_QPA_PLATFORM if needed; call before creating the
// application object.
void apply();

} // namespace SessionPlatform
