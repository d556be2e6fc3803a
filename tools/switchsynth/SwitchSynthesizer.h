#pragma once

#include "SwitchProfiles.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

enum class KeyKind { key, space, enter, backspace, modifier };

// One of the six takes every profile folder holds: its press, and its release beside it.
struct SampleFile {
    std::string_view fileName;
    std::string_view releaseFileName;
    KeyKind kind;
};

// One take of a key: what sounds as the key goes down and as it comes up, each a file of its own,
// mono 16-bit PCM at `sampleRate`.
struct Take {
    std::vector<std::int16_t> press;
    std::vector<std::int16_t> release;
    // The take as one recording, the release where the finger lifted: press and release added up
    // with the release `releaseOffset` frames in. What a key played before its release came apart.
    std::vector<std::int16_t> whole;
    int releaseOffset = 0;
};

inline constexpr int sampleRate = 48000;

const std::array<SampleFile, 6>& sampleFiles();

// One take of one profile. The same arguments always give the same samples. Throws
// std::runtime_error if the profile's click or bump contradicts its family, or if the profile would
// clip.
Take synthesizeTake(const SwitchProfile& profile, const SampleFile& file);
