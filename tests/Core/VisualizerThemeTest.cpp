#include "Core/VisualizerTheme.h"

#include <gtest/gtest.h>

namespace {

TEST(VisualizerTheme, CasesNamesAndSwatches) {
    struct Case {
        std::string_view identifier;
        QString displayName;
        Color accent;
        Color border;
        Color fourth;
        double activeText;
    };
    const Case cases[] = {
        {"midnight",
         QStringLiteral("Midnight"),
         {0.45, 0.55, 0.95, 1},
         {0.25, 0.28, 0.38, 1},
         {0.35, 0.38, 0.52, 1},
         0.96},
        {"nova",
         QStringLiteral("Nova"),
         {0.72, 0.52, 0.98, 1},
         {0.55, 0.35, 0.88, 1},
         {0.88, 0.72, 1.00, 1},
         0.96},
        {"neon",
         QStringLiteral("Neon"),
         {0.20, 0.85, 1.00, 1},
         {0.10, 0.55, 0.95, 1},
         {0.55, 0.95, 1.00, 1},
         0.96},
        {"sakura",
         QStringLiteral("Sakura"),
         {1.00, 0.55, 0.72, 1},
         {0.95, 0.35, 0.58, 1},
         {1.00, 0.78, 0.85, 1},
         0.12},
        {"ocean",
         QStringLiteral("Ocean"),
         {0.25, 0.65, 0.95, 1},
         {0.15, 0.45, 0.78, 1},
         {0.45, 0.82, 0.95, 1},
         0.96},
        {"lavender",
         QStringLiteral("Lavender"),
         {0.72, 0.58, 0.95, 1},
         {0.55, 0.42, 0.82, 1},
         {0.88, 0.78, 1.00, 1},
         0.96},
        {"sunset",
         QStringLiteral("Sunset"),
         {1.00, 0.55, 0.28, 1},
         {0.95, 0.38, 0.22, 1},
         {1.00, 0.72, 0.42, 1},
         0.12},
        {"arctic",
         QStringLiteral("Arctic"),
         {0.82, 0.92, 1.00, 1},
         {0.62, 0.78, 0.95, 1},
         {0.92, 0.96, 1.00, 1},
         0.12},
        {"matcha",
         QStringLiteral("Matcha"),
         {0.55, 0.78, 0.42, 1},
         {0.38, 0.62, 0.32, 1},
         {0.72, 0.88, 0.58, 1},
         0.12},
        {"retro",
         QStringLiteral("Retro"),
         {0.95, 0.72, 0.35, 1},
         {0.82, 0.52, 0.28, 1},
         {0.98, 0.85, 0.55, 1},
         0.12},
    };
    const auto& all = VisualizerTheme::allCases();
    ASSERT_EQ(all.size(), 10u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& c = cases[i];
        const VisualizerTheme theme = all[i];
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(theme.rawValue(), c.identifier);
        EXPECT_EQ(VisualizerTheme::fromRawValue(c.identifier), theme);
        EXPECT_EQ(theme.displayName(), c.displayName);
        EXPECT_EQ(theme.swatches().size(), 4u);
        EXPECT_EQ(theme.accentColor(), c.accent);
        EXPECT_EQ(theme.borderColor(), c.border);
        EXPECT_EQ(theme.swatches()[3], c.fourth);
        EXPECT_EQ(theme.keyboardActiveKeyColor(), c.accent.withOpacity(0.92));
        EXPECT_EQ(theme.keyboardActiveTextColor(), Color::grey(c.activeText));
        for (const auto& swatch : theme.swatches()) {
            EXPECT_EQ(swatch.opacity, 1.0);
        }
    }
    EXPECT_EQ(VisualizerTheme(VisualizerTheme::neon).keyboardActiveKeyColor(),
              (Color{0.20, 0.85, 1.00, 0.92}));
    EXPECT_EQ(VisualizerTheme(VisualizerTheme::midnight).swatches()[2],
              (Color{0.18, 0.20, 0.28, 1}));
}

TEST(VisualizerTheme, SharedGreysAndUnknownIdentifiers) {
    EXPECT_EQ(VisualizerTheme::keyboardBackground(), Color::grey(0.10));
    EXPECT_EQ(VisualizerTheme::keyboardFrameColor(), Color::grey(0.16));
    EXPECT_EQ(VisualizerTheme::keyboardKeyColor(), Color::grey(0.24));
    EXPECT_EQ(VisualizerTheme::keyboardKeyBorderColor(), Color::grey(0.32));
    EXPECT_EQ(VisualizerTheme::keyboardTextColor(), Color::grey(0.55));
    for (const char* wrong : {"Arctic", "", "arctic ", "dark"}) {
        EXPECT_FALSE(VisualizerTheme::fromRawValue(wrong).has_value()) << wrong;
    }
}

} // namespace
