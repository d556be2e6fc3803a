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

// Each take's press; its release lies beside it, "_up" after the stem.
const std::array<std::string, 6> fileNames{"key_01.wav",   "key_02.wav",       "space_01.wav",
                                           "enter_01.wav", "backspace_01.wav", "modifier_01.wav"};

std::string releaseOf(const std::string& name) {
    return name.substr(0, name.size() - 4) + "_up.wav";
}

// Every file of a profile folder: the presses, then their releases.
std::vector<std::string> allFileNames() {
    std::vector<std::string> names(fileNames.begin(), fileNames.end());
    for (const std::string& name : fileNames) {
        names.push_back(releaseOf(name));
    }
    return names;
}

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
            for (const std::string& name : allFileNames()) {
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
    return generated().size() == SoundProfileID::count * 2 * fileNames.size();
}

bool isRelease(const std::string& key) {
    return key.ends_with("_up.wav");
}

TEST(SwitchSamples, EveryProfileHasItsSixTakesPressAndReleaseAsMono16BitWavAt48kHz) {
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        for (const std::string& name : allFileNames()) {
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
        // A release, the lighter sound, may die away within a few tens of milliseconds.
        ASSERT_GE(s.size(), (isRelease(key) ? 20 : 100) * ms);
        EXPECT_LE(s.size(), 400 * ms);
        // A release can be quiet: it starts within 40 dB of its own peak.
        EXPECT_LT(isRelease(key) ? onsetIndex(s) : firstAbove(s, -40.0), 2 * ms);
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

// `press` with `release` added `offset` samples in.
std::vector<double> tap(const std::vector<double>& press, const std::vector<double>& release,
                        std::size_t offset) {
    std::vector<double> sum(std::max(press.size(), offset + release.size()), 0.0);
    std::copy(press.begin(), press.end(), sum.begin());
    for (std::size_t i = 0; i < release.size(); ++i) {
        sum[offset + i] += release[i];
    }
    return sum;
}

// What a microphone hears of a real key press: in its first 30 ms a dense, noisy spectrum, not a
// few clean tones (flatness of 0.035 to 0.20 in recordings, median 0.11), and from 40 to 140 ms a
// tail that is not held by a handful of ringing lines (0.33 to 0.95 of its energy in its five
// strongest peaks). Measured on a tap, the key held 75 ms: its release falls in that tail, as it
// does in a recording of a key press. Printed per take, so that tuning a profile shows where it
// stands.
TEST(SwitchSamples, SoundLikeARecordingNotAFewPureTones) {
    ASSERT_TRUE(setComplete());
    std::vector<double> flatnesses;
    for (const auto& [key, wav] : generated()) {
        if (isRelease(key)) {
            continue; // measured where a press is: with its press, in the tap below
        }
        SCOPED_TRACE(key);
        const std::vector<double> s =
            tap(wav.samples, generated().at(releaseOf(key)).samples, 75 * ms);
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
        for (const std::string& name : allFileNames()) {
            const std::filesystem::path relative =
                std::filesystem::path("Sounds") / std::string(profile.rawValue()) / name;
            SCOPED_TRACE(relative.string());
            const std::vector<char> bytes = bytesOf(first.path() / relative);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes, bytesOf(second.path() / relative));
        }
    }
}

// The whole sound's energy, in dB.
double energyDb(const std::vector<double>& samples) {
    double energy = 0.0;
    for (const double sample : samples) {
        energy += sample * sample;
    }
    return 10.0 * std::log10(energy);
}

// Each take used to be one file, the release where the synthesizer's finger lifted (50 to 100 ms
// after the press). Now a tap plays its press and, as the key comes up, its release: with the key
// held 75 ms, that sounds as the file did. At the take's own distance the two add up to the old
// file itself.
TEST(Switchsynth, ATapOfPressAndReleaseSoundsAsTheTakeDidAsOneFile) {
    ASSERT_TRUE(setComplete());
    TemporaryDirectory folder;
    ASSERT_EQ(QProcess::execute(QString::fromUtf8(SWITCHSYNTH_PATH),
                                QStringList{"--whole", QString::fromStdString(folder.path())}),
              0);
    double worstLoudness = 0.0, worstLevel = 0.0, worstOnset = 0.0, worstResidual = -1000.0;
    double earliestRelease = 1000.0, latestRelease = 0.0;
    for (SoundProfileID profile : SoundProfileID::allCases()) {
        for (const std::string& name : fileNames) {
            const std::string take = std::string(profile.rawValue()) + "/" + name;
            SCOPED_TRACE(take);
            const auto whole = read(folder.path() / take);
            ASSERT_TRUE(whole.has_value());
            const std::vector<double>& before = whole->samples;
            const std::vector<double>& press = samplesOf(profile, name);
            const std::string releaseName = releaseOf(name);
            const std::vector<double>& release = samplesOf(profile, releaseName);

            // Held 75 ms: the same loudness, the press where it was, the release at the key-up.
            const std::vector<double> now = tap(press, release, 75 * ms);
            const double loudness = rmsDbfs(now, 0, 100 * ms) - rmsDbfs(before, 0, 100 * ms);
            const double level = energyDb(now) - energyDb(before);
            EXPECT_LT(std::abs(loudness), 1.0);
            EXPECT_LT(std::abs(level), 1.0);
            const double pressOnset =
                std::abs(static_cast<double>(onsetIndex(now)) - onsetIndex(before)) / ms;
            EXPECT_LE(pressOnset, 1.0);
            EXPECT_LE(static_cast<double>(firstAbove(release, -60.0)) / ms, 1.0)
                << "the release sounds the moment the key comes up";

            // At the take's own distance: where what the press leaves of the old file starts.
            std::vector<double> rest = before;
            for (std::size_t i = 0; i < std::min(rest.size(), press.size()); ++i) {
                rest[i] -= press[i];
            }
            const std::size_t offset = firstAbove(rest, -60.0) - firstAbove(release, -60.0);
            const std::vector<double> own = tap(press, release, offset);
            std::vector<double> difference(std::max(own.size(), before.size()), 0.0);
            for (std::size_t i = 0; i < difference.size(); ++i) {
                difference[i] =
                    (i < own.size() ? own[i] : 0.0) - (i < before.size() ? before[i] : 0.0);
            }
            const double residual = rmsDbfs(difference, 0, difference.size()) - toDb(peak(before));
            EXPECT_LT(residual, -60.0) << "dB below the peak";

            worstLoudness = std::max(worstLoudness, std::abs(loudness));
            worstLevel = std::max(worstLevel, std::abs(level));
            worstOnset = std::max(worstOnset, pressOnset);
            worstResidual = std::max(worstResidual, residual);
            earliestRelease = std::min(earliestRelease, static_cast<double>(offset) / ms);
            latestRelease = std::max(latestRelease, static_cast<double>(offset) / ms);
        }
    }
    std::printf("held 75 ms, against the old files: loudness (first 100 ms) within %.2f dB, level "
                "within %.2f dB, press onset within %.2f ms\n"
                "at each take's own distance (%.1f to %.1f ms): the sum differs from the old file "
                "by %.1f dB below its peak at most\n",
                worstLoudness, worstLevel, worstOnset, earliestRelease, latestRelease,
                worstResidual);
}

TEST(Switchsynth, FailsWhenItCannotWriteTheFolder) {
    TemporaryDirectory folder;
    // A file where the Sounds folder should be.
    const std::filesystem::path blocked = folder.touch("Sounds");
    EXPECT_NE(synthesize(blocked).first, 0);
}

} // namespace
