// The floor of key-to-ear latency: on each raw key press and release seen through XInput2, writes
// a short click straight into PulseAudio through a stream with a 64-frame buffer. Nothing to mix,
// nothing queued ahead: what is left is the X server, the event delivery and the sound server.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main() {
    constexpr std::uint32_t rate = 48000;
    const pa_sample_spec format{PA_SAMPLE_S16LE, rate, 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = 64 * 4;
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "latency floor", PA_STREAM_PLAYBACK, nullptr,
                                      "click", &format, nullptr, &attributes, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "floor: %s\n", pa_strerror(error));
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    int opcode = 0, event = 0;
    if (display == nullptr ||
        !XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        std::fprintf(stderr, "floor: no X display with XInput\n");
        return 1;
    }
    unsigned char maskBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(maskBits, XI_RawKeyPress);
    XISetMask(maskBits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof maskBits, maskBits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
    std::printf("ready\n");
    std::fflush(stdout);

    // 10 ms of a loud square wave.
    std::vector<std::int16_t> click(480 * 2);
    for (std::size_t i = 0; i < click.size(); ++i) {
        click[i] = (i / 2 / 24) % 2 ? 16000 : -16000;
    }
    while (true) {
        XEvent xevent;
        XNextEvent(display, &xevent);
        if (xevent.xcookie.type == GenericEvent && xevent.xcookie.extension == opcode &&
            XGetEventData(display, &xevent.xcookie)) {
            if (xevent.xcookie.evtype == XI_RawKeyPress ||
                xevent.xcookie.evtype == XI_RawKeyRelease) {
                pa_simple_write(stream, click.data(), click.size() * sizeof(std::int16_t), &error);
            }
            XFreeEventData(display, &xevent.xcookie);
        }
    }
}
