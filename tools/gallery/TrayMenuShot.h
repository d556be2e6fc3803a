#pragma once

#include "Gallery.h"

#include <QDir>
#include <QString>

#include <vector>

namespace Gallery {

// The tray icon in a real tray with its menu open, grabbed from the screen: needs an X display
// (Xvfb will do); starts Debian's trayer when no tray runs. Writes tray-menu-<scheme>.png (the
// Switches submenu open) and tray-menu-visualizer-<scheme>.png. Empty when it cannot.
//
// The dark pictures come from a process of their own on a private session bus, where a stand-in
// settings portal says dark while Qt's palette is light (a dark GNOME without a Qt theme); that
// process is this program run with `darkDesktopProcess`.
std::vector<QString> renderTrayMenu(const QDir& out, Schemes schemes,
                                    bool darkDesktopProcess = false);

} // namespace Gallery
