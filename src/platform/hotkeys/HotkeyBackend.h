#pragma once

#include <QObject>

#include <cstdint>

// A system-wide hot key service: a key combination of Control, Alt and Super plus one key,
// pressed in any program, reported on the main thread by the identifier it was registered with.
class HotkeyBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~HotkeyBackend() override = default;

    // Registers Control+Alt+Super+<key> under `id`; false when the system refused it (another
    // program holds the combination, or the key has no counterpart). Never fatal.
    virtual bool registerHotKey(std::uint32_t id, std::uint16_t virtualKeyCode) = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;

signals:
    void hotKeyPressed(std::uint32_t id);
};
