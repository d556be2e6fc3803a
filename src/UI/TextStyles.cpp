#include "UI/TextStyles.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

namespace TextStyles {

double size(TextStyle style) {
    switch (style) {
    case TextStyle::title2:
        return 17;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
        return 10;
    case TextStyle::caption2:
        return 9;
    }
    return 13;
}

QFont font(TextStyle style) {
    return systemFont(size(style), style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont systemFont(double points, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(weight);
    return font;
}

QFont fitted(const QFont& font, const QString& text, double width, double minimumScale) {
    const int full = font.pixelSize();
    if (full <= 0) {
        return font;
    }
    const int smallest = static_cast<int>(std::ceil(full * minimumScale - 1e-9));
    QFont candidate = font;
    for (int pixels = full; pixels >= smallest && pixels >= 1; --pixels) {
        candidate.setPixelSize(pixels);
        if (QFontMetricsF(candidate).horizontalAdvance(text) <= width) {
            return candidate;
        }
    }
    candidate.setPixelSize(std::max(1, smallest));
    return candidate;
}

} // namespace TextStyles
