#pragma once

#include "Input/KeyEventConsumer.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Records what the key event monitor hands over, and on which thread.
class RecordingConsumer final : public KeyEventConsumer {
public:
    void play(std::uint16_t keyCode) override {
        std::lock_guard lock(mutex);
        played.push_back(keyCode);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            playedOnMainThread = true;
        }
    }
    void playRelease(std::uint16_t keyCode) override {
        std::lock_guard lock(mutex);
        released.push_back(keyCode);
    }
    void recordKeyDown(std::uint16_t keyCode) override {
        checkMainThread();
        keyDowns.push_back(keyCode);
    }
    void recordKeyUp(std::uint16_t keyCode) override {
        checkMainThread();
        keyUps.push_back(keyCode);
    }

    std::vector<std::uint16_t> playedKeys() {
        std::lock_guard lock(mutex);
        return played;
    }
    std::vector<std::uint16_t> releasedKeys() {
        std::lock_guard lock(mutex);
        return released;
    }

    // Main thread only, like the visualizer's own calls.
    std::vector<std::uint16_t> keyDowns;
    std::vector<std::uint16_t> keyUps;
    std::atomic<bool> playedOnMainThread{false};
    bool recordedOffMainThread = false;

private:
    void checkMainThread() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            recordedOffMainThread = true;
        }
    }

    std::mutex mutex;
    std::vector<std::uint16_t> played;
    std::vector<std::uint16_t> released;
};

// Runs the main thread's event loop until `done` holds or `limit` has passed.
inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Lets everything already posted to the main thread run.
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(150)) {
    processEventsUntil([] { return false; }, time);
}
