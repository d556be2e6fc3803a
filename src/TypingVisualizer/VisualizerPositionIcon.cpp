#include "TypingVisualizer/VisualizerPositionIcon.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"

#include <QPainter>

VisualizerPositionIcon::VisualizerPositionIcon(VisualizerPosition position, QWidget* parent)
    : QWidget(parent), position_(position) {
    Palette::repaintOnChange(this);
}

QPointF VisualizerPositionIcon::dotPosition(VisualizerPosition position, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    switch (position) {
    case VisualizerPosition::followCursor:
        return {w / 2, h / 2};
    case VisualizerPosition::topLeft:
        return {dotInset, dotInset};
    case VisualizerPosition::topCenter:
        return {w / 2, dotInset};
    case VisualizerPosition::topRight:
        return {w - dotInset, dotInset};
    case VisualizerPosition::bottomLeft:
        return {dotInset, h - dotInset};
    case VisualizerPosition::bottomCenter:
        return {w / 2, h - dotInset};
    case VisualizerPosition::bottomRight:
        return {w - dotInset, h - dotInset};
    }
    return {w / 2, h / 2};
}

void VisualizerPositionIcon::paint(QPainter& painter, const QRectF& frame,
                                   VisualizerPosition position, const Palette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The screen's edge, one point wide, inside the frame.
    painter.setPen(QPen(withOpacity(palette.secondary, 0.55), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        ContinuousCorners::roundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    const QPointF centre = frame.topLeft() + dotPosition(position, frame.size());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(palette.secondary, 0.75));
    painter.drawEllipse(centre, dotDiameter / 2, dotDiameter / 2);
    painter.restore();
}

void VisualizerPositionIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), position_, Palette::current());
}
