#pragma once

#include <QAbstractNativeEventFilter>

// Keeps Qt's X11 platform from ending the program on an input device it does not follow.
//
// Qt 6.8 sets up a pointer device again when the X server says its axes or buttons changed, and
// takes for granted that the device hangs off a master pointer it knows. Xwayland 24 announces
// such changes for its relative pointer, a floating device: whenever the compositor's seat gains a
// pointer (a mouse plugged in while none was) Qt then dereferences a missing master and crashes.
// This filter drops those announcements, for floating devices and for devices whose master Qt has
// not registered yet, before Qt sees them; Qt leaves floating devices aside anyway, and takes up
// an attached one with the hierarchy change that follows.
//
// One per application, made after it and destroyed before it; on other platforms it does nothing.
class XInputDeviceChangeFilter : public QAbstractNativeEventFilter {
public:
    XInputDeviceChangeFilter();
    ~XInputDeviceChangeFilter() override;
    XInputDeviceChangeFilter(const XInputDeviceChangeFilter&) = delete;
    XInputDeviceChangeFilter& operator=(const XInputDeviceChangeFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether the filter watches: Qt runs on X11 with the XInput extension.
    bool isWatching() const { return display_ != nullptr; }

private:
    // Whether Qt would take up the device `deviceId` from a change announcement safely.
    bool qtFollows(int deviceId) const;

    void* display_ = nullptr; // Qt's own Xlib display
    int opcode_ = 0;          // the XInput extension's major opcode
};
