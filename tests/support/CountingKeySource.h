#pragma once

#include "support/FakeKeyboardFolder.h"

#include "platform/input/EvdevKeyEventSource.h"

#include <atomic>
#include <filesystem>

// The real evdev source over a folder of pipes, counting how many are open at once and noting
// when two ever were.
class CountingKeySource final : public KeyEventSource {
public:
    CountingKeySource(const std::filesystem::path& folder, std::atomic<int>& aliveCount,
                      std::atomic<bool>* overlapped = nullptr)
        : inner(folder, &FakeKeyboardFolder::isKeyboard), alive(aliveCount) {
        if (alive.fetch_add(1) != 0 && overlapped != nullptr) {
            *overlapped = true;
        }
    }
    ~CountingKeySource() override { alive.fetch_sub(1); }

    void runOnce(std::chrono::milliseconds timeout, KeyEventCallback callback,
                 void* userInfo) override {
        inner.runOnce(timeout, callback, userInfo);
    }
    void wakeUp() override { inner.wakeUp(); }

private:
    EvdevKeyEventSource inner;
    std::atomic<int>& alive;
};
