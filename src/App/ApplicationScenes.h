#pragma once

#include "App/SettingsHost.h"
#include "platform/tray/TrayHostWatch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class MenuBarView;
class PermissionManager;
class QSystemTrayIcon;
#include <QWidget>

// Everything the user can see of the program, brought up in this order once the settings have
// been loaded: the settings host (a recorded state, nothing on screen), the tray icon with its
// menu once a tray exists (waiting up to 10 s for a panel that starts after the program; with no
// tray after the wait the settings window opens, so the program is never out of reach), the
// first-run window until it has been completed once, and the settings window on request.
//
// The settings window that opens by itself for want of a tray never covers another window of
// ours: it waits until the first-run window has gone and no dialog of ours is waiting for an
// answer. A launch at login opens nothing by itself.
//
// Nothing here holds up the services: the wait runs in the event loop, so keys sound from the
// first second whatever the tray does. Main thread only.
class ApplicationScenes : public QObject {
    Q_OBJECT

public:
    using WindowFactory = std::function<QWidget*()>;

    ApplicationScenes(AppSettings& settings, PermissionManager& permissions,
                      QObject* parent = nullptr);
    ~ApplicationScenes() override;

    // Set before appear(). The settings window's factory; the default is an empty window.
    void setSettingsWindowFactory(WindowFactory factory);
    // The first-run window's factory; without one no first-run window is shown.
    void setOnboardingWindowFactory(WindowFactory factory) {
        onboardingFactory_ = std::move(factory);
    }

    // Started by the desktop at login (the autostart entry's launch argument): without a tray no
    // window opens by itself, or every login would be greeted by it; launching the program again
    // still opens settings. Set before appear().
    void setLaunchedAtLogin(bool launchedAtLogin) { launchedAtLogin_ = launchedAtLogin; }
    bool isLaunchedAtLogin() const { return launchedAtLogin_; }

    // Brings up the scenes; `trayWaitMs` below 0 takes the standard wait.
    void appear(int trayWaitMs = -1);

    bool shouldShowPermissionOnboarding() const;

    // Another launch of the program (with its launcher's activation token, which lets the
    // window to the front), or a click on the icon where the host only activates.
    void openSettings(const QString& activationToken = {});

    SettingsHost& settingsHost() { return host_; }
    MenuBarView* menuBarView() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QWidget* onboardingWindow() const { return onboarding_; }
    // Which tray the icon went to; none while waiting or when there was none.
    TrayHostWatch::Kind trayKind() const { return watch_.kind(); }
    bool isWaitingForTray() const { return watch_.isWaiting(); }
    // The wait ended without a tray: the program can only be reached by launching it again.
    bool isTrayUnavailable() const { return trayUnavailable_; }

signals:
    void trayIconShown();
    void trayUnavailable();

private:
    void showTrayIcon(TrayHostWatch::Kind kind);
    void showOnboarding();
    // Opens settings once no other window of ours needs the user first.
    void openSettingsWhenUnobstructed();
    bool isObstructed() const;

    AppSettings& settings_;
    PermissionManager& permissions_;
    SettingsHost host_;
    TrayHostWatch watch_;
    std::unique_ptr<MenuBarView> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    WindowFactory onboardingFactory_;
    QPointer<QWidget> onboarding_;
    bool trayUnavailable_ = false;
    bool launchedAtLogin_ = false;
    // Looks again while the settings window waits for another window to be answered.
    QTimer obstructionPoll_;
};
