#include "UI/SettingsGlassTabBar.h"
#include "UI/Palette.h"
#include "UI/Spring.h"
#include "platform/appearance/DesktopColorScheme.h"
#include "support/EventLoop.h"
#include "support/WidgetPixels.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

class TabBarTest : public testing::Test {
protected:
    void SetUp() override {
        bar.resize(420, bar.sizeHint().height());
        bar.show();
        QObject::connect(&bar, &SettingsGlassTabBar::selectionAssigned,
                         [this](SettingsTab tab) { assigned.push_back(tab); });
    }

    SettingsGlassTabBar bar{SettingsTab::general};
    std::vector<SettingsTab> assigned;
};

// The whole capsule of an item takes the click, the padding around its label included; the
// bar's own padding and the corners outside the capsule do not.
TEST_F(TabBarTest, AClickAnywhereInAnItemsCapsuleSelectsIt) {
    const QRectF sound = bar.itemRect(SettingsTab::sound);
    struct Case {
        const char* where;
        QPointF point;
        std::optional<SettingsTab> selects;
    };
    const std::vector<Case> cases = {
        {"label centre", sound.center(), SettingsTab::sound},
        {"left padding", {sound.left() + 12, sound.center().y()}, SettingsTab::sound},
        {"right padding", {sound.right() - 12, sound.center().y()}, SettingsTab::sound},
        {"top padding", {sound.center().x(), sound.top() + 2}, SettingsTab::sound},
        {"bottom padding", {sound.center().x(), sound.bottom() - 2}, SettingsTab::sound},
        {"visualizer's left end",
         {bar.itemRect(SettingsTab::visualizer).left() + 4, sound.center().y()},
         SettingsTab::visualizer},
        {"bar padding", {sound.center().x(), 2}, std::nullopt},
        {"corner outside the capsule", {sound.left() + 1, sound.top() + 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        bar.setSelection(SettingsTab::general);
        assigned.clear();
        click(bar, c.point);
        if (c.selects) {
            EXPECT_EQ(assigned, std::vector<SettingsTab>{*c.selects});
            EXPECT_EQ(bar.selection(), *c.selects);
        } else {
            EXPECT_TRUE(assigned.empty());
            EXPECT_EQ(bar.selection(), SettingsTab::general);
        }
    }
}

// Clicking the tab already selected assigns it again, and nothing moves.
TEST_F(TabBarTest, ClickingTheSelectedTabAssignsItAgainWithoutMoving) {
    const QRectF before = bar.highlightRect();
    click(bar, bar.itemRect(SettingsTab::general).center());
    EXPECT_EQ(assigned, std::vector<SettingsTab>{SettingsTab::general});
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(bar.highlightRect(), before);
}

// The highlight slides and resizes along the spring: it arrives on the target within the
// spring's settling time and overshoots no further than damping 0.85 lets it.
TEST_F(TabBarTest, TheHighlightSpringsToTheClickedTab) {
    const Spring& spring = SettingsGlassTabBar::selectionSpring;
    const double overshoot = spring.maximumOvershoot();
    EXPECT_NEAR(overshoot, 0.0063, 0.0002);
    EXPECT_LT(spring.settlingDuration(), 0.5);

    const QRectF from = bar.itemRect(SettingsTab::general);
    const QRectF to = bar.itemRect(SettingsTab::visualizer);
    const double distance = to.left() - from.left();
    QElapsedTimer clock;
    clock.start();
    click(bar, to.center());
    EXPECT_TRUE(bar.isAnimating());
    double furthest = from.left();
    int samples = 0;
    bool sawMidway = false;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            const QRectF now = bar.highlightRect();
            furthest = std::max(furthest, now.left());
            sawMidway = sawMidway || (now.left() > from.left() + 1 && now.left() < to.left() - 1);
            EXPECT_NEAR(now.width(), to.width(), 0.01); // equal thirds: only the place moves
            ++samples;
            return !bar.isAnimating();
        },
        2s));
    const double elapsed = clock.elapsed() / 1000.0;
    EXPECT_TRUE(sawMidway) << "the highlight jumped instead of sliding";
    EXPECT_EQ(bar.highlightRect(), to);
    // It runs for the spring's settling time: not cut short, and over soon after (the slack is
    // for a busy machine's late timer).
    EXPECT_GE(elapsed, spring.settlingDuration() - 0.02);
    EXPECT_LE(elapsed, spring.settlingDuration() + 1.0);
    EXPECT_LE(furthest - to.left(), overshoot * distance + 0.05);
    EXPECT_GT(samples, 5);
}

// The spring itself: at rest at 0, on its target after the settling time, and its largest swing
// past the target is the one its damping gives.
TEST(SpringTest, SettlesWithinItsDurationAndOvershootsByItsDamping) {
    for (const auto& [response, damping] :
         {std::pair{0.28, 0.85}, std::pair{0.5, 0.6}, std::pair{0.3, 1.0}}) {
        SCOPED_TRACE(damping);
        const Spring spring(response, damping);
        EXPECT_EQ(spring.value(0), 0.0);
        const double settle = spring.settlingDuration(0.001);
        double peak = 0.0;
        for (double t = 0.0; t < settle * 3; t += 0.0005) {
            peak = std::max(peak, spring.value(t));
            if (t >= settle) {
                EXPECT_NEAR(spring.value(t), 1.0, 0.001) << t;
            }
        }
        EXPECT_NEAR(peak - 1.0, spring.maximumOvershoot(), 0.0005);
    }
}

// A tab chosen by the window moves the highlight at once, even in the middle of a slide.
TEST_F(TabBarTest, ARequestedTabIsHighlightedAtOnce) {
    click(bar, bar.itemRect(SettingsTab::visualizer).center());
    ASSERT_TRUE(bar.isAnimating());
    bar.setSelection(SettingsTab::sound);
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(bar.highlightRect(), bar.itemRect(SettingsTab::sound));
    runEventsFor(50ms);
    EXPECT_EQ(bar.highlightRect(), bar.itemRect(SettingsTab::sound));
    EXPECT_EQ(assigned, std::vector<SettingsTab>{SettingsTab::visualizer});
}

// Dots only on the tabs in the badge set, at the item's top-trailing corner moved (2, -2).
TEST_F(TabBarTest, BadgesAreDrawnOnlyForTheTabsInTheSet) {
    DesktopColorScheme::shared().setOverride(DesktopColorScheme::Scheme::light);
    const QColor orange = Palette::current().badge;
    using Set = std::set<SettingsTab>;
    for (const Set& badges :
         {Set{}, Set{SettingsTab::sound}, Set{SettingsTab::general, SettingsTab::visualizer},
          Set{SettingsTab::general, SettingsTab::sound, SettingsTab::visualizer}}) {
        bar.setBadgeTabs(badges);
        const QImage image = renderWidget(bar, 2.0);
        for (const SettingsTab tab : SettingsTab::allCases()) {
            SCOPED_TRACE(std::string(tab.rawValue()) + " in a set of " +
                         std::to_string(badges.size()));
            const QRectF item = bar.itemRect(tab);
            const QPointF centre(item.right() - 3.5 + 2, item.top() + 3.5 - 2);
            EXPECT_EQ(bar.badgeRect(tab).center(), centre);
            const QColor pixel = pixelAt(image, centre);
            EXPECT_EQ(near(pixel, orange, 4), badges.contains(tab)) << pixel.name().toStdString();
        }
    }
    DesktopColorScheme::shared().setOverride(std::nullopt);
}

// The selected item's label is in the primary colour, the others in the secondary one; a click
// swaps them.
TEST_F(TabBarTest, TheSelectedLabelIsPrimaryTheOthersSecondary) {
    DesktopColorScheme::shared().setOverride(DesktopColorScheme::Scheme::light);
    // The darkest pixel of a label is its ink at full strength over the glass.
    const auto ink = [&](SettingsTab tab) {
        const QImage image = renderWidget(bar, 2.0, Palette::current().windowBackground);
        const QRectF item = bar.itemRect(tab).adjusted(14, 10, -14, -10);
        int darkest = 255;
        for (int y = static_cast<int>(item.top() * 2); y < item.bottom() * 2; ++y) {
            for (int x = static_cast<int>(item.left() * 2); x < item.right() * 2; ++x) {
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
        }
        return darkest;
    };
    EXPECT_LT(ink(SettingsTab::general), 60);
    EXPECT_GT(ink(SettingsTab::sound), 100);
    bar.setSelection(SettingsTab::sound);
    EXPECT_GT(ink(SettingsTab::general), 100);
    EXPECT_LT(ink(SettingsTab::sound), 60);
    DesktopColorScheme::shared().setOverride(std::nullopt);
}

} // namespace
