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

QIcon image(SoundProfileID profile) {
    // One per scheme: the edge depends on the menu's background.
    static std::array<std::array<std::optional<QIcon>, SoundProfileID::count>, 2> cache;
    const Palette palette = Palette::current();
    auto& cached = cache[palette.isDark ? 1 : 0][profile.index()];
    if (cached) {
        return *cached;
    }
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
            const QColor colour = toQColor(profile.swatchColor());
            SwitchSwatchView::paint(painter, QRectF(QPointF(0, 0), size), colour,
                                    SwitchSwatchView::edgeFor(colour, palette));
        }
        pixmap = QPixmap::fromImage(image);
    }
    QIcon icon(pixmap);
    // Its own colours, never recoloured by the menu.
    icon.setIsMask(false);
    cached = icon;
    return icon;
}

} // namespace SwitchSwatchImage
