#include "App/KeyEventRouter.h"

#include "Sound/SoundEngine.h"
#include "TypingVisualizer/TypingVisualizer.h"

KeyEventRouter::KeyEventRouter(SoundEngine& soundEngine, TypingVisualizer& visualizer)
    : soundEngine_(soundEngine), visualizer_(visualizer) {}

void KeyEventRouter::play(std::uint16_t keyCode) {
    soundEngine_.play(keyCode);
}

void KeyEventRouter::playRelease(std::uint16_t keyCode) {
    soundEngine_.playRelease(keyCode);
}

void KeyEventRouter::recordKeyDown(std::uint16_t keyCode) {
    visualizer_.recordKeyDown(keyCode);
}

void KeyEventRouter::recordKeyUp(std::uint16_t keyCode) {
    visualizer_.recordKeyUp(keyCode);
}
