#include "platform/session/SessionPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionPlatform, WaylandSessionsRunOnXWaylandUnlessTold) {
    const struct {
        const char* name;
        SessionPlatform::Environment environment;
        std::optional<QByteArray> platform;
    } cases[] = {
        {"wayland with XWayland", {"", "wayland-0", ":0", "wayland", "/run/user/1000"}, "xcb"},
        {"wayland socket only named by session type",
         {"", "", ":1", "wayland", "/run/user/1000"},
         "xcb"},
        {"wayland without XWayland",
         {"", "wayland-0", "", "wayland", "/run/user/1000"},
         std::nullopt},
        {"X11 session", {"", "", ":0", "x11", "/run/user/1000"}, std::nullopt},
        {"user's choice stands",
         {"wayland", "wayland-0", ":0", "wayland", "/run/user/1000"},
         std::nullopt},
        {"no display at all", {"", "", "", "tty", ""}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionPlatform::platformFor(c.environment), c.platform) << c.name;
    }
}

} // namespace
