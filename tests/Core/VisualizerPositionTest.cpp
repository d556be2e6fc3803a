#include "Core/VisualizerPosition.h"

#include <gtest/gtest.h>

namespace {

using P = VisualizerPosition;

TEST(VisualizerPosition, Cases) {
    struct Case {
        P position;
        std::string_view identifier;
        QString displayName;
    };
    const Case cases[] = {
        {P::followCursor, "followCursor", QStringLiteral("Follow Cursor")},
        {P::topLeft, "topLeft", QStringLiteral("Top Left")},
        {P::topCenter, "topCenter", QStringLiteral("Top Center")},
        {P::topRight, "topRight", QStringLiteral("Top Right")},
        {P::bottomLeft, "bottomLeft", QStringLiteral("Bottom Left")},
        {P::bottomCenter, "bottomCenter", QStringLiteral("Bottom Center")},
        {P::bottomRight, "bottomRight", QStringLiteral("Bottom Right")},
    };
    ASSERT_EQ(P::allCases().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(P::allCases()[i], c.position);
        EXPECT_EQ(c.position.rawValue(), c.identifier);
        EXPECT_EQ(c.position.displayName(), c.displayName);
        EXPECT_EQ(c.position.isFollowCursor(), c.position == P::followCursor);
        EXPECT_EQ(P::fromRawValue(c.identifier), c.position);
    }
    EXPECT_FALSE(P::fromRawValue("TopLeft").has_value());
    EXPECT_FALSE(P::fromRawValue("left").has_value());

    const std::array<P, 6> fixed = {P::topLeft,    P::topCenter,    P::topRight,
                                    P::bottomLeft, P::bottomCenter, P::bottomRight};
    EXPECT_EQ(P::fixedPositions(), fixed);
}

TEST(VisualizerPosition, MigratedFromStoredValues) {
    const std::pair<std::string_view, P> cases[] = {
        {"left", P::bottomLeft},
        {"center", P::bottomCenter},
        {"right", P::bottomRight},
        {"topLeft", P::topLeft},
        {"followCursor", P::followCursor},
        {"bottomRight", P::bottomRight},
        {"", P::bottomCenter},
        {"Left", P::bottomCenter},
        {"middle", P::bottomCenter},
        {"topleft", P::bottomCenter},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(P::migrated(stored), expected) << stored;
    }
}

} // namespace
