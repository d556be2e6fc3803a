#pragma once

#include <functional>

// Whether the program's login session is the one in front at its seat. The device manager gives
// the keyboards to whoever is in front, but a descriptor opened earlier keeps reading after a
// switch to another account: the readers of keyboard devices close theirs while the session is
// in the background and open them again when it comes back. Active until told otherwise (no
// login manager: as always). Thread-safe.
class SessionActivity {
public:
    static bool isActive();
    // Records the state; on a change, calls every subscriber's wake-up (on this thread).
    static void setActive(bool active);

    // Calls `wakeUp` whenever the state changes, until the subscription goes; its destruction
    // waits for a call in progress. `wakeUp` must return at once (write to an eventfd, say).
    class Subscription {
    public:
        explicit Subscription(std::function<void()> wakeUp);
        ~Subscription();
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        std::function<void()> wakeUp_;
    };
};
