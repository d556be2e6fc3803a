#include "platform/audio/AudioOutput.h"

#include "platform/audio/OpenALDeviceStream.h"
#include "platform/audio/PulseAudioStream.h"

#include <algorithm>

namespace {

// A local server answers within a few milliseconds; one that does not within this is not used.
constexpr auto serverTimeout = std::chrono::milliseconds(1500);

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::systemDefault(MixSource& source) {
    return std::unique_ptr<AudioOutput>(new AudioOutput(false, 0, source));
}

std::unique_ptr<AudioOutput> AudioOutput::loopback(int sampleRate, MixSource& source) {
    return std::unique_ptr<AudioOutput>(new AudioOutput(true, sampleRate, source));
}

AudioOutput::AudioOutput(bool loopback, int sampleRate, MixSource& source)
    : loopback_(loopback), source_(source), sampleRate_(sampleRate) {}

AudioOutput::~AudioOutput() {
    close();
}

bool AudioOutput::isRunning() const {
    if (loopback_) {
        return loopbackOpen_.load(std::memory_order_acquire);
    }
    if (serverOutput_.load(std::memory_order_acquire)) {
        return serverConnected_.load(std::memory_order_acquire);
    }
    // Held while the device is asked, so that close() on another thread cannot free it meanwhile.
    std::lock_guard guard(deviceLock_);
    const OpenALDeviceStream* device = deviceOutput_.load(std::memory_order_acquire);
    return device != nullptr && device->isConnected();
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

bool AudioOutput::open() {
    if (loopback_) {
        loopbackOpen_.store(true, std::memory_order_release);
        return true;
    }
    // Corked until something wakes it, so it asks for no frames before the owner is ready.
    serverConnected_.store(true, std::memory_order_release);
    stream_ = PulseAudioStream::connect(
        source_, [this] { serverConnected_.store(false, std::memory_order_release); },
        PulseAudioStream::defaultOptions(), outputDevice_, serverTimeout);
    if (stream_ != nullptr) {
        serverSeen_ = true;
        serverOutput_.store(true, std::memory_order_release);
        sampleRate_ = stream_->sampleRate();
        return true;
    }
    if (serverSeen_) {
        // The server is restarting: wait for it rather than settle on another device.
        return false;
    }
    device_ = OpenALDeviceStream::open(source_);
    if (device_ == nullptr) {
        return false;
    }
    sampleRate_ = device_->sampleRate();
    deviceOutput_.store(device_.get(), std::memory_order_release);
    return true;
}

void AudioOutput::close() {
    // First: no frame is asked for after the streams are gone.
    serverOutput_.store(false, std::memory_order_release);
    std::unique_ptr<OpenALDeviceStream> device;
    {
        std::lock_guard guard(deviceLock_);
        deviceOutput_.store(nullptr, std::memory_order_release);
        device = std::move(device_);
    }
    stream_.reset();
    // Closing a device takes a while; isRunning() does not wait for it.
    device.reset();
}

void AudioOutput::wake(std::int64_t frames) {
    if (stream_ != nullptr) {
        stream_->wake(frames);
    } else if (device_ != nullptr) {
        device_->wake(frames);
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
    source_.mix(out, frames);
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
    if (stream_ != nullptr) {
        return !stream_->isCorked();
    }
    return device_ != nullptr && device_->isPlaying();
}

std::optional<std::chrono::nanoseconds> AudioOutput::deviceLatency() const {
    if (stream_ != nullptr) {
        return stream_->latency();
    }
    if (device_ != nullptr) {
        return device_->latency();
    }
    return std::nullopt;
}
