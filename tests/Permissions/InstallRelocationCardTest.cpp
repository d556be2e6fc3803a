#include "Permissions/InstallRelocationCard.h"
#include "Permissions/DragToApplicationsPrompt.h"
#include "Permissions/InstallLocation.h"
#include "UI/GlassButton.h"
#include "UI/Palette.h"
#include "UI/TextStyles.h"
#include "support/EventLoop.h"
#include "support/WidgetPixels.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <ctime>

namespace {

using Style = InstallRelocationCard::Style;

// What each of the callers' three cards shows.
TEST(InstallRelocationCard, PartsOfEachKind) {
    struct Case {
        const char* name;
        Style style;
        bool manual;
        bool glassCard;
        DragToApplicationsPrompt::Style prompt;
        QString explanation;
        TextStyle explanationStyle;
        int steps;
        GlassButton::Style moveStyle;
    };
    const Case cases[] = {
        {"standalone with the manual route", Style::standalone, true, true,
         DragToApplicationsPrompt::Style::full,
         "Tastolino is running from \"Downloads\". Install to Applications so Input Access stays "
         "linked to the app.",
         TextStyle::subheadline, 3, GlassButton::Style::plain},
        {"embedded with the manual route", Style::embedded, true, false,
         DragToApplicationsPrompt::Style::compact,
         "Tastolino is running from \"Downloads\". Drag it to Applications before granting Input "
         "Access.",
         TextStyle::footnote, 0, GlassButton::Style::plain},
        {"standalone, automatic only", Style::standalone, false, true,
         DragToApplicationsPrompt::Style::full,
         "Tastolino is running from \"Downloads\". Install to Applications so Input Access stays "
         "linked to the app.",
         TextStyle::subheadline, 3, GlassButton::Style::prominent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRelocationCard card(c.style, c.manual, QStringLiteral("Downloads"));
        EXPECT_EQ(card.glassCard() != nullptr, c.glassCard);
        EXPECT_EQ(card.hasHeader(), c.glassCard);
        EXPECT_EQ(card.prompt()->style(), c.prompt);
        EXPECT_EQ(card.explanationLabel()->text(), c.explanation);
        EXPECT_EQ(card.explanationLabel()->font(), TextStyles::font(c.explanationStyle));
        EXPECT_TRUE(card.explanationLabel()->wordWrap());
        EXPECT_EQ(card.stepTexts().size(), c.steps);
        EXPECT_EQ(card.manualButton() != nullptr, c.manual);
        if (card.manualButton() != nullptr) {
            EXPECT_EQ(card.manualButton()->text(), "Open File Manager");
            EXPECT_EQ(card.manualButton()->style(), GlassButton::Style::prominent);
        }
        EXPECT_EQ(card.moveButton()->text(), "Move to Applications Automatically");
        EXPECT_EQ(card.moveButton()->style(), c.moveStyle);
        EXPECT_FALSE(card.isMoving());
        EXPECT_TRUE(card.errorLabel()->isHidden());
    }
    InstallRelocationCard standalone(Style::standalone, true, QStringLiteral("Downloads"));
    EXPECT_EQ(standalone.stepTexts(),
              (QStringList{"Click \"Open File Manager\" and drag Tastolino to Applications",
                           "Open Tastolino from Applications", "Then grant Input Access"}));
}

// Offered → Moving (both buttons off, a spinner in place of the text) → Failed (the text in
// red) → pressing again clears the error before the next attempt.
TEST(InstallRelocationCard, AMoveThatFailsShowsWhyAndCanBeTriedAgain) {
    InstallRelocationCard card(Style::standalone, true, QStringLiteral("Downloads"));
    card.resize(440, card.sizeHint().height());
    card.show();
    int attempts = 0;
    bool stateSeenDuringMove = false;
    bool manualOpened = false;
    card.setRevealAction([&] { manualOpened = true; });
    card.setMoveAction([&]() -> std::optional<QString> {
        ++attempts;
        stateSeenDuringMove = card.isMoving() && !card.moveButton()->isEnabled() &&
                              !card.manualButton()->isEnabled() && card.moveButton()->isBusy() &&
                              card.errorLabel()->isHidden() && !card.moveError().has_value();
        return QStringLiteral("Tastolino is already in Applications.");
    });

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        card.moveButton()->click();
        EXPECT_TRUE(card.isMoving());
        EXPECT_FALSE(card.moveButton()->isEnabled());
        ASSERT_TRUE(runEventsUntil([&] { return attempts == attempt && !card.isMoving(); }));
        EXPECT_TRUE(stateSeenDuringMove);
        EXPECT_EQ(card.moveError(), "Tastolino is already in Applications.");
        EXPECT_FALSE(card.errorLabel()->isHidden());
        EXPECT_EQ(card.errorLabel()->text(), "Tastolino is already in Applications.");
        const QColor red = card.errorLabel()->palette().color(QPalette::WindowText);
        EXPECT_GT(red.red(), 200);
        EXPECT_LT(red.green(), 90);
        EXPECT_TRUE(card.moveButton()->isEnabled());
        EXPECT_FALSE(card.moveButton()->isBusy());
        EXPECT_TRUE(card.manualButton()->isEnabled());
    }

    card.manualButton()->click();
    EXPECT_TRUE(manualOpened);
}

// Without a stand-in, the card moves the running copy: this test program runs from a build tree,
// which is never moved, and nothing of the program's claim or life is touched.
TEST(InstallRelocationCard, TheRealMoveOfABuildTreeSaysItIsNotNeeded) {
    std::vector<std::string> steps;
    const InstallLocation::MoveActions previous = InstallLocation::moveActions();
    InstallLocation::setMoveActions({[&] { steps.push_back("release"); },
                                     [&] { steps.push_back("reclaim"); },
                                     [&] {
                                         steps.push_back("quit");
                                     }});
    InstallRelocationCard card(Style::embedded);
    EXPECT_TRUE(card.explanationLabel()->text().contains("\"Debug\""));
    card.startMove();
    ASSERT_TRUE(runEventsUntil([&] { return !card.isMoving(); }));
    EXPECT_EQ(card.errorLabel()->text(), "Tastolino is already in Applications.");
    EXPECT_FALSE(card.errorLabel()->isHidden());
    EXPECT_TRUE(steps.empty());
    InstallLocation::setMoveActions(previous);
}

// A move that succeeds has asked the program to quit; the card does not report anything.
TEST(InstallRelocationCard, AMoveThatSucceedsShowsNoError) {
    InstallRelocationCard card(Style::embedded, true, QStringLiteral("Downloads"));
    bool moved = false;
    card.setMoveAction([&]() -> std::optional<QString> {
        moved = true;
        return std::nullopt;
    });
    card.startMove();
    card.startMove(); // a second press while moving does nothing
    ASSERT_TRUE(runEventsUntil([&] { return !card.isMoving(); }));
    EXPECT_TRUE(moved);
    EXPECT_FALSE(card.moveError().has_value());
    EXPECT_TRUE(card.errorLabel()->isHidden());
}

// An idle welcome window cost 15 % of a core: every frame of the pulse rendered the program's icon
// from its SVG again and repainted the whole picture. Now a second of pulsing on screen costs the
// main thread a few milliseconds.
TEST(DragToApplicationsPrompt, PulsingCostsLittle) {
    InstallRelocationCard card(InstallRelocationCard::Style::standalone, true, "Downloads");
    card.resize(card.sizeHint().expandedTo(QSize(440, 0)));
    card.show();
    runEventsFor(std::chrono::milliseconds(300));
    const auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    };
    const double before = threadTime();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double spent = threadTime() - before;
    EXPECT_LT(spent, 30.0) << "milliseconds of the main thread in one second of pulsing";
}

// The arrow pulses while the prompt is on screen, and only then; the picture is the same size
// whatever the program's file is called, and the full one is the larger.
TEST(DragToApplicationsPrompt, PulsesWhileShownInItsSize) {
    DragToApplicationsPrompt full(DragToApplicationsPrompt::Style::full);
    DragToApplicationsPrompt compact(DragToApplicationsPrompt::Style::compact);
    EXPECT_FALSE(full.isPulsing());
    full.resize(400, full.sizeHint().height());
    full.show();
    EXPECT_TRUE(full.isPulsing());
    std::set<int> opacities;
    runEventsUntil(
        [&] {
            opacities.insert(static_cast<int>(full.arrowOpacity() * 100));
            return opacities.size() > 3;
        },
        std::chrono::seconds(3));
    EXPECT_GT(opacities.size(), 3u) << "the arrow's opacity changes";
    EXPECT_LE(*opacities.rbegin(), 35);
    full.hide();
    EXPECT_FALSE(full.isPulsing());
    EXPECT_DOUBLE_EQ(full.arrowOpacity(), 0.35);

    EXPECT_EQ(full.sizeHint().width(), 196);
    EXPECT_EQ(compact.sizeHint().width(), 168);
    EXPECT_GT(full.sizeHint().height(), compact.sizeHint().height());
    // Centred in the width it is given.
    const QRectF row = full.rowRect();
    EXPECT_NEAR(row.center().x(), 200, 0.5);
    EXPECT_EQ(DragToApplicationsPrompt::metrics(DragToApplicationsPrompt::Style::full).iconSize,
              48);
    EXPECT_EQ(DragToApplicationsPrompt::metrics(DragToApplicationsPrompt::Style::compact).iconSize,
              36);
    EXPECT_FALSE(DragToApplicationsPrompt::folderIcon().isNull());
    EXPECT_FALSE(DragToApplicationsPrompt::applicationIcon().isNull());

    // Both icons are drawn: something opaque at each end of the row, nothing in the margins.
    const QImage image = renderWidget(full, 2.0);
    const double iconMiddle = row.top() + 24;
    EXPECT_GT(pixelAt(image, {row.left() + 24, iconMiddle}).alpha(), 0);
    EXPECT_GT(pixelAt(image, {row.right() - 24, iconMiddle}).alpha(), 0);
    EXPECT_EQ(pixelAt(image, {10, iconMiddle}).alpha(), 0);
}

} // namespace
