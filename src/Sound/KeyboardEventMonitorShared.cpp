#include "Sound/KeyboardEventMonitor.h"
#include "Sound/SoundEngine.h"
#include "TypingVisualizer/TypingVisualizer.h"

namespace {

// The program's consumers: the sound engine on the tap thread, the visualizer on the main thread.
class SharedKeyConsumers final : public KeyEventConsumer {
public:
    void play(std::uint16_t keyCode) override { SoundEngine::shared().play(keyCode); }
    void recordKeyDown(std::uint16_t keyCode) override {
        TypingVisualizer::shared().recordKeyDown(keyCode);
    }
    void recordKeyUp(std::uint16_t keyCode) override {
        TypingVisualizer::shared().recordKeyUp(keyCode);
    }
};

} // namespace

KeyboardEventMonitor& KeyboardEventMonitor::shared() {
    // The engine first, so that it outlives the monitor's thread at exit.
    SoundEngine::shared();
    static SharedKeyConsumers consumers;
    static KeyboardEventMonitor monitor(consumers);
    return monitor;
}
