#pragma once

#include "platform/audio/DecodedSample.h"
#include "platform/audio/RenderedSound.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Renders key sounds ahead of time through OpenAL Soft on a loopback device: a sample placed at a
// point in front of the listener with head-related filtering and a reverb send, or, plain, at the
// listener's head without either. What comes out is what the device would have mixed for that one
// voice, tail included, so the output only has to add rendered sounds up while keys are pressed.
//
// One thread at a time; the renderer makes its context that thread's own.
class KeySoundRenderer {
public:
    // What a plain renderer does to a mono sample at its own rate: it multiplies it by these, left
    // and right. Opening a renderer is slow (OpenAL Soft zeroes megabytes for it), so sounds that
    // must come at once are made from the sample with them instead.
    struct PlainGains {
        float left = 0.0f;
        float right = 0.0f;
    };

    // Nothing when OpenAL Soft offers no loopback device at that rate.
    static std::unique_ptr<KeySoundRenderer> open(int sampleRate, bool spatial, float reverbBlend);

    ~KeySoundRenderer();
    KeySoundRenderer(const KeySoundRenderer&) = delete;
    KeySoundRenderer& operator=(const KeySoundRenderer&) = delete;

    int sampleRate() const { return sampleRate_; }
    // Whether the device really filters with head-related transfer functions (it falls back to
    // plain panning when it has no data set for the rate).
    bool hrtfActive() const;

    // The sample sounding at (x, y, z) in metres (the listener at the origin, facing negative z);
    // the point is ignored by a plain renderer. Nothing when the sample cannot be played, or once
    // `cancelled` (asked between a few milliseconds of work) answers true.
    std::optional<RenderedSound> render(const DecodedSample& sample, float x, float y, float z,
                                        const std::function<bool()>& cancelled = {});

    // Measured on a plain renderer; nothing on a spatial one, or when the measurement fails.
    std::optional<PlainGains> plainGains();

private:
    KeySoundRenderer(int sampleRate, bool spatial, float reverbBlend);
    bool create();
    bool makeCurrent() const;
    void resetReverb();

    const int sampleRate_;
    const bool spatial_;
    const float reverbBlend_;
    // OpenAL's device and context, defined where OpenAL's headers are included: the names of their
    // types changed in OpenAL Soft 1.20 (ALCdevice_struct became ALCdevice), so no header of ours
    // declares them.
    struct Handles;
    std::unique_ptr<Handles> al_;
    std::uint32_t reverbEffect_ = 0;
    std::uint32_t reverbSlot_ = 0;
    // Reused from one sound to the next: the whole render of one sound, in float.
    std::vector<float> scratch_;
};
