#include "platform/audio/PulseAudioOutputDevices.h"

#include "support/EventLoop.h"
#include "support/PulseServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using State = AudioOutputDevices::State;

// The list of outputs against a private PulseAudio server with null sinks.
class PulseAudioOutputDevicesTest : public testing::Test {
protected:
    void SetUp() override {
        if (!PulseServer::available()) {
            GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
        }
    }

    bool load(const QString& sink, const QString& description) {
        return server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=") + sink,
                             QStringLiteral("sink_properties=\"device.description='") +
                                 description + QStringLiteral("'\"")});
    }
    bool unload(const QString& sink) {
        return server.pactl(
            {QStringLiteral("unload-module"), QString::number(server.sinkModule(sink))});
    }

    bool lists(const std::vector<AudioOutputDevice>& expected) {
        return runEventsUntil(
            [&] { return devices.state() == State::available && devices.devices() == expected; });
    }

    PulseServer server;
    PulseAudioOutputDevices devices;
};

TEST_F(PulseAudioOutputDevicesTest, TheListFollowsTheServerWhileWatched) {
    ASSERT_TRUE(server.start({QStringLiteral("one")})) << server.error().toStdString();
    ASSERT_TRUE(load(QStringLiteral("speakers"), QStringLiteral("Speakers")));
    EXPECT_EQ(devices.state(), State::unknown) << "nothing asked before a watch";

    int changes = 0;
    QObject::connect(&devices, &AudioOutputDevices::changed, [&] { ++changes; });
    devices.watch();
    const AudioOutputDevice nullOutput{"one", "Null Output"};
    const AudioOutputDevice speakers{"speakers", "Speakers"};
    EXPECT_TRUE(lists({nullOutput, speakers}));

    // Plugged in, unplugged.
    ASSERT_TRUE(load(QStringLiteral("usb"), QStringLiteral("USB Headset")));
    EXPECT_TRUE(lists({nullOutput, speakers, {"usb", "USB Headset"}}));
    ASSERT_TRUE(unload(QStringLiteral("usb")));
    EXPECT_TRUE(lists({nullOutput, speakers}));

    // A sink's news that leaves the list as it was is not told.
    runEventsFor(200ms);
    const int told = changes;
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("set-sink-volume"), QStringLiteral("speakers"), QStringLiteral("50%")}));
    runEventsFor(300ms);
    EXPECT_EQ(changes, told);

    // Unwatched, it keeps the last list and hears nothing; watched again, it catches up.
    devices.unwatch();
    ASSERT_TRUE(unload(QStringLiteral("speakers")));
    runEventsFor(300ms);
    EXPECT_EQ(devices.devices(), (std::vector<AudioOutputDevice>{nullOutput, speakers}));
    devices.watch();
    EXPECT_TRUE(lists({nullOutput}));
}

TEST_F(PulseAudioOutputDevicesTest, WithoutAServerItSaysSoAndFindsOneThatComes) {
    devices.watch();
    EXPECT_TRUE(runEventsUntil([&] { return devices.state() == State::unavailable; }));
    EXPECT_TRUE(devices.devices().empty());

    ASSERT_TRUE(server.start({QStringLiteral("one")})) << server.error().toStdString();
    EXPECT_TRUE(lists({{"one", "Null Output"}}));

    // A restarting server: gone for a moment, then back with its outputs.
    server.stop();
    ASSERT_TRUE(server.start({QStringLiteral("one"), QStringLiteral("two")}))
        << server.error().toStdString();
    EXPECT_TRUE(lists({{"one", "Null Output"}, {"two", "Null Output"}}));
}

} // namespace
