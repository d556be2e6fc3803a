#pragma once

#include "UI/GlassCard.h"

#include <QString>

// The top of the General page: the program's icon, its name and its version, on a glass card.
class SettingsAppHeader : public GlassCard {
    Q_OBJECT

public:
    static constexpr int iconSize = 48;

    explicit SettingsAppHeader(QWidget* parent = nullptr);

    // "Version " and the program's version.
    static QString versionText();
    // "Version " and `shortVersion`; "1.0.0" stands in for a missing one.
    static QString versionText(const QString& shortVersion);
};
