#pragma once

#include "Core/VirtualKeyCode.h"
#include "Input/KeyEventConsumer.h"
#include "Input/KeyRecordPoster.h"
#include "platform/input/KeyEventSource.h"
#include "platform/input/SystemKeyEventSource.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The program's only source of system-wide key presses. While started it listens on a thread of
// its own, "Zumvex.EventTap", and hands each key-down and key-up to the sound engine right there
// (a held key's repeats make no sound, and a key-up sounds only for a key seen going down) and
// each key-down, repeat and key-up to the typing visualizer on the main thread. It never changes,
// delays or swallows an event, and reads nothing from it but the key code and its direction.
//
// setMonitoringActive(), start() and stop() are called on the main thread only.
class KeyboardEventMonitor {
public:
    using AccessCheck = std::function<bool()>;
    using SourceFactory = std::function<std::shared_ptr<KeyEventSource>()>;

    // The program's monitor, wired to the sound engine and the typing visualizer; built and
    // owned by the application's services.
    static KeyboardEventMonitor& shared();

    // Create on the main thread. The consumer must outlive the monitor.
    // The access check runs in start(); the factory runs on the new thread, each time it starts.
    explicit KeyboardEventMonitor(
        KeyEventConsumer& consumer,
        AccessCheck hasListenAccess = SystemKeyEventSource::preflightListenEventAccess,
        SourceFactory openSource = SystemKeyEventSource::open);
    // Stops listening and waits for the thread to end.
    ~KeyboardEventMonitor();
    KeyboardEventMonitor(const KeyboardEventMonitor&) = delete;
    KeyboardEventMonitor& operator=(const KeyboardEventMonitor&) = delete;

    // Whether delivered events are acted on; takes effect from the very next event.
    void setMonitoringActive(bool active);
    // Whether key-downs and key-ups go to the main thread as well (while something shows them);
    // on by default. Sounds never depend on it. Takes effect from the very next event.
    void setDeliversKeyRecords(bool delivers);
    // Starts listening unless already listening or without access. First waits for a previous
    // thread to end.
    void start();
    // Ends listening and returns once the thread has ended; at once when not listening.
    void stop();

private:
    struct TapThread;

    bool isMonitoringActive();
    void runEventTap(const std::shared_ptr<TapThread>& thread);
    void waitForTapThreadToFinish();
    static void waitForThreadToFinish(const std::shared_ptr<TapThread>& thread);
    static void handleEvent(KeyEventType type, std::uint16_t keyCode, void* userInfo);
    // On the tap thread: notes the key down or up; whether it was down before.
    bool setHeld(std::uint16_t keyCode, bool down);

    std::shared_ptr<TapThread> tapThread;
    // The running thread's source, published once it is open; stop() wakes it.
    std::shared_ptr<KeyEventSource> runLoop;
    bool isRunning = false;
    std::mutex stateLock;
    bool monitoringActive = false;
    std::atomic<bool> deliversKeyRecords{true};
    // The keys the tap thread has seen go down and not yet up; its own, reset as it starts.
    std::bitset<VirtualKeyCode::tableSize> heldKeys;

    KeyEventConsumer& consumer;
    KeyRecordPoster keyRecords;
    AccessCheck hasListenAccess;
    SourceFactory openSource;
};
