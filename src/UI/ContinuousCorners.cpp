#include "UI/ContinuousCorners.h"

#include <algorithm>

namespace ContinuousCorners {
namespace {

// How far along each edge the corner curve reaches, relative to a circular radius, and where the
// single cubic per corner puts its handles. The handle position keeps the curve's midpoint where a
// circular arc of the same radius would pass, so the corner looks as large as a circular one.
constexpr double extent = 1.28;
constexpr double handle = 0.277;

} // namespace

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.isEmpty()) {
        return path;
    }
    const double reach =
        std::clamp(radius * extent, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (reach <= 0.0) {
        path.addRect(rect);
        return path;
    }
    const double h = reach * handle;
    const double l = rect.left();
    const double r = rect.right();
    const double t = rect.top();
    const double b = rect.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - h, t, r, t + h, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - h, r - h, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + h, b, l, b - h, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + h, l + h, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace ContinuousCorners
