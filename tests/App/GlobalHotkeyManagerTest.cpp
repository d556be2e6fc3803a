#include "App/GlobalHotkeyManager.h"
#include "Core/AppSettings.h"
#include "platform/hotkeys/X11HotkeyBackend.h"
#include "platform/store/SettingsStore.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Runs under a private Xvfb: the real X11 backend, keys pressed with xdotool.
class GlobalHotkeyManagerTest : public testing::Test {
protected:
    GlobalHotkeyManagerTest()
        : store(QString::fromStdString((directory.path() / "settings.json").string())),
          settings(store) {}

    static void press(const QString& keys) {
        ASSERT_EQ(QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}), 0)
            << keys.toStdString();
    }

    // Lets the X server deliver the press and the posted task run.
    static void settle() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    TemporaryDirectory directory;
    SettingsStore store;
    AppSettings settings;
};

TEST_F(GlobalHotkeyManagerTest, SignatureCode) {
    EXPECT_EQ(GlobalHotkeyManager::fourCharCode(u"ZMVX"), 0x5A4D5658u);
    EXPECT_EQ(GlobalHotkeyManager::fourCharCode(u""), 0u);
    EXPECT_EQ(GlobalHotkeyManager::fourCharCode(u"ABCDE"), 0x42434445u); // high bits dropped
}

TEST_F(GlobalHotkeyManagerTest, HotKeysActOnTheSettings) {
    GlobalHotkeyManager manager(std::make_unique<X11HotkeyBackend>(), settings);
    manager.unregister(); // before register: nothing
    manager.register_();
    manager.register_();
    ASSERT_EQ(manager.registrations().size(), 2u);
    for (const auto& registration : manager.registrations()) {
        EXPECT_TRUE(registration.hotKeyRef.has_value());
        EXPECT_EQ(registration.id.signature, 0x5A4D5658u);
    }
    EXPECT_EQ(manager.registrations()[0].id.id, 1u);
    EXPECT_EQ(manager.registrations()[1].id.id, 2u);

    press("ctrl+alt+super+e");
    settle();
    EXPECT_FALSE(settings.isEnabled());
    EXPECT_EQ(SettingsStore(store.filePath()).object("zumvex.isEnabled"), QJsonValue(false));
    press("ctrl+alt+super+e");
    settle();
    EXPECT_TRUE(settings.isEnabled());

    // Not all three modifiers: not ours.
    press("ctrl+alt+e");
    press("ctrl+super+e");
    settle();
    EXPECT_TRUE(settings.isEnabled());

    settings.setSelectedProfile(SoundProfileID::apexPro);
    press("ctrl+alt+super+Right");
    settle();
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::default_);

    // Caps Lock on does not hide the hot key.
    press("Caps_Lock");
    press("ctrl+alt+super+Right");
    press("Caps_Lock");
    settle();
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::thock);

    manager.unregister();
    EXPECT_TRUE(manager.registrations().empty());
    press("ctrl+alt+super+e");
    settle();
    EXPECT_TRUE(settings.isEnabled());
}

TEST_F(GlobalHotkeyManagerTest, CombinationHeldByAnotherProgramIsSkippedQuietly) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const int keycode = XKeysymToKeycode(other, XK_e);
    XGrabKey(other, keycode, ControlMask | Mod1Mask | Mod4Mask, DefaultRootWindow(other), False,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    GlobalHotkeyManager manager(std::make_unique<X11HotkeyBackend>(), settings);
    manager.register_();
    ASSERT_EQ(manager.registrations().size(), 2u);
    EXPECT_FALSE(manager.registrations()[0].hotKeyRef.has_value());
    EXPECT_TRUE(manager.registrations()[1].hotKeyRef.has_value());

    press("ctrl+alt+super+e");
    settle();
    EXPECT_TRUE(settings.isEnabled());
    XCloseDisplay(other);
}

} // namespace
