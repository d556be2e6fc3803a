#pragma once

#include "UI/SymbolImage.h"
#include "UI/TextStyles.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QWidget>

#include <string>
#include <string_view>

struct Palette;

// The colours the settings window's texts come in; resolved against the scheme in effect when
// drawn, so a scheme change recolours them.
enum class TextColor { primary, secondary, tertiary, orange, red, green };

QColor resolve(TextColor color, const Palette& palette);

// A plain text of the settings window in one of the program's text styles and colours. It keeps
// its colour when its row is disabled: dimming is the row's business. Wrapping texts take all the
// height they need at the width they get.
class SettingsText : public QLabel {
    Q_OBJECT

public:
    SettingsText(const QString& text, const QFont& font, TextColor color = TextColor::primary,
                 QWidget* parent = nullptr);
    SettingsText(const QString& text, TextStyle style, TextColor color = TextColor::primary,
                 QWidget* parent = nullptr);

    // A note: footnote style, wrapping onto as many lines as it needs.
    static SettingsText* note(const QString& text, TextColor color = TextColor::secondary);

    TextColor textColor() const { return color_; }
    void setTextColor(TextColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextColor color_;
};

// One symbol image by name, centred in a box of its own size, tinted when drawn.
class SettingsSymbol : public QWidget {
    Q_OBJECT

public:
    SettingsSymbol(std::string_view name, QSize box, double side, TextColor color,
                   SymbolWeight weight = SymbolWeight::regular, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double side_;
    TextColor color_;
    SymbolWeight weight_;
};

// The prominent button of a card: the label in white on an accent-coloured capsule, brighter
// under the pointer and darker while pressed.
class SettingsProminentButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsProminentButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

// A labelled toggle of a settings page, its label in the body style.
class QCheckBox;
QCheckBox* settingsToggle(const QString& text);

// A thin line across a card, between groups of its rows.
QWidget* settingsDivider();
