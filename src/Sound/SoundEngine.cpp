#include "Sound/SoundEngine.h"

#include "Core/SharedInstance.h"
#include "Core/VirtualKeyCode.h"
#include "Sound/KeyCodeMapper.h"
#include "Sound/SoundPackDecoder.h"
#include "platform/audio/KeySoundRendererCache.h"
#include "platform/process/ProcessMemory.h"

#include <algorithm>
#include <utility>

namespace {

// Keys from the tables have a place each; every code beyond them shares the last.
std::size_t heldSlot(std::uint16_t keyCode) {
    return std::min<std::size_t>(keyCode, VirtualKeyCode::tableSize);
}

} // namespace

SoundEngine& SoundEngine::shared() {
    return SharedInstance<SoundEngine>::get();
}

std::unique_ptr<SoundEngine> SoundEngine::makeSystemDefault(std::filesystem::path resourceFolder) {
    return std::unique_ptr<SoundEngine>(new SoundEngine(false, 0, std::move(resourceFolder)));
}

std::unique_ptr<SoundEngine> SoundEngine::makeLoopback(std::filesystem::path resourceFolder,
                                                       int sampleRate) {
    return std::unique_ptr<SoundEngine>(
        new SoundEngine(true, sampleRate, std::move(resourceFolder)));
}

SoundEngine::SoundEngine(bool loopback, int sampleRate, std::filesystem::path folder)
    : resourceFolder(std::move(folder)), profile(SoundProfile::standard(SoundProfileID::default_)) {
    engine =
        loopback ? AudioOutput::loopback(sampleRate, mixer) : AudioOutput::systemDefault(mixer);
    setupEngine();
    loader = std::thread([this] { runLoader(); });
    reloadProfile(SoundProfileID::default_);
}

SoundEngine::~SoundEngine() {
    {
        std::lock_guard guard(loaderLock);
        stopLoader = true;
        // A render in progress gives up at its next sound.
        latestGeneration.store(0, std::memory_order_relaxed);
    }
    loaderWake.notify_all();
    loader.join();
    std::lock_guard guard(lock);
    waitForPlaysInFlight();
    // The output first: its thread mixes through the mixer until it is closed.
    engine.reset();
}

void SoundEngine::setupEngine() {
    std::lock_guard guard(lock);
    mixer.setGain(outputVolume);
    ensureEngineRunningLocked(AudioOutput::StartReason::background);
}

void SoundEngine::ensureEngineRunning() {
    if (engine->isRunning()) {
        return;
    }
    bool rateChanged = false;
    {
        std::lock_guard guard(lock);
        rateChanged = ensureEngineRunningLocked();
    }
    if (rateChanged) {
        requestLoad(false);
    }
}

bool SoundEngine::ensureEngineRunningLocked(AudioOutput::StartReason reason) {
    if (engine->isRunning()) {
        return false;
    }
    // The output is gone or never came up. A key press that is waking it finishes first.
    waitForPlaysInFlight();
    if (!engine->start(reason)) {
        return false;
    }
    const int rate = engine->sampleRate();
    if (rate == outputRate) {
        return false;
    }
    outputRate = rate;
    return true;
}

void SoundEngine::waitForPlaysInFlight() const {
    while (playsInFlight.load(std::memory_order_acquire) != 0) {
        std::this_thread::yield();
    }
}

void SoundEngine::reloadProfile(SoundProfileID id) {
    {
        std::lock_guard guard(loaderLock);
        requested.profile = id;
        requested.content = nullptr;
    }
    requestLoad(true);
}

void SoundEngine::reloadSoundPack(std::filesystem::path folder, SoundProfileID fallback,
                                  SoundPackFailure failed) {
    reloadContent([folder = std::move(folder), fallback, failed = std::move(failed),
                   resources = resourceFolder] {
        QString error;
        if (auto loaded = SoundPackDecoder::load(folder, error)) {
            return std::move(loaded->content);
        }
        if (failed) {
            failed(error);
        }
        return SoundContent::load(SoundProfile::standard(fallback), resources);
    });
}

void SoundEngine::reloadContent(ContentLoader load) {
    {
        std::lock_guard guard(loaderLock);
        requested.content = std::move(load);
    }
    requestLoad(true);
}

void SoundEngine::setSpatialAudioEnabled(bool enabled) {
    {
        std::lock_guard guard(loaderLock);
        // Already so: nothing is rendered again and nothing playing is cut.
        if (requested.spatial == enabled) {
            return;
        }
        requested.spatial = enabled;
    }
    requestLoad(false);
}

void SoundEngine::requestLoad(bool newProfile) {
    {
        std::lock_guard guard(loaderLock);
        ++requested.generation;
        if (newProfile) {
            ++requested.profileGeneration;
        }
        latestGeneration.store(requested.generation, std::memory_order_relaxed);
    }
    loaderWake.notify_all();
}

bool SoundEngine::waitUntilProfileLoaded(std::chrono::milliseconds timeout) {
    std::unique_lock guard(loaderLock);
    return profileLoaded.wait_for(guard, timeout,
                                  [this] { return loadedGeneration == requested.generation; });
}

void SoundEngine::runLoader() {
    SoundContent content;
    std::uint64_t contentGeneration = 0;
    std::uint64_t installedProfileGeneration = 0;
    // What a plain renderer does to a mono sample, once one has been open.
    std::optional<KeySoundRenderer::PlainGains> plainGains;

    // Kept while requests follow each other, closed once all are in.
    KeySoundRendererCache renderers;

    std::unique_lock guard(loaderLock);
    for (;;) {
        if (!stopLoader && loadedGeneration == requested.generation) {
            guard.unlock();
            renderers.clear();
            // The renderers and the sounds just replaced were megabytes.
            ProcessMemory::returnFreedMemory();
            guard.lock();
        }
        loaderWake.wait(guard,
                        [this] { return stopLoader || loadedGeneration != requested.generation; });
        if (stopLoader) {
            return;
        }
        const LoadRequest request = requested;
        guard.unlock();

        if (request.profileGeneration != contentGeneration) {
            try {
                content = request.content
                              ? request.content()
                              : SoundContent::load(SoundProfile::standard(request.profile),
                                                   resourceFolder);
            } catch (...) {
                // Sounds that cannot be had are silence, as files that will not load are.
                content = {};
            }
            contentGeneration = request.profileGeneration;
        }
        int rate = 0;
        {
            std::lock_guard engineGuard(lock);
            rate = outputRate;
        }
        if (request.spatial && request.profileGeneration != installedProfileGeneration) {
            // Placed sounds take a second or two to render. The plain ones, ready in a few
            // milliseconds, play until they are in: at start, when nothing sounds yet, and after
            // a switch, whose preview comes with the key that asked for it.
            if (auto plain = SoundBank::render(content, false, rate, playersPerSample, {},
                                               &renderers, plainGains ? &*plainGains : nullptr)) {
                if (!plainGains) {
                    // Measured once, on the renderer that just made them: every later stand-in
                    // is made without opening one.
                    if (auto* renderer = renderers.get(plain->sampleRate(), false, 0.0f)) {
                        plainGains = renderer->plainGains();
                    }
                }
                installBank(std::move(plain), true);
                installedProfileGeneration = request.profileGeneration;
                guard.lock();
                standInProfileGeneration = request.profileGeneration;
                if (previewWhenLoaded && requested.profileGeneration == request.profileGeneration) {
                    previewWhenLoaded = false;
                    playPreviewNow();
                }
                guard.unlock();
            }
        }
        // Plain sounds of samples at the output's rate are the samples times the gains, exactly.
        const bool atOutputRate =
            std::all_of(content.samples.begin(), content.samples.end(),
                        [&](const DecodedSample& sample) { return sample.sampleRate == rate; });
        auto rendered = SoundBank::render(
            content, request.spatial, rate, playersPerSample,
            [&] { return latestGeneration.load(std::memory_order_relaxed) != request.generation; },
            &renderers, plainGains && atOutputRate ? &*plainGains : nullptr);
        if (rendered && request.spatial) {
            hrtfAvailable.store(rendered->hrtfActive(), std::memory_order_relaxed);
        }

        guard.lock();
        if (stopLoader) {
            return;
        }
        if (!rendered || request.generation != requested.generation) {
            continue; // a newer request came in meanwhile: it is the one to load
        }
        // The swap runs with the request lock released, so that a new request never waits for
        // it; one that arrives meanwhile loads next.
        guard.unlock();
        const bool newProfile = request.profileGeneration != installedProfileGeneration;
        {
            std::lock_guard engineGuard(lock);
            if (!request.content) {
                profile = SoundProfile::standard(request.profile);
            }
        }
        installBank(std::move(rendered), newProfile);
        installedProfileGeneration = request.profileGeneration;
        guard.lock();
        standInProfileGeneration = 0;
        loadedGeneration = request.generation;
        if (loadedGeneration == requested.generation && previewWhenLoaded) {
            previewWhenLoaded = false;
            // Started before the waiters hear of the sounds: for them the preview is part of the
            // load. The request lock is never taken after the engine's lock, so holding it here
            // is safe.
            playPreviewNow();
        }
        // The output came back at another rate while this was rendered: once more, for it.
        bool renderedForOutput = true;
        {
            std::lock_guard engineGuard(lock);
            renderedForOutput = outputRate == 0 || outputRate == bank->sampleRate();
        }
        if (!renderedForOutput) {
            ++requested.generation;
            latestGeneration.store(requested.generation, std::memory_order_relaxed);
        }
        profileLoaded.notify_all();
    }
}

void SoundEngine::installBank(std::shared_ptr<const SoundBank> rendered, bool newProfile) {
    std::lock_guard guard(lock);
    waitForPlaysInFlight();
    bank = std::move(rendered);
    // Everything playing is cut: the voices start over silent.
    mixer.install(bank);
    if (newProfile) {
        // Keys held down now were pressed with another profile: they come up silent.
        ++installedProfile;
        roundRobinIndexes.assign(bank->turns().size(), 0);
    } else {
        roundRobinIndexes.resize(bank->turns().size(), 0);
    }
    ensureEngineRunningLocked(AudioOutput::StartReason::background);
}

SoundEngine::Start SoundEngine::takeTurn(std::size_t turn) {
    const auto& pools = bank->turns()[turn];
    if (pools.empty()) {
        return {};
    }
    const std::uint64_t n = roundRobinIndexes[turn]++;
    const SoundBank::Pool& pool = pools[n % pools.size()];
    if (pool.voiceCount == 0) {
        return {};
    }
    const auto number = static_cast<std::uint32_t>((n / pools.size()) % pool.voiceCount);
    return {&pool, static_cast<std::int32_t>(pool.sample), pool.firstVoice + number, number};
}

void SoundEngine::play(std::uint16_t keyCode) {
    const auto category = KeyCodeMapper::category(keyCode);
    sound(keyCode, [&] {
        HeldKey& held = heldKeys[heldSlot(keyCode)];
        held = {};
        if (bank == nullptr) {
            return Start{};
        }
        const int own = bank->keyTurn(keyCode);
        const Start press =
            takeTurn(own >= 0 ? static_cast<std::size_t>(own) : SoundBank::categoryTurn(category));
        if (press.pool == nullptr || bank->soundFor(press.pool->sample, keyCode) < 0) {
            return Start{};
        }
        // The release is chosen with the press, so that it comes from the same take and stays
        // with the key until it comes up.
        Start release;
        if (const int ownRelease = bank->keyReleaseTurn(keyCode); ownRelease >= 0) {
            release = takeTurn(static_cast<std::size_t>(ownRelease));
        } else if (press.pool->release >= 0) {
            release.sample = press.pool->release;
            release.voice = press.pool->firstReleaseVoice + press.number;
        } else if (const int shared = bank->sharedReleaseTurn(); shared >= 0) {
            release = takeTurn(static_cast<std::size_t>(shared));
        }
        if (release.sample >= 0) {
            held = {installedProfile, release.sample, release.voice};
        }
        return press;
    });
}

void SoundEngine::playRelease(std::uint16_t keyCode) {
    sound(keyCode, [&] {
        HeldKey& slot = heldKeys[heldSlot(keyCode)];
        const HeldKey held = slot;
        slot = {};
        // Pressed with sounds that have been replaced by another profile's since: silent.
        if (held.profile != installedProfile || bank == nullptr) {
            return Start{};
        }
        return Start{nullptr, held.release, held.voice, 0};
    });
}

template <typename Choose>
void SoundEngine::sound(std::uint16_t keyCode, Choose choose) {
    // Asked of the output before the lock: it is a query that needs no engine state.
    const bool running = engine->isRunning();

    bool rateChanged = false;
    std::uint32_t voice = 0;
    std::int32_t sound = -1;
    std::uint32_t length = 0;
    {
        std::lock_guard guard(lock);
        if (!playbackEnabled) {
            return;
        }
        if (!running) {
            rateChanged = ensureEngineRunningLocked();
        }
        const Start start = choose();
        if (start.sample >= 0 && bank != nullptr) {
            sound = bank->soundFor(static_cast<std::uint32_t>(start.sample), keyCode);
            voice = start.voice;
        }
        if (sound >= 0) {
            length = bank->sounds()[static_cast<std::size_t>(sound)].frameCount();
            playsInFlight.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (rateChanged) {
        requestLoad(false);
    }
    if (sound >= 0) {
        startVoice(voice, sound, length);
        playsInFlight.fetch_sub(1, std::memory_order_release);
    }
}

void SoundEngine::startVoice(std::uint32_t voice, std::int32_t sound, std::uint32_t length) {
    mixer.start(voice, sound);
    engine->wake(length);
}

void SoundEngine::playPreview() {
    {
        std::lock_guard guard(loaderLock);
        // The newest profile's stand-in is as good as its placed sounds for hearing what it is;
        // a change of the spatial setting alone waits for its own rendering.
        const bool standInPlays = standInProfileGeneration == requested.profileGeneration;
        if (loadedGeneration != requested.generation && !standInPlays) {
            previewWhenLoaded = true; // the new sounds, not the old ones
            return;
        }
    }
    ensureEngineRunning();
    playPreviewNow();
}

void SoundEngine::playPreviewNow() {
    std::uint32_t voice = 0;
    std::int32_t sound = -1;
    std::uint32_t length = 0;
    {
        std::lock_guard guard(lock);
        ensureEngineRunningLocked();
        if (bank == nullptr) {
            return;
        }
        const auto& pools = bank->categoryPools(KeyCategory::normal);
        sound = bank->previewSound();
        if (pools.empty() || sound < 0) {
            return;
        }
        voice = pools.front().firstVoice;
        length = bank->sounds()[static_cast<std::size_t>(sound)].frameCount();
        playsInFlight.fetch_add(1, std::memory_order_relaxed);
    }
    startVoice(voice, sound, length);
    playsInFlight.fetch_sub(1, std::memory_order_release);
}

void SoundEngine::setOutputVolume(float volume) {
    // Written so that not-a-number fails the first test and ends at 0.
    const float clamped = volume > 1.0f ? 1.0f : (volume >= 0.0f ? volume : 0.0f);
    std::lock_guard guard(lock);
    outputVolume = clamped;
    mixer.setGain(clamped);
}

void SoundEngine::setOutputDevice(const std::string& name) {
    std::lock_guard guard(lock);
    if (name != engine->outputDevice()) {
        engine->setOutputDevice(name);
    }
}

std::string SoundEngine::outputDeviceInUse() const {
    std::lock_guard guard(lock);
    return engine->outputDeviceInUse();
}

void SoundEngine::setPlaybackEnabled(bool enabled) {
    std::lock_guard guard(lock);
    playbackEnabled = enabled;
    if (!enabled) {
        // Keys down now were heard before the pause; they come up silent, as keys pressed during
        // it do.
        heldKeys.fill({});
    }
}

void SoundEngine::render(float* out, std::size_t frames) {
    engine->render(out, static_cast<int>(frames));
}

int SoundEngine::sampleRate() const {
    std::lock_guard guard(lock);
    return engine->sampleRate();
}

bool SoundEngine::isRunning() const {
    return engine->isRunning();
}

int SoundEngine::failedOutputStarts() const {
    std::lock_guard guard(lock);
    return engine->failedStarts();
}

bool SoundEngine::hrtfActive() const {
    std::lock_guard guard(loaderLock);
    return requested.spatial && hrtfAvailable.load(std::memory_order_relaxed);
}

std::optional<std::chrono::nanoseconds> SoundEngine::deviceLatency() const {
    std::lock_guard guard(lock);
    return engine->deviceLatency();
}

std::vector<std::vector<int>> SoundEngine::voiceOffsets(KeyCategory category) const {
    std::lock_guard guard(lock);
    std::vector<std::vector<int>> offsets;
    if (bank == nullptr) {
        return offsets;
    }
    for (const auto& pool : bank->categoryPools(category)) {
        auto& voices = offsets.emplace_back();
        for (std::uint32_t voice = 0; voice < pool.voiceCount; ++voice) {
            voices.push_back(mixer.offset(pool.firstVoice + voice));
        }
    }
    return offsets;
}
