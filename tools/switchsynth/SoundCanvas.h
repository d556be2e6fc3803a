#pragma once

#include <vector>

class Random;

// A resonance of some part: frequency, time to fall by 60 dB, and amplitude for a unit blow.
struct Mode {
    double hz;
    double ringMs;
    double gain;
};

// The buffer a key press is drawn into, event by event, at the synthesizer's sample rate.
class SoundCanvas {
public:
    explicit SoundCanvas(int length);

    std::vector<double>& samples() { return samples_; }

    // A blow at `atMs`: a force pulse of `contactMs` (harder surfaces give shorter pulses and so
    // brighter sounds) with the same momentum whatever its length, which sets the modes ringing.
    // `roughness` makes the force itself noisy (surfaces that grind as they meet) and adds that
    // noise as heard directly.
    void strike(double atMs, double strength, double contactMs, double roughness,
                const std::vector<Mode>& modes, Random& random);

    // A short burst of noise heard directly: rising within a few samples, falling by 60 dB over
    // `lengthMs`, band-limited around `centerHz`. A snap or crack rather than a ring.
    void burst(double atMs, double level, double lengthMs, double centerHz, double q,
               Random& random);

    // Friction noise between `fromMs` and `toMs`, band-limited around `centerHz`, with the uneven
    // grain of stick and slip.
    void rub(double fromMs, double toMs, double level, double centerHz, double q, Random& random);

    // The room around the desk: a few early reflections and a dense, dull tail that dies within
    // `ringMs`, at `level` against the sound itself, added to everything drawn so far.
    void addRoom(double level, double ringMs, double cutoffHz, Random& random);

private:
    void add(int index, double value);
    // A two-pole resonator; its impulse response is gain * r^n * sin(w (n + 1)).
    void resonate(int start, const std::vector<double>& force, const Mode& mode);

    std::vector<double> samples_;
};
