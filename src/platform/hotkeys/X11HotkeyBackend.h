#pragma once

#include "platform/hotkeys/HotkeyBackend.h"

#include <QSocketNotifier>

#include <cstdint>
#include <memory>
#include <vector>

// Hot keys on X11: XGrabKey on the root window, for every combination of Num Lock and Caps Lock,
// on a connection of the program's own that is read on the main thread.
class X11HotkeyBackend : public HotkeyBackend {
    Q_OBJECT

public:
    // Connects to $DISPLAY; isConnected() tells whether that worked.
    explicit X11HotkeyBackend(QObject* parent = nullptr);
    ~X11HotkeyBackend() override;

    bool isConnected() const { return display_ != nullptr; }

    bool registerHotKey(std::uint32_t id, std::uint16_t virtualKeyCode) override;
    void unregisterHotKey(std::uint32_t id) override;

private:
    struct Grab {
        std::uint32_t id;
        int keycode;
    };

    void readEvents();
    std::vector<unsigned int> lockCombinations() const;

    struct _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Grab> grabs_;
};
