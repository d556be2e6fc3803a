#include "App/AppDelegate.h"
#include "Core/AppSettings.h"
#include "platform/process/TerminationSignals.h"
#include "platform/screens/SessionPlatform.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Wayland lets no program place its own windows; the overlay needs that, so
    // Tastolino runs on X11 or XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tastolino"));
    QApplication::setApplicationVersion(QStringLiteral(TASTOLINO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tastolino"));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    if (!delegate.applicationWillFinishLaunching()) {
        return 0;
    }
    AppSettings::shared();

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     &QApplication::quit);
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);

    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
