#include "platform/windows/WindowActivation.h"

#include "xdg-activation-v1-client-protocol.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformnativeinterface.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace WindowActivation {
namespace {

constexpr qsizetype longestToken = 512;

// The X server's time now: a property change on a window of a connection of our own comes back
// with the server's timestamp. Qt's connection is left alone; its events are Qt's.
Time serverTime(Display* display) {
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    const Atom name = XInternAtom(display, "_TASTOLINO_TIME", False);
    XChangeProperty(display, probe, name, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, probe, PropertyChangeMask, &event);
    XDestroyWindow(display, probe);
    return event.xproperty.time;
}

// A startup id of X11 startup notification ends in _TIME<launch time>.
Time launchTime(const QString& token) {
    const auto match = QRegularExpression(QStringLiteral("_TIME(\\d+)$")).match(token);
    return match.hasMatch() ? static_cast<Time>(match.captured(1).toULongLong()) : 0;
}

void bringToFrontOnX11(QWindow& window, const QString& token) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) {
        return;
    }
    Display* display = XOpenDisplay(DisplayString(x11->display()));
    if (display == nullptr) {
        return;
    }
    const auto target = static_cast<Window>(window.winId());
    if (!token.isEmpty()) {
        const QByteArray value = token.toUtf8();
        XChangeProperty(display, target, XInternAtom(display, "_NET_STARTUP_ID", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.constData()),
                        static_cast<int>(value.size()));
    }
    const Time launched = launchTime(token);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = target;
    request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1; // from an application
    request.xclient.data.l[1] = static_cast<long>(launched != 0 ? launched : serverTime(display));
    request.xclient.data.l[2] = 0; // none of ours is active
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XCloseDisplay(display);
}

struct ActivationGlobal {
    xdg_activation_v1* activation = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        static_cast<ActivationGlobal*>(data)->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
// Member by member, so that members a newer libwayland adds stay empty without a warning.
const wl_registry_listener registryListener = [] {
    wl_registry_listener l{};
    l.global = global;
    l.global_remove = globalRemove;
    return l;
}();

void bringToFrontOnWayland(QWindow& window, const QString& token) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || token.isEmpty()) {
        return;
    }
    auto* display = static_cast<wl_display*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    auto* surface = static_cast<wl_surface*>(
        native->nativeResourceForWindow(QByteArrayLiteral("surface"), &window));
    if (display == nullptr || surface == nullptr) {
        return;
    }
    // On Qt's connection (the surface is Qt's) but on a queue of our own, so that nothing here
    // dispatches Qt's events.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    ActivationGlobal found;
    wl_registry_add_listener(registry, &registryListener, &found);
    wl_display_roundtrip_queue(display, queue);
    if (found.activation != nullptr) {
        xdg_activation_v1_activate(found.activation, token.toUtf8().constData(), surface);
        xdg_activation_v1_destroy(found.activation);
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
}

} // namespace

bool isPlausibleToken(const QString& token) {
    if (token.isEmpty() || token.size() > longestToken) {
        return false;
    }
    return std::all_of(token.begin(), token.end(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

QString launchToken() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QString token = qEnvironmentVariable(name);
        if (isPlausibleToken(token)) {
            return token;
        }
    }
    return {};
}

void bringToFront(QWindow& window, const QString& token) {
    const QString checked = isPlausibleToken(token) ? token : QString();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        bringToFrontOnX11(window, checked);
    } else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        bringToFrontOnWayland(window, checked);
    }
}

} // namespace WindowActivation
