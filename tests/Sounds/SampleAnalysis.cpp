#include "SampleAnalysis.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace SampleAnalysis {

namespace {

// In-place iterative radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = data[i + k];
                const std::complex<double> v = data[i + k + length / 2] * w;
                data[i + k] = u + v;
                data[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Discrete Fourier transform of any length: Cooley-Tukey on the smallest factor, a plain sum for a
// prime length. Windows of whole milliseconds at 48 kHz factor into 2, 3 and 5, so their bins fall
// on whole hertz and stay quick.
std::vector<std::complex<double>> dft(const std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    std::size_t factor = 2;
    while (factor * factor <= n && n % factor != 0) {
        ++factor;
    }
    if (factor * factor > n) {
        factor = n;
    }
    std::vector<std::complex<double>> out(n);
    const double turn = -2.0 * std::numbers::pi / static_cast<double>(n);
    if (factor == n) {
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = 0; i < n; ++i) {
                out[k] += x[i] * std::polar(1.0, turn * static_cast<double>((i * k) % n));
            }
        }
        return out;
    }
    const std::size_t m = n / factor;
    std::vector<std::vector<std::complex<double>>> parts(factor);
    for (std::size_t r = 0; r < factor; ++r) {
        std::vector<std::complex<double>> part(m);
        for (std::size_t j = 0; j < m; ++j) {
            part[j] = x[j * factor + r];
        }
        parts[r] = dft(part);
    }
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t r = 0; r < factor; ++r) {
            out[k] += parts[r][k % m] * std::polar(1.0, turn * static_cast<double>((r * k) % n));
        }
    }
    return out;
}

// Power per bin from 0 to Nyquist of `count` samples from `from` (zeros past the end), each
// multiplied by `window(i)`.
template <typename Window>
std::vector<double> windowedPower(const std::vector<double>& samples, std::size_t from,
                                  std::size_t count, Window window) {
    std::vector<std::complex<double>> data(count);
    for (std::size_t i = 0; i < count && from + i < samples.size(); ++i) {
        data[i] = samples[from + i] * window(i);
    }
    const std::vector<std::complex<double>> spectrum = dft(data);
    std::vector<double> power(count / 2 + 1);
    for (std::size_t i = 0; i < power.size(); ++i) {
        power[i] = std::norm(spectrum[i]);
    }
    return power;
}

auto hann(std::size_t count) {
    return [count](std::size_t i) {
        return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                    static_cast<double>(count));
    };
}

// Power per bin from 0 to Nyquist, and the width of one bin in Hz.
std::vector<double> powerSpectrum(const std::vector<double>& samples, int sampleRate,
                                  double& binHz) {
    std::size_t size = 1;
    while (size < samples.size()) {
        size <<= 1;
    }
    std::vector<std::complex<double>> data(size);
    std::copy(samples.begin(), samples.end(), data.begin());
    fft(data);
    std::vector<double> power(size / 2 + 1);
    for (std::size_t i = 0; i < power.size(); ++i) {
        power[i] = std::norm(data[i]);
    }
    binHz = static_cast<double>(sampleRate) / static_cast<double>(size);
    return power;
}

// RBJ high-pass biquad.
void highPass(std::vector<double>& samples, int sampleRate, double hz, double q) {
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
    const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
    const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& x : samples) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        x = y;
    }
}

} // namespace

std::optional<Wav> read(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return std::nullopt;
    }
    Wav wav;
    wav.sampleRate = info.samplerate;
    wav.channels = info.channels;
    wav.format = info.format;
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t frames = sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < frames; ++i) {
        wav.samples.push_back(interleaved[static_cast<std::size_t>(i * info.channels)]);
    }
    return wav;
}

double toDb(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

double rmsDbfs(const std::vector<double>& samples, std::size_t from, std::size_t count) {
    double energy = 0.0;
    const std::size_t end = std::min(samples.size(), from + count);
    for (std::size_t i = from; i < end; ++i) {
        energy += samples[i] * samples[i];
    }
    return toDb(std::sqrt(energy / static_cast<double>(count)));
}

double peak(const std::vector<double>& samples) {
    return samples.empty() ? 0.0 : std::abs(samples[peakIndex(samples)]);
}

std::size_t peakIndex(const std::vector<double>& samples) {
    const auto it = std::max_element(samples.begin(), samples.end(),
                                     [](double a, double b) { return std::abs(a) < std::abs(b); });
    return static_cast<std::size_t>(it - samples.begin());
}

std::size_t firstAbove(const std::vector<double>& samples, double dbfs) {
    const double threshold = std::pow(10.0, dbfs / 20.0);
    const auto it = std::find_if(samples.begin(), samples.end(),
                                 [threshold](double s) { return std::abs(s) > threshold; });
    return static_cast<std::size_t>(it - samples.begin());
}

double highShare(const std::vector<double>& samples, int sampleRate, double cutoffHz,
                 std::size_t count) {
    std::vector<double> window(samples.begin(),
                               samples.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(count, samples.size())));
    std::vector<double> high = window;
    highPass(high, sampleRate, cutoffHz, 0.5412);
    highPass(high, sampleRate, cutoffHz, 1.3066);
    double all = 0.0, above = 0.0;
    for (std::size_t i = 0; i < window.size(); ++i) {
        all += window[i] * window[i];
        above += high[i] * high[i];
    }
    return all > 0.0 ? above / all : 0.0;
}

double spectralCentroid(const std::vector<double>& samples, int sampleRate) {
    double binHz = 0.0;
    const std::vector<double> power = powerSpectrum(samples, sampleRate, binHz);
    double weighted = 0.0, total = 0.0;
    for (std::size_t i = 0; i < power.size(); ++i) {
        weighted += power[i] * static_cast<double>(i) * binHz;
        total += power[i];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

std::array<double, bandCount> bandLevels(const std::vector<double>& samples, int sampleRate) {
    double binHz = 0.0;
    const std::vector<double> power = powerSpectrum(samples, sampleRate, binHz);
    std::array<double, bandCount> energy{};
    double total = 0.0;
    for (std::size_t i = 1; i < power.size(); ++i) {
        const double hz = static_cast<double>(i) * binHz;
        const double octave = std::floor(std::log2(hz / 250.0)) + 1.0;
        const auto band = static_cast<std::size_t>(std::clamp(octave, 0.0, bandCount - 1.0));
        energy[band] += power[i];
        total += power[i];
    }
    std::array<double, bandCount> levels{};
    for (std::size_t band = 0; band < bandCount; ++band) {
        levels[band] = 10.0 * std::log10(std::max(energy[band] / total, 1e-9));
    }
    return levels;
}

double maxCrossCorrelation(const std::vector<double>& a, const std::vector<double>& b,
                           std::size_t maxLag) {
    double energyA = 0.0, energyB = 0.0;
    for (double s : a) {
        energyA += s * s;
    }
    for (double s : b) {
        energyB += s * s;
    }
    const double norm = std::sqrt(energyA * energyB);
    double best = 0.0;
    const auto lagLimit = static_cast<std::ptrdiff_t>(maxLag);
    for (std::ptrdiff_t lag = -lagLimit; lag <= lagLimit; ++lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + lag;
            if (j >= 0 && j < static_cast<std::ptrdiff_t>(b.size())) {
                sum += a[i] * b[static_cast<std::size_t>(j)];
            }
        }
        best = std::max(best, std::abs(sum) / norm);
    }
    return best;
}

std::size_t onsetIndex(const std::vector<double>& samples) {
    return firstAbove(samples, toDb(peak(samples)) - 40.0);
}

double spectralFlatness(const std::vector<double>& samples, int sampleRate, std::size_t from,
                        std::size_t count, double loHz, double hiHz) {
    const std::vector<double> power = windowedPower(samples, from, count, hann(count));
    const double binHz = static_cast<double>(sampleRate) / static_cast<double>(count);
    double logSum = 0.0, sum = 0.0;
    std::size_t bins = 0;
    for (std::size_t i = 0; i < power.size(); ++i) {
        const double hz = static_cast<double>(i) * binHz;
        if (hz >= loHz && hz <= hiHz) {
            logSum += std::log(std::max(power[i], 1e-30));
            sum += power[i];
            ++bins;
        }
    }
    if (bins == 0 || sum <= 0.0) {
        return 0.0;
    }
    const double n = static_cast<double>(bins);
    return std::exp(logSum / n) / (sum / n);
}

double tonality(const std::vector<double>& samples, std::size_t from, std::size_t count,
                std::size_t peaks) {
    const std::vector<double> power = windowedPower(samples, from, count, hann(count));
    std::vector<std::size_t> maxima;
    for (std::size_t i = 1; i + 1 < power.size(); ++i) {
        if (power[i] > 0.0 && power[i] >= power[i - 1] && power[i] >= power[i + 1]) {
            maxima.push_back(i);
        }
    }
    std::sort(maxima.begin(), maxima.end(),
              [&power](std::size_t a, std::size_t b) { return power[a] > power[b]; });
    // A maximum inside an already counted peak is part of it, not a peak of its own.
    std::vector<bool> counted(power.size(), false);
    double inPeaks = 0.0;
    std::size_t found = 0;
    for (std::size_t i = 0; i < maxima.size() && found < peaks; ++i) {
        const std::size_t lo = maxima[i] < 2 ? 0 : maxima[i] - 2;
        const std::size_t hi = std::min(power.size() - 1, maxima[i] + 2);
        if (counted[maxima[i]]) {
            continue;
        }
        for (std::size_t bin = lo; bin <= hi; ++bin) {
            if (!counted[bin]) {
                counted[bin] = true;
                inPeaks += power[bin];
            }
        }
        ++found;
    }
    double total = 0.0;
    for (double p : power) {
        total += p;
    }
    return total > 0.0 ? inPeaks / total : 0.0;
}

} // namespace SampleAnalysis
