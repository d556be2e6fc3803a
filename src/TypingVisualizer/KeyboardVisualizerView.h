#pragma once

#include "Core/VisualizerTheme.h"
#include "TypingVisualizer/KeyCodeSet.h"

#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QVariantAnimation;

// The drawn keyboard: the layout's rows of key caps with their labels on a two-layer rounded
// case with a soft shadow. Keys in the pressed set take the theme's accent, easing in and out.
//
// The widget is the keyboard plus `shadowMargin` on every side for the case's shadow; the
// keyboard is centred in whatever size the widget is given.
class KeyboardVisualizerView : public QWidget {
    Q_OBJECT

public:
    KeyboardVisualizerView(KeyCodeSet pressedKeyCodes, VisualizerTheme theme,
                           double keyCornerRadius, double frameCornerRadius,
                           QWidget* parent = nullptr);
    ~KeyboardVisualizerView() override;

    // Room around the case for its shadow (16 blur, 8 down) to fade out in.
    static constexpr double shadowMargin = 28.0;
    static constexpr double pressAnimationSeconds = 0.08;

    void setPressedKeyCodes(const KeyCodeSet& pressedKeyCodes);
    void setTheme(VisualizerTheme theme);
    const KeyCodeSet& pressedKeyCodes() const { return pressedKeyCodes_; }
    VisualizerTheme theme() const { return theme_; }
    double keyCornerRadius() const { return keyCornerRadius_; }
    double frameCornerRadius() const { return frameCornerRadius_; }

    // The case with everything on it: the rows plus plate and case padding.
    static QSizeF keyboardSize();
    // Where the case is drawn in this widget, and its outline.
    QRectF keyboardRect() const;
    QPainterPath keyboardShape() const;
    // Where the cap of the key with this code is drawn; none if the layout has no such key.
    std::optional<QRectF> keyRect(std::uint16_t keyCode) const;
    bool isKeyPressed(std::uint16_t keyCode) const;
    // True while some key cap is still easing between its two looks.
    bool isAnimating() const;

    // The label's size in pixels: 0.52 of the key's width for one character (at most 11), 0.28
    // for more (at most 8.5), but never below `smallestLabel`, under which it does not read at
    // 1× (a narrower label still shrinks to fit its cap).
    static double labelFontSize(const QString& label, double keyWidth);
    static constexpr double smallestLabel = 7.0;
    // The label of a cap that is not pressed: the keyboard's text grey, lightened as far as it
    // takes to stand out from the cap by `labelContrast` (the contrast of legible text).
    static Color labelColor();
    static constexpr double labelContrast = 4.5;
    // The contrast ratio of two opaque colours, 1 to 21, from their relative luminance.
    static double contrastRatio(const Color& a, const Color& b);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct KeyCap {
        std::uint16_t keyCode = 0;
        QRectF rect; // relative to the case's top-left corner
        QString label;
        bool pressed = false;
        double progress = 0.0; // 0 unpressed look, 1 pressed look
        QVariantAnimation* animation = nullptr;
    };

    void buildKeyCaps();
    void applyPressedState(KeyCap& cap, bool pressed);
    void updateKeyCap(const KeyCap& cap);
    QRectF capRect(const KeyCap& cap) const;
    void paintKeyCap(QPainter& painter, const KeyCap& cap) const;
    const QPixmap& background(double devicePixelRatio);

    KeyCodeSet pressedKeyCodes_;
    VisualizerTheme theme_;
    double keyCornerRadius_;
    double frameCornerRadius_;
    std::vector<KeyCap> keyCaps_;
    QPixmap background_; // shadow, case and plate; depends only on size and pixel ratio
};
