#include "platform/audio/KeySoundRenderer.h"

#include "platform/audio/OpenALThreadContext.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr int chunkFrames = 1024;

// Where a spatial sound's reverb tail ends: below this, relative to the sound's own peak, it is
// cut. A key sound at a loud 80 dB SPL leaves its tail at 8 dB SPL there, beneath any room's own
// noise, and every further 10 dB would cost a quarter of a second of memory per sound.
constexpr double tailFloorDecibels = -72.0;
// The cut fades over this long, so that not even a tiny step remains.
constexpr int tailFadeMilliseconds = 5;
// The tail is over once this much of it stayed below the floor.
constexpr int quietChunksToEnd = 2;
// However the reverb is set, no key sound renders longer than the sample plus this.
constexpr int longestTailSeconds = 5;

float peakOf(const float* samples, std::size_t count) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

} // namespace

std::unique_ptr<KeySoundRenderer> KeySoundRenderer::open(int sampleRate, bool spatial,
                                                         float reverbBlend) {
    std::unique_ptr<KeySoundRenderer> renderer(
        new KeySoundRenderer(sampleRate, spatial, reverbBlend));
    if (!renderer->create()) {
        return nullptr;
    }
    return renderer;
}

struct KeySoundRenderer::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

KeySoundRenderer::KeySoundRenderer(int sampleRate, bool spatial, float reverbBlend)
    : sampleRate_(sampleRate), spatial_(spatial), reverbBlend_(reverbBlend),
      al_(std::make_unique<Handles>()) {}

bool KeySoundRenderer::create() {
    al_->device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (al_->device == nullptr ||
        alcIsRenderFormatSupportedSOFT(al_->device, sampleRate_, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) !=
            ALC_TRUE) {
        return false;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate_,
                                 // The voice as mixed, not a compressor's idea of it: the output
                                 // adds voices up and may clip, as a device would.
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_HRTF_SOFT,
                                 spatial_ ? ALC_TRUE : ALC_FALSE, 0};
    al_->context = alcCreateContext(al_->device, attributes);
    if (al_->context == nullptr || !makeCurrent()) {
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, 1.0f);
    if (spatial_ && reverbBlend_ > 0.0f) {
        alGetError();
        alGenEffects(1, &reverbEffect_);
        alGenAuxiliaryEffectSlots(1, &reverbSlot_);
        if (alGetError() != AL_NO_ERROR) {
            // No reverb: spatial sounds render dry.
            reverbEffect_ = 0;
            reverbSlot_ = 0;
        } else {
            alEffecti(reverbEffect_, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
            alAuxiliaryEffectSlotf(reverbSlot_, AL_EFFECTSLOT_GAIN, reverbBlend_);
        }
    }
    return true;
}

KeySoundRenderer::~KeySoundRenderer() {
    if (al_->context != nullptr) {
        if (makeCurrent()) {
            if (reverbSlot_ != 0) {
                alDeleteAuxiliaryEffectSlots(1, &reverbSlot_);
            }
            if (reverbEffect_ != 0) {
                alDeleteEffects(1, &reverbEffect_);
            }
        }
        OpenALThreadContext::release(al_->context);
        alcDestroyContext(al_->context);
    }
    if (al_->device != nullptr) {
        alcCloseDevice(al_->device);
    }
}

bool KeySoundRenderer::makeCurrent() const {
    return OpenALThreadContext::makeCurrent(al_->context);
}

bool KeySoundRenderer::hrtfActive() const {
    ALCint hrtf = ALC_FALSE;
    alcGetIntegerv(al_->device, ALC_HRTF_SOFT, 1, &hrtf);
    return hrtf == ALC_TRUE;
}

void KeySoundRenderer::resetReverb() {
    if (reverbSlot_ == 0) {
        return;
    }
    // A new effect state for every sound: nothing of the previous sound's tail rings on in it.
    alAuxiliaryEffectSloti(reverbSlot_, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
    alAuxiliaryEffectSloti(reverbSlot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(reverbEffect_));
}

std::optional<RenderedSound> KeySoundRenderer::render(const DecodedSample& sample, float x, float y,
                                                      float z,
                                                      const std::function<bool()>& cancelled) {
    if (!makeCurrent() || sample.frameCount == 0 || sample.sampleRate <= 0 ||
        (sample.channels != 1 && sample.channels != 2) ||
        sample.samples.size() <
            std::size_t{sample.frameCount} * static_cast<std::size_t>(sample.channels)) {
        return std::nullopt;
    }
    const std::size_t bytes =
        std::size_t{sample.frameCount} * static_cast<std::size_t>(sample.channels) * sizeof(float);
    if (bytes > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max())) {
        return std::nullopt;
    }

    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        return std::nullopt;
    }
    alBufferData(buffer, sample.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32,
                 sample.samples.data(), static_cast<ALsizei>(bytes), sample.sampleRate);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    if (spatial_) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        alSource3f(source, AL_POSITION, x, y, z);
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverbSlot_), 0,
                   AL_FILTER_NULL);
        resetReverb();
    } else {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    }
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        return std::nullopt;
    }
    alSourcePlay(source);

    const std::int64_t sampleFrames =
        (std::int64_t{sample.frameCount} * sampleRate_ + sample.sampleRate - 1) / sample.sampleRate;
    const std::int64_t longest = sampleFrames + std::int64_t{longestTailSeconds} * sampleRate_;
    scratch_.clear();
    float peak = 0.0f;
    int quietChunks = 0;
    std::int64_t rendered = 0;
    while (rendered < longest) {
        if (cancelled && cancelled()) {
            alDeleteSources(1, &source);
            alDeleteBuffers(1, &buffer);
            return std::nullopt;
        }
        const std::size_t at = scratch_.size();
        scratch_.resize(at + std::size_t{2} * chunkFrames);
        alcRenderSamplesSOFT(al_->device, scratch_.data() + at, chunkFrames);
        rendered += chunkFrames;
        const float chunkPeak = peakOf(scratch_.data() + at, std::size_t{2} * chunkFrames);
        peak = std::max(peak, chunkPeak);

        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            continue;
        }
        // The voice has ended; what still sounds is the resampler's and the filters' last
        // samples, and the reverb's tail. A plain voice ends in true silence.
        const float floor =
            spatial_ ? peak * static_cast<float>(std::pow(10.0, tailFloorDecibels / 20.0)) : 0.0f;
        quietChunks = chunkPeak <= floor ? quietChunks + 1 : 0;
        if (quietChunks >= quietChunksToEnd) {
            break;
        }
    }
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);

    // Cut where the sound last rose above the floor.
    const float floor =
        spatial_ ? peak * static_cast<float>(std::pow(10.0, tailFloorDecibels / 20.0)) : 0.0f;
    std::size_t frames = scratch_.size() / 2;
    while (frames > 0 && std::fabs(scratch_[2 * frames - 2]) <= floor &&
           std::fabs(scratch_[2 * frames - 1]) <= floor) {
        --frames;
    }
    const bool cut = frames < scratch_.size() / 2 && spatial_;
    if (cut) {
        const std::size_t fade = std::min<std::size_t>(
            frames, static_cast<std::size_t>(sampleRate_) * tailFadeMilliseconds / 1000);
        for (std::size_t i = 0; i < fade; ++i) {
            const float gain = static_cast<float>(i + 1) / static_cast<float>(fade + 1);
            scratch_[2 * (frames - 1 - i)] *= gain;
            scratch_[2 * (frames - 1 - i) + 1] *= gain;
        }
    }

    return RenderedSound::encode(scratch_.data(), static_cast<std::uint32_t>(frames));
}

std::optional<KeySoundRenderer::PlainGains> KeySoundRenderer::plainGains() {
    if (spatial_) {
        return std::nullopt;
    }
    // A steady level: what comes out in the middle is the gain, away from any start or end.
    constexpr std::uint32_t frames = 4096;
    constexpr float level = 0.5f;
    DecodedSample steady;
    steady.channels = 1;
    steady.sampleRate = sampleRate_;
    steady.frameCount = frames;
    steady.samples.assign(frames, level);
    const auto sound = render(steady, 0.0f, 0.0f, 0.0f);
    if (!sound || sound->frameCount() < frames) {
        return std::nullopt;
    }
    std::vector<float> out(std::size_t{2} * frames, 0.0f);
    sound->addTo(out.data(), 0, frames, 1.0f);
    const std::size_t middle = frames / 2;
    return PlainGains{out[2 * middle] / level, out[2 * middle + 1] / level};
}
