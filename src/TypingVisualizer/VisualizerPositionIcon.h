#pragma once

#include "Core/VisualizerPosition.h"

#include <QWidget>

class QPainter;
struct Palette;

// A miniature screen with a dot where the overlay goes, drawn in whatever frame it is given.
class VisualizerPositionIcon : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 3.0;
    static constexpr double dotDiameter = 4.0;
    // How far the dot's centre stays from the edges it is near.
    static constexpr double dotInset = 5.0;

    explicit VisualizerPositionIcon(VisualizerPosition position, QWidget* parent = nullptr);
    VisualizerPosition position() const { return position_; }

    // The dot's centre in a frame of `size`, from its top-left corner, y downward.
    static QPointF dotPosition(VisualizerPosition position, QSizeF size);
    static void paint(QPainter& painter, const QRectF& frame, VisualizerPosition position,
                      const Palette& palette);

    QSize sizeHint() const override { return {28, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VisualizerPosition position_;
};
