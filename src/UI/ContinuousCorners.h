#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded rectangles whose corners ease into the straight edges instead of meeting them with a
// circular arc's sudden bend, the smoother "continuous" corner look.
namespace ContinuousCorners {

// `radius` is the radius a circular corner would have; the curve starts about 1.28 times that
// far from the corner, bounded by half the shorter side.
QPainterPath roundedRect(const QRectF& rect, double radius);

// A bar with fully rounded ends.
QPainterPath capsule(const QRectF& rect);

} // namespace ContinuousCorners
