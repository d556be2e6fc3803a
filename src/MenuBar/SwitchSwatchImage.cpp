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
    static std::array<std::optional<QIcon>, SoundProfileID::count> cache;
    auto& cached = cache[profile.index()];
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
            SwitchSwatchView::paint(painter, QRectF(QPointF(0, 0), size),
                                    toQColor(profile.swatchColor()));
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
