#pragma once

#include "Core/AppSettings.h"
#include "Core/NotificationCenter.h"
#include "Core/SharedInstance.h"
#include "Permissions/PermissionManager.h"
#include "platform/permissions/InputAccess.h"
#include "platform/store/SettingsStore.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/FakeInputAccess.h"
#include "support/TemporaryDirectory.h"

#include <QByteArray>
#include <QCoreApplication>

#include <memory>

// The program's settings in a private configuration folder (the store and the autostart entry
// are real files there), a permission manager over a stand-in grant, and a notification center,
// each registered as the program's shared one.
class SettingsFixture {
    // Points the configuration folder at a fresh one while the fixture lives.
    struct ConfigurationFolder {
        TemporaryDirectory folder;
        QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        ConfigurationFolder() {
            qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.path().string()));
        }
        ~ConfigurationFolder() { qputenv("XDG_CONFIG_HOME", previous); }
        ConfigurationFolder(const ConfigurationFolder&) = delete;
        ConfigurationFolder& operator=(const ConfigurationFolder&) = delete;
    };
    struct GrantedAtStart : FakeInputAccess {
        explicit GrantedAtStart(bool initially) { granted = initially; }
    };

    ConfigurationFolder configuration_;
    SettingsStore store_{
        QString::fromStdString((configuration_.folder.path() / "settings.json").string())};
    ApplicationActivationMonitor activations_{false};

public:
    explicit SettingsFixture(bool granted = true)
        : access(granted), settings(store_), permissions(access, activations_) {}

    SettingsFixture(const SettingsFixture&) = delete;
    SettingsFixture& operator=(const SettingsFixture&) = delete;

    // Grants or takes back access, and lets every page hear of it.
    void setAccess(bool granted) {
        access.granted = granted;
        permissions.refreshAccessStatus();
        QCoreApplication::processEvents();
    }

    GrantedAtStart access;
    AppSettings settings;
    PermissionManager permissions;
    NotificationCenter notifications;

private:
    SharedInstance<AppSettings>::Registration settingsRegistration_{settings};
    SharedInstance<PermissionManager>::Registration permissionsRegistration_{permissions};
    SharedInstance<NotificationCenter>::Registration notificationsRegistration_{notifications};
};
