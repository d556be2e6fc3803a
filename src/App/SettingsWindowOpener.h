#pragma once

#include <QString>

class QWidget;

// Opening the settings window from anywhere and bringing it to the front. The request goes
// through the settings host (App/SettingsHost), which holds the window's factory; this finds the
// settings window among the program's windows.
namespace SettingsWindowOpener {

// The identifier (object name) that the settings host gives the window it opens.
inline const QString settingsWindowIdentifier = QStringLiteral("tastolino-settings-window");
inline const QString hostIdentifier = QStringLiteral("settings-host");

// ensureHostWindowVisible(), then posts "tastolino.openSettingsRequest".
void requestOpenSettings();
// Parks the settings host (if there is one) at (−10000, −10000) at the back.
void ensureHostWindowVisible();
// The first top-level window, in the application's list, that is the settings window: its
// identifier is settingsWindowIdentifier; or it is visible, framed and its title contains
// "settings" or "preferences" (any case); or its class name contains "Settings".
QWidget* findSettingsWindow();
// Posts "tastolino.settingsWindowClosed".
void notifySettingsClosed();

} // namespace SettingsWindowOpener
