#pragma once

#include "platform/permissions/InputAccess.h"
#include "platform/permissions/SystemInputAccess.h"

#include <optional>

// Input access as a picture needs it: one fixed answer, so the gallery shows each state and not
// this machine's; nothing is asked of the system. A grant started ends as `grantEnding` says.
class PictureInputAccess : public InputAccess {
public:
    explicit PictureInputAccess(bool isGranted = true) : granted(isGranted) {}

    bool granted;
    bool installedGrant = false;
    std::optional<Outcome> cannotStart;
    std::optional<Outcome> grantEnding;

    bool hasListenAccess() override { return granted; }
    std::optional<Outcome> grantCannotStart() override { return cannotStart; }
    // The command the program offers where its helpers are not the system's: the longest one.
    QString manualGrantCommand() override {
        return SystemInputAccess(std::filesystem::path("/nonexistent")).manualGrantCommand();
    }
    QString manualRevokeCommand() override {
        return SystemInputAccess(std::filesystem::path("/nonexistent")).manualRevokeCommand();
    }
    bool hasInstalledGrant() override { return installedGrant; }
    void requestAccess() override {
        if (grantEnding) {
            report(Request::grant, *grantEnding);
        }
    }
    void openSettingsPage() override {}
};
