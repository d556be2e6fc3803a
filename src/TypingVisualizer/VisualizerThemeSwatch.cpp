#include "TypingVisualizer/VisualizerThemeSwatch.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"
#include "UI/SoftShadow.h"

#include <QPainter>

VisualizerThemeSwatch::VisualizerThemeSwatch(VisualizerTheme theme, bool isSelected,
                                             QWidget* parent)
    : QWidget(parent), theme_(theme), isSelected_(isSelected) {
    Palette::repaintOnChange(this);
}

void VisualizerThemeSwatch::paint(QPainter& painter, const QRectF& frame, VisualizerTheme theme,
                                  bool isSelected, const Palette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath base = ContinuousCorners::roundedRect(frame, cornerRadius);
    if (isSelected) {
        SoftShadow::paint(painter, base, withOpacity(toQColor(theme.borderColor()), 0.35),
                          glowRadius);
    }
    painter.fillPath(base, palette.primaryAt(0.04));

    const QRectF strip = frame.adjusted(inset, inset, -inset, -inset);
    const auto& colours = theme.swatches();
    const double count = static_cast<double>(colours.size());
    const double width = (strip.width() - spacing * (count - 1)) / count;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const QRectF cell(strip.left() + static_cast<double>(i) * (width + spacing), strip.top(),
                          width, strip.height());
        painter.fillPath(ContinuousCorners::roundedRect(cell, colourCornerRadius),
                         toQColor(colours[i]));
    }

    // The border lies inside the base's edge.
    const QColor border = isSelected ? QColor::fromRgbF(1, 1, 1, 0.95f)
                                     : withOpacity(toQColor(theme.borderColor()), 0.75);
    const double line = isSelected ? 2.0 : 1.5;
    painter.setPen(QPen(border, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousCorners::roundedRect(
        frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), cornerRadius - line / 2));
    painter.restore();
}

void VisualizerThemeSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), theme_, isSelected_, Palette::current());
}
