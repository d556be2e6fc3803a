#include "support/RecordingConsumer.h"

#include "Input/KeyboardEventMonitor.h"
#include "platform/input/XInputKeyEventSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

using namespace std::chrono_literals;

// These run under a private Xvfb server: keys are typed with xdotool, which the server turns into
// the same raw events a real keyboard produces.
namespace {

void type(const std::string& arguments) {
    const auto command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* variable, const char* value) : name(variable) {
        if (const char* old = std::getenv(name)) {
            previous = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous) {
            ::setenv(name, previous->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(XInputKeyEventSource, IsAvailableOnlyInAnX11SessionThatIsNotWayland) {
    EXPECT_TRUE(XInputKeyEventSource::isSessionAvailable());
    {
        ScopedEnvironment wayland("XDG_SESSION_TYPE", "wayland");
        EXPECT_FALSE(XInputKeyEventSource::isSessionAvailable());
    }
    {
        ScopedEnvironment waylandDisplay("WAYLAND_DISPLAY", "wayland-0");
        EXPECT_FALSE(XInputKeyEventSource::isSessionAvailable());
    }
    {
        ScopedEnvironment noDisplay("DISPLAY", nullptr);
        EXPECT_FALSE(XInputKeyEventSource::isSessionAvailable());
    }
    {
        ScopedEnvironment x11("XDG_SESSION_TYPE", "x11");
        EXPECT_TRUE(XInputKeyEventSource::isSessionAvailable());
    }
}

class XInputKeyMonitorTest : public testing::Test {
protected:
    void SetUp() override {
        monitor.setMonitoringActive(true);
        monitor.start();
        ASSERT_TRUE(processEventsUntil([&] { return sourceOpen.load(); }));
    }

    RecordingConsumer consumer;
    std::atomic<bool> sourceOpen{false};
    KeyboardEventMonitor monitor{consumer, &XInputKeyEventSource::isSessionAvailable,
                                 [this]() -> std::shared_ptr<KeyEventSource> {
                                     std::shared_ptr<KeyEventSource> source =
                                         XInputKeyEventSource::open();
                                     sourceOpen = source != nullptr;
                                     return source;
                                 }};
};

TEST_F(XInputKeyMonitorTest, TypedKeysReachTheConsumersWithTheirCodesAndModifiersAloneDoNot) {
    type("key --delay 30 shift ctrl alt super Caps_Lock Caps_Lock");
    type("key --delay 30 k Return space ctrl+k");

    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyUps.size() >= 4; }));
    settle(200ms);
    const std::vector<std::uint16_t> typed{40, 36, 49, 40};
    EXPECT_EQ(consumer.playedKeys(), typed);
    EXPECT_EQ(consumer.keyDowns, typed);
    EXPECT_EQ(consumer.keyUps, typed);
    EXPECT_FALSE(consumer.recordedOffMainThread);
}

TEST_F(XInputKeyMonitorTest, AHeldKeyIsOneKeyDownAndOneKeyUp) {
    type("keydown j");
    settle(800ms); // well past the server's auto-repeat delay
    type("keyup j");
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyUps.size() == 1; }));
    settle(100ms);
    EXPECT_EQ(consumer.keyDowns, (std::vector<std::uint16_t>{38}));
    EXPECT_EQ(consumer.keyUps, (std::vector<std::uint16_t>{38}));
}

TEST_F(XInputKeyMonitorTest, StopsPromptlyAndHearsNothingAfterwards) {
    const auto before = std::chrono::steady_clock::now();
    monitor.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    type("key a");
    settle(200ms);
    EXPECT_TRUE(consumer.playedKeys().empty());
}

} // namespace
