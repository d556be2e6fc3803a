#pragma once

#include "platform/permissions/InputAccess.h"

// Input access on Linux: a keyboard event device under /dev/input that this user can read, or an
// X11 session (whose server hands out key events without asking). Asking for access runs the
// shipped helper through pkexec; it installs a udev rule that gives the user at the seat read
// access to keyboard devices.
class SystemInputAccess : public InputAccess {
public:
    bool hasListenAccess() override;
    void requestAccess() override;
    void openSettingsPage() override;
};
