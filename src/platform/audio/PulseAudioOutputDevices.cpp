#include "platform/audio/PulseAudioOutputDevices.h"

#include "platform/audio/PulseAudioClient.h"

#include <pulse/pulseaudio.h>

#include <functional>

// The client library's side: a main loop on its own thread, one context, the sink list. It only
// reports, through the two functions, which run on the library's thread.
class PulseAudioOutputDevices::Connection {
public:
    using Listed = std::function<void(std::vector<AudioOutputDevice>)>;
    using Ended = std::function<void(bool wasReady)>;

    Connection(Listed listed, Ended ended) : listed_(std::move(listed)), ended_(std::move(ended)) {}

    ~Connection() {
        if (mainloop_ == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(mainloop_);
        PulseAudioClient::closeContext(context_);
        pa_threaded_mainloop_unlock(mainloop_);
        pa_threaded_mainloop_stop(mainloop_);
        pa_threaded_mainloop_free(mainloop_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False when the connection could not even be tried; the answer comes through the functions.
    bool start() {
        mainloop_ = pa_threaded_mainloop_new();
        if (mainloop_ == nullptr) {
            return false;
        }
        pa_threaded_mainloop_set_name(mainloop_, "Tastolino.Outputs");
        context_ = PulseAudioClient::newContext(mainloop_, "Tastolino outputs");
        if (context_ == nullptr) {
            return false;
        }
        pa_context_set_state_callback(context_, &Connection::stateChanged, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return false;
        }
        return pa_threaded_mainloop_start(mainloop_) >= 0;
    }

private:
    static void stateChanged(pa_context* context, void* data) {
        auto* self = static_cast<Connection*>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->ready_ = true;
            pa_context_set_subscribe_callback(context, &Connection::serverEvent, self);
            PulseAudioClient::dropOperation(
                pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr));
            self->requestList();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            if (!self->endReported_) {
                self->endReported_ = true;
                self->ended_(self->ready_);
            }
            break;
        default:
            break;
        }
    }

    static void serverEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* data) {
        // A sink came, went or changed (its description, say): the list is asked for again.
        static_cast<Connection*>(data)->requestList();
    }

    void requestList() {
        if (listing_) {
            // Events come in bursts: one more listing after the one under way covers them all.
            listAgain_ = true;
            return;
        }
        pa_operation* operation = pa_context_get_sink_info_list(context_, &Connection::sink, this);
        if (operation == nullptr) {
            return;
        }
        pa_operation_unref(operation);
        listing_ = true;
        found_.clear();
    }

    static void sink(pa_context*, const pa_sink_info* info, int last, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (last == 0 && info != nullptr) {
            AudioOutputDevice device{QString::fromUtf8(info->name),
                                     QString::fromUtf8(info->description)};
            if (device.description.trimmed().isEmpty()) {
                device.description = device.name;
            }
            self->found_.push_back(std::move(device));
            return;
        }
        self->listing_ = false;
        if (last > 0) {
            self->listed_(self->found_);
        }
        if (self->listAgain_) {
            self->listAgain_ = false;
            self->requestList();
        }
    }

    const Listed listed_;
    const Ended ended_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    // The library's thread only.
    bool ready_ = false;
    bool endReported_ = false;
    bool listing_ = false;
    bool listAgain_ = false;
    std::vector<AudioOutputDevice> found_;
};

PulseAudioOutputDevices::PulseAudioOutputDevices(QObject* parent) : AudioOutputDevices(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(retryInterval);
    connect(&retry_, &QTimer::timeout, this, &PulseAudioOutputDevices::connectNow);
}

PulseAudioOutputDevices::~PulseAudioOutputDevices() {
    // Its thread ends here, before anything it could post to is gone.
    connection_.reset();
}

void PulseAudioOutputDevices::startWatching() {
    connectNow();
}

void PulseAudioOutputDevices::stopWatching() {
    retry_.stop();
    ++generation_;
    connection_.reset();
}

void PulseAudioOutputDevices::connectNow() {
    retry_.stop();
    connection_.reset();
    const std::uint64_t generation = ++generation_;
    // Posted to the main thread; a post that arrives after this object is gone is dropped.
    connection_ = std::make_unique<Connection>(
        [this, generation](std::vector<AudioOutputDevice> devices) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, devices = std::move(devices)]() mutable {
                    listed(generation, std::move(devices));
                },
                Qt::QueuedConnection);
        },
        [this, generation](bool wasReady) {
            QMetaObject::invokeMethod(
                this, [this, generation, wasReady] { ended(generation, wasReady); },
                Qt::QueuedConnection);
        });
    if (!connection_->start()) {
        connection_.reset();
        ended(generation, false);
    }
}

void PulseAudioOutputDevices::listed(std::uint64_t generation,
                                     std::vector<AudioOutputDevice> devices) {
    if (generation == generation_) {
        publish(State::available, std::move(devices));
    }
}

void PulseAudioOutputDevices::ended(std::uint64_t generation, bool wasReady) {
    if (generation != generation_ || !isWatched()) {
        return;
    }
    if (wasReady) {
        // Most often the server restarting: ask again before calling it gone.
        connectNow();
        return;
    }
    connection_.reset();
    publish(State::unavailable, {});
    retry_.start();
}
