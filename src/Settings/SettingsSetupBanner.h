#pragma once

#include "UI/GlassCard.h"

#include <QString>

class GrantProblemNote;
class PermissionManager;
class SettingsProminentButton;
class SettingsText;

// The card that asks for input access: what is missing, three numbered steps and the button that
// starts the grant. Follows the permission state while it is shown.
class SettingsSetupBanner : public GlassCard {
    Q_OBJECT

public:
    explicit SettingsSetupBanner(PermissionManager& permissions, QWidget* parent = nullptr);

    // One numbered step: the number on a small faint circle, beside the text.
    static QWidget* setupStep(int number, const QString& text);

    // The texts of the three steps, in order.
    static QStringList stepTexts();

    void refresh();

    SettingsProminentButton* grantButton() const;
    // Why the last grant could not start, under the button.
    GrantProblemNote* grantProblemNote() const;

private:
    PermissionManager& permissions_;
    SettingsText* accessibilityNote_;
};
