#include "Core/AppSettings.h"
#include "Permissions/InstallRelocationCard.h"
#include "Permissions/OnboardingPieces.h"
#include "Permissions/PermissionManager.h"
#include "Permissions/PermissionOnboardingView.h"
#include "Permissions/PermissionOnboardingWindow.h"
#include "UI/GlassButton.h"
#include "UI/Palette.h"
#include "UI/TextStyles.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/EventLoop.h"
#include "support/FakeInputAccess.h"
#include "support/TemporaryDirectory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

void runEventLoopFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The first-run window over real settings in a temporary folder and a permission manager whose
// system answers are set by the test.
class Onboarding : public testing::Test {
protected:
    void open(bool needsRelocation, bool granted, bool accessibilityOnly = false,
              bool wayland = false) {
        access.granted = granted;
        access.accessibilityTrusted = accessibilityOnly;
        permissions = std::make_unique<PermissionManager>(access, activations);
        relocation = needsRelocation;
        PermissionOnboardingView::Environment environment;
        environment.needsRelocation = [this] {
            return relocation;
        };
        environment.isWayland = wayland;
        window = std::make_unique<PermissionOnboardingWindow>(*permissions, settings, environment);
        QObject::connect(&window->view(), &PermissionOnboardingView::dismissRequested, [this] {
            completedWhenDismissed = settings.hasCompletedPermissionOnboarding();
            ++dismissals;
        });
        window->show();
        QApplication::processEvents();
    }

    PermissionOnboardingView& view() const { return window->view(); }

    void press(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() != nullptr
                                    ? QApplication::focusWidget()
                                    : static_cast<QWidget*>(&view()),
                                &event);
        QApplication::processEvents();
    }

    QStringList texts() const {
        QStringList all;
        for (const QLabel* label : view().findChildren<QLabel*>()) {
            if (label->isVisibleTo(window.get())) {
                all << label->text();
            }
        }
        return all;
    }

    bool has(const QString& text) const { return texts().contains(text); }

    QString badgeText() const {
        const auto* badge = view().findChild<QWidget*>(QStringLiteral("statusBadge"));
        if (badge == nullptr) {
            return {};
        }
        if (const auto* capsule = dynamic_cast<const OnboardingPieces::CapsuleBadge*>(badge)) {
            return capsule->text();
        }
        const auto* text = badge->findChild<QLabel*>();
        return text != nullptr ? text->text() : QString();
    }

    // Where `widget` lies in the window.
    QRect inWindow(const QWidget* widget) const {
        return QRect(widget->mapTo(window.get(), QPoint()), widget->size());
    }

    TemporaryDirectory folder;
    SettingsStore store{QString::fromStdString((folder.path() / "settings.json").string())};
    AppSettings settings{store};
    FakeInputAccess access;
    ApplicationActivationMonitor activations{false};
    std::unique_ptr<PermissionManager> permissions;
    std::unique_ptr<PermissionOnboardingWindow> window;
    bool relocation = false;
    int dismissals = 0;
    bool completedWhenDismissed = false;
};

// The window's three states, and the accessibility-only explanation: which card, which badge,
// whether the steps show, and which buttons the footer holds where.
TEST_F(Onboarding, ShowsTheCardAndButtonsOfEachState) {
    struct Case {
        const char* name;
        bool needsRelocation;
        bool granted;
        bool accessibilityOnly;
        QString badge;
        bool steps;
        bool accessibilityNote;
        QString mainButton;
    };
    const Case cases[] = {
        {"needs relocation", true, false, false, {}, false, false, {}},
        {"needs relocation, granted", true, true, false, {}, false, false, {}},
        {"installed without access", false, false, false, "Required", true, false, "Grant Access"},
        {"accessibility only", false, false, true, "Required", true, true, "Grant Access"},
        {"installed with access", false, true, false, "Granted", false, false, "Get Started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.needsRelocation, c.granted, c.accessibilityOnly);
        EXPECT_EQ(view().showsRelocationCard(), c.needsRelocation);
        // The install card of its own kind, with the manual route.
        const auto* install = dynamic_cast<InstallRelocationCard*>(view().card());
        EXPECT_EQ(install != nullptr, c.needsRelocation);
        if (install != nullptr) {
            EXPECT_EQ(install->style(), InstallRelocationCard::Style::standalone);
            EXPECT_TRUE(install->showsManualOption());
        }
        EXPECT_EQ(badgeText(), c.badge);
        EXPECT_EQ(view().findChild<QWidget*>(QStringLiteral("steps")) != nullptr, c.steps);
        EXPECT_EQ(view().findChild<QWidget*>(QStringLiteral("accessibilityOnlyNote")) != nullptr,
                  c.accessibilityNote);
        if (c.steps) {
            EXPECT_TRUE(has(QStringLiteral("Click \"Grant Access\" below")));
            EXPECT_TRUE(has(QStringLiteral(
                "Confirm with your password to let Tastolino read keyboard events")));
            EXPECT_TRUE(has(QStringLiteral("Return here — Tastolino will start automatically")));
        }
        EXPECT_TRUE(has(QStringLiteral("Welcome to Tastolino")));
        EXPECT_TRUE(has(QStringLiteral("Your privacy")));

        ASSERT_NE(view().skipButton(), nullptr);
        EXPECT_EQ(view().skipButton()->text(), QStringLiteral("Skip for Now"));
        EXPECT_EQ(view().skipButton()->style(), GlassButton::Style::plain);
        const QRect skip = inWindow(view().skipButton());
        if (c.mainButton.isEmpty()) {
            EXPECT_EQ(view().mainButton(), nullptr);
            EXPECT_NEAR(skip.center().x(), window->width() / 2, 1); // alone, centred
        } else {
            ASSERT_NE(view().mainButton(), nullptr);
            EXPECT_EQ(view().mainButton()->text(), c.mainButton);
            const QRect main = inWindow(view().mainButton());
            EXPECT_EQ(skip.left(), 20);
            EXPECT_EQ(main.right(), window->width() - 1 - 20);
            EXPECT_EQ(main.top(), skip.top());
            EXPECT_EQ(view().mainButton()->style(), GlassButton::Style::prominent);
        }
        EXPECT_EQ(settings.hasCompletedPermissionOnboarding(), false);
        window.reset();
    }
}

// The window is 480 wide, centred on the primary screen, titled, and tall enough for all of its
// text at that width in every state.
TEST_F(Onboarding, WindowIsCentredAndTallEnoughForItsText) {
    for (const auto& [moves, granted] :
         {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
        for (const bool trayMissing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "moves " << moves << " granted " << granted
                                            << " tray " << !trayMissing);
            open(moves, granted, false, true);
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Tastolino"));
            EXPECT_EQ(window->width(), 480);
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_NEAR(window->frameGeometry().center().x(), screen.center().x(), 1);
            EXPECT_NEAR(window->frameGeometry().center().y(), screen.center().y(), 1);
            // Told later that there is no tray, it grows about its centre to hold the line.
            const int openedHeight = window->height();
            window->setTrayMissing(trayMissing);
            QApplication::processEvents();
            EXPECT_EQ(window->height() > openedHeight, trayMissing);
            EXPECT_NEAR(window->frameGeometry().center().y(), screen.center().y(), 1);
            for (const QLabel* label : view().findChildren<QLabel*>()) {
                if (!label->isVisibleTo(window.get())) {
                    continue;
                }
                SCOPED_TRACE(label->text().toStdString());
                const QRect box = inWindow(label);
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                EXPECT_LE(box.bottom(), inWindow(view().skipButton()).top());
                EXPECT_GE(box.left(), 24);
                EXPECT_LE(box.right(), window->width() - 24);
            }
            const QRect skip = inWindow(view().skipButton());
            EXPECT_EQ(window->height() - 1 - skip.bottom(), 20);
            const QString noTray = QStringLiteral(
                "No tray on this desktop: launch Tastolino again to open its settings.");
            EXPECT_EQ(has(noTray), trayMissing);
            for (const QLabel* label : view().findChildren<QLabel*>()) {
                if (label->text() == noTray) {
                    // A footnote in the secondary colour, below the privacy note.
                    EXPECT_EQ(label->font().pixelSize(),
                              TextStyles::font(TextStyle::footnote).pixelSize());
                    EXPECT_EQ(label->palette().color(QPalette::WindowText),
                              Palette::current().secondary);
                }
            }
            // The password prompt is explained only where access is still to be granted.
            EXPECT_EQ(view().findChild<QWidget*>(QStringLiteral("waylandNote")) != nullptr,
                      !granted && !moves);
            window.reset();
        }
    }
    open(false, false, false, false);
    EXPECT_EQ(view().findChild<QWidget*>(QStringLiteral("waylandNote")), nullptr) << "X11";
}

// A move that fails adds its reason to the card: the window grows to hold it, about its centre,
// and the reason takes the height of its line, no more.
TEST_F(Onboarding, AFailedMoveGrowsTheWindowToShowWhy) {
    open(true, false);
    auto* card = qobject_cast<InstallRelocationCard*>(view().card());
    ASSERT_NE(card, nullptr);
    const int before = window->height();
    const int centre = window->frameGeometry().center().y();
    card->setMoveAction(
        [] { return std::optional<QString>(QStringLiteral("Could not copy. Permission denied")); });
    card->startMove();
    ASSERT_TRUE(runEventsUntil([&] { return !card->isMoving(); }));
    QApplication::processEvents();
    const QLabel* reason = card->errorLabel();
    ASSERT_FALSE(reason->isHidden());
    EXPECT_EQ(window->height(), window->layout()->totalHeightForWidth(window->width()));
    EXPECT_GT(window->height(), before);
    EXPECT_EQ(reason->height(), reason->heightForWidth(reason->width()));
    EXPECT_NEAR(window->frameGeometry().center().y(), centre, 1);
}

// Escape is "Skip for Now" in every state; Return is the main button: "Get Started" completes,
// "Grant Access" starts the grant and opens the help page without completing, and with the
// relocation card (no main button) it does nothing. Completion is stored before the window goes.
TEST_F(Onboarding, EscapeSkipsAndReturnPressesTheMainButton) {
    struct Case {
        const char* name;
        bool needsRelocation;
        bool granted;
        Qt::Key key;
        bool completes;
        int requests;
    };
    const Case cases[] = {
        {"escape, relocation", true, false, Qt::Key_Escape, true, 0},
        {"escape, missing", false, false, Qt::Key_Escape, true, 0},
        {"escape, granted", false, true, Qt::Key_Escape, true, 0},
        {"return, relocation", true, false, Qt::Key_Return, false, 0},
        {"return, missing", false, false, Qt::Key_Return, false, 1},
        {"enter, missing", false, false, Qt::Key_Enter, false, 1},
        {"return, granted", false, true, Qt::Key_Return, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setHasCompletedPermissionOnboarding(false);
        access.requests = 0;
        access.pagesOpened = 0;
        dismissals = 0;
        open(c.needsRelocation, c.granted);
        ASSERT_TRUE(window->isActiveWindow() || QApplication::focusWidget() == nullptr);
        press(c.key);
        EXPECT_EQ(settings.hasCompletedPermissionOnboarding(), c.completes);
        EXPECT_EQ(dismissals, c.completes ? 1 : 0);
        if (c.completes) {
            EXPECT_TRUE(completedWhenDismissed) << "completion recorded before the window closed";
        }
        EXPECT_EQ(window->isVisible(), !c.completes);
        EXPECT_EQ(access.requests, c.requests);
        EXPECT_EQ(access.pagesOpened, c.requests);
        window.reset();
    }
    // And it was written where the next launch reads it.
    ASSERT_TRUE(store.flush());
    SettingsStore reread(QString::fromStdString((folder.path() / "settings.json").string()));
    EXPECT_TRUE(AppSettings(reread).hasCompletedPermissionOnboarding());
}

// The window completes and closes by itself when the one-second poll sees access arrive, but
// not when access was there from the start, and not while the program should still move.
TEST_F(Onboarding, CompletesByItselfOnlyWhenAccessTurnsGranted) {
    struct Case {
        const char* name;
        bool needsRelocation;
        bool grantedAtOpening;
        bool completes;
    };
    const Case cases[] = {
        {"granted while open", false, false, true},
        {"granted at opening", false, true, false},
        {"granted while the relocation card shows", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setHasCompletedPermissionOnboarding(false);
        dismissals = 0;
        open(c.needsRelocation, c.grantedAtOpening);
        runEventLoopFor(300);
        access.granted = true;
        runEventLoopFor(PermissionManager::pollingIntervalMs + 500);
        EXPECT_TRUE(permissions->hasInputMonitoringAccess());
        EXPECT_EQ(settings.hasCompletedPermissionOnboarding(), c.completes);
        EXPECT_EQ(window->isVisible(), !c.completes);
        if (c.completes) {
            EXPECT_TRUE(completedWhenDismissed);
        } else if (!c.needsRelocation) {
            // Left open, it shows the new state.
            EXPECT_EQ(badgeText(), QStringLiteral("Granted"));
            ASSERT_NE(view().mainButton(), nullptr);
            EXPECT_EQ(view().mainButton()->text(), QStringLiteral("Get Started"));
        } else {
            EXPECT_TRUE(view().showsRelocationCard());
        }
        window.reset();
    }
}

// Left open, the window follows the access state: revoked, the card turns to "Required" with
// its steps and the window grows, still 480 wide; granted again, that is a change to granted and
// completes.
TEST_F(Onboarding, ContentFollowsTheAccessStateWhileOpen) {
    open(false, true);
    const int grantedHeight = window->height();
    EXPECT_EQ(view().findChild<QWidget*>(QStringLiteral("steps")), nullptr);

    access.granted = false;
    permissions->refreshAccessStatus();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(badgeText(), QStringLiteral("Required"));
    EXPECT_NE(view().findChild<QWidget*>(QStringLiteral("steps")), nullptr);
    EXPECT_GT(window->height(), grantedHeight);
    EXPECT_EQ(window->width(), 480);
    EXPECT_FALSE(settings.hasCompletedPermissionOnboarding());

    access.granted = true;
    permissions->refreshAccessStatus();
    QApplication::processEvents();
    EXPECT_TRUE(settings.hasCompletedPermissionOnboarding());
    EXPECT_FALSE(window->isVisible());
}

} // namespace
