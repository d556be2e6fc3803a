#pragma once

#include "Sound/KeyCategory.h"
#include "Sound/Point3D.h"
#include "Sound/SoundContent.h"
#include "platform/audio/RenderedSound.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A SoundContent made ready to play: every (sample, place) pair a key or the preview can sound
// rendered once, at the output's rate, with its voices numbered. With spatial audio each place on
// the virtual keyboard gets its own rendering (head-related filtering and reverb included); plain,
// every key of a sample plays the one plain rendering. Immutable once built; shared between the
// engine and the mixer.
class SoundBank {
public:
    // One sample with the voices that take turns playing it.
    struct Pool {
        std::uint32_t sample = 0;
        std::uint32_t firstVoice = 0;
        std::uint32_t voiceCount = 0;
    };

    // Where the preview sounds: straight ahead.
    static constexpr Point3D previewPosition{0.0f, 0.0f, -0.35f};
    // The reverb's share of a spatial sound.
    static constexpr float spatialReverbBlend = 0.1f;

    // Renders the content; nothing once `cancelled` answers true (asked between sounds). A sample
    // that cannot be rendered is left out like one that would not decode.
    static std::shared_ptr<const SoundBank> render(const SoundContent& content, bool spatial,
                                                   int sampleRate, int voicesPerPool,
                                                   const std::function<bool()>& cancelled);

    // The category's pools in the order it takes turns over them.
    const std::vector<Pool>& categoryPools(KeyCategory category) const {
        return categoryPools_[static_cast<std::size_t>(category)];
    }
    // The pool of the key's own sample, as an index into keyPools(), or -1.
    int keyPoolIndex(std::uint16_t keyCode) const {
        return keyCode < keyPoolByCode_.size() ? keyPoolByCode_[keyCode] : -1;
    }
    const std::vector<Pool>& keyPools() const { return keyPools_; }
    // The rendering of `sample` where the key sits, as an index into sounds(), or -1.
    int soundFor(std::uint32_t sample, std::uint16_t keyCode) const {
        const std::size_t place = placeByCode_[keyCode < beyondTable ? keyCode : beyondTable];
        return soundAt(sample, place);
    }
    int previewSound(std::uint32_t sample) const { return soundAt(sample, previewPlace_); }

    const std::vector<RenderedSound>& sounds() const { return sounds_; }
    std::uint32_t voiceCount() const { return voiceCount_; }
    bool isSpatial() const { return spatial_; }
    bool hrtfActive() const { return hrtf_; }
    int sampleRate() const { return sampleRate_; }
    // The longest rendering, in frames: how long a started voice may sound.
    std::uint32_t longestSound() const { return longestSound_; }

private:
    // Key codes from the tables, then one entry that stands for every code beyond them.
    static constexpr std::size_t beyondTable = 128;

    int soundAt(std::uint32_t sample, std::size_t place) const {
        const std::size_t at = std::size_t{sample} * placeCount_ + place;
        return at < soundByPair_.size() ? soundByPair_[at] : -1;
    }

    std::array<std::vector<Pool>, keyCategoryCount> categoryPools_{};
    std::vector<Pool> keyPools_;
    std::array<std::int16_t, beyondTable> keyPoolByCode_{};
    std::array<std::uint8_t, beyondTable + 1> placeByCode_{};
    std::size_t previewPlace_ = 0;
    std::size_t placeCount_ = 1;
    // Per (sample, place): the index of its rendering, or -1 where no key sounds it.
    std::vector<std::int32_t> soundByPair_;
    std::vector<RenderedSound> sounds_;
    std::uint32_t voiceCount_ = 0;
    std::uint32_t longestSound_ = 0;
    bool spatial_ = false;
    bool hrtf_ = false;
    int sampleRate_ = 0;
};
