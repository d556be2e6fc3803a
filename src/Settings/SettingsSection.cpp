#include "Settings/SettingsSection.h"

#include "Settings/SettingsText.h"
#include "UI/TextStyles.h"

#include <QVBoxLayout>

SettingsSection::SettingsSection(const std::optional<QString>& title,
                                 const GlassCard::ContentBuilder& content, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    if (title) {
        QFont font = TextStyles::font(TextStyle::footnote);
        font.setWeight(QFont::DemiBold);
        title_ = new SettingsText(title->toUpper(), font, TextColor::tertiary);
        column->addWidget(title_);
    }
    card_ = new GlassCard(content, this);
    column->addWidget(card_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}
