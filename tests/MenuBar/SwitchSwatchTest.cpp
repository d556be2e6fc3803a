#include "MenuBar/SwitchSwatchImage.h"
#include "MenuBar/SwitchSwatchView.h"
#include "UI/ImageScale.h"
#include "UI/Palette.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "support/WidgetPixels.h"

#include <gtest/gtest.h>

namespace {

// A grey of weighted brightness `level`.
QColor grey(double level) {
    return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level),
                            static_cast<float>(level));
}

// The cross is dark on colours brighter than 0.62 and white on the rest, read back from the
// middle of the drawn swatch.
TEST(SwitchSwatchTest, TheCrossTurnsDarkAboveTheThreshold) {
    const QColor darkCross = QColor::fromRgbF(0, 0, 0, 0.55f);
    const QColor lightCross = QColor::fromRgbF(1, 1, 1, 0.92f);
    struct Case {
        const char* name;
        QColor colour;
        bool dark;
    };
    const std::vector<Case> cases = {
        {"white", Qt::white, true},
        {"black", Qt::black, false},
        {"just above", grey(0.64), true},
        {"just below", grey(0.60), false},
        // 0.299 + 0.587 = 0.886: yellow is light; pure blue (0.114) is dark.
        {"yellow", QColor(255, 255, 0), true},
        {"blue", QColor(0, 0, 255), false},
        // Green alone is 0.587, under the line despite looking bright.
        {"green", QColor(0, 255, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SwitchSwatchView::prefersDarkForeground(c.colour), c.dark);
        SwitchSwatchView view(c.colour);
        view.resize(14, 14);
        const QImage image = renderWidget(view, 4.0);
        const QColor expected = over(c.dark ? darkCross : lightCross, c.colour);
        EXPECT_TRUE(near(pixelAt(image, {7.0, 7.0}), expected, 3))
            << pixelAt(image, {7.0, 7.0}).name().toStdString();
        // Away from the cross: the swatch's own colour.
        EXPECT_TRUE(near(pixelAt(image, {2.5, 7.0}), c.colour, 1));
    }
    EXPECT_FALSE(SwitchSwatchView::prefersDarkForeground(QColor()));
}

// One image per profile for the life of the process, in its own colours.
TEST(SwitchSwatchTest, EachProfileImageIsMadeOnce) {
    for (const SoundProfileID profile : SoundProfileID::allCases()) {
        SCOPED_TRACE(std::string(profile.rawValue()));
        const QIcon first = SwitchSwatchImage::image(profile);
        EXPECT_EQ(SwitchSwatchImage::image(profile).cacheKey(), first.cacheKey());
        EXPECT_FALSE(first.isMask());
        ASSERT_EQ(first.availableSizes().size(), 1);
        EXPECT_EQ(first.availableSizes().front(),
                  QSizeF(14, 14).toSize() * ImageScale::mainScreen());
    }
}

// A swatch too close to the menu's background gets a hairline in the separator colour at its edge:
// the black switches on the dark menu, the white one on the light menu; the others none.
TEST(SwitchSwatchTest, SwatchesThatWouldVanishGetAnEdge) {
    using Scheme = DesktopColorScheme::Scheme;
    const struct {
        Scheme scheme;
        SoundProfileID profile;
        bool edge;
    } cases[] = {
        {Scheme::dark, SoundProfileID::mxBlack, true},
        {Scheme::dark, SoundProfileID::oreo, true},
        {Scheme::dark, SoundProfileID::boxWhite, false},
        {Scheme::dark, SoundProfileID::mxBlue, false},
        {Scheme::light, SoundProfileID::boxWhite, true},
        {Scheme::light, SoundProfileID::mxBlack, false},
        {Scheme::light, SoundProfileID::mxBlue, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.scheme == Scheme::dark ? "dark " : "light ") << c.profile.rawValue());
        DesktopColorScheme::shared().setOverride(c.scheme);
        const Palette palette = Palette::current();
        const QColor colour = toQColor(c.profile.swatchColor());
        EXPECT_EQ(SwitchSwatchView::contrastRatio(colour, palette.windowBackground) < 1.5, c.edge);
        const QIcon icon = SwitchSwatchImage::image(c.profile);
        const QImage image = icon.pixmap(icon.availableSizes().front()).toImage();
        const double scale = ImageScale::mainScreen();
        // The middle of the left edge, and a little way in from it.
        const QColor edge = image.pixelColor(0, static_cast<int>(7 * scale));
        const QColor inside =
            image.pixelColor(static_cast<int>(2.5 * scale), static_cast<int>(7 * scale));
        EXPECT_TRUE(near(inside, colour, 1));
        if (c.edge) {
            EXPECT_TRUE(near(edge, over(palette.separator, colour), 2))
                << edge.name().toStdString();
        } else {
            EXPECT_TRUE(near(edge, colour, 1)) << edge.name().toStdString();
        }
    }
    DesktopColorScheme::shared().setOverride(std::nullopt);
}

} // namespace
