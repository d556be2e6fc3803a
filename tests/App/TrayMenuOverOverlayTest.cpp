#include "App/KeyEventRouter.h"
#include "App/SettingsServiceCoordinator.h"
#include "Core/AppSettings.h"
#include "Input/KeyboardEventMonitor.h"
#include "MenuBar/MenuBarView.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/OverlayPanel.h"
#include "TypingVisualizer/TypingVisualizer.h"
#include "platform/screens/QtScreenEnvironment.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/EventLoop.h"
#include "support/FakeInputAccess.h"
#include "support/TemporaryDirectory.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <gtest/gtest.h>

// Last: Xlib's macros would reach into the headers above.
#include "support/X11Windows.h"

using namespace std::chrono_literals;

namespace {

// Where a shown top-level window stands in the X server's stacking order (bottom first).
int stackingIndex(Display* display, WId window) {
    int index = 0;
    for (const X11Windows::Window& w : X11Windows::all(display)) {
        if (!w.topLevel) {
            continue;
        }
        if (w.id == window) {
            return index;
        }
        ++index;
    }
    return -1;
}

// Opening the tray menu asks for the access state again. Found unchanged, it must change
// nothing: the overlay at the top right stays below the menu that opens over it, and the sound
// profile is not loaded again.
TEST(TrayMenuOverOverlay, OpeningTheMenuLeavesTheOverlayBelowItAndTheProfileAlone) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "runs under Xvfb";

    TemporaryDirectory home;
    SettingsStore store(QString::fromStdString((home.path() / "settings.json").string()));
    AppSettings settings(store);
    settings.setEnableVisualizer(true);
    settings.setVisualizerPosition(VisualizerPosition::topRight);
    FakeInputAccess access(true);
    ApplicationActivationMonitor activations(false);
    PermissionManager permissions(access, activations);
    QtScreenEnvironment screens;
    TypingVisualizer visualizer(screens);
    TemporaryDirectory resources;
    std::unique_ptr<SoundEngine> engine = SoundEngine::makeLoopback(resources.path());
    KeyEventRouter router(*engine, visualizer);
    KeyboardEventMonitor monitor(router, [] { return false; });
    TemporaryDirectory packsFolder;
    SoundPackLibrary soundPacks{packsFolder.path()};
    SettingsServiceCoordinator coordinator(settings, permissions, *engine, soundPacks, monitor,
                                           visualizer);
    MenuBarView menuBar(settings, permissions);
    coordinator.start();
    runEventsFor(50ms);
    ASSERT_TRUE(visualizer.isVisible());
    const int reloadsAtStart = coordinator.profileReloads();
    EXPECT_EQ(reloadsAtStart, 1) << "the profile is asked for once at start";

    // Where a tray at the top right opens its menu: over the overlay.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint atTray(screen.right() - 120, screen.top() + 4);
    const WId overlay = visualizer.panel()->winId();
    for (int opening = 1; opening <= 20; ++opening) {
        SCOPED_TRACE(opening);
        menuBar.menu()->popup(atTray);
        ASSERT_TRUE(runEventsUntil([&] { return menuBar.menu()->isVisible(); }));
        runEventsFor(40ms); // what the opening posts
        XSync(display, False);
        const int menuIndex = stackingIndex(display, menuBar.menu()->winId());
        const int overlayIndex = stackingIndex(display, overlay);
        ASSERT_GE(overlayIndex, 0);
        EXPECT_GT(menuIndex, overlayIndex) << "the overlay covers the menu";
        menuBar.menu()->hide();
        runEventsFor(10ms);
    }
    EXPECT_EQ(coordinator.profileReloads(), reloadsAtStart) << "the menu reloaded the profile";
    EXPECT_TRUE(visualizer.isVisible());
    XCloseDisplay(display);
}

} // namespace
