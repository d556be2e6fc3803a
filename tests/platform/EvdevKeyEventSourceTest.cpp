#include "support/FakeKeyboardFolder.h"

#include "platform/input/EvdevKeyEventSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Event {
    KeyEventType type;
    std::uint16_t keyCode;
    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* out) {
    *out << "{" << static_cast<int>(event.type) << ", " << event.keyCode << "}";
}

constexpr auto down = KeyEventType::keyDown;
constexpr auto up = KeyEventType::keyUp;
constexpr auto repeat = KeyEventType::keyRepeat;
constexpr auto modifierDown = KeyEventType::modifierDown;
constexpr auto modifierUp = KeyEventType::modifierUp;

class EvdevKeyEventSourceTest : public testing::Test {
protected:
    static void record(KeyEventType type, std::uint16_t keyCode, void* userInfo) {
        static_cast<std::vector<Event>*>(userInfo)->push_back({type, keyCode});
    }

    void pass(std::chrono::milliseconds timeout = 50ms) {
        source.runOnce(timeout, &record, &events);
    }

    // Runs passes until `done` holds or `limit` has passed.
    bool passUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 2s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pass();
        }
        return done();
    }

    FakeKeyboardFolder folder;
    EvdevKeyEventSource source{folder.path(), &FakeKeyboardFolder::isKeyboard};
    std::vector<Event> events;
};

struct RecordCase {
    const char* what;
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
    std::vector<Event> expected;
};

TEST_F(EvdevKeyEventSourceTest, TranslatesKeyRecordsAndIgnoresEverythingElse) {
    const RecordCase cases[] = {
        {"K down", EV_KEY, KEY_K, 1, {{down, 40}}},
        {"K auto-repeat", EV_KEY, KEY_K, 2, {{repeat, 40}}},
        {"a held Shift's repeat is a modifier change",
         EV_KEY,
         KEY_LEFTSHIFT,
         2,
         {{modifierDown, 56}}},
        {"K up", EV_KEY, KEY_K, 0, {{up, 40}}},
        {"Return", EV_KEY, KEY_ENTER, 1, {{down, 36}}},
        {"Space", EV_KEY, KEY_SPACE, 1, {{down, 49}}},
        {"left Shift is a modifier change", EV_KEY, KEY_LEFTSHIFT, 1, {{modifierDown, 56}}},
        {"Caps Lock release", EV_KEY, KEY_CAPSLOCK, 0, {{modifierUp, 57}}},
        {"Super", EV_KEY, KEY_LEFTMETA, 1, {{modifierDown, 55}}},
        {"left mouse button", EV_KEY, BTN_LEFT, 1, {}},
        {"touchpad touch", EV_KEY, BTN_TOUCH, 1, {}},
        {"media key without counterpart", EV_KEY, KEY_PLAYPAUSE, 1, {}},
        {"code beyond every table", EV_KEY, 0xFFFF, 1, {}},
        {"odd value", EV_KEY, KEY_K, 7, {}},
        {"scan code record", EV_MSC, MSC_SCAN, 0x70025, {}},
        {"LED record", EV_LED, LED_CAPSL, 1, {}},
        {"pointer motion", EV_REL, REL_X, 5, {}},
    };
    folder.plug("event0");
    ASSERT_TRUE(passUntil([&] { return source.deviceCount() == 1; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        folder.send("event0", c.type, c.code, c.value);
        pass();
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(EvdevKeyEventSourceTest, JoinsRecordsSplitAcrossReads) {
    folder.plug("event0");
    const input_event records[] = {FakeKeyboardFolder::record(EV_KEY, KEY_A, 1),
                                   FakeKeyboardFolder::record(EV_KEY, KEY_S, 1)};
    const auto* bytes = reinterpret_cast<const unsigned char*>(records);
    const std::size_t splits[] = {5, sizeof(input_event) + 3, sizeof records};

    std::size_t written = 0;
    for (auto split : splits) {
        folder.writeBytes("event0", bytes + written, split - written);
        written = split;
        pass();
    }
    EXPECT_EQ(events, (std::vector<Event>{{down, 0}, {down, 1}}));
}

TEST_F(EvdevKeyEventSourceTest, FollowsDevicesPluggedInAndUnplugged) {
    folder.plug("event3");
    folder.plug("mouse0"); // not an event device: never opened
    ASSERT_TRUE(passUntil([&] { return source.deviceCount() == 1; }));

    folder.plug("event7");
    ASSERT_TRUE(passUntil([&] { return source.deviceCount() == 2; }));
    folder.key("event7", KEY_D, 1);
    ASSERT_TRUE(passUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<Event>{{down, 2}}));

    // A keyboard that goes away in the middle of a record leaves the other one alone.
    folder.writeBytes("event3", "\x01\x02\x03", 3);
    folder.unplug("event3");
    ASSERT_TRUE(passUntil([&] { return source.deviceCount() == 1; }));
    events.clear();
    folder.key("event7", KEY_F, 1);
    ASSERT_TRUE(passUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<Event>{{down, 3}}));
}

bool acceptDevices = false;

TEST_F(EvdevKeyEventSourceTest, PicksUpADeviceOnceItsAttributesChange) {
    // udev creates the node first and grants access a moment later; the probe stands in for
    // "cannot be opened yet".
    acceptDevices = false;
    EvdevKeyEventSource gated(
        folder.path(), [](int fd) { return acceptDevices && FakeKeyboardFolder::isKeyboard(fd); });
    folder.plug("event1");
    gated.runOnce(50ms, &record, &events);
    EXPECT_EQ(gated.deviceCount(), 0u);

    acceptDevices = true;
    std::filesystem::permissions(folder.path() / "event1", std::filesystem::perms::owner_all);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (gated.deviceCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        gated.runOnce(50ms, &record, &events);
    }
    EXPECT_EQ(gated.deviceCount(), 1u);
}

TEST(EvdevKeyEventSourceFolder, WaitsForAMissingFolderAndFindsItsKeyboardsWithinASecond) {
    TemporaryDirectory parent;
    const auto input = parent.path() / "input";
    EvdevKeyEventSource source(input, &FakeKeyboardFolder::isKeyboard);
    EXPECT_FALSE(EvdevKeyEventSource::hasReadableKeyboard(input, &FakeKeyboardFolder::isKeyboard));
    std::vector<Event> events;
    auto record = [](KeyEventType type, std::uint16_t keyCode, void* userInfo) {
        static_cast<std::vector<Event>*>(userInfo)->push_back({type, keyCode});
    };
    source.runOnce(250ms, record, &events);

    std::filesystem::create_directory(input);
    const auto device = input / "event0";
    ::mkfifo(device.c_str(), 0600);
    const int writer = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const auto created = std::chrono::steady_clock::now();
    while (source.deviceCount() == 0 && std::chrono::steady_clock::now() - created < 3s) {
        source.runOnce(250ms, record, &events);
    }
    EXPECT_EQ(source.deviceCount(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - created, 1s);
    EXPECT_TRUE(EvdevKeyEventSource::hasReadableKeyboard(input, &FakeKeyboardFolder::isKeyboard));
    ::close(writer);
}

TEST_F(EvdevKeyEventSourceTest, AFloodingDeviceDoesNotStarveAnother) {
    folder.plug("event0");
    folder.plug("event1");
    ASSERT_TRUE(passUntil([&] { return source.deviceCount() == 2; }));
    // Fill the first pipe to the brim with key-downs.
    const auto flood = FakeKeyboardFolder::record(EV_KEY, KEY_J, 2);
    for (int i = 0; i < 4000; ++i) {
        folder.writeBytes("event0", &flood, sizeof flood);
    }
    folder.key("event1", KEY_L, 1);

    for (int passes = 0; passes < 3; ++passes) {
        const auto before = std::chrono::steady_clock::now();
        pass(1s);
        EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << "a pass must stay short";
    }
    EXPECT_NE(std::find(events.begin(), events.end(), Event{down, 37}), events.end());
}

TEST_F(EvdevKeyEventSourceTest, WakeUpFromAnotherThreadEndsAPassPromptly) {
    const auto before = std::chrono::steady_clock::now();
    std::thread waker([&] {
        std::this_thread::sleep_for(20ms);
        source.wakeUp();
    });
    pass(5s);
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

    // A wake-up that comes before the pass is not lost either.
    source.wakeUp();
    const auto again = std::chrono::steady_clock::now();
    pass(5s);
    EXPECT_LT(std::chrono::steady_clock::now() - again, 1s);
}

// A burst wakes the source once: one pass takes everything that is waiting, far more than one
// read's worth.
TEST_F(EvdevKeyEventSourceTest, OnePassTakesEveryRecordThatIsWaiting) {
    folder.plug("event0");
    ASSERT_TRUE(passUntil([&] { return source.deviceCount() == 1; }));
    constexpr int presses = 150; // 600 records with their separators
    for (int i = 0; i < presses; ++i) {
        folder.key("event0", KEY_J, 1);
        folder.key("event0", KEY_J, 0);
    }
    pass();
    EXPECT_EQ(events.size(), 2u * presses);
}

} // namespace
