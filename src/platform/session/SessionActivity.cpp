#include "platform/session/SessionActivity.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> active{true};

struct Subscribers {
    std::mutex lock;
    std::vector<const std::function<void()>*> wakeUps;
};

Subscribers& subscribers() {
    static Subscribers instance;
    return instance;
}

} // namespace

bool SessionActivity::isActive() {
    return active.load(std::memory_order_acquire);
}

void SessionActivity::setActive(bool value) {
    auto& all = subscribers();
    // Under the lock, so that a subscription being ended is never woken after it is gone.
    const std::lock_guard guard(all.lock);
    if (active.exchange(value, std::memory_order_acq_rel) == value) {
        return;
    }
    for (const auto* wakeUp : all.wakeUps) {
        (*wakeUp)();
    }
}

SessionActivity::Subscription::Subscription(std::function<void()> wakeUp)
    : wakeUp_(std::move(wakeUp)) {
    auto& all = subscribers();
    const std::lock_guard guard(all.lock);
    all.wakeUps.push_back(&wakeUp_);
}

SessionActivity::Subscription::~Subscription() {
    auto& all = subscribers();
    const std::lock_guard guard(all.lock);
    all.wakeUps.erase(std::remove(all.wakeUps.begin(), all.wakeUps.end(), &wakeUp_),
                      all.wakeUps.end());
}
