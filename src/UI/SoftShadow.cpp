#include "UI/SoftShadow.h"

#include "UI/ImageScale.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SoftShadow {
namespace {

// One box blur of `radius` pixels along rows (or columns) of an alpha plane.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool horizontal) {
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    std::vector<float> line(static_cast<std::size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const auto at = [&](int l, int i) -> float& {
        return horizontal ? alpha[static_cast<std::size_t>(l * width + i)]
                          : alpha[static_cast<std::size_t>(i * width + l)];
    };
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = at(l, i);
        }
        const auto sample = [&](int i) {
            return i < 0 || i >= length ? 0.0f : line[static_cast<std::size_t>(i)];
        };
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i) {
            sum += sample(i);
        }
        for (int i = 0; i < length; ++i) {
            at(l, i) = sum * scale;
            sum += sample(i + radius + 1) - sample(i - radius);
        }
    }
}

} // namespace

void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
           double dx, double dy) {
    if (shape.isEmpty() || color.alpha() == 0) {
        return;
    }
    const double ratio = ImageScale::forPainter(painter);
    const QRectF bounds =
        shape.boundingRect().adjusted(-radius * 2, -radius * 2, radius * 2, radius * 2);
    const int width = static_cast<int>(std::ceil(bounds.width() * ratio));
    const int height = static_cast<int>(std::ceil(bounds.height() * ratio));
    if (width <= 0 || height <= 0) {
        return;
    }
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(ratio, ratio);
        maskPainter.translate(-bounds.topLeft());
        maskPainter.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            alpha[static_cast<std::size_t>(y * width + x)] = row[x] / 255.0f;
        }
    }
    // Three box blurs come close to a Gaussian; the radius is about two standard deviations.
    const double sigma = radius * ratio / 2.0;
    const int box = std::max(
        1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, box, true);
        boxBlur(alpha, width, height, box, false);
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float r = static_cast<float>(color.redF());
    const float g = static_cast<float>(color.greenF());
    const float b = static_cast<float>(color.blueF());
    const float a = static_cast<float>(color.alphaF());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float coverage =
                std::clamp(alpha[static_cast<std::size_t>(y * width + x)] * a, 0.0f, 1.0f);
            const auto channel = [coverage](float value) {
                return static_cast<int>(std::lround(value * coverage * 255.0f));
            };
            row[x] = qRgba(channel(r), channel(g), channel(b),
                           static_cast<int>(std::lround(coverage * 255.0f)));
        }
    }
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(bounds.topLeft() + QPointF(dx, dy), shadow);
}

} // namespace SoftShadow
