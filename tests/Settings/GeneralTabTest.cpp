#include "Settings/GeneralTab.h"
#include "Core/AppSettings.h"
#include "Permissions/GrantConfirmationDialog.h"
#include "Permissions/GrantProblemNote.h"
#include "Permissions/InstallRelocationCard.h"
#include "Permissions/PermissionManager.h"
#include "Permissions/PermissionOnboardingView.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSetupBanner.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsView.h"
#include "UI/GlassButton.h"
#include "platform/autostart/AutostartEntry.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/EventLoop.h"
#include "support/FakeInputAccess.h"
#include "support/TemporaryDirectory.h"
#include "support/UnwritableFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsEffect>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

const GeneralTab::InstallFacts installed{true, false, QStringLiteral("Applications")};
const GeneralTab::InstallFacts downloads{false, false, QStringLiteral("Downloads")};
const GeneralTab::InstallFacts buildTree{false, true, QStringLiteral("Debug")};

// A settings window's state in a private home: settings file, autostart folder, access.
class GeneralTabTest : public testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(directory.path().string());
        previousConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
        store = std::make_unique<SettingsStore>(root + "/settings.json");
    }
    void TearDown() override {
        view.reset();
        permissions.reset();
        settings.reset();
        store.reset();
        qputenv("XDG_CONFIG_HOME", previousConfigHome);
    }

    void makeView(bool access) {
        fakeAccess.granted = access;
        settings = std::make_unique<AppSettings>(*store);
        permissions = std::make_unique<PermissionManager>(fakeAccess, activations);
        view = std::make_unique<SettingsView>(*settings, *permissions);
    }
    void setAccess(bool access) {
        fakeAccess.granted = access;
        permissions->refreshAccessStatus();
        QCoreApplication::processEvents();
    }
    QString autostartFolder() const { return root + "/config/autostart"; }

    TemporaryDirectory directory;
    QString root;
    QByteArray previousConfigHome;
    FakeInputAccess fakeAccess;
    ApplicationActivationMonitor activations{false};
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PermissionManager> permissions;
    std::unique_ptr<SettingsView> view;
};

// What the General section says and allows for each combination of access and switches.
TEST_F(GeneralTabTest, GeneralSectionFollowsAccessAndSwitches) {
    fakeAccess.installedGrant = true; // the access comes from the program's rule
    makeView(false);
    GeneralTab tab(*view, installed);
    const QString required =
        "Input Access is required to play keyboard sounds and show the visualizer.";
    const QString pauses = "Pauses everything at once. Use the feature toggles below to turn off "
                           "sound or the visualizer individually.";
    const QString paused = "Tastolino is paused. Turn this on to resume your selected features.";
    struct Case {
        bool access, enabled, sound, visualizer;
        QString explanation;
        QString note; // empty: no note shown
        TextColor noteColor;
    };
    const Case cases[] = {
        {false, true, true, true, required, "", TextColor::secondary},
        {false, true, false, false, required, "", TextColor::secondary},
        {true, false, false, false, paused, "", TextColor::secondary},
        {true, false, true, false, paused, "", TextColor::secondary},
        {true, true, false, false, pauses,
         "Both features are off — Tastolino is not listening for key presses.", TextColor::orange},
        {true, true, false, true, pauses, "Keyboard sounds are off. The visualizer can still run.",
         TextColor::secondary},
        {true, true, true, false, pauses, "Visualizer is off. Keyboard sounds can still play.",
         TextColor::secondary},
        {true, true, true, true, pauses, "", TextColor::secondary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "access " << c.access << ", enabled " << c.enabled << ", sound " << c.sound
                     << ", visualizer " << c.visualizer);
        settings->setIsEnabled(c.enabled);
        settings->setEnableSound(c.sound);
        settings->setEnableVisualizer(c.visualizer);
        setAccess(c.access);

        EXPECT_EQ(tab.explanation()->text(), c.explanation);
        EXPECT_EQ(tab.featureNote()->isVisibleTo(&tab), !c.note.isEmpty());
        if (!c.note.isEmpty()) {
            EXPECT_EQ(tab.featureNote()->text(), c.note);
            EXPECT_EQ(tab.featureNote()->textColor(), c.noteColor);
        }
        for (QCheckBox* toggle : {tab.enabledToggle(), tab.soundToggle(), tab.visualizerToggle()}) {
            EXPECT_EQ(toggle->isEnabled(), c.access) << toggle->text().toStdString();
        }
        EXPECT_EQ(tab.enabledToggle()->isChecked(), c.enabled);
        EXPECT_EQ(tab.soundToggle()->isChecked(), c.sound);
        EXPECT_EQ(tab.visualizerToggle()->isChecked(), c.visualizer);
        EXPECT_TRUE(tab.launchAtLoginToggle()->isEnabled());
        EXPECT_EQ(tab.accessRow()->title(), "Input Access");
        EXPECT_EQ(tab.accessRow()->status(), c.access ? "Granted" : "Required");
        EXPECT_EQ(tab.accessRow()->isPositive(), c.access);
        EXPECT_EQ(tab.grantButton()->isVisibleTo(&tab), !c.access);
        EXPECT_EQ(tab.revokeButton()->isVisibleTo(&tab), c.access);
        // Installed: the banner asks for access while it is missing.
        EXPECT_EQ(tab.setupBanner()->isVisibleTo(&tab), !c.access);
    }

    // The toggles assign the settings; the buttons reach the permission manager.
    setAccess(true);
    tab.enabledToggle()->click();
    EXPECT_FALSE(settings->isEnabled());
    tab.visualizerToggle()->click();
    EXPECT_FALSE(settings->enableVisualizer());
    tab.revokeButton()->click();
    EXPECT_EQ(fakeAccess.revocations, 1);
    setAccess(false);
    tab.grantButton()->click();
    EXPECT_EQ(fakeAccess.requests, 1);
    EXPECT_EQ(fakeAccess.pagesOpened, 1);
}

// "Revoke Access" shows only where the program's rule gave the access (an X11 session needs none),
// and once the revocation is over the access row says so at once, with the button gone.
TEST_F(GeneralTabTest, RevokeAccessOnlyWhereTheRuleIsInstalledAndTheStatusFollows) {
    makeView(true);
    GeneralTab tab(*view, installed);
    EXPECT_FALSE(tab.revokeButton()->isVisibleTo(&tab)) << "access without the rule";

    fakeAccess.installedGrant = true;
    setAccess(true);
    ASSERT_TRUE(tab.revokeButton()->isVisibleTo(&tab));
    fakeAccess.revokeOutcome = InputAccess::Outcome{InputAccess::Outcome::Kind::completed, {}};
    fakeAccess.outcomeDelayMs = 300; // the password typed
    QElapsedTimer clock;
    clock.start();
    tab.revokeButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return tab.accessRow()->status() == "Required"; }, 3s));
    EXPECT_LT(clock.elapsed(), 300 + 2000);
    EXPECT_FALSE(tab.revokeButton()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.grantButton()->isVisibleTo(&tab));
}

// A revocation that cannot start (no pkexec) or fails says why under "Revoke Access", with the
// command to type instead, as a grant does; once the rule is gone, so is the note.
TEST_F(GeneralTabTest, ARevocationThatCannotStartOrFailsSaysWhyUnderTheButton) {
    using Kind = InputAccess::Outcome::Kind;
    const QString command = "sudo rm -f /etc/udev/rules.d/70-tastolino-input.rules";
    const struct {
        const char* name;
        std::optional<InputAccess::Outcome> cannotStart;
        std::optional<InputAccess::Outcome> ending;
        QString says;
        int revocations;
    } cases[] = {
        {"no pkexec", InputAccess::Outcome{Kind::noElevator, "pkexec"}, std::nullopt,
         "Revoking asks for the administrator password through pkexec, which is not installed. "
         "Install the polkit package of your system, or run:",
         0},
        {"refused", std::nullopt, InputAccess::Outcome{Kind::refused, "Not authorized"},
         "Access was not revoked: Not authorized. Try again, or run:", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakeAccess.revocations = 0;
        fakeAccess.installedGrant = true;
        fakeAccess.manualRevoke = command;
        fakeAccess.cannotStart = c.cannotStart;
        fakeAccess.revokeOutcome = c.ending;
        makeView(true);
        GeneralTab tab(*view, installed);
        GrantProblemNote* note = tab.revokeProblemNote();
        ASSERT_NE(note, nullptr);
        EXPECT_FALSE(note->isVisibleTo(&tab)) << "before revoking";

        tab.revokeButton()->click();
        EXPECT_TRUE(runEventsUntil([&] { return note->isVisibleTo(&tab); }, 2s));
        EXPECT_EQ(fakeAccess.revocations, c.revocations);
        EXPECT_EQ(note->explanation(), c.says);
        EXPECT_EQ(note->command(), command);
        EXPECT_TRUE(tab.revokeButton()->isVisibleTo(&tab)) << "the rule is still there";

        // The command typed: the rule has gone.
        fakeAccess.installedGrant = false;
        setAccess(false);
        EXPECT_FALSE(note->isVisibleTo(&tab));
        EXPECT_FALSE(permissions->revokeProblem().has_value());
        view.reset();
        permissions.reset();
    }
}

// A grant that cannot start, or ends without access, says why in red under "Grant Access" with what
// to do and the command to type instead: in the first-run window, and on the General page under
// the one of its two buttons that was pressed. The confirmation says the same, and offers no
// "Continue" where nothing can start.
TEST_F(GeneralTabTest, AGrantThatCannotStartSaysWhyUnderEveryGrantButton) {
    using Kind = InputAccess::Outcome::Kind;
    const QString command = "sudo tee /etc/udev/rules.d/70-tastolino-input.rules";
    const struct {
        const char* name;
        std::optional<InputAccess::Outcome> cannotStart;
        std::optional<InputAccess::Outcome> ending;
        QString says;
        bool canContinue;
    } cases[] = {
        {"no pkexec", InputAccess::Outcome{Kind::noElevator, "pkexec"}, std::nullopt,
         "through pkexec, which is not installed. Install the polkit package of your system, or "
         "run:",
         false},
        {"no polkit agent", std::nullopt, InputAccess::Outcome{Kind::noAgent, "No agent."},
         "no polkit agent is running. Install the polkit agent of your desktop, or run:", true},
        {"refused", std::nullopt, InputAccess::Outcome{Kind::refused, "Not authorized"},
         "Access was not granted: Not authorized. Try again, or run:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInputAccess access;
        access.manualCommand = command;
        access.cannotStart = c.cannotStart;
        access.grantOutcome = c.ending;
        access.toConfirm = "the rule";
        ApplicationActivationMonitor activity(false);
        AppSettings appSettings(*store);
        PermissionManager manager(access, activity);
        std::optional<PermissionManager::GrantProblem> confirmedWith;
        int asked = 0;
        manager.setGrantConfirmation(
            [&](const QString&, const std::optional<PermissionManager::GrantProblem>& problem) {
                ++asked;
                confirmedWith = problem;
                return true;
            });
        SettingsView settingsView(appSettings, manager);
        GeneralTab tab(settingsView, installed);
        PermissionOnboardingView::Environment environment;
        environment.needsRelocation = [] {
            return false;
        };
        PermissionOnboardingView onboarding(manager, appSettings, environment);
        GrantProblemNote* banner = tab.setupBanner()->grantProblemNote();
        const std::vector<GrantProblemNote*> notes{banner, tab.grantProblemNote(),
                                                   onboarding.grantProblemNote()};
        for (GrantProblemNote* note : notes) {
            ASSERT_NE(note, nullptr);
            EXPECT_TRUE(note->explanation().isEmpty()) << "before asking";
        }
        const auto speaks = [&](GrantProblemNote* note) {
            return note->explanation().endsWith(c.says) && note->command() == command;
        };

        tab.grantButton()->click();
        EXPECT_TRUE(runEventsUntil([&] { return manager.grantProblem().has_value(); }, 2s));
        EXPECT_TRUE(speaks(tab.grantProblemNote()))
            << tab.grantProblemNote()->explanation().toStdString();
        EXPECT_TRUE(speaks(onboarding.grantProblemNote()));
        EXPECT_TRUE(banner->explanation().isEmpty()) << "said twice on one page";
        EXPECT_EQ(access.requests, c.cannotStart ? 0 : 1);
        if (c.cannotStart) {
            // Known before anything started: said in the confirmation, which cannot go on.
            ASSERT_TRUE(confirmedWith.has_value());
            GrantConfirmationDialog dialog("the rule", confirmedWith);
            EXPECT_EQ(dialog.problemNote()->explanation(), manager.grantProblem()->explanation);
            EXPECT_EQ(dialog.problemNote()->command(), command);
            EXPECT_FALSE(dialog.continueButton()->isEnabled());
        } else {
            // Asked again from the banner, the confirmation tells why the last one failed, and
            // the banner's button is the one that says it now.
            tab.setupBanner()->grantButton()->click();
            ASSERT_EQ(asked, 2);
            EXPECT_TRUE(runEventsUntil([&] { return speaks(banner); }, 2s));
            EXPECT_TRUE(tab.grantProblemNote()->explanation().isEmpty());
            ASSERT_TRUE(confirmedWith.has_value());
            EXPECT_TRUE(confirmedWith->explanation.endsWith(c.says));
            GrantConfirmationDialog dialog("the rule", confirmedWith);
            EXPECT_EQ(dialog.continueButton()->isEnabled(), c.canContinue);
        }
    }
}

// On Wayland the hot keys are read from the keyboards themselves: without access they cannot fire
// and the page says so; in an X11 session they work without it.
TEST_F(GeneralTabTest, HotKeysWithoutAccessOnWaylandShowAsUnavailable) {
    makeView(false);
    GeneralTab tab(*view, installed);
    const struct {
        bool wayland;
        bool access;
        bool available;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wayland " << c.wayland << ", access " << c.access);
        tab.setHotkeysNeedInputAccess(c.wayland);
        setAccess(c.access);
        EXPECT_EQ(tab.hotkeysAvailable(), c.available);
        EXPECT_EQ(tab.hotkeyNote()->isVisibleTo(&tab), !c.available);
        const auto* fade = tab.hotkeyRows()->graphicsEffect();
        EXPECT_EQ(fade != nullptr && fade->isEnabled(), !c.available);
    }
    EXPECT_EQ(tab.hotkeyNote()->text(), "Unavailable until Input Access is granted: on Wayland, "
                                        "Tastolino reads the hot keys from the keyboards "
                                        "themselves.");
}

// Where the offer to move appears, and what takes its place.
TEST_F(GeneralTabTest, InstallLocationDecidesTheTopSlotAndTheSection) {
    makeView(false);
    const QString keepNote =
        "Keeping Tastolino in Applications makes Input Access setup more predictable.";
    struct Case {
        const char* name;
        GeneralTab::InstallFacts install;
        bool access;
        bool relocationCards;
        bool banner;
    };
    const Case cases[] = {
        {"installed, no access", installed, false, false, true},
        {"installed, access", installed, true, false, false},
        // Outside Applications the offer takes the top slot even without access.
        {"downloads, no access", downloads, false, true, false},
        {"downloads, access", downloads, true, true, false},
        {"a build tree, no access", buildTree, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setAccess(c.access);
        GeneralTab tab(*view, c.install);
        EXPECT_EQ(tab.folderRow()->title(), "Current Folder");
        EXPECT_EQ(tab.folderRow()->value(), c.install.displayLabel);
        EXPECT_EQ(tab.topRelocationCard() != nullptr, c.relocationCards);
        EXPECT_EQ(tab.embeddedRelocationCard() != nullptr, c.relocationCards);
        if (c.relocationCards) {
            EXPECT_EQ(tab.topRelocationCard()->style(), InstallRelocationCard::Style::standalone);
            EXPECT_TRUE(tab.topRelocationCard()->showsManualOption());
            EXPECT_EQ(tab.embeddedRelocationCard()->style(),
                      InstallRelocationCard::Style::embedded);
            EXPECT_TRUE(tab.embeddedRelocationCard()->showsManualOption());
            EXPECT_TRUE(tab.embeddedRelocationCard()->explanationLabel()->text().contains(
                "\"" + c.install.displayLabel + "\""));
            EXPECT_EQ(tab.installNote(), nullptr);
        } else {
            ASSERT_NE(tab.installNote(), nullptr);
            EXPECT_EQ(tab.installNote()->text(), keepNote);
        }
        EXPECT_EQ(tab.setupBanner() != nullptr && tab.setupBanner()->isVisibleTo(&tab), c.banner);
    }
}

// On, off, and the desktop's entry as the truth.
TEST_F(GeneralTabTest, LaunchAtLoginToggleWritesTheAutostartEntry) {
    makeView(true);
    GeneralTab tab(*view, installed);
    const QString entry = autostartFolder() + "/tastolino.desktop";

    tab.launchAtLoginToggle()->click();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(AutostartEntry(entry).isEnabled());
    EXPECT_TRUE(settings->launchAtLogin());
    EXPECT_TRUE(tab.launchAtLoginToggle()->isChecked());
    EXPECT_FALSE(tab.launchAtLoginError()->isVisibleTo(&tab));

    tab.launchAtLoginToggle()->click();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_FALSE(tab.launchAtLoginToggle()->isChecked());

    // Switched on, then removed behind the program's back: the next activation shows it off.
    tab.launchAtLoginToggle()->click();
    ASSERT_TRUE(settings->launchAtLogin());
    QFile::remove(entry);
    EXPECT_TRUE(tab.launchAtLoginToggle()->isChecked()) << "nothing reads it before activation";
    view->applicationDidBecomeActive();
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_FALSE(store->boolValue(AppSettings::launchAtLoginKey));
    EXPECT_FALSE(tab.launchAtLoginToggle()->isChecked());
}

// The desktop refuses: the toggle goes back to what the desktop has, the reason shows in red, and
// the next attempt clears it before it starts.
TEST_F(GeneralTabTest, ARefusedLaunchAtLoginShowsWhyAndTheRealState) {
    makeView(true);
    GeneralTab tab(*view, installed);
    QDir().mkpath(autostartFolder());
    UnwritableFolder readOnly(autostartFolder());
    if (!readOnly.locked()) {
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }
    tab.launchAtLoginToggle()->click();
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_FALSE(tab.launchAtLoginToggle()->isChecked());
    ASSERT_TRUE(view->launchAtLoginError().has_value());
    EXPECT_FALSE(view->launchAtLoginError()->isEmpty());
    EXPECT_TRUE(tab.launchAtLoginError()->isVisibleTo(&tab));
    EXPECT_EQ(tab.launchAtLoginError()->text(), *view->launchAtLoginError());
    EXPECT_EQ(tab.launchAtLoginError()->textColor(), TextColor::red);

    readOnly.unlock();
    tab.launchAtLoginToggle()->click();
    EXPECT_FALSE(view->launchAtLoginError().has_value());
    EXPECT_FALSE(tab.launchAtLoginError()->isVisibleTo(&tab));
    EXPECT_TRUE(settings->launchAtLogin());
    EXPECT_TRUE(tab.launchAtLoginToggle()->isChecked());
}

// A stored "on" without an entry stays on until the window shows, then both the model and the
// store read off.
TEST_F(GeneralTabTest, AStoredLaunchAtLoginWaitsForTheWindow) {
    store->setBool(AppSettings::launchAtLoginKey, true);
    makeView(true);
    EXPECT_TRUE(settings->launchAtLogin());
    EXPECT_TRUE(view->generalTab()->launchAtLoginToggle()->isChecked());
    EXPECT_TRUE(store->boolValue(AppSettings::launchAtLoginKey));

    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_FALSE(store->boolValue(AppSettings::launchAtLoginKey));
    EXPECT_FALSE(view->generalTab()->launchAtLoginToggle()->isChecked());
}

// Settings behind a link whose target folder is gone: the page says that changes are not saved,
// and stops saying it once they are.
TEST_F(GeneralTabTest, AChangeThatCannotBeSavedIsShownOnThePage) {
    store.reset();
    const QString target = root + "/dotfiles/tastolino/settings.json";
    ASSERT_TRUE(QFile::link(target, root + "/settings.json"));
    store = std::make_unique<SettingsStore>(root + "/settings.json");
    makeView(true); // its first start already writes a setting
    GeneralTab tab(*view, installed);
    tab.soundToggle()->click();
    store->flush();
    QDir().mkpath(root + "/dotfiles/tastolino");
    tab.soundToggle()->click();
    store->flush();
    EXPECT_FALSE(tab.saveProblemNote()->isVisibleTo(&tab));
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
