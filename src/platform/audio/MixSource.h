#pragma once

// What an output plays: a mix it pulls as it needs it.
class MixSource {
public:
    virtual ~MixSource() = default;

    // The next `frames` frames, interleaved stereo float, written over `out`.
    virtual void mix(float* out, int frames) = 0;

    // For an output that has mixed ahead of what the listener hears: sounds started since the last
    // mix begin `back` frames in the past instead, where they are heard sooner. `span` holds the
    // last `back` frames mixed; what the starts change in them is applied in place. False when
    // nothing changed.
    virtual bool startInPast(float* span, int back) = 0;
};
