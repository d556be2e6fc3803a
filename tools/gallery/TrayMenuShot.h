#pragma once

#include "Gallery.h"

#include <QDir>
#include <QString>

#include <vector>

namespace Gallery {

// The tray icon in a real tray with its menu open, grabbed from the screen: needs an X display
// (Xvfb will do); starts Debian's trayer when no tray runs. Writes tray-menu-<scheme>.png (the
// Switches submenu open) and tray-menu-visualizer-<scheme>.png. Empty when it cannot.
std::vector<QString> renderTrayMenu(const QDir& out, Schemes schemes);

} // namespace Gallery
