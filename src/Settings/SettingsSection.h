#pragma once

#include "UI/GlassCard.h"

#include <QString>
#include <QWidget>

#include <optional>

class SettingsText;

// A titled group of a settings page: the title in upper case, small and faint, over a glass card
// with the content. Without a title, only the card.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;

    SettingsSection(const std::optional<QString>& title, const GlassCard::ContentBuilder& content,
                    QWidget* parent = nullptr);

    // The title as drawn, or null without one.
    SettingsText* titleLabel() const { return title_; }
    GlassCard* card() const { return card_; }

private:
    SettingsText* title_ = nullptr;
    GlassCard* card_;
};
