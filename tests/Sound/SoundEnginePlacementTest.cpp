#include "support/SampleFixture.h"

#include "Core/VirtualKeyCode.h"
#include "Sound/KeyCodeMapper.h"
#include "Sound/SoundBank.h"
#include "Sound/SoundEngine.h"
#include "platform/audio/KeySoundRenderer.h"
#include "support/TemporaryDirectory.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using SampleFixture::rms;
using SampleFixture::split;

namespace {

namespace vk = VirtualKeyCode;

// A switch's click: a burst of noise that dies away in a few tens of milliseconds, broadband like
// a real one, so that the head-related filters shape it as they would a real key.
DecodedSample click(unsigned seed) {
    DecodedSample sample;
    sample.channels = 1;
    sample.sampleRate = 48000;
    sample.frameCount = 48000 * 12 / 100;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (std::uint32_t i = 0; i < sample.frameCount; ++i) {
        sample.samples.push_back(0.4f * std::exp(-static_cast<float>(i) / 1200.0f) * noise(random));
    }
    return sample;
}

// One sample per category.
SoundContent clicks() {
    SoundContent content;
    for (std::uint32_t category = 0; category < keyCategoryCount; ++category) {
        content.samples.push_back(click(category + 1));
        content.categorySamples[category] = {category};
    }
    return content;
}

// How a key sounded while every press was mixed live: the sample as one OpenAL voice, placed at
// the key's point with head-related filtering and a reverb send at the engine's blend, or plain at
// the listener's head, on a loopback device of its own.
std::vector<float> liveVoice(const DecodedSample& sample, Point3D point, bool spatial, int rate,
                             std::size_t frames) {
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 ALC_HRTF_SOFT,
                                 spatial ? ALC_TRUE : ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcSetThreadContext(context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    ALuint effect = 0;
    ALuint slot = 0;
    alGenEffects(1, &effect);
    alGenAuxiliaryEffectSlots(1, &slot);
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    alAuxiliaryEffectSlotf(slot, AL_EFFECTSLOT_GAIN, SoundBank::spatialReverbBlend);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, sample.samples.data(),
                 static_cast<ALsizei>(sample.samples.size() * sizeof(float)), sample.sampleRate);
    ALuint source = 0;
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    if (spatial) {
        alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        alSource3f(source, AL_POSITION, point.x, point.y, point.z);
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot), 0, AL_FILTER_NULL);
    } else {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
    }
    alSourcePlay(source);
    std::vector<float> out(frames * 2);
    alcRenderSamplesSOFT(device, out.data(), static_cast<ALCsizei>(frames));
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alDeleteAuxiliaryEffectSlots(1, &slot);
    alDeleteEffects(1, &effect);
    alcSetThreadContext(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return out;
}

struct Measures {
    double level;   // dB
    double balance; // left over right, dB
    double onset;   // ms: first rise above a tenth of the peak
};

Measures measure(const std::vector<float>& stereo, int rate) {
    const auto ears = split(stereo);
    float peak = 0.0f;
    for (const float value : stereo) {
        peak = std::max(peak, std::fabs(value));
    }
    double onset = -1.0;
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        if (std::fabs(stereo[i]) > peak / 10) {
            onset = static_cast<double>(i / 2) * 1000.0 / rate;
            break;
        }
    }
    const double left = rms(ears.left);
    const double right = rms(ears.right);
    return {10 * std::log10(left * left + right * right), 20 * std::log10(left / right), onset};
}

// Rendered once per place and mixed later, a key sounds as the live voice did: the same level,
// the same balance between the ears, from the same moment, at the output's own rate, placed or
// plain.
TEST(SoundEnginePlacement, EachKeySoundsAsALiveVoiceAtItsPlaceWould) {
    const SoundContent content = clicks();
    const std::uint16_t keys[] = {vk::a,     vk::q,         vk::k,         vk::m,     vk::equal,
                                  vk::space, vk::returnKey, vk::deleteKey, vk::shift, vk::upArrow,
                                  200};
    TemporaryDirectory resources;
    for (const int rate : {48000, 44100}) {
        for (const bool spatial : {true, false}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << (spatial ? "placed" : "plain"));
            auto engine = SoundEngine::makeLoopback(resources.path(), rate);
            engine->setSpatialAudioEnabled(spatial);
            engine->reloadContent([&] { return content; });
            ASSERT_TRUE(engine->waitUntilProfileLoaded());
            const auto frames = static_cast<std::size_t>(rate) * 8 / 10;
            for (const std::uint16_t key : keys) {
                SCOPED_TRACE(key);
                std::vector<float> played(frames * 2);
                engine->play(key);
                engine->render(played.data(), frames);
                const auto category = static_cast<std::size_t>(KeyCodeMapper::category(key));
                const auto live =
                    liveVoice(content.samples[category], KeyCodeMapper::spatialPosition(key),
                              spatial, rate, frames);
                const Measures heard = measure(played, rate);
                const Measures expected = measure(live, rate);
                EXPECT_NEAR(heard.level, expected.level, 0.5);
                EXPECT_NEAR(heard.balance, expected.balance, 1.0);
                EXPECT_NEAR(heard.onset, expected.onset, 1.0);
                if (!spatial) {
                    EXPECT_NEAR(heard.balance, 0.0, 0.01);
                }
            }
        }
    }
}

} // namespace

// Plain sounds are made without opening a renderer: the samples times the gains a plain renderer
// once measured, resampled where the rates differ (those only stand in while the renderer's own
// are made). They sound as the renderer's do: at the output's rate nearly the same samples
// (OpenAL Soft 1.19 gives exactly these; 1.24 starts a voice its own way, about -40 dB apart),
// resampled within 1 dB (1.24's resampler keeps more of a click's highest tones than a linear
// one).
TEST(SoundEnginePlacement, PlainSoundsMadeWithoutARendererSoundAsTheRenderersDo) {
    const SoundContent content = clicks();
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        auto renderer = KeySoundRenderer::open(rate, false, 0.0f);
        ASSERT_NE(renderer, nullptr);
        const auto gains = renderer->plainGains();
        ASSERT_TRUE(gains.has_value());
        const auto rendered = SoundBank::render(content, false, rate, 4, {});
        const auto made = SoundBank::render(content, false, rate, 4, {}, nullptr, &*gains);
        ASSERT_EQ(made->sounds().size(), rendered->sounds().size());
        for (std::size_t i = 0; i < made->sounds().size(); ++i) {
            const auto& a = rendered->sounds()[i];
            const auto& b = made->sounds()[i];
            const std::uint32_t frames = std::max(a.frameCount(), b.frameCount());
            std::vector<float> expected(std::size_t{2} * frames), heard(std::size_t{2} * frames);
            a.addTo(expected.data(), 0, a.frameCount(), 1.0f);
            b.addTo(heard.data(), 0, b.frameCount(), 1.0f);
            const Measures want = measure(expected, rate);
            const Measures got = measure(heard, rate);
            EXPECT_NEAR(got.level, want.level, rate == 48000 ? 0.1 : 1.0);
            EXPECT_NEAR(got.balance, want.balance, 0.01);
            EXPECT_NEAR(got.onset, want.onset, 0.1);
            if (rate == 48000) {
                std::vector<float> difference(heard.size());
                for (std::size_t s = 0; s < heard.size(); ++s) {
                    difference[s] = heard[s] - expected[s];
                }
                EXPECT_LT(20 * std::log10(rms(difference) / rms(expected)), -30.0)
                    << "nearly the same samples, times the same gains";
            }
        }
    }
}
