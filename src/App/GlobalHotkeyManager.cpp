#include "App/GlobalHotkeyManager.h"

#include "Core/AppSettings.h"
#include "Core/SharedInstance.h"
#include "Core/VirtualKeyCode.h"
#include "Sound/SoundPackLibrary.h"
#include "platform/hotkeys/HotkeyBackend.h"

GlobalHotkeyManager& GlobalHotkeyManager::shared() {
    return SharedInstance<GlobalHotkeyManager>::get();
}

GlobalHotkeyManager::GlobalHotkeyManager(std::unique_ptr<HotkeyBackend> backend,
                                         AppSettings& settings, SoundPackLibrary* soundPacks,
                                         QObject* parent)
    : QObject(parent), backend_(std::move(backend)), settings_(settings), soundPacks_(soundPacks) {}

GlobalHotkeyManager::~GlobalHotkeyManager() {
    unregister();
}

std::uint32_t GlobalHotkeyManager::fourCharCode(std::u16string_view text) {
    std::uint32_t code = 0;
    for (const char16_t unit : text) {
        code = (code << 8) + unit;
    }
    return code;
}

void GlobalHotkeyManager::register_() {
    if (isRegistered_) {
        return;
    }
    // Presses arrive from the backend's event dispatch; the action runs in a task posted after it.
    eventHandlerRef_ =
        connect(backend_.get(), &HotkeyBackend::hotKeyPressed, this, [this](std::uint32_t id) {
            QMetaObject::invokeMethod(
                this, [this, id] { handleHotKey(id); }, Qt::QueuedConnection);
        });
    registerHotKey(Action::toggle, VirtualKeyCode::e);
    registerHotKey(Action::nextProfile, VirtualKeyCode::rightArrow);
    isRegistered_ = true;
}

void GlobalHotkeyManager::registerHotKey(Action action, std::uint16_t keyCode) {
    const HotKeyID id{fourCharCode(signature), static_cast<std::uint32_t>(action)};
    Registration registration{std::nullopt, id};
    if (backend_->registerHotKey(id.id, keyCode)) {
        registration.hotKeyRef = id.id;
    }
    registrations_.push_back(registration);
}

void GlobalHotkeyManager::unregister() {
    if (!isRegistered_) {
        return;
    }
    for (const auto& registration : registrations_) {
        if (registration.hotKeyRef) {
            backend_->unregisterHotKey(*registration.hotKeyRef);
        }
    }
    registrations_.clear();
    disconnect(eventHandlerRef_);
    isRegistered_ = false;
}

void GlobalHotkeyManager::handleHotKey(std::uint32_t id) {
    switch (static_cast<Action>(id)) {
    case Action::toggle:
        settings_.setIsEnabled(!settings_.isEnabled());
        break;
    case Action::nextProfile:
        settings_.cycleToNextProfile(soundPacks_ != nullptr ? soundPacks_->ids() : QStringList());
        break;
    default:
        break;
    }
}
