#include "platform/audio/PulseAudioStream.h"

#include "platform/audio/PulseAudioClient.h"

#include <pulse/pulseaudio.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr std::size_t frameBytes = 2 * sizeof(float);

// A length given in frames at 48 kHz, for measuring; the fallback otherwise.
std::chrono::microseconds environmentLength(const char* name, std::chrono::microseconds fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return fallback;
    }
    const int frames = std::atoi(value);
    return frames >= 0 && frames <= 65536 ? std::chrono::microseconds(frames * 1000000LL / 48000)
                                          : fallback;
}

// The main loop's lock for one scope.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) {
        pa_threaded_mainloop_lock(mainloop_);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop_); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

// Waits, under the main loop's lock, until the operation finished; the callbacks signal.
void waitFor(pa_threaded_mainloop* mainloop, pa_operation* operation) {
    if (operation == nullptr) {
        return;
    }
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(mainloop);
    }
    pa_operation_unref(operation);
}

} // namespace

PulseAudioStream::Options PulseAudioStream::defaultOptions() {
    Options options;
    options.sinkLatency = environmentLength("TASTOLINO_PULSE_SINK_FRAMES", options.sinkLatency);
    options.request = environmentLength("TASTOLINO_PULSE_REQUEST_FRAMES", options.request);
    options.margin = environmentLength("TASTOLINO_PULSE_MARGIN_FRAMES", options.margin);
    return options;
}

std::unique_ptr<PulseAudioStream> PulseAudioStream::connect(MixSource& source, LostFunction lost,
                                                            Options options, std::string sink,
                                                            std::chrono::milliseconds timeout) {
    std::unique_ptr<PulseAudioStream> stream(
        new PulseAudioStream(source, std::move(lost), options, std::move(sink)));
    if (!stream->open(timeout)) {
        return nullptr;
    }
    return stream;
}

PulseAudioStream::PulseAudioStream(MixSource& source, LostFunction lost, Options options,
                                   std::string sink)
    : source_(source), lost_(std::move(lost)), options_(options), sink_(std::move(sink)) {}

void PulseAudioStream::markLost() {
    if (connected_.exchange(false, std::memory_order_acq_rel) && lost_) {
        lost_();
    }
}

PulseAudioStream::~PulseAudioStream() {
    if (mainloop_ == nullptr) {
        return;
    }
    // For measuring the buffer size: whether the server ever ran dry.
    if (std::getenv("TASTOLINO_AUDIO_STATS") != nullptr && stream_ != nullptr) {
        std::fprintf(stderr,
                     "audio stream: %lld frames queued, sink %lld frames, %llu underflows, %llu "
                     "corks, %llu early starts\n",
                     static_cast<long long>(queueFrames_),
                     static_cast<long long>(frames(options_.sinkLatency)),
                     static_cast<unsigned long long>(underflows()),
                     static_cast<unsigned long long>(corks()),
                     static_cast<unsigned long long>(earlyStarts()));
    }
    {
        MainloopLock lock(mainloop_);
        if (stream_ != nullptr) {
            // No callback may reach this object once the destructor returns.
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_set_moved_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        PulseAudioClient::closeContext(context_);
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

bool PulseAudioStream::open(std::chrono::milliseconds timeout) {
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr) {
        return false;
    }
    pa_threaded_mainloop_set_name(mainloop_, "Tastolino.Audio");
    context_ = PulseAudioClient::newContext(mainloop_, "Tastolino");
    if (context_ == nullptr) {
        return false;
    }
    pa_context_set_state_callback(context_, &PulseAudioStream::contextStateChanged, this);
    // Never start a server: where none runs, OpenAL's own devices take over.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    if (pa_threaded_mainloop_start(mainloop_) < 0) {
        return false;
    }
    MainloopLock lock(mainloop_);
    if (!waitForReady(timeout)) {
        return false;
    }

    // The server's own rate spares it a resampler (and its delay).
    std::uint32_t rate = 48000;
    auto serverInfo = [](pa_context*, const pa_server_info* info, void* data) {
        auto* self = static_cast<PulseAudioStream*>(data);
        if (info != nullptr && pa_sample_spec_valid(&info->sample_spec) != 0) {
            self->sampleRate_ = static_cast<int>(info->sample_spec.rate);
        }
        pa_threaded_mainloop_signal(self->mainloop_, 0);
    };
    waitFor(mainloop_, pa_context_get_server_info(context_, serverInfo, this));
    if (sampleRate_ >= 8000 && sampleRate_ <= 192000) {
        rate = static_cast<std::uint32_t>(sampleRate_);
    }
    sampleRate_ = static_cast<int>(rate);

    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, rate, 2};
    stream_ = pa_stream_new(context_, "Key sounds", &format, nullptr);
    if (stream_ == nullptr) {
        return false;
    }
    pa_stream_set_state_callback(stream_, &PulseAudioStream::streamStateChanged, this);
    pa_stream_set_write_callback(stream_, &PulseAudioStream::writeRequested, this);
    pa_stream_set_underflow_callback(stream_, &PulseAudioStream::underflowed, this);
    // Whoever moved the stream (the server when its output went away or the default changed,
    // another program), a chosen output that is there takes it back; without one, the stream
    // stays where it was put.
    auto moved = [](pa_stream*, void* data) {
        static_cast<PulseAudioStream*>(data)->streamMoved();
    };
    pa_stream_set_moved_callback(stream_, moved, this);
    // A chosen output that comes (back) takes the stream at once.
    auto sinkEvent = [](pa_context*, pa_subscription_event_type_t event, std::uint32_t,
                        void* data) {
        if ((event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW) {
            static_cast<PulseAudioStream*>(data)->moveToChosenSink();
        }
    };
    pa_context_set_subscribe_callback(context_, sinkEvent, this);
    PulseAudioClient::dropOperation(
        pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr));
    // The sink keeps `sinkLatency`; the queue ahead of it holds up to two requests more (with an
    // adjusted latency the server splits the total so: sink, two requests, sink).
    const std::int64_t sink = frames(options_.sinkLatency);
    const std::int64_t request = std::max<std::int64_t>(frames(options_.request), 64);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>((2 * request + 2 * sink) * frameBytes);
    // Playing starts with the first frame written: a sound never waits for more to queue.
    attributes.prebuf = static_cast<std::uint32_t>(frameBytes);
    attributes.minreq = static_cast<std::uint32_t>(request * frameBytes);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // The stream starts corked. It plays on the chosen output when the server has it, else on the
    // default one (no device named), which it follows until the chosen one comes.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    const char* device = !sink_.empty() && sinkExists(sink_) ? sink_.c_str() : nullptr;
    if (pa_stream_connect_playback(stream_, device, &attributes, flags, nullptr, nullptr) < 0) {
        return false;
    }
    if (!waitForReady(timeout)) {
        return false;
    }
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    queueFrames_ = granted != nullptr ? granted->tlength / frameBytes : 2 * request + sink;
    // Room for what is queued and what a request adds, several times over.
    std::size_t history = 1024;
    while (history < static_cast<std::size_t>(4 * (queueFrames_ + request))) {
        history *= 2;
    }
    history_.assign(2 * history, 0.0f);
    scratch_.assign(2 * history, 0.0f);
    return true;
}

std::int64_t PulseAudioStream::frames(std::chrono::microseconds duration) const {
    return duration.count() * sampleRate_ / 1000000;
}

bool PulseAudioStream::sinkExists(const std::string& sink) {
    struct Query {
        pa_threaded_mainloop* mainloop;
        bool found = false;
    } query{mainloop_};
    auto answer = [](pa_context*, const pa_sink_info* info, int last, void* data) {
        auto* asked = static_cast<Query*>(data);
        if (last == 0 && info != nullptr) {
            asked->found = true;
        }
        pa_threaded_mainloop_signal(asked->mainloop, 0);
    };
    waitFor(mainloop_, pa_context_get_sink_info_by_name(context_, sink.c_str(), answer, &query));
    return query.found;
}

void PulseAudioStream::setSink(std::string sink) {
    MainloopLock lock(mainloop_);
    const bool toDefault = sink.empty() && !sink_.empty();
    sink_ = std::move(sink);
    if (!sink_.empty()) {
        returnToDefault_ = false;
    }
    if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return;
    }
    if (toDefault) {
        moveToDefaultSink(true);
        return;
    }
    moveToChosenSink();
}

void PulseAudioStream::moveToDefaultSink(bool chosenJustNow) {
    // The server names its default output. A stream moved there follows it again.
    defaultJustChosen_ = defaultJustChosen_ || chosenJustNow;
    auto defaultSink = [](pa_context*, const pa_server_info* info, void* data) {
        auto* self = static_cast<PulseAudioStream*>(data);
        const bool justChosen = std::exchange(self->defaultJustChosen_, false);
        if (!self->sink_.empty() || info == nullptr || info->default_sink_name == nullptr ||
            pa_stream_get_state(self->stream_) != PA_STREAM_READY) {
            return;
        }
        const char* current = pa_stream_get_device_name(self->stream_);
        if (current != nullptr && std::strcmp(current, info->default_sink_name) == 0) {
            // Already there, so the server ignores a move, and it may still remember the output
            // chosen before, to take the stream back to it when it returns: that once, the
            // stream comes back here.
            self->returnToDefault_ = justChosen;
            return;
        }
        self->returnToDefault_ = false;
        PulseAudioClient::dropOperation(
            pa_context_move_sink_input_by_name(self->context_, pa_stream_get_index(self->stream_),
                                               info->default_sink_name, nullptr, nullptr));
    };
    PulseAudioClient::dropOperation(pa_context_get_server_info(context_, defaultSink, this));
}

void PulseAudioStream::streamMoved() {
    if (sink_.empty()) {
        if (returnToDefault_) {
            moveToDefaultSink(false);
        }
        return;
    }
    moveToChosenSink();
}

void PulseAudioStream::moveToChosenSink() {
    if (sink_.empty() || stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return;
    }
    const char* current = pa_stream_get_device_name(stream_);
    if (current != nullptr && sink_ == current) {
        return;
    }
    // Fails, harmlessly, while the server does not have it.
    PulseAudioClient::dropOperation(pa_context_move_sink_input_by_name(
        context_, pa_stream_get_index(stream_), sink_.c_str(), nullptr, nullptr));
}

std::string PulseAudioStream::sinkInUse() const {
    MainloopLock lock(mainloop_);
    if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return {};
    }
    const char* name = pa_stream_get_device_name(stream_);
    return name != nullptr ? std::string(name) : std::string();
}

bool PulseAudioStream::waitForReady(std::chrono::milliseconds timeout) {
    timedOut_ = false;
    auto expired = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* self = static_cast<PulseAudioStream*>(data);
        self->timedOut_ = true;
        pa_threaded_mainloop_signal(self->mainloop_, 0);
    };
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC,
        expired, this);
    bool ready = false;
    while (!timedOut_) {
        const pa_context_state_t contextState = pa_context_get_state(context_);
        if (!PA_CONTEXT_IS_GOOD(contextState)) {
            break;
        }
        if (stream_ == nullptr) {
            if (contextState == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
        } else {
            const pa_stream_state_t streamState = pa_stream_get_state(stream_);
            if (!PA_STREAM_IS_GOOD(streamState)) {
                break;
            }
            if (streamState == PA_STREAM_READY) {
                ready = true;
                break;
            }
        }
        pa_threaded_mainloop_wait(mainloop_);
    }
    if (timer != nullptr) {
        pa_threaded_mainloop_get_api(mainloop_)->time_free(timer);
    }
    connected_.store(ready && stream_ != nullptr, std::memory_order_release);
    return ready;
}

void PulseAudioStream::contextStateChanged(pa_context* context, void* data) {
    auto* self = static_cast<PulseAudioStream*>(data);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        self->markLost();
    }
    pa_threaded_mainloop_signal(self->mainloop_, 0);
}

void PulseAudioStream::streamStateChanged(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseAudioStream*>(data);
    // A stream whose sink went away with nowhere to move to ends here, as does one whose server
    // quit.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        self->markLost();
    }
    pa_threaded_mainloop_signal(self->mainloop_, 0);
}

void PulseAudioStream::underflowed(pa_stream*, void* data) {
    static_cast<PulseAudioStream*>(data)->underflows_.fetch_add(1, std::memory_order_relaxed);
}

void PulseAudioStream::writeRequested(pa_stream*, std::size_t bytes, void* data) {
    auto* self = static_cast<PulseAudioStream*>(data);
    if (!self->priorityRaised_) {
        self->priorityRaised_ = true;
        // A real-time slot where the system grants one (rtkit's usual ceiling is above this);
        // a normal thread otherwise.
        sched_param parameter{};
        parameter.sched_priority = 5;
        sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameter);
    }
    // A corked stream leaves the request standing: wake() fills it with the fresh sound.
    if (self->corked_.load()) {
        return;
    }
    // The server asks for what its queue lacks: where it reads follows from that.
    const auto asked = static_cast<std::int64_t>(bytes / frameBytes);
    self->anchorRead_ = std::min(
        self->written_, std::max(self->anchorRead_, self->written_ - (self->queueFrames_ - asked)));
    self->anchorTime_ = std::chrono::steady_clock::now();
    self->fill(bytes);
}

void PulseAudioStream::takeWake() {
    const std::uint64_t sequence = wakeSequence_.load();
    if (sequence != seenSequence_) {
        seenSequence_ = sequence;
        framesToRender_ = std::max(framesToRender_, minimumFrames_.load());
        quietFrames_ = 0;
    }
}

void PulseAudioStream::fill(std::size_t bytes) {
    takeWake();
    while (bytes >= frameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) {
            break;
        }
        size -= size % frameBytes;
        if (size == 0) {
            pa_stream_cancel_write(stream_);
            break;
        }
        auto* samples = static_cast<float*>(data);
        const auto count = static_cast<std::int64_t>(size / frameBytes);
        source_.mix(samples, static_cast<int>(count));
        copyToHistory(samples, written_, count);
        float peak = 0.0f;
        for (std::size_t i = 0; i < size / sizeof(float); ++i) {
            peak = std::max(peak, std::fabs(samples[i]));
        }
        if (pa_stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            break;
        }
        written_ += count;
        bytes -= size;
        afterRender(peak, count);
        if (corked_.load()) {
            break;
        }
    }
}

std::int64_t PulseAudioStream::estimatedReadFrame() const {
    const auto elapsed = std::chrono::steady_clock::now() - anchorTime_;
    const std::int64_t advanced =
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * sampleRate_ /
        1000000;
    return std::min(written_, anchorRead_ + std::max<std::int64_t>(advanced, 0));
}

void PulseAudioStream::startAhead() {
    takeWake();
    const std::int64_t from = estimatedReadFrame() + frames(options_.margin);
    const std::int64_t historyFrames = static_cast<std::int64_t>(history_.size() / 2);
    const std::int64_t back = std::min(written_ - from, historyFrames);
    if (back <= 0) {
        // Nothing queued that far ahead: the next frames written carry the new sound, and the
        // server is waiting for them.
        const std::size_t writable = pa_stream_writable_size(stream_);
        if (writable != static_cast<std::size_t>(-1) && writable >= frameBytes) {
            fill(writable);
        }
        return;
    }
    const std::int64_t start = written_ - back;
    copyFromHistory(scratch_.data(), start, back);
    if (!source_.startInPast(scratch_.data(), static_cast<int>(back))) {
        return;
    }
    copyToHistory(scratch_.data(), start, back);
    // Rewritten in place: the write index comes back to where it was, for the server and for the
    // client library's accounting alike.
    if (pa_stream_write(stream_, scratch_.data(), static_cast<std::size_t>(back) * frameBytes,
                        nullptr, -back * static_cast<std::int64_t>(frameBytes),
                        PA_SEEK_RELATIVE) == 0) {
        earlyStarts_.fetch_add(1, std::memory_order_relaxed);
    }
}

void PulseAudioStream::copyToHistory(const float* samples, std::int64_t from, std::int64_t count) {
    const std::size_t size = history_.size() / 2;
    for (std::int64_t done = 0; done < count;) {
        const std::size_t at = static_cast<std::size_t>(from + done) & (size - 1);
        const std::size_t piece = std::min(size - at, static_cast<std::size_t>(count - done));
        std::copy_n(samples + 2 * done, 2 * piece, history_.data() + 2 * at);
        done += static_cast<std::int64_t>(piece);
    }
}

void PulseAudioStream::copyFromHistory(float* samples, std::int64_t from,
                                       std::int64_t count) const {
    const std::size_t size = history_.size() / 2;
    for (std::int64_t done = 0; done < count;) {
        const std::size_t at = static_cast<std::size_t>(from + done) & (size - 1);
        const std::size_t piece = std::min(size - at, static_cast<std::size_t>(count - done));
        std::copy_n(history_.data() + 2 * at, 2 * piece, samples + 2 * done);
        done += static_cast<std::int64_t>(piece);
    }
}

void PulseAudioStream::afterRender(float peak, std::int64_t count) {
    framesToRender_ -= count;
    quietFrames_ = peak < options_.quietPeak ? quietFrames_ + count : 0;
    const std::int64_t holdFrames =
        static_cast<std::int64_t>(sampleRate_) * options_.quietHold.count() / 1000;
    if (framesToRender_ > 0 || quietFrames_ < holdFrames) {
        return;
    }
    corked_.store(true);
    if (wakeSequence_.load() != seenSequence_) {
        corked_.store(false);
        return;
    }
    cork(true);
    corks_.fetch_add(1, std::memory_order_relaxed);
}

void PulseAudioStream::cork(bool corked) {
    PulseAudioClient::dropOperation(pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr));
    if (corked) {
        // What is queued is quiet; dropped, it cannot delay the next sound.
        PulseAudioClient::dropOperation(pa_stream_flush(stream_, nullptr, nullptr));
    }
}

void PulseAudioStream::wake(std::int64_t minimumFrames) {
    minimumFrames_.store(minimumFrames);
    wakeSequence_.fetch_add(1);
    MainloopLock lock(mainloop_);
    if (!isConnected()) {
        return;
    }
    if (!corked_.load()) {
        startAhead();
        return;
    }
    corked_.store(false);
    cork(false);
    // The flush left nothing queued: the server reads at our end.
    anchorRead_ = written_;
    anchorTime_ = std::chrono::steady_clock::now();
    // The request the server made while the stream was corked: rendered now, with the new sound.
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable != static_cast<std::size_t>(-1)) {
        fill(writable);
    }
}

std::optional<std::chrono::nanoseconds> PulseAudioStream::latency() const {
    MainloopLock lock(mainloop_);
    if (!isConnected()) {
        return std::nullopt;
    }
    auto updated = [](pa_stream*, int, void* data) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0);
    };
    waitFor(mainloop_, pa_stream_update_timing_info(stream_, updated, mainloop_));
    pa_usec_t microseconds = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &microseconds, &negative) < 0) {
        return std::nullopt;
    }
    return negative != 0 ? std::chrono::nanoseconds(0)
                         : std::chrono::nanoseconds(microseconds * 1000);
}
