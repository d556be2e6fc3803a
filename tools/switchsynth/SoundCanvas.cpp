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

// RBJ band-pass biquad with a constant 0 dB peak.
class BandPass {
public:
    BandPass(double centerHz, double q) {
        const double w = 2.0 * pi * std::min(centerHz, 0.45 * sampleRate) / sampleRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2.0 * std::cos(w) / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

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

void SoundCanvas::burst(double atMs, double level, double lengthMs, double centerHz, double q,
                        Random& random) {
    const int start = samplesOf(atMs);
    const int length = std::max(4, samplesOf(lengthMs));
    const int attack = std::max(1, samplesOf(0.05));
    const double fall = std::log(1000.0) / length;
    BandPass filter(centerHz, q);
    for (int i = 0; i < length; ++i) {
        const double envelope =
            std::min(1.0, static_cast<double>(i + 1) / attack) * std::exp(-fall * i);
        add(start + i, level * filter(random.signedUnit() * envelope));
    }
}

void SoundCanvas::rub(double fromMs, double toMs, double level, double centerHz, double q,
                      Random& random) {
    const int start = samplesOf(fromMs);
    const int length = std::max(1, samplesOf(toMs) - start);
    BandPass filter(centerHz, q);
    const int grainLength = samplesOf(0.25);
    double grain = 1.0;
    for (int i = 0; i < length; ++i) {
        if (i % grainLength == 0) {
            grain = 0.25 + 0.75 * random.unit();
        }
        const double envelope = std::sqrt(std::sin(pi * (i + 0.5) / length));
        add(start + i, level * envelope * filter(random.signedUnit() * grain));
    }
}

void SoundCanvas::addRoom(double level, double ringMs, double cutoffHz, Random& random) {
    // Velvet noise: sparse impulses of random sign under a falling envelope. Convolving with it
    // sounds like a dense reverberant tail but costs only one multiply-add per impulse.
    struct Tap {
        int delay;
        double gain;
    };
    std::vector<Tap> taps;
    // Desk, monitor, wall: a few discrete echoes in the first 10 ms.
    for (double delayMs : {1.3, 2.9, 4.4, 6.8, 9.1}) {
        taps.push_back({samplesOf(random.jitter(delayMs, 0.2)), 0.3 * random.signedUnit()});
    }
    const double density = 2500.0; // impulses per second
    const int spacing = static_cast<int>(sampleRate / density);
    const int end = samplesOf(ringMs);
    const double fall = std::log(1000.0) / end;
    for (int position = samplesOf(3.0); position < end; position += spacing) {
        const int delay = position + static_cast<int>(random.unit() * spacing);
        const double sign = random.unit() < 0.5 ? -1.0 : 1.0;
        // Fades in over the first milliseconds as the reflections thicken.
        const double swell = std::min(1.0, delay / (0.015 * sampleRate));
        taps.push_back({delay, sign * swell * std::exp(-fall * delay)});
    }
    // `level` is the room's energy against the direct sound's, as an amplitude ratio.
    double energy = 0.0;
    for (const Tap& tap : taps) {
        energy += tap.gain * tap.gain;
    }
    for (Tap& tap : taps) {
        tap.gain *= level / std::sqrt(energy);
    }
    std::vector<double> wet(samples_.size(), 0.0);
    for (const Tap& tap : taps) {
        for (std::size_t i = 0; i + static_cast<std::size_t>(tap.delay) < wet.size(); ++i) {
            wet[i + static_cast<std::size_t>(tap.delay)] += tap.gain * samples_[i];
        }
    }
    // Walls and furniture swallow the highs: two one-pole low-passes.
    const double a = std::exp(-2.0 * pi * cutoffHz / sampleRate);
    double first = 0.0, second = 0.0;
    for (std::size_t i = 0; i < wet.size(); ++i) {
        first = (1.0 - a) * wet[i] + a * first;
        second = (1.0 - a) * first + a * second;
        samples_[i] += second;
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
