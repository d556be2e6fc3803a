#pragma once

class QWidget;

// Whether a widget shows that it has the keyboard focus. A ring shows only where the keyboard
// moved the focus (Tab, Shift+Tab, the arrow keys): not on the widget that a window gives the focus
// to as it opens or is shown again, and not after a click, which takes over from the keyboard
// until the next key moves the focus. Qt's own styles follow the same rule for their controls.
class KeyboardFocusRing {
public:
    // True when `widget` has the focus and the keyboard put it there.
    static bool isShown(const QWidget* widget);

    // Starts following clicks and shown windows for the whole application; called by every widget
    // that draws a ring, as it is made. Main thread.
    static void follow();
};
