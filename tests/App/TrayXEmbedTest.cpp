#include "App/TrayProgram.h"
#include "Core/SoundProfileID.h"

namespace {

class TrayXEmbed : public TrayProgram {
protected:
    // Debian's trayer: an XEmbed system tray in a small panel at the top right.
    void startTray() {
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request",
                                "--height", "24", "--transparent", "false", "--tint", "0xdddddd",
                                "--SetDockType", "true"});
        ASSERT_TRUE(helper.waitForStarted());
        ASSERT_TRUE(waitFor(
            [&] { return X11Windows::selectionOwned(display, "_NET_SYSTEM_TRAY_S0"); }, 10000))
            << "trayer owns the tray";
    }

    // The program's icon window, once the tray has taken it in (it is then no top-level window).
    std::optional<X11Windows::Window> dockedIcon() const {
        for (const X11Windows::Window& w : windows()) {
            if (isOurs(w) && !w.topLevel && w.viewable && w.screenRect.width() > 0) {
                return w;
            }
        }
        return std::nullopt;
    }
};

// The icon docks in a real XEmbed tray that starts 2 s after the program; a click gives the menu;
// Switches → Banana Split · Lubed stores holyPanda and a preview sounds; launching the program
// again opens the settings window.
TEST_F(TrayXEmbed, TheMenuChoosesASwitchAndASecondLaunchOpensSettings) {
    withoutSessionBus();
    // The panel comes after the program, as at login.
    start(program);
    pause(2000);
    EXPECT_FALSE(dockedIcon().has_value());
    startTray();
    ASSERT_TRUE(waitFor([&] { return dockedIcon().has_value(); }, 8000)) << "the icon docks";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(settingsPath); }));
    pause(1500);
    const QRect icon = dockedIcon()->screenRect;
    EXPECT_LE(icon.width(), 64);

    // A left click gives the menu, at the icon.
    xdotool({"mousemove", QString::number(icon.center().x()), QString::number(icon.center().y())});
    xdotool({"click", "1"});
    ASSERT_TRUE(waitFor([&] { return shownPopups() == 1; })) << "the menu opens";

    // The keyboard walks the menu as a user would: the first entry ("Switches", the program
    // runs), into it, then down past the enabled entries before Banana Split (brand headers and
    // dividers are skipped), and choose it.
    const int before = [] {
        int entries = 0;
        for (const SoundProfileBrandGroup& group : SoundProfileID::profilesGroupedByBrand()) {
            for (const SoundProfileID profile : group.profiles) {
                if (profile == SoundProfileID::holyPanda) {
                    return entries;
                }
                ++entries;
            }
        }
        return entries;
    }();
    xdotool({"key", "Down"});
    xdotool({"key", "Right"});
    ASSERT_TRUE(waitFor([&] { return shownPopups() == 2; })) << "the Switches submenu opens";
    for (int i = 0; i < before; ++i) {
        xdotool({"key", "Down"});
    }
    const double beforeChoice = outputSeconds();
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] {
        return storedSettings().value("zumvex.selectedProfile") == QJsonValue("holyPanda");
    })) << "stored: "
        << storedSettings().value("zumvex.selectedProfile").toString().toStdString();
    EXPECT_TRUE(waitFor([&] { return shownPopups() == 0; })) << "the menu closes";
    EXPECT_TRUE(waitFor([&] { return loudestSince(beforeChoice) > -42; }, 3000))
        << "a preview sounds (loudest " << loudestSince(beforeChoice) << " dBFS)";

    // No settings window so far; a second launch opens it and ends.
    EXPECT_FALSE(shownWindowTitled("Tastolino Settings").has_value());
    start(second);
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return shownWindowTitled("Tastolino Settings").has_value(); }))
        << "the settings window opens";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// No tray and no bus: keys sound from the first second while the program waits for a panel;
// after the full 10 s without one the settings window opens, so the program can be reached.
TEST_F(TrayXEmbed, WithoutATrayTheSettingsWindowOpensAfterTenSeconds) {
    withoutSessionBus();
    completeOnboarding();
    QElapsedTimer clock;
    clock.start();
    start(program);
    // Up, with its sound output open (the store exists from the start here).
    ASSERT_TRUE(waitFor([&] {
        return QFile::exists(root + "/run/tastolino/instance.socket") && outputSeconds() > 0;
    }));
    pause(300);
    const double beforeKey = outputSeconds();
    xdotool({"type", "k"});
    EXPECT_TRUE(waitFor([&] { return loudestSince(beforeKey) > -42; }, 2000))
        << "a key sounds during the wait (loudest " << loudestSince(beforeKey) << " dBFS)";
    EXPECT_LT(clock.elapsed(), 9000);

    while (clock.elapsed() < 9300) {
        ASSERT_FALSE(shownWindowTitled("Tastolino Settings").has_value())
            << "opened after " << clock.elapsed() << " ms";
        pause(100);
    }
    EXPECT_TRUE(waitFor([&] { return shownWindowTitled("Tastolino Settings").has_value(); }, 5000))
        << "the settings window opens";
    const auto settingsWindow = shownWindowTitled("Tastolino Settings");
    ASSERT_TRUE(settingsWindow.has_value());
    EXPECT_EQ(settingsWindow->screenRect.size(), QSize(480, 520));
    EXPECT_GE(clock.elapsed(), 10000);
    // In the middle of the screen (1440 × 900, no window manager to place it).
    EXPECT_EQ(settingsWindow->screenRect.center(), QRect(0, 0, 1440, 900).center());
}

// Started by the desktop at login (the autostart entry's argument), with no tray: nothing opens
// by itself, during the wait or after it. Launching it again opens settings as always.
TEST_F(TrayXEmbed, ALaunchAtLoginWithoutATrayOpensNoWindow) {
    withoutSessionBus();
    completeOnboarding();
    QElapsedTimer clock;
    clock.start();
    start(program, {"--autostart"});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + "/run/tastolino/instance.socket"); }));
    while (clock.elapsed() < 12000) {
        ASSERT_FALSE(shownWindowTitled("Tastolino Settings").has_value())
            << "opened after " << clock.elapsed() << " ms";
        pause(100);
    }
    for (const X11Windows::Window& w : windows()) {
        EXPECT_FALSE(isOurs(w) && w.topLevel && w.viewable) << w.name.toStdString();
    }
    start(second);
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_TRUE(waitFor([&] { return shownWindowTitled("Tastolino Settings").has_value(); }))
        << "the settings window opens";
}

} // namespace
