#include "MenuBar/MenuBarView.h"
#include "Core/AppSettings.h"
#include "MenuBar/SwitchSwatchImage.h"
#include "Permissions/PermissionManager.h"
#include "Sound/SoundPackLibrary.h"
#include "UI/ImageScale.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/FakeInputAccess.h"
#include "support/SoundPackFixture.h"
#include "support/TemporaryDirectory.h"
#include "support/WidgetPixels.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMenu>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void runEventLoopFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

std::vector<std::string> titles(const QMenu* menu) {
    std::vector<std::string> result;
    for (const QAction* action : menu->actions()) {
        result.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    }
    return result;
}

QAction* find(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

QImage pixels(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) {
        return {};
    }
    return icon.pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The menu's symbols are the program's icons at 16 points in the label colour.
bool showsSymbol(const QAction* action, std::string_view name) {
    const QImage expected = SymbolImage::image(name, MenuBarView::iconSide,
                                               Palette::current().primary, ImageScale::mainScreen())
                                .convertToFormat(QImage::Format_ARGB32);
    return !action->icon().isNull() && pixels(action->icon()) == expected;
}

class MenuBarViewTest : public testing::Test {
protected:
    TemporaryDirectory home;
    SettingsStore store{QString::fromStdString((home.path() / "settings.json").string())};
    AppSettings settings{store};
    FakeInputAccess access;
    ApplicationActivationMonitor activations{false};
    PermissionManager permissions{access, activations};
};

// Every combination of paused or running, access or not, visualizer on or off: which entries
// show, what they read, which icons they carry, what is checked and what can be chosen.
TEST_F(MenuBarViewTest, EntriesFollowPauseAccessAndVisualizer) {
    settings.setSelectedProfile(SoundProfileID::holyPanda);
    settings.setVisualizerPosition(VisualizerPosition::topRight);
    settings.setVisualizerTheme(VisualizerTheme::allCases()[3]);
    for (const bool running : {false, true}) {
        for (const bool granted : {false, true}) {
            for (const bool visualizer : {false, true}) {
                SCOPED_TRACE(std::string(running ? "running" : "paused") +
                             (granted ? ", access" : ", no access") +
                             (visualizer ? ", visualizer on" : ", visualizer off"));
                access.granted = granted;
                settings.setIsEnabled(running);
                settings.setEnableVisualizer(visualizer);
                MenuBarView view(settings, permissions);
                // Opening reads the access state again.
                emit view.menu()->aboutToShow();
                const QMenu* menu = view.menu();

                std::vector<std::string> expected = {"Switches", "Sound…",   "Visualizer",
                                                     "---",      "Settings", "Quit Tastolino"};
                if (!running) {
                    expected.insert(expected.begin(), "Enable Tastolino");
                }
                ASSERT_EQ(titles(menu), expected);
                if (!running) {
                    QAction* enable = find(menu, "Enable Tastolino");
                    EXPECT_EQ(enable->isEnabled(), granted);
                    EXPECT_TRUE(showsSymbol(enable, "keyboard"));
                }
                EXPECT_TRUE(showsSymbol(find(menu, "Switches"), "switch.2"));
                EXPECT_TRUE(showsSymbol(find(menu, "Sound…"), "speaker.wave.2"));
                EXPECT_TRUE(
                    showsSymbol(find(menu, "Visualizer"), "gauge.with.dots.needle.67percent"));
                EXPECT_TRUE(showsSymbol(find(menu, "Settings"), "gearshape"));
                EXPECT_TRUE(showsSymbol(find(menu, "Quit Tastolino"), "power"));
                EXPECT_EQ(find(menu, "Settings")->shortcut(), QKeySequence("Ctrl+,"));
                EXPECT_EQ(find(menu, "Quit Tastolino")->shortcut(), QKeySequence("Ctrl+Q"));
                for (const char* always :
                     {"Switches", "Sound…", "Visualizer", "Settings", "Quit Tastolino"}) {
                    EXPECT_TRUE(find(menu, always)->isEnabled()) << always;
                }

                const QMenu* sub = find(menu, "Visualizer")->menu();
                ASSERT_NE(sub, nullptr);
                const QList<QAction*> items = sub->actions();
                // Toggle, divider, 7 placements, divider, 10 themes, divider, open in settings.
                ASSERT_EQ(items.size(), 1 + 1 + 7 + 1 + 10 + 1 + 1);
                QAction* toggle = items[0];
                EXPECT_EQ(toggle->text(),
                          visualizer ? "Disable Typing Visualizer" : "Enable Typing Visualizer");
                EXPECT_TRUE(showsSymbol(toggle, visualizer ? "checkmark" : "eye"));
                EXPECT_EQ(toggle->isEnabled(), granted);
                EXPECT_FALSE(toggle->isCheckable());
                EXPECT_TRUE(items[1]->isSeparator());
                for (int i = 0; i < 7; ++i) {
                    const QAction* entry = items[2 + i];
                    const VisualizerPosition position = VisualizerPosition::allCases()[i];
                    EXPECT_EQ(entry->text(), position.displayName());
                    EXPECT_EQ(entry->isChecked(), position == VisualizerPosition::topRight);
                    EXPECT_EQ(entry->isEnabled(), granted && visualizer);
                    EXPECT_FALSE(entry->icon().isNull());
                    ASSERT_NE(entry->actionGroup(), nullptr);
                    EXPECT_TRUE(entry->actionGroup()->isExclusive());
                }
                EXPECT_TRUE(items[9]->isSeparator());
                for (int i = 0; i < 10; ++i) {
                    const QAction* entry = items[10 + i];
                    const VisualizerTheme theme = VisualizerTheme::allCases()[i];
                    EXPECT_EQ(entry->text(), theme.displayName());
                    EXPECT_EQ(entry->isChecked(), i == 3);
                    EXPECT_EQ(entry->isEnabled(), granted && visualizer);
                    EXPECT_FALSE(entry->icon().isNull());
                    EXPECT_TRUE(entry->actionGroup()->isExclusive());
                }
                EXPECT_TRUE(items[20]->isSeparator());
                EXPECT_EQ(items[21]->text(), "Open in Settings…");
                EXPECT_TRUE(items[21]->isEnabled());
                EXPECT_TRUE(showsSymbol(items[21], "gearshape"));
            }
        }
    }
}

// Brands as disabled plain headers (they must survive a D-Bus menu), dividers between brands, one
// radio entry per switch with its swatch, the selected one checked.
TEST_F(MenuBarViewTest, SwitchesAreGroupedByBrandWithRadioEntries) {
    settings.setSelectedProfile(SoundProfileID::holyPanda);
    MenuBarView view(settings, permissions);
    const QMenu* switches = find(view.menu(), "Switches")->menu();
    ASSERT_NE(switches, nullptr);
    QList<QAction*> items = switches->actions();
    int index = 0;
    int checked = 0;
    const auto groups = SoundProfileID::profilesGroupedByBrand();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(std::string(groups[g].brand));
        if (g > 0) {
            ASSERT_TRUE(items[index++]->isSeparator());
        }
        const QAction* header = items[index++];
        EXPECT_EQ(header->text().toStdString(), std::string(groups[g].brand));
        EXPECT_FALSE(header->isEnabled());
        EXPECT_FALSE(header->isCheckable());
        EXPECT_TRUE(header->icon().isNull());
        for (const SoundProfileID profile : groups[g].profiles) {
            const QAction* entry = items[index++];
            EXPECT_EQ(entry->text().toStdString(), std::string(profile.switchName()));
            EXPECT_TRUE(entry->isEnabled());
            EXPECT_TRUE(entry->isCheckable());
            EXPECT_EQ(entry->isChecked(), profile == SoundProfileID::holyPanda);
            checked += entry->isChecked() ? 1 : 0;
            EXPECT_EQ(entry->icon().cacheKey(), SwitchSwatchImage::image(profile).cacheKey());
            ASSERT_NE(entry->actionGroup(), nullptr);
            EXPECT_TRUE(entry->actionGroup()->isExclusive());
        }
    }
    EXPECT_EQ(index, items.size());
    EXPECT_EQ(checked, 1);
}

// In the drawn menu the chosen switch shows its check mark beside its swatch, not hidden under it;
// the other entries show only their swatch.
TEST_F(MenuBarViewTest, TheDrawnCheckMarkSitsBesideTheSwatch) {
    settings.setSelectedProfile(SoundProfileID::holyPanda);
    MenuBarView view(settings, permissions);
    QMenu* switches = find(view.menu(), "Switches")->menu();
    switches->ensurePolished();
    switches->adjustSize();
    const QImage image = renderWidget(*switches, 1.0, Qt::white);
    const auto inkIn = [&](const QRect& area) {
        int ink = 0;
        const QColor background = pixelAt(image, QPointF(image.width() - 6, area.center().y()));
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ink += near(pixelAt(image, QPointF(x + 0.5, y + 0.5)), background, 40) ? 0 : 1;
            }
        }
        return ink;
    };
    for (const SoundProfileID profile :
         {SoundProfileID(SoundProfileID::holyPanda), SoundProfileID(SoundProfileID::mxBlue)}) {
        SCOPED_TRACE(std::string(profile.rawValue()));
        QAction* entry = find(switches, QString::fromUtf8(profile.switchName().data(),
                                                          qsizetype(profile.switchName().size())));
        const QRect row = switches->actionGeometry(entry);
        const QRect markColumn(row.left() + 4, row.top() + 3, 16, row.height() - 6);
        const QRect imageColumn(markColumn.right() + 1, row.top() + 3, 24, row.height() - 6);
        EXPECT_EQ(inkIn(markColumn) > 10, profile == SoundProfileID::holyPanda);
        EXPECT_GT(inkIn(imageColumn), 60) << "the swatch";
    }
}

// Choosing a switch stores it; the entries are built again after the value is stored; choosing it
// again announces it again (the engine reloads and previews once more).
TEST_F(MenuBarViewTest, ChoosingASwitchStoresItAndRebuilds) {
    MenuBarView view(settings, permissions);
    int announced = 0;
    QObject::connect(&settings, &AppSettings::selectedProfileWillChange,
                     [&](SoundProfileID profile) {
                         EXPECT_EQ(profile, SoundProfileID::holyPanda);
                         ++announced;
                     });
    const QString title = QString::fromUtf8(SoundProfileID(SoundProfileID::holyPanda).switchName());
    find(find(view.menu(), "Switches")->menu(), title)->trigger();
    EXPECT_EQ(settings.selectedProfile(), SoundProfileID::holyPanda);
    store.flush();
    SettingsStore fromDisk(QString::fromStdString((home.path() / "settings.json").string()));
    EXPECT_EQ(fromDisk.object(AppSettings::selectedProfileKey).toString(), "holyPanda");

    QCoreApplication::processEvents();
    QAction* entry = find(find(view.menu(), "Switches")->menu(), title);
    ASSERT_NE(entry, nullptr) << "entries built again";
    EXPECT_TRUE(entry->isChecked());
    entry->trigger();
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(announced, 2);
}

// The packs end the switches, under a header of their own, in the same exclusive group: choosing
// one checks it alone; with no packs there is no header.
TEST_F(MenuBarViewTest, SoundPacksEndTheSwitches) {
    const std::filesystem::path packs = home.path() / "packs";
    SoundPackLibrary library(packs);
    MenuBarView view(settings, permissions, &library);
    auto switches = [&] {
        return find(view.menu(), "Switches")->menu();
    };
    EXPECT_EQ(titles(switches()).back(), "Apex Pro");

    SoundPackFixture::writeOurPack(packs / "cream", 500.0, "Cream Pack");
    SoundPackFixture::writeOurPack(packs / "blue", 700.0, "Blue Pack");
    library.rescan();
    runEventLoopFor(20);
    const QList<QAction*> items = switches()->actions();
    ASSERT_GE(items.size(), 4);
    const std::vector<std::string> all = titles(switches());
    const std::vector<std::string> tail(all.end() - 4, all.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"---", "Your Sound Packs", "Blue Pack", "Cream Pack"}));
    EXPECT_FALSE(items[items.size() - 3]->isEnabled());
    QAction* cream = items.back();
    EXPECT_EQ(cream->icon().cacheKey(), SwitchSwatchImage::soundPackImage().cacheKey());
    EXPECT_EQ(cream->actionGroup(), find(switches(), "Apex Pro")->actionGroup());

    cream->trigger();
    EXPECT_EQ(settings.selectedSoundPack(), "cream");
    runEventLoopFor(20);
    int checked = 0;
    for (const QAction* action : switches()->actions()) {
        checked += action->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(find(switches(), "Cream Pack")->isChecked());

    // A long name ends in an ellipsis, whole in the tooltip, and does not widen the submenu
    // beyond the built-in names by much; an ampersand stays a character.
    const QString longName = "Zealios V2 67g & Lubed with Krytox 205g0, Recorded on an Aluminium "
                             "Case at Home on a Rainy Sunday";
    SoundPackFixture::writeOurPack(packs / "zeal", 600.0, longName.toStdString());
    library.rescan();
    runEventLoopFor(20);
    QAction* zeal = switches()->actions().back();
    ASSERT_NE(library.find("zeal"), nullptr);
    EXPECT_EQ(zeal->toolTip(), library.find("zeal")->name) << "the whole name, as stored";
    EXPECT_TRUE(zeal->text().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(zeal->text().startsWith("Zealios V2 67g && Lubed"));
    EXPECT_LE(
        QFontMetricsF(zeal->font()).horizontalAdvance(QString(zeal->text()).replace("&&", "&")),
        MenuBarView::packNameWidth);
    EXPECT_LT(switches()->sizeHint().width(), 400);
}

// The visualizer switch reads the value at the click and assigns its opposite afterwards, in a
// posted task; resuming assigns at once.
TEST_F(MenuBarViewTest, VisualizerSwitchAppliesAfterTheClickAndResumeAtOnce) {
    access.granted = true;
    permissions.refreshAccessStatus();
    settings.setIsEnabled(false);
    settings.setEnableVisualizer(false);
    MenuBarView view(settings, permissions);
    find(find(view.menu(), "Visualizer")->menu(), "Enable Typing Visualizer")->trigger();
    EXPECT_FALSE(settings.enableVisualizer());
    QCoreApplication::processEvents();
    EXPECT_TRUE(settings.enableVisualizer());
    QCoreApplication::processEvents();
    EXPECT_NE(find(find(view.menu(), "Visualizer")->menu(), "Disable Typing Visualizer"), nullptr);

    find(view.menu(), "Enable Tastolino")->trigger();
    EXPECT_TRUE(settings.isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(find(view.menu(), "Enable Tastolino"), nullptr);
}

// A grant made while the menu is closed shows when it is next opened; the access announced every
// second while missing does not replace the entries of an open menu when nothing changed.
TEST_F(MenuBarViewTest, OpeningReadsAccessAndUnchangedAnnouncementsKeepTheEntries) {
    settings.setIsEnabled(false);
    MenuBarView view(settings, permissions);
    EXPECT_FALSE(find(view.menu(), "Enable Tastolino")->isEnabled());
    const int builds = view.buildCount();
    runEventLoopFor(2300);
    EXPECT_TRUE(permissions.isPolling());
    EXPECT_EQ(view.buildCount(), builds) << "rebuilt for an unchanged access state";

    access.granted = true;
    emit view.menu()->aboutToShow();
    EXPECT_TRUE(find(view.menu(), "Enable Tastolino")->isEnabled());
}

// The settings entries ask for the window with their tab, through the settings model.
TEST_F(MenuBarViewTest, SettingsEntriesRequestTheirTab) {
    std::vector<std::optional<SettingsTab>> requests;
    settings.setSettingsOpenRequester([&] { requests.push_back(settings.requestedSettingsTab()); });
    MenuBarView view(settings, permissions);
    find(view.menu(), "Sound…")->trigger();
    runEventLoopFor(120);
    find(find(view.menu(), "Visualizer")->menu(), "Open in Settings…")->trigger();
    runEventLoopFor(120);
    find(view.menu(), "Settings")->trigger();
    runEventLoopFor(120);
    EXPECT_EQ(requests, (std::vector<std::optional<SettingsTab>>{
                            SettingsTab::sound, SettingsTab::visualizer, std::nullopt}));

    int quits = 0;
    view.setQuitAction([&] { ++quits; });
    find(view.menu(), "Quit Tastolino")->trigger();
    EXPECT_EQ(quits, 1);
}

} // namespace
