#include "platform/hotkeys/X11HotkeyBackend.h"

#include "platform/input/VirtualKeyCodes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>

namespace {

constexpr unsigned int hotKeyModifiers = ControlMask | Mod1Mask | Mod4Mask;

// X keycodes are the kernel's key codes plus 8.
constexpr int x11KeycodeOffset = 8;

// A grab that another program already holds comes back as an asynchronous BadAccess error;
// Xlib's default handler would end the process.
std::atomic<bool> grabFailed{false};

int trapError(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) {
        grabFailed = true;
    }
    return 0;
}

} // namespace

X11HotkeyBackend::X11HotkeyBackend(QObject* parent) : HotkeyBackend(parent) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        return;
    }
    root_ = DefaultRootWindow(display_);
    notifier_ =
        std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11HotkeyBackend::~X11HotkeyBackend() {
    notifier_.reset();
    if (display_ != nullptr) {
        XCloseDisplay(display_); // releases every grab of this connection
    }
}

std::vector<unsigned int> X11HotkeyBackend::lockCombinations() const {
    // Num Lock sits on whichever modifier the keyboard map gives it, usually Mod2.
    unsigned int numLock = Mod2Mask;
    if (XModifierKeymap* map = XGetModifierMapping(display_)) {
        const KeyCode numLockCode = XKeysymToKeycode(display_, XK_Num_Lock);
        for (int modifier = 0; modifier < 8 && numLockCode != 0; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLockCode) {
                    numLock = 1u << modifier;
                }
            }
        }
        XFreeModifiermap(map);
    }
    return {0, LockMask, numLock, LockMask | numLock};
}

bool X11HotkeyBackend::registerHotKey(std::uint32_t id, std::uint16_t virtualKeyCode) {
    if (display_ == nullptr) {
        return false;
    }
    // By the key's place, as key capture reads it, whatever the keyboard layout prints on it.
    const auto kernelKeyCode = VirtualKeyCodes::toLinuxKeyCode(virtualKeyCode);
    if (!kernelKeyCode) {
        return false;
    }
    const int keycode = *kernelKeyCode + x11KeycodeOffset;
    XSync(display_, False);
    grabFailed = false;
    const auto previous = XSetErrorHandler(trapError);
    for (const unsigned int locks : lockCombinations()) {
        XGrabKey(display_, keycode, hotKeyModifiers | locks, root_, False, GrabModeAsync,
                 GrabModeAsync);
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (grabFailed) {
        for (const unsigned int locks : lockCombinations()) {
            XUngrabKey(display_, keycode, hotKeyModifiers | locks, root_);
        }
        XFlush(display_);
        return false;
    }
    grabs_.push_back({id, keycode});
    return true;
}

void X11HotkeyBackend::unregisterHotKey(std::uint32_t id) {
    if (display_ == nullptr) {
        return;
    }
    for (auto it = grabs_.begin(); it != grabs_.end();) {
        if (it->id == id) {
            for (const unsigned int locks : lockCombinations()) {
                XUngrabKey(display_, it->keycode, hotKeyModifiers | locks, root_);
            }
            it = grabs_.erase(it);
        } else {
            ++it;
        }
    }
    XFlush(display_);
}

void X11HotkeyBackend::readEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress) {
            continue;
        }
        if ((event.xkey.state & hotKeyModifiers) != hotKeyModifiers) {
            continue;
        }
        for (const auto& grab : grabs_) {
            if (grab.keycode == static_cast<int>(event.xkey.keycode)) {
                emit hotKeyPressed(grab.id);
            }
        }
    }
}
