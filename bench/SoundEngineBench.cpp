// The key-press path and a profile reload, on a loopback engine. Run from a release build:
//   <build>/bench/SoundEngineBench --benchmark_repetitions=10 --benchmark_report_aggregates_only
// `allocs/press` counts heap allocations made by play() itself: it must stay 0.
// The system-device cases use whatever OpenAL Soft opens by default; to try a real playback
// device without a sound card, point ALSOFT_CONF at a file with "drivers = wave" and
// "[wave] file = /dev/null".

#include "Core/VirtualKeyCode.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundProfile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/paths/ResourceDirectory.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <numbers>
#include <string>
#include <vector>

namespace {
std::atomic<long> allocations{0};
}

// Not inlined: GCC 13 and later, seeing malloc() and free() inlined into new and delete
// expressions, take them for a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

const SoundProfileID benchProfile = SoundProfileID::default_;

// Shipped samples when the build has them, else stand-ins of the same shape: 48 kHz mono 16-bit,
// 300 ms each.
struct Samples {
    std::filesystem::path root;
    bool shipped = false;

    Samples() {
        const auto installed = ResourceDirectory::path();
        if (!SoundProfile::standard(benchProfile)
                 .bundleURLs(KeyCategory::normal, installed)
                 .empty()) {
            root = installed;
            shipped = true;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "tastolino-bench-XXXXXX");
        root = mkdtemp(pattern.data());
        const char* names[] = {"key_01.wav",   "key_02.wav",       "space_01.wav",
                               "enter_01.wav", "backspace_01.wav", "modifier_01.wav"};
        double pitch = 300.0;
        for (const char* name : names) {
            write(root / "Sounds" / std::string(benchProfile.rawValue()) / name, pitch);
            pitch += 200.0;
        }
    }
    ~Samples() {
        if (!shipped) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }

    static void write(const std::filesystem::path& file, double pitch) {
        std::filesystem::create_directories(file.parent_path());
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        std::vector<float> tone(48000 * 3 / 10);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            tone[i] = static_cast<float>(
                0.3 * std::exp(-static_cast<double>(i) / 4800.0) *
                std::sin(2.0 * std::numbers::pi * pitch * static_cast<double>(i) / 48000.0));
        }
        sf_writef_float(out, tone.data(), static_cast<sf_count_t>(tone.size()));
        sf_close(out);
    }
};

Samples& samples() {
    static Samples instance;
    return instance;
}

void playBenchmark(benchmark::State& state, bool spatial) {
    auto engine = SoundEngine::makeLoopback(samples().root, 48000);
    engine->setSpatialAudioEnabled(spatial);
    engine->reloadProfile(benchProfile);
    engine->waitUntilProfileLoaded();
    namespace vk = VirtualKeyCode;
    const std::uint16_t keys[] = {vk::a,         vk::s,         vk::d,     vk::f, vk::k, vk::space,
                                  vk::returnKey, vk::deleteKey, vk::shift, vk::q, vk::w, vk::e,
                                  vk::r,         vk::t,         vk::y,     vk::u};
    std::size_t next = 0;
    long before = allocations.load();
    for (auto _ : state) {
        engine->play(keys[next++ % std::size(keys)]);
    }
    const long made = allocations.load() - before;
    state.counters["allocs/press"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    state.SetLabel(samples().shipped ? "shipped samples" : "stand-in samples");
}

void BM_play_spatial(benchmark::State& state) {
    playBenchmark(state, true);
}
void BM_play_plain(benchmark::State& state) {
    playBenchmark(state, false);
}

void BM_reloadProfile(benchmark::State& state) {
    auto engine = SoundEngine::makeLoopback(samples().root, 48000);
    for (auto _ : state) {
        engine->reloadProfile(benchProfile);
        engine->waitUntilProfileLoaded();
    }
    state.SetLabel(samples().shipped ? "shipped samples" : "stand-in samples");
}

// Mixing while typing: a key every range(1) ms (0: none, only the mix of silence), mixed in
// blocks of range(0) frames (the size a sound server asks for at a time); one iteration is one
// second of sound.
void mixWhileTyping(benchmark::State& state, bool spatial) {
    auto engine = SoundEngine::makeLoopback(samples().root, 48000);
    engine->setSpatialAudioEnabled(spatial);
    engine->reloadProfile(benchProfile);
    const auto block = static_cast<std::size_t>(state.range(0));
    std::vector<float> out(block * 2);
    const std::size_t keyEvery =
        state.range(1) > 0 ? static_cast<std::size_t>(48 * state.range(1)) : SIZE_MAX;
    std::size_t sinceKey = state.range(1) > 0 ? keyEvery : 0;
    std::uint16_t key = 0;
    for (auto _ : state) {
        for (std::size_t done = 0; done < 48000; done += block) {
            if (sinceKey >= keyEvery) {
                engine->play(key);
                key = static_cast<std::uint16_t>((key + 1) % 50);
                sinceKey = 0;
            }
            engine->render(out.data(), block);
            sinceKey += block;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(samples().shipped ? "shipped samples" : "stand-in samples");
}

void BM_mixWhileTyping_spatial(benchmark::State& state) {
    mixWhileTyping(state, true);
}
void BM_mixWhileTyping_plain(benchmark::State& state) {
    mixWhileTyping(state, false);
}
BENCHMARK(BM_mixWhileTyping_spatial)
    ->ArgsProduct({{128, 256, 1024}, {0, 12, 100}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mixWhileTyping_plain)
    ->ArgsProduct({{128, 1024}, {0, 12}})
    ->Unit(benchmark::kMillisecond);

// What a key press pays when there is no output device: one real attempt to open it, and the
// press path that only retries now and then.
void BM_openWithoutDevice(benchmark::State& state) {
    for (auto _ : state) {
        struct Silence final : MixSource {
            void mix(float* out, int frames) override { std::fill(out, out + 2 * frames, 0.0f); }
            bool startInPast(float*, int) override { return false; }
        } silence;
        auto output = AudioOutput::systemDefault(silence);
        if (output->start()) {
            state.SkipWithError("this machine has an output device");
            break;
        }
    }
}

// One engine on the system's output for the whole program, as the program has.
SoundEngine& systemEngine() {
    static const auto engine = SoundEngine::makeSystemDefault(samples().root);
    return *engine;
}

void BM_playWithoutDevice(benchmark::State& state) {
    auto& engine = systemEngine();
    if (engine.isRunning()) {
        state.SkipWithError("this machine has an output device");
        return;
    }
    std::uint16_t key = 0;
    for (auto _ : state) {
        engine.play(key);
        key = static_cast<std::uint16_t>((key + 1) % 64);
    }
}

// A key press on the system's output device, with its connection check; skipped without one.
// Reports the latency the device gives for itself.
void BM_play_systemDevice(benchmark::State& state) {
    auto& engine = systemEngine();
    if (!engine.isRunning()) {
        state.SkipWithError("no output device");
        return;
    }
    engine.reloadProfile(benchProfile);
    engine.waitUntilProfileLoaded();
    std::uint16_t key = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        engine.play(key);
        key = static_cast<std::uint16_t>((key + 1) % 64);
    }
    state.counters["allocs/press"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    if (const auto latency = engine.deviceLatency()) {
        state.SetLabel("device latency " + std::to_string(latency->count() / 1000) + " us");
    }
}

} // namespace

BENCHMARK(BM_play_spatial);
BENCHMARK(BM_play_plain);
BENCHMARK(BM_reloadProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_openWithoutDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_playWithoutDevice);
BENCHMARK(BM_play_systemDevice);

BENCHMARK_MAIN();
