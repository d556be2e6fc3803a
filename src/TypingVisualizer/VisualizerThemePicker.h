#pragma once

#include "Core/VisualizerTheme.h"

#include <QWidget>

#include <optional>

class QPainter;

// Chooses the overlay's colour theme: a grid of five columns, 8 points apart, each cell a theme
// swatch over its name. A click writes the clicked theme, the selected one too. Disabled, the
// picker does not react, shows its names in the disabled colour and is drawn at 0.45 opacity.
//
// From the keyboard it is one Tab stop: the arrow keys move a ring within the grid, and Space or
// Return writes the ringed theme.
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
    // The cell the arrow keys have reached; Space or Return chooses it.
    VisualizerTheme keyboardCell() const { return keyboardCell_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionAssigned(VisualizerTheme theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    double cellHeight() const;
    void paintCells(QPainter& painter) const;
    void assign(VisualizerTheme theme);

    VisualizerTheme selection_;
    std::optional<VisualizerTheme> pressed_;
    VisualizerTheme keyboardCell_;
};
