#include "platform/hotkeys/EvdevHotkeyBackend.h"

#include <chrono>

namespace {

constexpr std::uint16_t command = 55, rightCommand = 54;
constexpr std::uint16_t option = 58, rightOption = 61;
constexpr std::uint16_t control = 59, rightControl = 62;

} // namespace

EvdevHotkeyBackend::EvdevHotkeyBackend(std::filesystem::path folder,
                                       EvdevKeyEventSource::DeviceProbe probe, QObject* parent)
    : HotkeyBackend(parent), folder_(std::move(folder)), probe_(probe) {}

EvdevHotkeyBackend::~EvdevHotkeyBackend() {
    stop();
}

bool EvdevHotkeyBackend::registerHotKey(std::uint32_t id, std::uint16_t virtualKeyCode) {
    {
        std::lock_guard lock(bindingsLock_);
        bindings_.push_back({id, virtualKeyCode});
    }
    start();
    return running_;
}

void EvdevHotkeyBackend::unregisterHotKey(std::uint32_t id) {
    bool empty = false;
    {
        std::lock_guard lock(bindingsLock_);
        std::erase_if(bindings_, [id](const Binding& binding) { return binding.id == id; });
        empty = bindings_.empty();
    }
    if (empty) {
        stop();
    }
}

void EvdevHotkeyBackend::start() {
    if (running_) {
        return;
    }
    try {
        source_ = std::make_shared<EvdevKeyEventSource>(folder_, probe_);
    } catch (const std::exception&) {
        return; // no wake-up descriptor: no hot keys, as when a grab is refused
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void EvdevHotkeyBackend::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    source_->wakeUp();
    thread_.join();
    source_.reset();
}

void EvdevHotkeyBackend::run() {
    while (running_) {
        source_->runOnce(std::chrono::milliseconds(250), &EvdevHotkeyBackend::handleEvent, this);
    }
}

void EvdevHotkeyBackend::handleEvent(KeyEventType type, std::uint16_t keyCode, void* userInfo) {
    static_cast<EvdevHotkeyBackend*>(userInfo)->handleEvent(type, keyCode);
}

void EvdevHotkeyBackend::handleEvent(KeyEventType type, std::uint16_t keyCode) {
    if (keyCode >= held_.size()) {
        return;
    }
    const bool down = type == KeyEventType::keyDown || type == KeyEventType::modifierDown;
    const bool wasHeld = held_[keyCode];
    held_[keyCode] = down;
    // A held key's repeats are not new presses.
    if (type != KeyEventType::keyDown || wasHeld) {
        return;
    }
    const bool chord = (held_[control] || held_[rightControl]) &&
                       (held_[option] || held_[rightOption]) &&
                       (held_[command] || held_[rightCommand]);
    if (!chord) {
        return;
    }
    std::lock_guard lock(bindingsLock_);
    for (const auto& binding : bindings_) {
        if (binding.keyCode == keyCode) {
            const std::uint32_t id = binding.id;
            QMetaObject::invokeMethod(
                this, [this, id] { emit hotKeyPressed(id); }, Qt::QueuedConnection);
        }
    }
}
