#pragma once

#include "platform/audio/MixSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Plays what a mix source mixes on OpenAL Soft's default device (ALSA, JACK, ...), for
// systems without a sound server: one stereo source fed with a few short buffers by a thread of
// its own. That thread sleeps without a timeout while nothing sounds and refills the buffers as
// the device plays them while something does. Three buffers of 5 ms are queued; each time the
// device runs dry (the thread was kept from running longer than that, on a busy machine), one
// more is, up to twelve: a gap is heard once, not at every key.
//
// Threads: wake(), isConnected() and isPlaying() may be called from any thread. The source is
// called on the stream's thread only, never after the destructor returned.
class OpenALDeviceStream {
public:
    // Nothing when no device opens. The source must outlive the stream.
    static std::unique_ptr<OpenALDeviceStream> open(MixSource& source);

    ~OpenALDeviceStream();
    OpenALDeviceStream(const OpenALDeviceStream&) = delete;
    OpenALDeviceStream& operator=(const OpenALDeviceStream&) = delete;

    int sampleRate() const { return sampleRate_; }
    // False once the device reported itself gone.
    bool isConnected() const;
    // Something will sound: play at least `minimumFrames` more frames, starting now if resting.
    void wake(std::int64_t minimumFrames);
    // False while resting, with nothing queued.
    bool isPlaying() const { return playing_.load(std::memory_order_acquire); }
    // The device's own latency plus what is queued ahead of it.
    std::optional<std::chrono::nanoseconds> latency() const;

private:
    explicit OpenALDeviceStream(MixSource& source);
    bool create();
    void run();
    // Renders one buffer's worth and queues it; returns whether it was quiet.
    bool queueNext(std::uint32_t buffer);
    void drain();

    MixSource& mix_;
    // OpenAL's device and context, defined where OpenAL's headers are included: the names of their
    // types changed in OpenAL Soft 1.20 (ALCdevice_struct became ALCdevice), so no header of ours
    // declares them.
    struct Handles;
    std::unique_ptr<Handles> al_;
    std::uint32_t source_ = 0;
    static constexpr int firstBufferCount = 3;
    static constexpr int mostBufferCount = 12;
    std::uint32_t buffers_[mostBufferCount] = {};
    // How many of them take turns; grows after underflows. Read by latency() on any thread.
    std::atomic<int> bufferCount_{firstBufferCount};
    int sampleRate_ = 0;
    int periodFrames_ = 0;
    std::unique_ptr<float[]> scratch_;

    std::mutex lock_;
    std::condition_variable wakeUp_;
    bool stop_ = false;
    std::uint64_t wakeSequence_ = 0;
    std::int64_t minimumFrames_ = 0;
    std::atomic<bool> playing_{false};
    std::atomic<std::uint64_t> underflows_{0};
    std::thread thread_;
};
