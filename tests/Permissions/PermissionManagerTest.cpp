#include "Permissions/PermissionManager.h"
#include "platform/permissions/InputAccess.h"
#include "platform/workspace/ApplicationActivationMonitor.h"
#include "support/FakeInputAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

void runEventLoopFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void drainPostedTasks() {
    QCoreApplication::processEvents();
}

TEST(PermissionManager, PollsEverySecondWhileMissingAndStopsOnGrant) {
    FakeInputAccess access;
    ApplicationActivationMonitor activations(false);
    PermissionManager manager(access, activations);
    EXPECT_FALSE(manager.hasInputMonitoringAccess());
    EXPECT_TRUE(manager.isPolling());

    std::vector<bool> announced;
    QObject::connect(&manager, &PermissionManager::hasInputMonitoringAccessWillChange,
                     [&](bool value) { announced.push_back(value); });
    runEventLoopFor(2300);
    EXPECT_EQ(announced, (std::vector<bool>{false, false}));

    // Refreshing twice while missing keeps one timer.
    manager.refreshAccessStatus();
    manager.refreshAccessStatus();
    EXPECT_EQ(manager.findChildren<QTimer*>().size(), 1u);

    access.granted = true;
    runEventLoopFor(1200);
    EXPECT_TRUE(manager.hasInputMonitoringAccess());
    EXPECT_FALSE(manager.isPolling());
    EXPECT_TRUE(manager.findChildren<QTimer*>().empty());
    const int queries = access.queries;
    runEventLoopFor(1200);
    EXPECT_EQ(access.queries, queries); // no polling once granted
}

TEST(PermissionManager, RefreshesOnActivation) {
    FakeInputAccess access;
    access.granted = true;
    ApplicationActivationMonitor activations(false);
    PermissionManager manager(access, activations);
    ASSERT_TRUE(manager.hasInputMonitoringAccess());

    // Switching between other programs does not re-read a granted state...
    int queries = access.queries;
    access.granted = false;
    emit activations.otherApplicationActivated();
    drainPostedTasks();
    EXPECT_EQ(access.queries, queries);
    EXPECT_TRUE(manager.hasInputMonitoringAccess());

    // ...until this program becomes active again; then the revocation shows and polling starts.
    emit activations.thisApplicationActivated();
    EXPECT_TRUE(manager.hasInputMonitoringAccess()); // the refresh is a posted task
    drainPostedTasks();
    EXPECT_FALSE(manager.hasInputMonitoringAccess());
    EXPECT_TRUE(manager.isPolling());

    // While missing, every switch between other programs reads the state again.
    queries = access.queries;
    emit activations.otherApplicationActivated();
    emit activations.otherApplicationActivated();
    drainPostedTasks();
    EXPECT_EQ(access.queries, queries + 2);
}

TEST(PermissionManager, RequestOpensNothingByItselfAndAccessibilityNeverStandsIn) {
    FakeInputAccess access;
    access.accessibilityTrusted = true;
    ApplicationActivationMonitor activations(false);
    PermissionManager manager(access, activations);
    EXPECT_TRUE(manager.hasAccessibilityOnly());

    const int queries = access.queries;
    access.granted = true;
    EXPECT_TRUE(manager.requestAccess());
    EXPECT_EQ(access.requests, 1);
    EXPECT_EQ(access.queries, queries + 1);
    EXPECT_EQ(access.pagesOpened, 0);
    EXPECT_FALSE(manager.hasAccessibilityOnly());

    manager.openInputMonitoringSettings();
    EXPECT_EQ(access.pagesOpened, 1);
}

// A grant whose installer the program cannot vouch for starts only after the user has seen what
// it installs and agreed; with nobody to ask, it does not start at all.
TEST(PermissionManager, AGrantThatNeedsConfirmingStartsOnlyWhenConfirmed) {
    struct Case {
        const char* name;
        QString toConfirm;
        bool haveConfirmation;
        bool answer;
        int requests;
        int asked;
    };
    const Case cases[] = {
        {"packaged helper", {}, true, false, 1, 0},
        {"packaged helper, nobody to ask", {}, false, false, 1, 0},
        {"confirmed", "the rule", true, true, 1, 1},
        {"declined", "the rule", true, false, 0, 1},
        {"nobody to ask", "the rule", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInputAccess access;
        access.toConfirm = c.toConfirm;
        ApplicationActivationMonitor activations(false);
        PermissionManager manager(access, activations);
        int asked = 0;
        QString shown;
        if (c.haveConfirmation) {
            manager.setGrantConfirmation(
                [&](const QString& whatIsInstalled,
                    const std::optional<PermissionManager::GrantProblem>&) {
                    ++asked;
                    shown = whatIsInstalled;
                    return c.answer;
                });
        }
        manager.requestAccess();
        EXPECT_EQ(access.requests, c.requests);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(shown, asked ? c.toConfirm : QString());
    }
}

// Revoking starts the system's removal and watches until the access is gone.
TEST(PermissionManager, RevokingWatchesForTheAccessToGo) {
    FakeInputAccess access;
    access.granted = true;
    ApplicationActivationMonitor activations(false);
    PermissionManager manager(access, activations);
    ASSERT_TRUE(manager.hasInputMonitoringAccess());

    manager.revokeAccess();
    EXPECT_EQ(access.revocations, 1);
    runEventLoopFor(1300);
    EXPECT_TRUE(manager.hasInputMonitoringAccess()) << "the prompt is not answered yet";
    access.granted = false;
    runEventLoopFor(1300);
    EXPECT_FALSE(manager.hasInputMonitoringAccess());
}

} // namespace
