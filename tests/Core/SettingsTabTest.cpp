#include "Core/SettingsTab.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsTab, Cases) {
    struct Case {
        SettingsTab tab;
        std::string_view identifier;
        QString title;
        std::string_view systemImage;
    };
    const Case cases[] = {
        {SettingsTab::general, "general", QStringLiteral("General"), "gearshape"},
        {SettingsTab::sound, "sound", QStringLiteral("Sound"), "speaker.wave.2"},
        {SettingsTab::visualizer, "visualizer", QStringLiteral("Visualizer"),
         "gauge.with.dots.needle.67percent"},
    };
    ASSERT_EQ(SettingsTab::allCases().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(SettingsTab::allCases()[i], c.tab);
        EXPECT_EQ(c.tab.id(), c.identifier);
        EXPECT_EQ(c.tab.title(), c.title);
        EXPECT_EQ(c.tab.systemImage(), c.systemImage);
        EXPECT_EQ(SettingsTab::fromRawValue(c.identifier), c.tab);
    }
    EXPECT_FALSE(SettingsTab::fromRawValue("General").has_value());
    EXPECT_FALSE(SettingsTab::fromRawValue("").has_value());
}

} // namespace
