#include "SwitchSynthesizer.h"

#include "Random.h"
#include "SoundCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double maxLengthMs = 400.0;
constexpr double minLengthMs = 150.0;
constexpr double fadeMs = 10.0;
// Below this the tail is cut (before the fade).
constexpr double tailFloorDbfs = -72.0;
constexpr double peakLimitDbfs = -1.0;
constexpr double loudnessWindowMs = 100.0;

int samplesOf(double ms) {
    return static_cast<int>(std::lround(ms * sampleRate / 1000.0));
}

double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// What changes with the key: its keycap size (in key widths), whether stabilizers carry it, and
// where its loudness sits against the normal key's.
struct KeyShape {
    double units;
    bool stabilized;
    double loudnessOffsetDb;
};

KeyShape shapeOf(KeyKind kind) {
    switch (kind) {
    case KeyKind::key:
        return {1.0, false, 0.0};
    case KeyKind::modifier:
        return {1.5, false, -0.5};
    case KeyKind::backspace:
        return {2.0, true, 0.5};
    case KeyKind::enter:
        return {2.25, true, 0.5};
    case KeyKind::space:
        return {6.25, true, 1.0};
    }
    return {1.0, false, 0.0};
}

// Two takes of one key never hit quite the same spot with quite the same force.
std::vector<Mode> varied(std::vector<Mode> modes, Random& random) {
    for (Mode& mode : modes) {
        mode.hz = random.jitter(mode.hz, 0.03);
        mode.ringMs = random.jitter(mode.ringMs, 0.1);
        mode.gain = random.jitter(mode.gain, 0.35);
    }
    return modes;
}

void render(const SwitchProfile& p, const KeyShape& shape, SoundCanvas& canvas, Random& random) {
    const bool abs = p.keycap == KeycapMaterial::abs;
    const double onsetMs = 0.1;
    const double bottomMs =
        onsetMs + random.jitter(p.click > 0.0 ? p.clickLeadMs : p.travelMs, 0.2);

    // The click jacket or bar snaps at actuation: a sharp, high, very short transient.
    if (p.click > 0.0) {
        const std::vector<Mode> clickModes{{p.clickHz, p.clickRingMs, 1.0},
                                           {p.clickHz * 1.43, p.clickRingMs * 0.7, 0.6},
                                           {p.clickHz * 1.91, p.clickRingMs * 0.5, 0.45},
                                           {p.clickHz * 2.55, p.clickRingMs * 0.4, 0.3}};
        canvas.strike(onsetMs, random.jitter(p.click, 0.08), 0.06, 0.3, varied(clickModes, random),
                      random);
    }

    // A rubber dome gives way under the stem before it lands: a soft, low push.
    if (p.dome > 0.0) {
        const std::vector<Mode> dome{{p.caseHz * 2.0, 15.0, 1.0}, {p.housingHz * 0.5, 10.0, 0.5}};
        canvas.strike(onsetMs, random.jitter(0.15 * p.dome, 0.3), 2.0, 0.0, varied(dome, random),
                      random);
    }

    // Tactile: the leaf drops off the stem's bump at actuation with a soft tick, then drags along
    // the stem until it lands.
    if (p.bump > 0.0) {
        const std::vector<Mode> leaf{{p.housingHz * 0.8, 12.0, 1.0}, {p.housingHz * 1.9, 8.0, 0.6}};
        canvas.strike(onsetMs, random.jitter(0.3 * p.bump, 0.1), 0.25, 0.5, varied(leaf, random),
                      random);
        canvas.rub(onsetMs, bottomMs, 0.15 * p.bump, random.jitter(2200.0, 0.1), 1.2, random);
    }

    // Stem sliding along the housing walls; dry plastic scratches.
    if (p.scratch > 0.0) {
        canvas.rub(0.0, bottomMs + 2.0, 0.12 * p.scratch, random.jitter(3800.0, 0.1), 0.9, random);
    }

    // Bottom-out: stem on housing, heard through keycap, plate and case. Heavier (longer) keycaps
    // land more softly and sound lower.
    const double contactMs =
        (0.55 - 0.43 * p.hardness) * (1.0 + 0.5 * p.dome) * std::pow(shape.units, 0.4);
    const double housingRing = 1.0 - 0.6 * p.dome;
    const double capHz = (abs ? 2900.0 : 2200.0) / std::sqrt(shape.units);
    const double capRingMs = (abs ? 40.0 : 22.0) * (1.0 - 0.5 * p.dome);
    const double capGain = abs ? 0.55 : 0.4;
    const double clack = 1.0 - 0.6 * p.thock;
    const double caseHz = p.caseHz / std::pow(shape.units, 0.2);
    const double caseRingMs = p.caseRingMs * (1.0 + 0.3 * (shape.units - 1.0));
    const double caseGain = (0.05 + 0.3 * p.thock) * std::pow(shape.units, 0.3);
    const double plateGain = (0.25 + 0.4 * p.thock) * std::pow(shape.units, 0.3);
    const std::vector<Mode> housingModes{
        {p.housingHz, 30.0 * housingRing, 0.7 * clack},
        {p.housingHz * 1.52, 22.0 * housingRing, 0.45 * clack},
        {p.housingHz * 2.17, 15.0 * housingRing, 0.3 * clack},
        {capHz, capRingMs, capGain},
        {capHz * 1.61, capRingMs * 0.7, capGain * 0.5},
    };
    std::vector<Mode> bottomModes = housingModes;
    bottomModes.insert(bottomModes.end(), {
                                              {caseHz * 2.7, caseRingMs * 0.6, plateGain},
                                              {caseHz, caseRingMs, caseGain},
                                              {caseHz * 1.41, caseRingMs * 0.8, caseGain * 0.8},
                                              {caseHz * 1.93, caseRingMs * 0.7, caseGain * 0.6},
                                          });
    const double roughness = (0.2 + 0.6 * p.hardness) * (1.0 - 0.8 * p.dome);
    // Where the finger hits the keycap: off-centre presses land less squarely and make the keycap
    // rock and tap again.
    const double offCentre = random.unit();
    canvas.strike(bottomMs, random.jitter(1.0 - 0.3 * offCentre, 0.05),
                  random.jitter(contactMs, 0.2), roughness, varied(bottomModes, random), random);
    // The spring takes the stem's sudden stop directly (a sharp knock, not softened by the
    // contact) and rings on unless lube damps it.
    if (p.springRing > 0.0) {
        const std::vector<Mode> spring{{p.springHz, 160.0, 1.0},
                                       {p.springHz * 2.02, 90.0, 0.4},
                                       {p.springHz * 3.05, 60.0, 0.15}};
        canvas.strike(bottomMs, 0.05 * p.springRing, 0.04, 0.0, varied(spring, random), random);
    }
    // The keycap rocks on the stem and taps once more, wherever the finger happened to hit it.
    std::vector<Mode> rockModes = housingModes;
    rockModes.insert(rockModes.end(), {{caseHz, caseRingMs, caseGain},
                                       {caseHz * 1.41, caseRingMs * 0.8, caseGain * 0.8},
                                       {caseHz * 1.93, caseRingMs * 0.7, caseGain * 0.6}});
    canvas.strike(bottomMs + 0.4 + 1.6 * random.unit(), 0.1 + 0.6 * offCentre, contactMs, roughness,
                  varied(rockModes, random), random);

    if (shape.stabilized) {
        // A long keycap never lands flat: its far end follows a moment later.
        const std::vector<Mode> farEnd{{capHz, capRingMs, capGain},
                                       {caseHz * 2.7, caseRingMs * 0.6, plateGain},
                                       {caseHz, caseRingMs, caseGain}};
        canvas.strike(bottomMs + random.jitter(1.8, 0.3), 0.6, contactMs * 1.3, roughness * 0.5,
                      varied(farEnd, random), random);
        // The stabilizer wire knocks in its inserts: a few small metallic rattles.
        const std::vector<Mode> wire{{900.0, 90.0, 1.0}, {2300.0, 50.0, 0.4}, {1900.0, 10.0, 0.5}};
        const double rattleMs[] = {2.5, 5.5, 10.0, 16.0};
        const double rattleStrength[] = {0.35, 0.25, 0.15, 0.08};
        for (int i = 0; i < 4; ++i) {
            canvas.strike(bottomMs + random.jitter(rattleMs[i], 0.2),
                          0.05 + p.stabilizerRattle * rattleStrength[i], 0.3, 0.3,
                          varied(wire, random), random);
        }
    }
}

// Removes the DC that the force pulses leave (one-pole high-pass near 20 Hz).
void removeDc(std::vector<double>& samples) {
    const double r = std::exp(-2.0 * pi * 20.0 / sampleRate);
    double previousIn = 0.0, previousOut = 0.0;
    for (double& sample : samples) {
        const double out = sample - previousIn + r * previousOut;
        previousIn = sample;
        previousOut = out;
        sample = out;
    }
}

// The family is what the row must sound like; a row whose click or bump says otherwise is a
// tuning mistake.
void checkFamily(const SwitchProfile& p) {
    const bool clicks = p.click > 0.0, bumps = p.bump > 0.0;
    const bool consistent = p.family == SwitchFamily::clicky    ? clicks && !bumps
                            : p.family == SwitchFamily::tactile ? bumps && !clicks
                                                                : !bumps && !clicks;
    if (!consistent) {
        throw std::runtime_error(std::string(p.identifier) +
                                 ": click and bump do not match the switch family");
    }
}

} // namespace

const std::array<SampleFile, 6>& sampleFiles() {
    static constexpr std::array<SampleFile, 6> files{{
        {"key_01.wav", KeyKind::key},
        {"key_02.wav", KeyKind::key},
        {"space_01.wav", KeyKind::space},
        {"enter_01.wav", KeyKind::enter},
        {"backspace_01.wav", KeyKind::backspace},
        {"modifier_01.wav", KeyKind::modifier},
    }};
    return files;
}

std::vector<std::int16_t> synthesizeSample(const SwitchProfile& profile, const SampleFile& file) {
    checkFamily(profile);
    const KeyShape shape = shapeOf(file.kind);
    Random random(Random::seed(profile.identifier, file.fileName));
    SoundCanvas canvas(samplesOf(maxLengthMs));
    render(profile, shape, canvas, random);
    std::vector<double>& samples = canvas.samples();
    removeDc(samples);

    // Loudness: the first 100 ms of every sample lands on the target, offset by key kind.
    const int window = samplesOf(loudnessWindowMs);
    double energy = 0.0;
    for (int i = 0; i < window; ++i) {
        energy += samples[i] * samples[i];
    }
    const double rms = std::sqrt(energy / window);
    const double gain = fromDb(loudnessTargetDbfs + shape.loudnessOffsetDb) / rms;
    double peak = 0.0;
    for (double& sample : samples) {
        sample *= gain;
        peak = std::max(peak, std::abs(sample));
    }
    if (peak > fromDb(peakLimitDbfs)) {
        throw std::runtime_error(std::string(profile.identifier) + "/" +
                                 std::string(file.fileName) + " would peak at " +
                                 std::to_string(20.0 * std::log10(peak)) +
                                 " dBFS; lower loudnessTargetDbfs or soften the profile");
    }

    // Cut the tail where it has died away, then fade the last 10 ms to silence.
    const double floor = fromDb(tailFloorDbfs);
    int last = 0;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        if (std::abs(samples[i]) > floor) {
            last = i;
        }
    }
    const int fade = samplesOf(fadeMs);
    const int length =
        std::clamp(last + fade, samplesOf(minLengthMs), static_cast<int>(samples.size()));
    samples.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < fade; ++i) {
        const double x = static_cast<double>(i + 1) / fade; // reaches 0 on the last sample
        const double c = std::cos(0.5 * pi * x);
        samples[static_cast<std::size_t>(length - fade + i)] *= c * c;
    }

    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>(
            std::clamp(std::lround(samples[i] * 32768.0), -32768l, 32767l));
    }
    return pcm;
}
