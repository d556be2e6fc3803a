#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

// Measurements on a decoded sample, in the terms that the tests and the tuning notes use.
namespace SampleAnalysis {

struct Wav {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;              // libsndfile's SF_FORMAT_* bits
    std::vector<double> samples; // first channel, full scale ±1
};

std::optional<Wav> read(const std::filesystem::path& path);

double toDb(double amplitude);
double rmsDbfs(const std::vector<double>& samples, std::size_t from, std::size_t count);
double peak(const std::vector<double>& samples);
std::size_t peakIndex(const std::vector<double>& samples);
// Index of the first sample whose magnitude exceeds `dbfs`, or the sample count.
std::size_t firstAbove(const std::vector<double>& samples, double dbfs);

// Share of the energy of the first `count` samples above `cutoffHz` (4th-order Butterworth
// high-pass run from the first sample, so nothing leaks in from cutting the window).
double highShare(const std::vector<double>& samples, int sampleRate, double cutoffHz,
                 std::size_t count);

// Power-weighted mean frequency of the whole sample.
double spectralCentroid(const std::vector<double>& samples, int sampleRate);

// Energy per octave band (<250 Hz, 250-500, ... , 4-8 kHz, above 8 kHz) in dB against the total.
inline constexpr std::size_t bandCount = 7;
std::array<double, bandCount> bandLevels(const std::vector<double>& samples, int sampleRate);

// Largest normalized cross-correlation of two samples over shifts of up to `maxLag` samples.
double maxCrossCorrelation(const std::vector<double>& a, const std::vector<double>& b,
                           std::size_t maxLag);

// Where the sound starts: the first sample within 40 dB of the sample's peak.
std::size_t onsetIndex(const std::vector<double>& samples);

// Spectral flatness (geometric over arithmetic mean of the power spectrum) between `loHz` and
// `hiHz` of the `count` samples from `from`, Hann-windowed: near 0 for a few clean tones, about
// 0.56 for white noise.
double spectralFlatness(const std::vector<double>& samples, int sampleRate, std::size_t from,
                        std::size_t count, double loHz, double hiHz);

// Share of the energy of the `count` samples from `from` that lies in their `peaks` strongest
// spectral peaks, each taken as its bin ±2 (the main lobe of the Hann window used): near 1 for
// a few ringing tones, low for a dense or noisy tail.
double tonality(const std::vector<double>& samples, std::size_t from, std::size_t count,
                std::size_t peaks);

} // namespace SampleAnalysis
