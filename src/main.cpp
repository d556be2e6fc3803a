#include "App/AppDelegate.h"
#include "App/ApplicationScenes.h"
#include "App/ApplicationServices.h"
#include "Permissions/PermissionOnboardingWindow.h"
#include "Settings/SettingsWindow.h"
#include "platform/audio/SoundLibraryMessages.h"
#include "platform/autostart/AutostartEntry.h"
#include "platform/input/XInputDeviceChangeFilter.h"
#include "platform/process/TerminationSignals.h"
#include "platform/session/SessionPlatform.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Before anything else: a start takes a while on a busy machine, and a request to end meanwhile
    // must end it through its normal termination, not by the signal's default action.
    TerminationSignals::catchEarly();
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
    const XInputDeviceChangeFilter inputDeviceChanges;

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

    // The services first: keys are heard from the moment the monitor listens, and building and
    // drawing the first windows would keep it waiting on a busy machine.
    QObject::connect(
        &delegate, &AppDelegate::launched, &scenes, [&scenes] { scenes.appear(); },
        Qt::SingleShotConnection);
    delegate.applicationDidFinishLaunching(services);
    // A request heard while no event loop ran yet would not have ended it; it does now.
    if (termination.wasRequested()) {
        QMetaObject::invokeMethod(&application, &QApplication::quit, Qt::QueuedConnection);
    }
    return QApplication::exec();
}
