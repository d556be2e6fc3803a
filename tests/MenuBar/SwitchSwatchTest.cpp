#include "MenuBar/SwitchSwatchImage.h"
#include "MenuBar/SwitchSwatchView.h"
#include "UI/ImageScale.h"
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

} // namespace
