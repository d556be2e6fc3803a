#pragma once

#include "Settings/SettingsTabContent.h"

#include <QString>

class GlassButton;
class GrantProblemNote;
class InstallRelocationCard;
class QCheckBox;
class SettingsProminentButton;
class SettingsSetupBanner;
class SettingsStatusRow;
class SettingsText;
class SettingsValueRow;
class SettingsView;

// The General page of the settings window: the master switch and the two feature switches,
// launch at login, the input access state, where the program is installed (with the offer to
// move it), the two hot keys and a note on privacy. Follows the settings, the access state and
// the view's launch-at-login message while it is shown.
class GeneralTab : public SettingsTabContent {
    Q_OBJECT

public:
    // Where the program runs from, as the page shows it.
    struct InstallFacts {
        bool isInApplications = false;
        bool isDevelopmentBuild = false;
        QString displayLabel;

        // Relocation is offered outside Applications, except for a developer's build.
        bool relocationOffered() const { return !isInApplications && !isDevelopmentBuild; }
        // The running copy's.
        static InstallFacts current();
    };

    static constexpr double unavailableOpacity = 0.45;

    explicit GeneralTab(SettingsView& view, QWidget* parent = nullptr);
    GeneralTab(SettingsView& view, InstallFacts install, QWidget* parent = nullptr);

    // What the Launch at Login toggle does when flipped to `enabled`: clears the message, changes
    // the login item, and stores what the desktop then has; a failure's reason becomes the
    // message under the toggle.
    void setLaunchAtLogin(bool enabled);

    const InstallFacts& install() const { return install_; }

    // Whether the hot keys need input access: on Wayland they are read from the keyboards
    // themselves (the default follows the session). Without access they are shown unavailable.
    void setHotkeysNeedInputAccess(bool need);
    bool hotkeysAvailable() const;

    // The parts, for those who look at the page.
    InstallRelocationCard* topRelocationCard() const { return topRelocationCard_; }
    SettingsSetupBanner* setupBanner() const { return setupBanner_; }
    QCheckBox* enabledToggle() const { return enabledToggle_; }
    SettingsText* explanation() const { return explanation_; }
    QCheckBox* soundToggle() const { return soundToggle_; }
    QCheckBox* visualizerToggle() const { return visualizerToggle_; }
    SettingsText* featureNote() const { return featureNote_; }
    QCheckBox* launchAtLoginToggle() const { return launchAtLoginToggle_; }
    SettingsText* launchAtLoginError() const { return launchAtLoginError_; }
    SettingsText* saveProblemNote() const { return saveProblemNote_; }
    SettingsStatusRow* accessRow() const { return accessRow_; }
    SettingsProminentButton* grantButton() const { return grantButton_; }
    GrantProblemNote* grantProblemNote() const { return grantProblemNote_; }
    GlassButton* revokeButton() const { return revokeButton_; }
    GrantProblemNote* revokeProblemNote() const { return revokeProblemNote_; }
    SettingsValueRow* folderRow() const { return folderRow_; }
    InstallRelocationCard* embeddedRelocationCard() const { return embeddedRelocationCard_; }
    SettingsText* installNote() const { return installNote_; }
    QWidget* hotkeyRows() const { return hotkeyRows_; }
    SettingsText* hotkeyNote() const { return hotkeyNote_; }

private:
    void refresh();

    SettingsView& view_;
    InstallFacts install_;
    InstallRelocationCard* topRelocationCard_ = nullptr;
    SettingsSetupBanner* setupBanner_ = nullptr;
    QCheckBox* enabledToggle_ = nullptr;
    SettingsText* explanation_ = nullptr;
    QCheckBox* soundToggle_ = nullptr;
    QCheckBox* visualizerToggle_ = nullptr;
    SettingsText* featureNote_ = nullptr;
    QCheckBox* launchAtLoginToggle_ = nullptr;
    SettingsText* launchAtLoginError_ = nullptr;
    SettingsText* saveProblemNote_ = nullptr;
    SettingsStatusRow* accessRow_ = nullptr;
    QWidget* grantLine_ = nullptr;
    SettingsProminentButton* grantButton_ = nullptr;
    GrantProblemNote* grantProblemNote_ = nullptr;
    QWidget* revokeLine_ = nullptr;
    GlassButton* revokeButton_ = nullptr;
    GrantProblemNote* revokeProblemNote_ = nullptr;
    SettingsValueRow* folderRow_ = nullptr;
    InstallRelocationCard* embeddedRelocationCard_ = nullptr;
    SettingsText* installNote_ = nullptr;
    QWidget* hotkeyRows_ = nullptr;
    SettingsText* hotkeyNote_ = nullptr;
    bool hotkeysNeedInputAccess_ = false;
};
