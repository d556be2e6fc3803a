#include "TypingVisualizer/VisualizerMenuImages.h"
#include "UI/ImageScale.h"
#include "UI/Palette.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One image per position, however often asked; only the follow-cursor one is a mask that the
// menu colours like its text.
TEST(VisualizerMenuImagesTest, PositionImagesAreMadeOnceAndOnlyFollowCursorIsAMask) {
    const double scale = ImageScale::mainScreen();
    for (const VisualizerPosition position : VisualizerPosition::allCases()) {
        SCOPED_TRACE(std::string(position.rawValue()));
        const QIcon first = VisualizerPositionImage::image(position);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(VisualizerPositionImage::image(position).cacheKey(), first.cacheKey());
        }
        EXPECT_EQ(first.isMask(), position.isFollowCursor());
        const QSizeF size = position.isFollowCursor() ? VisualizerPositionImage::followCursorSize
                                                      : VisualizerPositionImage::iconSize;
        const QList<QSize> sizes = first.availableSizes();
        ASSERT_EQ(sizes.size(), 1);
        EXPECT_EQ(sizes.front(), (size * scale).toSize());
        EXPECT_FALSE(first.pixmap(sizes.front()).toImage().isNull());
    }
}

TEST(VisualizerMenuImagesTest, ThemeImagesAreMadeOnceAndKeepTheirColours) {
    const double scale = ImageScale::mainScreen();
    for (const VisualizerTheme theme : VisualizerTheme::allCases()) {
        SCOPED_TRACE(std::string(theme.rawValue()));
        const QIcon first = VisualizerThemeImage::image(theme);
        EXPECT_EQ(VisualizerThemeImage::image(theme).cacheKey(), first.cacheKey());
        EXPECT_FALSE(first.isMask());
        ASSERT_EQ(first.availableSizes().size(), 1);
        EXPECT_EQ(first.availableSizes().front(), (VisualizerThemeImage::size * scale).toSize());
    }
}

// The menu's 20 × 14 theme image shows the theme's four colours, each at least 2 pixels wide at
// 1× (the picker's 6-point inset would leave them no width at all there).
TEST(VisualizerMenuImagesTest, ThemeImagesShowAllFourColours) {
    ASSERT_EQ(ImageScale::mainScreen(), 1.0) << "drawn offscreen at 1x";
    for (const VisualizerTheme theme : VisualizerTheme::allCases()) {
        SCOPED_TRACE(std::string(theme.rawValue()));
        const QIcon icon = VisualizerThemeImage::image(theme);
        const QImage image = icon.pixmap(icon.availableSizes().front())
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const int middle = image.height() / 2;
        for (const Color& colour : theme.swatches()) {
            const QColor wanted = toQColor(colour);
            int columns = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QColor seen = image.pixelColor(x, middle);
                columns += std::abs(seen.red() - wanted.red()) <= 12 &&
                                   std::abs(seen.green() - wanted.green()) <= 12 &&
                                   std::abs(seen.blue() - wanted.blue()) <= 12 && seen.alpha() > 240
                               ? 1
                               : 0;
            }
            EXPECT_GE(columns, 2) << wanted.name().toStdString();
        }
    }
}

// Images follow the screen's pixel ratio, and are made at 2 when there is no screen at all.
TEST(VisualizerMenuImagesTest, ImagesAreMadeAtTheScreensRatioOrTwoWithoutOne) {
    EXPECT_EQ(ImageScale::forScreen(nullptr), 2.0);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(ImageScale::mainScreen(), QGuiApplication::primaryScreen()->devicePixelRatio());
}

} // namespace
