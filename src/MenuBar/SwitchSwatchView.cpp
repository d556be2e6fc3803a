#include "MenuBar/SwitchSwatchView.h"

#include "UI/ContinuousCorners.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

SwitchSwatchView::SwitchSwatchView(QColor color, QWidget* parent)
    : QWidget(parent), color_(color) {}

bool SwitchSwatchView::prefersDarkForeground(const QColor& color) {
    if (!color.isValid()) {
        return false;
    }
    const QColor rgb = color.toRgb();
    const double brightness = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
    return brightness > darkForegroundThreshold;
}

QColor SwitchSwatchView::crossColor(const QColor& color) {
    return prefersDarkForeground(color) ? QColor::fromRgbF(0, 0, 0, 0.55f)
                                        : QColor::fromRgbF(1, 1, 1, 0.92f);
}

double SwitchSwatchView::contrastRatio(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = colour.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
               0.0722 * linear(rgb.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool SwitchSwatchView::needsEdge(const QColor& color, const QColor& background) {
    return contrastRatio(color, background) < minimumContrast;
}

QColor SwitchSwatchView::edgeFor(const QColor& color, const Palette& palette) {
    return needsEdge(color, palette.windowBackground) ? palette.separator : QColor();
}

void SwitchSwatchView::paint(QPainter& painter, const QRectF& frame, const QColor& color,
                             const QColor& edge, std::string_view symbol, double symbolPoints) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(frame, cornerRadius), color);
    if (edge.isValid()) {
        // One device pixel wide, whatever the pixel ratio.
        const double pixel = 1.0 / std::max(1.0, painter.device()->devicePixelRatioF());
        painter.setPen(QPen(edge, pixel));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousCorners::roundedRect(
            frame.adjusted(pixel / 2, pixel / 2, -pixel / 2, -pixel / 2),
            cornerRadius - pixel / 2));
    }
    const double plus = SymbolImage::boxSize(symbolPoints);
    SymbolImage::paint(painter, symbol,
                       QRectF(frame.center() - QPointF(plus / 2, plus / 2), QSizeF(plus, plus)),
                       crossColor(color), SymbolWeight::heavy);
    painter.restore();
}

void SwitchSwatchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), color_);
}
