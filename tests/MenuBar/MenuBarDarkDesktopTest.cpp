#include "Core/AppSettings.h"
#include "MenuBar/MenuBarView.h"
#include "Permissions/PermissionManager.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/EventLoop.h"
#include "support/FakeInputAccess.h"
#include "support/PrivateBus.h"
#include "support/SettingsPortal.h"
#include "support/TemporaryDirectory.h"

#include <QAction>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QMenu* submenu(const QMenu* menu, const QString& title) {
    for (const QAction* action : menu->actions()) {
        if (action->text() == title && action->menu() != nullptr) {
            return action->menu();
        }
    }
    return nullptr;
}

// The lightness (0...1) of what the image draws, its pixels weighted by their opacity; -1 when it
// draws nothing.
double drawnLightness(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) {
        return -1;
    }
    const QImage image =
        icon.pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32);
    double weighted = 0;
    double weights = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            weighted += pixel.lightnessF() * pixel.alphaF();
            weights += pixel.alphaF();
        }
    }
    return weights > 0 ? weighted / weights : -1;
}

// A desktop in dark mode without a Qt theme: Qt's palette is light, and the settings portal says
// dark only once the program asks, after the tray menu was built at start in the light scheme.
// Built again, the menu's placement images are drawn for the dark menu: light outlines, not the
// near-black ones made for the light one.
TEST(MenuBarDarkDesktopTest, PlacementImagesFollowThePortalTurningDark) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    auto connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    SettingsPortal portal(connection, 1);
    ASSERT_TRUE(portal.registerOnBus());
    QGuiApplication::setPalette(QPalette(QColor(239, 239, 239)));

    TemporaryDirectory home;
    SettingsStore store(QString::fromStdString((home.path() / "settings.json").string()));
    AppSettings settings(store);
    FakeInputAccess access(true);
    ApplicationActivationMonitor activations(false);
    PermissionManager permissions(access, activations);
    // The first use of the scheme asks the portal; its answer comes through the event loop.
    MenuBarView view(settings, permissions);
    ASSERT_FALSE(DesktopColorScheme::shared().isDark()) << "the start, before the portal answers";

    const QStringList placements = {"Top Left",    "Top Center",    "Top Right",
                                    "Bottom Left", "Bottom Center", "Bottom Right"};
    const auto lightnesses = [&] {
        std::vector<double> found;
        QMenu* visualizer = submenu(view.menu(), "Visualizer");
        for (const QString& placement : placements) {
            for (const QAction* action :
                 visualizer != nullptr ? visualizer->actions() : QList<QAction*>{}) {
                if (action->text() == placement) {
                    found.push_back(drawnLightness(action->icon()));
                }
            }
        }
        return found;
    };
    const std::vector<double> light = lightnesses();
    ASSERT_EQ(light.size(), static_cast<std::size_t>(placements.size()));
    for (const double lightness : light) {
        EXPECT_LT(lightness, 0.3) << "dark outlines on the light menu";
    }

    const int builds = view.buildCount();
    ASSERT_TRUE(runEventsUntil(
        [&] { return DesktopColorScheme::shared().isDark() && view.buildCount() > builds; }, 5s))
        << "the portal's answer, and the menu built again";
    const std::vector<double> dark = lightnesses();
    ASSERT_EQ(dark.size(), static_cast<std::size_t>(placements.size()));
    for (std::size_t i = 0; i < dark.size(); ++i) {
        EXPECT_GT(dark[i], 0.7) << placements[static_cast<qsizetype>(i)].toStdString()
                                << ": light outlines on the dark menu";
    }
}

} // namespace
