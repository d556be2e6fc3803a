#include "platform/input/XInputDeviceChangeFilter.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QGuiApplication>
#include <QInputDevice>

#include <X11/Xlib.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/XInput2.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint8_t genericEvent = 35; // GenericEvent, the X11 core protocol's
static_assert(sizeof(xXIDeviceChangedEvent) == 32);

} // namespace

XInputDeviceChangeFilter::XInputDeviceChangeFilter() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->display() == nullptr) {
        return;
    }
    int event = 0;
    int error = 0;
    if (XQueryExtension(x11->display(), "XInputExtension", &opcode_, &event, &error) == 0) {
        return;
    }
    display_ = x11->display();
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->installNativeEventFilter(this);
    }
}

XInputDeviceChangeFilter::~XInputDeviceChangeFilter() = default; // the base class uninstalls it

bool XInputDeviceChangeFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                                 qintptr*) {
    if (display_ == nullptr || message == nullptr || eventType != "xcb_generic_event_t") {
        return false;
    }
    // The event as it came over the wire; the fields read here lie in its first 32 bytes, which
    // every X event has.
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    if ((bytes[0] & 0x7f) != genericEvent || bytes[1] != opcode_) {
        return false;
    }
    xXIDeviceChangedEvent changed;
    std::memcpy(&changed, bytes, sizeof changed);
    if (changed.evtype != XI_DeviceChanged || changed.reason != XIDeviceChange) {
        return false;
    }
    return !qtFollows(changed.sourceid);
}

bool XInputDeviceChangeFilter::qtFollows(int deviceId) const {
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(static_cast<Display*>(display_), deviceId, &count);
    if (info == nullptr) {
        // Gone already: Qt asks the server the same and leaves it.
        return true;
    }
    const int use = info[0].use;
    const int master = info[0].attachment;
    XIFreeDeviceInfo(info);
    switch (use) {
    case XIFloatingSlave:
        return false;
    case XISlavePointer:
    case XISlaveKeyboard:
        for (const QInputDevice* device : QInputDevice::devices()) {
            if (device->systemId() == master) {
                return true;
            }
        }
        return false;
    default:
        return true;
    }
}
