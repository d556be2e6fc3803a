#include "App/AppDelegate.h"
#include "App/ApplicationScenes.h"
#include "App/ApplicationServices.h"
#include "Permissions/PermissionOnboardingWindow.h"
#include "Settings/SettingsWindow.h"
#include "platform/audio/SoundLibraryMessages.h"
#include "platform/autostart/AutostartEntry.h"
#include "platform/process/TerminationSignals.h"
#include "platform/session/SessionPlatform.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    SoundLibraryMessages::keepOutOfStandardError();
    if (!SessionPlatform::apply()) {
        std::fputs("Tastolino needs a graphical session: no X11 display or Wayland compositor "
                   "answers (DISPLAY, WAYLAND_DISPLAY).\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tastolino"));
    QApplication::setApplicationVersion(QStringLiteral(TASTOLINO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tastolino"));
    QApplication::setQuitOnLastWindowClosed(false);

    const bool launchedAtLogin =
        QCoreApplication::arguments().contains(AutostartEntry::launchArgument());
    AppDelegate delegate;
    if (!delegate.applicationWillFinishLaunching(launchedAtLogin)) {
        return 0;
    }
    // Destroyed before the application object, in the order it documents.
    ApplicationServices services;

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     &QApplication::quit);
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);

    // What the user sees, once the settings are loaded; the services do not wait for it.
    ApplicationScenes scenes(services.settings(), services.permissions());
    QObject::connect(&delegate, &AppDelegate::activationRequested, &scenes,
                     &ApplicationScenes::openSettings);
    scenes.setOnboardingWindowFactory([&scenes] {
        auto* window = new PermissionOnboardingWindow;
        window->setTrayMissing(scenes.isTrayUnavailable());
        QObject::connect(&scenes, &ApplicationScenes::trayUnavailable, window,
                         [window] { window->setTrayMissing(true); });
        return window;
    });
    scenes.setSettingsWindowFactory([] { return new SettingsWindow; });
    scenes.setLaunchedAtLogin(launchedAtLogin);
    scenes.appear();

    delegate.applicationDidFinishLaunching(services);
    return QApplication::exec();
}
