#pragma once

#include "Core/SettingsTab.h"
#include "TypingVisualizer/KeyCodeSet.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <set>

class AppSettings;
class GeneralTab;
class PermissionManager;
class QStackedWidget;
class SettingsGlassTabBar;
class SoundPackLibrary;
class SoundTab;
class VisualizerTab;

// The content of the settings window: the glass tab bar and, below it, the selected tab's page.
// It keeps itself current: the permission and the login item are read again when it is shown
// and whenever the program becomes active while it is shown, and a tab asked for through
// `requestedSettingsTab` is taken over at once. Main thread only.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{480, 520};

    // The program's settings, permission manager and sound packs.
    explicit SettingsView(QWidget* parent = nullptr);
    // Without `soundPacks` the Sound page lists the built-in profiles only.
    SettingsView(AppSettings& settings, PermissionManager& permissions,
                 SoundPackLibrary* soundPacks = nullptr, QWidget* parent = nullptr);
    ~SettingsView() override;

    AppSettings& settings() const { return settings_; }
    PermissionManager& permissions() const { return permissions_; }
    SoundPackLibrary* soundPacks() const { return soundPacks_; }

    SettingsTab selectedTab() const { return selectedTab_; }

    // The message of a failed launch-at-login change, shown until the next attempt.
    const std::optional<QString>& launchAtLoginError() const { return launchAtLoginError_; }
    void setLaunchAtLoginError(std::optional<QString> message);

    // The keys held in the Visualizer page's preview box, and whether that box has the focus.
    const KeyCodeSet& previewPressedKeyCodes() const { return previewPressedKeyCodes_; }
    void insertPreviewKeyCode(std::uint16_t keyCode);
    void removePreviewKeyCode(std::uint16_t keyCode);
    bool previewCaptureFocused() const { return previewCaptureFocused_; }
    void setPreviewCaptureFocused(bool focused);

    // Access and sound on: the volume and spatial audio controls take input.
    bool soundControlsEnabled() const;

    // The tabs that carry an attention dot now.
    std::set<SettingsTab> tabBadgeTabs() const;
    // General while the program should move (outside Applications and not a developer's build)
    // or access is missing; Sound and Visualizer while access is missing.
    static std::set<SettingsTab> tabBadgeTabs(bool hasAccess, bool needsRelocation);

    // Takes over a tab asked for through the settings, without animation, and clears the request.
    void applyRequestedSettingsTab();

    // What the program becoming active does while the view is shown: the permission and the
    // login item are read again.
    void applicationDidBecomeActive();

    SettingsGlassTabBar* tabBar() const { return tabBar_; }
    // The page of the selected tab.
    QWidget* tabContent() const;
    GeneralTab* generalTab() const { return generalTab_; }
    SoundTab* soundTab() const { return soundTab_; }
    VisualizerTab* visualizerTab() const { return visualizerTab_; }

signals:
    // The settings, the permission or the view's own state changed: pages bring themselves up to
    // date.
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshAccessAndLoginItem();
    void select(SettingsTab tab);
    void redraw();
    void applySchemePalette();

    AppSettings& settings_;
    PermissionManager& permissions_;
    SoundPackLibrary* soundPacks_;
    SettingsTab selectedTab_ = SettingsTab::general;
    std::optional<QString> launchAtLoginError_;
    KeyCodeSet previewPressedKeyCodes_;
    bool previewCaptureFocused_ = false;

    SettingsGlassTabBar* tabBar_;
    QStackedWidget* pages_;
    GeneralTab* generalTab_;
    SoundTab* soundTab_;
    VisualizerTab* visualizerTab_;
};
