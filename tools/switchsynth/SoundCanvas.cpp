#include "SoundCanvas.h"

#include "Random.h"
#include "SwitchSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

int samplesOf(double ms) {
    return static_cast<int>(std::lround(ms * sampleRate / 1000.0));
}

} // namespace

SoundCanvas::SoundCanvas(int length) : samples_(static_cast<std::size_t>(length), 0.0) {}

void SoundCanvas::strike(double atMs, double strength, double contactMs, double roughness,
                         const std::vector<Mode>& modes, Random& random) {
    const int start = samplesOf(atMs);
    const int contact = std::max(2, samplesOf(contactMs));
    std::vector<double> force(static_cast<std::size_t>(contact) * 4, 0.0);
    const double pulseHeight = strength * pi / (2.0 * contact);
    double previousNoise = 0.0;
    for (int i = 0; i < static_cast<int>(force.size()); ++i) {
        const double noise = random.signedUnit() * std::exp(-static_cast<double>(i) / contact);
        if (i < contact) {
            force[i] = pulseHeight * std::sin(pi * (i + 0.5) / contact);
        }
        force[i] += pulseHeight * roughness * noise;
        // Differenced, so the directly heard rasp has no low end.
        add(start + i, strength * roughness * 0.2 * (noise - previousNoise));
        previousNoise = noise;
    }
    for (const Mode& mode : modes) {
        resonate(start, force, mode);
    }
}

void SoundCanvas::rub(double fromMs, double toMs, double level, double centerHz, double q,
                      Random& random) {
    const int start = samplesOf(fromMs);
    const int length = std::max(1, samplesOf(toMs) - start);
    // Band-pass biquad (constant 0 dB peak gain).
    const double w = 2.0 * pi * centerHz / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const int grainLength = samplesOf(0.25);
    double grain = 1.0;
    for (int i = 0; i < length; ++i) {
        if (i % grainLength == 0) {
            grain = 0.25 + 0.75 * random.unit();
        }
        const double x = random.signedUnit() * grain;
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const double envelope = std::sqrt(std::sin(pi * (i + 0.5) / length));
        add(start + i, level * envelope * y);
    }
}

void SoundCanvas::add(int index, double value) {
    if (index >= 0 && index < static_cast<int>(samples_.size())) {
        samples_[static_cast<std::size_t>(index)] += value;
    }
}

void SoundCanvas::resonate(int start, const std::vector<double>& force, const Mode& mode) {
    if (mode.gain == 0.0 || mode.hz <= 0.0 || mode.hz >= sampleRate / 2.0) {
        return;
    }
    const double w = 2.0 * pi * mode.hz / sampleRate;
    const double r = std::pow(10.0, -3.0 / (mode.ringMs / 1000.0 * sampleRate));
    const double a1 = 2.0 * r * std::cos(w), a2 = -r * r;
    const double input = mode.gain * std::sin(w);
    // Until the mode is 90 dB down.
    const int length = static_cast<int>(force.size()) + samplesOf(mode.ringMs * 1.5);
    double y1 = 0, y2 = 0;
    for (int i = 0; i < length && start + i < static_cast<int>(samples_.size()); ++i) {
        const double x = i < static_cast<int>(force.size()) ? force[i] : 0.0;
        const double y = a1 * y1 + a2 * y2 + input * x;
        y2 = y1;
        y1 = y;
        add(start + i, y);
    }
}
