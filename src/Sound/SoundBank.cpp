#include "Sound/SoundBank.h"

#include "Sound/KeyCodeMapper.h"
#include "platform/audio/KeySoundRenderer.h"
#include "platform/audio/KeySoundRendererCache.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

// Renderings fall back to this rate while no output has told its own.
constexpr int fallbackRate = 48000;

std::size_t slot(KeyCategory category) {
    return static_cast<std::size_t>(category);
}

// A mono sample as a plain renderer plays it: at the output's rate (resampled linearly where the
// rates differ), times the renderer's gains.
std::optional<RenderedSound> plainCopy(const DecodedSample& sample, int rate,
                                       const KeySoundRenderer::PlainGains& gains) {
    if (sample.channels != 1 || sample.sampleRate <= 0 || sample.frameCount == 0 ||
        sample.samples.size() < sample.frameCount) {
        return std::nullopt;
    }
    const double step = static_cast<double>(sample.sampleRate) / rate;
    const auto frames =
        static_cast<std::uint32_t>(std::ceil(static_cast<double>(sample.frameCount) / step));
    std::vector<float> stereo(std::size_t{2} * frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double at = i * step;
        const auto first = static_cast<std::size_t>(at);
        const auto fraction = static_cast<float>(at - static_cast<double>(first));
        const float a = first < sample.frameCount ? sample.samples[first] : 0.0f;
        const float b = first + 1 < sample.frameCount ? sample.samples[first + 1] : 0.0f;
        const float value = a + (b - a) * fraction;
        stereo[2 * std::size_t{i}] = value * gains.left;
        stereo[2 * std::size_t{i} + 1] = value * gains.right;
    }
    return RenderedSound::encode(stereo.data(), frames);
}

} // namespace

std::shared_ptr<const SoundBank> SoundBank::render(const SoundContent& content, bool spatial,
                                                   int sampleRate, int voicesPerPool,
                                                   const std::function<bool()>& cancelled,
                                                   KeySoundRendererCache* renderers,
                                                   const KeySoundRenderer::PlainGains* plainGains) {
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

    // Which (sample, place) pairs can sound: every key's presses and the releases that can follow
    // them where the key sits, and the preview's take straight ahead.
    std::vector<bool> wanted(sampleCount * bank->placeCount_, false);
    auto want = [&](std::uint32_t sample, std::size_t place) {
        if (valid(sample)) {
            wanted[sample * bank->placeCount_ + place] = true;
        }
    };
    for (std::size_t code = 0; code <= beyondTable; ++code) {
        const auto keyCode = static_cast<std::uint16_t>(code);
        const std::size_t place = bank->placeByCode_[code];
        const auto own =
            code < beyondTable ? content.keySamples.find(keyCode) : content.keySamples.end();
        const auto& presses = own != content.keySamples.end()
                                  ? own->second
                                  : content.categorySamples[slot(KeyCodeMapper::category(keyCode))];
        const auto ownReleases =
            code < beyondTable ? content.keyReleases.find(keyCode) : content.keyReleases.end();
        bool shared = false;
        for (const auto sample : presses) {
            want(sample, place);
            const auto take = content.takeReleases.find(sample);
            if (take != content.takeReleases.end()) {
                want(take->second, place);
            } else {
                shared = true;
            }
        }
        if (ownReleases != content.keyReleases.end()) {
            for (const auto sample : ownReleases->second) {
                want(sample, place);
            }
        } else if (shared) {
            for (const auto sample : content.sharedReleases) {
                want(sample, place);
            }
        }
    }
    const auto& normal = content.categorySamples[slot(KeyCategory::normal)];
    if (!normal.empty()) {
        want(normal.front(), bank->previewPlace_);
        const auto take = content.takeReleases.find(normal.front());
        if (take != content.takeReleases.end()) {
            want(take->second, bank->previewPlace_);
        } else if (!content.sharedReleases.empty()) {
            want(content.sharedReleases.front(), bank->previewPlace_);
        }
    }

    if (cancelled && cancelled()) {
        return nullptr;
    }
    const bool direct =
        !spatial && plainGains != nullptr &&
        std::all_of(content.samples.begin(), content.samples.end(),
                    [](const DecodedSample& sample) { return sample.channels == 1; });
    // Renderers open even with nothing to render: they tell whether head-related filtering runs.
    std::unique_ptr<KeySoundRenderer> opened;
    KeySoundRenderer* renderer = nullptr;
    const float blend = spatial ? spatialReverbBlend : 0.0f;
    if (direct) {
        // No renderer needed.
    } else if (renderers != nullptr) {
        renderer = renderers->get(bank->sampleRate_, spatial, blend);
    } else {
        opened = KeySoundRenderer::open(bank->sampleRate_, spatial, blend);
        renderer = opened.get();
    }
    bank->hrtf_ = spatial && renderer != nullptr && renderer->hrtfActive();
    bank->soundByPair_.assign(wanted.size(), -1);
    std::vector<bool> playable(sampleCount, false);
    for (std::size_t pair = 0; pair < wanted.size(); ++pair) {
        if (!wanted[pair] || (renderer == nullptr && !direct)) {
            continue;
        }
        if (cancelled && cancelled()) {
            return nullptr;
        }
        const std::size_t sample = pair / bank->placeCount_;
        const Point3D point = spatial ? places[pair % bank->placeCount_] : Point3D{};
        auto sound = direct ? plainCopy(content.samples[sample], bank->sampleRate_, *plainGains)
                            : renderer->render(content.samples[sample], point.x, point.y, point.z,
                                               cancelled);
        if (!sound) {
            if (cancelled && cancelled()) {
                return nullptr;
            }
            continue;
        }
        playable[sample] = true;
        bank->longestSound_ = std::max(bank->longestSound_, sound->frameCount());
        bank->soundByPair_[pair] = static_cast<std::int32_t>(bank->sounds_.size());
        bank->sounds_.push_back(std::move(*sound));
    }

    // Voices, turn by turn: the categories' in their order, then the keys' own presses, their own
    // releases and the shared releases. Keys with the same samples share one turn and its voices.
    auto makeTurn = [&](const std::vector<std::uint32_t>& samples, bool withTakeReleases) {
        Turn turn;
        for (const auto sample : samples) {
            if (!valid(sample) || !playable[sample]) {
                continue;
            }
            Pool pool{sample, bank->voiceCount_, static_cast<std::uint32_t>(voicesPerPool)};
            bank->voiceCount_ += pool.voiceCount;
            const auto take =
                withTakeReleases ? content.takeReleases.find(sample) : content.takeReleases.end();
            if (take != content.takeReleases.end() && valid(take->second) &&
                playable[take->second]) {
                pool.release = static_cast<std::int32_t>(take->second);
                pool.firstReleaseVoice = bank->voiceCount_;
                bank->voiceCount_ += pool.voiceCount;
            }
            turn.push_back(pool);
        }
        return turn;
    };
    for (std::size_t category = 0; category < keyCategoryCount; ++category) {
        bank->turns_.push_back(makeTurn(content.categorySamples[category], true));
    }
    auto keyTurns = [&](const std::map<std::uint16_t, std::vector<std::uint32_t>>& byKey,
                        bool presses, std::array<std::int16_t, beyondTable>& turnByCode) {
        turnByCode.fill(-1);
        std::map<std::vector<std::uint32_t>, std::int16_t> shared;
        for (const auto& [keyCode, samples] : byKey) {
            if (keyCode >= beyondTable) {
                continue;
            }
            const auto [found, added] = shared.try_emplace(samples, std::int16_t{-1});
            if (added) {
                Turn turn = makeTurn(samples, presses);
                if (!turn.empty()) {
                    found->second = static_cast<std::int16_t>(bank->turns_.size());
                    bank->turns_.push_back(std::move(turn));
                }
            }
            turnByCode[keyCode] = found->second;
        }
    };
    keyTurns(content.keySamples, true, bank->keyTurnByCode_);
    keyTurns(content.keyReleases, false, bank->keyReleaseTurnByCode_);
    if (Turn turn = makeTurn(content.sharedReleases, false); !turn.empty()) {
        bank->sharedReleaseTurn_ = static_cast<int>(bank->turns_.size());
        bank->turns_.push_back(std::move(turn));
    }
    bank->previewSound_ = bank->makePreview();
    return bank;
}

int SoundBank::makePreview() {
    const auto& normal = categoryPools(KeyCategory::normal);
    if (normal.empty()) {
        return -1;
    }
    const int press = soundAt(normal.front().sample, previewPlace_);
    int release = -1;
    if (normal.front().release >= 0) {
        release = soundAt(static_cast<std::uint32_t>(normal.front().release), previewPlace_);
    } else if (sharedReleaseTurn_ >= 0) {
        release = soundAt(turns_[static_cast<std::size_t>(sharedReleaseTurn_)].front().sample,
                          previewPlace_);
    }
    if (press < 0 || release < 0) {
        return press;
    }
    // The two renderings as two voices would play them.
    const RenderedSound& down = sounds_[static_cast<std::size_t>(press)];
    const RenderedSound& up = sounds_[static_cast<std::size_t>(release)];
    const auto hold = static_cast<std::uint32_t>(sampleRate_ * previewHoldMilliseconds / 1000);
    const std::uint32_t frames = std::max(down.frameCount(), hold + up.frameCount());
    std::vector<float> tap(std::size_t{2} * frames, 0.0f);
    down.addTo(tap.data(), 0, down.frameCount(), 1.0f);
    up.addTo(tap.data() + std::size_t{2} * hold, 0, up.frameCount(), 1.0f);
    sounds_.push_back(RenderedSound::encode(tap.data(), frames));
    longestSound_ = std::max(longestSound_, frames);
    return static_cast<int>(sounds_.size() - 1);
}
