#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace SoftShadow {

// Paints the blurred silhouette of `shape`, moved by (`dx`, `dy`), in `color`: a shadow or a glow
// whose edge fades over about `radius` points. Drawn at the painter's pixel ratio.
void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
           double dx = 0.0, double dy = 0.0);

} // namespace SoftShadow
