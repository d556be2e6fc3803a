#pragma once

#include "Core/VisualizerTheme.h"

#include <QRectF>
#include <QWidget>

#include <array>

class QPainter;
struct Palette;

// A strip of a theme's four colours on a rounded base, outlined in white with a glow in the
// theme's colour when selected, in the theme's border colour otherwise.
//
// The colours sit 6 points in, 3 apart. A frame too small for that (the menu's 20 × 14 image
// would leave them no width at all) takes them 3 points in and 1 apart, and less inset still if
// need be, so that each colour stays at least 2 points wide.
class VisualizerThemeSwatch : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 8.0;
    static constexpr double inset = 6.0;
    static constexpr double spacing = 3.0;
    static constexpr double compactInset = 3.0;
    static constexpr double compactSpacing = 1.0;
    static constexpr double minimumColourWidth = 2.0;
    static constexpr double colourCornerRadius = 3.0;
    static constexpr double glowRadius = 4.0;

    VisualizerThemeSwatch(VisualizerTheme theme, bool isSelected, QWidget* parent = nullptr);
    VisualizerTheme theme() const { return theme_; }
    bool isSelected() const { return isSelected_; }

    // Draws in `frame`; the glow of a selected swatch reaches `glowRadius` beyond it.
    static void paint(QPainter& painter, const QRectF& frame, VisualizerTheme theme,
                      bool isSelected, const Palette& palette);

    QSize sizeHint() const override { return {56, 36}; }

    // Where each of the four colours is drawn in `frame`.
    static std::array<QRectF, 4> colourRects(const QRectF& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VisualizerTheme theme_;
    bool isSelected_;
};
