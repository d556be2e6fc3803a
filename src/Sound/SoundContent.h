#pragma once

#include "Sound/KeyCategory.h"
#include "Sound/SoundProfile.h"
#include "platform/audio/DecodedSample.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

// What the sound engine plays, as a value: the decoded samples, which of them each key category
// plays in turn, which a key plays when it has samples of its own, and what sounds when a key comes
// up. A built-in profile fills the category lists and gives each take its release; a sound pack
// may also give single keys their own sounds, and releases of their own or shared by all keys.
struct SoundContent {
    std::vector<DecodedSample> samples;
    // Per category, indexes into `samples` in the order the category takes turns over them; an
    // empty list leaves the category's keys silent.
    std::array<std::vector<std::uint32_t>, keyCategoryCount> categorySamples{};
    // Virtual key codes that play samples of their own instead of their category's, in turn.
    // Codes from the key tables only (below VirtualKeyCode::tableSize); others are ignored.
    std::map<std::uint16_t, std::vector<std::uint32_t>> keySamples;

    // What a key plays as it comes up: its own releases in turn when it has some, else the release
    // of the take its press played, else the shared releases in turn; without any, nothing.
    // By the sample a key-down plays: the release of that take.
    std::map<std::uint32_t, std::uint32_t> takeReleases;
    // By key code (the key tables' codes only), in turn.
    std::map<std::uint16_t, std::vector<std::uint32_t>> keyReleases;
    std::vector<std::uint32_t> sharedReleases;

    // The profile's sample files below `resourceFolder`, decoded, category by category in file
    // order, each with the release beside it (key_01_up.wav beside key_01.wav) when there is one.
    // A file that is missing or will not decode is left out; its category plays the others, and a
    // take without a release is silent as its key comes up.
    static SoundContent load(const SoundProfile& profile,
                             const std::filesystem::path& resourceFolder);
};
