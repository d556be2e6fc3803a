#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;
struct Palette;

// The glass that cards and the tab bar are drawn in: a translucent rounded surface with a 1 px
// edge, on the window's plain background. The interactive variant brightens under the pointer
// and while pressed.
namespace ZumvexGlass {

struct Material {
    enum class Variant { regular, interactive };
    Variant variant = Variant::regular;
};

// What the pointer is doing to an interactive surface.
struct Interaction {
    bool hovered = false;
    bool pressed = false;
};

constexpr double cardCornerRadius = 10.0;

// Regular glass, shared by every card.
const Material& cardStyle();
// Regular glass made interactive.
const Material& interactiveStyle();
// A rounded rectangle of radius 10 with continuous corners.
QPainterPath cardShape(const QRectF& rect);

// The outline of a surface in a rectangle: cardShape, or ContinuousCorners::capsule.
using Shape = QPainterPath (*)(const QRectF&);

// Fills `shape` in `rect` with `material` and strokes a 1 px edge just inside it.
void paint(QPainter& painter, const QRectF& rect, Shape shape, const Material& material,
           const Palette& palette, Interaction interaction = {});

} // namespace ZumvexGlass
