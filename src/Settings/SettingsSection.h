#pragma once

#include "UI/GlassCard.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class SettingsText;

// A titled group of a settings page: the title in upper case, small and faint, over a glass card
// with the content. Without a title, only the card.
//
// A widget clips its children, the card's shadow among them: the section keeps room for the
// shadow around the card (outsets()), and the page lays it out that much larger than its place.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;

    SettingsSection(const std::optional<QString>& title, const GlassCard::ContentBuilder& content,
                    QWidget* parent = nullptr);

    // The room kept around the title and card for the card's shadow.
    QMargins outsets() const;

    // The title as drawn, or null without one.
    SettingsText* titleLabel() const { return title_; }
    GlassCard* card() const { return card_; }

private:
    SettingsText* title_ = nullptr;
    GlassCard* card_;
};
