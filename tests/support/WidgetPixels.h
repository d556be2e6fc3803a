#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <functional>

// Draws `widget` as the screen would, into an image of `scale` device pixels per point, over
// `background` (transparent by default).
inline QImage renderWidget(QWidget& widget, double scale = 1.0,
                           QColor background = Qt::transparent) {
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `paint` drawn into a `size` point image at `scale` over `background`.
inline QImage renderPainting(QSizeF size, double scale, QColor background,
                             const std::function<void(QPainter&)>& paint) {
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The colour of the pixel under `point` (in points).
inline QColor pixelAt(const QImage& image, QPointF point) {
    const double scale = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(point.x() * scale),
                            static_cast<int>(point.y() * scale));
}

// A left click at `point`: press and release, delivered as a window system would.
inline void click(QWidget& widget, QPointF point) {
    const QPointF global = widget.mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// `top` over `bottom`, both unpremultiplied; the result is opaque when `bottom` is.
inline QColor over(QColor top, QColor bottom) {
    const double a = top.alphaF();
    const double b = bottom.alphaF() * (1.0 - a);
    const double alpha = a + b;
    if (alpha <= 0.0) {
        return QColor(0, 0, 0, 0);
    }
    const auto channel = [&](double t, double u) {
        return (t * a + u * b) / alpha;
    };
    return QColor::fromRgbF(static_cast<float>(channel(top.redF(), bottom.redF())),
                            static_cast<float>(channel(top.greenF(), bottom.greenF())),
                            static_cast<float>(channel(top.blueF(), bottom.blueF())),
                            static_cast<float>(alpha));
}

// Whether two colours agree within `tolerance` in each 0...255 channel, alpha included.
inline bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}
