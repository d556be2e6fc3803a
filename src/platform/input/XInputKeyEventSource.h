#pragma once

#include "platform/input/KeyEventSource.h"

#include <chrono>
#include <memory>

// Key events of an X11 session, as XInput2 raw key presses and releases on the root window: every
// key of every keyboard, whichever window has the focus, and nothing is grabbed. Raw events carry
// no auto-repeat, so a held key gives one key-down and one key-up.
class XInputKeyEventSource final : public KeyEventSource {
public:
    // A display can be opened, and the session is not a Wayland one (there X clients only see
    // the keys that go to X windows).
    static bool isSessionAvailable();

    // Nothing when the display cannot be opened or lacks XInput 2.
    static std::unique_ptr<XInputKeyEventSource> open();

    ~XInputKeyEventSource() override;
    XInputKeyEventSource(const XInputKeyEventSource&) = delete;
    XInputKeyEventSource& operator=(const XInputKeyEventSource&) = delete;

    void runOnce(std::chrono::milliseconds timeout, KeyEventCallback callback,
                 void* userInfo) override;
    void wakeUp() override;

private:
    struct Connection;
    explicit XInputKeyEventSource(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection;
};
