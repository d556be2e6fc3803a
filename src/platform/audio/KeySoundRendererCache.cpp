#include "platform/audio/KeySoundRendererCache.h"

KeySoundRenderer* KeySoundRendererCache::get(int sampleRate, bool spatial, float reverbBlend) {
    auto& renderer = spatial ? spatial_ : plain_;
    if (renderer == nullptr || renderer->sampleRate() != sampleRate) {
        renderer.reset();
        renderer = KeySoundRenderer::open(sampleRate, spatial, reverbBlend);
    }
    return renderer.get();
}

void KeySoundRendererCache::clear() {
    plain_.reset();
    spatial_.reset();
}
