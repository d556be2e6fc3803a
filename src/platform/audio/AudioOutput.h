#pragma once

#include "platform/audio/MixSource.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class OpenALDeviceStream;
class PulseAudioStream;

// Where the program's mix goes: the system's output, or memory (a loopback that renders on
// request, for tests and the command-line renderer). The owner's mix source mixes; the output asks
// it for frames only while something sounds.
//
// The system's output is, where a PulseAudio (or PipeWire) server answers, our own low-latency
// stream to it; elsewhere OpenAL Soft's default device (ALSA, JACK, ...). Once a server was in
// use, a lost output is looked for on a server again: it restarts in a moment.
//
// Threads: isRunning() may be called from any thread, and wake() from any thread while nothing
// opens or closes the output; everything else belongs to the owner, who serialises it. The source
// is called on the output's thread, or inside wake(), one call at a time; it must outlive the
// output.
class AudioOutput {
public:
    // Not opened yet; start() opens it.
    static std::unique_ptr<AudioOutput> systemDefault(MixSource& source);
    static std::unique_ptr<AudioOutput> loopback(int sampleRate, MixSource& source);

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isLoopback() const { return loopback_; }
    // The rate the render function mixes at; 0 until an output has opened.
    int sampleRate() const { return sampleRate_; }

    // Who asks for the output: a key press (or a sound the user asked for) may try again half a
    // second after a failed open; anything else at most once a minute, so that a program left
    // idle without any sound server does not keep knocking on the sound system.
    enum class StartReason { keyPress, background };
    static constexpr std::chrono::milliseconds keyPressRetryInterval{500};
    static constexpr std::chrono::seconds backgroundRetryInterval{60};

    // True while the output is open and still connected.
    bool isRunning() const;
    // Opens the output (again, after it was lost), unless an attempt failed within the retry
    // interval of `reason`: a key press that finds no output must not pay for a failing open
    // every time. Returns isRunning().
    bool start(StartReason reason = StartReason::keyPress);
    // Failed opens so far, for tests and diagnostics.
    int failedStarts() const { return failedStarts_; }
    void close();

    // Something started that sounds for `frames` frames: mix at least that long, and let it be
    // heard as soon as the output can (at once if it was resting; ahead of what is queued if not).
    void wake(std::int64_t frames);

    // Loopback only: mixes `frames` frames of interleaved stereo float into `out`; others fill
    // silence.
    void render(float* out, int frames);

    // What the output reports as its latency, when it can tell.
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
    // False while the output rests and nothing mixes.
    bool isMixing() const;

private:
    AudioOutput(bool loopback, int sampleRate, MixSource& source);
    bool open();

    const bool loopback_;
    MixSource& source_;
    int sampleRate_;
    std::optional<std::chrono::steady_clock::time_point> lastFailure_;
    int failedStarts_ = 0;
    std::atomic<bool> loopbackOpen_{false};
    std::unique_ptr<PulseAudioStream> stream_;
    std::unique_ptr<OpenALDeviceStream> device_;
    // What isRunning() reads from any thread: the streams themselves may be replaced meanwhile.
    std::atomic<bool> serverOutput_{false};
    std::atomic<bool> serverConnected_{false};
    std::atomic<OpenALDeviceStream*> deviceOutput_{nullptr};
    // Keeps the device that isRunning() asks from being closed under it.
    mutable std::mutex deviceLock_;
    // Set once a server carried the output.
    bool serverSeen_ = false;
    std::string outputDevice_;
};
