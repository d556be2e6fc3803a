#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class AppSettings;
class HotkeyBackend;
class SoundPackLibrary;

// The two fixed system-wide hot keys: Control+Alt+Super+E pauses or resumes, and
// Control+Alt+Super+Right selects the next sound profile (the built-in ones, then the user's sound
// packs). They act on the settings; the
// service coordinator does the rest. Main thread only.
class GlobalHotkeyManager : public QObject {
    Q_OBJECT

public:
    enum class Action : std::uint32_t { toggle = 1, nextProfile = 2 };

    struct HotKeyID {
        std::uint32_t signature = 0;
        std::uint32_t id = 0;
    };

    struct Registration {
        // Empty when the system refused the key; it then never fires.
        std::optional<std::uint32_t> hotKeyRef;
        HotKeyID id;
    };

    // The program's manager, on the session's hot key service (X11 grabs, or the keyboard
    // devices on Wayland); built and owned by the application's services.
    static GlobalHotkeyManager& shared();

    // `settings` and `soundPacks` must outlive the manager.
    GlobalHotkeyManager(std::unique_ptr<HotkeyBackend> backend, AppSettings& settings,
                        SoundPackLibrary* soundPacks = nullptr, QObject* parent = nullptr);
    ~GlobalHotkeyManager() override;

    // Registers both keys; does nothing when they are registered already. (`register` is a C++
    // keyword.)
    void register_();
    void unregister();

    bool isRegistered() const { return isRegistered_; }
    const std::vector<Registration>& registrations() const { return registrations_; }

    // Packs a string's UTF-16 code units into 32 bits, first unit highest: "ZMVX" -> 0x5A4D5658.
    static std::uint32_t fourCharCode(std::u16string_view text);
    static constexpr std::u16string_view signature = u"ZMVX";

private:
    void registerHotKey(Action action, std::uint16_t keyCode);
    void handleHotKey(std::uint32_t id);

    std::unique_ptr<HotkeyBackend> backend_;
    AppSettings& settings_;
    SoundPackLibrary* soundPacks_;
    QMetaObject::Connection eventHandlerRef_;
    std::vector<Registration> registrations_;
    bool isRegistered_ = false;
};
