#include "App/SettingsWindowOpener.h"

#include "App/SettingsHost.h"
#include "Core/NotificationCenter.h"

#include <QApplication>
#include <QWidget>

namespace SettingsWindowOpener {

void requestOpenSettings() {
    ensureHostWindowVisible();
    NotificationCenter::shared().post(NotificationCenter::openSettingsRequest);
}

void ensureHostWindowVisible() {
    if (SettingsHost* host = SettingsHost::first()) {
        host->park();
    }
}

QWidget* findSettingsWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == settingsWindowIdentifier) {
            return window;
        }
        const bool titled = !window->windowFlags().testFlag(Qt::FramelessWindowHint) &&
                            window->isWindow() && window->windowType() != Qt::Popup &&
                            window->windowType() != Qt::ToolTip;
        if (window->isVisible() && titled) {
            const QString title = window->windowTitle();
            if (title.contains(QLatin1String("settings"), Qt::CaseInsensitive) ||
                title.contains(QLatin1String("preferences"), Qt::CaseInsensitive)) {
                return window;
            }
        }
        if (QString::fromLatin1(window->metaObject()->className())
                .contains(QLatin1String("Settings"))) {
            return window;
        }
    }
    return nullptr;
}

void notifySettingsClosed() {
    NotificationCenter::shared().post(NotificationCenter::settingsWindowClosed);
}

} // namespace SettingsWindowOpener
