#include "UI/FadedPainting.h"

#include "UI/ImageScale.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

void paintFaded(QWidget& widget, QPainter& painter, double opacity,
                const std::function<void(QPainter&)>& paint) {
    if (opacity >= 1.0) {
        paint(painter);
        return;
    }
    const double ratio = ImageScale::forPainter(painter);
    QImage layer((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        paint(layerPainter);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}
