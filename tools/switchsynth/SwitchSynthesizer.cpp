#include "SwitchSynthesizer.h"

#include "Random.h"
#include "SoundCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double maxLengthMs = 400.0;
constexpr double minLengthMs = 150.0;
constexpr double fadeMs = 10.0;
// Below this the tail is cut (before the fade).
constexpr double tailFloorDbfs = -72.0;
constexpr double peakLimitDbfs = -1.0;
constexpr double loudnessWindowMs = 100.0;
// A small, furnished room, heard from close to the keyboard.
constexpr double roomLevel = 0.06;
constexpr double roomRingMs = 140.0;
constexpr double roomCutoffHz = 8000.0;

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

std::string_view nameOf(KeyKind kind) {
    switch (kind) {
    case KeyKind::key:
        return "key";
    case KeyKind::modifier:
        return "modifier";
    case KeyKind::backspace:
        return "backspace";
    case KeyKind::enter:
        return "enter";
    case KeyKind::space:
        return "space";
    }
    return "key";
}

// How much of a part's vibration reaches the microphone as sound: parts as small as these push
// little air at low frequencies, so their low modes are felt in the fingers more than heard.
double radiated(double hz) {
    constexpr double radiationHz = 1600.0;
    return hz / (hz + radiationHz);
}

// The many close, inharmonic modes of one part, from `lowestHz` up to `topHz`: `spacingHz` apart
// at the bottom, wider apart higher up, each placed at random within its step. The lowest rings
// for `ringMs`; higher ones die sooner (losses grow with frequency) by `(f / lowestHz)^-damping`,
// and their strength goes with `(f / lowestHz)^-tilt`. `gain` is the whole part's strength: the
// root of its modes' summed squares.
std::vector<Mode> modalBody(double lowestHz, double topHz, double spacingHz, double ringMs,
                            double damping, double gain, double tilt, Random& random) {
    std::vector<Mode> modes;
    double energy = 0.0;
    for (double hz = lowestHz; hz < topHz;) {
        const double ratio = hz / lowestHz;
        const double step = spacingHz * std::sqrt(ratio);
        const double f = hz + 0.8 * step * random.unit();
        // A few modes of any real part couple to the air far better than the rest; and each
        // mode's shape decides whether it starts out pushing or pulling at the microphone.
        const double sign = random.unit() < 0.5 ? -1.0 : 1.0;
        const double g = sign * std::pow(ratio, -tilt) * std::pow(0.05 + random.unit(), 1.5);
        modes.push_back({f, random.jitter(ringMs * std::pow(ratio, -damping), 0.3), g});
        energy += g * g;
        hz += step;
    }
    for (Mode& mode : modes) {
        mode.gain *= gain / std::sqrt(energy) * radiated(mode.hz);
    }
    return modes;
}

// A group of nearly equal modes around each of `partials`: the close pairs and triples that any
// real part has where an ideal one has a single mode, heard as a beating, shimmering ring.
std::vector<Mode> clusters(double hz, std::initializer_list<double> partials, double ringMs,
                           double gain, Random& random) {
    std::vector<Mode> modes;
    double weight = 1.0;
    for (double partial : partials) {
        for (int i = 0; i < 4; ++i) {
            const double sign = random.unit() < 0.5 ? -1.0 : 1.0;
            modes.push_back({hz * partial * (1.0 + 0.025 * random.signedUnit()),
                             random.jitter(ringMs / partial, 0.4),
                             sign * gain * weight * (0.3 + 0.7 * random.unit())});
        }
        weight *= 0.45;
    }
    return modes;
}

std::vector<Mode> joined(std::initializer_list<const std::vector<Mode>*> parts) {
    std::vector<Mode> all;
    for (const std::vector<Mode>* part : parts) {
        all.insert(all.end(), part->begin(), part->end());
    }
    return all;
}

// Two takes of one key never hit quite the same spot with quite the same force: the same
// resonances, but each set ringing to another strength, a little off in pitch and length.
std::vector<Mode> struck(std::vector<Mode> modes, Random& random, double spread = 1.0) {
    for (Mode& mode : modes) {
        mode.hz = random.jitter(mode.hz, 0.004 * spread);
        mode.ringMs = random.jitter(mode.ringMs, 0.1 * spread);
        mode.gain *= std::max(0.0, 1.0 + 0.6 * spread * random.signedUnit());
    }
    return modes;
}

// The parts of one key of one switch and board. They are the same in every take of that key, so
// they come from their own random stream, seeded by profile and key.
struct Parts {
    std::vector<Mode> housing; // stem and housing: small, stiff plastic parts, the clack
    std::vector<Mode> keycap;
    std::vector<Mode> plate;
    std::vector<Mode> board; // case and PCB: the thock
    std::vector<Mode> spring;
    std::vector<Mode> click;
    std::vector<Mode> leaf;
    std::vector<Mode> dome;
    std::vector<Mode> wire;
};

Parts partsOf(const SwitchProfile& p, const KeyShape& shape, Random& random) {
    const bool abs = p.keycap == KeycapMaterial::abs;
    const double housingRing = 1.0 - 0.4 * p.dome;
    const double clack = 1.0 - 0.6 * p.thock;
    const double capHz = (abs ? 2900.0 : 2200.0) / std::sqrt(shape.units);
    const double capRingMs =
        (abs ? 40.0 : 22.0) * (1.0 - 0.5 * p.dome) * std::pow(shape.units, 0.3);
    const double capGain = abs ? 0.65 : 0.45;
    const double caseHz = p.caseHz / std::pow(shape.units, 0.2);
    const double caseRingMs = p.caseRingMs * (1.0 + 0.2 * (shape.units - 1.0));
    const double caseGain = (0.08 + 0.45 * p.thock) * std::pow(shape.units, 0.2);
    const double plateGain = (0.3 + 0.4 * p.thock) * std::pow(shape.units, 0.2);
    Parts parts;
    parts.housing =
        modalBody(p.housingHz, 18000.0, 180.0, 30.0 * housingRing, 0.3, 0.95 * clack, -0.4, random);
    parts.keycap = modalBody(capHz, 16000.0, 220.0, capRingMs, 0.4, capGain, -0.3, random);
    parts.plate =
        modalBody(caseHz * 2.7, 16000.0, 60.0, caseRingMs * 0.6, 0.6, plateGain, -0.2, random);
    parts.board = modalBody(caseHz, 3000.0, 70.0, caseRingMs, 0.7, caseGain, 0.2, random);
    parts.spring = clusters(p.springHz, {1.0, 2.02, 3.05}, 50.0 + 40.0 * p.springRing, 1.0, random);
    if (p.click > 0.0) {
        parts.click = modalBody(p.clickHz, 19000.0, 400.0, p.clickRingMs, 0.8, 0.7, -0.2, random);
    }
    if (p.bump > 0.0) {
        parts.leaf = modalBody(p.housingHz * 0.8, 12000.0, 250.0, 12.0, 0.8, 1.2, 0.0, random);
    }
    if (p.dome > 0.0) {
        parts.dome = modalBody(caseHz * 2.0, 4000.0, 60.0, 15.0, 1.0, 1.0, 0.5, random);
    }
    if (shape.stabilized) {
        // A free steel bar: its bending modes sit at 1, 2.76 and 5.40 times the first.
        parts.wire = clusters(900.0, {1.0, 2.76, 5.40}, 30.0, 0.03, random);
    }
    return parts;
}

// Draws one take into `canvas`: the press, then the release. `press` receives the canvas as it
// stands before the release, so that the release can be told apart from the press.
void render(const SwitchProfile& p, const KeyShape& shape, const Parts& parts, SoundCanvas& canvas,
            Random& random, std::vector<double>& press) {
    const double onsetMs = 0.1;
    const double bottomMs =
        onsetMs + random.jitter(p.click > 0.0 ? p.clickLeadMs : p.travelMs, 0.25);
    // How hard this take is pressed.
    const double force = random.jitter(1.0, 0.12);

    // The click jacket or bar snaps at actuation: a crack of noise, then a few ms of ringing
    // from the jacket and the housing around it.
    if (p.click > 0.0) {
        // Under a long keycap the same click is muffled.
        const double click =
            p.click * force * random.jitter(1.0, 0.08) / std::pow(shape.units, 0.3);
        canvas.burst(onsetMs, 0.5 * click, 0.8, p.clickHz * 1.5, 0.6, random);
        canvas.strike(onsetMs, click, 0.05, 0.3, struck(parts.click, random), random);
    }

    // A rubber dome gives way under the stem before it lands: a soft, low push.
    if (p.dome > 0.0) {
        canvas.strike(onsetMs, random.jitter(0.1 * p.dome, 0.3), 2.0, 0.2,
                      struck(parts.dome, random), random);
    }

    // Tactile: the leaf drops off the stem's bump at actuation with a soft tick, then drags along
    // the stem until it lands.
    if (p.bump > 0.0) {
        canvas.strike(onsetMs, random.jitter(0.3 * p.bump, 0.15), 0.25, 0.6,
                      struck(parts.leaf, random), random);
        canvas.rub(onsetMs, bottomMs, 0.15 * p.bump, random.jitter(2200.0, 0.1), 1.2, random);
    }

    // Stem sliding along the housing walls; dry plastic scratches.
    if (p.scratch > 0.0) {
        canvas.rub(0.0, bottomMs + 2.0, 0.12 * p.scratch, random.jitter(3800.0, 0.1), 0.9, random);
    }

    // Bottom-out: stem on housing, heard through keycap, plate and case. Heavier (longer) keycaps
    // land more softly and sound lower.
    const double contactMs = random.jitter((0.3 - 0.24 * p.hardness) * (1.0 + 0.1 * p.dome) *
                                               std::pow(shape.units, 0.25) / force,
                                           0.2);
    const double roughness = (0.3 + 0.6 * p.hardness) * (1.0 - 0.3 * p.dome);
    // Where the finger hits the keycap: off-centre presses land less squarely and make the keycap
    // rock and tap again.
    const double offCentre = random.unit();
    const double landing = force * random.jitter(1.0 - 0.3 * offCentre, 0.05);
    canvas.strike(
        bottomMs, landing, contactMs, roughness,
        struck(joined({&parts.housing, &parts.keycap, &parts.plate, &parts.board}), random),
        random);
    // The crack of the two plastics meeting, heard directly.
    const double crack = 0.15;
    // A long keycap covers the switch: its own noises reach the microphone muffled.
    const double covered = std::pow(shape.units, -0.25);
    canvas.burst(bottomMs, crack * covered * landing * roughness, 1.0 + 2.0 * contactMs,
                 random.jitter(7000.0, 0.2), 0.4, random);
    // The spring takes the stem's sudden stop directly (a sharp knock, not softened by the
    // contact) and rings on unless lube damps it.
    if (p.springRing > 0.0) {
        canvas.strike(bottomMs, 0.03 * p.springRing * force, 0.04, 0.3,
                      struck(parts.spring, random), random);
    }
    // The keycap rocks on the stem and taps once more, wherever the finger happened to hit it;
    // then the stem chatters in the housing's play as it settles.
    const std::vector<Mode> tap = joined({&parts.housing, &parts.keycap, &parts.board});
    canvas.strike(bottomMs + 0.4 + 1.6 * random.unit(), (0.1 + 0.6 * offCentre) * force, contactMs,
                  roughness, struck(tap, random), random);
    const double settle = 0.3 * (1.0 - 0.3 * p.dome) * (0.5 + p.hardness);
    const std::vector<Mode> loose = joined({&parts.housing, &parts.keycap, &parts.plate});
    double chatterMs = bottomMs + 2.0;
    for (int i = 0; i < 6; ++i) {
        chatterMs += random.jitter(1.5 + 1.5 * i, 0.5);
        canvas.strike(chatterMs, settle * force * (0.3 + 0.7 * random.unit()) / (1.0 + 0.5 * i),
                      contactMs * 0.6, roughness, struck(loose, random, 1.5), random);
    }

    if (shape.stabilized) {
        // A long keycap never lands flat: its far end follows a moment later, on the
        // stabilizer's own housing.
        const double farEndMs = bottomMs + random.jitter(1.8, 0.3);
        canvas.strike(farEndMs, 0.6 * force, contactMs * 1.3, roughness,
                      struck(joined({&parts.keycap, &parts.plate, &parts.board}), random), random);
        canvas.burst(farEndMs, crack * 0.3 * force * roughness, 1.0, random.jitter(4000.0, 0.2),
                     0.4, random);
        // The stabilizer wire knocks in its inserts: a few small metallic rattles.
        const double rattleMs[] = {2.5, 5.5, 10.0, 16.0};
        const double rattleStrength[] = {0.35, 0.25, 0.15, 0.08};
        for (int i = 0; i < 4; ++i) {
            canvas.strike(bottomMs + random.jitter(rattleMs[i], 0.2),
                          0.05 + p.stabilizerRattle * rattleStrength[i], 0.1, 0.8,
                          struck(joined({&parts.wire, &parts.keycap}), random), random);
        }
    }

    press = canvas.samples();

    // The finger lifts and the spring drives the stem back up against the top of the housing:
    // a lighter, drier second transient, the bump or click passed again on the way.
    const double releaseMs = bottomMs + random.jitter(75.0, 0.3);
    if (p.click > 0.0) {
        const double click = 0.3 * p.click * random.jitter(1.0, 0.2);
        canvas.burst(releaseMs - 3.0, 0.5 * click, 0.6, p.clickHz * 1.5, 0.6, random);
        canvas.strike(releaseMs - 3.0, click, 0.05, 0.3, struck(parts.click, random), random);
    }
    if (p.bump > 0.0) {
        canvas.strike(releaseMs - 3.0, random.jitter(0.15 * p.bump, 0.2), 0.3, 0.6,
                      struck(parts.leaf, random), random);
    }
    // A long keycap comes back up heavily and is stopped by its stabilizers too: a low thud.
    const double topOut =
        random.jitter(0.08, 0.25) * (1.0 - 0.3 * p.dome) * std::pow(shape.units, 0.5);
    canvas.strike(
        releaseMs, topOut, contactMs * 0.7 * std::pow(shape.units, 0.5), roughness,
        struck(joined({&parts.housing, &parts.keycap, &parts.plate, &parts.board}), random),
        random);
    canvas.burst(releaseMs, 0.5 * crack * topOut * roughness, 1.0, random.jitter(7000.0, 0.2), 0.4,
                 random);
    if (p.springRing > 0.0) {
        canvas.strike(releaseMs, 0.012 * p.springRing, 0.04, 0.3, struck(parts.spring, random),
                      random);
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
        {"key_01.wav", "key_01_up.wav", KeyKind::key},
        {"key_02.wav", "key_02_up.wav", KeyKind::key},
        {"space_01.wav", "space_01_up.wav", KeyKind::space},
        {"enter_01.wav", "enter_01_up.wav", KeyKind::enter},
        {"backspace_01.wav", "backspace_01_up.wav", KeyKind::backspace},
        {"modifier_01.wav", "modifier_01_up.wav", KeyKind::modifier},
    }};
    return files;
}

namespace {

void checkPeak(const std::vector<double>& samples, const SwitchProfile& profile,
               std::string_view fileName) {
    double peak = 0.0;
    for (const double sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    if (peak > fromDb(peakLimitDbfs)) {
        throw std::runtime_error(std::string(profile.identifier) + "/" + std::string(fileName) +
                                 " would peak at " + std::to_string(20.0 * std::log10(peak)) +
                                 " dBFS; lower loudnessTargetDbfs or soften the profile");
    }
}

// Cuts the tail where it has died away (keeping at least `minimumLength` samples), fades the
// last 10 ms to silence and rounds to 16 bits.
std::vector<std::int16_t> finish(std::vector<double> samples, int minimumLength) {
    const double floor = fromDb(tailFloorDbfs);
    int last = 0;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        if (std::abs(samples[i]) > floor) {
            last = i;
        }
    }
    const int fade = std::min(samplesOf(fadeMs), static_cast<int>(samples.size()));
    const int length =
        std::clamp(last + fade, std::min(minimumLength, static_cast<int>(samples.size())),
                   static_cast<int>(samples.size()));
    samples.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < fade && i < length; ++i) {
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

} // namespace

Take synthesizeTake(const SwitchProfile& profile, const SampleFile& file) {
    checkFamily(profile);
    const KeyShape shape = shapeOf(file.kind);
    Random partsRandom(Random::seed(profile.identifier, nameOf(file.kind)));
    const Parts parts = partsOf(profile, shape, partsRandom);
    Random random(Random::seed(profile.identifier, file.fileName));
    SoundCanvas canvas(samplesOf(maxLengthMs));
    SoundCanvas press(0);
    render(profile, shape, parts, canvas, random, press.samples());
    // What the release added. Before its first event the two are equal, so it is exactly zero
    // there.
    SoundCanvas release(0);
    release.samples() = canvas.samples();
    for (std::size_t i = 0; i < release.samples().size(); ++i) {
        release.samples()[i] -= press.samples()[i];
    }
    const auto firstHeard = std::find_if(release.samples().begin(), release.samples().end(),
                                         [](double sample) { return sample != 0.0; });
    // The release file starts as the press does: a tenth of a millisecond before its first sound.
    const int releaseStart =
        std::max(0, static_cast<int>(firstHeard - release.samples().begin()) - samplesOf(0.1));

    // Every take of a profile was made in the same room; the room is linear, so the press and
    // the release each get their share of it.
    for (SoundCanvas* part : {&canvas, &press, &release}) {
        Random roomRandom(Random::seed(profile.identifier, "room"));
        part->addRoom(roomLevel, roomRingMs, roomCutoffHz, roomRandom);
        removeDc(part->samples());
    }
    std::vector<double>& samples = canvas.samples();

    // Loudness: the first 100 ms of every take as one recording lands on the target, offset by
    // key kind; its press and release keep the take's gain, so together they sound as it does.
    const int window = samplesOf(loudnessWindowMs);
    double energy = 0.0;
    for (int i = 0; i < window; ++i) {
        energy += samples[i] * samples[i];
    }
    const double rms = std::sqrt(energy / window);
    // Takes are not pressed equally hard: each sits up to half a dB off its key's level.
    const double takeDb = 0.5 * random.signedUnit();
    const double gain = fromDb(loudnessTargetDbfs + shape.loudnessOffsetDb + takeDb) / rms;
    for (SoundCanvas* part : {&canvas, &press, &release}) {
        for (double& sample : part->samples()) {
            sample *= gain;
        }
    }
    checkPeak(samples, profile, file.fileName);
    checkPeak(press.samples(), profile, file.fileName);
    checkPeak(release.samples(), profile, file.releaseFileName);

    std::vector<double> released(release.samples().begin() + releaseStart, release.samples().end());
    Take take;
    take.whole = finish(std::move(samples), samplesOf(minLengthMs));
    take.press = finish(std::move(press.samples()), samplesOf(minLengthMs));
    take.release = finish(std::move(released), 0);
    take.releaseOffset = releaseStart;
    return take;
}
