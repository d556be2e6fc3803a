#pragma once

#include "SwitchProfiles.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

enum class KeyKind { key, space, enter, backspace, modifier };

// One of the six files every profile folder holds.
struct SampleFile {
    std::string_view fileName;
    KeyKind kind;
};

inline constexpr int sampleRate = 48000;

const std::array<SampleFile, 6>& sampleFiles();

// The sample of one file of one profile: mono 16-bit PCM at `sampleRate`. The same arguments
// always give the same samples. Throws std::runtime_error if the profile's click or bump
// contradicts its family, or if the profile would clip.
std::vector<std::int16_t> synthesizeSample(const SwitchProfile& profile, const SampleFile& file);
