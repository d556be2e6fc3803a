#pragma once

#include <QPoint>

#include <optional>

// Where a StatusNotifier host asked for the item's menu. A host without menus of its own (swaybar,
// for one) calls ContextMenu(x, y) on the item and expects it to show its menu at (x, y), the
// pointer in the desktop's coordinates. Qt's item turns the call into activated(Context) and
// drops the position; this watches the program's incoming bus calls to keep it.
namespace StatusNotifierRequests {

// Starts watching; once, on the main thread, with the application object made.
void watch();

// The position of the last ContextMenu call not yet taken; none when there was none, or when the
// host gave no position (0, 0).
std::optional<QPoint> takeContextMenuPosition();

} // namespace StatusNotifierRequests
