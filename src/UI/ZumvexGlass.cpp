#include "UI/ZumvexGlass.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"

#include <QPainter>

namespace ZumvexGlass {

const Material& cardStyle() {
    static const Material regular{Material::Variant::regular};
    return regular;
}

const Material& interactiveStyle() {
    static const Material interactive{Material::Variant::interactive};
    return interactive;
}

QPainterPath cardShape(const QRectF& rect) {
    return ContinuousCorners::roundedRect(rect, cardCornerRadius);
}

void paint(QPainter& painter, const QRectF& rect, Shape shape, const Material& material,
           const Palette& palette, Interaction interaction) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette.glassFill;
    if (material.variant == Material::Variant::interactive) {
        // Raised above the glass it sits on, a little more under the pointer, most when pressed.
        double alpha = palette.isDark ? 0.16 : 0.85;
        if (interaction.pressed) {
            alpha += palette.isDark ? 0.10 : 0.15;
        } else if (interaction.hovered) {
            alpha += palette.isDark ? 0.05 : 0.10;
        }
        fill = QColor::fromRgbF(1, 1, 1, static_cast<float>(std::min(alpha, 1.0)));
    }
    painter.fillPath(shape(rect), fill);
    // The edge lies inside the outline: the same shape half a point in, one point wide.
    painter.setPen(QPen(palette.glassHairline, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    painter.restore();
}

} // namespace ZumvexGlass
