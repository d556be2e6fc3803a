// A small Wayland client for the tests on a real compositor:
//
//   tastolino-wayland-probe window LOG [TITLE [RRGGBB [fullscreen | launcher]]]
//                                                a plain window, of one colour (green unless
//                                                given), full screen if asked, that writes what
//                                                reaches it to LOG:
//                                                "focus in", "focus out", "key <evdev code> down",
//                                                "click <x> <y>" (surface coordinates), one a line;
//                                                as a launcher, each key pressed in it also asks
//                                                for an activation token as a launcher does when
//                                                the user starts a program (with that key and the
//                                                focused window), written as "token <token>"
//   tastolino-wayland-probe click X Y           a left click at (X, Y) of the output layout, by a
//                                                virtual pointer (wlroots compositors)
//   tastolino-wayland-probe kwin-click X Y      the same through KWin's fake input
//   tastolino-wayland-probe kwin-move X Y       the pointer to (X, Y) only, the same
//   tastolino-wayland-probe kwin-key CODE       a press and release of the evdev key CODE, the same
//   tastolino-wayland-probe token               prints an activation token (xdg-activation) asked
//                                                for with no input event and no surface: one that
//                                                sway 1.10 lets only mark a window, not raise it
#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A tool that lives for one request: the system frees its Wayland objects at exit, and a
// sanitizer build must not turn that into a failed exit.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

namespace {

struct Probe {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    xdg_activation_v1* activation = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
    wl_output* output = nullptr;

    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    int width = 640;
    int height = 480;
    double pointerX = 0;
    double pointerY = 0;
    std::uint32_t colour = 0xff2d6a4f; // an opaque green, easy to tell from the overlay
    std::FILE* log = nullptr;
    std::string token;
    bool launcher = false;
    bool running = true;
};

void note(Probe& probe, const std::string& line) {
    if (probe.log != nullptr) {
        std::fprintf(probe.log, "%s\n", line.c_str());
        std::fflush(probe.log);
    }
}

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto& p = *static_cast<Probe*>(data);
    const std::string type = interface;
    if (type == wl_compositor_interface.name) {
        p.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (type == wl_shm_interface.name) {
        p.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (type == wl_seat_interface.name && p.seat == nullptr) {
        p.seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    } else if (type == xdg_wm_base_interface.name) {
        p.wmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (type == zwlr_virtual_pointer_manager_v1_interface.name) {
        p.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (type == xdg_activation_v1_interface.name) {
        p.activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    } else if (type == org_kde_kwin_fake_input_interface.name && version >= 4) {
        p.fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
// Listeners are filled member by member: newer libwayland versions add members, which stay empty
// because the versions bound here never send their events.
const wl_registry_listener registryListener = [] {
    wl_registry_listener l{};
    l.global = global;
    l.global_remove = globalRemove;
    return l;
}();

void ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmBaseListener = [] {
    xdg_wm_base_listener l{};
    l.ping = ping;
    return l;
}();

void draw(Probe& p) {
    const int stride = p.width * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(p.height);
    const int fd = memfd_create("probe", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        std::exit(3);
    }
    auto* pixels = static_cast<std::uint32_t*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (std::size_t i = 0; i < bytes / 4; ++i) {
        pixels[i] = p.colour;
    }
    munmap(pixels, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd, static_cast<std::int32_t>(bytes));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, p.width, p.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(p.surface, buffer, 0, 0);
    wl_surface_damage(p.surface, 0, 0, p.width, p.height);
    wl_surface_commit(p.surface);
}

void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto& p = *static_cast<Probe*>(data);
    xdg_surface_ack_configure(surface, serial);
    draw(p);
}
const xdg_surface_listener xdgSurfaceListener = [] {
    xdg_surface_listener l{};
    l.configure = surfaceConfigure;
    return l;
}();

void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array*) {
    auto& p = *static_cast<Probe*>(data);
    if (width > 0 && height > 0) {
        p.width = width;
        p.height = height;
    }
}
void toplevelClose(void* data, xdg_toplevel*) {
    static_cast<Probe*>(data)->running = false;
}
// Bound at version 1: the later events never come.
const xdg_toplevel_listener toplevelListener = [] {
    xdg_toplevel_listener l{};
    l.configure = toplevelConfigure;
    l.close = toplevelClose;
    return l;
}();

void keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    close(fd);
}
void keyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
    note(*static_cast<Probe*>(data), "focus in");
}
void keyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    note(*static_cast<Probe*>(data), "focus out");
}
void requestLaunchToken(Probe& probe, std::uint32_t serial);

void key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t code,
         std::uint32_t state) {
    auto& probe = *static_cast<Probe*>(data);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        note(probe, "key " + std::to_string(code) + " down");
        if (probe.launcher) {
            requestLaunchToken(probe, serial);
        }
    }
}
void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t) {}
void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener keyboardListener = [] {
    wl_keyboard_listener l{};
    l.keymap = keymap;
    l.enter = keyboardEnter;
    l.leave = keyboardLeave;
    l.key = key;
    l.modifiers = modifiers;
    l.repeat_info = repeatInfo;
    return l;
}();

void pointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    auto& p = *static_cast<Probe*>(data);
    p.pointerX = wl_fixed_to_double(x);
    p.pointerY = wl_fixed_to_double(y);
}
void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto& p = *static_cast<Probe*>(data);
    p.pointerX = wl_fixed_to_double(x);
    p.pointerY = wl_fixed_to_double(y);
}
void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t state) {
    auto& p = *static_cast<Probe*>(data);
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        note(p, "click " + std::to_string(static_cast<int>(p.pointerX)) + " " +
                    std::to_string(static_cast<int>(p.pointerY)));
    }
}
void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The seat is bound at version 5 at most: axis_value120 (8) and later never come.
const wl_pointer_listener pointerListener = [] {
    wl_pointer_listener l{};
    l.enter = pointerEnter;
    l.leave = pointerLeave;
    l.motion = pointerMotion;
    l.button = pointerButton;
    l.axis = pointerAxis;
    l.frame = pointerFrame;
    l.axis_source = pointerAxisSource;
    l.axis_stop = pointerAxisStop;
    l.axis_discrete = pointerAxisDiscrete;
    return l;
}();

void capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto& p = *static_cast<Probe*>(data);
    // A virtual keyboard (wtype) is the seat's only one: the capability comes and goes with it.
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && p.keyboard == nullptr) {
        p.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(p.keyboard, &keyboardListener, &p);
    } else if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) == 0 && p.keyboard != nullptr) {
        wl_keyboard_destroy(p.keyboard);
        p.keyboard = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && p.pointer == nullptr) {
        p.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(p.pointer, &pointerListener, &p);
    } else if ((caps & WL_SEAT_CAPABILITY_POINTER) == 0 && p.pointer != nullptr) {
        wl_pointer_destroy(p.pointer);
        p.pointer = nullptr;
    }
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = [] {
    wl_seat_listener l{};
    l.capabilities = capabilities;
    l.name = seatName;
    return l;
}();

void tokenDone(void* data, xdg_activation_token_v1*, const char* token) {
    static_cast<Probe*>(data)->token = token;
}
const xdg_activation_token_v1_listener tokenListener = [] {
    xdg_activation_token_v1_listener l{};
    l.done = tokenDone;
    return l;
}();

void launchTokenDone(void* data, xdg_activation_token_v1* request, const char* token) {
    note(*static_cast<Probe*>(data), std::string("token ") + token);
    xdg_activation_token_v1_destroy(request);
}
const xdg_activation_token_v1_listener launchTokenListener = [] {
    xdg_activation_token_v1_listener l{};
    l.done = launchTokenDone;
    return l;
}();

// What a launcher sends when the user starts a program from it: the input event that asked for
// it and the launcher's own, focused surface. Compositors such as sway 1.10 let only such a
// token bring a window to the front.
void requestLaunchToken(Probe& probe, std::uint32_t serial) {
    if (probe.activation == nullptr) {
        note(probe, "no xdg-activation here");
        return;
    }
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(probe.activation);
    xdg_activation_token_v1_add_listener(request, &launchTokenListener, &probe);
    xdg_activation_token_v1_set_serial(request, serial, probe.seat);
    xdg_activation_token_v1_set_surface(request, probe.surface);
    xdg_activation_token_v1_set_app_id(request, "tastolino");
    xdg_activation_token_v1_commit(request);
}

int usage() {
    std::fputs("usage: tastolino-wayland-probe window LOG [TITLE [RRGGBB [fullscreen | launcher]]]"
               " | click X Y"
               " | kwin-click X Y | kwin-move X Y | kwin-key CODE | token\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string mode = argv[1];
    Probe p;
    p.display = wl_display_connect(nullptr);
    if (p.display == nullptr) {
        std::fputs("no Wayland compositor\n", stderr);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(p.display);
    wl_registry_add_listener(registry, &registryListener, &p);
    wl_display_roundtrip(p.display);

    if (mode == "click" && argc == 4) {
        if (p.pointers == nullptr) {
            std::fputs("no virtual pointers here\n", stderr);
            return 1;
        }
        zwlr_virtual_pointer_v1* pointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(p.pointers, p.seat);
        const auto x = static_cast<std::uint32_t>(std::atoi(argv[2]));
        const auto y = static_cast<std::uint32_t>(std::atoi(argv[3]));
        // In the layout's own units: one 1440 × 900 output at (0, 0).
        zwlr_virtual_pointer_v1_motion_absolute(pointer, 0, x, y, 1440, 900);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(p.display);
        usleep(50000);
        zwlr_virtual_pointer_v1_button(pointer, 1, BTN_LEFT, 1);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(p.display);
        usleep(30000);
        zwlr_virtual_pointer_v1_button(pointer, 2, BTN_LEFT, 0);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(p.display);
        usleep(50000);
        zwlr_virtual_pointer_v1_destroy(pointer);
        wl_display_roundtrip(p.display);
        wl_display_disconnect(p.display);
        return 0;
    }

    if (((mode == "kwin-click" || mode == "kwin-move") && argc == 4) ||
        (mode == "kwin-key" && argc == 3)) {
        if (p.fakeInput == nullptr) {
            std::fputs("no fake input here\n", stderr);
            return 1;
        }
        // KWin asks nothing of a program it trusts (KWIN_WAYLAND_NO_PERMISSION_CHECKS).
        org_kde_kwin_fake_input_authenticate(p.fakeInput, "tastolino-wayland-probe", "tests");
        if (mode == "kwin-move") {
            org_kde_kwin_fake_input_pointer_motion_absolute(p.fakeInput,
                                                            wl_fixed_from_int(std::atoi(argv[2])),
                                                            wl_fixed_from_int(std::atoi(argv[3])));
        } else if (mode == "kwin-click") {
            org_kde_kwin_fake_input_pointer_motion_absolute(p.fakeInput,
                                                            wl_fixed_from_int(std::atoi(argv[2])),
                                                            wl_fixed_from_int(std::atoi(argv[3])));
            wl_display_roundtrip(p.display);
            usleep(50000);
            org_kde_kwin_fake_input_button(p.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_display_roundtrip(p.display);
            usleep(30000);
            org_kde_kwin_fake_input_button(p.fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            const auto code = static_cast<std::uint32_t>(std::atoi(argv[2]));
            org_kde_kwin_fake_input_keyboard_key(p.fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            wl_display_roundtrip(p.display);
            usleep(20000);
            org_kde_kwin_fake_input_keyboard_key(p.fakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        wl_display_roundtrip(p.display);
        org_kde_kwin_fake_input_destroy(p.fakeInput);
        wl_display_disconnect(p.display);
        return 0;
    }

    if (mode == "token") {
        if (p.activation == nullptr) {
            std::fputs("no xdg-activation here\n", stderr);
            return 1;
        }
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(p.activation);
        xdg_activation_token_v1_add_listener(request, &tokenListener, &p);
        xdg_activation_token_v1_set_app_id(request, "tastolino");
        xdg_activation_token_v1_commit(request);
        while (p.token.empty() && wl_display_dispatch(p.display) >= 0) {
        }
        std::printf("%s\n", p.token.c_str());
        std::fflush(stdout);
        xdg_activation_token_v1_destroy(request);
        xdg_activation_v1_destroy(p.activation);
        wl_display_disconnect(p.display);
        return p.token.empty() ? 1 : 0;
    }

    if (mode == "window" && argc >= 3) {
        p.log = std::fopen(argv[2], "a");
        if (p.log == nullptr || p.compositor == nullptr || p.shm == nullptr ||
            p.wmBase == nullptr || p.seat == nullptr) {
            std::fputs("cannot open the log or the compositor lacks a global\n", stderr);
            return 1;
        }
        xdg_wm_base_add_listener(p.wmBase, &wmBaseListener, &p);
        wl_seat_add_listener(p.seat, &seatListener, &p);
        p.surface = wl_compositor_create_surface(p.compositor);
        p.xdgSurface = xdg_wm_base_get_xdg_surface(p.wmBase, p.surface);
        xdg_surface_add_listener(p.xdgSurface, &xdgSurfaceListener, &p);
        p.toplevel = xdg_surface_get_toplevel(p.xdgSurface);
        xdg_toplevel_add_listener(p.toplevel, &toplevelListener, &p);
        xdg_toplevel_set_title(p.toplevel, argc >= 4 ? argv[3] : "probe");
        if (argc >= 5) {
            p.colour = 0xff000000u | static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 16));
        }
        xdg_toplevel_set_app_id(p.toplevel, "tastolino-probe");
        if (argc >= 6 && std::string(argv[5]) == "fullscreen") {
            xdg_toplevel_set_fullscreen(p.toplevel, nullptr);
        }
        p.launcher = argc >= 6 && std::string(argv[5]) == "launcher";
        wl_surface_commit(p.surface);
        note(p, "started");
        while (p.running && wl_display_dispatch(p.display) >= 0) {
        }
        return 0;
    }
    return usage();
}
