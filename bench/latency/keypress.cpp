// Presses keys in an X server through XTest, as one long-lived client, so that every press costs
// the same. Reads one key code per line on stdin ("38" presses and releases the A key); prints,
// for each, the CLOCK_MONOTONIC time in nanoseconds just before the press was sent. A hold in
// milliseconds after the code ("38 150") keeps the key down that long and prints the time just
// before the release was sent as well, after the press's. Codes joined by "+" ("37+64+133+114")
// are a chord: pressed in order, the time printed is the last one's, then all are released.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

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
    const auto monotonic = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find('+') != std::string::npos) {
            std::vector<unsigned> chord;
            for (std::size_t at = 0; at < line.size();) {
                std::size_t used = 0;
                chord.push_back(static_cast<unsigned>(std::stoul(line.substr(at), &used)));
                at += used + 1;
            }
            for (std::size_t i = 0; i + 1 < chord.size(); ++i) {
                XTestFakeKeyEvent(display, chord[i], True, CurrentTime);
            }
            XSync(display, False);
            const long long pressed = monotonic();
            XTestFakeKeyEvent(display, chord.back(), True, CurrentTime);
            XFlush(display);
            std::printf("%lld\n", pressed);
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
                XTestFakeKeyEvent(display, *key, False, CurrentTime);
            }
            XSync(display, False);
            continue;
        }
        std::size_t end = 0;
        const auto keycode = static_cast<unsigned>(std::stoul(line, &end));
        const bool timedRelease = end < line.size();
        const int holdMs = timedRelease ? std::stoi(line.substr(end)) : 30;
        const long long pressed = monotonic();
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        XFlush(display);
        if (!timedRelease) {
            std::printf("%lld\n", pressed);
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        const long long released = monotonic();
        XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        XSync(display, False);
        if (timedRelease) {
            std::printf("%lld %lld\n", pressed, released);
            std::fflush(stdout);
        }
    }
    XCloseDisplay(display);
    return 0;
}
