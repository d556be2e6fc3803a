#pragma once

#include "platform/hotkeys/HotkeyBackend.h"
#include "platform/input/EvdevKeyEventSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Hot keys where no server hands them out (Wayland): a listen-only watcher on the keyboard
// devices, on a thread of its own, that recognises Control+Alt+Super+<key> itself. It never
// grabs, so the keys still reach the program in front. It runs while the program is paused.
class EvdevHotkeyBackend : public HotkeyBackend {
    Q_OBJECT

public:
    explicit EvdevHotkeyBackend(
        std::filesystem::path folder = EvdevKeyEventSource::defaultFolder,
        EvdevKeyEventSource::DeviceProbe probe = EvdevKeyEventSource::reportsLetterKeys,
        QObject* parent = nullptr);
    ~EvdevHotkeyBackend() override;

    bool registerHotKey(std::uint32_t id, std::uint16_t virtualKeyCode) override;
    void unregisterHotKey(std::uint32_t id) override;

private:
    struct Binding {
        std::uint32_t id;
        std::uint16_t keyCode;
    };

    void start();
    void stop();
    void run();
    static void handleEvent(KeyEventType type, std::uint16_t keyCode, void* userInfo);
    void handleEvent(KeyEventType type, std::uint16_t keyCode);

    std::filesystem::path folder_;
    EvdevKeyEventSource::DeviceProbe probe_;
    std::mutex bindingsLock_;
    std::vector<Binding> bindings_;
    std::shared_ptr<EvdevKeyEventSource> source_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    // Watcher thread only: which keys are held, by virtual key code.
    std::array<bool, 128> held_{};
};
