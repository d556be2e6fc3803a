#include "support/SampleFixture.h"

#include "Sound/SoundEngine.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Stands in for a sound server: drains what OpenAL Soft's file-writing back-end sends into a pipe.
// When it goes away, the back-end's next write fails and it reports the device disconnected, as a
// real back-end does when its server or card disappears.
class PipeListener {
public:
    explicit PipeListener(const std::filesystem::path& pipe)
        : fd_(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { drain(); }) {}
    ~PipeListener() {
        running_ = false;
        thread_.join();
        ::close(fd_);
    }

private:
    void drain() {
        char buffer[65536];
        while (running_) {
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, 10) > 0 && read(fd_, buffer, sizeof buffer) <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    int fd_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

bool anyVoicePlaying(const SoundEngine& engine) {
    for (const auto& pool : engine.voiceOffsets(KeyCategory::normal)) {
        for (int offset : pool) {
            if (offset >= 0) {
                return true;
            }
        }
    }
    return false;
}

// The system engine runs on OpenAL Soft's file-writing back-end, whose file is a pipe. That is
// configured once per process, before the library first reads its configuration, hence a program
// of its own.
struct PipeDevice {
    TemporaryDirectory directory;
    std::filesystem::path pipe = directory.path() / "device";

    PipeDevice() {
        std::signal(SIGPIPE, SIG_IGN);
        if (mkfifo(pipe.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        const auto config = directory.path() / "alsoft.conf";
        std::ofstream(config) << "[general]\ndrivers = wave\n[wave]\nfile = " << pipe.string()
                              << '\n';
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        // No sound server either: a desktop's own must not take the place of the pipe.
        setenv("PULSE_SERVER", ("unix:" + (directory.path() / "no-server").string()).c_str(), 1);
        for (const char* name : {"key_01.wav", "key_02.wav", "space_01.wav"}) {
            SampleFixture::writeTone(
                SampleFixture::sampleFile(directory.path(), SoundProfileID::thock, name), 440.0,
                2.0);
        }
    }
};

const PipeDevice& pipeDevice() {
    static const PipeDevice device;
    return device;
}

// One engine for the whole program; the first call needs a listener on the pipe.
SoundEngine& systemEngine() {
    static const auto engine = SoundEngine::makeSystemDefault(pipeDevice().directory.path());
    return *engine;
}

void waitUntilLost(const SoundEngine& engine) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine.isRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(SoundEngineDeviceLoss, ALostDeviceIsOpenedAgainAtTheNextKeyPress) {
    const auto& device = pipeDevice();
    auto listener = std::make_unique<PipeListener>(device.pipe);
    auto& engine = systemEngine();
    ASSERT_TRUE(engine.isRunning());
    engine.reloadProfile(SoundProfileID::thock);
    ASSERT_TRUE(engine.waitUntilProfileLoaded());
    engine.play(40);
    EXPECT_TRUE(anyVoicePlaying(engine));

    listener.reset();
    waitUntilLost(engine);
    ASSERT_FALSE(engine.isRunning()) << "the back-end never reported the lost device";

    listener = std::make_unique<PipeListener>(device.pipe);
    engine.play(40);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_TRUE(anyVoicePlaying(engine));
    const auto pools = engine.voiceOffsets(KeyCategory::normal);
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[0].size(), 4u);
    EXPECT_EQ(pools[1].size(), 4u);
}

// Key presses that reopen a lost device race reloads and spatial switches on the main thread:
// the device, its context and every voice are replaced while presses may be starting voices.
TEST(SoundEngineDeviceLoss, ReopeningRacesReloadsAndSpatialSwitches) {
    const auto& device = pipeDevice();
    auto listener = std::make_unique<PipeListener>(device.pipe);
    auto& engine = systemEngine();
    engine.play(40); // brings the device back if an earlier test left it lost

    std::atomic<bool> running{true};
    std::atomic<long> presses{0};
    std::thread presser([&] {
        std::uint16_t key = 0;
        while (running.load(std::memory_order_relaxed)) {
            engine.play(key);
            key = static_cast<std::uint16_t>((key + 11) % 128);
            presses.fetch_add(1, std::memory_order_relaxed);
        }
    });

    int losses = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        listener.reset();
        waitUntilLost(engine);
        // A press that reopens now waits in the back-end's open until a listener is back.
        listener = std::make_unique<PipeListener>(device.pipe);
        engine.reloadProfile(losses % 2 ? SoundProfileID::thock : SoundProfileID::mxBlue);
        engine.setSpatialAudioEnabled(losses % 3 != 0);
        engine.playPreview();
        ++losses;
    }
    running = false;
    presser.join();
    // The last reload opens the device from the loader thread, and opening the pipe waits for a
    // reader: it must be done while the listener is still there.
    EXPECT_TRUE(engine.waitUntilProfileLoaded());

    EXPECT_GT(losses, 3);
    EXPECT_GT(presses.load(), losses);
    engine.play(40);
    EXPECT_TRUE(engine.isRunning());
}

} // namespace
