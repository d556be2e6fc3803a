#include "MenuBar/SwitchSwatchImage.h"

#include "MenuBar/SwitchSwatchView.h"
#include "UI/ImageScale.h"
#include "UI/Palette.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <optional>

namespace SwitchSwatchImage {

namespace {

QIcon render(const QColor& color, std::string_view symbol, double symbolPoints) {
    const double scale = ImageScale::mainScreen();
    const QSizeF size(SwitchSwatchView::side, SwitchSwatchView::side);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    QPixmap pixmap;
    if (image.isNull()) {
        pixmap = QPixmap(size.toSize());
        pixmap.fill(Qt::transparent);
    } else {
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            SwitchSwatchView::paint(painter, QRectF(QPointF(0, 0), size), color,
                                    SwitchSwatchView::edgeFor(color, Palette::current()), symbol,
                                    symbolPoints);
        }
        pixmap = QPixmap::fromImage(image);
    }
    QIcon icon(pixmap);
    // Its own colours, never recoloured by the menu.
    icon.setIsMask(false);
    return icon;
}

// One per scheme: the edge depends on the menu's background.
int scheme() {
    return Palette::current().isDark ? 1 : 0;
}

} // namespace

QIcon image(SoundProfileID profile) {
    static std::array<std::array<std::optional<QIcon>, SoundProfileID::count>, 2> cache;
    auto& cached = cache[scheme()][profile.index()];
    if (!cached) {
        cached = render(toQColor(profile.swatchColor()), "plus", SwitchSwatchView::plusPoints);
    }
    return *cached;
}

QIcon soundPackImage() {
    static std::array<std::optional<QIcon>, 2> cache;
    auto& cached = cache[scheme()];
    if (!cached) {
        // Larger than the plus: its three bars stay apart at menu size.
        cached = render(toQColor(soundPackColor), "waveform", 10.0);
    }
    return *cached;
}

} // namespace SwitchSwatchImage
