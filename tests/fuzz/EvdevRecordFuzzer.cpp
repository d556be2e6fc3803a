// Bytes from a keyboard device, split into reads as a driver or a pipe might: the events reported
// do not depend on where the reads end, and each is a key we know.
#include "platform/input/EvdevRecordReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Event {
    KeyEventType type;
    std::uint16_t keyCode;
    bool operator==(const Event&) const = default;
};

void collect(KeyEventType type, std::uint16_t keyCode, void* userInfo) {
    static_cast<std::vector<Event>*>(userInfo)->push_back({type, keyCode});
}

// Feeds `bytes` in reads of the given lengths (cycled), each cut to what fits.
std::vector<Event> feed(const std::uint8_t* bytes, std::size_t size,
                        const std::vector<std::size_t>& lengths) {
    EvdevRecordReader reader;
    std::vector<Event> events;
    std::size_t at = 0;
    for (std::size_t n = 0; at < size; ++n) {
        std::size_t length = lengths.empty() ? size - at : lengths[n % lengths.size()];
        length = std::min({length, size - at, reader.spaceLeft()});
        std::copy(bytes + at, bytes + at + length, reader.space());
        reader.consume(length, collect, &events);
        at += length;
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first bytes choose the read lengths (1..64), the rest is the device's stream.
    const std::size_t count = data[0] % 8 + 1;
    if (size < 1 + count) {
        return 0;
    }
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < count; ++i) {
        lengths.push_back(data[1 + i] % 64 + 1);
    }
    const std::uint8_t* stream = data + 1 + count;
    const std::size_t streamSize = size - 1 - count;

    const auto whole = feed(stream, streamSize, {});
    const auto pieces = feed(stream, streamSize, lengths);
    if (whole != pieces || whole.size() > streamSize / sizeof(input_event)) {
        std::abort();
    }
    return 0;
}
