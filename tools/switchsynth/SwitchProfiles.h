#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The physical description of each built-in switch. Tuning a sound means editing the table in
// SwitchProfiles.cpp; the synthesizer only reads it.

enum class SwitchFamily { linear, tactile, clicky };
enum class KeycapMaterial { abs, pbt };

struct SwitchProfile {
    // Sample folder name, stored in settings. The row's comment gives the display name, which is
    // what the row must sound like.
    std::string_view identifier;
    SwitchFamily family;
    KeycapMaterial keycap;

    // Bottom-out of the stem on the housing.
    double housingHz;  // first mode of stem and housing: nylon and POM lower, polycarbonate higher
    double hardness;   // 0 cushioned .. 1 hard landing: shorter contact, brighter impact
    double thock;      // 0 clack .. 1 thock: how much plate and case answer against the high modes
    double caseHz;     // lowest resonance of plate and case
    double caseRingMs; // how long plate and case ring (to -60 dB)

    // Spring and travel.
    double springRing; // 0 lubed .. 1 stock: the spring's metallic ping
    double springHz;   // first surge mode of the spring
    double scratch;    // 0 smooth .. 1 scratchy: friction noise of stem on housing
    double bump;       // 0 linear .. 1 strong bump: the leaf ticks off the stem and drags on it
    double travelMs;   // from actuation (sample start) to bottom-out, for non-clicky switches

    // Click jacket or click bar.
    double click;       // 0 none, about 1 for a loud click
    double clickHz;     // main resonance of the click
    double clickRingMs; // click jacket: short; metal click bar: rings a little
    double clickLeadMs; // how long the click comes before the bottom-out

    double dome;             // 0 none .. 1 rubber dome under the spring: cushion, muted tail
    double stabilizerRattle; // 0 tuned .. 1 rattly stabilizers (space, enter, backspace)
};

inline constexpr std::size_t switchProfileCount = 19;

// RMS of the first 100 ms of every key_01, in dBFS. The other samples sit at fixed offsets from it
// (SwitchSynthesizer), so changing profile never jumps in volume.
inline constexpr double loudnessTargetDbfs = -30.0;

// In the order of the catalog.
const std::array<SwitchProfile, switchProfileCount>& switchProfiles();
