#include "App/AppDelegate.h"

#include "App/GlobalHotkeyManager.h"
#include "App/SettingsServiceCoordinator.h"

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
    connect(&singleInstance_, &SingleInstance::activationRequested, this,
            &AppDelegate::activationRequested);
}

bool AppDelegate::applicationWillFinishLaunching() {
    return singleInstance_.claim();
}

void AppDelegate::applicationDidFinishLaunching() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            SettingsServiceCoordinator::shared().start();
            GlobalHotkeyManager::shared().register_();
            emit launched();
        },
        Qt::QueuedConnection);
}

void AppDelegate::applicationWillTerminate() {
    // Called as the event loop ends, when a posted task would no longer run.
    GlobalHotkeyManager::shared().unregister();
}
