#include "platform/audio/OpenALDeviceStream.h"

#include "platform/audio/OpenALThreadContext.h"
#include "platform/threads/CurrentThread.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Asks for updates of about 5 ms. PulseAudio in OpenAL Soft 1.19 ignores this and takes the period
// from alsoft.conf, which ships beside the program.
constexpr ALCint refreshRate = 200;

// Each queued buffer holds this long; three of them are queued.
constexpr int periodMilliseconds = 5;

// The output counts as quiet below this peak (about -84 dBFS), and rests after this much of it.
constexpr float quietPeak = 1.0f / 16384.0f;
constexpr int quietHoldMilliseconds = 100;

} // namespace

std::unique_ptr<OpenALDeviceStream> OpenALDeviceStream::open(MixSource& source) {
    std::unique_ptr<OpenALDeviceStream> stream(new OpenALDeviceStream(source));
    if (!stream->create()) {
        return nullptr;
    }
    stream->thread_ = std::thread([raw = stream.get()] { raw->run(); });
    return stream;
}

struct OpenALDeviceStream::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

OpenALDeviceStream::OpenALDeviceStream(MixSource& source)
    : mix_(source), al_(std::make_unique<Handles>()) {}

bool OpenALDeviceStream::create() {
    al_->device = alcOpenDevice(nullptr);
    if (al_->device == nullptr) {
        return false;
    }
    // Stereo as mixed: no head-related filtering of what is already rendered.
    const ALCint attributes[] = {ALC_REFRESH, refreshRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    al_->context = alcCreateContext(al_->device, attributes);
    if (al_->context == nullptr || !OpenALThreadContext::makeCurrent(al_->context)) {
        return false;
    }
    ALCint frequency = 0;
    alcGetIntegerv(al_->device, ALC_FREQUENCY, 1, &frequency);
    if (frequency <= 0) {
        return false;
    }
    sampleRate_ = frequency;
    periodFrames_ = std::max(64, sampleRate_ * periodMilliseconds / 1000);
    scratch_ = std::make_unique<float[]>(2 * static_cast<std::size_t>(periodFrames_));

    alGetError();
    alGenSources(1, &source_);
    alGenBuffers(mostBufferCount, buffers_);
    if (alGetError() != AL_NO_ERROR) {
        return false;
    }
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    return alGetError() == AL_NO_ERROR;
}

OpenALDeviceStream::~OpenALDeviceStream() {
    // For measuring: whether the device ever ran dry while something sounded.
    if (std::getenv("TASTOLINO_AUDIO_STATS") != nullptr && thread_.joinable()) {
        std::fprintf(stderr, "audio device: %d frames per buffer, %d buffers, %llu underflows\n",
                     periodFrames_, bufferCount_.load(std::memory_order_relaxed),
                     static_cast<unsigned long long>(underflows_.load(std::memory_order_relaxed)));
    }
    if (thread_.joinable()) {
        {
            std::lock_guard guard(lock_);
            stop_ = true;
        }
        wakeUp_.notify_all();
        thread_.join();
    }
    if (al_->context != nullptr) {
        if (OpenALThreadContext::makeCurrent(al_->context)) {
            if (source_ != 0) {
                alSourceStop(source_);
                alSourcei(source_, AL_BUFFER, 0);
                alDeleteSources(1, &source_);
            }
            alDeleteBuffers(mostBufferCount, buffers_);
        }
        OpenALThreadContext::release(al_->context);
        alcDestroyContext(al_->context);
    }
    if (al_->device != nullptr) {
        alcCloseDevice(al_->device);
    }
}

bool OpenALDeviceStream::isConnected() const {
    ALCint connected = ALC_FALSE;
    alcGetIntegerv(al_->device, ALC_CONNECTED, 1, &connected);
    return connected == ALC_TRUE;
}

void OpenALDeviceStream::wake(std::int64_t minimumFrames) {
    {
        std::lock_guard guard(lock_);
        minimumFrames_ = std::max(minimumFrames_, minimumFrames);
        ++wakeSequence_;
    }
    wakeUp_.notify_one();
}

bool OpenALDeviceStream::queueNext(std::uint32_t buffer) {
    const std::size_t samples = 2 * static_cast<std::size_t>(periodFrames_);
    mix_.mix(scratch_.get(), periodFrames_);
    float peak = 0.0f;
    for (std::size_t i = 0; i < samples; ++i) {
        peak = std::max(peak, std::fabs(scratch_[i]));
    }
    alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, scratch_.get(),
                 static_cast<ALsizei>(samples * sizeof(float)), sampleRate_);
    alSourceQueueBuffers(source_, 1, &buffer);
    return peak < quietPeak;
}

void OpenALDeviceStream::drain() {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
}

void OpenALDeviceStream::run() {
    CurrentThread::setName("Tastolino.Audio");
    OpenALThreadContext::makeCurrent(al_->context);
    const auto period =
        std::chrono::microseconds(std::int64_t{periodFrames_} * 1000000 / std::max(sampleRate_, 1));
    const std::int64_t holdFrames = std::int64_t{sampleRate_} * quietHoldMilliseconds / 1000;

    std::unique_lock guard(lock_);
    std::uint64_t seen = 0;
    for (;;) {
        // Resting: nothing is queued and nothing wakes this thread but a sound or the end.
        wakeUp_.wait(guard, [&] { return stop_ || wakeSequence_ != seen; });
        if (stop_) {
            break;
        }
        std::int64_t framesToPlay = 0;
        std::int64_t quietFrames = 0;
        auto takeWake = [&] {
            if (wakeSequence_ != seen) {
                seen = wakeSequence_;
                framesToPlay = std::max(framesToPlay, minimumFrames_);
                minimumFrames_ = 0;
                quietFrames = 0;
            }
        };
        takeWake();
        playing_.store(true, std::memory_order_release);
        guard.unlock();
        const int buffers = bufferCount_.load(std::memory_order_relaxed);
        for (int i = 0; i < buffers; ++i) {
            quietFrames = queueNext(buffers_[i]) ? quietFrames + periodFrames_ : 0;
            framesToPlay -= periodFrames_;
        }
        alSourcePlay(source_);
        guard.lock();
        for (;;) {
            // Half a period: a buffer is refilled well before the device runs out.
            wakeUp_.wait_for(guard, period / 2);
            if (stop_) {
                break;
            }
            takeWake();
            guard.unlock();
            ALint processed = 0;
            alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
            for (; processed > 0; --processed) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(source_, 1, &buffer);
                quietFrames = queueNext(buffer) ? quietFrames + periodFrames_ : 0;
                framesToPlay -= periodFrames_;
            }
            ALint state = AL_STOPPED;
            alGetSourcei(source_, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) {
                // Ran dry while this thread was late: the device played silence meanwhile, a gap
                // in whatever sounded. One buffer more keeps the next delay from being heard;
                // then start again with what is queued.
                underflows_.fetch_add(1, std::memory_order_relaxed);
                if (const int count = bufferCount_.load(std::memory_order_relaxed);
                    count < mostBufferCount) {
                    quietFrames = queueNext(buffers_[count]) ? quietFrames + periodFrames_ : 0;
                    framesToPlay -= periodFrames_;
                    bufferCount_.store(count + 1, std::memory_order_relaxed);
                }
                alSourcePlay(source_);
            }
            guard.lock();
            if (framesToPlay <= 0 && quietFrames >= holdFrames && wakeSequence_ == seen) {
                break;
            }
        }
        drain();
        playing_.store(false, std::memory_order_release);
        if (stop_) {
            break;
        }
    }
}

std::optional<std::chrono::nanoseconds> OpenALDeviceStream::latency() const {
    // OpenAL Soft 1.19 answers this without listing ALC_SOFT_device_clock among its extensions.
    alcGetError(al_->device);
    ALCint64SOFT latency = -1;
    alcGetInteger64vSOFT(al_->device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
    if (alcGetError(al_->device) != ALC_NO_ERROR || latency < 0) {
        return std::nullopt;
    }
    const std::int64_t queued = bufferCount_.load(std::memory_order_relaxed) *
                                std::int64_t{periodFrames_} * 1000000000 / sampleRate_;
    return std::chrono::nanoseconds(latency + queued);
}
