#pragma once

#include "Permissions/PermissionOnboardingView.h"

#include <QWidget>

// The first-run window, "Welcome to Tastolino": the onboarding content, 480 points wide and as
// tall as the content, centred on the primary screen when it opens, and growing or shrinking
// about its centre when the content changes. It closes itself when the
// content completes the onboarding; the completion is stored by then.
class PermissionOnboardingWindow : public QWidget {
    Q_OBJECT

public:
    // With the program's settings and permission state.
    explicit PermissionOnboardingWindow(QWidget* parent = nullptr);
    PermissionOnboardingWindow(PermissionManager& permissions, AppSettings& settings,
                               PermissionOnboardingView::Environment environment,
                               QWidget* parent = nullptr);

    PermissionOnboardingView& view() const { return *view_; }

    // No tray was found on this desktop (after waiting for one at start-up).
    void setTrayMissing(bool missing) { view_->setTrayMissing(missing); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToContent();
    void centreOnPrimaryScreen();

    PermissionOnboardingView* view_;
};
