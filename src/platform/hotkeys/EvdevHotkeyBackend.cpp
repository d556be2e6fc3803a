#include "platform/hotkeys/EvdevHotkeyBackend.h"

#include "platform/input/VirtualKeyCodes.h"

#include <linux/input-event-codes.h>

#include <chrono>

namespace {

// The chord's keys in the program's numbering, through the same table that key capture uses.
std::uint16_t virtualKey(std::uint16_t kernelKeyCode) {
    return VirtualKeyCodes::fromLinuxKeyCode(kernelKeyCode).value_or(0xFFFF);
}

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
        // stop() wakes the source after clearing `running_`, and a wake-up is never lost.
        source_->runOnce(KeyEventSource::noTimeout, &EvdevHotkeyBackend::handleEvent, this);
    }
}

void EvdevHotkeyBackend::handleEvent(KeyEventType type, std::uint16_t keyCode, void* userInfo) {
    static_cast<EvdevHotkeyBackend*>(userInfo)->handleEvent(type, keyCode);
}

void EvdevHotkeyBackend::handleEvent(KeyEventType type, std::uint16_t keyCode) {
    if (keyCode >= held_.size()) {
        return;
    }
    const bool down = type == KeyEventType::keyDown || type == KeyEventType::keyRepeat ||
                      type == KeyEventType::modifierDown;
    const bool wasHeld = held_[keyCode];
    held_[keyCode] = down;
    // A held key's repeats are not new presses.
    if (type != KeyEventType::keyDown || wasHeld) {
        return;
    }
    static const std::uint16_t control = virtualKey(KEY_LEFTCTRL);
    static const std::uint16_t rightControl = virtualKey(KEY_RIGHTCTRL);
    static const std::uint16_t alt = virtualKey(KEY_LEFTALT);
    static const std::uint16_t rightAlt = virtualKey(KEY_RIGHTALT);
    static const std::uint16_t super = virtualKey(KEY_LEFTMETA);
    static const std::uint16_t rightSuper = virtualKey(KEY_RIGHTMETA);
    const auto held = [this](std::uint16_t code) {
        return code < held_.size() && held_[code];
    };
    const bool chord = (held(control) || held(rightControl)) && (held(alt) || held(rightAlt)) &&
                       (held(super) || held(rightSuper));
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
