#include "Input/KeyboardEventMonitor.h"

#include "Core/SharedInstance.h"
#include "platform/threads/CurrentThread.h"

#include <atomic>
#include <thread>

struct KeyboardEventMonitor::TapThread {
    // Turns true as the thread's very last use of anything shared with the monitor.
    std::atomic<bool> finished{false};
};

KeyboardEventMonitor& KeyboardEventMonitor::shared() {
    return SharedInstance<KeyboardEventMonitor>::get();
}

KeyboardEventMonitor::KeyboardEventMonitor(KeyEventConsumer& consumer_,
                                           AccessCheck hasListenAccess_, SourceFactory openSource_)
    : consumer(consumer_), keyRecords(consumer_), hasListenAccess(std::move(hasListenAccess_)),
      openSource(std::move(openSource_)) {}

KeyboardEventMonitor::~KeyboardEventMonitor() {
    stop();
    waitForTapThreadToFinish();
}

void KeyboardEventMonitor::setMonitoringActive(bool active) {
    std::lock_guard lock(stateLock);
    monitoringActive = active;
}

void KeyboardEventMonitor::setDeliversKeyRecords(bool delivers) {
    deliversKeyRecords.store(delivers, std::memory_order_relaxed);
}

bool KeyboardEventMonitor::isMonitoringActive() {
    std::lock_guard lock(stateLock);
    return monitoringActive;
}

void KeyboardEventMonitor::start() {
    {
        std::lock_guard lock(stateLock);
        if (isRunning) {
            return;
        }
    }
    // A thread that ended on its own (its source could not be opened) may still be finishing.
    waitForTapThreadToFinish();

    std::shared_ptr<TapThread> thread;
    {
        std::lock_guard lock(stateLock);
        if (isRunning || !hasListenAccess()) {
            return;
        }
        isRunning = true;
        thread = std::make_shared<TapThread>();
        tapThread = thread;
    }
    try {
        // The monitor outlives the thread: its destructor stops and waits.
        std::thread([this, thread] { runEventTap(thread); }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(stateLock);
        isRunning = false;
        tapThread.reset();
    }
}

void KeyboardEventMonitor::stop() {
    std::shared_ptr<TapThread> thread;
    std::shared_ptr<KeyEventSource> source;
    {
        std::lock_guard lock(stateLock);
        if (!isRunning) {
            return;
        }
        isRunning = false;
        thread = tapThread;
        source = runLoop;
    }
    if (source) {
        source->wakeUp();
    }
    waitForThreadToFinish(thread);
    std::lock_guard lock(stateLock);
    if (tapThread == thread) {
        tapThread.reset();
        runLoop.reset();
    }
}

void KeyboardEventMonitor::waitForTapThreadToFinish() {
    std::shared_ptr<TapThread> thread;
    {
        std::lock_guard lock(stateLock);
        thread = tapThread;
    }
    waitForThreadToFinish(thread);
}

void KeyboardEventMonitor::waitForThreadToFinish(const std::shared_ptr<TapThread>& thread) {
    if (thread) {
        thread->finished.wait(false);
    }
}

void KeyboardEventMonitor::runEventTap(const std::shared_ptr<TapThread>& thread) {
    CurrentThread::setName("Zumvex.EventTap");

    std::shared_ptr<KeyEventSource> source;
    try {
        source = openSource();
    } catch (...) {
        // Treated like a source that cannot be opened: the next start() tries again.
    }

    // Whatever was down when the last thread ended came up unseen.
    heldKeys.reset();
    if (source) {
        {
            // Published under the lock that stop() reads it under: a stop either comes before
            // (and this thread sees it below) or finds the source and wakes it. A wake-up is never
            // lost, so the passes wait for input without a timeout.
            std::lock_guard lock(stateLock);
            runLoop = source;
        }
        for (;;) {
            {
                std::lock_guard lock(stateLock);
                if (!isRunning) {
                    break;
                }
            }
            source->runOnce(KeyEventSource::noTimeout, &KeyboardEventMonitor::handleEvent, this);
        }
    }

    {
        std::lock_guard lock(stateLock);
        if (!source) {
            isRunning = false;
        }
        if (runLoop == source) {
            runLoop.reset();
        }
        // tapThread stays until a waiter has seen this thread finish: start() and the destructor
        // wait on it, and nothing of the monitor is touched after `finished`.
    }
    source.reset();
    thread->finished.store(true);
    thread->finished.notify_all();
}

bool KeyboardEventMonitor::setHeld(std::uint16_t keyCode, bool down) {
    if (keyCode >= heldKeys.size()) {
        // Beyond the key tables (no source reports such a code): every event counts.
        return !down;
    }
    const bool was = heldKeys[keyCode];
    heldKeys[keyCode] = down;
    return was;
}

void KeyboardEventMonitor::handleEvent(KeyEventType type, std::uint16_t keyCode, void* userInfo) {
    auto* monitor = static_cast<KeyboardEventMonitor*>(userInfo);
    if (!monitor || !monitor->isMonitoringActive()) {
        return;
    }
    // Without anything that shows keys, the main thread is not woken for them.
    const bool records = monitor->deliversKeyRecords.load(std::memory_order_relaxed);
    switch (type) {
    case KeyEventType::keyDown:
    case KeyEventType::keyRepeat:
        // A key that is down already repeats: it stays lit and makes no new sound.
        if (type == KeyEventType::keyDown && !monitor->setHeld(keyCode, true)) {
            monitor->consumer.play(keyCode);
        }
        if (records) {
            monitor->keyRecords.post(keyCode, true);
        }
        break;
    case KeyEventType::keyUp:
        // Only a key heard going down comes up with a sound: not one held since before the start.
        if (monitor->setHeld(keyCode, false)) {
            monitor->consumer.playRelease(keyCode);
        }
        if (records) {
            monitor->keyRecords.post(keyCode, false);
        }
        break;
    case KeyEventType::modifierDown:
    case KeyEventType::modifierUp:
        break;
    }
}
