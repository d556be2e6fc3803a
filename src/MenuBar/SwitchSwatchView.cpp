#include "MenuBar/SwitchSwatchView.h"

#include "UI/ContinuousCorners.h"
#include "UI/SymbolImage.h"

#include <QPainter>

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

void SwitchSwatchView::paint(QPainter& painter, const QRectF& frame, const QColor& color,
                             std::string_view symbol, double symbolPoints) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(frame, cornerRadius), color);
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
