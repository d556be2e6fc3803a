#include "support/RecordingConsumer.h"

#include "Input/KeyboardEventMonitor.h"
#include "platform/input/XInputKeyEventSource.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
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

// A server of its own that goes away while the source listens: listening ends, the program does
// not (Xlib's and Qt's handlers for a lost server would end the process from this thread).
TEST(XInputKeyEventSource, ALostServerEndsListeningNotTheProgram) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::dup2(pipeFds[1], 3);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(pipeFds[0]);
    ASSERT_FALSE(number.empty()) << "no Xvfb";
    const std::string name = ":" + number;
    ScopedEnvironment display("DISPLAY", name.c_str());
    auto source = XInputKeyEventSource::open();
    ASSERT_TRUE(source);

    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    int keys = 0;
    const auto count = [](KeyEventType, std::uint16_t, void* counter) {
        ++*static_cast<int*>(counter);
    };
    for (int pass = 0; pass < 5; ++pass) {
        source->runOnce(50ms, count, &keys);
    }
    EXPECT_EQ(keys, 0);
    source.reset(); // closing a lost connection ends nothing either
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
    EXPECT_EQ(consumer.releasedKeys(), typed);
    EXPECT_EQ(consumer.keyDowns, typed);
    EXPECT_EQ(consumer.keyUps, typed);
    EXPECT_FALSE(consumer.recordedOffMainThread);
}

// The server's auto-repeat never reaches the raw events: a held key sounds once going down and once
// coming up.
TEST_F(XInputKeyMonitorTest, AHeldKeyIsOneKeyDownAndOneKeyUp) {
    type("keydown j");
    settle(800ms); // well past the server's auto-repeat delay
    type("keyup j");
    ASSERT_TRUE(processEventsUntil([&] { return consumer.keyUps.size() == 1; }));
    settle(100ms);
    EXPECT_EQ(consumer.keyDowns, (std::vector<std::uint16_t>{38}));
    EXPECT_EQ(consumer.keyUps, (std::vector<std::uint16_t>{38}));
    EXPECT_EQ(consumer.playedKeys(), (std::vector<std::uint16_t>{38}));
    EXPECT_EQ(consumer.releasedKeys(), (std::vector<std::uint16_t>{38}));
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
