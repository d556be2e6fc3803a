#include "TypingVisualizer/VisualizerPositionIcon.h"
#include "TypingVisualizer/VisualizerPositionPicker.h"
#include "TypingVisualizer/VisualizerThemePicker.h"
#include "TypingVisualizer/VisualizerThemeSwatch.h"
#include "UI/Palette.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "support/WidgetPixels.h"

#include <gtest/gtest.h>

namespace {

constexpr double scale = 4.0;

class PickersTest : public testing::Test {
protected:
    void SetUp() override {
        DesktopColorScheme::shared().setOverride(DesktopColorScheme::Scheme::light);
    }
    void TearDown() override { DesktopColorScheme::shared().setOverride(std::nullopt); }
};

// The dot is found where it is drawn: the centre of the ink inside the miniature screen's edge.
TEST_F(PickersTest, PositionIconDotsAreCentredWhereTheyBelong) {
    const QSizeF size(28, 18);
    const std::vector<std::pair<VisualizerPosition, QPointF>> cases = {
        {VisualizerPosition::followCursor, {14, 9}}, {VisualizerPosition::topLeft, {5, 5}},
        {VisualizerPosition::topCenter, {14, 5}},    {VisualizerPosition::topRight, {23, 5}},
        {VisualizerPosition::bottomLeft, {5, 13}},   {VisualizerPosition::bottomCenter, {14, 13}},
        {VisualizerPosition::bottomRight, {23, 13}},
    };
    for (const auto& [position, expected] : cases) {
        SCOPED_TRACE(std::string(position.rawValue()));
        EXPECT_EQ(VisualizerPositionIcon::dotPosition(position, size), expected);
        VisualizerPositionIcon icon(position);
        icon.resize(size.toSize());
        const QImage image = renderWidget(icon, scale);
        // Everything 2 points in from the edge is the dot.
        double sumX = 0, sumY = 0, weight = 0;
        for (int y = 2 * scale; y < (size.height() - 2) * scale; ++y) {
            for (int x = 2 * scale; x < (size.width() - 2) * scale; ++x) {
                const double alpha = image.pixelColor(x, y).alphaF();
                sumX += (x + 0.5) * alpha;
                sumY += (y + 0.5) * alpha;
                weight += alpha;
            }
        }
        ASSERT_GT(weight, 0.0);
        EXPECT_NEAR(sumX / weight / scale, expected.x(), 0.05);
        EXPECT_NEAR(sumY / weight / scale, expected.y(), 0.05);
        // A circle of 4 points across, in the secondary colour at 0.75.
        const double ink = 3.14159 * 4 * 0.75 * Palette::current().secondary.alphaF();
        EXPECT_NEAR(weight / (scale * scale), ink, 0.1 * ink);
    }
}

// Border and glow of a theme swatch: white with a glow in the theme's colour when selected, the
// theme's border colour at 0.75 and no glow otherwise.
TEST_F(PickersTest, ThemeSwatchBorderAndGlow) {
    const QColor background = Palette::current().windowBackground;
    const QColor fill = over(Palette::current().primaryAt(0.04), background);
    constexpr double margin = 10;
    struct Case {
        VisualizerTheme theme;
        bool selected;
        QColor border;
    };
    const std::vector<Case> cases = {
        {VisualizerTheme::sunset, false, QColor::fromRgbF(0.95f, 0.38f, 0.22f, 0.75f)},
        {VisualizerTheme::neon, false, QColor::fromRgbF(0.10f, 0.55f, 0.95f, 0.75f)},
        {VisualizerTheme::sunset, true, QColor::fromRgbF(1, 1, 1, 0.95f)},
        {VisualizerTheme::midnight, true, QColor::fromRgbF(1, 1, 1, 0.95f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theme.rawValue()) + (c.selected ? " selected" : ""));
        const QRectF frame(margin, margin, 60, 36);
        const QImage image =
            renderPainting(frame.size() + QSizeF(2 * margin, 2 * margin), scale, background,
                           [&](QPainter& painter) {
                               VisualizerThemeSwatch::paint(painter, frame, c.theme, c.selected,
                                                            Palette::current());
                           });
        // Middle of the top edge, inside the line; the border lies over the base's fill.
        const QColor border = pixelAt(image, {frame.center().x(), frame.top() + 0.5});
        EXPECT_TRUE(near(border, over(c.border, fill), 2)) << border.name().toStdString();
        // Just outside the edge: the glow, or the plain background.
        const QColor outside = pixelAt(image, {frame.center().x(), frame.top() - 1.5});
        if (c.selected) {
            EXPECT_FALSE(near(outside, background, 4)) << outside.name().toStdString();
        } else {
            EXPECT_TRUE(near(outside, background, 0)) << outside.name().toStdString();
        }
    }
}

// Clicks write the clicked choice, the selected one again too, anywhere in its cell; a disabled
// picker ignores them.
TEST_F(PickersTest, PositionPickerClicks) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        VisualizerPositionPicker picker(VisualizerPosition::bottomCenter, enabled);
        picker.resize(300, picker.sizeHint().height());
        picker.show();
        std::vector<VisualizerPosition> assigned;
        QObject::connect(&picker, &VisualizerPositionPicker::selectionAssigned,
                         [&](VisualizerPosition p) { assigned.push_back(p); });
        const QRectF topRight = picker.cellRect(VisualizerPosition::topRight);
        const QRectF follow = picker.cellRect(VisualizerPosition::followCursor);
        const std::vector<std::pair<QPointF, VisualizerPosition>> clicks = {
            {topRight.center(), VisualizerPosition::topRight},
            {{topRight.left() + 4, topRight.bottom() - 8}, VisualizerPosition::topRight},
            {{follow.right() - 12, follow.center().y()}, VisualizerPosition::followCursor},
            {picker.cellRect(VisualizerPosition::bottomCenter).center(),
             VisualizerPosition::bottomCenter},
            {picker.cellRect(VisualizerPosition::bottomCenter).center(),
             VisualizerPosition::bottomCenter},
        };
        std::vector<VisualizerPosition> expected;
        for (const auto& [point, position] : clicks) {
            click(picker, point);
            expected.push_back(position);
            if (enabled) {
                EXPECT_EQ(picker.selection(), position);
            }
        }
        EXPECT_EQ(assigned, enabled ? expected : std::vector<VisualizerPosition>{});
        if (!enabled) {
            EXPECT_EQ(picker.selection(), VisualizerPosition::bottomCenter);
        }
    }
}

// In a Wayland session the pointer cannot be followed: the follow-cursor cell says so and takes
// no clicks, and a stored follow-cursor choice shows as the bottom centre, where the overlay is.
TEST_F(PickersTest, FollowCursorWhereThePointerCannotBeFollowed) {
    VisualizerPositionPicker picker(VisualizerPosition::followCursor, true);
    picker.setFollowCursorAvailable(false);
    picker.resize(300, picker.sizeHint().height());
    picker.show();
    EXPECT_EQ(picker.shownSelection(), VisualizerPosition::bottomCenter);
    EXPECT_EQ(picker.cellTitle(VisualizerPosition::followCursor),
              "Follow Cursor\nNot available on Wayland");
    std::vector<VisualizerPosition> assigned;
    QObject::connect(&picker, &VisualizerPositionPicker::selectionAssigned,
                     [&](VisualizerPosition p) { assigned.push_back(p); });
    click(picker, picker.cellRect(VisualizerPosition::followCursor).center());
    EXPECT_TRUE(assigned.empty());
    click(picker, picker.cellRect(VisualizerPosition::topRight).center());
    EXPECT_EQ(assigned, std::vector<VisualizerPosition>{VisualizerPosition::topRight});

    picker.setFollowCursorAvailable(true);
    picker.setSelection(VisualizerPosition::followCursor);
    EXPECT_EQ(picker.shownSelection(), VisualizerPosition::followCursor);
    EXPECT_EQ(picker.cellTitle(VisualizerPosition::followCursor), "Follow Cursor");
}

TEST_F(PickersTest, ThemePickerClicks) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        VisualizerThemePicker picker(VisualizerTheme::arctic, enabled);
        picker.resize(400, picker.sizeHint().height());
        picker.show();
        std::vector<VisualizerTheme> assigned;
        QObject::connect(&picker, &VisualizerThemePicker::selectionAssigned,
                         [&](VisualizerTheme t) { assigned.push_back(t); });
        const QRectF retro = picker.cellRect(VisualizerTheme::retro);
        const std::vector<std::pair<QPointF, VisualizerTheme>> clicks = {
            {picker.swatchRect(VisualizerTheme::neon).center(), VisualizerTheme::neon},
            {{retro.center().x(), retro.bottom() - 1}, VisualizerTheme::retro}, // its name
            {picker.cellRect(VisualizerTheme::retro).center(), VisualizerTheme::retro},
        };
        std::vector<VisualizerTheme> expected;
        for (const auto& [point, theme] : clicks) {
            click(picker, point);
            expected.push_back(theme);
        }
        EXPECT_EQ(assigned, enabled ? expected : std::vector<VisualizerTheme>{});
        EXPECT_EQ(picker.selection(), enabled ? VisualizerTheme::retro : VisualizerTheme::arctic);
    }
}

// Disabled pickers are drawn at 0.45 opacity: the selected position cell's accent border fades
// to that share of its strength over the background.
TEST_F(PickersTest, DisabledPickersAreDrawnFaded) {
    const QColor background = Palette::current().windowBackground;
    const auto borderPixel = [&](bool enabled) {
        VisualizerPositionPicker picker(VisualizerPosition::followCursor, enabled);
        picker.resize(300, picker.sizeHint().height());
        const QRectF cell = picker.cellRect(VisualizerPosition::followCursor);
        return pixelAt(renderWidget(picker, scale, background),
                       {cell.center().x(), cell.top() + 0.5});
    };
    const QColor on = borderPixel(true);
    const QColor off = borderPixel(false);
    for (const auto& [channelOn, channelOff, channelBackground] :
         {std::tuple{on.red(), off.red(), background.red()},
          std::tuple{on.green(), off.green(), background.green()},
          std::tuple{on.blue(), off.blue(), background.blue()}}) {
        EXPECT_NEAR(channelOff - channelBackground, 0.45 * (channelOn - channelBackground), 2.5);
    }
}

} // namespace
