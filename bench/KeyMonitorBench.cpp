// Latency of the key path, from an evdev record becoming readable to the sound engine's play()
// being called on the monitor's thread, and the time stop() takes while listening. A named pipe
// stands in for the keyboard device, so the real evdev source and monitor thread are measured.
//
// Run from a release build: <build>/bench/KeyMonitorBench

#include "Input/KeyboardEventMonitor.h"
#include "platform/input/EvdevKeyEventSource.h"

#include <benchmark/benchmark.h>

#include <linux/input.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool isPipe(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

class TimingConsumer final : public KeyEventConsumer {
public:
    void play(std::uint16_t) override {
        playedAt.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        plays.fetch_add(1, std::memory_order_release);
    }
    // A key-up's sound takes the same road.
    void playRelease(std::uint16_t keyCode) override { play(keyCode); }
    void recordKeyDown(std::uint16_t) override {}
    void recordKeyUp(std::uint16_t) override {}

    std::atomic<Clock::rep> playedAt{0};
    std::atomic<int> plays{0};
};

// A folder with one pipe named like an event device, and a monitor listening to it.
struct Rig {
    Rig() {
        char pattern[] = "/tmp/tastolino-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        const auto device = folder / "event0";
        ::mkfifo(device.c_str(), 0600);
        writer = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        monitor.setMonitoringActive(true);
    }
    ~Rig() {
        monitor.stop();
        ::close(writer);
        std::filesystem::remove_all(folder);
    }

    void startAndWait() {
        sourceOpen = false;
        monitor.start();
        while (!sourceOpen.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Let the thread settle into its wait, as it is between real key presses.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::filesystem::path folder;
    int writer = -1;
    TimingConsumer consumer;
    std::atomic<bool> sourceOpen{false};
    KeyboardEventMonitor monitor{consumer, [] { return true; },
                                 [this]() -> std::shared_ptr<KeyEventSource> {
                                     auto source =
                                         std::make_shared<EvdevKeyEventSource>(folder, &isPipe);
                                     sourceOpen = true;
                                     return source;
                                 }};
};

void reportPercentiles(benchmark::State& state, std::vector<double> microseconds) {
    if (microseconds.empty()) {
        return;
    }
    std::sort(microseconds.begin(), microseconds.end());
    auto at = [&](double fraction) {
        return microseconds[static_cast<std::size_t>(fraction * (microseconds.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = microseconds.back();
}

void BM_RecordToPlay(benchmark::State& state) {
    Rig rig;
    rig.startAndWait();
    input_event records[2] = {};
    records[0].type = EV_KEY;
    records[0].code = KEY_K;
    records[0].value = 1;
    records[1].type = EV_SYN;

    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        // Down and up in turn: a key that is down already would only repeat.
        records[0].value = records[0].value == 1 ? 0 : 1;
        const int before = rig.consumer.plays.load(std::memory_order_acquire);
        const auto written = Clock::now();
        [[maybe_unused]] auto result = ::write(rig.writer, records, sizeof records);
        while (rig.consumer.plays.load(std::memory_order_acquire) == before) {
        }
        const Clock::duration latency =
            Clock::duration(rig.consumer.playedAt.load(std::memory_order_relaxed)) -
            written.time_since_epoch();
        const double seconds = std::chrono::duration<double>(latency).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
        // Key presses come apart: let the thread go back to waiting, as between real presses.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    reportPercentiles(state, std::move(samples));
}
BENCHMARK(BM_RecordToPlay)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The same path without the thread's wake-up: one pass of the evdev source over a record that is
// already waiting, handed to a callback. This is the part of the latency that is ours.
void BM_SourcePassWithWaitingRecord(benchmark::State& state) {
    Rig rig;
    EvdevKeyEventSource source(rig.folder, &isPipe);
    input_event records[2] = {};
    records[0].type = EV_KEY;
    records[0].code = KEY_K;
    records[0].value = 1;
    records[1].type = EV_SYN;
    int delivered = 0;
    auto count = [](KeyEventType, std::uint16_t, void* userInfo) {
        ++*static_cast<int*>(userInfo);
    };
    for (auto _ : state) {
        state.PauseTiming();
        [[maybe_unused]] auto result = ::write(rig.writer, records, sizeof records);
        state.ResumeTiming();
        source.runOnce(std::chrono::milliseconds(250), count, &delivered);
    }
    benchmark::DoNotOptimize(delivered);
}
BENCHMARK(BM_SourcePassWithWaitingRecord)->Unit(benchmark::kMicrosecond);

void BM_StopWhileListening(benchmark::State& state) {
    Rig rig;
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        rig.startAndWait();
        state.ResumeTiming();
        const auto before = Clock::now();
        rig.monitor.stop();
        const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    reportPercentiles(state, std::move(samples));
}
BENCHMARK(BM_StopWhileListening)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
