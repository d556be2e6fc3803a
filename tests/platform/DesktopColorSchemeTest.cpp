#include "platform/appearance/DesktopColorScheme.h"
#include "support/EventLoop.h"
#include "support/PrivateBus.h"
#include "support/SettingsPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The portal decides while it states a preference and announces changes; with no preference
// the palette decides; an override from the program wins over both.
TEST(DesktopColorSchemeTest, FollowsThePortalThenThePalette) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    // The portal on a connection of its own, as another program on the bus.
    auto connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    ASSERT_TRUE(connection.isConnected());
    SettingsPortal portal(connection);
    ASSERT_TRUE(portal.registerOnBus());
    QGuiApplication::setPalette(QPalette(QColor(240, 240, 240)));

    using Scheme = DesktopColorScheme::Scheme;
    auto& scheme = DesktopColorScheme::shared(); // asks the portal: 1, prefers dark
    ASSERT_TRUE(runEventsUntil([&] { return scheme.scheme() == Scheme::dark; }, 5s));
    EXPECT_EQ(scheme.portalScheme(), Scheme::dark);

    int announced = 0;
    QObject::connect(&scheme, &DesktopColorScheme::schemeChanged, [&] { ++announced; });
    struct Step {
        const char* what;
        std::function<void()> act;
        Scheme expected;
        int announcements;
    };
    const std::vector<Step> steps = {
        {"portal prefers light", [&] { portal.change(2); }, Scheme::light, 1},
        {"portal prefers dark", [&] { portal.change(1); }, Scheme::dark, 2},
        {"no preference, light palette", [&] { portal.change(0); }, Scheme::light, 3},
        {"dark palette", [] { QGuiApplication::setPalette(QPalette(QColor(30, 30, 30))); },
         Scheme::dark, 4},
        {"override light", [&] { scheme.setOverride(Scheme::light); }, Scheme::light, 5},
        {"portal prefers dark under the override", [&] { portal.change(1); }, Scheme::light, 5},
        {"override lifted", [&] { scheme.setOverride(std::nullopt); }, Scheme::dark, 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(runEventsUntil([&] { return announced == step.announcements; }, 3s))
            << announced;
        runEventsFor(50ms);
        EXPECT_EQ(scheme.scheme(), step.expected);
        EXPECT_EQ(announced, step.announcements);
    }
}

} // namespace
