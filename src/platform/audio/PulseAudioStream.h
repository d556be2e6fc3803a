#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// A playback stream to the PulseAudio server (or PipeWire's PulseAudio service), interleaved
// stereo float at the server's rate. The stream pulls its frames from a render function on the
// client library's own thread, a few milliseconds ahead of the speaker.
//
// While the output stays quiet the stream corks itself and nothing renders; wake() (after a voice
// was started) uncorks it and renders the first frames at once, on the caller's thread.
//
// The stream plays on the output (sink) chosen by name, while the server has it; meanwhile on the
// server's default output, and back on the chosen one as soon as it is there again. Without a
// chosen output it follows the default one.
//
// Threads: wake(), isConnected(), isCorked(), the counters and the sink functions may be called
// from any thread. The render function runs on the stream's thread or inside wake(), never on two
// threads at once, and never after the destructor returned.
class PulseAudioStream {
public:
    // Mixes `frames` frames of interleaved stereo float into `out`.
    using RenderFunction = std::function<void(float* out, int frames)>;

    struct Options {
        // The stream's target buffer: what is queued ahead of the speaker.
        int bufferFrames = 256;
        // How much the server asks for at a time.
        int requestFrames = 128;
        // The output counts as quiet below this peak level (about -84 dBFS).
        float quietPeak = 1.0f / 16384.0f;
        // How long the output has to stay quiet before the stream corks.
        std::chrono::milliseconds quietHold{100};
    };

    // Called once, on the stream's thread, when the server or the stream on it goes away.
    using LostFunction = std::function<void()>;

    // Connects to the server that the client library finds (never starting one), to play on
    // `sink` (empty: the default output). nullptr when none answers within `timeout`. The stream
    // starts corked.
    static std::unique_ptr<PulseAudioStream> connect(RenderFunction render, LostFunction lost,
                                                     Options options, std::string sink,
                                                     std::chrono::milliseconds timeout);
    // The options from the environment: TASTOLINO_PULSE_BUFFER_FRAMES and
    // TASTOLINO_PULSE_REQUEST_FRAMES, for measuring; otherwise the defaults.
    static Options defaultOptions();

    ~PulseAudioStream();
    PulseAudioStream(const PulseAudioStream&) = delete;
    PulseAudioStream& operator=(const PulseAudioStream&) = delete;

    int sampleRate() const { return sampleRate_; }
    // False once the server, or the stream on it, went away.
    bool isConnected() const { return connected_.load(std::memory_order_acquire); }
    // True while the stream is corked for quiet.
    bool isCorked() const { return corked_.load(); }

    // Something will sound: keep rendering for at least `minimumFrames` more frames (a voice's
    // length), and when the stream is corked, uncork it and render right away.
    void wake(std::int64_t minimumFrames);

    // Times the server ran out of frames while playing, and times the stream corked for quiet.
    std::uint64_t underflows() const { return underflows_.load(std::memory_order_relaxed); }
    std::uint64_t corks() const { return corks_.load(std::memory_order_relaxed); }
    // The stream's latency as the server last reported it.
    std::optional<std::chrono::nanoseconds> latency() const;

    // Moves the stream to the output named `sink` at once (when the server has it), or, for an
    // empty name, to the default output, which it then follows. Returns at once; the server
    // moves it a moment later.
    void setSink(std::string sink);
    // The name of the output the stream plays on now; empty while it is not connected.
    std::string sinkInUse() const;

private:
    PulseAudioStream(RenderFunction render, LostFunction lost, Options options, std::string sink);
    void markLost();
    bool open(std::chrono::milliseconds timeout);
    bool waitForReady(std::chrono::milliseconds timeout);
    void fill(std::size_t bytes);
    void afterRender();
    void cork(bool corked);
    // Under the main loop's lock.
    bool sinkExists(const std::string& sink);
    void moveToChosenSink();
    void moveToDefaultSink(bool chosenJustNow);
    void streamMoved();

    static void contextStateChanged(pa_context* context, void* self);
    static void streamStateChanged(pa_stream* stream, void* self);
    static void writeRequested(pa_stream* stream, std::size_t bytes, void* self);
    static void underflowed(pa_stream* stream, void* self);

    const RenderFunction render_;
    const LostFunction lost_;
    const Options options_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    int sampleRate_ = 0;
    bool timedOut_ = false;
    std::atomic<bool> connected_{false};
    // The chosen output's name, empty for the default one. Under the main loop's lock.
    std::string sink_;
    // The default output was chosen while the stream already played there: the next time it is
    // moved away, it goes back. Under the main loop's lock.
    bool returnToDefault_ = false;
    // A request for the default output's name is out for a choice of it.
    bool defaultJustChosen_ = false;

    // A wake that raced with the decision to cork is never lost: wake() bumps the sequence before
    // it looks at `corked_`, the stream's thread sets `corked_` before it looks at the sequence
    // again (both sequentially consistent), so at least one of them sees the other.
    std::atomic<std::uint64_t> wakeSequence_{0};
    std::atomic<std::int64_t> minimumFrames_{0};
    std::atomic<bool> corked_{true};
    // The stream's thread only (or wake() under the main loop's lock).
    std::uint64_t seenSequence_ = 0;
    std::int64_t framesToRender_ = 0;
    std::int64_t quietFrames_ = 0;
    bool priorityRaised_ = false;

    std::atomic<std::uint64_t> underflows_{0};
    std::atomic<std::uint64_t> corks_{0};
};
