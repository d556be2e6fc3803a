#pragma once

#include "platform/audio/KeySoundRenderer.h"

#include <memory>

// The renderers of renders that follow each other closely (a start, a quick series of requests).
// Opening one costs OpenAL Soft megabytes of zeroed memory, which is slow; keeping them between
// loads would keep those megabytes. One thread at a time.
class KeySoundRendererCache {
public:
    // A renderer for the rate and kind, opened when there is none yet; nullptr when none opens.
    KeySoundRenderer* get(int sampleRate, bool spatial, float reverbBlend);
    // Closes them all.
    void clear();

private:
    std::unique_ptr<KeySoundRenderer> plain_;
    std::unique_ptr<KeySoundRenderer> spatial_;
};
