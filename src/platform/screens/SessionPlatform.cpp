#include "platform/screens/SessionPlatform.h"

#include <QtGlobal>

namespace SessionPlatform {

std::optional<QByteArray> platformFor(const Environment& environment) {
    if (!environment.qtPlatform.isEmpty()) {
        return std::nullopt;
    }
    const bool wayland =
        !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
    // Without XWayland there is nothing to switch to; Qt's Wayland plugin still shows the
    // keyboard, only not pinned in place.
    if (wayland && !environment.x11Display.isEmpty()) {
        return QByteArray("xcb");
    }
    return std::nullopt;
}

void apply() {
    const Environment environment{qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"),
                                  qgetenv("DISPLAY"), qgetenv("XDG_SESSION_TYPE")};
    if (const auto platform = platformFor(environment)) {
        qputenv("QT_QPA_PLATFORM", *platform);
    }
}

} // namespace SessionPlatform
