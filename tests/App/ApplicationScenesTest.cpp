#include "App/ApplicationScenes.h"
#include "App/SettingsHost.h"
#include "Core/AppSettings.h"
#include "Core/NotificationCenter.h"
#include "Core/SharedInstance.h"
#include "Permissions/PermissionManager.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/FakeInputAccess.h"
#include "support/TemporaryDirectory.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Centred, give or take the window frame the platform adds.
void expectCentred(const QWidget& window) {
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_NEAR(window.geometry().center().x(), centre.x(), 4);
    EXPECT_NEAR(window.geometry().center().y(), centre.y(), 16);
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The scenes on a desktop without any tray (no bus, no X display): after the wait, the settings
// window is the program's only way in.
class ApplicationScenesWithoutTray : public testing::Test {
protected:
    void SetUp() override {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") +
                                                QByteArray::fromStdString(home.path().string()) +
                                                "/no-bus");
        qunsetenv("DISPLAY");
        scenes.setSettingsWindowFactory([] {
            auto* window = new QWidget;
            window->setWindowTitle("Tastolino Settings");
            window->setFixedSize(480, 520);
            return window;
        });
    }

    bool settingsShown() {
        QWidget* window = scenes.settingsHost().settingsWindow();
        return window != nullptr && window->isVisible();
    }

    static constexpr int trayWaitMs = 100;
    // Long past the wait and the opening's own steps (50 + 100 + 200 ms).
    static constexpr int quietMs = 1200;

    NotificationCenter center;
    SharedInstance<NotificationCenter>::Registration registration{center};
    TemporaryDirectory home;
    SettingsStore store{QString::fromStdString((home.path() / "settings.json").string())};
    AppSettings settings{store};
    FakeInputAccess access{true};
    ApplicationActivationMonitor activations{false};
    PermissionManager permissions{access, activations};
    ApplicationScenes scenes{settings, permissions};
};

// A plain launch opens settings after the wait, in the middle of the primary screen. A launch at
// login opens nothing by itself; launching the program again still opens it.
TEST_F(ApplicationScenesWithoutTray, SettingsOpenCentredUnlessLaunchedAtLogin) {
    for (const bool atLogin : {false, true}) {
        SCOPED_TRACE(atLogin ? "launched at login" : "launched by the user");
        TemporaryDirectory otherHome;
        SettingsStore otherStore(
            QString::fromStdString((otherHome.path() / "settings.json").string()));
        AppSettings otherSettings(otherStore);
        ApplicationScenes launch(otherSettings, permissions);
        QPointer<QWidget> made;
        launch.setSettingsWindowFactory([&made] {
            made = new QWidget;
            made->setFixedSize(480, 520);
            return made.data();
        });
        launch.setLaunchedAtLogin(atLogin);
        launch.appear(trayWaitMs);
        ASSERT_TRUE(waitFor([&] { return launch.isTrayUnavailable(); }, 5000));
        if (atLogin) {
            EXPECT_FALSE(waitFor([&] { return made != nullptr; }, quietMs));
            launch.openSettings();
        }
        ASSERT_TRUE(waitFor([&] { return made != nullptr && made->isVisible(); }, 3000));
        expectCentred(*made);
    }
}

// On a first start the first-run window is the one window: settings open only once it has gone,
// and never over a dialog of ours that waits for an answer.
TEST_F(ApplicationScenesWithoutTray, SettingsWaitForTheFirstRunWindowAndAnOpenDialog) {
    QPointer<QWidget> onboarding;
    scenes.setOnboardingWindowFactory([&onboarding] {
        onboarding = new QWidget;
        onboarding->setWindowTitle("Welcome to Tastolino");
        onboarding->resize(480, 400);
        return onboarding.data();
    });
    scenes.appear(trayWaitMs);
    ASSERT_TRUE(onboarding != nullptr && onboarding->isVisible());
    ASSERT_TRUE(waitFor([&] { return scenes.isTrayUnavailable(); }, 5000));

    // The grant's confirmation, modal, over the first-run window.
    QDialog confirmation(onboarding);
    confirmation.setModal(true);
    confirmation.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &confirmation);
    EXPECT_FALSE(waitFor([&] { return settingsShown(); }, quietMs));

    confirmation.accept();
    EXPECT_FALSE(waitFor([&] { return settingsShown(); }, quietMs)) << "the first-run window";

    onboarding->close();
    EXPECT_TRUE(waitFor([&] { return settingsShown(); }, 3000));
    expectCentred(*scenes.settingsHost().settingsWindow());
}

} // namespace
