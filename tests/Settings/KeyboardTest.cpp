#include "Settings/SettingsFixture.h"

#include "Core/SoundProfileID.h"
#include "MenuBar/MenuBarView.h"
#include "Permissions/PermissionOnboardingWindow.h"
#include "Settings/GeneralTab.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SoundTab.h"
#include "Settings/VisualizerPreviewKeyCaptureView.h"
#include "Settings/VisualizerTab.h"
#include "Sound/SoundPackLibrary.h"
#include "TypingVisualizer/VisualizerPositionPicker.h"
#include "TypingVisualizer/VisualizerThemePicker.h"
#include "UI/GlassButton.h"
#include "UI/KeyboardFocusRing.h"
#include "UI/Palette.h"
#include "UI/SettingsGlassTabBar.h"
#include "support/EventLoop.h"
#include "support/SoundPackFixture.h"
#include "support/TemporaryDirectory.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Last: Xlib's macros would reach into the headers above.
#include "support/X11Windows.h"

using namespace std::chrono_literals;

namespace {

// Keys typed through the X server into whatever window has the focus, as a user types them; a
// window manager (openbox) gives the focus as a desktop does.
class KeyboardTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "runs under Xvfb";
        windowManager = new QProcess;
        windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager->start("openbox", {"--sm-disable"});
        ASSERT_TRUE(windowManager->waitForStarted());
        ASSERT_TRUE(
            runEventsUntil([] { return X11Windows::selectionOwned(display, "WM_S0"); }, 10s))
            << "openbox manages the screen";
    }
    static void TearDownTestSuite() {
        windowManager->terminate();
        windowManager->waitForFinished();
        delete windowManager;
        XCloseDisplay(display);
    }

    static void type(const QString& keys) {
        for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
            ASSERT_EQ(QProcess::execute("xdotool", {"key", "--clearmodifiers", key}), 0);
            // Each key handled before the next, as from a person.
            runEventsFor(30ms);
        }
    }

    // Shows `window` and brings it to the front as the task bar does, so that it has the keyboard.
    static void showActive(QWidget& window) {
        window.show();
        ASSERT_TRUE(runEventsUntil([&] { return window.isVisible(); }));
        runEventsFor(100ms);
        QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(window.winId())});
        ASSERT_TRUE(runEventsUntil([&] { return QApplication::activeWindow() == &window; }, 5s))
            << "the window takes the keyboard";
        runEventsFor(100ms);
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    static bool ringShown() { return KeyboardFocusRing::isShown(focus()); }

    // Whether `widget` shows whole in the scrolled page it is on (true off any page).
    static bool onScreen(const QWidget* widget) {
        for (const QWidget* parent = widget; parent != nullptr; parent = parent->parentWidget()) {
            if (const auto* page = qobject_cast<const QScrollArea*>(parent)) {
                const QRect shown = page->viewport()->rect();
                const QRect at(widget->mapTo(page->viewport(), QPoint(0, 0)), widget->size());
                return shown.contains(at);
            }
        }
        return true;
    }

    // Presses Tab until the focus comes round again (Ctrl+Tab out of the preview box, which keeps
    // Tab for itself); the widgets it stopped at, in order. Every stop must be on screen.
    static std::vector<QWidget*> tabCycle() {
        std::vector<QWidget*> stops{focus()};
        for (int i = 0; i < 60; ++i) {
            type(qobject_cast<VisualizerPreviewKeyCaptureView*>(focus()) != nullptr ? "ctrl+Tab"
                                                                                    : "Tab");
            EXPECT_TRUE(onScreen(focus())) << "a stop scrolled out of sight";
            if (focus() == stops.front()) {
                break;
            }
            stops.push_back(focus());
        }
        EXPECT_EQ(focus(), stops.front()) << "Tab comes round";
        return stops;
    }

    static inline Display* display = nullptr;
    static inline QProcess* windowManager = nullptr;
};

bool inOrder(const std::vector<QWidget*>& stops, const std::vector<QWidget*>& expected) {
    auto at = stops.begin();
    for (QWidget* widget : expected) {
        at = std::find(at, stops.end(), widget);
        if (at == stops.end()) {
            return false;
        }
    }
    return true;
}

// Every control of each page is reached by Tab, in the page's order (the sound packs' Remove
// buttons with their rows, then "Add Sound Pack…"), and scrolled into sight; a list of rows and
// each picker is one stop whose arrow keys move within it and whose Space or Return chooses. The
// ring shows for the keyboard only: not as the window opens, not after a click.
TEST_F(KeyboardTest, TabReachesEveryControlAndTheKeysChoose) {
    SettingsFixture fixture(true);
    AppSettings& settings = fixture.settings;
    // The user's sound packs, listed after the profiles: one is added while the window is open.
    TemporaryDirectory packs;
    SoundPackLibrary library(packs.path());
    SharedInstance<SoundPackLibrary>::Registration libraryRegistration(library);
    settings.setEnableVisualizer(true);
    settings.setSelectedProfile(SoundProfileID::mxBlue);
    settings.setOutputVolume(0.5);
    settings.setVisualizerPosition(VisualizerPosition::bottomCenter);
    settings.setVisualizerTheme(VisualizerTheme::arctic);
    SettingsWindow window;
    SettingsView& view = *window.view();
    showActive(window);
    EXPECT_NE(focus(), nullptr);
    EXPECT_FALSE(ringShown()) << "a ring as the window opens";

    const auto showTab = [&](SettingsTab tab) {
        settings.setRequestedSettingsTab(tab);
        view.applyRequestedSettingsTab();
        view.tabBar()->setFocus(Qt::OtherFocusReason);
        runEventsFor(50ms);
    };
    const auto profileAfter = [](SoundProfileID profile, int rows) {
        std::vector<SoundProfileID> all;
        for (const SoundProfileBrandGroup& group : SoundProfileID::profilesGroupedByBrand()) {
            all.insert(all.end(), group.profiles.begin(), group.profiles.end());
        }
        const auto at = std::find(all.begin(), all.end(), profile) - all.begin();
        return all[static_cast<std::size_t>(at + rows)];
    };
    const SoundProfileID twoBelow = profileAfter(SoundProfileID::mxBlue, 2);

    const auto packRow = [&] {
        return view.soundTab()->soundPackRows().front();
    };
    const struct {
        const char* what;
        SettingsTab tab;
        // What the settings are before the walk; nothing when empty.
        std::function<void()> prepare;
        std::function<std::vector<QWidget*>()> stops;
        // Where the keys are typed, what they are, and what they must have done.
        std::function<QWidget*()> start;
        const char* keys;
        std::function<bool()> done;
    } walks[] = {
        {"Sound: the list is one stop, entered at the chosen profile",
         SettingsTab::sound,
         {},
         [&] {
             SoundTab& page = *view.soundTab();
             QWidget* chosen = nullptr;
             for (SwitchProfileRow* row : page.profileRows()) {
                 chosen = row->isSelected() ? row : chosen;
             }
             return std::vector<QWidget*>{view.tabBar(), page.enabledToggle(), page.volumeSlider(),
                                          page.spatialToggle(), chosen};
         },
         [&] {
             for (SwitchProfileRow* row : view.soundTab()->profileRows()) {
                 if (row->isSelected()) {
                     return static_cast<QWidget*>(row);
                 }
             }
             return static_cast<QWidget*>(nullptr);
         },
         "Down Down space",
         [&] {
             return settings.selectedProfile() == twoBelow;
         }},
        {"Sound: the volume moves 1 % per arrow, 10 % per page",
         SettingsTab::sound,
         {},
         [] { return std::vector<QWidget*>{}; },
         [&] { return view.soundTab()->volumeSlider(); },
         "Right Right Prior",
         [&] {
             return std::abs(settings.outputVolume() - 0.62) < 1e-9;
         }},
        {"Sound with a pack chosen: down the page, the list, its Remove, then Add; and back up",
         SettingsTab::sound,
         [&] {
             SoundPackFixture::writeOurPack(packs.path() / "cream", 500.0, "Cream");
             library.rescan();
             settings.setSelectedSoundPack("cream");
         },
         [&] {
             SoundTab& page = *view.soundTab();
             return std::vector<QWidget*>{view.tabBar(), page.spatialToggle(), packRow(),
                                          packRow()->removeButton(), page.addSoundPackButton()};
         },
         [&] { return view.soundTab()->addSoundPackButton(); }, "shift+Tab shift+Tab",
         [&] {
             return focus() == packRow();
         }},
        {"Visualizer: both pickers, each one stop",
         SettingsTab::visualizer,
         {},
         [&] {
             VisualizerTab& page = *view.visualizerTab();
             return std::vector<QWidget*>{view.tabBar(), page.positionPicker(), page.themePicker(),
                                          page.captureBox()};
         },
         [&] { return view.visualizerTab()->positionPicker(); },
         "Up Right Return",
         [&] {
             return settings.visualizerPosition() == VisualizerPosition::topRight;
         }},
        {"Visualizer: the theme grid",
         SettingsTab::visualizer,
         {},
         [] { return std::vector<QWidget*>{}; },
         [&] { return view.visualizerTab()->themePicker(); },
         "Up Left space",
         [&] {
             return settings.visualizerTheme() == VisualizerTheme::nova;
         }},
        {"Visualizer: the preview box keeps Tab, Ctrl+Tab leaves it",
         SettingsTab::visualizer,
         {},
         [] { return std::vector<QWidget*>{}; },
         [&] { return static_cast<QWidget*>(view.visualizerTab()->captureBox()); },
         "ctrl+Tab",
         [&] {
             // Control, held for the way out, does not stay lit in the preview.
             return focus() == view.tabBar() && view.previewPressedKeyCodes().empty();
         }},
        {"General: the switches, launch at login",
         SettingsTab::general,
         {},
         [&] {
             GeneralTab& page = *view.generalTab();
             return std::vector<QWidget*>{view.tabBar(), page.enabledToggle(), page.soundToggle(),
                                          page.visualizerToggle(), page.launchAtLoginToggle()};
         },
         [&] { return view.generalTab()->soundToggle(); },
         "space",
         [&] {
             return !settings.enableSound();
         }},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.what);
        if (walk.prepare) {
            walk.prepare();
        }
        showTab(walk.tab);
        const std::vector<QWidget*> expected = walk.stops();
        if (!expected.empty()) {
            const std::vector<QWidget*> stops = tabCycle();
            std::string names;
            for (const QWidget* stop : stops) {
                names += std::string(stop->metaObject()->className()) + ":" +
                         stop->objectName().toStdString() + "/" +
                         (qobject_cast<const QAbstractButton*>(stop)
                              ? qobject_cast<const QAbstractButton*>(stop)->text().toStdString()
                              : "") +
                         " ";
            }
            EXPECT_TRUE(inOrder(stops, expected)) << stops.size() << " stops: " << names;
        }
        // Tab from the control before it: the keyboard reaches the start as a user does.
        QWidget* start = walk.start();
        ASSERT_NE(start, nullptr);
        for (int i = 0; i < 60 && focus() != start; ++i) {
            type("Tab");
            EXPECT_TRUE(onScreen(focus())) << "a stop scrolled out of sight";
        }
        ASSERT_EQ(focus(), start);
        EXPECT_TRUE(ringShown()) << "no ring after Tab";
        type(walk.keys);
        EXPECT_TRUE(runEventsUntil(walk.done, 2s)) << walk.keys;
        EXPECT_TRUE(ringShown()) << "the ring went with the keys";
    }

    // The keyboard on a pack's Remove shows the accent ring every control shows, not a grey fill.
    showTab(SettingsTab::sound);
    QWidget* remove = packRow()->removeButton();
    for (int i = 0; i < 60 && focus() != remove; ++i) {
        type("Tab");
    }
    ASSERT_EQ(focus(), remove);
    const QImage drawn = remove->grab().toImage();
    const QColor edge = drawn.pixelColor(1, drawn.height() / 2);
    const QColor accent = Palette::current().accent;
    EXPECT_LT(std::abs(edge.red() - accent.red()) + std::abs(edge.green() - accent.green()) +
                  std::abs(edge.blue() - accent.blue()),
              40)
        << edge.name().toStdString() << " at the edge of the focused Remove";

    // A click takes over from the keyboard: the clicked control has the focus, without a ring.
    showTab(SettingsTab::general);
    QCheckBox* toggle = view.generalTab()->visualizerToggle();
    const QPoint centre = toggle->mapToGlobal(QPoint(8, toggle->height() / 2));
    type("Tab");
    ASSERT_TRUE(ringShown());
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(centre.x()),
                                            QString::number(centre.y()), "click", "1"}),
              0);
    ASSERT_TRUE(runEventsUntil([&] { return !settings.enableVisualizer(); }, 2s));
    EXPECT_EQ(focus(), toggle);
    EXPECT_FALSE(ringShown()) << "a ring after a click";

    // Shown again after the keyboard was used: no ring as it opens.
    type("Tab");
    ASSERT_TRUE(ringShown());
    window.hide();
    runEventsFor(50ms);
    window.show();
    ASSERT_TRUE(runEventsUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(window.testAttribute(Qt::WA_KeyboardFocusChange))
        << "a ring as the window opens again";
}

// The first-run window: Tab goes between its two buttons, Space presses the one with the ring.
TEST_F(KeyboardTest, TheFirstRunWindowsButtonsAreReachedByTab) {
    SettingsFixture fixture(false);
    PermissionOnboardingView::Environment environment;
    environment.needsRelocation = [] {
        return false;
    };
    PermissionOnboardingWindow window(fixture.permissions, fixture.settings, environment);
    showActive(window);
    EXPECT_FALSE(ringShown());
    PermissionOnboardingView& view = window.view();
    type("Tab");
    EXPECT_EQ(focus(), view.skipButton());
    EXPECT_TRUE(ringShown());
    type("Tab");
    EXPECT_EQ(focus(), view.mainButton());
    EXPECT_TRUE(ringShown());
    // Two stops: the window's content holds the focus as it opens, but is no stop of its own.
    type("Tab");
    EXPECT_EQ(focus(), view.skipButton());
    type("Tab");
    EXPECT_EQ(focus(), view.mainButton());
    type("space");
    EXPECT_TRUE(runEventsUntil([&] { return fixture.access.requests == 1; }, 2s))
        << "Space on \"Grant Access\" starts the grant";
}

// The shortcuts that the tray menu shows work while it is open, and in the settings window, where
// Ctrl+W closes it.
TEST_F(KeyboardTest, TheMenusShortcutsWorkInTheMenuAndInTheSettingsWindow) {
    SettingsFixture fixture(true);
    int settingsRequests = 0;
    fixture.settings.setSettingsOpenRequester([&] { ++settingsRequests; });
    int quits = 0;

    MenuBarView menuBar(fixture.settings, fixture.permissions);
    menuBar.setQuitAction([&] { ++quits; });
    const struct {
        const char* keys;
        bool intoSubmenu;
        int settings;
        int quits;
    } inMenu[] = {
        {"ctrl+q", false, 0, 1},
        {"ctrl+comma", false, 1, 1},
        {"ctrl+q", true, 1, 2}, // from the open Switches submenu
    };
    for (const auto& press : inMenu) {
        SCOPED_TRACE(press.keys);
        menuBar.menu()->popup(QPoint(400, 300));
        ASSERT_TRUE(runEventsUntil([&] { return menuBar.menu()->isVisible(); }));
        runEventsFor(100ms);
        if (press.intoSubmenu) {
            type("Down Right");
            ASSERT_NE(QApplication::activePopupWidget(), menuBar.menu());
        }
        type(press.keys);
        EXPECT_TRUE(runEventsUntil(
            [&] { return settingsRequests == press.settings && quits == press.quits; }, 2s));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stays open";
    }

    SettingsWindow window;
    window.setQuitAction([&] { ++quits; });
    showActive(window);
    type("ctrl+comma");
    EXPECT_TRUE(runEventsUntil([&] { return settingsRequests == 2; }, 2s));
    type("ctrl+q");
    EXPECT_TRUE(runEventsUntil([&] { return quits == 3; }, 2s));
    type("ctrl+w");
    EXPECT_TRUE(runEventsUntil([&] { return !window.isVisible(); }, 2s)) << "Ctrl+W";
}

} // namespace
