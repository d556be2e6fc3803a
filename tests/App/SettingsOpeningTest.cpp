#include "App/SettingsHost.h"
#include "App/SettingsWindowOpener.h"
#include "Core/AppSettings.h"
#include "Core/NotificationCenter.h"
#include "Core/SharedInstance.h"
#include "platform/store/SettingsStore.h"
#include "support/TemporaryDirectory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

void runEventLoopFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A settings window that notes the tab asked for each time it is shown.
class TabReadingWindow : public QWidget {
public:
    explicit TabReadingWindow(AppSettings& settings) : settings_(settings) {
        setWindowTitle("Tastolino Settings");
        resize(480, 520);
    }
    std::vector<std::optional<SettingsTab>> tabsShown;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        tabsShown.push_back(settings_.requestedSettingsTab());
    }

private:
    AppSettings& settings_;
};

class SettingsOpeningTest : public testing::Test {
protected:
    NotificationCenter center;
    SharedInstance<NotificationCenter>::Registration registration{center};
    TemporaryDirectory home;
    SettingsStore store{QString::fromStdString((home.path() / "settings.json").string())};
    AppSettings settings{store};
};

// Two quick requests: each goes through the whole chain (50 ms, then 100 ms, then 200 ms), one
// window is made and raised twice, and it reads the tab of the last request.
TEST_F(SettingsOpeningTest, TwoQuickRequestsRaiseOneWindowWithTheRequestedTab) {
    SettingsHost host;
    host.open();
    settings.setSettingsOpenRequester([] { SettingsWindowOpener::requestOpenSettings(); });
    TabReadingWindow* made = nullptr;
    host.setWindowFactory([&] { return made = new TabReadingWindow(settings); });
    std::vector<QWidget*> raised;
    std::vector<qint64> raisedAt;
    QElapsedTimer clock;
    QObject::connect(&host, &SettingsHost::settingsWindowRaised, [&](QWidget* window) {
        raised.push_back(window);
        raisedAt.push_back(clock.elapsed());
    });
    std::vector<qint64> requestsAt;
    center.addObserver(NotificationCenter::openSettingsRequest, &host,
                       [&] { requestsAt.push_back(clock.elapsed()); });

    clock.start();
    settings.openSettings(SettingsTab::sound);
    settings.openSettings(SettingsTab::visualizer);
    EXPECT_EQ(settings.requestedSettingsTab(), std::nullopt) << "recorded in a task, not at once";
    runEventLoopFor(700);

    ASSERT_EQ(requestsAt.size(), 2u);
    EXPECT_GE(requestsAt[0], 50);
    EXPECT_EQ(host.timesOrderedBack(), 2) << "the host is parked before each request";
    EXPECT_EQ(host.frameOrigin(), QPoint(-10000, -10000));
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_GE(raisedAt[0], 50 + 100 + 200);
    EXPECT_EQ(host.windowsMade(), 1);
    EXPECT_EQ(raised[0], made);
    EXPECT_EQ(raised[1], made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->objectName(), SettingsWindowOpener::settingsWindowIdentifier);
    ASSERT_FALSE(made->tabsShown.empty());
    EXPECT_EQ(made->tabsShown.front(), SettingsTab::visualizer);
    EXPECT_EQ(settings.requestedSettingsTab(), SettingsTab::visualizer);
    EXPECT_EQ(host.activations(), 2);
    EXPECT_EQ(host.activationPolicy(), SettingsHost::ActivationPolicy::regular);

    // Closing it returns the policy to accessory; reopening sets regular again.
    SettingsWindowOpener::notifySettingsClosed();
    EXPECT_EQ(host.activationPolicy(), SettingsHost::ActivationPolicy::accessory);
    settings.openSettings(std::nullopt);
    runEventLoopFor(450);
    EXPECT_EQ(host.activationPolicy(), SettingsHost::ActivationPolicy::regular);
    EXPECT_EQ(host.windowsMade(), 1);
    EXPECT_EQ(settings.requestedSettingsTab(), std::nullopt);
}

// The placeholder: titled "Tastolino Settings", 480 × 520, and closing it is announced.
TEST_F(SettingsOpeningTest, ThePlaceholderAnnouncesItsClosing) {
    SettingsHost host;
    host.open();
    settings.setSettingsOpenRequester([] { SettingsWindowOpener::requestOpenSettings(); });
    settings.openSettings(std::nullopt);
    runEventLoopFor(450);
    QWidget* window = host.settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Tastolino Settings");
    EXPECT_EQ(window->size(), QSize(480, 520));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(host.activationPolicy(), SettingsHost::ActivationPolicy::regular);
    int closings = 0;
    center.addObserver(NotificationCenter::settingsWindowClosed, &host, [&] { ++closings; });
    window->close();
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(host.activationPolicy(), SettingsHost::ActivationPolicy::accessory);
    EXPECT_EQ(host.settingsWindow(), window) << "kept for the next opening";
}

// The host is a recorded state: identified, 1 × 1, off every screen, kept when closed.
TEST_F(SettingsOpeningTest, TheHostIsARecordedStateOffScreen) {
    SettingsHost host;
    EXPECT_EQ(SettingsHost::first(), nullptr);
    SettingsWindowOpener::ensureHostWindowVisible(); // none yet: nothing happens
    host.open();
    EXPECT_EQ(SettingsHost::first(), &host);
    EXPECT_EQ(host.identifier(), "settings-host");
    EXPECT_EQ(host.size(), QSize(1, 1));
    EXPECT_EQ(host.frameOrigin(), QPoint(-10000, -10000));
    EXPECT_FALSE(host.isVisibleOnScreen());
    EXPECT_FALSE(host.isReleasedWhenClosed());
    EXPECT_TRUE(host.isExcludedFromWindowsMenu());
    EXPECT_EQ(host.activationPolicy(), SettingsHost::ActivationPolicy::accessory);
}

class ClassNamedSettingsPane : public QWidget {
    Q_OBJECT
};

// The three tests, in order, over the program's windows.
TEST_F(SettingsOpeningTest, FindingTheSettingsWindow) {
    EXPECT_EQ(SettingsWindowOpener::findSettingsWindow(), nullptr);
    struct Case {
        const char* name;
        QString title;
        bool visible;
        bool frameless;
        bool found;
    };
    const std::vector<Case> cases = {
        {"visible, framed, 'Settings'", "Tastolino Settings", true, false, true},
        {"any case, 'PREFERENCES'", "PREFERENCES", true, false, true},
        {"hidden", "Settings", false, false, false},
        {"frameless", "Settings", true, true, false},
        {"another title", "Welcome to Tastolino", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setWindowTitle(c.title);
        if (c.frameless) {
            window.setWindowFlag(Qt::FramelessWindowHint);
        }
        window.setVisible(c.visible);
        EXPECT_EQ(SettingsWindowOpener::findSettingsWindow(), c.found ? &window : nullptr);
    }
    {
        ClassNamedSettingsPane pane; // hidden, untitled: its class name says what it is
        EXPECT_EQ(SettingsWindowOpener::findSettingsWindow(), &pane);
    }
    QWidget marked;
    marked.setObjectName(SettingsWindowOpener::settingsWindowIdentifier);
    EXPECT_EQ(SettingsWindowOpener::findSettingsWindow(), &marked);
}

} // namespace

#include "SettingsOpeningTest.moc"
