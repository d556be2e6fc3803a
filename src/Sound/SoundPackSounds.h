#pragma once

#include "Sound/KeyCategory.h"
#include "platform/audio/DecodedSample.h"

#include <array>
#include <cstdint>
#include <vector>

// A sound pack decoded and ready to play: its sounds, which of them each key category takes in
// turn, and, for packs that give keys sounds of their own, the sound of each key.
struct SoundPackSounds {
    // Per virtual key code: the sound's index, or one of these.
    static constexpr std::int32_t byCategory = -1;
    static constexpr std::int32_t silent = -2;
    static constexpr std::size_t keyTableSize = 128;

    std::vector<DecodedSample> samples;
    // Per category, indexes into `samples`, in round-robin order; never empty.
    std::array<std::vector<std::uint32_t>, keyCategoryCount> categorySamples;
    std::array<std::int32_t, keyTableSize> keySamples;

    SoundPackSounds() { keySamples.fill(byCategory); }

    // The sound a key plays by its own entry, or byCategory, or silent.
    std::int32_t keySample(std::uint16_t keyCode) const {
        return keyCode < keyTableSize ? keySamples[keyCode] : byCategory;
    }
    std::size_t decodedBytes() const {
        std::size_t bytes = 0;
        for (const auto& sample : samples) {
            bytes += sample.samples.size() * sizeof(float);
        }
        return bytes;
    }
};
