#pragma once

#include "platform/permissions/InputAccess.h"

#include <QString>

// The grant itself cannot happen on a test machine: this stands in for the system's answer and
// counts what was asked of it.
class FakeInputAccess : public InputAccess {
public:
    FakeInputAccess() = default;
    explicit FakeInputAccess(bool isGranted) : granted(isGranted) {}

    bool granted = false;
    bool accessibilityTrusted = false;
    // Shown before the administrator prompt; empty when nothing needs confirming.
    QString toConfirm;
    int queries = 0;
    int requests = 0;
    int revocations = 0;
    int pagesOpened = 0;

    bool hasListenAccess() override {
        ++queries;
        return granted;
    }
    QString grantToConfirm() override { return toConfirm; }
    void requestAccess() override { ++requests; }
    void revokeAccess() override { ++revocations; }
    bool isAccessibilityTrusted() override { return accessibilityTrusted; }
    void openSettingsPage() override { ++pagesOpened; }
};
