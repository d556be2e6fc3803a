#pragma once

#include "platform/permissions/InputAccess.h"

// Input access as a picture needs it: one fixed answer, so the gallery shows each state and not
// this machine's; nothing is asked of the system.
class PictureInputAccess : public InputAccess {
public:
    explicit PictureInputAccess(bool isGranted = true) : granted(isGranted) {}

    bool granted;

    bool hasListenAccess() override { return granted; }
    void requestAccess() override {}
    void openSettingsPage() override {}
};
