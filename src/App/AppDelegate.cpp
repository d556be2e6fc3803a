#include "App/AppDelegate.h"

#include "App/ApplicationServices.h"
#include "App/GlobalHotkeyManager.h"
#include "App/SettingsServiceCoordinator.h"
#include "Permissions/InstallLocation.h"
#include "platform/windows/WindowActivation.h"

#include <QCoreApplication>

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
    connect(&singleInstance_, &SingleInstance::activationRequested, this,
            &AppDelegate::activationRequested);
}

bool AppDelegate::applicationWillFinishLaunching(bool launchedAtLogin) {
    if (!singleInstance_.claim(!launchedAtLogin, WindowActivation::launchToken())) {
        return false;
    }
    // The move to ~/Applications hands this copy's claim to the copy it launches.
    InstallLocation::setMoveActions({[this] { singleInstance_.release(); },
                                     [this] { singleInstance_.claim(); },
                                     [] {
                                         QCoreApplication::quit();
                                     }});
    return true;
}

void AppDelegate::applicationDidFinishLaunching(ApplicationServices& services) {
    services_ = &services;
    QMetaObject::invokeMethod(
        this,
        [this] {
            services_->coordinator().start();
            services_->hotkeys().register_();
            emit launched();
        },
        Qt::QueuedConnection);
}

void AppDelegate::applicationWillTerminate() {
    // Called as the event loop ends, when a posted task would no longer run.
    if (services_ != nullptr) {
        services_->hotkeys().unregister();
        services_->flushSettings();
    }
}
