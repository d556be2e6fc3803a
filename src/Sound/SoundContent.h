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
// plays in turn, and which sample a key plays when it has one of its own. A built-in profile fills
// the category lists; a sound pack may also give single keys their own slice of audio.
struct SoundContent {
    std::vector<DecodedSample> samples;
    // Per category, indexes into `samples` in the order the category takes turns over them; an
    // empty list leaves the category's keys silent.
    std::array<std::vector<std::uint32_t>, keyCategoryCount> categorySamples{};
    // Virtual key codes that play a sample of their own instead of their category's. Codes from
    // the key tables only (below VirtualKeyCode::tableSize); others are ignored.
    std::map<std::uint16_t, std::uint32_t> keySamples;

    // The profile's sample files below `resourceFolder`, decoded, category by category in file
    // order. A file that is missing or will not decode is left out; its category plays the others.
    static SoundContent load(const SoundProfile& profile,
                             const std::filesystem::path& resourceFolder);
};
