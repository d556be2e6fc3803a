#include "TypingVisualizer/VisualizerMenuImages.h"

#include "TypingVisualizer/VisualizerPositionIcon.h"
#include "TypingVisualizer/VisualizerThemeSwatch.h"
#include "UI/ImageScale.h"
#include "UI/Palette.h"
#include "UI/SymbolImage.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <functional>
#include <optional>

namespace {

// `draw` painted into a transparent image of `size` points; an empty image of that size if the
// bitmap cannot be made.
QPixmap render(QSizeF size, const std::function<void(QPainter&, const QRectF&)>& draw) {
    const double scale = ImageScale::mainScreen();
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        QPixmap empty(size.toSize());
        empty.fill(Qt::transparent);
        return empty;
    }
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QRectF(QPointF(0, 0), size));
    }
    return QPixmap::fromImage(image);
}

// The images are drawn in the scheme's colours: one set per scheme, made when first asked for.
std::size_t schemeIndex() {
    return Palette::current().isDark ? 1 : 0;
}

} // namespace

namespace VisualizerPositionImage {

QIcon image(VisualizerPosition position) {
    static std::array<std::array<std::optional<QIcon>, VisualizerPosition::count>, 2> cache;
    auto& cached = cache[schemeIndex()][position.index()];
    if (cached) {
        return *cached;
    }
    QIcon icon;
    if (position.isFollowCursor()) {
        // Drawn in black; as a mask only its shape counts.
        icon = QIcon(render(followCursorSize, [](QPainter& painter, const QRectF& frame) {
            const double side = SymbolImage::boxSize(followCursorSymbolPoints);
            const QRectF box(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            SymbolImage::paint(painter, "cursorarrow", box, Qt::black, SymbolWeight::medium);
        }));
        icon.setIsMask(true);
    } else {
        icon = QIcon(render(iconSize, [position](QPainter& painter, const QRectF& frame) {
            VisualizerPositionIcon::paint(painter, frame, position, Palette::current());
        }));
    }
    cached = icon;
    return icon;
}

} // namespace VisualizerPositionImage

namespace VisualizerThemeImage {

QIcon image(VisualizerTheme theme) {
    static std::array<std::array<std::optional<QIcon>, VisualizerTheme::count>, 2> cache;
    auto& cached = cache[schemeIndex()][theme.index()];
    if (!cached) {
        cached = QIcon(render(size, [theme](QPainter& painter, const QRectF& frame) {
            VisualizerThemeSwatch::paint(painter, frame, theme, false, Palette::current());
        }));
    }
    return *cached;
}

} // namespace VisualizerThemeImage
