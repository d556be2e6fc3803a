#pragma once

#include "Core/VisualizerTheme.h"

#include <QWidget>

class QPainter;
struct Palette;

// A strip of a theme's four colours on a rounded base, outlined in white with a glow in the
// theme's colour when selected, in the theme's border colour otherwise.
class VisualizerThemeSwatch : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 8.0;
    static constexpr double inset = 6.0;
    static constexpr double spacing = 3.0;
    static constexpr double colourCornerRadius = 3.0;
    static constexpr double glowRadius = 4.0;

    VisualizerThemeSwatch(VisualizerTheme theme, bool isSelected, QWidget* parent = nullptr);
    VisualizerTheme theme() const { return theme_; }
    bool isSelected() const { return isSelected_; }

    // Draws in `frame`; the glow of a selected swatch reaches `glowRadius` beyond it.
    static void paint(QPainter& painter, const QRectF& frame, VisualizerTheme theme,
                      bool isSelected, const Palette& palette);

    QSize sizeHint() const override { return {56, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VisualizerTheme theme_;
    bool isSelected_;
};
