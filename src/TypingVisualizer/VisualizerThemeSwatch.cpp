#include "TypingVisualizer/VisualizerThemeSwatch.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"
#include "UI/SoftShadow.h"

#include <QPainter>

#include <algorithm>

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

    const auto& colours = theme.swatches();
    const std::array<QRectF, 4> cells = colourRects(frame);
    for (std::size_t i = 0; i < colours.size() && i < cells.size(); ++i) {
        painter.fillPath(ContinuousCorners::roundedRect(cells[i], colourCornerRadius),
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

std::array<QRectF, 4> VisualizerThemeSwatch::colourRects(const QRectF& frame) {
    constexpr double count = 4;
    const auto colourWidth = [&](double around, double between) {
        return (frame.width() - 2 * around - between * (count - 1)) / count;
    };
    double around = inset;
    double between = spacing;
    if (colourWidth(around, between) < minimumColourWidth) {
        around = compactInset;
        between = compactSpacing;
        if (colourWidth(around, between) < minimumColourWidth) {
            around = std::max(
                0.0, (frame.width() - between * (count - 1) - minimumColourWidth * count) / 2);
        }
    }
    const double width = std::max(0.0, colourWidth(around, between));
    const double height = std::max(0.0, frame.height() - 2 * std::min(around, inset));
    const double top = frame.center().y() - height / 2;
    std::array<QRectF, 4> cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = QRectF(frame.left() + around + static_cast<double>(i) * (width + between), top,
                          width, height);
    }
    return cells;
}

void VisualizerThemeSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), theme_, isSelected_, Palette::current());
}
