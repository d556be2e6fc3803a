#include "UI/Palette.h"
#include "UI/TextStyles.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "support/EventLoop.h"

#include <QFontMetricsF>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class AppearanceTest : public testing::Test {
protected:
    void TearDown() override { DesktopColorScheme::shared().setOverride(std::nullopt); }
};

// A change of scheme reaches every window piece at once: the palette turns and watching widgets
// repaint, without anything else happening.
TEST_F(AppearanceTest, ASchemeChangeTurnsThePaletteAndRepaints) {
    auto& scheme = DesktopColorScheme::shared();
    scheme.setOverride(DesktopColorScheme::Scheme::light);
    CountingWidget widget;
    widget.resize(20, 20);
    Palette::repaintOnChange(&widget);
    widget.show();
    ASSERT_TRUE(runEventsUntil([&] { return widget.paints > 0; }));

    int announced = 0;
    QObject::connect(&scheme, &DesktopColorScheme::schemeChanged, &widget,
                     [&](DesktopColorScheme::Scheme) { ++announced; });
    for (const auto& [next, dark] : {std::pair{DesktopColorScheme::Scheme::dark, true},
                                     std::pair{DesktopColorScheme::Scheme::dark, true},
                                     std::pair{DesktopColorScheme::Scheme::light, false}}) {
        const int before = widget.paints;
        const int announcedBefore = announced;
        scheme.setOverride(next);
        EXPECT_EQ(Palette::current().isDark, dark);
        EXPECT_EQ(Palette::current().primary.lightnessF() > 0.5, dark);
        if (announced > announcedBefore) {
            EXPECT_TRUE(runEventsUntil([&] { return widget.paints > before; }, 2s));
        }
    }
    // Light to dark, dark again (no change), dark to light.
    EXPECT_EQ(announced, 2);
}

// Titles shrink by whole pixels down to their smallest allowed size, never below.
TEST(TextStylesTest, FittedShrinksDownToItsLimitAndNoFurther) {
    const QFont font = TextStyles::systemFont(12, QFont::Medium);
    const QString text = QStringLiteral("Visualizer");
    const double full = QFontMetricsF(font).horizontalAdvance(text);
    // 0.9 of 12 is 10.8: 11 is the smallest whole size allowed.
    for (const auto& [width, pixels] : {std::pair{full + 1, 12}, std::pair{full * 0.95, 11},
                                        std::pair{full * 0.5, 11}, std::pair{1.0, 11}}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(TextStyles::fitted(font, text, width, 0.9).pixelSize(), pixels);
    }
    EXPECT_EQ(TextStyles::font(TextStyle::title2).pixelSize(), 17);
    EXPECT_EQ(TextStyles::font(TextStyle::caption2).pixelSize(), 9);
    EXPECT_EQ(TextStyles::font(TextStyle::headline).weight(), QFont::DemiBold);
}

} // namespace
