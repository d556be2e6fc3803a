#include "Sound/SoundBank.h"

#include "Sound/KeyCodeMapper.h"
#include "platform/audio/KeySoundRenderer.h"
#include "platform/audio/KeySoundRendererCache.h"

#include <algorithm>

namespace {

// Renderings fall back to this rate while no output has told its own.
constexpr int fallbackRate = 48000;

std::size_t slot(KeyCategory category) {
    return static_cast<std::size_t>(category);
}

} // namespace

std::shared_ptr<const SoundBank> SoundBank::render(const SoundContent& content, bool spatial,
                                                   int sampleRate, int voicesPerPool,
                                                   const std::function<bool()>& cancelled,
                                                   KeySoundRendererCache* renderers) {
    auto bank = std::make_shared<SoundBank>();
    bank->spatial_ = spatial;
    bank->sampleRate_ = sampleRate > 0 ? sampleRate : fallbackRate;
    const std::size_t sampleCount = content.samples.size();
    auto valid = [&](std::uint32_t sample) {
        return sample < sampleCount;
    };

    // The places keys sound at: a few dozen distinct points on the virtual keyboard. Plain sounds
    // have one place, the listener's head.
    std::vector<Point3D> places;
    auto placeOf = [&](Point3D point) -> std::uint8_t {
        if (!spatial) {
            return 0;
        }
        const auto found = std::find(places.begin(), places.end(), point);
        if (found != places.end()) {
            return static_cast<std::uint8_t>(found - places.begin());
        }
        places.push_back(point);
        return static_cast<std::uint8_t>(places.size() - 1);
    };
    for (std::size_t code = 0; code <= beyondTable; ++code) {
        bank->placeByCode_[code] =
            placeOf(KeyCodeMapper::spatialPosition(static_cast<std::uint16_t>(code)));
    }
    bank->previewPlace_ = placeOf(previewPosition);
    bank->placeCount_ = spatial ? places.size() : 1;

    // Which (sample, place) pairs can sound.
    std::vector<bool> wanted(sampleCount * bank->placeCount_, false);
    for (std::size_t code = 0; code <= beyondTable; ++code) {
        const auto keyCode = static_cast<std::uint16_t>(code);
        const std::size_t place = bank->placeByCode_[code];
        const auto own = content.keySamples.find(keyCode);
        if (code < beyondTable && own != content.keySamples.end()) {
            if (valid(own->second)) {
                wanted[own->second * bank->placeCount_ + place] = true;
            }
            continue;
        }
        for (const auto sample : content.categorySamples[slot(KeyCodeMapper::category(keyCode))]) {
            if (valid(sample)) {
                wanted[sample * bank->placeCount_ + place] = true;
            }
        }
    }
    const auto& normal = content.categorySamples[slot(KeyCategory::normal)];
    if (!normal.empty() && valid(normal.front())) {
        wanted[normal.front() * bank->placeCount_ + bank->previewPlace_] = true;
    }

    if (cancelled && cancelled()) {
        return nullptr;
    }
    // Renderers open even with nothing to render: they tell whether head-related filtering runs.
    std::unique_ptr<KeySoundRenderer> opened;
    KeySoundRenderer* renderer = nullptr;
    const float blend = spatial ? spatialReverbBlend : 0.0f;
    if (renderers != nullptr) {
        renderer = renderers->get(bank->sampleRate_, spatial, blend);
    } else {
        opened = KeySoundRenderer::open(bank->sampleRate_, spatial, blend);
        renderer = opened.get();
    }
    bank->hrtf_ = spatial && renderer != nullptr && renderer->hrtfActive();
    bank->soundByPair_.assign(wanted.size(), -1);
    std::vector<bool> playable(sampleCount, false);
    for (std::size_t pair = 0; pair < wanted.size(); ++pair) {
        if (!wanted[pair] || renderer == nullptr) {
            continue;
        }
        if (cancelled && cancelled()) {
            return nullptr;
        }
        const std::size_t sample = pair / bank->placeCount_;
        const Point3D point = spatial ? places[pair % bank->placeCount_] : Point3D{};
        auto sound = renderer->render(content.samples[sample], point.x, point.y, point.z);
        if (!sound) {
            continue;
        }
        playable[sample] = true;
        bank->longestSound_ = std::max(bank->longestSound_, sound->frameCount());
        bank->soundByPair_[pair] = static_cast<std::int32_t>(bank->sounds_.size());
        bank->sounds_.push_back(std::move(*sound));
    }

    // Voices, pool by pool: the categories' in their order, then the keys' own samples.
    auto makePool = [&](std::uint32_t sample) {
        Pool pool{sample, bank->voiceCount_, static_cast<std::uint32_t>(voicesPerPool)};
        bank->voiceCount_ += pool.voiceCount;
        return pool;
    };
    for (std::size_t category = 0; category < keyCategoryCount; ++category) {
        for (const auto sample : content.categorySamples[category]) {
            if (valid(sample) && playable[sample]) {
                bank->categoryPools_[category].push_back(makePool(sample));
            }
        }
    }
    bank->keyPoolByCode_.fill(-1);
    for (const auto& [keyCode, sample] : content.keySamples) {
        if (keyCode >= beyondTable || !valid(sample) || !playable[sample]) {
            continue;
        }
        // Captured by copy: clang before 16 cannot capture a structured binding.
        const auto existing =
            std::find_if(bank->keyPools_.begin(), bank->keyPools_.end(),
                         [own = sample](const Pool& pool) { return pool.sample == own; });
        if (existing != bank->keyPools_.end()) {
            bank->keyPoolByCode_[keyCode] =
                static_cast<std::int16_t>(existing - bank->keyPools_.begin());
            continue;
        }
        bank->keyPoolByCode_[keyCode] = static_cast<std::int16_t>(bank->keyPools_.size());
        bank->keyPools_.push_back(makePool(sample));
    }
    return bank;
}
