#pragma once

#include "platform/permissions/InputAccess.h"

#include <QString>
#include <QTimer>

#include <optional>

// The grant itself cannot happen on a test machine: this stands in for the system's answer and
// counts what was asked of it.
class FakeInputAccess : public InputAccess {
public:
    FakeInputAccess() = default;
    explicit FakeInputAccess(bool isGranted) : granted(isGranted) {}

    bool granted = false;
    bool accessibilityTrusted = false;
    // This program's rule is in place.
    bool installedGrant = false;
    // Shown before the administrator prompt; empty when nothing needs confirming.
    QString toConfirm;
    QString manualCommand;
    QString manualRevoke;
    std::optional<Outcome> cannotStart;
    // What a started grant or revocation reports, `outcomeDelayMs` later from the event loop; a
    // completed revocation takes the access and the rule away first.
    std::optional<Outcome> grantOutcome;
    std::optional<Outcome> revokeOutcome;
    int outcomeDelayMs = 0;
    int queries = 0;
    int requests = 0;
    int revocations = 0;
    int pagesOpened = 0;

    bool hasListenAccess() override {
        ++queries;
        return granted;
    }
    QString grantToConfirm() override { return toConfirm; }
    std::optional<Outcome> grantCannotStart() override { return cannotStart; }
    QString manualGrantCommand() override { return manualCommand; }
    QString manualRevokeCommand() override { return manualRevoke; }
    void requestAccess() override {
        ++requests;
        if (grantOutcome) {
            QTimer::singleShot(outcomeDelayMs, [this] { report(Request::grant, *grantOutcome); });
        }
    }
    void revokeAccess() override {
        ++revocations;
        if (revokeOutcome) {
            QTimer::singleShot(outcomeDelayMs, [this] {
                if (revokeOutcome->kind == Outcome::Kind::completed) {
                    granted = false;
                    installedGrant = false;
                }
                report(Request::revoke, *revokeOutcome);
            });
        }
    }
    bool hasInstalledGrant() override { return installedGrant; }
    bool isAccessibilityTrusted() override { return accessibilityTrusted; }
    void openSettingsPage() override { ++pagesOpened; }
};
