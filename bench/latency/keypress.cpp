// Presses keys in an X server through XTest, as one long-lived client, so that every press costs
// the same. Reads one key code per line on stdin ("38" presses and releases the A key); prints,
// for each, the CLOCK_MONOTONIC time in nanoseconds just before the press was sent.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "keypress: no X display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "keypress: no XTest\n");
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto keycode = static_cast<unsigned>(std::stoul(line));
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        XFlush(display);
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
