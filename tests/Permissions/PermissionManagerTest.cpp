#include "Permissions/PermissionManager.h"
#include "platform/permissions/InputAccess.h"
#include "platform/workspace/ApplicationActivationMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The grant itself cannot happen on a test machine: this stands in for the system's answer.
class FakeInputAccess : public InputAccess {
public:
    bool granted = false;
    int queries = 0;
    int requests = 0;
    int pagesOpened = 0;
    bool accessibilityTrusted = false;

    bool hasListenAccess() override {
        ++queries;
        return granted;
    }
    void requestAccess() override { ++requests; }
    bool isAccessibilityTrusted() override { return accessibilityTrusted; }
    void openSettingsPage() override { ++pagesOpened; }
};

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

} // namespace
