#include "platform/hotkeys/EvdevHotkeyBackend.h"
#include "App/GlobalHotkeyManager.h"
#include "Core/AppSettings.h"
#include "platform/store/SettingsStore.h"
#include "support/FakeKeyboardFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

void settle(int milliseconds = 150) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The Wayland hot keys: chords recognised from keyboard devices (pipes standing in for them).
TEST(EvdevHotkeyBackend, RecognisesTheChordsOnceEach) {
    FakeKeyboardFolder folder;
    folder.plug("event0");
    folder.plug("event1");
    TemporaryDirectory directory;
    SettingsStore store(QString::fromStdString((directory.path() / "settings.json").string()));
    AppSettings settings(store);
    GlobalHotkeyManager manager(
        std::make_unique<EvdevHotkeyBackend>(folder.path(), &FakeKeyboardFolder::isKeyboard),
        settings);
    manager.register_();
    ASSERT_EQ(manager.registrations().size(), 2u);
    EXPECT_TRUE(manager.registrations()[0].hotKeyRef.has_value());
    settle(300);

    // Control+Alt+Super+E, with E held long enough to repeat: one toggle.
    for (const auto key : {KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA}) {
        folder.key("event0", key, 1);
    }
    folder.key("event0", KEY_E, 1);
    folder.key("event0", KEY_E, 2);
    folder.key("event0", KEY_E, 2);
    folder.key("event0", KEY_E, 0);
    settle();
    EXPECT_FALSE(settings.isEnabled());

    // Still holding the modifiers, E again: a second press.
    folder.key("event0", KEY_E, 1);
    folder.key("event0", KEY_E, 0);
    settle();
    EXPECT_TRUE(settings.isEnabled());
    for (const auto key : {KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA}) {
        folder.key("event0", key, 0);
    }

    // Without Super: nothing.
    folder.key("event0", KEY_LEFTCTRL, 1);
    folder.key("event0", KEY_LEFTALT, 1);
    folder.key("event0", KEY_E, 1);
    folder.key("event0", KEY_E, 0);
    folder.key("event0", KEY_LEFTALT, 0);
    folder.key("event0", KEY_LEFTCTRL, 0);
    settle();
    EXPECT_TRUE(settings.isEnabled());

    // Right-hand modifiers, spread over two keyboards, and the arrow: next profile.
    settings.setSelectedProfile(SoundProfileID::apexPro);
    folder.key("event1", KEY_RIGHTCTRL, 1);
    folder.key("event0", KEY_RIGHTALT, 1);
    folder.key("event1", KEY_RIGHTMETA, 1);
    // Two keyboards are two devices read in turn: a hand holds the modifiers a moment before the
    // arrow, which here comes on the other keyboard than Alt.
    settle(30);
    folder.key("event1", KEY_RIGHT, 1);
    folder.key("event1", KEY_RIGHT, 0);
    settle();
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::default_);

    manager.unregister();
    folder.key("event1", KEY_RIGHT, 1);
    folder.key("event1", KEY_RIGHT, 0);
    settle();
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::default_);
}

} // namespace
