#pragma once

#include <cstdint>

// Where the key event monitor hands each key: the sound, synchronously on the monitor's own
// thread, and the visualizer's key-down and key-up records, posted to the main thread.
class KeyEventConsumer {
public:
    virtual ~KeyEventConsumer() = default;

    // On the monitor's thread, for every key that goes down (never for a held key's repeats), and
    // for its coming up again; must be safe to call from it and must not block.
    virtual void play(std::uint16_t keyCode) = 0;
    virtual void playRelease(std::uint16_t keyCode) = 0;
    // On the main thread.
    virtual void recordKeyDown(std::uint16_t keyCode) = 0;
    virtual void recordKeyUp(std::uint16_t keyCode) = 0;
};
