#include "platform/audio/AudioOutput.h"

#include "platform/audio/PulseAudioStream.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <limits>

namespace {

// Asks for updates of about 5 ms. PulseAudio in OpenAL Soft 1.19 ignores this and takes the period
// from alsoft.conf, which ships beside the program.
constexpr ALCint refreshRate = 200;

// A local server answers within a few milliseconds; one that does not within this is not used.
constexpr auto serverTimeout = std::chrono::milliseconds(1500);

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::systemDefault() {
    return std::unique_ptr<AudioOutput>(new AudioOutput(false, 0));
}

std::unique_ptr<AudioOutput> AudioOutput::loopback(int sampleRate) {
    return std::unique_ptr<AudioOutput>(new AudioOutput(true, sampleRate));
}

AudioOutput::AudioOutput(bool loopback, int sampleRate)
    : loopback_(loopback), sampleRate_(sampleRate) {}

AudioOutput::~AudioOutput() {
    close();
}

bool AudioOutput::isRunning() const {
    ALCdevice* device = device_.load(std::memory_order_acquire);
    if (device == nullptr) {
        return false;
    }
    if (loopback_) {
        return true;
    }
    if (serverOutput_.load(std::memory_order_acquire)) {
        return serverConnected_.load(std::memory_order_acquire);
    }
    ALCint connected = ALC_FALSE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected == ALC_TRUE;
}

bool AudioOutput::start(StartReason reason) {
    if (isRunning()) {
        return true;
    }
    // A failing open costs little once the library is up, but it can be slower with some sound
    // servers, each one makes the sound libraries write their complaints, and a key press pays
    // for it.
    const auto now = std::chrono::steady_clock::now();
    const auto interval = reason == StartReason::keyPress
                              ? std::chrono::steady_clock::duration(keyPressRetryInterval)
                              : std::chrono::steady_clock::duration(backgroundRetryInterval);
    if (lastFailure_ && now < *lastFailure_ + interval) {
        return false;
    }
    close();
    if (open()) {
        lastFailure_.reset();
        return true;
    }
    close();
    lastFailure_ = now;
    ++failedStarts_;
    return false;
}

void AudioOutput::resetAttributes(int* attributes, bool hrtf) const {
    int at = 0;
    if (mixesIntoMemory()) {
        attributes[at++] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[at++] = ALC_STEREO_SOFT;
        attributes[at++] = ALC_FORMAT_TYPE_SOFT;
        attributes[at++] = ALC_FLOAT_SOFT;
        attributes[at++] = ALC_FREQUENCY;
        attributes[at++] = sampleRate_;
    }
    if (loopback_) {
        // Measurements want the plain mix, not a compressor's idea of it.
        attributes[at++] = ALC_OUTPUT_LIMITER_SOFT;
        attributes[at++] = ALC_FALSE;
    } else if (stream_ == nullptr) {
        attributes[at++] = ALC_REFRESH;
        attributes[at++] = refreshRate;
    }
    attributes[at++] = ALC_HRTF_SOFT;
    attributes[at++] = hrtf ? ALC_TRUE : ALC_FALSE;
    attributes[at] = 0;
}

bool AudioOutput::open() {
    if (!loopback_) {
        // Corked until the first voice starts, so it cannot ask for frames before the device
        // below exists.
        serverConnected_.store(true, std::memory_order_release);
        stream_ = PulseAudioStream::connect(
            [this](float* out, int frames) { mix(out, frames); },
            [this] { serverConnected_.store(false, std::memory_order_release); },
            PulseAudioStream::defaultOptions(), outputDevice_, serverTimeout);
        if (stream_ != nullptr) {
            serverSeen_ = true;
            serverOutput_.store(true, std::memory_order_release);
            sampleRate_ = stream_->sampleRate();
        } else if (serverSeen_) {
            // The server is restarting: wait for it rather than settle on another device.
            return false;
        }
    }
    ALCdevice* device =
        mixesIntoMemory() ? alcLoopbackOpenDeviceSOFT(nullptr) : alcOpenDevice(nullptr);
    if (device == nullptr) {
        return false;
    }
    if (mixesIntoMemory() && alcIsRenderFormatSupportedSOFT(device, sampleRate_, ALC_STEREO_SOFT,
                                                            ALC_FLOAT_SOFT) != ALC_TRUE) {
        alcCloseDevice(device);
        return false;
    }
    int attributes[16];
    resetAttributes(attributes, hrtfRequested_);
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr) {
        alcCloseDevice(device);
        return false;
    }
    context_ = context;
    if (!mixesIntoMemory()) {
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        sampleRate_ = frequency;
    }
    device_.store(device, std::memory_order_release);
    if (!makeCurrent()) {
        return false;
    }
    createReverb();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return true;
}

void AudioOutput::createReverb() {
    alGetError();
    alGenEffects(1, &reverbEffect_);
    alGenAuxiliaryEffectSlots(1, &reverbSlot_);
    if (alGetError() != AL_NO_ERROR) {
        // No reverb: voices play dry.
        reverbEffect_ = 0;
        reverbSlot_ = 0;
        return;
    }
    alEffecti(reverbEffect_, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    alAuxiliaryEffectSloti(reverbSlot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(reverbEffect_));
    alAuxiliaryEffectSlotf(reverbSlot_, AL_EFFECTSLOT_GAIN, 0.0f);
}

void AudioOutput::close() {
    // First, and outside the mixing lock that its thread takes: no frame is asked for after this.
    serverOutput_.store(false, std::memory_order_release);
    stream_.reset();
    longestBufferFrames_.store(0, std::memory_order_relaxed);
    std::lock_guard guard(mixing_);
    ALCdevice* device = device_.exchange(nullptr, std::memory_order_acq_rel);
    if (context_ != nullptr) {
        if (makeCurrent()) {
            if (reverbSlot_ != 0) {
                alDeleteAuxiliaryEffectSlots(1, &reverbSlot_);
            }
            if (reverbEffect_ != 0) {
                alDeleteEffects(1, &reverbEffect_);
            }
        }
        if (alcGetThreadContext() == context_) {
            alcSetThreadContext(nullptr);
        }
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    reverbSlot_ = 0;
    reverbEffect_ = 0;
    if (device != nullptr) {
        alcCloseDevice(device);
    }
}

namespace {

// A thread that ends with a context current makes OpenAL complain about a leak (the key
// monitor's thread ends at every pause); C++ thread-local destructors run before OpenAL's own
// thread clean-up, so this lets go of it first.
struct ThreadContextRelease {
    ~ThreadContextRelease() {
        if (alcGetThreadContext() != nullptr) {
            alcSetThreadContext(nullptr);
        }
    }
};

} // namespace

// Every thread that touches voices makes the context its own; no process-wide current context,
// so several devices (tests, the renderer) never step on each other.
bool AudioOutput::makeCurrent() const {
    if (context_ == nullptr) {
        return false;
    }
    if (alcGetThreadContext() != context_) {
        thread_local ThreadContextRelease release;
        return alcSetThreadContext(context_) == ALC_TRUE;
    }
    return true;
}

AudioOutput::BufferId AudioOutput::createBuffer(const DecodedSample& sample) {
    if (!makeCurrent() || sample.frameCount == 0 ||
        (sample.channels != 1 && sample.channels != 2)) {
        return noBuffer;
    }
    const std::size_t bytes =
        std::size_t{sample.frameCount} * static_cast<std::size_t>(sample.channels) * sizeof(float);
    if (bytes > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max())) {
        return noBuffer;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        return noBuffer;
    }
    const ALenum format = sample.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    alBufferData(buffer, format, sample.samples.data(), static_cast<ALsizei>(bytes),
                 sample.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return noBuffer;
    }
    if (sample.sampleRate > 0) {
        const std::int64_t frames =
            (std::int64_t{sample.frameCount} * sampleRate_ + sample.sampleRate - 1) /
            sample.sampleRate;
        if (frames > longestBufferFrames_.load(std::memory_order_relaxed)) {
            longestBufferFrames_.store(frames, std::memory_order_relaxed);
        }
    }
    return buffer;
}

void AudioOutput::deleteBuffer(BufferId buffer) {
    if (buffer != noBuffer && makeCurrent()) {
        alDeleteBuffers(1, &buffer);
    }
}

AudioOutput::VoiceId AudioOutput::createVoice(BufferId buffer) {
    if (buffer == noBuffer || !makeCurrent()) {
        return noVoice;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        return noVoice;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return noVoice;
    }
    return source;
}

void AudioOutput::deleteVoice(VoiceId voice) {
    if (voice != noVoice && makeCurrent()) {
        alSourceStop(voice);
        alDeleteSources(1, &voice);
    }
}

void AudioOutput::configureVoice(VoiceId voice, bool spatial) {
    if (voice == noVoice || !makeCurrent()) {
        return;
    }
    if (spatial) {
        alSourcei(voice, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcei(voice, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        alSource3i(voice, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverbSlot_), 0,
                   AL_FILTER_NULL);
    } else {
        alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(voice, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(voice, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
        alSource3i(voice, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    }
}

void AudioOutput::setVoicePosition(VoiceId voice, float x, float y, float z) {
    if (voice != noVoice && makeCurrent()) {
        alSource3f(voice, AL_POSITION, x, y, z);
    }
}

bool AudioOutput::isVoicePlaying(VoiceId voice) {
    if (voice == noVoice || !makeCurrent()) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void AudioOutput::stopVoice(VoiceId voice) {
    if (voice != noVoice && makeCurrent()) {
        alSourceStop(voice);
    }
}

void AudioOutput::startVoice(VoiceId voice) {
    if (voice != noVoice && makeCurrent()) {
        alSourcePlay(voice);
        if (stream_ != nullptr) {
            stream_->wake(longestBufferFrames_.load(std::memory_order_relaxed));
        }
    }
}

int AudioOutput::voiceOffset(VoiceId voice) {
    if (!isVoicePlaying(voice)) {
        return -1;
    }
    ALint offset = 0;
    alGetSourcei(voice, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

void AudioOutput::setGain(float linearGain) {
    if (makeCurrent()) {
        alListenerf(AL_GAIN, linearGain);
    }
}

void AudioOutput::applyEnvironment(bool spatial, float reverbBlend) {
    ALCdevice* device = device_.load(std::memory_order_acquire);
    if (device != nullptr && spatial != hrtfRequested_) {
        int attributes[16];
        resetAttributes(attributes, spatial);
        std::lock_guard guard(mixing_);
        alcResetDeviceSOFT(device, attributes);
    }
    hrtfRequested_ = spatial;
    if (!makeCurrent()) {
        return;
    }
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    if (reverbSlot_ != 0) {
        const float wet = spatial ? reverbBlend : 0.0f;
        // A slot at no gain still runs its effect on every mixed frame: without a wet part the
        // reverb is taken out of the slot.
        alAuxiliaryEffectSloti(reverbSlot_, AL_EFFECTSLOT_EFFECT,
                               wet > 0.0f ? static_cast<ALint>(reverbEffect_) : AL_EFFECT_NULL);
        alAuxiliaryEffectSlotf(reverbSlot_, AL_EFFECTSLOT_GAIN, wet);
    }
}

void AudioOutput::render(float* out, int frames) {
    if (frames <= 0) {
        return;
    }
    if (!loopback_) {
        std::fill(out, out + std::size_t{2} * static_cast<std::size_t>(frames), 0.0f);
        return;
    }
    mix(out, frames);
}

void AudioOutput::mix(float* out, int frames) {
    std::lock_guard guard(mixing_);
    ALCdevice* device = device_.load(std::memory_order_acquire);
    if (device == nullptr) {
        std::fill(out, out + std::size_t{2} * static_cast<std::size_t>(frames), 0.0f);
        return;
    }
    alcRenderSamplesSOFT(device, out, frames);
}

void AudioOutput::setOutputDevice(std::string name) {
    outputDevice_ = std::move(name);
    if (stream_ != nullptr) {
        stream_->setSink(outputDevice_);
    }
}

std::string AudioOutput::outputDeviceInUse() const {
    return stream_ != nullptr ? stream_->sinkInUse() : std::string();
}

bool AudioOutput::isMixing() const {
    return stream_ != nullptr && !stream_->isCorked();
}

bool AudioOutput::hrtfActive() const {
    ALCdevice* device = device_.load(std::memory_order_acquire);
    if (device == nullptr) {
        return false;
    }
    ALCint hrtf = ALC_FALSE;
    alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &hrtf);
    return hrtf == ALC_TRUE;
}

std::optional<std::chrono::nanoseconds> AudioOutput::deviceLatency() const {
    ALCdevice* device = device_.load(std::memory_order_acquire);
    if (device == nullptr) {
        return std::nullopt;
    }
    if (stream_ != nullptr) {
        return stream_->latency();
    }
    // OpenAL Soft 1.19 answers this without listing ALC_SOFT_device_clock among its extensions.
    alcGetError(device);
    ALCint64SOFT latency = -1;
    alcGetInteger64vSOFT(device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
    if (alcGetError(device) != ALC_NO_ERROR || latency < 0) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(latency);
}
