#include "support/CountingKeySource.h"
#include "support/FakeKeyboardFolder.h"
#include "support/RecordingConsumer.h"
#include "support/ThreadWakeups.h"

#include "Input/KeyboardEventMonitor.h"
#include "platform/input/EvdevKeyEventSource.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

class KeyboardEventMonitorTest : public testing::Test {
protected:
    std::shared_ptr<KeyEventSource> openSource() {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            std::lock_guard lock(threadNameMutex);
            threadName = name;
        }
        const int attempt = ++sourcesOpened;
        if (attempt <= failingOpens) {
            return nullptr;
        }
        return std::make_shared<CountingKeySource>(folder.path(), sourcesAlive, &overlapped);
    }

    void startListening() {
        monitor.setMonitoringActive(true);
        monitor.start();
        ASSERT_TRUE(processEventsUntil([&] { return sourcesAlive == 1; }));
    }

    FakeKeyboardFolder folder;
    RecordingConsumer consumer;
    std::atomic<bool> hasAccess{true};
    std::atomic<int> sourcesOpened{0};
    std::atomic<int> sourcesAlive{0};
    std::atomic<bool> overlapped{false};
    int failingOpens = 0;
    std::mutex threadNameMutex;
    std::string threadName;
    KeyboardEventMonitor monitor{consumer, [this] { return hasAccess.load(); },
                                 [this] {
                                     return openSource();
                                 }};
};

// A press sounds as the key goes down and its release as it comes up; a held key's repeats only
// keep it lit.
TEST_F(KeyboardEventMonitorTest, KeysSoundGoingDownAndUpRepeatsOnlyRecordModifiersReachNothing) {
    folder.plug("event0");
    startListening();

    folder.key("event0", KEY_LEFTSHIFT, 1);
    folder.key("event0", KEY_K, 1);
    folder.key("event0", KEY_K, 2); // held: auto-repeat
    folder.key("event0", KEY_K, 1); // a source that reports a repeat as another press
    folder.key("event0", KEY_K, 0);
    folder.key("event0", KEY_LEFTSHIFT, 0);
    folder.key("event0", KEY_LEFTCTRL, 1); // a modifier alone
    folder.key("event0", KEY_LEFTCTRL, 0);
    folder.key("event0", BTN_LEFT, 1);
    folder.key("event0", BTN_LEFT, 0);
    folder.key("event0", KEY_ENTER, 1);
    folder.key("event0", KEY_ENTER, 0);

    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyUps.size() == 2; }));
    settle();
    EXPECT_EQ(consumer.playedKeys(), (std::vector<std::uint16_t>{40, 36}));
    EXPECT_EQ(consumer.releasedKeys(), (std::vector<std::uint16_t>{40, 36}));
    EXPECT_EQ(consumer.keyDowns, (std::vector<std::uint16_t>{40, 40, 40, 36}));
    EXPECT_EQ(consumer.keyUps, (std::vector<std::uint16_t>{40, 36}));
    EXPECT_FALSE(consumer.playedOnMainThread) << "the sound is played on the monitor's thread";
    EXPECT_FALSE(consumer.recordedOffMainThread) << "the visualizer is called on the main thread";
    std::lock_guard lock(threadNameMutex);
    EXPECT_EQ(threadName, "Zumvex.EventTap");
}

TEST_F(KeyboardEventMonitorTest, InactiveMonitorListensButDeliversNothing) {
    folder.plug("event0");
    monitor.setMonitoringActive(false);
    monitor.start();
    ASSERT_TRUE(processEventsUntil([&] { return sourcesAlive == 1; }));
    folder.key("event0", KEY_A, 1);
    folder.key("event0", KEY_A, 0);
    settle(400ms);
    EXPECT_TRUE(consumer.playedKeys().empty());
    EXPECT_TRUE(consumer.keyDowns.empty());
    EXPECT_TRUE(consumer.keyUps.empty());

    // Takes effect for the very next event, without a restart.
    monitor.setMonitoringActive(true);
    folder.key("event0", KEY_S, 1);
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyDowns.size() == 1; }));
    EXPECT_EQ(consumer.playedKeys(), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(sourcesOpened, 1);
}

TEST_F(KeyboardEventMonitorTest, StartWhileListeningLaunchesNoSecondThread) {
    startListening();
    monitor.start();
    monitor.start();
    settle(300ms);
    EXPECT_EQ(sourcesOpened, 1);
}

TEST_F(KeyboardEventMonitorTest, IdleMonitorStopsAtOnceAndWithoutAccessNeverStarts) {
    auto timed = [](auto&& call) {
        const auto before = std::chrono::steady_clock::now();
        call();
        return std::chrono::steady_clock::now() - before;
    };
    EXPECT_LT(timed([&] { monitor.stop(); }), 5ms);

    hasAccess = false;
    monitor.setMonitoringActive(true);
    monitor.start();
    EXPECT_LT(timed([&] { monitor.stop(); }), 5ms);
    settle(100ms);
    EXPECT_EQ(sourcesOpened, 0);
}

TEST_F(KeyboardEventMonitorTest, StopEndsTheThreadWithinAFractionOfAPass) {
    startListening();
    const auto before = std::chrono::steady_clock::now();
    monitor.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_EQ(sourcesAlive, 0) << "stop() returns only once the thread has let go of its source";
}

TEST_F(KeyboardEventMonitorTest, StopsPromptlyWhileADeviceFloods) {
    folder.plug("event0");
    startListening();
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        input_event burst[128];
        for (auto& record : burst) {
            record = FakeKeyboardFolder::record(EV_KEY, KEY_J, 2);
        }
        while (flooding) {
            folder.writeBytes("event0", burst, sizeof burst);
        }
    });
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyDowns.size() > 1000; }));

    const auto before = std::chrono::steady_clock::now();
    monitor.stop();
    const auto stopTime = std::chrono::steady_clock::now() - before;
    flooding = false;
    flood.join();
    EXPECT_LT(stopTime, 300ms);
}

TEST_F(KeyboardEventMonitorTest, StopThenStartNeverRunsTwoThreadsAtOnce) {
    folder.plug("event0");
    startListening();
    for (int round = 0; round < 20; ++round) {
        monitor.stop();
        monitor.setMonitoringActive(true);
        monitor.start();
    }
    ASSERT_TRUE(processEventsUntil([&] { return sourcesOpened == 21 && sourcesAlive == 1; }));
    EXPECT_FALSE(overlapped);

    folder.key("event0", KEY_D, 1);
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyDowns.size() == 1; }));
    EXPECT_EQ(consumer.playedKeys(), (std::vector<std::uint16_t>{2}));
}

TEST_F(KeyboardEventMonitorTest, ASourceThatCannotOpenLeavesTheMonitorIdleUntilTheNextStart) {
    failingOpens = 1;
    folder.plug("event0");
    monitor.setMonitoringActive(true);
    monitor.start();
    ASSERT_TRUE(processEventsUntil([&] { return sourcesOpened == 1; }));

    // Once the failed thread has put the monitor back to idle, start() tries again.
    ASSERT_TRUE(processEventsUntil([&] {
        monitor.start();
        return sourcesAlive == 1;
    }));
    EXPECT_EQ(sourcesOpened, 2);
    folder.key("event0", KEY_F, 1);
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyDowns.size() == 1; }));
    EXPECT_EQ(consumer.playedKeys(), (std::vector<std::uint16_t>{3}));
}

// Listening costs nothing while no key comes: the thread sleeps until input or a stop wakes it.
// And keys reach the main thread only while something shows them; their sound never waits for
// that.
TEST_F(KeyboardEventMonitorTest, AListeningMonitorSleepsAndWakesTheMainThreadOnlyWhenAsked) {
    folder.plug("event0");
    startListening();
    settle(100ms);
    const auto before = threadWakeups("Zumvex.EventTap");
    ASSERT_TRUE(before);
    settle(700ms);
    EXPECT_EQ(threadWakeups("Zumvex.EventTap"), before) << "the thread woke without input";

    monitor.setDeliversKeyRecords(false);
    folder.key("event0", KEY_K, 1);
    folder.key("event0", KEY_K, 0);
    ASSERT_TRUE(processEventsUntil([&] { return consumer.playedKeys().size() == 1; }));
    settle(100ms);
    EXPECT_TRUE(consumer.keyDowns.empty());
    EXPECT_TRUE(consumer.keyUps.empty());

    monitor.setDeliversKeyRecords(true);
    folder.key("event0", KEY_L, 1);
    folder.key("event0", KEY_L, 0);
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyUps.size() == 1; }));
    EXPECT_EQ(consumer.playedKeys(), (std::vector<std::uint16_t>{40, 37}));
    EXPECT_EQ(consumer.keyDowns, (std::vector<std::uint16_t>{37}));
}

} // namespace
