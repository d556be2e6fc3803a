#pragma once

#include "platform/audio/MixSource.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// A playback stream to the PulseAudio server (or PipeWire's PulseAudio service), interleaved
// stereo float at the server's rate, fed from a MixSource.
//
// The server's sink keeps only a short buffer of its own (a few milliseconds: what a new sound has
// to wait for); the stream queues a longer stretch of the mix ahead of it, so that the server asks
// for more, and wakes this program, only every few tens of milliseconds while sounds play. A key
// press does not wait behind that queue: wake() starts its sound just ahead of where the server
// reads, rewriting the queued mix from there on (a seek back, which the client library and the
// server account for), right on the key press's thread.
//
// While the output stays quiet the stream corks itself and nothing is mixed; wake() uncorks it and
// mixes the first frames at once.
//
// The stream plays on the output (sink) chosen by name, while the server has it; meanwhile on the
// server's default output, and back on the chosen one as soon as it is there again. Without a
// chosen output it follows the default one.
//
// Threads: wake(), isConnected(), isCorked(), the counters and the sink functions may be called
// from any thread. The source is called on the stream's thread or inside wake(), never on two
// threads at once, and never after the destructor returned.
class PulseAudioStream {
public:
    struct Options {
        // The sink's own buffer: how long a new sound waits at most before it is heard.
        std::chrono::microseconds sinkLatency{2000};
        // How much the server asks for at a time while sounds play; the queue holds twice this.
        std::chrono::microseconds request{21333};
        // A new sound goes this far ahead of where the server was last estimated to read: its
        // time to reach the server.
        std::chrono::microseconds margin{1000};
        // The output counts as quiet below this peak level (about -84 dBFS).
        float quietPeak = 1.0f / 16384.0f;
        // How long the output has to stay quiet before the stream corks.
        std::chrono::milliseconds quietHold{100};
    };

    // Called once, on the stream's thread, when the server or the stream on it goes away.
    using LostFunction = std::function<void()>;

    // Connects to the server that the client library finds (never starting one), to play on
    // `sink` (empty: the default output). nullptr when none answers within `timeout`. The stream
    // starts corked. The source must outlive it.
    static std::unique_ptr<PulseAudioStream> connect(MixSource& source, LostFunction lost,
                                                     Options options, std::string sink,
                                                     std::chrono::milliseconds timeout);
    // The options from the environment, for measuring (frames at the server's rate):
    // TASTOLINO_PULSE_SINK_FRAMES, TASTOLINO_PULSE_REQUEST_FRAMES, TASTOLINO_PULSE_MARGIN_FRAMES;
    // otherwise the defaults.
    static Options defaultOptions();

    ~PulseAudioStream();
    PulseAudioStream(const PulseAudioStream&) = delete;
    PulseAudioStream& operator=(const PulseAudioStream&) = delete;

    int sampleRate() const { return sampleRate_; }
    // False once the server, or the stream on it, went away.
    bool isConnected() const { return connected_.load(std::memory_order_acquire); }
    // True while the stream is corked for quiet.
    bool isCorked() const { return corked_.load(); }

    // Something will sound: keep mixing for at least `minimumFrames` more frames (a sound's
    // length), and start what the source was asked to start as soon as the server can play it.
    void wake(std::int64_t minimumFrames);

    // Times the server ran out of frames while playing, times the stream corked for quiet, and
    // times a key press started its sound ahead of the queue.
    std::uint64_t underflows() const { return underflows_.load(std::memory_order_relaxed); }
    std::uint64_t corks() const { return corks_.load(std::memory_order_relaxed); }
    std::uint64_t earlyStarts() const { return earlyStarts_.load(std::memory_order_relaxed); }
    // The stream's latency as the server last reported it.
    std::optional<std::chrono::nanoseconds> latency() const;

    // Moves the stream to the output named `sink` at once (when the server has it), or, for an
    // empty name, to the default output, which it then follows. Returns at once; the server
    // moves it a moment later.
    void setSink(std::string sink);
    // The name of the output the stream plays on now; empty while it is not connected.
    std::string sinkInUse() const;

private:
    PulseAudioStream(MixSource& source, LostFunction lost, Options options, std::string sink);
    void markLost();
    bool open(std::chrono::milliseconds timeout);
    bool waitForReady(std::chrono::milliseconds timeout);
    std::int64_t frames(std::chrono::microseconds duration) const;
    void takeWake();
    void fill(std::size_t bytes);
    void startAhead();
    std::int64_t estimatedReadFrame() const;
    void afterRender(float peak, std::int64_t frames);
    void cork(bool corked);
    void copyToHistory(const float* samples, std::int64_t from, std::int64_t count);
    void copyFromHistory(float* samples, std::int64_t from, std::int64_t count) const;
    // Under the main loop's lock.
    bool sinkExists(const std::string& sink);
    void moveToChosenSink();
    void moveToDefaultSink(bool chosenJustNow);
    void streamMoved();

    static void contextStateChanged(pa_context* context, void* self);
    static void streamStateChanged(pa_stream* stream, void* self);
    static void writeRequested(pa_stream* stream, std::size_t bytes, void* self);
    static void underflowed(pa_stream* stream, void* self);

    MixSource& source_;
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

    // Everything below belongs to whoever holds the main loop's lock (the stream's thread in its
    // callbacks, wake() otherwise).
    std::uint64_t seenSequence_ = 0;
    std::int64_t framesToRender_ = 0;
    std::int64_t quietFrames_ = 0;
    bool priorityRaised_ = false;
    // Frames written to the server so far: its write index, counted in our own frames.
    std::int64_t written_ = 0;
    // The queue the server keeps for the stream, in frames (its target length).
    std::int64_t queueFrames_ = 0;
    // Where the server read when it last asked for frames, and when that was.
    std::int64_t anchorRead_ = 0;
    std::chrono::steady_clock::time_point anchorTime_{};
    // The last frames written, by frame number modulo its size: what a key press rewrites.
    std::vector<float> history_;
    std::vector<float> scratch_;

    std::atomic<std::uint64_t> underflows_{0};
    std::atomic<std::uint64_t> corks_{0};
    std::atomic<std::uint64_t> earlyStarts_{0};
};
