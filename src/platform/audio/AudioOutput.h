#pragma once

#include "platform/audio/DecodedSample.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct ALCdevice_struct;
struct ALCcontext_struct;
class PulseAudioStream;

// One OpenAL Soft device with its context: the system's default output, or a loopback device that
// renders into memory. Buffers hold decoded samples; voices are sources, each bound to one buffer.
//
// The system's default output is, where a PulseAudio (or PipeWire) server answers, our own
// low-latency stream to it, fed by an OpenAL loopback device that mixes only while something
// sounds; elsewhere OpenAL's own default device (ALSA, JACK, ...). Once a server was in use, a
// lost output is looked for on a server again: it restarts in a moment.
//
// Threads: isRunning() may be called from any thread. Voice operations (position, stop, start,
// state) may run on any thread while nothing replaces the device; everything else belongs to the
// owner, who serialises it.
class AudioOutput {
public:
    using BufferId = std::uint32_t;
    using VoiceId = std::uint32_t;
    static constexpr BufferId noBuffer = 0;
    static constexpr VoiceId noVoice = 0;

    // Not opened yet; start() opens it.
    static std::unique_ptr<AudioOutput> systemDefault();
    static std::unique_ptr<AudioOutput> loopback(int sampleRate);

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isLoopback() const { return loopback_; }
    int sampleRate() const { return sampleRate_; }

    // Who asks for the device: a key press (or a sound the user asked for) may try again half a
    // second after a failed open; anything else at most once a minute, so that a program left
    // idle without any sound server does not keep knocking on the sound system.
    enum class StartReason { keyPress, background };
    static constexpr std::chrono::milliseconds keyPressRetryInterval{500};
    static constexpr std::chrono::seconds backgroundRetryInterval{60};

    // True while the device is open and still connected.
    bool isRunning() const;
    // Opens the device (again, after it was lost), unless an attempt failed within the retry
    // interval of `reason`: a key press that finds no device must not pay for a failing open
    // every time. All buffers and voices of an earlier device are gone afterwards. Returns
    // isRunning().
    bool start(StartReason reason = StartReason::keyPress);
    // Failed opens so far, for tests and diagnostics.
    int failedStarts() const { return failedStarts_; }
    // Closes the device; every buffer and voice is gone.
    void close();

    BufferId createBuffer(const DecodedSample& sample);
    void deleteBuffer(BufferId buffer);
    VoiceId createVoice(BufferId buffer);
    void deleteVoice(VoiceId voice);

    // Spatial voices are point sources in the listener's space with a send to the reverb; plain
    // voices sit at the listener's head, unpanned, without a send.
    void configureVoice(VoiceId voice, bool spatial);
    void setVoicePosition(VoiceId voice, float x, float y, float z);
    bool isVoicePlaying(VoiceId voice);
    void stopVoice(VoiceId voice);
    // Plays the voice's buffer from its start.
    void startVoice(VoiceId voice);
    // Frames of the buffer played so far, or -1 while the voice is silent.
    int voiceOffset(VoiceId voice);

    void setGain(float linearGain);
    // Listener at the origin facing negative z; head-related rendering on the device and the
    // reverb's wet level follow `spatial` and `reverbBlend`.
    void applyEnvironment(bool spatial, float reverbBlend);

    // Loopback only: mixes `frames` frames of interleaved stereo float into `out`.
    void render(float* out, int frames);

    bool hrtfActive() const;
    // What the device reports as its output latency, when it can tell.
    std::optional<std::chrono::nanoseconds> deviceLatency() const;
    // True while the output goes to a sound server through our own stream.
    bool usesSoundServer() const { return stream_ != nullptr; }
    // The sound server's output to play on, by its stable name; empty for the default output.
    // Takes effect at once and whenever the output is opened again. OpenAL's own devices always
    // play on the system's default.
    void setOutputDevice(std::string name);
    const std::string& outputDevice() const { return outputDevice_; }
    // The sound server's output that plays now; empty without one.
    std::string outputDeviceInUse() const;
    // Our own stream only: false while it is corked for quiet and nothing mixes.
    bool isMixing() const;

private:
    AudioOutput(bool loopback, int sampleRate);
    bool open();
    // Mixes into memory: a loopback device, or the one that feeds our stream.
    bool mixesIntoMemory() const { return loopback_ || stream_ != nullptr; }
    void mix(float* out, int frames);
    bool makeCurrent() const;
    void createReverb();
    void resetAttributes(int* attributes, bool hrtf) const;

    const bool loopback_;
    int sampleRate_;
    std::atomic<ALCdevice_struct*> device_{nullptr};
    ALCcontext_struct* context_ = nullptr;
    std::uint32_t reverbEffect_ = 0;
    std::uint32_t reverbSlot_ = 0;
    bool hrtfRequested_ = true;
    std::optional<std::chrono::steady_clock::time_point> lastFailure_;
    int failedStarts_ = 0;
    std::unique_ptr<PulseAudioStream> stream_;
    // What isRunning() reads of the stream, from any thread: the stream itself may be replaced
    // meanwhile.
    std::atomic<bool> serverOutput_{false};
    std::atomic<bool> serverConnected_{false};
    // Set once a server carried the output.
    bool serverSeen_ = false;
    std::string outputDevice_;
    // The longest buffer, in output frames: how long a started voice may sound.
    std::atomic<std::int64_t> longestBufferFrames_{0};
    // A loopback device mixes on whichever thread calls render() (or on the stream's); OpenAL
    // leaves it to us to keep that away from a device reset, as it stops its own mixer thread for
    // a real device.
    std::mutex mixing_;
};
