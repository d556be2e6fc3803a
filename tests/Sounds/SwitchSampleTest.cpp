#include "Core/SoundProfileID.h"
#include "SampleAnalysis.h"
#include "support/TemporaryDirectory.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace SampleAnalysis;

constexpr int rate = 48000;
constexpr std::size_t ms = rate / 1000;

const std::array<std::string, 6> fileNames{"key_01.wav",   "key_02.wav",       "space_01.wav",
                                           "enter_01.wav", "backspace_01.wav", "modifier_01.wav"};

enum class Family { linear, tactile, clicky };

// What each profile is, going by its display name (not its identifier).
Family familyOf(SoundProfileID profile) {
    switch (profile) {
    case SoundProfileID::mxBlue:     // MX Blue · ABS
    case SoundProfileID::boxJade:    // Box Jade
    case SoundProfileID::boxWhite:   // Box White
    case SoundProfileID::razerGreen: // Green · BlackWidow
        return Family::clicky;
    case SoundProfileID::thock:         // K2 Max · Gateron Brown
    case SoundProfileID::mxBrown:       // MX Brown · PBT
    case SoundProfileID::topre:         // Purple Hybrid · PBT
    case SoundProfileID::lavender:      // Lavender Purple
    case SoundProfileID::crystalPurple: // Crystal Purple
        return Family::tactile;
    default:
        return Family::linear;
    }
}

std::filesystem::path soundsFolder() {
    return TASTOLINO_SOUNDS_DIR;
}

// The generated set, decoded once per test program.
const std::map<std::string, Wav>& generated() {
    static const std::map<std::string, Wav> samples = [] {
        std::map<std::string, Wav> loaded;
        for (SoundProfileID profile : SoundProfileID::allCases()) {
            for (const std::string& name : fileNames) {
                const std::string key = std::string(profile.rawValue()) + "/" + name;
                if (auto wav = read(soundsFolder() / key)) {
                    loaded.emplace(key, std::move(*wav));
                }
            }
        }
        return loaded;
    }();
    return samples;
}

const std::vector<double>& samplesOf(SoundProfileID profile, const std::string& name) {
    return generated().at(std::string(profile.rawValue()) + "/" + name).samples;
}

// The other tests read the whole set; without it they would only throw.
bool setComplete() {
    return generated().size() == SoundProfileID::count * fileNames.size();
}

TEST(SwitchSamples, EveryProfileHasItsSixFilesAsMono16BitWavAt48kHz) {
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        for (const std::string& name : fileNames) {
            SCOPED_TRACE(std::string(profile.rawValue()) + "/" + name);
            const auto wav = read(soundsFolder() / std::string(profile.rawValue()) / name);
            ASSERT_TRUE(wav.has_value());
            EXPECT_EQ(wav->sampleRate, rate);
            EXPECT_EQ(wav->channels, 1);
            EXPECT_EQ(wav->format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        }
    }
}

TEST(SwitchSamples, EverySampleStartsAtOnceAndEndsCleanlyWithoutClipping) {
    ASSERT_TRUE(setComplete());
    const double lsb = 1.0 / 32768.0;
    for (const auto& [key, wav] : generated()) {
        SCOPED_TRACE(key);
        const std::vector<double>& s = wav.samples;
        ASSERT_GE(s.size(), 100 * ms);
        EXPECT_LE(s.size(), 400 * ms);
        EXPECT_LT(firstAbove(s, -40.0), 2 * ms);
        EXPECT_LT(peakIndex(s), 15 * ms);
        EXPECT_LE(toDb(peak(s)), -1.0);
        EXPECT_LT(toDb(std::abs(s.back())), -60.0);

        double sum = 0.0;
        for (double x : s) {
            sum += x;
        }
        EXPECT_LT(toDb(std::abs(sum / static_cast<double>(s.size()))), -60.0) << "DC offset";

        // The last 10 ms fade: each 2.5 ms quarter is no louder than the one before.
        const std::size_t quarter = 10 * ms / 4;
        double previous = 1.0;
        for (std::size_t start = s.size() - 4 * quarter; start < s.size(); start += quarter) {
            const double loudest = peak({s.begin() + static_cast<std::ptrdiff_t>(start),
                                         s.begin() + static_cast<std::ptrdiff_t>(start + quarter)});
            EXPECT_LE(loudest, previous + lsb) << "quarter at " << start;
            previous = loudest;
        }
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

TEST(SwitchSamples, LoudnessIsMatchedAcrossProfilesAndKeys) {
    ASSERT_TRUE(setComplete());
    std::vector<double> keyLevels;
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        keyLevels.push_back(rmsDbfs(samplesOf(profile, "key_01.wav"), 0, 100 * ms));
    }
    const double middle = median(keyLevels);
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        SCOPED_TRACE(std::string(profile.rawValue()));
        const double key = rmsDbfs(samplesOf(profile, "key_01.wav"), 0, 100 * ms);
        EXPECT_NEAR(key, middle, 1.5);
        for (const char* name : {"space_01.wav", "enter_01.wav", "backspace_01.wav"}) {
            EXPECT_NEAR(rmsDbfs(samplesOf(profile, name), 0, 100 * ms), key, 3.0) << name;
        }
    }
}

TEST(SwitchSamples, ClickyProfilesAreBrighterAtActuationThanEveryLinearOne) {
    ASSERT_TRUE(setComplete());
    // Share of the first 10 ms above 2 kHz, over both takes of the normal key.
    double dullestClicky = 1.0, brightestLinear = 0.0;
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        for (const char* name : {"key_01.wav", "key_02.wav"}) {
            const double share = highShare(samplesOf(profile, name), rate, 2000.0, 10 * ms);
            if (familyOf(profile) == Family::clicky) {
                dullestClicky = std::min(dullestClicky, share);
            } else if (familyOf(profile) == Family::linear) {
                brightestLinear = std::max(brightestLinear, share);
            }
        }
    }
    EXPECT_GT(dullestClicky, brightestLinear);
}

TEST(SwitchSamples, SpaceSoundsLowerThanTheNormalKey) {
    ASSERT_TRUE(setComplete());
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        EXPECT_LT(spectralCentroid(samplesOf(profile, "space_01.wav"), rate),
                  spectralCentroid(samplesOf(profile, "key_01.wav"), rate))
            << profile.rawValue();
    }
}

TEST(SwitchSamples, TwoTakesOfAKeyAreNotTheSameSound) {
    ASSERT_TRUE(setComplete());
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        // Allowing for a shift of up to 2 ms, so that a merely delayed copy counts as the same.
        EXPECT_LT(maxCrossCorrelation(samplesOf(profile, "key_01.wav"),
                                      samplesOf(profile, "key_02.wav"), 2 * ms),
                  0.95)
            << profile.rawValue();
    }
}

TEST(SwitchSamples, EveryTwoProfilesDifferInTheirSpectrum) {
    ASSERT_TRUE(setComplete());
    // A profile's spectral shape: octave band levels of both takes averaged, each floored at
    // -30 dB so that near-empty bands do not dominate.
    std::vector<std::array<double, bandCount>> shapes;
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        std::array<double, bandCount> shape{};
        for (const char* name : {"key_01.wav", "key_02.wav"}) {
            const auto levels = bandLevels(samplesOf(profile, name), rate);
            for (std::size_t band = 0; band < bandCount; ++band) {
                shape[band] += std::max(levels[band], -30.0) / 2.0;
            }
        }
        shapes.push_back(shape);
    }
    const auto& profiles = SoundProfileID::allCases();
    for (std::size_t a = 0; a < shapes.size(); ++a) {
        for (std::size_t b = a + 1; b < shapes.size(); ++b) {
            double squares = 0.0;
            for (std::size_t band = 0; band < bandCount; ++band) {
                squares += std::pow(shapes[a][band] - shapes[b][band], 2.0);
            }
            EXPECT_GT(std::sqrt(squares), 3.0)
                << profiles[a].rawValue() << " and " << profiles[b].rawValue();
        }
    }
}

// What a microphone hears of a real key press: in its first 30 ms a dense, noisy spectrum, not a
// few clean tones (flatness of 0.035 to 0.20 in recordings, median 0.11), and from 40 to 140 ms a
// tail that is not held by a handful of ringing lines (0.33 to 0.95 of its energy in its five
// strongest peaks). Printed per file, so that tuning a profile shows where it stands.
TEST(SwitchSamples, SoundLikeARecordingNotAFewPureTones) {
    ASSERT_TRUE(setComplete());
    std::vector<double> flatnesses;
    for (const auto& [key, wav] : generated()) {
        SCOPED_TRACE(key);
        const std::vector<double>& s = wav.samples;
        const std::size_t onset = onsetIndex(s);
        ASSERT_GE(s.size(), onset + 140 * ms);
        const double flatness = spectralFlatness(s, rate, onset, 30 * ms, 200.0, 16000.0);
        const double tailTonality = tonality(s, onset + 40 * ms, 100 * ms, 5);
        std::printf("%-32s flatness %.3f  tail tonality %.2f\n", key.c_str(), flatness,
                    tailTonality);
        EXPECT_GE(flatness, 0.03);
        EXPECT_LE(tailTonality, 0.90);
        flatnesses.push_back(flatness);
    }
    EXPECT_GE(median(flatnesses), 0.06);
}

// The two measures themselves, on signals whose answer is known.
TEST(SampleAnalysis, FlatnessAndTonalityTellToneFromNoise) {
    std::vector<double> tones(100 * ms), noise(100 * ms);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        tones[i] = std::sin(2.0 * std::numbers::pi * 1000.0 * t) +
                   0.5 * std::sin(2.0 * std::numbers::pi * 5000.0 * t);
        state = state * 1664525u + 1013904223u;
        noise[i] = static_cast<double>(state) / 4294967296.0 - 0.5;
    }
    EXPECT_LT(spectralFlatness(tones, rate, 0, 30 * ms, 200.0, 16000.0), 0.001);
    EXPECT_GT(spectralFlatness(noise, rate, 0, 30 * ms, 200.0, 16000.0), 0.4);
    EXPECT_GT(tonality(tones, 0, 100 * ms, 5), 0.99);
    EXPECT_LT(tonality(noise, 0, 100 * ms, 5), 0.1);
    EXPECT_EQ(onsetIndex(std::vector<double>{0.0, 0.001, 0.5, 1.0}), 2u);
}

std::vector<char> bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

double childrenProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return t.tv_sec + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the synthesizer into `folder`; returns its exit code and the processor time it took (not
// the time on the clock, which a busy machine stretches at will).
std::pair<int, double> synthesize(const std::filesystem::path& folder) {
    const double before = childrenProcessorSeconds();
    const int exitCode = QProcess::execute(QString::fromUtf8(SWITCHSYNTH_PATH),
                                           QStringList{QString::fromStdString(folder.string())});
    return {exitCode, childrenProcessorSeconds() - before};
}

TEST(Switchsynth, WritesTheSameBytesEveryTimeAndQuickly) {
    TemporaryDirectory first, second;
    for (const TemporaryDirectory* folder : {&first, &second}) {
        const auto [exitCode, seconds] = synthesize(folder->path() / "Sounds");
        ASSERT_EQ(exitCode, 0);
#ifdef NDEBUG
        EXPECT_LT(seconds, 5.0);
#else
        EXPECT_LT(seconds, 30.0); // unoptimized
#endif
    }
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        for (const std::string& name : fileNames) {
            const std::filesystem::path relative =
                std::filesystem::path("Sounds") / std::string(profile.rawValue()) / name;
            SCOPED_TRACE(relative.string());
            const std::vector<char> bytes = bytesOf(first.path() / relative);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes, bytesOf(second.path() / relative));
        }
    }
}

TEST(Switchsynth, FailsWhenItCannotWriteTheFolder) {
    TemporaryDirectory folder;
    // A file where the Sounds folder should be.
    const std::filesystem::path blocked = folder.touch("Sounds");
    EXPECT_NE(synthesize(blocked).first, 0);
}

} // namespace
