#include "Sound/VoiceMixer.h"

#include <algorithm>

namespace {

constexpr std::uint64_t soundBits = 0xffffffffu;

} // namespace

VoiceMixer::VoiceSet::VoiceSet(std::shared_ptr<const SoundBank> bank_)
    : bank(std::move(bank_)), voices(bank ? bank->voiceCount() : 0) {}

VoiceMixer::VoiceMixer() = default;

VoiceMixer::~VoiceMixer() = default;

void VoiceMixer::install(std::shared_ptr<const SoundBank> bank) {
    auto set = std::make_unique<VoiceSet>(std::move(bank));
    {
        std::lock_guard guard(swapLock_);
        latest_.store(set.get(), std::memory_order_release);
        std::swap(current_, set);
    }
    // The old voices and, with them, possibly the old bank go here, outside the lock.
}

void VoiceMixer::start(std::uint32_t voice, std::int32_t sound) {
    VoiceSet* set = latest_.load(std::memory_order_acquire);
    if (set == nullptr || voice >= set->voices.size() || sound < 0 ||
        static_cast<std::size_t>(sound) >= set->bank->sounds().size()) {
        return;
    }
    const std::uint64_t sequence = set->sequence.fetch_add(1, std::memory_order_relaxed) + 1;
    set->voices[voice].request.store((sequence << 32) | static_cast<std::uint32_t>(sound),
                                     std::memory_order_release);
}

int VoiceMixer::offset(std::uint32_t voice) const {
    const VoiceSet* set = latest_.load(std::memory_order_acquire);
    if (set == nullptr || voice >= set->voices.size()) {
        return -1;
    }
    const Voice& state = set->voices[voice];
    if (state.request.load(std::memory_order_acquire) !=
        state.seen.load(std::memory_order_relaxed)) {
        return 0;
    }
    if (state.sound.load(std::memory_order_relaxed) < 0) {
        return -1;
    }
    return static_cast<int>(state.position.load(std::memory_order_relaxed));
}

void VoiceMixer::setGain(float gain) {
    gain_.store(gain, std::memory_order_relaxed);
}

void VoiceMixer::mix(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
    const std::unique_lock guard(swapLock_, std::try_to_lock);
    if (!guard.owns_lock() || current_ == nullptr || current_->bank == nullptr || frames <= 0) {
        return;
    }
    const auto& sounds = current_->bank->sounds();
    const float gain = gain_.load(std::memory_order_relaxed);
    for (Voice& voice : current_->voices) {
        const std::uint64_t request = voice.request.load(std::memory_order_acquire);
        if (request != voice.seen.load(std::memory_order_relaxed)) {
            voice.seen.store(request, std::memory_order_relaxed);
            voice.sound.store(static_cast<std::int32_t>(request & soundBits),
                              std::memory_order_relaxed);
            voice.position.store(0, std::memory_order_relaxed);
        }
        const std::int32_t index = voice.sound.load(std::memory_order_relaxed);
        if (index < 0) {
            continue;
        }
        const RenderedSound& sound = sounds[static_cast<std::size_t>(index)];
        const std::uint32_t position = voice.position.load(std::memory_order_relaxed);
        const std::uint32_t count =
            std::min(static_cast<std::uint32_t>(frames), sound.frameCount - position);
        const float scale = gain * sound.scale;
        const std::int16_t* from = sound.frames.data() + 2 * std::size_t{position};
        for (std::size_t i = 0; i < 2 * std::size_t{count}; ++i) {
            out[i] += scale * static_cast<float>(from[i]);
        }
        if (position + count >= sound.frameCount) {
            voice.sound.store(-1, std::memory_order_relaxed);
        } else {
            voice.position.store(position + count, std::memory_order_relaxed);
        }
    }
}
