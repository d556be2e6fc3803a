#pragma once

#include "Input/KeyEventConsumer.h"

class SoundEngine;
class TypingVisualizer;

// Where the key monitor's events go in the program: every key-down and key-up to the sound engine,
// right on the monitor's thread, and to the typing visualizer on the main thread.
class KeyEventRouter final : public KeyEventConsumer {
public:
    // Both must outlive the router.
    KeyEventRouter(SoundEngine& soundEngine, TypingVisualizer& visualizer);

    void play(std::uint16_t keyCode) override;
    void playRelease(std::uint16_t keyCode) override;
    void recordKeyDown(std::uint16_t keyCode) override;
    void recordKeyUp(std::uint16_t keyCode) override;

private:
    SoundEngine& soundEngine_;
    TypingVisualizer& visualizer_;
};
