#include "Settings/SoundOutputRow.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "Settings/SoundTab.h"
#include "SettingsFixture.h"
#include "UI/GlassMenuButton.h"
#include "platform/audio/PulseAudioOutputDevices.h"
#include "support/EventLoop.h"
#include "support/FakeAudioOutputDevices.h"
#include "support/PulseServer.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using State = AudioOutputDevices::State;

const AudioOutputDevice speakers{"alsa_output.pci.analog-stereo", "Built-in Speakers"};
const AudioOutputDevice headset{"alsa_output.usb-headset.analog-stereo", "USB Headset"};
const AudioOutputDevice headphones{"bluez_sink.00_1B_66", "Bluetooth Headphones"};

// What the menu offers: its entries by title (separators left out), and the checked one.
struct MenuShown {
    std::vector<QString> titles;
    QString checked;
    bool operator==(const MenuShown&) const = default;
};

MenuShown menuOf(const SoundOutputRow& row) {
    MenuShown shown;
    for (const QAction* action : row.menuButton()->menu()->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        shown.titles.push_back(action->text());
        if (action->isChecked()) {
            shown.checked = action->text();
        }
    }
    return shown;
}

void PrintTo(const MenuShown& shown, std::ostream* out) {
    for (const QString& title : shown.titles) {
        *out << '"' << title.toStdString() << "\" ";
    }
    *out << "checked \"" << shown.checked.toStdString() << '"';
}

// Chooses the menu's entry of that title, as a click would.
void choose(const SoundOutputRow& row, const QString& title) {
    for (QAction* action : row.menuButton()->menu()->actions()) {
        if (action->text() == title) {
            action->trigger();
        }
    }
    QApplication::processEvents();
}

// The Sound page of a shown settings window, its outputs from `devices`.
struct SoundPage {
    SoundPage(SettingsFixture& fixture, AudioOutputDevices& devices)
        : registration(devices), view(fixture.settings, fixture.permissions) {
        view.show();
        fixture.settings.setRequestedSettingsTab(SettingsTab::sound);
        QApplication::processEvents();
    }
    SoundOutputRow& row() { return *view.soundTab()->outputRow(); }

    SharedInstance<AudioOutputDevices>::Registration registration;
    SettingsView view;
};

// What the row shows for each state of the server's list and of the choice.
TEST(SoundOutputRowTest, TheRowShowsTheChoiceAndWhatTheServerOffers) {
    const QString systemDefault = QStringLiteral("System Default");
    struct Case {
        const char* name;
        State state;
        std::vector<AudioOutputDevice> devices;
        std::optional<AudioOutputDevice> chosen;
        QString shown;
        bool enabled;
        MenuShown menu;
    };
    const std::vector<Case> cases = {
        {"no server",
         State::unavailable,
         {},
         std::nullopt,
         systemDefault,
         false,
         {{systemDefault}, systemDefault}},
        {"no server, an output chosen before: kept, not shown",
         State::unavailable,
         {},
         headset,
         systemDefault,
         false,
         {{systemDefault}, systemDefault}},
        {"two outputs, the default chosen",
         State::available,
         {speakers, headset},
         std::nullopt,
         systemDefault,
         true,
         {{systemDefault, "Built-in Speakers", "USB Headset"}, systemDefault}},
        {"two outputs, one chosen",
         State::available,
         {speakers, headset},
         headset,
         "USB Headset",
         true,
         {{systemDefault, "Built-in Speakers", "USB Headset"}, "USB Headset"}},
        {"the chosen output not connected",
         State::available,
         {speakers, headset},
         headphones,
         "Bluetooth Headphones (not connected)",
         true,
         {{systemDefault, "Built-in Speakers", "USB Headset",
           "Bluetooth Headphones (not connected)"},
          "Bluetooth Headphones (not connected)"}},
        {"the server not heard yet",
         State::unknown,
         {},
         headphones,
         "Bluetooth Headphones",
         true,
         {{systemDefault, "Bluetooth Headphones"}, "Bluetooth Headphones"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture(true);
        fixture.settings.setOutputDevice(c.chosen);
        FakeAudioOutputDevices devices;
        if (c.state != State::unknown) {
            devices.publish(c.state, c.devices);
        }
        SoundPage page(fixture, devices);
        SoundOutputRow& row = page.row();
        EXPECT_EQ(row.menuButton()->text(), c.shown);
        EXPECT_EQ(row.menuButton()->isEnabled(), c.enabled);
        EXPECT_EQ(row.note()->isVisible(), c.state == State::unavailable);
        EXPECT_EQ(menuOf(row), c.menu);
        EXPECT_EQ(fixture.settings.outputDevice(), c.chosen) << "the choice is never lost";
    }

    // Without any list of outputs, as without a server.
    SettingsFixture fixture(true);
    SettingsView view(fixture.settings, fixture.permissions);
    EXPECT_FALSE(view.soundTab()->outputRow()->menuButton()->isEnabled());
    EXPECT_FALSE(view.soundTab()->outputRow()->note()->isHidden());
}

// What a reader sees of a tooltip: markup is drawn, not shown.
QString toolTipSeen(const QString& tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// What a menu entry reads: "&&" is one "&", a lone "&" marks a mnemonic and is not drawn.
QString entrySeen(QString text) {
    text.replace(QStringLiteral("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    return text.replace(QChar(0xE000), QLatin1Char('&'));
}

// An output's description is whatever a device or another program told the sound server: it is
// shown as text, as pack names are. Before, a direction override made "\u202Eexe.evil" read
// "live.exe", "Tom & Jerry" lost its "&" to a mnemonic, markup in a tooltip was drawn, and 3,000
// characters made the menu wider than the screen.
TEST(SoundOutputRowTest, DescriptionsAreShownAsTheyAreWritten) {
    const AudioOutputDevice reversed{"sink.reversed", QString(QChar(0x202E)) + "exe.evil"};
    const AudioOutputDevice cartoon{"sink.cartoon", "Tom & Jerry"};
    const AudioOutputDevice marked{"sink.marked", "<b>Desk</b> speakers"};
    const AudioOutputDevice longest{"sink.long", QString(3000, QLatin1Char('W'))};
    SettingsFixture fixture(true);
    fixture.settings.setOutputDevice(marked);
    FakeAudioOutputDevices devices;
    devices.publish(State::available, {reversed, cartoon, marked, longest});
    SoundPage page(fixture, devices);
    SoundOutputRow& row = page.row();
    QMenu& menu = *row.menuButton()->menu();
    row.menuButton()->showMenu();
    ASSERT_TRUE(runEventsUntil([&] { return menu.isVisible(); }));

    std::vector<std::string> seen;
    std::vector<std::string> tips;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty())
                << action->text().toStdString();
            seen.push_back(entrySeen(action->text()).toStdString());
            tips.push_back(toolTipSeen(action->toolTip()).toStdString());
        }
    }
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1], "exe.evil");
    EXPECT_EQ(seen[2], "Tom & Jerry");
    EXPECT_EQ(seen[3], "<b>Desk</b> speakers");
    EXPECT_EQ(tips[3], "<b>Desk</b> speakers");
    const std::string ellipsis = "\u2026";
    EXPECT_TRUE(seen[4].ends_with(ellipsis)) << "cut to the row's width";
    EXPECT_GT(tips[4].size(), seen[4].size()) << "the whole name in the tooltip";
    EXPECT_EQ(tips[4].find(ellipsis), std::string::npos);
    EXPECT_LE(menu.width(), row.width());
    EXPECT_EQ(row.menuButton()->text().toStdString(), "<b>Desk</b> speakers");
    EXPECT_EQ(toolTipSeen(row.menuButton()->toolTip()).toStdString(), "<b>Desk</b> speakers");
    menu.hide();
}

// Choosing assigns the setting; the list and the row follow the server while the window is open.
TEST(SoundOutputRowTest, ChoosingAssignsAndTheRowFollowsTheServer) {
    SettingsFixture fixture(true);
    FakeAudioOutputDevices devices;
    devices.publish(State::available, {speakers, headset});
    SoundPage page(fixture, devices);
    SoundOutputRow& row = page.row();

    choose(row, "USB Headset");
    EXPECT_EQ(fixture.settings.outputDevice(), headset);
    EXPECT_EQ(menuOf(row).checked, "USB Headset");

    // Unplugged: still chosen, not connected; plugged in again: as before.
    devices.publish(State::available, {speakers});
    EXPECT_EQ(row.menuButton()->text(), "USB Headset (not connected)");
    EXPECT_EQ(menuOf(row).checked, "USB Headset (not connected)");
    EXPECT_EQ(fixture.settings.outputDevice(), headset);
    devices.publish(State::available, {speakers, headset, headphones});
    EXPECT_EQ(row.menuButton()->text(), "USB Headset");
    EXPECT_EQ(menuOf(row).titles.size(), 4u);

    choose(row, "System Default");
    EXPECT_EQ(fixture.settings.outputDevice(), std::nullopt);
    EXPECT_EQ(row.menuButton()->text(), "System Default");

    // Chosen elsewhere (another window), the row follows.
    fixture.settings.setOutputDevice(headphones);
    EXPECT_EQ(row.menuButton()->text(), "Bluetooth Headphones");
}

// The menu opens flush under its button and exactly as wide, though its entries are longer than
// the choice the button shows; opened again, neither grows.
TEST(SoundOutputRowTest, TheMenuIsAsWideAsItsButton) {
    SettingsFixture fixture(true);
    FakeAudioOutputDevices devices;
    devices.publish(State::available, {speakers, headphones, headset});
    fixture.settings.setOutputDevice(headset);
    SoundPage page(fixture, devices);
    GlassMenuButton& button = *page.row().menuButton();
    QMenu& menu = *button.menu();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        button.showMenu();
        ASSERT_TRUE(runEventsUntil([&] { return menu.isVisible(); }));
        EXPECT_EQ(menu.width(), button.width());
        EXPECT_EQ(menu.geometry().left(), button.mapToGlobal(QPoint(0, 0)).x());
        menu.hide();
        QApplication::processEvents();
    }
}

// The server is asked only while the Sound page is on screen.
TEST(SoundOutputRowTest, TheListIsWatchedOnlyWhileThePageIsShown) {
    SettingsFixture fixture(true);
    FakeAudioOutputDevices devices;
    SharedInstance<AudioOutputDevices>::Registration registration(devices);
    SettingsView view(fixture.settings, fixture.permissions);
    view.show();
    QApplication::processEvents();
    EXPECT_FALSE(devices.isWatched()) << "the General page is shown";
    fixture.settings.setRequestedSettingsTab(SettingsTab::sound);
    QApplication::processEvents();
    EXPECT_TRUE(devices.isWatched());
    fixture.settings.setRequestedSettingsTab(SettingsTab::visualizer);
    QApplication::processEvents();
    EXPECT_FALSE(devices.isWatched());
    fixture.settings.setRequestedSettingsTab(SettingsTab::sound);
    QApplication::processEvents();
    view.hide();
    EXPECT_FALSE(devices.isWatched()) << "the window is closed";
    EXPECT_EQ(devices.starts, 2);
}

// The real list, from a private server: an output loaded while the window is open appears in
// the menu, and goes when it is unloaded.
TEST(SoundOutputRowTest, AnOutputPluggedInWhileTheWindowIsOpenAppears) {
    if (!PulseServer::available()) {
        GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
    }
    PulseServer server;
    ASSERT_TRUE(server.start({QStringLiteral("one")})) << server.error().toStdString();
    SettingsFixture fixture(true);
    PulseAudioOutputDevices devices;
    SoundPage page(fixture, devices);
    SoundOutputRow& row = page.row();
    const QString systemDefault = QStringLiteral("System Default");
    EXPECT_TRUE(runEventsUntil([&] {
        return menuOf(row).titles == std::vector<QString>{systemDefault, "Null Output"};
    }));

    ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=usb"),
                              QStringLiteral("sink_properties=device.description=Headset")}));
    EXPECT_TRUE(runEventsUntil([&] {
        return menuOf(row).titles == std::vector<QString>{systemDefault, "Null Output", "Headset"};
    }));
    choose(row, "Headset");
    EXPECT_EQ(fixture.settings.outputDevice(), (AudioOutputDevice{"usb", "Headset"}));

    ASSERT_TRUE(
        server.pactl({QStringLiteral("unload-module"), QString::number(server.sinkModule("usb"))}));
    EXPECT_TRUE(
        runEventsUntil([&] { return row.menuButton()->text() == "Headset (not connected)"; }));
}

} // namespace
