#include "Settings/SettingsView.h"
#include "Permissions/LaunchAtLoginManager.h"
#include "Settings/GeneralTab.h"
#include "Settings/SettingsAppHeader.h"
#include "Settings/SettingsRows.h"
#include "Settings/SettingsSection.h"
#include "Settings/SettingsSetupBanner.h"
#include "Settings/SettingsText.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SoundTab.h"
#include "Settings/VisualizerTab.h"
#include "SettingsFixture.h"
#include "UI/OverlayScrollBar.h"
#include "UI/Palette.h"
#include "UI/SettingsGlassTabBar.h"
#include "support/EventLoop.h"
#include "support/WidgetPixels.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <set>

using namespace std::chrono_literals;

namespace {

using Tabs = std::set<SettingsTab>;

TEST(SettingsViewTest, BadgesForEachAccessAndInstallCombination) {
    struct Case {
        bool access;
        bool needsRelocation;
        Tabs badges;
    };
    const Case cases[] = {
        {true, false, {}},
        {true, true, {SettingsTab::general}},
        {false, false, {SettingsTab::general, SettingsTab::sound, SettingsTab::visualizer}},
        {false, true, {SettingsTab::general, SettingsTab::sound, SettingsTab::visualizer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "access " << c.access << ", relocation " << c.needsRelocation);
        EXPECT_EQ(SettingsView::tabBadgeTabs(c.access, c.needsRelocation), c.badges);
    }
}

// The bar follows the permission: revoked, every tab carries a dot; granted again, none does (a
// build tree never asks to move).
TEST(SettingsViewTest, TheBarsDotsFollowThePermission) {
    SettingsFixture fixture(true);
    SettingsView view(fixture.settings, fixture.permissions);
    EXPECT_EQ(view.tabBar()->badgeTabs(), Tabs{});
    fixture.setAccess(false);
    EXPECT_EQ(view.tabBar()->badgeTabs(),
              (Tabs{SettingsTab::general, SettingsTab::sound, SettingsTab::visualizer}));
    fixture.setAccess(true);
    EXPECT_EQ(view.tabBar()->badgeTabs(), Tabs{});
}

// Asked for while the window is closed, the tab is where the window opens, at once, and the
// request is gone; a new view starts on General.
TEST(SettingsViewTest, ATabRequestedWhileClosedIsWhereTheWindowOpens) {
    SettingsFixture fixture;
    SettingsWindow window;
    EXPECT_EQ(window.view()->selectedTab(), SettingsTab::general);
    fixture.settings.setRequestedSettingsTab(SettingsTab::visualizer);
    EXPECT_EQ(window.view()->selectedTab(), SettingsTab::general);

    window.show();
    EXPECT_EQ(window.view()->selectedTab(), SettingsTab::visualizer);
    EXPECT_EQ(window.view()->tabContent(), window.view()->visualizerTab());
    EXPECT_EQ(window.view()->tabBar()->selection(), SettingsTab::visualizer);
    EXPECT_FALSE(window.view()->tabBar()->isAnimating());
    EXPECT_EQ(window.view()->tabBar()->highlightRect(),
              window.view()->tabBar()->itemRect(SettingsTab::visualizer));
    EXPECT_EQ(fixture.settings.requestedSettingsTab(), std::nullopt);
}

TEST(SettingsViewTest, ATabRequestedWhileOpenSwitchesThePageWithoutTheSlide) {
    SettingsFixture fixture;
    SettingsWindow window;
    window.show();
    for (const SettingsTab tab :
         {SettingsTab::sound, SettingsTab::visualizer, SettingsTab::general}) {
        SCOPED_TRACE(std::string(tab.id()));
        fixture.settings.setRequestedSettingsTab(tab);
        EXPECT_EQ(window.view()->selectedTab(), tab);
        EXPECT_FALSE(window.view()->tabBar()->isAnimating());
        EXPECT_EQ(window.view()->tabBar()->highlightRect(), window.view()->tabBar()->itemRect(tab));
        EXPECT_EQ(fixture.settings.requestedSettingsTab(), std::nullopt);
    }
}

// A click in the bar switches the page too.
TEST(SettingsViewTest, ClickingATabShowsItsPage) {
    SettingsFixture fixture;
    SettingsView view(fixture.settings, fixture.permissions);
    view.show();
    SettingsGlassTabBar& bar = *view.tabBar();
    click(bar, bar.itemRect(SettingsTab::sound).center());
    EXPECT_EQ(view.selectedTab(), SettingsTab::sound);
    EXPECT_EQ(view.tabContent(), view.soundTab());
}

// Showing the window and the program becoming active read the permission and the login item
// again; the desktop's autostart entry wins over the stored setting.
TEST(SettingsViewTest, ShowingAndActivationReconcileAccessAndLaunchAtLogin) {
    SettingsFixture fixture(false);
    fixture.settings.setLaunchAtLogin(true); // stored, but no autostart entry exists
    SettingsWindow window;
    const int queries = fixture.access.queries;
    window.show();
    EXPECT_GT(fixture.access.queries, queries);
    EXPECT_FALSE(fixture.settings.launchAtLogin());

    // Switched on behind the window's back, and access granted meanwhile.
    ASSERT_EQ(LaunchAtLoginManager::setEnabled(true), std::nullopt);
    fixture.access.granted = true;
    window.view()->applicationDidBecomeActive();
    EXPECT_TRUE(fixture.settings.launchAtLogin());
    EXPECT_TRUE(fixture.permissions.hasInputMonitoringAccess());
    ASSERT_EQ(LaunchAtLoginManager::setEnabled(false), std::nullopt);
}

// Closing hides the window and says so; the same window and content come back, state and all.
TEST(SettingsViewTest, ClosingHidesAnnouncesAndKeepsTheContent) {
    SettingsFixture fixture;
    int closedPosts = 0;
    QObject context;
    fixture.notifications.addObserver(NotificationCenter::settingsWindowClosed, &context,
                                      [&] { ++closedPosts; });
    SettingsWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tastolino Settings"));
    window.show();
    SettingsView* view = window.view();
    view->insertPreviewKeyCode(0);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closedPosts, 1);
    window.show();
    EXPECT_EQ(window.view(), view);
    EXPECT_EQ(view->previewPressedKeyCodes(), KeyCodeSet{0});
}

// 480 × 520 and not resizable, whatever the page; the long pages scroll.
TEST(SettingsViewTest, TheContentKeepsItsSizeAndLongPagesScroll) {
    SettingsFixture fixture;
    SettingsWindow window;
    window.show();
    for (const SettingsTab tab : SettingsTab::allCases()) {
        fixture.settings.setRequestedSettingsTab(tab);
        QApplication::processEvents();
        EXPECT_EQ(window.view()->size(), QSize(480, 520));
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
    }
    for (SettingsTabContent* page : std::initializer_list<SettingsTabContent*>{
             window.view()->soundTab(), window.view()->visualizerTab()}) {
        fixture.settings.setRequestedSettingsTab(
            page == window.view()->soundTab() ? SettingsTab::sound : SettingsTab::visualizer);
        QApplication::processEvents();
        EXPECT_GT(page->verticalScrollBar()->maximum(), 0);
    }
}

// A long page keeps the window's whole width for its cards: the scroll bar is a thin one drawn over
// the right margin, in the tertiary colour, shown while the page scrolls and gone a moment after.
TEST(SettingsViewTest, ALongPageScrollsUnderAThinBarThatTakesNoWidth) {
    SettingsFixture fixture;
    SettingsWindow window;
    window.show();
    fixture.settings.setRequestedSettingsTab(SettingsTab::sound);
    QApplication::processEvents();
    SoundTab& page = *window.view()->soundTab();
    ASSERT_GT(page.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(page.viewport()->width(), page.width());
    EXPECT_EQ(page.column()->width(), page.width()) << "the cards give up width to a bar";

    OverlayScrollBar& bar = *page.overlayScrollBar();
    EXPECT_FALSE(bar.isShown()) << "before any scrolling";
    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum() / 2);
    ASSERT_TRUE(runEventsUntil([&] { return bar.opacity() == 1.0; }, 1s));
    // Over the right margin, clear of the cards.
    EXPECT_GE(bar.mapTo(&page, bar.thumbRect().topLeft()).x(),
              page.width() - SettingsTabContent::padding);
    const QImage image = renderWidget(bar, 1.0);
    const QRectF thumb = bar.thumbRect();
    EXPECT_TRUE(near(pixelAt(image, thumb.center()), Palette::current().tertiary, 2))
        << pixelAt(image, thumb.center()).name(QColor::HexArgb).toStdString();
    EXPECT_TRUE(runEventsUntil([&] { return !bar.isShown(); }, 3s)) << "it stays";
}

TEST(SettingsViewTest, ASectionWithoutATitleIsOnlyItsCard) {
    QWidget window;
    auto* untitled = new SettingsSection(
        std::nullopt, [] { return QList<QWidget*>{new QLabel}; }, &window);
    auto* titled = new SettingsSection(
        QStringLiteral("Volume"), [] { return QList<QWidget*>{new QLabel}; }, &window);
    untitled->setGeometry(0, 0, 300, untitled->sizeHint().height());
    titled->setGeometry(0, 120, 300, titled->sizeHint().height());
    window.resize(300, 240);
    window.show();
    EXPECT_EQ(untitled->titleLabel(), nullptr);
    EXPECT_EQ(untitled->card()->geometry(), untitled->rect().marginsRemoved(untitled->outsets()));
    ASSERT_NE(titled->titleLabel(), nullptr);
    EXPECT_EQ(titled->titleLabel()->text(), QStringLiteral("VOLUME"));
    EXPECT_EQ(titled->titleLabel()->geometry().top(), 0);
    EXPECT_EQ(titled->titleLabel()->geometry().left(), titled->card()->geometry().left());
    EXPECT_EQ(titled->card()->geometry().top(),
              titled->titleLabel()->geometry().bottom() + 1 + SettingsSection::spacing);
}

TEST(SettingsViewTest, StatusRowDotIsGreenWhenPositiveAndOrangeOtherwise) {
    const Palette palette = Palette::current();
    for (const bool positive : {true, false}) {
        SettingsStatusRow row(QStringLiteral("Status"), QStringLiteral("On"), positive);
        row.resize(300, 30);
        row.show();
        const QImage image = renderWidget(row, 2.0);
        const QColor dot = pixelAt(image, QRectF(row.dotRect()).center());
        EXPECT_EQ(dot, resolve(positive ? TextColor::green : TextColor::orange, palette));
    }
}

TEST(SettingsViewTest, VersionLineFallsBackToOneZeroZero) {
    EXPECT_EQ(SettingsAppHeader::versionText(QString()), QStringLiteral("Version 1.0.0"));
    EXPECT_EQ(SettingsAppHeader::versionText(QStringLiteral("2.3.1")),
              QStringLiteral("Version 2.3.1"));
    EXPECT_EQ(SettingsAppHeader::versionText(),
              QStringLiteral("Version ") + QString::fromUtf8(TASTOLINO_VERSION));
}

// The banner's button starts the grant and opens the page that explains it; its steps name the
// button by its text here.
TEST(SettingsViewTest, SetupBannerButtonRequestsAccessAndOpensTheHelpPage) {
    SettingsFixture fixture(false);
    SettingsSetupBanner banner(fixture.permissions);
    EXPECT_EQ(SettingsSetupBanner::stepTexts().first(),
              QStringLiteral("Click \"Grant Access\" below"));
    auto* button = banner.findChild<SettingsProminentButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Grant Access"));
    button->click();
    EXPECT_EQ(fixture.access.requests, 1);
    EXPECT_EQ(fixture.access.pagesOpened, 1);
}

} // namespace
