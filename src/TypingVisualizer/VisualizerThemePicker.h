#pragma once

#include "Core/VisualizerTheme.h"

#include <QWidget>

#include <optional>

class QPainter;

// Chooses the overlay's colour theme: a grid of five columns, 8 points apart, each cell a theme
// swatch over its name. A click writes the clicked theme, the selected one too. Disabled, the
// picker does not react, shows its names in the disabled colour and is drawn at 0.45 opacity.
class VisualizerThemePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr double spacing = 8.0;
    static constexpr double swatchHeight = 36.0;
    static constexpr double stackSpacing = 6.0;
    static constexpr double titlePoints = 10.0;
    static constexpr double minimumTitleScale = 0.8;
    static constexpr double disabledOpacity = 0.45;
    static constexpr double minimumColumnWidth = 10.0;

    VisualizerThemePicker(VisualizerTheme selection, bool isEnabled, QWidget* parent = nullptr);

    VisualizerTheme selection() const { return selection_; }
    void setSelection(VisualizerTheme theme);

    // A theme's whole cell (swatch and name): where it takes clicks.
    QRectF cellRect(VisualizerTheme theme) const;
    QRectF swatchRect(VisualizerTheme theme) const;
    std::optional<VisualizerTheme> themeAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionAssigned(VisualizerTheme theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double cellHeight() const;
    void paintCells(QPainter& painter) const;

    VisualizerTheme selection_;
    std::optional<VisualizerTheme> pressed_;
};
