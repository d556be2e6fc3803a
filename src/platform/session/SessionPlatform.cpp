#include "platform/session/SessionPlatform.h"

#include <QtGlobal>

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace SessionPlatform {
namespace {

bool waylandSocketAnswers(const Environment& environment) {
    if (!isWayland(environment)) {
        return false;
    }
    const QByteArray name =
        environment.waylandDisplay.isEmpty() ? QByteArray("wayland-0") : environment.waylandDisplay;
    // An absolute name is the socket itself; otherwise it lives in the runtime folder.
    const QByteArray path =
        name.startsWith('/') ? name : environment.runtimeFolder + QByteArray("/") + name;
    sockaddr_un address{};
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

bool x11ServerAnswers(const Environment& environment) {
    if (environment.x11Display.isEmpty()) {
        return false;
    }
    Display* display = XOpenDisplay(environment.x11Display.constData());
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

} // namespace

Environment current() {
    return Environment{qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                       qgetenv("XDG_SESSION_TYPE"), qgetenv("XDG_RUNTIME_DIR")};
}

bool isWayland(const Environment& environment) {
    return !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
}

std::optional<QByteArray> platformFor(const Environment& environment) {
    if (!environment.qtPlatform.isEmpty()) {
        return std::nullopt;
    }
    // Without XWayland there is nothing to switch to; Qt's Wayland plugin still shows the
    // keyboard, only not pinned in place.
    if (isWayland(environment) && !environment.x11Display.isEmpty()) {
        return QByteArray("xcb");
    }
    return std::nullopt;
}

bool hasReachableDisplay(const Environment& environment) {
    return x11ServerAnswers(environment) || waylandSocketAnswers(environment);
}

bool apply() {
    const Environment environment = current();
    // Offscreen and other explicit choices are the user's to make.
    if (!environment.qtPlatform.isEmpty()) {
        return true;
    }
    const bool x11 = x11ServerAnswers(environment);
    if (!x11 && !waylandSocketAnswers(environment)) {
        return false;
    }
    // XWayland named but not answering: Qt's own choice (Wayland) still shows the windows.
    if (const auto platform = platformFor(environment); platform && x11) {
        qputenv("QT_QPA_PLATFORM", *platform);
    }
    return true;
}

} // namespace SessionPlatform
