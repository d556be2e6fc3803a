#pragma once

#include "Sound/KeyCategory.h"
#include "Sound/Point3D.h"
#include "Sound/SoundContent.h"
#include "platform/audio/KeySoundRenderer.h"
#include "platform/audio/RenderedSound.h"

class KeySoundRendererCache;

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
    // One sample with the voices that take turns playing it. A press that has a release of its own
    // (its take's) plays it on voices of their own, each paired with one of the press's: the
    // press's voice number past `firstReleaseVoice`.
    struct Pool {
        std::uint32_t sample = 0;
        std::uint32_t firstVoice = 0;
        std::uint32_t voiceCount = 0;
        std::int32_t release = -1;
        std::uint32_t firstReleaseVoice = 0;
    };
    // Pools in the order they take turns: a category's, a key's own, or releases.
    using Turn = std::vector<Pool>;

    // Where the preview sounds: straight ahead.
    static constexpr Point3D previewPosition{0.0f, 0.0f, -0.35f};
    // The reverb's share of a spatial sound.
    static constexpr float spatialReverbBlend = 0.1f;
    // The preview is a tap: the key comes up this long after it went down.
    static constexpr int previewHoldMilliseconds = 85;

    // Renders the content; nothing once `cancelled` answers true (asked before and between
    // sounds, and within a sound every few milliseconds of work). A sample that cannot be rendered
    // is left out like one that would not decode. The renderer comes from `renderers` when given
    // (kept for the next render), else is opened anew. Plain sounds of mono samples are made
    // without a renderer, at once, when `plainGains` are given (what a plain renderer measured).
    static std::shared_ptr<const SoundBank>
    render(const SoundContent& content, bool spatial, int sampleRate, int voicesPerPool,
           const std::function<bool()>& cancelled, KeySoundRendererCache* renderers = nullptr,
           const KeySoundRenderer::PlainGains* plainGains = nullptr);

    // Every turn: the categories' first, in category order (a category without sounds has an
    // empty one), then those of keys' own presses and releases.
    const std::vector<Turn>& turns() const { return turns_; }
    static std::size_t categoryTurn(KeyCategory category) {
        return static_cast<std::size_t>(category);
    }
    // The category's pools in the order it takes turns over them.
    const std::vector<Pool>& categoryPools(KeyCategory category) const {
        return turns_[categoryTurn(category)];
    }
    // The turn of the key's own presses, or -1: it plays its category's.
    int keyTurn(std::uint16_t keyCode) const {
        return keyCode < beyondTable ? keyTurnByCode_[keyCode] : -1;
    }
    // The turn of the key's own releases, or -1.
    int keyReleaseTurn(std::uint16_t keyCode) const {
        return keyCode < beyondTable ? keyReleaseTurnByCode_[keyCode] : -1;
    }
    // The turn of the releases keys share, or -1.
    int sharedReleaseTurn() const { return sharedReleaseTurn_; }
    // The rendering of `sample` where the key sits, as an index into sounds(), or -1.
    int soundFor(std::uint32_t sample, std::uint16_t keyCode) const {
        const std::size_t place = placeByCode_[keyCode < beyondTable ? keyCode : beyondTable];
        return soundAt(sample, place);
    }
    // The first normal-key take as a tap straight ahead: its press, and its release
    // previewHoldMilliseconds later when it has one; -1 without a normal-key sound.
    int previewSound() const { return previewSound_; }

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

    // Adds the preview's tap to sounds(); its index, or -1.
    int makePreview();
    int soundAt(std::uint32_t sample, std::size_t place) const {
        const std::size_t at = std::size_t{sample} * placeCount_ + place;
        return at < soundByPair_.size() ? soundByPair_[at] : -1;
    }

    std::vector<Turn> turns_;
    std::array<std::int16_t, beyondTable> keyTurnByCode_{};
    std::array<std::int16_t, beyondTable> keyReleaseTurnByCode_{};
    int sharedReleaseTurn_ = -1;
    std::array<std::uint8_t, beyondTable + 1> placeByCode_{};
    std::size_t previewPlace_ = 0;
    std::size_t placeCount_ = 1;
    // Per (sample, place): the index of its rendering, or -1 where no key sounds it.
    std::vector<std::int32_t> soundByPair_;
    std::vector<RenderedSound> sounds_;
    int previewSound_ = -1;
    std::uint32_t voiceCount_ = 0;
    std::uint32_t longestSound_ = 0;
    bool spatial_ = false;
    bool hrtf_ = false;
    int sampleRate_ = 0;
};
