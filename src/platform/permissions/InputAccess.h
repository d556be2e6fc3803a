#pragma once

#include <QString>

// The system's side of input access: whether this user may read key events of the session, and
// the ways to ask for it.
class InputAccess {
public:
    virtual ~InputAccess() = default;

    // True when key events can be read now; never prompts.
    virtual bool hasListenAccess() = 0;
    // What asking for access installs, to be shown to the user and confirmed before the
    // administrator prompt; empty when nothing needs showing (a helper that the system's package
    // installed does it: its polkit action names it, and the user cannot change it).
    virtual QString grantToConfirm() { return {}; }
    // Starts the system's grant (an administrator prompt); returns at once. The grant itself
    // arrives later and is picked up by hasListenAccess().
    virtual void requestAccess() = 0;
    // Takes the grant back (an administrator prompt); returns at once.
    virtual void revokeAccess() {}
    // Linux has no accessibility trust that could stand in for input access.
    virtual bool isAccessibilityTrusted() { return false; }
    // Opens the page that explains how input access is granted.
    virtual void openSettingsPage() = 0;
};
