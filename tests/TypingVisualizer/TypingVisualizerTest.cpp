#include "TypingVisualizer/TypingVisualizer.h"
#include "TypingVisualizer/KeyboardVisualizerView.h"
#include "TypingVisualizer/OverlayPanel.h"
#include "TypingVisualizer/TypingVisualizerView.h"
#include "support/EventLoop.h"
#include "support/FakeScreenEnvironment.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t keyK = 40;
constexpr std::uint16_t keyJ = 38;

class TypingVisualizerTest : public testing::Test {
protected:
    TypingVisualizerTest() {
        screens.screenList = {FakeScreenEnvironment::laptop()};
        screens.main = FakeScreenEnvironment::laptop();
    }

    int activeTimers(std::chrono::milliseconds interval) const {
        int count = 0;
        for (const QTimer* timer : visualizer.findChildren<QTimer*>()) {
            count += timer->isActive() && timer->intervalAsDuration() == interval ? 1 : 0;
        }
        return count;
    }

    FakeScreenEnvironment screens;
    TypingVisualizer visualizer{screens};
};

TEST(TypingVisualizerGeometry, PanelIsTheLayoutPlusCasePadding) {
    EXPECT_EQ(TypingVisualizer::panelSize(), (GlobalRect::Size{322, 128}));
}

TEST(TypingVisualizerGeometry, FixedFramesSitAtTheMarginsOfTheVisibleArea) {
    const ScreenGeometry laptop = FakeScreenEnvironment::laptop();
    // A screen whose visible area does not start at the origin shows whether the edges are used.
    const ScreenGeometry offset{{1440, 0, 1920, 1080}, {1440, 40, 1920, 1000}};
    const struct {
        ScreenGeometry screen;
        VisualizerPosition position;
        GlobalRect frame;
    } cases[] = {
        {laptop, VisualizerPosition::topLeft, {24, 735, 322, 128}},
        {laptop, VisualizerPosition::topCenter, {559, 735, 322, 128}},
        {laptop, VisualizerPosition::topRight, {1094, 735, 322, 128}},
        {laptop, VisualizerPosition::bottomLeft, {24, 72, 322, 128}},
        {laptop, VisualizerPosition::bottomCenter, {559, 72, 322, 128}},
        {laptop, VisualizerPosition::bottomRight, {1094, 72, 322, 128}},
        {offset, VisualizerPosition::topLeft, {1464, 900, 322, 128}},
        {offset, VisualizerPosition::bottomCenter, {2239, 112, 322, 128}},
        {offset, VisualizerPosition::bottomRight, {3014, 112, 322, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position.rawValue()));
        EXPECT_EQ(TypingVisualizer::fixedFrame(c.position, c.screen), c.frame);
    }
    EXPECT_THROW(TypingVisualizer::fixedFrame(VisualizerPosition::followCursor, laptop),
                 std::logic_error);
}

TEST(TypingVisualizerGeometry, FollowingPlacesThePanelBelowRightOfThePointerInsideTheScreen) {
    const ScreenGeometry laptop = FakeScreenEnvironment::laptop();
    const ScreenGeometry tiny{{0, 0, 300, 100}, {0, 0, 300, 100}};
    const struct {
        const char* name;
        ScreenGeometry screen;
        GlobalPoint pointer;
        GlobalRect frame;
    } cases[] = {
        {"free", laptop, {700, 500}, {720, 352, 322, 128}},
        {"bottom right corner", laptop, {1430, 10}, {1110, 8, 322, 128}},
        {"beyond the top left", laptop, {-100, 990}, {8, 739, 322, 128}},
        // Too small for the panel: the right and top bounds win.
        {"screen smaller than the panel", tiny, {10, 10}, {-30, -36, 322, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TypingVisualizer::cursorFrame(c.pointer, c.screen), c.frame);
    }
}

TEST(ScreenEnvironment, ConvertsBetweenGlobalAndQtCoordinates) {
    // A 1440 x 900 primary screen to the right of a 1920 x 1080 one, bottoms aligned: in Qt the
    // larger screen is at the origin and the primary at (1920, 180).
    FakeScreenEnvironment screens;
    screens.origin = QPointF(1920, 1080);
    const struct {
        GlobalRect global;
        QRect qt;
    } cases[] = {
        {{0, 0, 1440, 900}, {1920, 180, 1440, 900}},
        {{-1920, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {{559, 72, 322, 128}, {2479, 880, 322, 128}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screens.toQt(c.global), c.qt);
        EXPECT_EQ(screens.fromQt(c.qt), c.global);
    }
    EXPECT_EQ(screens.fromQt(QPoint(1920 + 1430, 1080 - 10)), (GlobalPoint{1430, 10}));
}

TEST_F(TypingVisualizerTest, ShowsMovesAndHidesOnePanel) {
    EXPECT_EQ(visualizer.panel(), nullptr);
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::sakura);
    ASSERT_NE(visualizer.panel(), nullptr);
    EXPECT_TRUE(visualizer.panel()->isVisible());
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{559, 72, 322, 128}));
    // The window, in Qt's coordinates, is the frame flipped against the 900-point screen, with
    // the keyboard's bleed around it.
    const QMargins bleed = OverlayPanel::bleed();
    EXPECT_EQ(visualizer.panel()->geometry(),
              QRect(559, 900 - 72 - 128, 322, 128).marginsAdded(bleed));
    EXPECT_EQ(visualizer.panel()->contentView().keyboard().theme(), VisualizerTheme::sakura);

    visualizer.updatePosition(VisualizerPosition::topRight);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{1094, 735, 322, 128}));

    visualizer.setActive(false, VisualizerPosition::topRight, VisualizerTheme::sakura);
    EXPECT_FALSE(visualizer.panel()->isVisible());
    visualizer.updatePosition(VisualizerPosition::bottomLeft);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{1094, 735, 322, 128})) << "moved while hidden";

    visualizer.setActive(true, visualizer.position(), VisualizerTheme::midnight);
    visualizer.setActive(true, visualizer.position(), VisualizerTheme::midnight);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{24, 72, 322, 128}));
    EXPECT_EQ(visualizer.panelsCreated(), 1);
    EXPECT_EQ(visualizer.panel()->contentView().keyboard().theme(), VisualizerTheme::midnight);
}

TEST_F(TypingVisualizerTest, FollowsThePointerOnTheScreenUnderItWithOneTimer) {
    screens.screenList.push_back(FakeScreenEnvironment::rightMonitor());
    screens.pointer = {2000, 500};
    visualizer.setActive(true, VisualizerPosition::followCursor, VisualizerTheme::arctic);
    visualizer.setActive(true, VisualizerPosition::followCursor, VisualizerTheme::arctic);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{2020, 352, 322, 128}));
    EXPECT_EQ(activeTimers(33ms), 1);
    EXPECT_EQ(visualizer.panelsCreated(), 1);

    // Near the far corner of the second screen the panel is kept inside that screen, not the
    // main one.
    screens.pointer = {3350, 1070};
    ASSERT_TRUE(runEventsUntil([&] { return visualizer.panelFrame()->x != 2020; }, 1s));
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{3030, 922, 322, 128}));

    // A key press moves the panel at once, without waiting for the next tick.
    screens.pointer = {700, 500};
    visualizer.recordKeyDown(keyK);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{720, 352, 322, 128}));

    // Outside every screen the main screen is used.
    screens.pointer = {-5000, -5000};
    visualizer.recordKeyDown(keyK);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{8, 8, 322, 128}));

    // With no screen at all the panel stays where it is.
    screens.screenList.clear();
    screens.main.reset();
    screens.pointer = {100, 100};
    visualizer.recordKeyDown(keyK);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{8, 8, 322, 128}));
}

TEST_F(TypingVisualizerTest, FixedPositionsUseTheMainScreenAndStopTracking) {
    screens.screenList.push_back(FakeScreenEnvironment::rightMonitor());
    screens.pointer = {2000, 500};
    visualizer.setActive(true, VisualizerPosition::followCursor, VisualizerTheme::arctic);
    EXPECT_TRUE(visualizer.isTrackingCursor());

    visualizer.updatePosition(VisualizerPosition::bottomCenter);
    EXPECT_FALSE(visualizer.isTrackingCursor());
    EXPECT_EQ(activeTimers(33ms), 0);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{559, 72, 322, 128}));

    visualizer.updatePosition(VisualizerPosition::followCursor);
    EXPECT_TRUE(visualizer.isTrackingCursor());
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{2020, 352, 322, 128}));

    // No main screen: a fixed position leaves the panel where it was.
    screens.main.reset();
    visualizer.updatePosition(VisualizerPosition::topLeft);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{2020, 352, 322, 128}));
}

// Wayland shows a program the pointer only over its own windows: following it would freeze the
// panel wherever it was. The panel stays at the bottom centre, with no tracking timer, and
// follows again where the pointer can be seen.
TEST_F(TypingVisualizerTest, WhereThePointerCannotBeSeenFollowCursorStaysAtTheBottomCentre) {
    screens.pointerFollowable = false;
    screens.pointer = {700, 500};
    visualizer.setActive(true, VisualizerPosition::followCursor, VisualizerTheme::arctic);
    EXPECT_EQ(visualizer.position(), VisualizerPosition::followCursor);
    EXPECT_EQ(visualizer.placement(), VisualizerPosition::bottomCenter);
    EXPECT_FALSE(visualizer.isTrackingCursor());
    EXPECT_EQ(activeTimers(33ms), 0);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{559, 72, 322, 128}));
    visualizer.recordKeyDown(keyK);
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{559, 72, 322, 128}));

    screens.pointerFollowable = true;
    visualizer.updatePosition(VisualizerPosition::followCursor);
    EXPECT_TRUE(visualizer.isTrackingCursor());
    EXPECT_EQ(visualizer.panelFrame(), (GlobalRect{720, 352, 322, 128}));
}

TEST_F(TypingVisualizerTest, KeyIsLitUntilKeyUp) {
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    visualizer.recordKeyDown(keyK);
    EXPECT_EQ(visualizer.pressedKeyCodes(), KeyCodeSet{keyK});
    EXPECT_EQ(visualizer.pendingKeyReleaseCount(), 1);
    visualizer.recordKeyUp(keyK);
    EXPECT_TRUE(visualizer.pressedKeyCodes().empty());
    EXPECT_EQ(visualizer.pendingKeyReleaseCount(), 0);
}

TEST_F(TypingVisualizerTest, KeyWithoutKeyUpGoesDarkAfterItsLastKeyDown) {
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    QElapsedTimer clock;
    clock.start();
    visualizer.recordKeyDown(keyK);
    ASSERT_TRUE(runEventsUntil([&] { return visualizer.pressedKeyCodes().empty(); }));
    EXPECT_GE(clock.elapsed(), 110);
    EXPECT_EQ(visualizer.pendingKeyReleaseCount(), 0);

    // A repeated key-down re-arms the release from that moment: 80 ms after the first press it
    // is pressed again, so it must still be lit when the first release would have come.
    clock.restart();
    visualizer.recordKeyDown(keyK);
    runEventsFor(80ms);
    QElapsedTimer sinceRepeat;
    sinceRepeat.start();
    visualizer.recordKeyDown(keyK);
    runEventsUntil([&] { return clock.elapsed() >= 150; });
    if (sinceRepeat.elapsed() < 110) { // only meaningful if this machine kept time
        EXPECT_EQ(visualizer.pressedKeyCodes(), KeyCodeSet{keyK});
    }
    EXPECT_EQ(visualizer.pendingKeyReleaseCount(), 1) << "one timer per key";
    ASSERT_TRUE(runEventsUntil([&] { return visualizer.pressedKeyCodes().empty(); }));
    EXPECT_GE(sinceRepeat.elapsed(), 110);
}

TEST_F(TypingVisualizerTest, KeysPressedTogetherGoDarkOnTheirOwnSchedule) {
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    visualizer.recordKeyDown(keyK);
    runEventsFor(60ms);
    QElapsedTimer sinceJ;
    sinceJ.start();
    visualizer.recordKeyDown(keyJ);
    EXPECT_EQ(visualizer.pressedKeyCodes(), (KeyCodeSet{keyJ, keyK}));
    ASSERT_TRUE(runEventsUntil([&] { return !visualizer.pressedKeyCodes().contains(keyK); }));
    if (sinceJ.elapsed() < 100) { // only meaningful if this machine kept time
        EXPECT_TRUE(visualizer.pressedKeyCodes().contains(keyJ));
    }
    ASSERT_TRUE(runEventsUntil([&] { return visualizer.pressedKeyCodes().empty(); }));
    EXPECT_EQ(visualizer.pendingKeyReleaseCount(), 0);
}

TEST_F(TypingVisualizerTest, HidingClearsEverythingAndHiddenKeysAreIgnored) {
    visualizer.recordKeyDown(keyK); // never shown yet
    EXPECT_TRUE(visualizer.pressedKeyCodes().empty());

    visualizer.setActive(true, VisualizerPosition::followCursor, VisualizerTheme::neon);
    visualizer.recordKeyDown(keyK);
    visualizer.recordKeyDown(keyJ);
    visualizer.setActive(false, VisualizerPosition::followCursor, VisualizerTheme::neon);
    EXPECT_TRUE(visualizer.pressedKeyCodes().empty());
    EXPECT_EQ(visualizer.pendingKeyReleaseCount(), 0);
    EXPECT_FALSE(visualizer.isTrackingCursor());
    for (const QTimer* timer : visualizer.findChildren<QTimer*>()) {
        EXPECT_FALSE(timer->isActive());
    }
    // The hidden keyboard does not animate either.
    EXPECT_FALSE(visualizer.panel()->contentView().keyboard().isAnimating());

    visualizer.recordKeyDown(keyK);
    visualizer.recordKeyUp(keyJ);
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::neon);
    EXPECT_TRUE(visualizer.pressedKeyCodes().empty());
    EXPECT_EQ(visualizer.pendingKeyReleaseCount(), 0);
}

TEST_F(TypingVisualizerTest, EveryWriteIsAnnouncedBeforeItIsStored) {
    std::vector<std::pair<KeyCodeSet, KeyCodeSet>> keyChanges; // announced, stored at the time
    std::vector<std::pair<VisualizerTheme, VisualizerTheme>> themeChanges;
    int willChange = 0;
    QObject::connect(&visualizer, &TypingVisualizer::pressedKeyCodesWillChange,
                     [&](const KeyCodeSet& value) {
                         keyChanges.emplace_back(value, visualizer.pressedKeyCodes());
                     });
    QObject::connect(&visualizer, &TypingVisualizer::themeWillChange, [&](VisualizerTheme value) {
        themeChanges.emplace_back(value, visualizer.theme());
    });
    QObject::connect(&visualizer, &TypingVisualizer::objectWillChange, [&] { ++willChange; });

    visualizer.updateTheme(VisualizerTheme::arctic); // unchanged, still announced
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::retro);
    visualizer.recordKeyDown(keyK);
    visualizer.recordKeyDown(keyK);
    visualizer.recordKeyUp(keyJ); // never lit, still announced
    visualizer.recordKeyUp(keyK);

    const std::vector<std::pair<VisualizerTheme, VisualizerTheme>> expectedThemes = {
        {VisualizerTheme::arctic, VisualizerTheme::arctic},
        {VisualizerTheme::retro, VisualizerTheme::arctic},
    };
    EXPECT_EQ(themeChanges, expectedThemes);
    const std::vector<std::pair<KeyCodeSet, KeyCodeSet>> expectedKeys = {
        {{keyK}, {}},
        {{keyK}, {keyK}},
        {{keyK}, {keyK}},
        {{}, {keyK}},
    };
    EXPECT_EQ(keyChanges, expectedKeys);
    EXPECT_EQ(willChange, 6);
}

TEST_F(TypingVisualizerTest, TakesKeysPostedFromTheMonitorThreadAndReleasesOnTheMainThread) {
    visualizer.setActive(true, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
    std::thread([this] {
        QMetaObject::invokeMethod(
            &visualizer, [this] { visualizer.recordKeyDown(keyK); }, Qt::QueuedConnection);
    }).join();
    EXPECT_TRUE(runEventsUntil([&] { return visualizer.pressedKeyCodes().contains(keyK); }));
    EXPECT_TRUE(runEventsUntil([&] { return visualizer.pressedKeyCodes().empty(); }))
        << "release timer runs on the main thread";
    visualizer.setActive(false, VisualizerPosition::bottomCenter, VisualizerTheme::arctic);
}

} // namespace
